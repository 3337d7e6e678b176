#pragma once
#include <QDialog>

class Program;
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

// "Administrator program": the town hall's data and officials, the three
// working paths of the workstation, the password change and (for ADMIN) the
// list of users. Once loaded, its controls hold the values other parts read
// through the getters.
class AdminDialog : public QDialog {
    Q_OBJECT
public:
    explicit AdminDialog(Program& program, QWidget* parent = nullptr);

    // The values of the run, as loaded or last saved.
    QString primar() const;
    QString secretar() const;
    QString arhitect() const;
    int judetIndex() const;
    QString judetName() const;
    QString primaria() const;
    QString serverFolder() const;   // text of CaleServer
    QString backupFolder() const;   // text of CaleSalvari; "-" when switched off
    QString scansFolder() const;    // text of CaleScanari, unchanged

    // Start-up shows the server folder in use when the data are on a server.
    void showServerFolder(const QString& folder);

    // Set by connecting to or disconnecting from a server: the program must end.
    bool endProgramRequested() const { return endProgram_; }

    QLineEdit* Primar;
    QLineEdit* Secretar;
    QLineEdit* ArhitectSef;
    QComboBox* JudetC;
    QLineEdit* Primaria;
    QLabel* CaleServer;
    QLabel* CaleSalvari;
    QLabel* CaleScanari;
    QToolButton* ModiCaleB;
    QToolButton* DelCaleB;
    QToolButton* BitBtn3;
    QToolButton* BitBtn4;
    QToolButton* ModiSaveB;
    QToolButton* DelSaveB;
    QPushButton* Button1;
    QPushButton* SaveBut;
    QPushButton* MemoBut;
    QGroupBox* GroupBox1;
    widgets::CapsEdit* Edit1;
    widgets::CapsEdit* Edit2;
    QPushButton* BitBtn1;
    QGroupBox* GroupBox2;
    widgets::CapsEdit* Utz;
    QListWidget* Lista;
    QPushButton* Button2;
    QPushButton* DelUtzB;

public slots:
    // Opens the dialog modally; afterwards the stored values are loaded again,
    // so edits that were not saved are dropped.
    void showAdministration();
    void loadSettings();
    void saveSettings();
    void MemoP();
    void ModiCaleBClick();
    void DelCaleBClick();
    void ModiSaveBClick();
    void DelSaveBClick();
    void BitBtn3Click();
    void BitBtn4Click();
    void Button1Click();
    void BitBtn1Click();
    void AddButClick();
    void LbSpeedButton5Click();
    void UtzKeyDown();
    // Opens a document template of the data folder in use in the program the
    // desktop gives its type; nothing when the file is missing.
    void editTemplate(const QString& file);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void fillUserList();
    void endProgram();
    Program& program_;
    QPushButton* templatesButton_;
    QMenu* templatesMenu_;
    QCheckBox* pdfCopyBox_;
    bool endProgram_ = false;
};
