/*
 * Takes the program from launch to exit by walking a list of named steps in order. steps() builds
 * the list and run() walks it, processing Qt events between steps so the view can repaint. Early
 * steps settle the folders that later ones read through program.folders(), so the order matters. A
 * step ends the run by calling stop(), which only sets flags that run() checks once the step has
 * returned. An exception before the step named "updater" ends the run as Failed; after that point
 * it is reported and the walk goes on to the clean-up.
 */
#include "app/StartupSequence.h"

#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/MessagePort.h"
#include "platform/os/NameClaim.h"
#include "startup/Program.h"
#include "app/StartupView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

const QString StartupSequence::kTitle = QStringLiteral("Permitra 3");
const QString StartupSequence::kPendingUpdate = QStringLiteral("UpPRM2.exe");

namespace {
// Both a server folder and a database server are accepted only when these four tables are found
// there.
const char* const kServerTables[] = {"Cereri", "Aut", "Urb", "Regim"};
constexpr int kBlankForms = 11;
} // namespace

StartupSequence::StartupSequence(Program& program, StartupView* view, StartupHooks hooks, QStringList arguments)
    : program_(program), view_(view), hooks_(std::move(hooks)), arguments_(std::move(arguments))
{
}

// Fixed notation with four decimals turns 3.0021 into "3.0021"; QString::number ignores the
// default locale, so the separator stays a point.
QString StartupSequence::versionText() { return QString::number(kVersion, 'f', 4); }

// The first match wins, so an open archive takes precedence over a server or a network folder. An
// archive mai.pm2 gives "Lucru in salvarea: MAI.PM2."
QString StartupSequence::statusText(const Program& program)
{
    const os::ProgramFolders& f = program.folders();
    if (!f.openedBackup.isEmpty())
        return QStringLiteral("Lucru in salvarea: ") + QFileInfo(f.openedBackup).fileName().toUpper() + QLatin1Char('.');
    // The shared folder of a server office holds no tables: the server is where the work goes.
    if (program.engine().server())
        return QStringLiteral("Lucru pe serverul: ") + program.engine().serverName();
    if (!f.worksLocally())
        return QStringLiteral("Lucru in retea: ") + QDir::toNativeSeparators(f.dataInUse);
    return QStringLiteral("Lucru local.");
}

// A null label or a negative number passes straight through, and the view then leaves that part
// unchanged: (QString(), -1, 3) only moves the bar to 3.
void StartupSequence::setStatus(const QString& label, int barMax, int barPosition)
{
    if (!view_)
        return;
    view_->showStepText(label);
    view_->showProgress(barMax, barPosition);
}

void StartupSequence::chooseEnginePrivateFolder()
{
    // Claimed for the whole run, so a restore or another instance started
    // from the same program folder never takes it for its own staging.
    os::NameClaim claim = os::claimFirstFree(program_.folders().programFolder + QStringLiteral("/TMP"), 0, 99,
                                             QString(), [](const QString& old) {
        // A leftover is given up for reuse only if it is a real directory that could be removed
        // completely. A symbolic link is refused, because removing through it would empty the
        // folder it points to.
        const QFileInfo info(old);
        return info.isDir() && !info.isSymLink() && QDir(old).removeRecursively();
    });
    // With no claim or no folder the start-up still goes on, and enginePrivateFolder keeps its
    // previous value.
    if (!claim.isHeld() || !QDir().mkpath(claim.path()))
        return;
    // The path has to be read before the claim is moved away on the next line.
    program_.enginePrivateFolder = claim.path();
    program_.nameClaims().keep(std::move(claim));
}

// Names are matched without regard to letter case, so CERERI.DBF counts as Cereri.dbf. One missing
// table, or a directory under a table's name, makes the folder incomplete.
bool StartupSequence::serverIsComplete(const QString& server) const
{
    for (const char* t : kServerTables)
        if (!QFileInfo(os::findNoCase(server, QLatin1String(t) + QStringLiteral(".dbf"))).isFile())
            return false;
    return true;
}

void StartupSequence::connectToDatabaseServer(const QString& address)
{
    const QString shared =
        QDir::fromNativeSeparators(program_.settings().readWorkstationSetting(QStringLiteral("SERVERFOLDER")));
    // Filled from the failure and shown after the try block, so the question to the clerk is asked
    // outside the handler.
    QString why;
    try {
        if (shared.trimmed().isEmpty() || !QFileInfo(shared).isDir())
            throw os::Failure(QStringLiteral("Folderul comun al biroului (SERVERFOLDER) %1 nu exista.").arg(shared));
        program_.engine().connectServer(address, shared);
        for (const char* t : kServerTables)
            if (!program_.engine().tableExists(shared + QLatin1Char('/') + QLatin1String(t) + QStringLiteral(".dbf")))
                throw os::Failure(QStringLiteral("Baza de date nu are tabela %1.").arg(QLatin1String(t)));
        // Set only after the connection and all the table checks have succeeded, so a failed
        // attempt leaves dataInUse on the local data.
        program_.folders().dataInUse = QDir::cleanPath(shared);
        return;
    } catch (const os::Failure& e) {
        why = e.message();
    }
    // Later steps test engine().server() to decide on the upgrade and the packing, so the server
    // is dropped before the clerk can choose local data.
    program_.engine().useServer(nullptr);
    if (program_.messages().mesaj(QStringLiteral("Conectare server"),
                                  QStringLiteral("Serverul ") + address + QStringLiteral("\r") +
                                      QStringLiteral("NU este accesibil sau baza este incompleta!") + QStringLiteral("\r") +
                                      why + QStringLiteral("\r") + QStringLiteral("Lucrati pe datele locale?"),
                                  msg::Error, msg::Da | msg::Nu) != msg::Yes)
        stop(Outcome::Ended);
}

