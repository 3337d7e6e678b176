/*
 * Turns line markup into one RTF string. renderTemplate picks a format from each line's prefix and
 * collects the finished paragraphs in a list, then writes the header, the list and the closing
 * brace. A line's text passes through inlineText, which finds the bold parts, and rtfChars, which
 * escapes them, before paragraph puts the formatting in front. Bad markup throws MarkupError, so a
 * caller gets a whole template or none.
 */
#include "RtfMarkup.h"

#include "platform/os/Cp1250.h"

#include <QRegularExpression>
#include <QStringList>

namespace rtftemplates {

namespace {

// Each paragraph starts from this reset, so bold, indents or tab stops of one line cannot carry
// over to the next. RTF counts font size in half points: \fs22 is 11 pt.
const QByteArray kPlain = QByteArrayLiteral("\\pard\\plain\\f0\\fs22\\sa60 ");

// Text of the code page as ASCII RTF: letters beyond ASCII as hex escapes.
QByteArray rtfChars(const QString& text)
{
    QByteArray out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u >= 0x20 && u < 0x7F) {
            out += char(u);
        } else if (os::fitsCp1250(QString(c))) {
            // The code page has one byte per letter, giving the two hex digits that \' takes:
            // U+0103 becomes \'e3.
            out += "\\'" + os::toCp1250(QString(c)).toHex();
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

QByteArray inlineText(const QString& text, int lineNo)
{
    static const QRegularExpression placeholder(QStringLiteral("\\[[^\\[\\]]*\\]"));
    // Checked before the split: "[a**b**]" has paired markers and would pass the count below, but
    // the bold group would break up the placeholder.
    for (auto m = placeholder.globalMatch(text); m.hasNext();)
        if (m.next().captured().contains(QLatin1String("**")))
            throw MarkupError("line " + std::to_string(lineNo) + ": bold inside a placeholder");
    QByteArray out;
    const QStringList parts = text.split(QStringLiteral("**"));
    // Paired markers leave an odd number of parts, with the bold ones at odd indexes: "a **b** c"
    // gives "a ", "b" and " c".
    if (parts.size() % 2 == 0)
        throw MarkupError("line " + std::to_string(lineNo) + ": unmatched **");
    for (int i = 0; i < parts.size(); ++i) {
        if (i % 2 == 1)
            out += "{\\b " + rtfChars(parts[i]) + "}";
        else
            out += rtfChars(parts[i]);
    }
    return out;
}

QByteArray paragraph(const QByteArray& format, const QByteArray& text)
{
    return kPlain + format + (format.isEmpty() ? "" : " ") + text + "\\par";
}

} // namespace

QByteArray renderTemplate(const QString& markup)
{
    QString title;
    QList<QByteArray> body;
    const QStringList lines = markup.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const int no = i + 1;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1String("@title "))) {
            title = line.mid(7).trimmed();
        } else if (line == QLatin1String("@rule")) {
            body << kPlain + "\\brdrb\\brdrs\\brdrw10\\brsp20\\sa240\\par";
        } else if (line == QLatin1String("@page")) {
            body << QByteArrayLiteral("\\pard\\plain\\page");
        } else if (line.startsWith(QLatin1String("@sign "))) {
            const QStringList cells = line.mid(6).split(QLatin1Char('|'));
            if (cells.size() != 3)
                throw MarkupError("line " + std::to_string(no) + ": @sign needs three columns");
            QByteArray text;
            for (const QString& cell : cells)
                text += "\\tab " + inlineText(cell.trimmed(), no);
            // The stops are the centres of three equal columns. The text is 11906 - 1418 - 1134 =
            // 9354 twips wide, a third is 3118, so they fall near 1559, 4677 and 7795. Changing
            // the paper or margins below means moving them too.
            body << paragraph("\\tqc\\tx1559\\tqc\\tx4677\\tqc\\tx7796\\b", text);
        } else if (line.startsWith(QLatin1String("== "))) {
            body << paragraph("\\qc\\b\\fs24\\sb120\\sa120", inlineText(line.mid(3), no));
        } else if (line.startsWith(QLatin1String("= "))) {
            body << paragraph("\\qc\\b\\fs28\\sb240\\sa120", inlineText(line.mid(2), no));
        } else if (line.startsWith(QLatin1String("~ "))) {
            body << paragraph("\\qc", inlineText(line.mid(2), no));
        } else if (line.startsWith(QLatin1String("> "))) {
            body << paragraph("\\qr", inlineText(line.mid(2), no));
        } else if (line.startsWith(QLatin1String("| "))) {
            body << paragraph("\\ql", inlineText(line.mid(2), no));
        } else if (line.startsWith(QLatin1String("* "))) {
            body << paragraph("\\ql\\b\\sb120", inlineText(line.mid(2), no));
        } else if (line.startsWith(QLatin1String("-- "))) {
            body << paragraph("\\qj\\li1134\\fi-283", inlineText(line.mid(3), no));
        } else if (line.startsWith(QLatin1String("- "))) {
            // The negative \fi makes a hanging indent: the first line starts at 567 - 283 = 284
            // twips, the following ones at 567.
            body << paragraph("\\qj\\li567\\fi-283", inlineText(line.mid(2), no));
        } else if (line.trimmed().isEmpty()) {
            body << kPlain + "\\par";
        } else if (line.startsWith(QLatin1Char('@'))) {
            // Also reached by "@title" with no text after it and by "@rule" with a trailing space,
            // since those are matched exactly.
            throw MarkupError("line " + std::to_string(no) + ": unknown directive");
        } else {
            body << paragraph("\\qj\\fi567", inlineText(line, no));
        }
    }
    // Trailing empty paragraphs of the source add nothing to the page.
    while (!body.isEmpty() && body.last() == kPlain + "\\par")
        body.removeLast();
    if (body.isEmpty())
        throw MarkupError("the template has no body");

    QByteArray rtf;
    rtf += "{\\rtf1\\ansi\\ansicpg1250\\deff0\\deflang1048\r\n";
    rtf += "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset238 Times New Roman;}{\\f1\\fswiss\\fprq2\\fcharset238 Arial;}}\r\n";
    rtf += "{\\colortbl;\\red0\\green0\\blue0;}\r\n";
    // The title skips inlineText, so "**" in it stays literal; without an @title line it is empty.
    rtf += "{\\info{\\title " + rtfChars(title) + "}{\\author Permitra 3}}\r\n";
    rtf += "\\paperw11906\\paperh16838\\margl1418\\margr1134\\margt1134\\margb1134\\widowctrl\\viewkind1\\uc1\r\n";
    for (const QByteArray& b : body)
        rtf += b + "\r\n";
    rtf += "}\r\n";
    return rtf;
}

} // namespace rtftemplates
