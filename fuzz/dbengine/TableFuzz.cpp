// Any bytes as a .dbf file: the reader either refuses them with a db::Error
// or yields rows whose every field can be read and tested against
// constants; the file is never written.
#include "platform/dbengine/DbfFormat.h"
#include "platform/dbengine/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/TextCodec.h"
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    // The header parser straight on memory.
    try {
        const db::DbfHeader h = db::parseHeader(bytes, qint64(size), qint64(size), QStringLiteral("fuzz.dbf"));
        const db::TextCodec& codec = h.codec();
        for (quint32 r = 0; r < h.recordCount; ++r)
            for (const auto& f : h.fields)
                (void)db::decodeField(f, codec, bytes + h.headerLength + size_t(r) * size_t(h.recordLength));
    } catch (const db::Error&) {
    }
    // The whole road of a statement over a file holding the bytes.
    static const QString path = QDir::tempPath() + QStringLiteral("/dbengine_fuzz_%1.dbf").arg(::getpid());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    f.write(bytes, qint64(size));
    f.close();
    // A file changed long ago, so that its numeric fields get a kept index.
    struct timespec old[2];
    old[0].tv_sec = time(nullptr) - 3600;
    old[0].tv_nsec = 0;
    old[1] = old[0];
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0);
    try {
        const auto rs = db::runSelect(QStringLiteral("SELECT * FROM \"%1\"").arg(path), {});
        for (int r = 0; r < rs->rowCount(); ++r)
            for (int c = 0; c < rs->columnCount(); ++c)
                (void)db::valueToText(rs->value(r, c));
        // Every field tested against constants on its record bytes.
        static const char* const tests[] = {"%1 = ?", "%1 < ?", "? >= %1", "%1 <> \"abc\"", "%1 >= \"01.01.1900\"",
                                            "EXTRACT(YEAR FROM %1) = 2000", "UPPER(%1) LIKE \"%A%\"", "%1 LIKE \"a%\"", "%1 = 1"};
        for (int c = 0; c < rs->columnCount() && c < 8; ++c)
            for (const char* test : tests) {
                try {
                    const QString where = QString::fromLatin1(test).arg(rs->column(c).name);
                    const QVariantList params = where.contains(QLatin1Char('?')) ? QVariantList{QStringLiteral("1")} : QVariantList{};
                    (void)db::runSelect(QStringLiteral("SELECT COUNT(*) FROM \"%1\" WHERE %2").arg(path, where), params);
                } catch (const db::Error&) {
                }
            }
    } catch (const db::Error&) {
    }
    QFile check(path);
    check.open(QIODevice::ReadOnly);
    if (check.readAll() != QByteArray(bytes, qsizetype(size)))
        std::abort();   // reading changed the file
    return 0;
}
