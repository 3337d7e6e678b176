// Any bytes as a .dbf file: the reader either refuses them with a os::Failure
// or yields rows whose every field can be read, tested against constants
// and copied into another table; the file is never written.
#include "storage/DbfFormat.h"
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/RecordText.h"
#include "platform/dbengine/ResultSet.h"
#include "storage/TextCodec.h"
#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The rows copied by INSERT ... SELECT into a table of the same fields: the
// bytes it copies must be the records their values make.
static void copyRows(const QString& path, const db::ResultSet& rows)
{
    static const QString copy = QDir::tempPath() + QStringLiteral("/dbengine_fuzz_copy_%1.dbf").arg(::getpid());
    QStringList defs;
    for (int c = 0; c < rows.columnCount(); ++c) {
        const db::ResultSet::Column& col = rows.column(c);
        switch (col.type) {
        case 'C': defs << QStringLiteral("%1 CHAR(%2)").arg(col.name).arg(col.width); break;
        case 'N': defs << QStringLiteral("%1 DECIMAL(%2,%3)").arg(col.name).arg(col.width).arg(col.decimals); break;
        case 'F': defs << QStringLiteral("%1 FLOAT(%2,%3)").arg(col.name).arg(col.width).arg(col.decimals); break;
        case 'D': defs << col.name + QStringLiteral(" DATE"); break;
        case 'L': defs << col.name + QStringLiteral(" LOGICAL"); break;
        default: return;
        }
    }
    QFile::remove(copy);
    try {
        db::runStatement(QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(copy, defs.join(QStringLiteral(", "))), {});
    } catch (const os::Failure&) {
        return;   // fields this engine does not create
    }
    bool copied = true;
    try {
        db::runStatement(QStringLiteral("INSERT INTO \"%1\" SELECT * FROM \"%2\"").arg(copy, path), {});
    } catch (const os::Failure&) {
        copied = false;
    }
    QFile f(copy);
    f.open(QIODevice::ReadOnly);
    const QByteArray written = f.readAll();
    const db::DbfHeader h = db::parseHeader(written.constData(), written.size(), written.size(), copy);
    bool encodable = true;
    QByteArray expected;
    try {
        for (int r = 0; r < rows.rowCount(); ++r) {
            QByteArray rec = db::blankRecord(h);
            for (int c = 0; c < rows.columnCount(); ++c)
                db::encodeField(h.fields[size_t(c)], h.codec(), rows.value(r, c), rec.data(), copy);
            expected += rec;
        }
    } catch (const os::Failure&) {
        encodable = false;
    }
    if (copied != encodable)
        std::abort();   // the copy failed where the values fit, or the reverse
    if (copied && (h.recordCount != quint32(rows.rowCount()) || written.mid(h.headerLength, expected.size()) != expected))
        std::abort();   // copied bytes differ from the records the values make
}

// The rows as read (the file's own records): a cell written straight from
// its bytes must be the text of the value those bytes decode to.
static void printStored(const QString& path)
{
    const auto rs = db::runSelect(QStringLiteral("SELECT * FROM \"%1\"").arg(path), {}, nullptr, db::kMaxStatementRows, true);
    const db::RecordText stored(*rs);
    for (int r = 0; r < rs->rowCount(); ++r)
        for (int c = 0; c < rs->columnCount(); ++c) {
            std::string out;
            if (!stored.append(r, c, out))
                continue;
            const db::Value v = rs->value(r, c);
            const db::ResultSet::Column& col = rs->column(c);
            QByteArray want;
            if (v.kind == db::Value::Text)
                want = v.text.toUtf8();
            else if (v.kind == db::Value::Date)
                want = QDate::fromJulianDay(v.day).toString(QStringLiteral("dd.MM.yyyy")).toUtf8();
            else if (v.kind == db::Value::Number)
                want = col.decimals > 0 ? QByteArray::number(v.num, 'f', col.decimals) : QByteArray::number(qint64(v.num));
            else if (v.kind != db::Value::Null)
                std::abort();   // a kind written straight that it does not know
            if (QByteArray::fromStdString(out) != want)
                std::abort();   // the bytes printed are not the value's text
        }
}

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
    } catch (const os::Failure&) {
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
                } catch (const os::Failure&) {
                }
            }
        copyRows(path, *rs);
        printStored(path);
    } catch (const os::Failure&) {
    }
    QFile check(path);
    check.open(QIODevice::ReadOnly);
    if (check.readAll() != QByteArray(bytes, qsizetype(size)))
        std::abort();   // reading changed the file
    return 0;
}
