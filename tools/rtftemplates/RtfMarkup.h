#pragma once
// Turns the line markup of payloads/documents/*.txt into an RTF template of
// the shape the placeholder replacer relies on: a header without "\pard",
// one paragraph per line, and the closing brace alone on the last line.
//
// Markup, one paragraph per line (UTF-8):
//   # ...            a comment, not written
//   @title TEXT      the document's title in its properties
//   @rule            an empty paragraph with a line under it (letterhead)
//   @page            a page break
//   @sign A|B|C      three centred columns (a signature block)
//   = TEXT           the document's title: centred, bold, larger
//   == TEXT          a centred bold line
//   ~ TEXT           a centred line
//   > TEXT           a line set to the right
//   | TEXT           a line set to the left, without indent
//   * TEXT           a bold heading set to the left
//   - TEXT           an item, indented; -- TEXT one level deeper
//   (empty line)     an empty paragraph
//   TEXT             a justified paragraph with its first line indented
// Inside a line "**" starts or ends bold text. Placeholders ("[Subsemn]")
// are copied as plain text and must never hold "**".
#include <QByteArray>
#include <QString>
#include <stdexcept>

namespace rtftemplates {

class MarkupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The RTF of a whole template, declared Windows-1250, for A4 paper.
QByteArray renderTemplate(const QString& markup);

} // namespace rtftemplates
