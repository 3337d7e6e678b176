/*
 * Reads and writes BIFF8 strings, including those that run across a record and its CONTINUE
 * records. SegmentReader walks the pieces as one sequence, with a position made of segment and
 * offset, and throws when the data ends early. Characters and raw bytes cross a boundary
 * differently: characters resume after a new width flag, raw bytes resume at once. buildSst splits
 * its output by the same rules.
 */
#include "platform/xls/XlsString.h"

#include "platform/xls/BiffRecord.h"
#include "platform/xls/ByteIo.h"
#include "platform/xls/XlsError.h"

namespace xls {

namespace {
[[noreturn]] void shortData()
{
    throw Error(QStringLiteral("Text trunchiat in registrul de calcul."));
}

bool fitsLatin1(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}
} // namespace

SegmentReader::SegmentReader(std::vector<QByteArray> segments, qsizetype offset) : seg_(std::move(segments)), at_(offset) {}

// Looks ahead with copies of the position, so asking does not move the reader; empty segments at
// the end count as nothing left.
bool SegmentReader::atEnd() const
{
    size_t i = i_;
    qsizetype at = at_;
    while (i < seg_.size() && at >= seg_[i].size()) {
        ++i;
        at = 0;
    }
    return i >= seg_.size();
}

void SegmentReader::nextSegment()
{
    ++i_;
    at_ = 0;
    if (i_ >= seg_.size())
        shortData();
}

// Joins pieces across segments without expecting a flag byte at the boundary, which suits numbers,
// formatting runs and extended data.
QByteArray SegmentReader::bytes(qsizetype n)
{
    QByteArray out;
    while (n > 0) {
        if (i_ >= seg_.size())
            shortData();
        if (at_ >= seg_[i_].size()) {
            nextSegment();
            continue;
        }
        const qsizetype take = std::min(n, seg_[i_].size() - at_);
        out.append(seg_[i_].constData() + at_, take);
        at_ += take;
        n -= take;
    }
    return out;
}

quint8 SegmentReader::byte() { return u8(bytes(1), 0); }
quint16 SegmentReader::word() { return u16(bytes(2), 0); }
quint32 SegmentReader::dword() { return u32(bytes(4), 0); }

// The width can change in mid-string: "ab" may end one segment in one-byte form and "cd" follow in
// two-byte form after a flag of 1. The loop stops at the last character, so a boundary right after
// it is left for bytes() and no flag is taken there.
QString SegmentReader::characters(int cch, bool highByte)
{
    QString s;
    s.reserve(cch);
    while (s.size() < cch) {
        if (i_ >= seg_.size())
            shortData();
        if (at_ >= seg_[i_].size()) {
            nextSegment();
            highByte = (byte() & 1) != 0;
            continue;
        }
        const QByteArray& d = seg_[i_];
        if (highByte) {
            while (s.size() < cch && at_ + 2 <= d.size()) {
                s.append(QChar(u16(d, at_)));
                at_ += 2;
            }
            if (s.size() < cch && at_ < d.size())
                shortData();   // a UTF-16 unit split across records
        } else {
            while (s.size() < cch && at_ < d.size())
                s.append(QChar(ushort(u8(d, at_++))));
        }
    }
    return s;
}

// Both counts stand before the characters, but the data they describe comes after, so the order of
// these reads is fixed.
RichString SegmentReader::richString()
{
    const quint16 cch = word();
    const quint8 flags = byte();
    const quint16 runs = (flags & 0x08) ? word() : 0;
    const quint32 ext = (flags & 0x04) ? dword() : 0;
    RichString r;
    r.text = characters(cch, flags & 1);
    r.runs = bytes(qsizetype(runs) * 4);
    r.ext = bytes(ext);
    return r;
}

RichString SegmentReader::shortString()
{
    const quint8 cch = byte();
    const quint8 flags = byte();
    RichString r;
    r.text = characters(cch, flags & 1);
    return r;
}

// The length field is one byte, so longer text is cut to 255 units. The two-byte form is used even
// for plain Latin text.
QByteArray shortString(const QString& text)
{
    const QString t = text.left(255);
    QByteArray b;
    add8(b, quint8(t.size()));
    add8(b, 1);
    for (QChar c : t)
        add16(b, c.unicode());
    return b;
}

QByteArray unicodeString(const QString& text)
{
    QByteArray b;
    add16(b, quint16(text.size()));
    add8(b, 1);
    for (QChar c : text)
        add16(b, c.unicode());
    return b;
}

SstData buildSst(const std::vector<RichString>& strings, quint32 totalUses)
{
    SstData out;
    QByteArray cur;
    add32(cur, totalUses);
    add32(cur, quint32(strings.size()));
    // What still fits in the record being filled; going past it would break the size limit of a
    // record.
    auto room = [&]() { return kMaxRecordData - cur.size(); };
    auto flush = [&]() {
        out.records.push_back(cur);
        cur.clear();
    };
    for (size_t i = 0; i < strings.size(); ++i) {
        const RichString& s = strings[i];
        const bool wide = !fitsLatin1(s.text);
        const int unit = wide ? 2 : 1;
        const int header = 3 + (s.runs.isEmpty() ? 0 : 2) + (s.ext.isEmpty() ? 0 : 4);
        // The header stays in one record with the first character, so the header's own flag gives
        // the width. A wide string with runs and no extended data needs 5 + 2 = 7 free bytes.
        if (room() < header + (s.text.isEmpty() ? 0 : unit))
            flush();
        // Taken after a possible flush, so the mark names the record the string really starts in.
        // The step of 8 must match the one toBytes writes into EXTSST.
        if (i % 8 == 0)
            out.marks.emplace_back(int(out.records.size()), int(cur.size()));
        const QString text = s.text.left(32767);
        add16(cur, quint16(text.size()));
        add8(cur, quint8((wide ? 1 : 0) | (s.runs.isEmpty() ? 0 : 0x08) | (s.ext.isEmpty() ? 0 : 0x04)));
        if (!s.runs.isEmpty())
            add16(cur, quint16(s.runs.size() / 4));
        if (!s.ext.isEmpty())
            add32(cur, quint32(s.ext.size()));
        for (int c = 0; c < text.size(); ++c) {
            // Flushes when one free byte remains for a two-byte unit, so units are not split. The
            // flag opening the next record is what characters() expects there.
            if (room() < unit) {
                flush();
                add8(cur, wide ? 1 : 0);
            }
            if (wide)
                add16(cur, text[c].unicode());
            else
                add8(cur, quint8(text[c].unicode()));
        }
        // A run of 4 bytes is kept whole and, unlike characters, resumes in a new record without a
        // flag byte.
        for (qsizetype r = 0; r + 4 <= s.runs.size(); r += 4) {
            if (room() < 4)
                flush();
            cur.append(s.runs.constData() + r, 4);
        }
        for (qsizetype e = 0; e < s.ext.size();) {
            if (room() == 0)
                flush();
            // Extended data may be cut anywhere: with 10 bytes free and 25 to write, 10 go here
            // and 15 into the next record.
            const qsizetype take = std::min<qsizetype>(room(), s.ext.size() - e);
            cur.append(s.ext.constData() + e, take);
            e += take;
        }
    }
    // Writes out the last record; with no strings at all this still yields one, holding the two
    // counts.
    flush();
    return out;
}

} // namespace xls
