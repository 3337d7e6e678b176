#include "documents/RtfReplacer.h"

#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/ReplacingFile.h"
#include "platform/os/ShellPort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <tuple>
#include <vector>

namespace documents {

namespace {

const QByteArray kPard = QByteArrayLiteral("pard");
const QByteArray kEol = QByteArrayLiteral("\r\n");
const QByteArray kEmptyValue = QByteArrayLiteral("..........");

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

QByteArray trimmedEnd(QByteArray s)
{
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

QString tooLargeText(const QString& source)
{
    return QStringLiteral("Modelul %1 are peste %2 MB; un model atat de mare nu este completat.")
        .arg(QDir::toNativeSeparators(source))
        .arg(RtfReplacer::kTemplateLimit / (1024 * 1024));
}

// The template's lines without their CR LF, in pieces of bounded size.
QList<RtfReplacer::Piece> readTemplate(const QString& source)
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        throw os::Failure(
            QStringLiteral("Nu pot citi modelul %1: %2").arg(QDir::toNativeSeparators(source), f.errorString()));
    if (f.size() > RtfReplacer::kTemplateLimit)
        throw os::Failure(tooLargeText(source));
    QList<RtfReplacer::Piece> pieces;
    qint64 total = 0;
    while (!f.atEnd()) {
        RtfReplacer::Piece p{f.readLine(RtfReplacer::kPieceBytes + 1), false}; // at most kPieceBytes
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

QByteArray lineEnd(const RtfReplacer::Piece& p) { return p.endsLine ? kEol : QByteArray(); }

// The piece that holds the byte at `offset` of the pieces' text joined as
// the template holds them, and the place of that byte in it.
std::pair<qsizetype, qsizetype> pieceAt(const QList<qsizetype>& starts, qsizetype offset)
{
    const auto after = std::upper_bound(starts.begin(), starts.end(), offset);
    const qsizetype piece = qsizetype(after - starts.begin()) - 1;
    return {piece, offset - starts[piece]};
}

void appendEscaped(QByteArray& out, QChar ch)
{
    const char16_t u = ch.unicode();
    if (u == '{')
        out += '(';
    else if (u == '}')
        out += ')';
    else if (u < 0x80)
        out += char(u);
    else {
        // A reader that knows \u skips the one character after it (\uc1);
        // an older one shows the code page's byte instead.
        out += "\\uc1\\u";
        out += QByteArray::number(qint16(u));
        const QByteArray fallback = os::toCp1250(QString(ch));
        if (fallback == "?")
            out += '?';
        else
            out += "\\'" + fallback.toHex();
    }
}

} // namespace

RtfShape rtfShape(const QByteArray& text)
{
    RtfShape shape;
    const qsizetype n = text.size();
    qsizetype depth = 0;
    bool negative = false;
    for (qsizetype i = 0; i < n;) {
        const char c = text[i];
        if (c == '{') {
            ++depth;
            ++i;
        } else if (c == '}') {
            if (depth == 0) {
                negative = true;
            } else if (--depth == 0) {
                if (shape.closedAt < 0)
                    shape.closedAt = i;
                if (shape.bodyStart >= 0 && shape.bodyEnd < 0)
                    shape.bodyEnd = i;
            }
            ++i;
        } else if (c == '\\' && i + 1 < n && isAsciiLetter(text[i + 1])) {
            qsizetype j = i + 1;
            while (j < n && isAsciiLetter(text[j]))
                ++j;
            const QByteArray word = text.mid(i + 1, j - i - 1);
            qsizetype p = j;
            if (p < n && text[p] == '-')
                ++p;
            while (p < n && isDigit(text[p]))
                ++p;
            // The page header and footer, the footnote separators, the list
            // numbers (\listtext) and the tables all sit in groups of their
            // own: the body is the first paragraph of the document group.
            if (word == kPard && depth == 1 && shape.bodyStart < 0 && shape.closedAt < 0)
                shape.bodyStart = i;
            if (word == "bin") {
                const qlonglong bytes = text.mid(j, p - j).toLongLong();
                if (p < n && text[p] == ' ')
                    ++p;
                p += qsizetype(std::max(0LL, std::min<qlonglong>(bytes, n - p)));
            }
            i = p;
        } else if (c == '\\' && i + 1 < n && text[i + 1] == '\'') {
            i += 4;
        } else if (c == '\\') {
            i += 2; // a control symbol: "\{", "\}" and "\\" are text, not groups
        } else {
            ++i;
        }
    }
    shape.balanced = depth == 0 && !negative;
    return shape;
}

bool isCompleteRtf(const QByteArray& document)
{
    const QByteArray t = trimmedBlanks(document);
    if (!t.startsWith('{') || !t.endsWith('}'))
        return false;
    const RtfShape shape = rtfShape(t);
    return shape.balanced && shape.closedAt == t.size() - 1;
}

QByteArray escapeRtfValue(const QString& value)
{
    QByteArray out;
    out.reserve(value.size() + 8);
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = value[i];
        if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            // A line typed into a text box is a paragraph of the document.
            if (ch == QLatin1Char('\r') && i + 1 < n && value[i + 1] == QLatin1Char('\n'))
                ++i;
            out += "\\par ";
            continue;
        }
        appendEscaped(out, ch);
    }
    return out;
}

QString upperRtfValue(const QString& value)
{
    QString out;
    out.reserve(value.size());
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = value[i];
        if (c != QLatin1Char('\\')) {
            const QChar up = c.toUpper();
            out += up.isNull() ? c : up;
            ++i;
            continue;
        }
        // A control word with its numeric parameter, or a control symbol:
        // copied as it is.
        qsizetype j = i + 1;
        if (j < n && c.unicode() < 0x80 && value[j].unicode() < 0x80 && isAsciiLetter(char(value[j].unicode()))) {
            while (j < n && value[j].unicode() < 0x80 && isAsciiLetter(char(value[j].unicode())))
                ++j;
            if (j < n && value[j] == QLatin1Char('-'))
                ++j;
            while (j < n && value[j].unicode() < 0x80 && isDigit(char(value[j].unicode())))
                ++j;
        } else if (j < n) {
            ++j;
        }
        out += value.mid(i, j - i);
        i = j;
    }
    return out;
}

