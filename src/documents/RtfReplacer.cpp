#include "documents/RtfReplacer.h"

#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/ReplacingFile.h"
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

// A line of the template, or a part of an overlong one: only a piece that
// ends its line is followed by a line end in the output, so a line cut into
// pieces is written back whole.
struct Piece {
    QByteArray text;
    bool endsLine = true;
};

QByteArray lineEnd(const Piece& p) { return p.endsLine ? kEol : QByteArray(); }

QString tooLargeText(const QString& source)
{
    return QStringLiteral("Modelul %1 are peste %2 MB; un model atat de mare nu este completat.")
        .arg(QDir::toNativeSeparators(source))
        .arg(RtfReplacer::kTemplateLimit / (1024 * 1024));
}

// The template's lines without their CR LF, in pieces of bounded size.
QList<Piece> readTemplate(const QString& source)
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        throw os::Failure(
            QStringLiteral("Nu pot citi modelul %1: %2").arg(QDir::toNativeSeparators(source), f.errorString()));
    if (f.size() > RtfReplacer::kTemplateLimit)
        throw os::Failure(tooLargeText(source));
    QList<Piece> pieces;
    qint64 total = 0;
    while (!f.atEnd()) {
        Piece p{f.readLine(RtfReplacer::kPieceBytes + 1), false}; // at most kPieceBytes
        if (p.text.isEmpty())
            throw os::Failure(
                QStringLiteral("Nu pot citi modelul %1: %2").arg(QDir::toNativeSeparators(source), f.errorString()));
        total += p.text.size();
        // A file that grew after its size was looked at.
        if (total > RtfReplacer::kTemplateLimit)
            throw os::Failure(tooLargeText(source));
        if (p.text.endsWith('\r') && f.peek(1) == "\n") {
            f.getChar(nullptr);
            p.text += '\n';
        }
        p.endsLine = p.text.endsWith('\n') || f.atEnd();
        if (p.text.endsWith('\n'))
            p.text.chop(1);
        if (p.endsLine && p.text.endsWith('\r'))
            p.text.chop(1);
        // The line end of a line that filled its last piece exactly.
        if (p.text.isEmpty() && p.endsLine && !pieces.isEmpty() && !pieces.last().endsLine) {
            pieces.last().endsLine = true;
            continue;
        }
        pieces.append(std::move(p));
    }
    return pieces;
}

qsizetype firstPardPiece(const QList<Piece>& pieces)
{
    for (qsizetype i = 0; i < pieces.size(); ++i)
        if (pieces[i].text.contains(kPard))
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

RtfReplacer::RtfReplacer() = default;
RtfReplacer::~RtfReplacer() = default;

QByteArray RtfReplacer::replaceLine(const QByteArray& original) const
{
    // Each pair rebuilds the line once, however often its placeholder occurs,
    // so the work stays linear in the line's length.
    QByteArray line = original;
    QByteArray upper = asciiUpper(line);
    for (const Pair& p : pairs_) {
        if (p.placeholder.isEmpty())
            continue;
        qsizetype pos = upper.indexOf(p.placeholder);
        if (pos < 0)
            continue;
        QByteArray out, outUpper;
        out.reserve(line.size());
        outUpper.reserve(line.size());
        qsizetype from = 0;
        while (pos >= 0) {
            const bool capitals = p.length > 4 && !hasAsciiLower(line.constData() + pos, p.length);
            const QByteArray& value = p.value.isEmpty() ? kEmptyValue : (capitals ? p.upperValue : p.value);
            out.append(line.constData() + from, pos - from);
            outUpper.append(upper.constData() + from, pos - from);
            out += value;
            outUpper += asciiUpper(value);
            from = pos + p.length;
            pos = upper.indexOf(p.placeholder, from);
        }
        out.append(line.constData() + from, line.size() - from);
        outUpper.append(upper.constData() + from, upper.size() - from);
        line = std::move(out);
        upper = std::move(outUpper);
    }
    return line;
}

bool RtfReplacer::start()
{
    out_.reset();
    error_.clear();
    if (source.isEmpty() || !QFileInfo(source).isFile()) {
        error_ = QStringLiteral("Nu exista modelul %1.").arg(QDir::toNativeSeparators(source));
        return false;
    }
    QList<Piece> pieces;
    try {
        pieces = readTemplate(source);
    } catch (const os::Failure& e) {
        error_ = e.message();
        return false;
    }
    // A file without "\pard" has no body to fill: nothing is written rather
    // than a copy of the whole file posing as a document.
    const qsizetype pard = firstPardPiece(pieces);
    if (pieces.isEmpty() || pard < 0) {
        error_ = QStringLiteral("Modelul %1 nu este un document RTF care poate fi completat.")
                     .arg(QDir::toNativeSeparators(source));
        return false;
    }

    QByteArray header;
    for (qsizetype i = 0; i < pard; ++i)
        header += pieces[i].text + lineEnd(pieces[i]);
    const QByteArray& pardLine = pieces[pard].text;
    const QByteArray before = trimmedBlanks(pardLine.left(pardLine.indexOf(kPard)));
    if (!before.isEmpty())
        header += before + kEol;

    auto out = std::make_unique<os::ReplacingFile>(destination);
    if (destination.isEmpty() || !out->open() || !out->write(header)) {
        error_ = QStringLiteral("Documentul %1 nu poate fi scris: %2")
                     .arg(QDir::toNativeSeparators(destination), out->errorString());
        return false;
    }
    out_ = std::move(out);
    clearPairs();
    return true;
}

void RtfReplacer::append(const QByteArray& bytes)
{
    if (!out_)
        throw os::Failure(
            QStringLiteral("Documentul %1 nu a fost inceput.").arg(QDir::toNativeSeparators(destination)));
    if (!out_->write(bytes)) {
        const QString reason = out_->errorString();
        out_.reset();
        throw os::Failure(
            QStringLiteral("Nu pot scrie documentul %1: %2").arg(QDir::toNativeSeparators(destination), reason));
    }
}

void RtfReplacer::writeBody(int copies)
{
    QList<Piece> pieces;
    try {
        pieces = readTemplate(source);
        if (firstPardPiece(pieces) < 0)
            throw os::Failure(
                QStringLiteral("Modelul %1 nu are corpul unui document RTF.").arg(QDir::toNativeSeparators(source)));
    } catch (const os::Failure&) {
        out_.reset(); // the document cannot be finished: nothing of it stays
        throw;
    }
    const qsizetype pard = firstPardPiece(pieces);
    const qsizetype n = pieces.size();
    QByteArray body;
    for (int k = 1; k <= copies; ++k) {
        qsizetype i = pard;
        QByteArray current = pieces[pard].text.mid(pieces[pard].text.indexOf(kPard));
        if (k > 1)
            body += QByteArrayLiteral("\\page") + kEol;
        // The 1 is the document group opened in the header.
        int depth = 1 + braceBalance(current);
        while (i + 1 < n && depth != 0) {
            if (!current.isEmpty())
                body += replaceLine(current) + lineEnd(pieces[i]);
            current = pieces[++i].text;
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
    const std::unique_ptr<os::ReplacingFile> out = std::move(out_);
    if (!out->commit())
        throw os::Failure(QStringLiteral("Nu pot scrie documentul %1: %2")
                              .arg(QDir::toNativeSeparators(destination), out->errorString()));
}

void RtfReplacer::openResult(os::ShellPort& shell) const
{
    if (destination.isEmpty() || !destination.contains(QLatin1Char('/')) || !QFileInfo(destination).isFile())
        return;
    shell.openDocument(destination);
}

} // namespace documents