// An empty SERVER setting keeps the local folder chosen by the "folders" step. Otherwise the value
// is either a database address or a folder path. An incomplete folder only brings up a message:
// the run continues and dataInUse stays as it was.
void StartupSequence::chooseDataFolder()
{
    const QString server = program_.settings().readWorkstationSetting(QStringLiteral("SERVER"));
    if (server.isEmpty())
        return;
    if (db::Engine::isServerAddress(server)) {
        connectToDatabaseServer(server.trimmed());
        return;
    }
    const QString folder = QDir::fromNativeSeparators(server);
    if (serverIsComplete(folder)) {
        program_.folders().dataInUse = QDir::cleanPath(folder);
        return;
    }
    program_.messages().mesaj(QStringLiteral("Conectare server"),
                              QStringLiteral("Baza de date ") + server + QStringLiteral("\r") +
                                  QStringLiteral("NU este accesibila sau este incompleta!") + QStringLiteral("\r") +
                                  QStringLiteral("Verificati conexiunea si baza si reporniti programul!"),
                              msg::Error, msg::OK);
}

// Runs as the last step, after the main window has closed. The numbered forms 1.pdf to 11.pdf go
// from the program folder; a file that does not exist is no error, since the result of the removal
// is ignored.
void StartupSequence::cleanUp()
{
    const os::ProgramFolders& f = program_.folders();
    if (hooks_.removeTemporaryFolder)
        hooks_.removeTemporaryFolder(f.tempFolder);
    for (int n = 1; n <= kBlankForms; ++n)
        QFile::remove(f.programFolder + QLatin1Char('/') + QString::number(n) + QStringLiteral(".pdf"));
}

