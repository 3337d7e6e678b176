/*
 * Turns a run of BIFF bytes into a list of records and writes single records back. Reading counts
 * nested BOF and EOF pairs and stops at the EOF that closes the first BOF. Continue records stay
 * separate in the list, so a caller has to join long data itself.
 */
#include "platform/xls/BiffRecord.h"

#include "platform/xls/ByteIo.h"
#include "platform/xls/XlsError.h"

namespace xls {

std::vector<Record> readSubstream(const QByteArray& stream, qsizetype offset)
{
    std::vector<Record> out;
    if (offset < 0 || offset + 4 > stream.size())
        throw Error(QStringLiteral("Registrul de calcul este trunchiat."));
    int depth = 0;
    qsizetype at = offset;
    while (at + 4 <= stream.size()) {
        Record r;
        r.type = u16(stream, at);
        const quint16 len = u16(stream, at + 2);
        if (at + 4 + len > stream.size())
            throw Error(QStringLiteral("Registrul de calcul este trunchiat (inregistrarea 0x%1).")
                            .arg(r.type, 4, 16, QLatin1Char('0')));
        r.data = stream.mid(at + 4, len);
        at += 4 + len;
        if (out.empty() && r.type != rt::Bof)
            throw Error(QStringLiteral("Registrul de calcul nu incepe cu o inregistrare BOF."));
        if (r.type == rt::Bof)
            ++depth;
        // The && lets only an EOF lower the depth: BOF, BOF, EOF, EOF goes 1, 2, 1, 0 and ends at
        // the last.
        const bool end = r.type == rt::Eof && --depth == 0;
        out.push_back(std::move(r));
        if (end)
            return out;
    }
    throw Error(QStringLiteral("Registrul de calcul este trunchiat (lipseste EOF)."));
}

void appendRecord(QByteArray& out, quint16 type, const QByteArray& data)
{
    qsizetype at = 0;
    quint16 t = type;
    // The do loop gives empty data a header too. 10000 bytes become 8224 under the given type and
    // 1776 under Continue.
    do {
        const qsizetype n = std::min<qsizetype>(kMaxRecordData, data.size() - at);
        add16(out, t);
        add16(out, quint16(n));
        out.append(data.constData() + at, n);
        at += n;
        t = rt::Continue;
    } while (at < data.size());
}

} // namespace xls