RtfReplacer::RtfReplacer() = default;
RtfReplacer::~RtfReplacer() = default;

void RtfReplacer::clearPairs() { pairs_.clear(); }

void RtfReplacer::addPair(const QString& placeholder, const QString& value)
{
    Pair p;
    const QByteArray name = os::toCp1250(placeholder);
    p.placeholder = asciiUpper(name);
    p.length = name.size();
    p.value = escapeRtfValue(value);
    p.upperValue = escapeRtfValue(upperRtfValue(value));
    pairs_.append(std::move(p));
}

QByteArray RtfReplacer::replaceLine(const QByteArray& line) const
{
    const QByteArray upper = asciiUpper(line);
    const qsizetype count = pairs_.size();
    // The next place of each placeholder in the template's line; -1: no more.
    std::vector<qsizetype> next(size_t(count), -1);
    for (qsizetype k = 0; k < count; ++k)
        if (!pairs_[k].placeholder.isEmpty())
            next[size_t(k)] = upper.indexOf(pairs_[k].placeholder);
    QByteArray out;
    out.reserve(line.size());
    qsizetype from = 0;
    for (;;) {
        qsizetype best = -1;
        for (qsizetype k = 0; k < count; ++k)
            if (next[size_t(k)] >= 0 && (best < 0 || next[size_t(k)] < next[size_t(best)]))
                best = k;
        if (best < 0)
            break;
        const Pair& p = pairs_[best];
        const qsizetype pos = next[size_t(best)];
        const bool capitals = p.length > 4 && !hasAsciiLower(line.constData() + pos, p.length);
        out.append(line.constData() + from, pos - from);
        out += p.value.isEmpty() ? kEmptyValue : (capitals ? p.upperValue : p.value);
        from = pos + p.length;
        for (qsizetype k = 0; k < count; ++k)
            if (next[size_t(k)] >= 0 && next[size_t(k)] < from)
                next[size_t(k)] = upper.indexOf(pairs_[k].placeholder, from);
    }
    out.append(line.constData() + from, line.size() - from);
    return out;
}

