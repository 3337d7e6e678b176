#pragma once
// BIFF8 Unicode strings: compressed (8-bit) or UTF-16 characters, with
// formatting runs and phonetic data that are kept as they came.
#include <QByteArray>
#include <QString>
#include <vector>

namespace xls {

struct RichString {
    QString text;
    QByteArray runs;   // 4 bytes a run: first character, font
    QByteArray ext;    // phonetic block, opaque
    bool operator==(const RichString& o) const { return text == o.text && runs == o.runs && ext == o.ext; }
};

// Reads over a record and its CONTINUE records as one sequence, applying the
// rule that character data resuming in a CONTINUE record starts with a new
// option byte. Throws xls::Error when the data run out.
class SegmentReader {
public:
    explicit SegmentReader(std::vector<QByteArray> segments, qsizetype offset = 0);
    bool atEnd() const;
    quint8 byte();
    quint16 word();
    quint32 dword();
    QByteArray bytes(qsizetype n);
    void skip(qsizetype n) { bytes(n); }
    // A string of `cch` characters whose option byte has already been read.
    QString characters(int cch, bool highByte);
    RichString richString();          // 2-byte length, option byte, runs, phonetic data
    RichString shortString();         // 1-byte length, option byte
private:
    void nextSegment();
    std::vector<QByteArray> seg_;
    size_t i_ = 0;
    qsizetype at_ = 0;
};

// Helpers for the strings of records we write ourselves.
QByteArray shortString(const QString& text);      // 1-byte length
QByteArray unicodeString(const QString& text);    // 2-byte length, no runs

// The shared string table, split into SST and CONTINUE record data. `marks`
// gives, for every eighth string, the record it starts in and its offset there.
struct SstData {
    std::vector<QByteArray> records;
    std::vector<std::pair<int, int>> marks;
};
SstData buildSst(const std::vector<RichString>& strings, quint32 totalUses);

} // namespace xls
