/*
 * Reads and writes the dBASE table layout: the header with its field descriptors, and the
 * fixed-width fields of a record. parseHeader() turns header bytes into a DbfHeader whose offsets,
 * widths and language drive the field functions, and buildHeader() turns one back into bytes. For
 * a changed structure, layout() has to run first, since checkWritable() and buildHeader() rely on
 * the lengths it sets. decodeField() and encodeField() convert between record bytes and a Value,
 * while copyFieldBytes() and relayRecords() move bytes without one. Bad headers and numbers too
 * wide for their field raise os::Failure with a Romanian message.
 */
#include "storage/DbfFormat.h"
#include "storage/TextCodec.h"
#include "platform/os/Failure.h"
#include "platform/dbengine/TablePath.h"
#include <QDate>
#include <QTime>
#include <QtEndian>
#include <cmath>
#include <cstring>

namespace db {

namespace {

quint32 le32(const char* p)
{
    // Through unsigned char, so that a byte of 0x80 or more is not sign-extended and does not
    // spill into the higher bytes.
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | (quint32(u[1]) << 8) | (quint32(u[2]) << 16) | (quint32(u[3]) << 24);
}
int le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return int(u[0]) | (int(u[1]) << 8);
}
void put32(char* p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}
void put16(char* p, int v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

os::Failure badFile(const QString& fileName, const QString& why)
{
    return os::Failure(QStringLiteral("Fisierul \"%1\" nu este o tabela dBASE valida: %2.").arg(fileName, why));
}

} // namespace

// Compares without regard to case and returns the first match, or -1 when no field has the name.
int DbfHeader::fieldIndex(const QString& name) const
{
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TextCodec& DbfHeader::codec() const { return TextCodec::forLanguage(language); }

// Places the fields one after another and derives both lengths from them. Widths 10 and 8 give
// offsets 1 and 11 and a record of 19 bytes. Call it again after any change to the field list or a
// width.
void DbfHeader::layout()
{
    // Byte 0 of a record is its deletion mark, so the fields start at 1.
    int off = 1;
    for (auto& f : fields) {
        f.offset = off;
        off += f.width;
    }
    recordLength = off;
    // 32 fixed bytes, one descriptor per field, and one byte for the 0x0D that ends the list.
    headerLength = 32 + kDescriptorSize * int(fields.size()) + 1;
}

void DbfHeader::checkWritable(const QString& table) const
{
    const QString name = tableDisplayName(table);
    if (fields.empty())
        throw os::Failure(QStringLiteral("Tabela \"%1\" nu poate ramane fara campuri.").arg(name));
    if (fields.size() > size_t(kMaxFields))
        throw os::Failure(QStringLiteral("Tabela \"%1\": %2 campuri, cel mult %3 sunt permise.")
                              .arg(name)
                              .arg(fields.size())
                              .arg(kMaxFields));
    // Each pair is compared once, ignoring case as fieldIndex() does; with two equal names it
    // would find only the first.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (fields[i].name.compare(fields[j].name, Qt::CaseInsensitive) == 0)
                throw os::Failure(
                    QStringLiteral("Tabela \"%1\": campul %2 apare de doua ori.").arg(name, fields[i].name));
    // The header stores this length and the next in two bytes each, and put16() would silently
    // drop the higher bits.
    if (recordLength > 65535)
        throw os::Failure(QStringLiteral("Tabela \"%1\": inregistrarea ar avea %2 octeti, cel mult 65535 sunt permisi.")
                              .arg(name)
                              .arg(recordLength));
    if (headerLength > 65535)
        throw os::Failure(QStringLiteral("Tabela \"%1\": antetul ar avea %2 octeti, cel mult 65535 sunt permisi.")
                              .arg(name)
                              .arg(headerLength));
}

// Returns a description of the first field whose content cannot be read, or an empty string when
// there is none. The tests have to stay in step with the types and widths that decodeField()
// handles.
QString fieldNotRead(const DbfHeader& h)
{
    for (const FieldDesc& f : h.fields) {
        const QString field = QStringLiteral("campul %1 de tip %2").arg(f.name, QChar::fromLatin1(f.type));
        // parseHeader() fills the flags for Visual FoxPro tables only. A nullable field has its
        // NULL mark outside its own bytes, where decodeField() does not look.
        if (f.flags & 0x03)
            return field + QStringLiteral(" (Visual FoxPro, poate fi NULL)");
        switch (f.type) {
        case 'C': case 'N': case 'F': case 'D': case 'L':
            break;
        case 'M':
            break;   // its texts come from the memo file (MemoFile)
        case 'G': case 'P': case 'W':
            return field + QStringLiteral(" (obiecte sau imagini din fisierul memo al tabelei)");
        case 'I':
            if (f.width != 4)
                return field + QStringLiteral(" (latimea %1)").arg(f.width);
            break;
        // The letter has two meanings: in Visual FoxPro an 8-byte double, checked for width below,
        // elsewhere a reference into the memo file.
        case 'B':
            if (!h.visualFoxPro())
                return field + QStringLiteral(" (date binare din fisierul memo al tabelei)");
            [[fallthrough]];
        case 'Y': case 'T':
            if (f.width != 8)
                return field + QStringLiteral(" (latimea %1)").arg(f.width);
            break;
        case 'V': case 'Q': case '0': case '@': case '+': case 'O':
            return field + QStringLiteral(" (format binar pe care acest program nu il citeste)");
        default:
            break;   // other letters read as the text they hold
        }
    }
    return {};
}

// True for the types whose stored form encodeField() produces. Its default branch writes plain
// text for any other letter, so a binary or memo field must be kept away from it by this test.
bool fieldWritten(const FieldDesc& f)
{
    switch (f.type) {
    case 'C': case 'N': case 'F': case 'D': case 'L': return true;
    default: return false;
    }
}

// Needs only the start of the file, so a caller can learn how many bytes to load before it calls
// parseHeader().
int headerLengthOf(const char* first32) { return le16(first32 + 8); }

// `available` is the number of bytes at `data`, `fileSize` that of the whole file. The header must
// be loaded completely, while the records are only checked against the file size. Throws at the
// first thing that does not fit, so a returned header has at least one field and all its fields
// lie inside the record.
DbfHeader parseHeader(const char* data, qint64 available, qint64 fileSize, const QString& fileName)
{
    if (available < 32 || fileSize < 32)
        throw badFile(fileName, QStringLiteral("fisierul este prea scurt"));
    DbfHeader h;
    h.version = static_cast<unsigned char>(data[0]);
    // The low three bits hold the format level, so this also catches dBASE 7 versions with higher
    // bits set, such as 0x8C.
    if ((h.version & 0x07) == 0x04)
        throw badFile(fileName, QStringLiteral("formatul dBASE 7 nu este suportat"));
    if (h.version == 0x02)
        throw badFile(fileName, QStringLiteral("formatul dBASE II nu este suportat"));
    h.recordCount = le32(data + 4);
    h.headerLength = le16(data + 8);
    h.recordLength = le16(data + 10);
    h.productionIndex = (data[28] & 0x01) != 0;
    // The remaining bits are kept as they are, so that buildHeader() can write them back.
    h.otherFlags = static_cast<unsigned char>(data[28] & ~0x01);
    // Must be set before the descriptors are read, because codec() picks the code page for the
    // field names from it.
    h.language = static_cast<unsigned char>(data[29]);
    // 33 is the fixed part plus the terminator. Together with the next check this keeps the
    // descriptor loop inside the bytes at `data`.
    if (h.headerLength < 33 || h.headerLength > fileSize)
        throw badFile(fileName, QStringLiteral("lungimea antetului (%1) nu se potriveste cu fisierul").arg(h.headerLength));
    if (h.headerLength > available)
        throw badFile(fileName, QStringLiteral("antetul este incomplet"));
    // The deletion mark and at least one byte of data.
    if (h.recordLength < 2)
        throw badFile(fileName, QStringLiteral("lungimea inregistrarii (%1) este gresita").arg(h.recordLength));
    int pos = 32;
    int off = 1;
    bool terminated = false;
    while (pos < h.headerLength) {
        // The terminator is tested before the room for a descriptor, as it may be the last byte of
        // the header. Whatever follows it, up to headerLength, is not read.
        if (data[pos] == 0x0D) {
            terminated = true;
            break;
        }
        // A cut-off descriptor leaves `terminated` false, and the check after the loop reports it.
        if (pos + 32 > h.headerLength)
            break;
        const char* d = data + pos;
        FieldDesc f;
        int n = 0;
        // A name that fills all 11 bytes has no zero to end it, hence the limit.
        while (n < 11 && d[n] != 0)
            ++n;
        // Names are in the table's code page (other programs write letters
        // beyond ASCII there too).
        f.name = h.codec().decode(d, n).trimmed().toUpper();
        // Upper case, because the switches on the type know capital letters only.
        f.type = char(QChar::fromLatin1(d[11]).toUpper().toLatin1());
        f.width = static_cast<unsigned char>(d[16]);
        f.decimals = static_cast<unsigned char>(d[17]);
        if (h.visualFoxPro())
            f.flags = static_cast<unsigned char>(d[18]);
        if (f.name.isEmpty())
            throw badFile(fileName, QStringLiteral("un camp nu are nume"));
        if (f.width == 0 || f.width > 254)
            throw badFile(fileName, QStringLiteral("campul %1 are latimea %2").arg(f.name).arg(f.width));
        if (f.type == 'D' && f.width != 8)
            throw badFile(fileName, QStringLiteral("campul data %1 are latimea %2").arg(f.name).arg(f.width));
        // Summed from the widths; the offset stored in the descriptor itself is not consulted.
        f.offset = off;
        off += f.width;
        h.fields.push_back(f);
        pos += 32;
    }
    if (!terminated)
        throw badFile(fileName, QStringLiteral("lista de campuri nu se termina"));
    if (h.fields.empty())
        throw badFile(fileName, QStringLiteral("tabela nu are campuri"));
    // A record may be longer than its fields, but not shorter, or decodeField() would read into
    // the next record.
    if (off > h.recordLength)
        throw badFile(fileName, QStringLiteral("campurile depasesc lungimea inregistrarii"));
    // In 64 bits, as a 32-bit count times the record length can overflow an int. A header of 97
    // bytes and 3 records of 19 need 97 + 57 = 154 bytes; a longer file is accepted, since an end
    // mark may follow the records.
    const qint64 need = qint64(h.headerLength) + qint64(h.recordCount) * h.recordLength;
    if (need > fileSize)
        throw badFile(fileName, QStringLiteral("numarul de inregistrari (%1) depaseste sfarsitul fisierului").arg(h.recordCount));
    return h;
}

// headerLength must have room for 32 bytes per field after the fixed part, plus the terminator:
// the writes below are not checked against it. Any bytes beyond the terminator stay zero.
QByteArray buildHeader(const DbfHeader& h)
{
    QByteArray out(h.headerLength, '\0');
    char* p = out.data();
    p[0] = char(h.version);
    // Fills bytes 1 to 7: three for today's date and four for the record count.
    stampCountAndDate(p + 1, h.recordCount);
    put16(p + 8, h.headerLength);
    put16(p + 10, h.recordLength);
    p[28] = char((h.productionIndex ? 1 : 0) | h.otherFlags);
    p[29] = char(h.language);
    int pos = 32;
    for (const auto& f : h.fields) {
        char* d = p + pos;
        // Cut after encoding, so the limit counts bytes. With at most 10 of them the eleventh
        // stays zero and ends the name.
        const QByteArray n = h.codec().encode(f.name.toUpper()).left(10);
        std::memcpy(d, n.constData(), size_t(n.size()));
        d[11] = f.type;
        put32(d + 12, quint32(f.offset));
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        d[18] = char(f.flags);
        pos += 32;
    }
    p[pos] = 0x0D;
    return out;
}

// Writes seven bytes at `b`, which stands for byte 1 of the file, so an existing header can be
// updated without rebuilding it.
void stampCountAndDate(char* b, quint32 count)
{
    const QDate today = QDate::currentDate();
    // The year is one byte counted from 1900: 2024 is stored as 124, and years after 2155 stay at
    // 255.
    b[0] = char(today.year() - 1900 > 255 ? 255 : today.year() - 1900);
    b[1] = char(today.month());
    b[2] = char(today.day());
    put32(b + 3, count);
}

// Gathers the digits before and after the point as two integers and joins them at the end:
// "-12.50" gives 12 and 50 with two places, so 12 + 50 / 100, negated. Returns false, with `out`
// untouched, for a blank field or one that is not a number.
bool parseNumberBytes(const char* p, int n, double& out)
{
    int i = 0;
    while (i < n && (p[i] == ' ' || p[i] == '\0'))
        ++i;
    while (n > i && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    if (i >= n)
        return false;
    bool neg = false;
    if (p[i] == '-' || p[i] == '+') {
        neg = p[i] == '-';
        ++i;
    }
    qint64 intPart = 0;
    int digits = 0;
    int fracDigits = 0;
    qint64 frac = 0;
    bool dot = false;
    bool exact = true;
    for (; i < n; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            if (!dot) {
                if (intPart > 99999999999999999LL) { exact = false; break; }
                intPart = intPart * 10 + (c - '0');
            } else if (fracDigits < 15) {
                frac = frac * 10 + (c - '0');
                ++fracDigits;
            }
        } else if ((c == '.' || c == ',') && !dot) {
            dot = true;
        } else {
            exact = false;
            break;
        }
    }
    if (!exact) {
        // Exponents and other rare forms go the slow way.
        bool ok = false;
        // Starts over from the first byte, sign included. "1e3" becomes 1000 here, while a field
        // full of asterisks is refused.
        const double d = QByteArray(p, n).trimmed().replace(',', '.').toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return false;
        out = d;
        return true;
    }
    // A lone sign or point is not a number.
    if (digits == 0)
        return false;
    static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    double v = double(intPart) + (fracDigits ? double(frac) / kPow10[fracDigits] : 0.0);
    out = neg ? -v : v;
    return true;
}

// `record` points at the deletion mark. Blank or unreadable content gives a null Value rather than
// an error.
Value decodeField(const FieldDesc& f, const TextCodec& codec, const char* record)
{
    const char* p = record + f.offset;
    int n = f.width;
    switch (f.type) {
    case 'N':
    case 'F': {
        double d;
        return parseNumberBytes(p, n, d) ? Value::ofNumber(d) : Value();
    }
    case 'D': {
        int ymd;
        if (!recordDate(p, ymd))
            return {};
        // The date arrives as one number: 20240315 splits into 2024, 3 and 15.
        return Value::ofDate(QDate(ymd / 10000, ymd / 100 % 100, ymd % 100).toJulianDay());
    }
    case 'L':
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': return Value::ofBool(true);
        case 'F': case 'f': case 'N': case 'n': return Value::ofBool(false);
        default: return {};
        }
    // Visual FoxPro's binary layouts, little-endian (fieldNotRead() keeps a
    // 'B' of other formats away; other widths are not these layouts).
    case 'I':
        if (n != 4)
            return {};
        // The cast to qint32 brings back the sign: four bytes of 0xFF are -1.
        return Value::ofNumber(double(qint32(le32(p))));
    case 'Y': {
        if (n != 8)
            return {};
        qint64 units;
        std::memcpy(&units, p, 8);
        // A currency amount is an integer count of ten-thousandths: 123400 is 12.34. It is copied
        // out first because a field can start at any address.
        return Value::ofNumber(double(qFromLittleEndian(units)) / 10000.0);
    }
    case 'B': {
        if (n != 8)
            return {};
        quint64 bits;
        std::memcpy(&bits, p, 8);
        bits = qFromLittleEndian(bits);
        double d;
        std::memcpy(&d, &bits, 8);
        return std::isfinite(d) ? Value::ofNumber(d) : Value();
    }
    case 'T': {
        if (n != 8)
            return {};
        // The day as a Julian day number, then milliseconds after midnight;
        // an empty value is all zeros. The time goes with the date, as text.
        const qint64 day = qint32(le32(p));
        const quint32 ms = le32(p + 4);
        const QDate date = QDate::fromJulianDay(day);
        // 86400000 is the number of milliseconds in a day, so a larger value is no time of day.
        if (day == 0 || !date.isValid() || ms >= 86400000u)
            return {};
        return Value::ofText(date.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
                             + QTime::fromMSecsSinceStartOfDay(int(ms)).toString(QStringLiteral("HH:mm:ss")));
    }
    default: {
        // Most of a wide text field is padding: skip it eight bytes at a time.
        n = int(trimBlankWords(p, n));
        // Only the end is trimmed; leading blanks belong to the text.
        while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
            --n;
        if (n == 0)
            return {};
        Value v;
        v.kind = Value::Text;
        v.text = codec.decode(p, n);
        return v;
    }
    }
}

static os::Failure fieldError(const QString& table, const FieldDesc& f, const QString& why)
{
    return os::Failure(QStringLiteral("Tabela \"%1\", campul %2: %3.").arg(table, f.name, why));
}

// Blanks the field before anything else, so a null is already written and shorter values are
// padded. If it throws, the field is left blank and the rest of the record is unchanged.
void encodeField(const FieldDesc& f, const TextCodec& codec, const Value& v, char* record, const QString& table)
{
    char* p = record + f.offset;
    std::memset(p, ' ', size_t(f.width));
    if (v.isNull())
        return;
    switch (f.type) {
    case 'N':
    case 'F': {
        double d = 0;
        if (v.kind == Value::Number || v.kind == Value::Bool) {
            d = v.num;
        } else if (v.kind == Value::Text) {
            if (v.text.trimmed().isEmpty())
                return;
            if (!parseNumberText(v.text, d))
                throw fieldError(table, f, QStringLiteral("valoarea \"%1\" nu este un numar").arg(v.text));
        } else {
            throw fieldError(table, f, QStringLiteral("o data nu poate fi scrisa intr-un camp numeric"));
        }
        if (!std::isfinite(d))
            throw fieldError(table, f, QStringLiteral("valoarea nu este un numar finit"));
        // Rounds to the field's places and sets the text against the right edge: 3.14159 with
        // width 8 and 2 decimals becomes "3.14" after four blanks. A number too wide is refused,
        // since cutting it would change its value.
        const QByteArray s = QByteArray::number(d, 'f', f.decimals);
        if (s.size() > f.width)
            throw fieldError(table, f, QStringLiteral("numarul %1 nu incape in %2 caractere").arg(QString::fromLatin1(s)).arg(f.width));
        std::memcpy(p + (f.width - s.size()), s.constData(), size_t(s.size()));
        return;
    }
    case 'D': {
        QString problem;
        const std::optional<QDate> date = dateFieldValue(v, &problem);
        if (!problem.isEmpty())
            throw fieldError(table, f, problem);
        if (!date)
            return;
        const QDate d = *date;
        // 15 March 2024 becomes 20240315, written from the last digit back to the first.
        int digits = d.year() * 10000 + d.month() * 100 + d.day();
        for (int i = 7; i >= 0; --i, digits /= 10)
            p[i] = char('0' + digits % 10);
        return;
    }
    case 'L': {
        bool b;
        if (v.kind == Value::Text) {
            const QString t = v.text.trimmed().toUpper();
            if (t.isEmpty())
                return;
            // T, Y and D (as in the Romanian "da") count as true; other non-blank text is written
            // as 'F'.
            b = t.startsWith(QLatin1Char('T')) || t.startsWith(QLatin1Char('Y')) || t.startsWith(QLatin1Char('D'));
        } else {
            b = v.num != 0;
        }
        p[0] = b ? 'T' : 'F';
        return;
    }
    default: {
        const QString text = valueToText(v);
        // A text wider than its field keeps its first characters, as dBASE does.
        const qsizetype n = std::min<qsizetype>(text.size(), f.width);
        const QChar* in = text.constData();
        qsizetype i = 0;
        // Only the characters that fit are examined, so text beyond the width does not force the
        // encoding.
        while (i < n && in[i].unicode() < 0x80)
            ++i;
        // Every code page writes ASCII as its own bytes.
        if (i == n) {
            for (qsizetype j = 0; j < n; ++j)
                p[j] = char(in[j].unicode());
            return;
        }
        const QByteArray s = codec.encode(text);
        // Cut again here, because the whole text was encoded and the limit is in bytes.
        std::memcpy(p, s.constData(), size_t(std::min<qsizetype>(s.size(), f.width)));
        return;
    }
    }
}

namespace {

// Number bytes exactly as encodeField() writes their value with `decimals`
// places: right-aligned, no leading zero, the places all there, and few
// enough digits for the value to come back the same from a double.
bool canonicalNumber(const char* p, int width, int decimals)
{
    int i = 0;
    while (i < width && p[i] == ' ')
        ++i;
    if (i == width)
        return true;   // blank: NULL, written blank
    bool negative = false;
    if (p[i] == '-') {
        negative = true;
        ++i;
    }
    const int whole = i;
    while (i < width && p[i] >= '0' && p[i] <= '9')
        ++i;
    const int wholeDigits = i - whole;
    if (wholeDigits == 0 || (wholeDigits > 1 && p[whole] == '0'))
        return false;
    bool zero = wholeDigits == 1 && p[whole] == '0';
    if (decimals > 0) {
        if (i >= width || p[i] != '.')
            return false;
        ++i;
        for (int k = 0; k < decimals; ++k, ++i) {
            if (i >= width || p[i] < '0' || p[i] > '9')
                return false;
            zero = zero && p[i] == '0';
        }
    }
    // Nothing may follow the last place, a double keeps 15 decimal digits reliably, and a minus on
    // zero is refused.
    return i == width && wholeDigits + decimals <= 15 && !(negative && zero);
}

} // namespace

// Carries a field over without decoding it, when the bytes that encodeField() would write can be
// had directly. Returns false, with `record` untouched, when they cannot; the value then has to go
// through decodeField() and encodeField().
bool copyFieldBytes(const FieldDesc& from, const TextCodec& fromCodec, const char* source, const FieldDesc& to,
                    const TextCodec& toCodec, char* record)
{
    const char* p = source + from.offset;
    char* out = record + to.offset;
    auto numeric = [](char t) { return t == 'N' || t == 'F'; };
    if (from.type == 'C' && to.type == 'C') {
        // Compared by address: the same byte may be another letter under a different codec.
        if (&fromCodec != &toCodec)
            return false;
        // Without a zero byte the padding is blanks already, and the field
        // reads and writes back as it is when every byte keeps: ASCII words
        // are let through eight bytes at a time.
        constexpr quint64 kOnes = 0x0101010101010101ULL, kHigh = 0x8080808080808080ULL;
        int i = 0;
        for (; i + 8 <= from.width; i += 8) {
            quint64 w;
            std::memcpy(&w, p + i, 8);
            // The expression is nonzero when a byte is 0x80 or more, or when one is zero, as
            // subtracting 1 from zero sets its high bit. Only such words cost a call to
            // keepsBytes().
            if (((w | ((w - kOnes) & ~w)) & kHigh) && !fromCodec.keepsBytes(p + i, 8))
                break;
        }
        qsizetype n = from.width;
        // True when the loop stopped early or when the last bytes, fewer than eight, do not keep.
        if (i + 8 <= from.width || !fromCodec.keepsBytes(p + i, from.width - i)) {
            // Zero bytes: the text ends before the padding they are part of.
            n = trimBlankWords(p, from.width);
            while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
                --n;
            if (!fromCodec.keepsBytes(p, n))
                return false;
        }
        // A text wider than its field keeps its first characters.
        n = std::min<qsizetype>(n, to.width);
        std::memcpy(out, p, size_t(n));
        std::memset(out + n, ' ', size_t(to.width - n));
        return true;
    }
    if (numeric(from.type) && numeric(to.type)) {
        // encodeField() formats by width and decimals, so both must agree; N and F may be mixed.
        if (from.width != to.width || from.decimals != to.decimals || !canonicalNumber(p, from.width, from.decimals))
            return false;
        std::memcpy(out, p, size_t(to.width));
        return true;
    }
    if (from.type == 'D' && to.type == 'D') {
        if (from.width != 8 || to.width != 8)
            return false;
        int ymd;
        if (recordDate(p, ymd))
            std::memcpy(out, p, 8);
        else
            std::memset(out, ' ', 8);   // no date: NULL
        return true;
    }
    if (from.type == 'L' && to.type == 'L' && to.width >= 1) {
        // Brings the accepted letters to the 'T' or 'F' that encodeField() writes; anything else
        // becomes blank, which decodeField() reads as null.
        std::memset(out, ' ', size_t(to.width));
        switch (p[0]) {
        case 'T': case 't': case 'Y': case 'y': out[0] = 'T'; break;
        case 'F': case 'f': case 'N': case 'n': out[0] = 'F'; break;
        default: break;
        }
        return true;
    }
    return false;
}

// A blank in byte 0 marks the record as not deleted.
QByteArray blankRecord(const DbfHeader& h)
{
    return QByteArray(h.recordLength, ' ');
}

// Rebuilds records for a new field order. source[f] is the index in `from` of the field that fills
// field f of `to`, or negative for a new one, which stays blank; it needs an entry for each field
// of `to`. With records of 19 and 9 bytes, record 2 is read at 38 and written at 18.
std::vector<char> relayRecords(const char* records, quint32 count, const DbfHeader& from, const DbfHeader& to,
                               const std::vector<int>& source)
{
    const size_t width = size_t(to.recordLength);
    std::vector<char> out(size_t(count) * width, ' ');
    for (quint32 r = 0; r < count; ++r) {
        const char* src = records + size_t(r) * size_t(from.recordLength);
        char* dst = out.data() + size_t(r) * width;
        // Carries the deletion mark over, so deleted records stay deleted.
        dst[0] = src[0];
        for (size_t f = 0; f < to.fields.size(); ++f)
            if (source[f] >= 0)
                std::memcpy(dst + to.fields[f].offset, src + from.fields[size_t(source[f])].offset, size_t(to.fields[f].width));
    }
    return out;
}

} // namespace db