QString RtfReplacer::refusal(const QString& why) const
{
    return QStringLiteral("Modelul %1 nu poate fi completat: %2").arg(QDir::toNativeSeparators(source), why);
}

bool RtfReplacer::start()
{
    out_.reset();
    body_.clear();
    document_.clear();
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
    // The groups are read over the pieces joined back as the file holds them.
    QByteArray text;
    QList<qsizetype> starts;
    for (const Piece& p : pieces) {
        starts << text.size();
        text += p.text;
        if (p.endsLine)
            text += '\n';
    }
    // A file without a body has nothing to fill: nothing is written rather
    // than a copy of the whole file posing as a document.
    const RtfShape shape = rtfShape(text);
    if (shape.bodyStart < 0) {
        error_ = refusal(QStringLiteral("nu are corpul unui document RTF."));
        return false;
    }

    auto out = std::make_unique<os::ReplacingFile>(destination);
    if (destination.isEmpty() || !out->open()) {
        error_ = QStringLiteral("Documentul %1 nu poate fi scris: %2")
                     .arg(QDir::toNativeSeparators(destination), out->errorString());
        return false;
    }
    out_ = std::move(out);

    // The header's pieces as they are; of the piece where the body begins
    // only what stands before it, trimmed, on a line of its own.
    const auto [first, column] = pieceAt(starts, shape.bodyStart);
    for (qsizetype i = 0; i < first; ++i)
        document_ += pieces[i].text + lineEnd(pieces[i]);
    const QByteArray before = trimmedBlanks(pieces[first].text.left(column));
    if (!before.isEmpty())
        document_ += before + kEol;
    // What follows the document's closing brace is not copied.
    qsizetype last = pieces.size() - 1, end = pieces.last().text.size();
    if (shape.bodyEnd >= 0)
        std::tie(last, end) = pieceAt(starts, shape.bodyEnd);
    for (qsizetype i = first; i <= last; ++i) {
        Piece p = pieces[i];
        if (i == last)
            p.text.truncate(end);
        if (i == first)
            p.text.remove(0, column);
        body_.append(std::move(p));
    }
    clearPairs();
    return true;
}

void RtfReplacer::writeBody(int copies)
{
    if (!out_)
        throw os::Failure(
            QStringLiteral("Documentul %1 nu a fost inceput.").arg(QDir::toNativeSeparators(destination)));
    for (int k = 1; k <= copies; ++k) {
        if (k > 1)
            document_ += QByteArrayLiteral("\\page") + kEol;
        for (qsizetype i = 0; i < body_.size(); ++i) {
            // Empty lines of the body are not written; the last one is
            // trimmed and ends its line, its closing brace being Finish's.
            const bool lastPiece = i + 1 == body_.size();
            const bool startsLine = i == 0 || body_[i - 1].endsLine;
            QByteArray text = body_[i].text;
            if (lastPiece)
                text = startsLine ? trimmedBlanks(text) : trimmedEnd(text);
            if (text.isEmpty() && (startsLine || lastPiece))
                continue;
            document_ += replaceLine(text) + (lastPiece ? kEol : lineEnd(body_[i]));
        }
    }
    clearPairs();
}

void RtfReplacer::finish()
{
    clearPairs();
    if (!out_)
        throw os::Failure(
            QStringLiteral("Documentul %1 nu a fost inceput.").arg(QDir::toNativeSeparators(destination)));
    const std::unique_ptr<os::ReplacingFile> out = std::move(out_);
    document_ += QByteArrayLiteral("}") + kEol;
    const QByteArray document = std::move(document_);
    document_.clear();
    // A template whose groups do not close where its document ends would give
    // a file a word processor cuts short or refuses: nothing is written (the
    // fresh file goes with `out`).
    if (!isCompleteRtf(document))
        throw os::Failure(refusal(QStringLiteral("acoladele documentului completat nu se inchid la sfarsitul lui.")));
    if (!out->write(document) || !out->commit())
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
