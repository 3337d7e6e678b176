/*
 * Offers to move a data folder found beside the executable to the local data folder of this run.
 * Control passes through a chain of early returns: nothing worth moving, a destination that
 * already holds data, a refusal by the user, and only then the move itself. Nothing is merged or
 * overwritten.
 */
#include "backup/OldDataFolder.h"

#include "backup/FolderOps.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QDir>
#include <QFileInfo>

namespace backup {

namespace {
const QString kTitle = QStringLiteral("Folder de date");

// Hidden and system entries count as well, so a folder that merely looks empty is not treated as
// empty. A missing folder lists nothing and gives false.
bool holdsAnything(const QString& folder)
{
    return !QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty();
}
} // namespace

void offerOldDataFolder(Program& program)
{
    const os::ProgramFolders& f = program.folders();
    const QString old = f.executableFolder + QStringLiteral("/Data");
    const QFileInfo info(old);
    // Canonical paths are compared so that one folder reached by two spellings or through a link
    // is not moved onto itself. A local data folder that does not exist yet has an empty canonical
    // path, which differs from that of the old one.
    if (!info.isDir() || info.isSymLink() ||
        QDir::cleanPath(info.canonicalFilePath()) == QDir::cleanPath(QFileInfo(f.localData).canonicalFilePath()) ||
        !holdsAnything(old))
        return;
    const QString from = QDir::toNativeSeparators(old), to = QDir::toNativeSeparators(f.localData);
    if (holdsAnything(f.localData)) {
        program.messages().mesaj(kTitle,
                                 QStringLiteral("Folderul de date vechi ") + from +
                                     QStringLiteral(" nu a fost mutat:\r") + to +
                                     QStringLiteral(" contine deja date.\rMutati-l sau stergeti-l dupa verificare."),
                                 msg::Warning, msg::OK);
        return;
    }
    if (program.messages().mesaj(kTitle,
                                 QStringLiteral("Datele acestui calculator se afla in folderul vechi ") + from +
                                     QStringLiteral(".\rLe mut in ") + to +
                                     QStringLiteral(", unde programul le pastreaza de acum?"),
                                 msg::Confirmation, msg::Da | msg::Nu) != msg::Yes)
        return;
    // The rename needs an existing parent and a free destination name. rmdir() removes only an
    // empty folder, so data that appeared there meanwhile would stay.
    QDir().mkpath(QFileInfo(f.localData).absolutePath());
    QDir().rmdir(f.localData); // an empty one made by an earlier start of this version
    if (!moveFolder(old, f.localData))
        program.messages().mesaj(kTitle,
                                 QStringLiteral("Nu pot muta folderul ") + from + QStringLiteral(" in ") + to +
                                     QStringLiteral(" !\rDatele au ramas in folderul vechi."),
                                 msg::Error, msg::OK);
}

} // namespace backup
