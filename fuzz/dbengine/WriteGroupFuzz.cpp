// Any bytes as the undo journal a dead group left in a data folder: the next
// opener either rolls it back or refuses it with a os::Failure; it never writes
// outside the folder's tables, nor past a table's end.
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>

namespace {

// The seeds name the table of this folder, so it stays the same.
const QString kRoot = QDir::tempPath() + QStringLiteral("/prm-group-fuzz");
const QString kData = kRoot + QStringLiteral("/data");
const QString kTable = kData + QStringLiteral("/T.dbf");
const QString kOutside = kRoot + QStringLiteral("/outside.dbf");

// The folder is the same for every run (the seeds name it), so runs that
// meet (two builds testing at once) take turns for the whole run.
void holdTheFolder()
{
    static const int fd = [] {
        const int f = ::open(QFile::encodeName(kRoot + QStringLiteral(".lock")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (f >= 0)
            ::flock(f, LOCK_EX);
        return f;
    }();
    (void)fd;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    holdTheFolder();
    QDir(kRoot).removeRecursively();
    QDir().mkpath(kData);
    db::runStatement(QStringLiteral("CREATE TABLE \"%1\" (ID DECIMAL(6,0), TXT CHAR(40))").arg(kTable), {});
    db::runStatement(QStringLiteral("INSERT INTO \"%1\" VALUES (1, \"unu\"), (2, \"doi\"), (3, \"trei\")").arg(kTable), {});
    QFile::copy(kTable, kOutside);
    const QByteArray outside = fileBytes(kOutside);
    QFile journal(kData + QStringLiteral("/.prm-group.undo"));
    if (!journal.open(QIODevice::WriteOnly))
        return 0;
    journal.write(reinterpret_cast<const char*>(data), qint64(size));
    journal.close();
    const qint64 before = QFileInfo(kTable).size();
    try {
        const auto rs = db::runSelect(QStringLiteral("SELECT * FROM \"%1\"").arg(kTable), {});
        for (int r = 0; r < rs->rowCount(); ++r)
            for (int c = 0; c < rs->columnCount(); ++c)
                (void)db::valueToText(rs->value(r, c));
    } catch (const os::Failure&) {
    }
    if (fileBytes(kOutside) != outside || QFileInfo(kTable).size() > before)
        std::abort();   // a journal reached outside its tables, or made one longer
    return 0;
}
