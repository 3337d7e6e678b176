#pragma once
#include <QDialog>

class Program;
class QPushButton;

// "Copie - inlocuieste baza de date": the manual backup and the restore.
class BackupDialog : public QDialog {
    Q_OBJECT
public:
    explicit BackupDialog(Program& program, QWidget* parent = nullptr);

    // Shows the dialog modally; the restore button stays disabled while the
    // program works inside an opened archive. True when a restore was completed.
    // `backupFolder`: where the save dialog proposes the next closing-backup
    // name and the restore's open dialog starts.
    bool showBackupDialog(const QString& backupFolder);

    // The closing backup of the main window: writes the archive of the data
    // folder in use into target (a full path the caller has tested for
    // writing). False after "Nu pot scrie pe harddisk!!"; throws os::Failure
    // when the archive cannot be written (target then keeps what it held).
    bool backupToFile(const QString& target);

    bool restoreCompleted() const { return restored_; }

    // Titles and filter of the two file dialogs.
    static QString saveTitle();
    static QString openTitle();
    static QString fileFilter();

public slots:
    void saveBackup();
    void restoreBackup();

private:
    Program& program_;
    QPushButton* saveButton_ = nullptr;
    QPushButton* restoreButton_ = nullptr;
    bool restored_ = false;
    QString backupFolder_;
};
