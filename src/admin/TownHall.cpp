/*
 * Keeps the town hall's data, legal terms, status page address and working paths in memory, in
 * step with the settings. load() replaces them all and then emits loaded(). Later changes write
 * the setting first and update the held copy after it, except showServerFolder(), which stores
 * nothing. Path changes end in setPath(), which emits pathsChanged(), whereas the save methods
 * emit no signal.
 */
#include "admin/TownHall.h"
#include "admin/TermSettingsFile.h"

#include "admin/WorkingPaths.h"
#include "database/SqlText.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"
#include "statuscode/StatusPageAddress.h"

#include <QDir>
#include <QFileInfo>

namespace admin {

namespace {
const QString kConst = QStringLiteral("CONST");
const QString kScans = QStringLiteral("CALESCANARI");
const QString kServer = QStringLiteral("SERVER");
// The shared folder of an office whose tables are on a PostgreSQL server.
const QString kServerFolder = QStringLiteral("SERVERFOLDER");
const QString kBackups = QStringLiteral("CALESALVARI");
} // namespace

TownHall::TownHall(Program& program) : program_(program) {}

void TownHall::load()
{
    const Settings& s = program_.settings();
    backupFolder_ = paths::readBackupFolder(s, QDir::homePath());

    const QString server = s.readWorkstationSetting(kServer);
    serverFolder_ = server.isEmpty() ? QStringLiteral("-") : server;

    const QString scans = s.readLocalSetting(kConst, kScans);
    // Trimming serves only the test for blank; a stored path is kept with its spaces.
    scansFolder_ = scans.trimmed().isEmpty() ? QStringLiteral("-") : scans;
    // An empty setting or a single character such as "-" names no folder, so it raises no message.
    if (scans.size() > 1 && !QFileInfo(scans).isDir())
        program_.messages().mesaj(QStringLiteral("Cale Scanari"),
                                  QStringLiteral("\rCalea scanarilor nu exista!\rAm stabilit-o local!"), msg::Error,
                                  msg::OK);

    data_ = readTownHall(s);
    terms_ = readTermSettings(s);
    statusPageAddress_ = statuscode::normalizedAddress(
        s.readSetting(QLatin1String(statuscode::kAddressSection), QLatin1String(statuscode::kAddressKey)));
    emit loaded();
}

void TownHall::save(const TownHallData& data)
{
    // The sanitised copy is both written and kept, so data() shows the cleaned names at once,
    // without another load().
    TownHallData clean = data;
    for (QString* name : {&clean.primar, &clean.secretar, &clean.arhitect, &clean.primaria})
        *name = sanitizeSqlText(*name);
    writeTownHall(program_.settings(), clean);
    data_ = clean;
}

void TownHall::saveTerms(const terms::TermSettings& values)
{
    writeTermSettings(program_.settings(), values);
    terms_ = values;
}

void TownHall::saveStatusPageAddress(const QString& address)
{
    // load() normalises the address as well, so the held text has the same form whichever way it
    // came in.
    statusPageAddress_ = statuscode::normalizedAddress(address);
    program_.settings().writeSetting(QLatin1String(statuscode::kAddressSection),
                                     QLatin1String(statuscode::kAddressKey), statusPageAddress_);
}

// value() gives an empty string for a position outside the list, where at() would assert.
QString TownHall::countyName() const { return countyList().value(data_.judet); }

// `path` is one of the three path members, changed in place before the signal so that slots read
// the new value. The signal goes out even when the text is the same.
void TownHall::setPath(QString& path, const QString& value)
{
    path = value;
    emit pathsChanged();
}

void TownHall::showServerFolder(const QString& folder) { setPath(serverFolder_, folder); }

void TownHall::connectServer(const QString& folder)
{
    program_.settings().writeWorkstationSetting(kServer, folder);
    setPath(serverFolder_, folder);
}

void TownHall::connectDatabaseServer(const QString& address, const QString& sharedFolder)
{
    // The shared folder is stored first because connectServer() emits pathsChanged(), and by then
    // both settings must be in place.
    program_.settings().writeWorkstationSetting(kServerFolder, sharedFolder);
    connectServer(address);
}

void TownHall::disconnectServer()
{
    program_.settings().writeWorkstationSetting(kServerFolder, QString());
    program_.settings().writeWorkstationSetting(kServer, QString());
    // This caption has two leading spaces, while load() shows "-" for the same empty setting; code
    // that tests for "no server" must accept both.
    setPath(serverFolder_, QStringLiteral("  -"));
}

void TownHall::setBackupFolder(const QString& folder)
{
    program_.settings().writeWorkstationSetting(kBackups, folder);
    setPath(backupFolder_, folder);
}

void TownHall::switchOffBackups()
{
    // "-" is stored rather than an empty text, because with nothing stored the next load() would
    // set up the default backup folder again.
    program_.settings().writeWorkstationSetting(kBackups, QStringLiteral("-"));
    setPath(backupFolder_, QStringLiteral("-"));
}

void TownHall::setScansFolder(const QString& folder)
{
    program_.settings().writeLocalSetting(kConst, kScans, folder);
    setPath(scansFolder_, folder);
}

void TownHall::clearScansFolder()
{
    // Here empty is enough: the next load() turns it into "-". Until then scansFolder() returns an
    // empty string.
    program_.settings().writeLocalSetting(kConst, kScans, QString());
    setPath(scansFolder_, QString());
}

} // namespace admin