// The returned steps capture this sequence and the program's folders by reference, so they must
// not outlive either of them.
std::vector<StartupSequence::Step> StartupSequence::steps()
{
    // Wraps a copy of a hook so that an empty one becomes a step that does nothing; calling an
    // empty std::function would throw std::bad_function_call.
    auto call = [](const std::function<void()>& hook) {
        return [hook] {
            if (hook)
                hook();
        };
    };
    os::ProgramFolders& f = program_.folders();
    return {
        {QStringLiteral("number formats"), [] { QLocale::setDefault(QLocale::c()); }},
        {QStringLiteral("progress bar"), [this] { setStatus(QString(), 100, -1); }},
        {QStringLiteral("windows folder"), [&f] { QDir().mkpath(f.windowsFolder); }},
        {QStringLiteral("folders"),
         [&f] {
             QDir().mkpath(f.programFolder);
             // Both paths start out the same; dataInUse moves away later if a server is chosen,
             // while localData keeps pointing here.
             f.localData = f.programFolder + QStringLiteral("/Data");
             f.dataInUse = f.localData;
         }},
        {QStringLiteral("engine private folder"), [this] { chooseEnginePrivateFolder(); }},
        {QStringLiteral("local data and temporary folders"),
         [this, call, &f] {
             // Recovery has to come before mkpath, otherwise it would find a newly made, empty
             // Data folder where the real one is missing.
             call(hooks_.recoverDataFolder)();
             call(hooks_.offerOldDataFolder)();
             QDir().mkpath(f.localData);
             QDir().mkpath(f.tempFolder);
         }},
        {QStringLiteral("version stamps"),
         [this, &f] {
             const Settings& s = program_.settings();
             s.writeWorkstationSetting(QStringLiteral("CALE"), QDir::toNativeSeparators(f.programFolder));
             s.writeWorkstationSetting(QStringLiteral("VER"), versionText());
             s.writeLocalSetting(QStringLiteral("35"), QStringLiteral("VER"), Settings::numberText(kVersion));
         }},
        {QStringLiteral("update hand-off"),
         [this] {
             // The version stamps are already written at this point, but no data has been opened
             // yet, so ending here leaves no database work half done.
             if (hooks_.runUpdatePackage && hooks_.runUpdatePackage())
                 stop(Outcome::HandedOff);
         }},
        {QStringLiteral("command line"),
         [this] {
             // Any existing file as first argument becomes the candidate and skips the
             // registration below; its type is checked in the next step. The path is made absolute
             // because that step changes the current folder.
             if (!arguments_.isEmpty() && QFileInfo(arguments_.first()).isFile()) {
                 candidate_ = QFileInfo(arguments_.first()).absoluteFilePath();
                 return;
             }
             if (hooks_.registerBackupExtension) {
                 try {
                     hooks_.registerBackupExtension(QStringLiteral("pm2"), QCoreApplication::applicationFilePath());
                 } catch (...) {
                     // The association is a convenience; the program runs without it.
                 }
             }
         }},
        {QStringLiteral("backup archive"),
         [this, &f] {
             if (candidate_.isEmpty())
                 return;
             // The comparison is on the upper-cased last suffix, so both mai.pm2 and mai.PM2 pass.
             // Another kind of file is dropped and the start goes on as if none had been given.
             if (QFileInfo(candidate_).suffix().toUpper() != QLatin1String("PM2")) {
                 candidate_.clear();
                 return;
             }
             // Set before the hook runs, so the hook already sees the archive as open; a failure
             // clears it again. Unlike most hooks, an empty one counts as a failure here and ends
             // the run.
             f.openedBackup = candidate_;
             if (!hooks_.openBackupForWork || !hooks_.openBackupForWork(candidate_)) {
                 f.openedBackup.clear();
                 stop(Outcome::Ended);
                 return;
             }
             QDir::setCurrent(f.programFolder);
             if (hooks_.setStatusText)
                 hooks_.setStatusText(QStringLiteral("Salvare: ") + QDir::toNativeSeparators(candidate_));
         }},
        {QStringLiteral("server"),
         [this, &f] {
             // With an archive open, choosing a server would point dataInUse away from the
             // archive's data.
             if (f.openedBackup.isEmpty())
                 chooseDataFolder();
         }},
        {QStringLiteral("check database"), [this] { setStatus(QStringLiteral("Verific baza de date ..."), -1, 0); }},
        {QStringLiteral("tables and users file"),
         [this, call] {
             call(hooks_.createMissingTables)();
             call(hooks_.createUsersFile)();
         }},
        {QStringLiteral("settings"), call(hooks_.loadSettings)},
        {QStringLiteral("log pruning"), call(hooks_.pruneLog)},
        {QStringLiteral("installed files"), call(hooks_.writeInstalledFiles)},
        // A server's schema is the one the migration made from an upgraded
        // folder, and the server keeps its own tables in order.
        {QStringLiteral("schema upgrade"),
         [this, call] {
             if (!program_.engine().server())
                 call(hooks_.upgradeSchema)();
         }},
        {QStringLiteral("packing bar"), [this] { setStatus(QString(), 5, -1); }},
        {QStringLiteral("daily packing"),
         [this] {
             if (hooks_.dailyPacking && !program_.engine().server())
                 hooks_.dailyPacking([this](int done) {
                     setStatus(QString(), -1, done);
                     // Packing is one long step and run() processes events only between steps, so
                     // the bar is kept moving from here.
                     QCoreApplication::processEvents();
                 });
         }},
        {QStringLiteral("status text"),
         [this, &f] {
             if (f.openedBackup.isEmpty() && !f.worksLocally() && hooks_.showServerFolder)
                 hooks_.showServerFolder(f.dataInUse);
             if (hooks_.setStatusText)
                 hooks_.setStatusText(statusText(program_));
         }},
        {QStringLiteral("request counter"), call(hooks_.resetRequestCounter)},
        {QStringLiteral("version texts"),
         [this] {
             if (hooks_.setVersionTexts)
                 hooks_.setVersionTexts(QStringLiteral("versiunea  ") + versionText(),
                                        kTitle + QStringLiteral("  ver.") + versionText());
         }},
        // From here on the clean-up runs whatever happens.
        {QStringLiteral("updater"), call(hooks_.startUpdater)},
        {QStringLiteral("hide splash"),
         [this] {
             // Must come before the main window step, which returns only when that window has
             // closed.
             if (view_)
                 view_->handOver();
         }},
        {QStringLiteral("main window"), call(hooks_.showMainWindow)},
        {QStringLiteral("clean-up"), [this] { cleanUp(); }},
    };
}

StartupSequence::Outcome StartupSequence::run()
{
    const std::vector<Step> all = steps();
    // The boundary is found by the step's name. If "updater" were renamed without changing this,
    // guarded would equal all.size() and an error in any step would end the run before the
    // clean-up.
    const size_t guarded = size_t(std::find_if(all.begin(), all.end(), [](const Step& s) {
                                     return s.name == QLatin1String("updater");
                                 }) - all.begin());
    for (size_t i = 0; i < all.size(); ++i) {
        try {
            all[i].run();
        } catch (const std::exception&) {
            os::reportCurrentError(program_.messages());
            if (i < guarded) {
                // A failed database step leaves the splash up and goes no further.
                return Outcome::Failed;
            }
        }
        // Checked after the handler too, so no further step runs once stop() has been called, and
        // the clean-up is skipped with the rest.
        if (stopped_)
            return outcome_;
        QCoreApplication::processEvents();
    }
    return outcome_;
}
