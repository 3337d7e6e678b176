// Any bytes as the memo file beside a table of dBASE III (.dbt) or Visual
// FoxPro (.fpt) whose memo field points at a block the input chooses: the
// text is read or refused with a os::Failure, within bounded memory.
#include "platform/os/Failure.h"
#include "sql/Executor.h"
#include "platform/dbengine/ResultSet.h"
#include <QDir>
#include <QFile>
#include <cstdint>
#include <unistd.h>

namespace {

// A table of one memo field NOTA as dBASE III (10 digits) or Visual FoxPro
// (4 bytes) writes it, pointing at `block`.
QByteArray table(bool fox, quint8 block)
{
    const int width = fox ? 4 : 10;
    QByteArray h(32 + 32 + 1, '\0');
    h[0] = char(fox ? 0x30 : 0x83);
    h[4] = 1;   // one record
    h[8] = char(h.size());
    h[10] = char(1 + width);
    h[29] = char(0xC8);
    h.replace(32, 4, "NOTA");
    h[32 + 11] = 'M';
    h[32 + 16] = char(width);
    h[64] = 0x0D;
    QByteArray record(1 + width, ' ');
    if (fox) {
        record.replace(1, 4, QByteArray(1, char(block)) + QByteArray(3, '\0'));
    } else {
        const QByteArray digits = QByteArray::number(block);
        record.replace(1 + width - digits.size(), digits.size(), digits);
    }
    return h + record + QByteArray(1, 0x1A);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const bool fox = data[0] & 1;
    static const QString folder = QDir::tempPath() + QStringLiteral("/dbengine_memofuzz_%1").arg(::getpid());
    QDir().mkpath(folder);
    const QString dbf = folder + QStringLiteral("/T.dbf");
    QFile::remove(folder + QStringLiteral("/T.dbt"));
    QFile::remove(folder + QStringLiteral("/T.fpt"));
    QFile t(dbf);
    QFile m(folder + (fox ? QStringLiteral("/T.fpt") : QStringLiteral("/T.dbt")));
    if (!t.open(QIODevice::WriteOnly | QIODevice::Truncate) || !m.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    t.write(table(fox, data[1]));
    m.write(reinterpret_cast<const char*>(data) + 2, qint64(size - 2));
    t.close();
    m.close();
    try {
        const auto rs = db::runSelect(
            QStringLiteral("SELECT NOTA FROM \"%1\" WHERE NOTA LIKE \"%a%\" OR NOTA IS NULL").arg(dbf), {});
        for (int r = 0; r < rs->rowCount(); ++r)
            (void)db::valueToText(rs->value(r, 0));
    } catch (const os::Failure&) {
    }
    return 0;
}
