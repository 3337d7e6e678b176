/*
 * Carries out the update check and the package download, reporting progress to the view. setFolder
 * and setArguments come first, then checkForUpdate, which fetches and reads the list, tests the
 * package's name and address, and stores where to load it from and where to save it.
 * downloadPackage relies on that stored state, so it belongs after a check that ended in
 * UpdateAvailable. Both transfers pass through downloadFile.
 */
#include "updater/UpdaterService.h"

#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolders.h"
#include "platform/os/desktop/WebAddress.h"
#include "platform/os/WebPort.h"

#include <QFile>
#include <QUrl>

using namespace updatelist;

UpdaterService::UpdaterService(os::WebPort& web, UpdaterView& view) : web_(web), view_(view) {}

bool UpdaterService::setArguments(const QStringList& arguments)
{
    // On failure the earlier arguments and version stay as they were; arguments beyond the fifth
    // are dropped.
    if (arguments.size() < 5)
        return false;
    arguments_ = arguments.mid(0, 5);
    // Text that is not a number gives 0, so every positive version in the list then counts as
    // newer.
    installed_ = parseVersion(arguments_.at(1));
    return true;
}

QString UpdaterService::baseAddress()
{
    const os::ProgramFolders folders = os::ProgramFolders::forExecutableFolder(QString());
    const QString base = os::IniFile::read(folders.workstationSettingsFile(), QStringLiteral("35"),
                                           QStringLiteral("URLACTUALIZARE"));
    return base.isEmpty() ? QString::fromLatin1(kDefaultBase) : base;
}

QString UpdaterService::outcomeText(int outcome)
{
    switch (outcome) {
    case UpdateAvailable: return QStringLiteral("Actualizare program...");
    case UpToDate: return QStringLiteral("Aveti deja ultima versiune a programului.");
    case ConnectionError: return QStringLiteral("Eroare de conectare.");
    case WriteError: return QStringLiteral("Eroare scriere fisier.");
    default: return QStringLiteral("Oprire fortata.");
    }
}

int UpdaterService::downloadFile(const QString& address, const QString& filePath, qint64 maxBytes, int deadlineMs)
{
    os::WebPort::Request request;
    request.url = address;
    request.maxBytes = maxBytes;
    request.deadlineMs = deadlineMs;
    request.agent = QString::fromLatin1(kAgent);
    request.targetFile = filePath;
    request.blockSize = 1024;
    view_.setProgress(0);
    request.onBlock = [this](qint64 blocks) {
        view_.advanceProgress();
        view_.setTrayTip(QStringLiteral("Am preluat %1Kb...").arg(blocks));
    };
    // Reads stop_ anew at each call, so a requestStop made after the request was built is still
    // seen.
    request.stopRequested = [this] { return stop_; };
    const os::WebPort::Outcome got = web_.get(request);
    view_.setTrayTip(QStringLiteral("Finalizare actualizare..."));
    switch (got) {
    case os::WebPort::Outcome::Stopped: return Stopped;
    case os::WebPort::Outcome::ConnectionError: return ConnectionError;
    case os::WebPort::Outcome::WriteError: return WriteError;
    case os::WebPort::Outcome::Done: break;
    }
    // A completed transfer may still have brought a web server's HTML page instead of the file,
    // which counts as a connection error.
    return isErrorPage(filePath) ? ConnectionError : UpdateAvailable;
}

int UpdaterService::readUpdateList(UpdateList* list)
{
    view_.setProgressMaximum(2);
    *list = UpdateList();
    // Cleared before the request, so a failed check leaves no address or size from an earlier one.
    downloadAddress_.clear();
    packageBlocks_.reset();
    const QString info = folder_ + QStringLiteral("/info.txt");
    const int got =
        downloadFile(updateListAddress(baseAddress(), arguments_, installed_), info, kMaxListBytes, kListDeadlineMs);
    if (got != UpdateAvailable) {
        QFile::remove(info);
        return got;
    }
    QFile f(info);
    if (!f.open(QIODevice::ReadOnly)) {
        QFile::remove(info);
        return ConnectionError;
    }
    *list = updatelist::readUpdateList(f, arguments_.value(0), installed_);
    f.close();
    QFile::remove(info);
    downloadAddress_ = list->fileAddress;
    packageBlocks_ = list->sizeBlocks;
    // From here on the bar's range is the package's announced number of blocks, ready for
    // downloadPackage, which advances it by one per block.
    if (list->sizeBlocks)
        view_.setProgressMaximum(*list->sizeBlocks);
    return list->outcome;
}

UpdaterService::Check UpdaterService::checkForUpdate()
{
    Check check;
    // A stop asked for during an earlier run must not end this one. downloadPackage does not clear
    // the flag, so a stop requested after the check still holds there.
    clearStop();
    view_.setProgressMaximum(3);
    view_.setProgress(0);
    check.outcome = readUpdateList(&check.list);
    if (check.outcome == UpdateAvailable && downloadAddress_.isEmpty())
        check.outcome = UpToDate;
    view_.setProgress(3);
    // Emptied first, so that it names a file only when the outcome and both tests below allow the
    // download.
    localFile_.clear();
    if (check.outcome == UpdateAvailable) {
        // The program folder holds the programs themselves; the only file the
        // list may have written there is the package the main program runs.
        const QString name = packageName(downloadAddress_);
        // Case is ignored in the comparison, but the file is saved under the constant's spelling:
        // "upprm2.EXE" is stored as "UpPRM2.exe".
        if (name.compare(QLatin1String(kPackageName), Qt::CaseInsensitive) != 0)
            check.outcome = WriteError;
        else if (!os::webAddressAllowed(QUrl::fromEncoded(downloadAddress_.toUtf8(), QUrl::StrictMode)))
            check.outcome = ConnectionError;
        else
            localFile_ = folder_ + QLatin1Char('/') + QLatin1String(kPackageName);
    }
    return check;
}

qint64 UpdaterService::packageLimit() const
{
    // Compared in blocks before multiplying, so a huge announced size cannot overflow. The cap is
    // 262144 blocks: 300000 blocks give the cap, 10000 give 10240000 bytes.
    if (!packageBlocks_ || *packageBlocks_ > kMaxPackageBytes / 1024)
        return kMaxPackageBytes;
    return *packageBlocks_ * 1024;
}

int UpdaterService::downloadPackage()
{
    return downloadFile(downloadAddress_, localFile_, packageLimit(), kPackageDeadlineMs);
}
