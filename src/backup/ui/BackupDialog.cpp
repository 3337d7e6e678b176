/*
 * Lets the user save the data to an archive or replace them from one, leaving the file work to the
 * functions in namespace backup. showBackupDialog() stores the backup folder, then runs the modal
 * loop from which the two buttons call their slots. Each slot settles every question first, hides
 * the dialog, does the work and closes it. A completed restore is remembered in restored_, which
 * becomes the result of showBackupDialog().
 */
#include "backup/ui/BackupDialog.h"

#include "backup/BackupService.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/ClockPort.h"
#include "platform/os/PickerPort.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kProduct = QStringLiteral("Permitra 3");
const QString kExtension = QStringLiteral("pm2");
} // namespace

BackupDialog::BackupDialog(Program& program, QWidget* parent) : QDialog(parent), program_(program)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Copie - inlocuieste baza de date"));
    auto* layout = new QVBoxLayout(this);
    saveButton_ = new QPushButton(QStringLiteral("Salveaza o copie a datelor"), this);
    saveButton_->setObjectName(QStringLiteral("SaveBut"));
    restoreButton_ = new QPushButton(QStringLiteral("Incarca o salvare anterioara"), this);
    restoreButton_->setObjectName(QStringLiteral("LoadBut"));
    layout->addWidget(saveButton_);
    layout->addWidget(restoreButton_);
    connect(saveButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &BackupDialog::saveBackup));
    connect(restoreButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &BackupDialog::restoreBackup));
}

QString BackupDialog::saveTitle() { return QStringLiteral("Unde salvam datele ?"); }
QString BackupDialog::openTitle() { return QStringLiteral("Indicati o salvare ") + kProduct + QStringLiteral("!"); }
QString BackupDialog::fileFilter() { return QStringLiteral("Salvare ") + kProduct + QStringLiteral(" (*.") + kExtension + ')'; }

bool BackupDialog::showBackupDialog(const QString& backupFolder)
{
    // Both fields are set again before each run, so a restore completed in an earlier showing is
    // not reported twice. The button's state is also refreshed here, since it depends on whether
    // an archive is open now.
    backupFolder_ = backupFolder;
    restored_ = false;
    restoreButton_->setEnabled(program_.folders().openedBackup.isEmpty());
    // The slots run inside this event loop, so it returns only after a running slot has finished
    // and restored_ has its final value.
    exec();
    return restored_;
}

bool BackupDialog::backupToFile(const QString& target)
{
    return backup::backupToFile(program_, program_.progress(), target);
}

void BackupDialog::saveBackup()
{
    MessagePort& messages = program_.messages();
    // nextBackupName() needs a folder to look in; when the backup folder is missing, the file
    // dialog starts in the home folder with no name proposed.
    const QString proposed = QFileInfo(backupFolder_).isDir()
                                 ? backup::nextBackupName(backupFolder_, program_.clock().today())
                                 : QDir::homePath();
    QString file = program_.pickers().chooseSaveFile(this, saveTitle(), fileFilter(), proposed);
    if (file.isEmpty())
        return;
    // The extension is added before the checks below, so that they test the name really written.
    // "copie" becomes "copie.pm2", while "copie.2024" already has a suffix and stays as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QLatin1Char('.') + kExtension;
    // This must come before the replace question: the code below deletes an existing file, and one
    // inside a data folder must not get that far.
    if (!backup::saveTargetAllowed(program_.folders(), file)) {
        messages.mesaj(QStringLiteral("Salvare date"), QStringLiteral("\rNu puteti salva aici!"), msg::Error, msg::OK);
        return;
    }
    if (QFileInfo::exists(file)) {
        if (messages.mesaj(QStringLiteral("Atentionare"), QStringLiteral("Vreti sa inlocuiti salvarea ") + file + '?',
                           msg::Warning, msg::Da | msg::Nu) != msg::Yes)
            return;
        if (!QFile::remove(file)) {
            messages.mesaj(QStringLiteral("Salvare"), QStringLiteral("Fisierul ") + file + QStringLiteral(" nu poate fi sters?"),
                           msg::Error, msg::OK);
            return;
        }
    }
    hide();
    // Closes the dialog on every way out of the slot, also when backupToFile() throws; otherwise
    // it would only stay hidden.
    struct CloseAtEnd { BackupDialog* form; ~CloseAtEnd() { form->close(); } } closing{this};
    // On false the service has already shown its own message, so nothing is added here.
    if (backupToFile(file)) {
        close();
        messages.mesaj(QStringLiteral("Informatie"), QStringLiteral("Salvare incheiata cu succes !"), msg::Information,
                       msg::OK);
    }
}

void BackupDialog::restoreBackup()
{
    MessagePort& messages = program_.messages();
    if (messages.mesaj(QStringLiteral("Incarcare date"),
                       QStringLiteral("Prin preluarea datelor dintr-o salvare anterioara,\rse sterg datele curente si "
                                      "sunt inlocuite cu cele din salvare!\rContinuam operatiunea?"),
                       msg::Warning, msg::Da | msg::Nu) != msg::Yes)
        return;
    const QString start = QFileInfo(backupFolder_).isDir() ? backupFolder_ : QDir::homePath();
    const QString file = program_.pickers().chooseOpenFile(this, openTitle(), fileFilter(), start);
    if (file.isEmpty())
        return;
    // The chosen name is tested before the dialog is hidden, so after this message the user can
    // still try another archive.
    if (!QFileInfo(file).isFile()) {
        messages.mesaj(QStringLiteral("Eroare"), QStringLiteral("Salvarea ") + file + QStringLiteral(" nu exista !"),
                       msg::Error, msg::OK);
        return;
    }
    hide();
    struct CloseAtEnd { BackupDialog* form; ~CloseAtEnd() { form->close(); } } closing{this};
    // Only Restored sets restored_. After the other two results showBackupDialog() returns false,
    // although the dialog closes in the same way.
    switch (backup::restoreData(program_, program_.progress(), file)) {
    case backup::RestoreResult::NoExtractionFolder:
        messages.mesaj(QStringLiteral("Incarcare date"), QStringLiteral("Nu pot scrie pe harddisk!"), msg::Error, msg::OK);
        break;
    case backup::RestoreResult::Failed:
        messages.mesaj(QStringLiteral("Restaurare date"), QStringLiteral("Restaurare esuata!"), msg::Error, msg::OK);
        break;
    case backup::RestoreResult::Restored:
        messages.mesaj(QStringLiteral("Informatie"),
                       QStringLiteral("Restaurare incheiata cu succes !\r\nVa rog sa porniti programul din nou !"),
                       msg::Information, msg::OK);
        restored_ = true;
        close();
        break;
    }
}
