#pragma once
#include <QDialog>

class Program;
namespace admin { class TownHall; }
class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QStatusBar;
class QToolButton;
class QWidget;
namespace widgets { class CapsEdit; }

// The main window: a strip across the top of the screen with the login panel
// and, once a user has logged in, the command buttons. Start-up shows it with
// showMainWindow and ends the program when it returns.
class MainWindow : public QDialog {
    Q_OBJECT
public:
    MainWindow(Program& program, admin::TownHall& townHall, QWidget* parent = nullptr);

    // Logs the start, loads the settings, runs the window modally in the
    // login state and, when it has closed, logs the end and writes the
    // closing backup the close sequence asked for.
    void showMainWindow();

    // Status panel 1: the working mode.
    void setStatusText(const QString& text);
    QString statusText() const;
    // The notice beside the status text; empty when none is shown.
    QString statusNotice() const;
    static const QString kAdminWithoutPassword;

    // Closes the window at once, without the closing questions and without a
    // backup (the server folder changed: the program must start again).
    void endProgram();

    // Set by the close sequence when the closing backup is to be written.
    bool closingBackupRequested() const { return closingBackup_; }

public slots:
    // "Start": checks the name and password typed and opens the command strip.
    void logIn();
    // "Evidenta": the requests registry, for the user logged in.
    void openRegistry();
    // Enter in the strip's "Cauta": the registry, showing what the words find.
    void searchRegistry();
    void openAdministration();
    void openBackup();
    void openAbout();
    // "Iesire": back to the login panel; the name stays, the password goes.
    void logOut();
    void openSuggestions();
    // "Raportare A.C." / "Raportare C.U.": the period report of scope "AC" or "CU".
    void openPeriodReport(const QString& scope);
    // "Istoric modificari": the change history viewer.
    void openHistory();
    // The close sequence's questions; true when the window may close.
    bool confirmClose();
    // Writes blank form `index` (1 to 11) to the temporary folder and opens it.
    void openBlankForm(int index);
    // The strip's button with what needs action today (hidden when nothing
    // does); login asks for it once the strip is on screen.
    void showTermCounts();
    // The strip's button: the "Termene" window.
    void openTerms();
    // "Situatie": the office's figures in charts.
    void openStats();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Esc starts the close sequence, as the status bar announces.
    void reject() override;

private:
    // The phases of the constructor, in the order the controls are created:
    // that order is the tab order.
    void buildCommandStrip();
    void buildReportsMenu();
    void buildFormsMenu();
    void buildLoginStrip();
    void buildTermsButtonAndDate();
    void buildStatusBar();
    void layOutWindow();
    void wireControls();
    void writeClosingBackup();
    bool backupFolderExists() const;
    Program& program_;
    admin::TownHall& townHall_;
    QWidget* commandPanel_;
    QWidget* loginPanel_;
    widgets::CapsEdit* userName_;
    widgets::CapsEdit* password_;
    QPushButton* startButton_;
    QLabel* todayLabel_;
    QPushButton* termsButton_;
    QStatusBar* statusBar_;
    QToolButton* reportsButton_;
    QMenu* reportsMenu_;
    QAction* suggestionsAction_;
    QToolButton* adminButton_;
    QToolButton* backupButton_;
    QToolButton* aboutButton_;
    QToolButton* logoutButton_;
    QToolButton* registryButton_;
    QLineEdit* searchBox_;
    QToolButton* formsButton_;
    QMenu* formsMenu_;
    QLabel* statusPanel1_;
    QLabel* adminNotice_;
    bool closingBackup_ = false;
    QAction* permitReportAction_;
    QAction* certificateReportAction_;
    QAction* statsAction_;
    QAction* historyAction_;
};
