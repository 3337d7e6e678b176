#pragma once
#include "admin/TownHallSettings.h"
#include "terms/TermSettings.h"

#include <QObject>
#include <QString>

class Program;

namespace admin {

// The town hall's data and officials and the three working paths of this
// workstation, as the run knows them: what the last load() found in the
// settings files, changed since only by save() and the path operations. Every
// part that names the town hall or uses a path reads it here; the
// administrator dialog shows and edits it. The run owns one and hands it to
// those who need it.
//
// A path is the text the administrator is shown: "-" when none is stored, and
// before the first load the captions the dialog starts with ("Fara Server",
// " -   "). Readers take it unchanged and decide for themselves what counts as
// a folder.
class TownHall : public QObject {
    Q_OBJECT
public:
    explicit TownHall(Program& program);

    // Reads every value again, in this order: the backup folder (none stored:
    // the default under the home folder is made and stored, or "-" when it
    // cannot be), the server folder, the scans folder (a stored one that does
    // not exist is told through the "Cale Scanari" message and kept), the
    // officials, the county and the institution, the legal terms. What was
    // changed and not saved is dropped. Emits loaded().
    void load();

    // The four names passed through the SQL text sanitiser, then the five
    // values written to section "CONST" of the shared settings file and kept.
    void save(const TownHallData& data);

    const TownHallData& data() const { return data_; }

    // The legal terms the office counts with (section "TERMENE" of the
    // shared settings file); the caller has checked the values.
    const terms::TermSettings& terms() const { return terms_; }
    void saveTerms(const terms::TermSettings& values);
    QString countyName() const;

    // The citizens' status page as slips print it (statuscode::
    // StatusPageAddress); empty when the office runs none. The caller has
    // checked the text (statuscode::addressRefusal).
    QString statusPageAddress() const { return statusPageAddress_; }
    void saveStatusPageAddress(const QString& address);

    QString serverFolder() const { return serverFolder_; }
    QString backupFolder() const { return backupFolder_; } // "-": automatic backups are off
    QString scansFolder() const { return scansFolder_; }

    // Start-up names the data folder in use when it is a server's, until the
    // next load.
    void showServerFolder(const QString& folder);
    // Each of these writes its setting, then keeps the new value; the server
    // folder takes effect at the next start, the other two at once.
    // A postgresql:// address as the server setting, with the office's
    // shared folder of settings, users and templates beside it.
    void connectDatabaseServer(const QString& address, const QString& sharedFolder);
    void connectServer(const QString& folder);
    void disconnectServer(); // shown as "  -", stored empty
    void setBackupFolder(const QString& folder);
    void switchOffBackups(); // "-", shown and stored
    void setScansFolder(const QString& folder);
    void clearScansFolder(); // empty, shown and stored

signals:
    // Every value may have changed.
    void loaded();
    // One of the three paths changed.
    void pathsChanged();

private:
    void setPath(QString& path, const QString& value);
    Program& program_;
    TownHallData data_;
    terms::TermSettings terms_;
    QString statusPageAddress_;
    QString serverFolder_ = QStringLiteral("Fara Server");
    QString backupFolder_ = QStringLiteral(" -   ");
    QString scansFolder_ = QStringLiteral(" -   ");
};

} // namespace admin
