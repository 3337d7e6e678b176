#pragma once
// The dBASE III+/IV file layout: header, field descriptors, field values.
#include "platform/dbengine/Value.h"
#include <QByteArray>
#include <QString>
#include <cstring>
#include <vector>

namespace db {

class TextCodec;

// One field as stored: name in capitals (at most 10 characters), type letter
// (C, N, D written; F, L and others read), width, decimals, offset in record.
struct FieldDesc {
    QString name;
    char type = 'C';
    int width = 0;
    int decimals = 0;
    int offset = 0;   // from the start of the record (byte 0 is the deletion flag)
    unsigned char flags = 0;   // Visual FoxPro: 0x01 system field, 0x02 may hold NULL, 0x04 binary
};

struct DbfHeader {
    static constexpr int kDescriptorSize = 32;
    unsigned char version = 0x03;
    unsigned char language = 0xC8;
    bool productionIndex = false;      // byte 28, bit 0
    unsigned char otherFlags = 0;      // the rest of byte 28 (FoxPro: has a memo file, belongs to a database)
    quint32 recordCount = 0;
    int headerLength = 0;
    int recordLength = 0;
    std::vector<FieldDesc> fields;

    int fieldIndex(const QString& name) const;   // -1 when absent; names compare without case
    const TextCodec& codec() const;
    // Offsets, header and record length from the field list.
    void layout();
    // After layout(), before anything is written: refuses, naming `table`, a
    // layout that no reader accepts (no field or more than 255, two fields
    // of one name without regard to case, a record or header longer than
    // the 16 bits of the header hold).
    void checkWritable(const QString& table) const;
    static constexpr int kMaxFields = 255;
    bool visualFoxPro() const { return version == 0x30 || version == 0x31 || version == 0x32; }
};

// The first field of `h` that this engine cannot read as what it holds, as
// "campul X (...)" for a message, or an empty text: objects, pictures and
// binary data in the memo file, binary fields of layouts it does not decode,
// and Visual FoxPro fields that may hold NULL. (Memo texts it reads.)
QString fieldNotRead(const DbfHeader& h);
// Whether the engine writes values of this field (C, N, F, D, L); the
// others are copied as they are, never filled in.
bool fieldWritten(const FieldDesc& f);

// Parses and checks the header against the size of the file; a header that
// does not fit the file is an error naming `fileName`.
DbfHeader parseHeader(const char* data, qint64 available, qint64 fileSize, const QString& fileName);
// Bytes needed to parse the header: at least 32; the full header length once known.
int headerLengthOf(const char* first32);

// Header bytes (with terminator) for writing; the date is today's.
QByteArray buildHeader(const DbfHeader& h);
// Bytes 1..7: date of last update and record count, for an append.
void stampCountAndDate(char* bytes7, quint32 count);

// Value of one field of a raw record.
Value decodeField(const FieldDesc& f, const TextCodec& codec, const char* record);
// Writes `v` into the field's place of a record. A number that does not fit
// or a text that is no date for a date field is an error naming table and field.
void encodeField(const FieldDesc& f, const TextCodec& codec, const Value& v, char* record, const QString& table);
// Writes into `record` the field `to` as encodeField() would write the
// value of field `from` of `source` (its code page `fromCodec`), straight
// from the bytes: true when done, false when the bytes are not in the form
// that allows it (then nothing is written and the value goes the long way).
bool copyFieldBytes(const FieldDesc& from, const TextCodec& fromCodec, const char* source, const FieldDesc& to,
                    const TextCodec& toCodec, char* record);
// A blank record (not deleted).
QByteArray blankRecord(const DbfHeader& h);
// `count` records of layout `from` (at `records`) in layout `to`: field k of
// `to` gets the bytes of field `source[k]` of `from` as they are, or blanks
// where `source[k]` is -1; the deletion flag goes along.
std::vector<char> relayRecords(const char* records, quint32 count, const DbfHeader& from, const DbfHeader& to,
                               const std::vector<int>& source);

// The length of `p[0..n)` without its trailing blanks, taken eight at a
// time, thirty-two while it can (most of a wide text field is padding); a
// few may remain.
inline qsizetype trimBlankWords(const char* p, qsizetype n)
{
    constexpr quint64 kBlanks = 0x2020202020202020ULL;
    while (n >= 32) {
        quint64 w[4];
        std::memcpy(w, p + n - 32, 32);
        if (((w[0] ^ kBlanks) | (w[1] ^ kBlanks) | (w[2] ^ kBlanks) | (w[3] ^ kBlanks)) != 0)
            break;
        n -= 32;
    }
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p + n - 8, 8);
        if (w != kBlanks)
            break;
        n -= 8;
    }
    return n;
}

// A date field's bytes "yyyyMMdd" as the number yyyymmdd; false when they
// are no valid date (read as NULL).
inline bool recordDate(const char* p, int& ymd)
{
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return false;
        v[i] = p[i] - '0';
    }
    const int y = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    const int m = v[4] * 10 + v[5];
    const int d = v[6] * 10 + v[7];
    if (y == 0 || m < 1 || m > 12 || d < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0))
        return false;
    ymd = y * 10000 + m * 100 + d;
    return true;
}

// A date field that holds something other than blanks and is no date
// either: it reads as NULL, and those who show the values may say so.
inline bool storedNoDate(const FieldDesc& f, const char* record)
{
    if (f.type != 'D')
        return false;
    const char* p = record + f.offset;
    int ymd;
    for (int i = 0; i < 8; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return !recordDate(p, ymd);
    return false;
}

// Number parsing straight from record bytes (no allocation).
bool parseNumberBytes(const char* p, int n, double& out);

// The key of a number or date field of `record`, as the field reads (a date
// as yyyymmdd, -0 as 0): false for a blank or unreadable field (NULL).
inline bool numberKey(const FieldDesc& f, const char* record, double& key)
{
    if (f.type == 'D') {
        int ymd;
        if (!recordDate(record + f.offset, ymd))
            return false;
        key = ymd;
        return true;
    }
    if (!parseNumberBytes(record + f.offset, f.width, key))
        return false;
    if (key == 0)
        key = 0;
    return true;
}

} // namespace db
