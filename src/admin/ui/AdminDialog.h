#pragma once
#include <QDialog>

class Program;
namespace admin { class TownHall; }
namespace terms { struct TermSettings; }
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
namespace widgets { class CapsEdit; }

// "Administrator program": the town hall's data and officials, the legal
// terms the office counts with, the three working paths of the workstation,
// the password change and (for ADMIN) the list of users. Its controls show
// the run's TownHall: each load of it fills them all (and the list of users)
// again, and each path operation goes through it; the names and terms typed
// reach it only when saved.
class AdminDialog : public QDialog {
    Q_OBJECT
public:
    AdminDialog(Program& program, admin::TownHall& townHall, QWidget* parent = nullptr);

    // Set by connecting to or disconnecting from a server: the program must end.
    bool endProgramRequested() const { return endProgram_; }

public slots:
    // Opens the dialog modally; afterwards the town hall is loaded again, so
    // edits that were not saved are dropped.
    void showAdministration();
    void saveSettings();
    // "&Salveaza si inchide" (and Enter in the new user's name): logs, saves and closes.
    void saveAndClose();
    void connectToServer();
    void connectToDatabaseServer();
    void disconnectFromServer();
    void chooseBackupFolder();
    void switchOffBackups();
    void chooseScansFolder();
    void dropScansFolder();
    void openFees();
    void changePassword();
    // "Adauga": the typed name joins the users, without a password.
    void addUser();
    void deleteUser();
    // Opens a document template of the data folder in use in the program the
    // desktop gives its type; nothing when the file is missing.
    void editTemplate(const QString& file);
    // The placeholders a template may hold, and their rules.
    void showTemplateFields();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The phases of the constructor, in the order the controls are created:
    // that order is the tab order.
    void buildTownHallFields();
    void buildPathControls();
    // The fees button, the templates menu and the PDF copy switch.
    void buildDocumentControls();
    void buildTermsGroup();
    void buildCloseButtons();
    void buildPasswordGroup();
    void buildUsersGroup();
    void layOutControls();
    void wireControls();
    // Asks before a path setting is dropped; false, after a balloon at the
    // path's label, when there is none to drop.
    bool confirmDropPath(const QString& path, QLabel* pathLabel, const QString& nothingToDrop, const QString& title,
                         const QString& question);
    void showLoaded();
    void showTownHallData();
    void showTerms();
    // The legal terms as typed; false, after a balloon at the first refused
    // one, when a value is out of its bounds.
    bool readTerms(terms::TermSettings* values);
    // The status page's address as typed and cleaned; false, after a balloon
    // at the box, when it is no address a slip can print.
    bool readStatusPageAddress(QString* address);
    void showPaths();
    void fillUserList();
    void endProgram();
    Program& program_;
    admin::TownHall& townHall_;
    QLineEdit* mayorEdit_;
    QLineEdit* secretaryEdit_;
    QLineEdit* architectEdit_;
    QComboBox* countyBox_;
    QLineEdit* townHallEdit_;
    QLineEdit* statusPageEdit_;
    QLabel* serverFolderLabel_;
    QLabel* backupFolderLabel_;
    QLabel* scansFolderLabel_;
    QToolButton* pickServerButton_;
    QToolButton* dropServerButton_;
    QToolButton* databaseServerButton_;
    QToolButton* pickScansButton_;
    QToolButton* dropScansButton_;
    QToolButton* pickBackupButton_;
    QToolButton* dropBackupButton_;
    QPushButton* feesButton_;
    QPushButton* saveButton_;
    QPushButton* cancelButton_;
    QGroupBox* passwordGroup_;
    widgets::CapsEdit* newPasswordEdit_;
    widgets::CapsEdit* repeatPasswordEdit_;
    QPushButton* changePasswordButton_;
    QGroupBox* usersGroup_;
    widgets::CapsEdit* newUserEdit_;
    QListWidget* userList_;
    QPushButton* addUserButton_;
    QPushButton* deleteUserButton_;
    QPushButton* templatesButton_;
    QMenu* templatesMenu_;
    QCheckBox* pdfCopyBox_;
    QGroupBox* termsGroup_;
    QLineEdit* termEdits_[5]; // in the order of terms::daySettings()
    QCheckBox* workingDaysBox_;
    bool endProgram_ = false;
};
