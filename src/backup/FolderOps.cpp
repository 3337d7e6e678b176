/*
 * Creates, deletes, moves and swaps folders, reporting failure by return value; the operations
 * that change the disk take an error_code instead of throwing. Moving and numbering both build on
 * deleteFolder(): a move across file systems ends with it, and a numbered name still occupied by a
 * leftover folder is freed with it.
 */
#include "backup/FolderOps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(__linux__)
#include <fcntl.h>
#endif

namespace fs = std::filesystem;

namespace backup {

static fs::path native(const QString& path) { return fs::path(QFile::encodeName(path).toStdString()); }

bool deleteFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    std::error_code ec;
    const fs::path p = native(folder);
    fs::remove_all(p, ec);
    // symlink_status() looks at the name itself, so a dangling link still there counts as not
    // deleted.
    return !ec && !fs::exists(fs::symlink_status(p));
}

void deleteFilesIn(const QString& folder)
{
    std::error_code ec;
    for (fs::directory_iterator it(native(folder), ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code kind;
        // is_directory() follows links; the second test lets a link to a folder be removed as a
        // link, its target untouched.
        if (!it->is_directory(kind) || it->is_symlink(kind)) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

bool moveFolder(const QString& from, const QString& to)
{
    std::error_code ec;
    fs::rename(native(from), native(to), ec);
    if (!ec)
        return true;
    if (ec != std::errc::cross_device_link)
        return false;
    // The source is deleted only after a complete copy; a partial copy is removed again.
    fs::copy(native(from), native(to), fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (ec) {
        deleteFolder(to);
        return false;
    }
    return deleteFolder(from);
}

bool exchangeFolders(const QString& first, const QString& second)
{
#if defined(__linux__) && defined(RENAME_EXCHANGE)
    return ::renameat2(AT_FDCWD, QFile::encodeName(first).constData(), AT_FDCWD, QFile::encodeName(second).constData(),
                       RENAME_EXCHANGE) == 0;
#else
    Q_UNUSED(first);
    Q_UNUSED(second);
    return false;
#endif
}

bool makePrivateFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // mkpath() also succeeds on an existing folder, so its permissions are narrowed here too.
    return QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

os::NameClaim pickNumberedFolder(const QString& base, int first, int last, const QStringList& spare)
{
    return os::claimFirstFree(base, first, last, QString(),
                              [&spare](const QString& old) { return !spare.contains(old) && deleteFolder(old); });
}

} // namespace backup
