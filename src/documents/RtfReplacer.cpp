#include "documents/RtfReplacer.h"

#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/ShellPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace documents {

namespace {

const QByteArray kPard = QByteArrayLiteral("\\pard");
const QByteArray kEol = QByteArrayLiteral("\r\n");
const QByteArray kEmptyValue = QByteArrayLiteral("..........");

// Capital of each Windows-1250 byte, the byte itself where it has none.
struct CapitalTable {
    std::array<unsigned char, 256> to{};
    CapitalTable()
    {
        for (int b = 0; b < 256; ++b) {
            to[size_t(b)] = static_cast<unsigned char>(b);
            const char c = static_cast<char>(b);
            const QString letter = os::fromCp1250(&c, 1);
            const QString capital = letter.toUpper();
            if (capital == letter || capital.size() != 1 || !os::fitsCp1250(capital))
                continue;
            const QByteArray back = os::toCp1250(capital);
            if (back.size() == 1)
                to[size_t(b)] = static_cast<unsigned char>(back[0]);
        }
    }
};

unsigned char capitalOf(unsigned char b)
{
    static const CapitalTable table;
    return table.to[b];
}

// Only the letters a to z: the rule the templates' placeholders are matched by.
QByteArray asciiUpper(QByteArray s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return s;
}

bool hasAsciiLower(const char* p, qsizetype n)
{
    for (qsizetype i = 0; i < n; ++i)
        if (p[i] >= 'a' && p[i] <= 'z')
            return true;
    return false;
}

int braceBalance(const QByteArray& line)
{
    int balance = 0;
    for (char c : line) {
        if (c == '{')
            ++balance;
        else if (c == '}')
            --balance;
    }
    return balance;
}

bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

QByteArray trimmedBlanks(const QByteArray& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void appendEscapedByte(QByteArray& out, unsigned char b)
{
    if (b == 0xAA)
        out += "\\'aa";
    else if (b == 0xDE)
        out += "\\'de";
    else
        out += char(b);
}

qsizetype firstPardLine(const QList<QByteArray>& lines)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].contains(kPard))
            return i;
    return -1;
}

} // namespace

QByteArray escapeRtfValue(const QByteArray& cp1250)
{
    QByteArray out;
    out.reserve(cp1250.size());
    for (char c : cp1250) {
        if (c == '{')
            out += '(';
        else if (c == '}')
            out += ')';
        else
            appendEscapedByte(out, static_cast<unsigned char>(c));
    }
    return out;
}

QByteArray upperRtfValue(const QByteArray& escaped)
{
    QByteArray out;
    out.reserve(escaped.size() + 8);
    const qsizetype n = escaped.size();
    for (qsizetype i = 0; i < n;) {
        const char c = escaped[i];
        if (c != '\\') {
            appendEscapedByte(out, capitalOf(static_cast<unsigned char>(c)));
            ++i;
            continue;
        }
        if (i + 3 < n && escaped[i + 1] == '\'' && hexDigit(escaped[i + 2]) >= 0 && hexDigit(escaped[i + 3]) >= 0) {
            const auto b = static_cast<unsigned char>(hexDigit(escaped[i + 2]) * 16 + hexDigit(escaped[i + 3]));
            out += "\\'";
            out += QByteArray::number(capitalOf(b), 16).rightJustified(2, '0');
            i += 4;
            continue;
        }
        // A control word with its letters and numeric parameter, or a control
        // symbol: copied as it is.
        qsizetype j = i + 1;
        if (j < n && isAsciiLetter(escaped[j])) {
            while (j < n && isAsciiLetter(escaped[j]))
                ++j;
            if (j < n && escaped[j] == '-')
                ++j;
            while (j < n && escaped[j] >= '0' && escaped[j] <= '9')
                ++j;
        } else if (j < n) {
            ++j;
        }
        out += escaped.mid(i, j - i);
        i = j;
    }
    return out;
}

void RtfReplacer::clearPairs() { pairs_.clear(); }

void RtfReplacer::addPair(const QString& placeholder, const QString& value)
{
    Pair p;
    const QByteArray name = os::toCp1250(placeholder);
    p.placeholder = asciiUpper(name);
    p.length = name.size();
    p.value = escapeRtfValue(os::toCp1250(value));
    p.upperValue = upperRtfValue(p.value);
    pairs_.append(std::move(p));
}

QByteArray RtfReplacer::replaceLine(const QByteArray& original) const
{
    QByteArray line = original;
    QByteArray upper = asciiUpper(line);
    for (const Pair& p : pairs_) {
        if (p.placeholder.isEmpty())
            continue;
        qsizetype pos = upper.indexOf(p.placeholder);
        while (pos >= 0) {
            const bool capitals = p.length > 4 && !hasAsciiLower(line.constData() + pos, p.length);
            const QByteArray& value = p.value.isEmpty() ? kEmptyValue : (capitals ? p.upperValue : p.value);
            line.replace(pos, p.length, value);
            upper.replace(pos, p.length, asciiUpper(value));
            pos = upper.indexOf(p.placeholder, pos + value.size());
        }
    }
    return line;
}

QList<QByteArray> RtfReplacer::readTemplate() const
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        throw os::Failure(QStringLiteral("Nu pot citi modelul %1: %2")
                              .arg(QDir::toNativeSeparators(source), f.errorString()));
    const QByteArray all = f.readAll();
    QList<QByteArray> lines = all.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines)
        if (l.endsWith('\r'))
            l.chop(1);
    return lines;
}

bool RtfReplacer::start()
{
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return false;
    QList<QByteArray> lines;
    try {
        lines = readTemplate();
    } catch (const os::Failure&) {
        return false;
    }
    // A file without "\pard" has no body to fill: nothing is written rather
    // than a copy of the whole file posing as a document.
    const qsizetype pard = firstPardLine(lines);
    if (lines.isEmpty() || pard < 0)
        return false;

    QByteArray header;
    for (qsizetype i = 0; i < pard; ++i)
        header += lines[i] + kEol;
    const QByteArray& pardLine = lines[pard];
    const QByteArray before = trimmedBlanks(pardLine.left(pardLine.indexOf(kPard)));
    if (!before.isEmpty())
        header += before + kEol;

    QFile out(destination);
    if (destination.isEmpty() || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    if (out.write(header) != header.size()) {
        out.close();
        out.remove();
        return false;
    }
    out.close();
    clearPairs();
    return true;
}

void RtfReplacer::append(const QByteArray& bytes) const
{
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Append) || out.write(bytes) != bytes.size() || !out.flush())
        throw os::Failure(QStringLiteral("Nu pot scrie documentul %1: %2")
                              .arg(QDir::toNativeSeparators(destination), out.errorString()));
}

void RtfReplacer::writeBody(int copies)
{
    const QList<QByteArray> lines = readTemplate();
    const qsizetype pard = firstPardLine(lines);
    if (pard < 0)
        throw os::Failure(QStringLiteral("Modelul %1 nu are corpul unui document RTF.")
                              .arg(QDir::toNativeSeparators(source)));
    const qsizetype n = lines.size();
    QByteArray body;
    for (int k = 1; k <= copies; ++k) {
        qsizetype i = pard;
        QByteArray current = lines[pard].mid(lines[pard].indexOf(kPard));
        if (k > 1)
            body += QByteArrayLiteral("\\page") + kEol;
        // The 1 is the document group opened in the header.
        int depth = 1 + braceBalance(current);
        while (i + 1 < n && depth != 0) {
            if (!current.isEmpty())
                body += replaceLine(current) + kEol;
            current = lines[++i];
            depth += braceBalance(current);
        }
        // The line that closed the document group loses that brace (Finish
        // writes it); what follows it in the template is not copied.
        QByteArray last = trimmedBlanks(current);
        last.chop(1);
        if (!last.isEmpty())
            body += replaceLine(last) + kEol;
    }
    append(body);
    clearPairs();
}

void RtfReplacer::finish()
{
    append(QByteArrayLiteral("}") + kEol);
    clearPairs();
}

void RtfReplacer::openResult(os::ShellPort& shell) const
{
    if (destination.isEmpty() || !destination.contains(QLatin1Char('/')) || !QFileInfo(destination).isFile())
        return;
    shell.openDocument(destination);
}

} // namespace documents
