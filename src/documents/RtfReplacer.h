#pragma once
// Fills an RTF template by replacing placeholders ("[DENJUDET]", "[Subsemn]")
// in the RTF text itself. The template's group structure tells its parts:
// the header (tables, page header and footer groups, section settings) up to
// the first "\pard" of the document group itself, the body from there, and
// the brace that closes the document group. The document is built whole in
// memory and written only once it is checked to be a complete RTF file.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace os {
class ReplacingFile;
class ShellPort;
} // namespace os

namespace documents {

// Where a template's body begins and ends, found by its groups: braces
// escaped as "\{" or "\}", hex escapes and "\bin" data do not count.
struct RtfShape {
    qsizetype bodyStart = -1; // the first "\pard" at the document group's own depth; -1: none
    qsizetype bodyEnd = -1; // the brace that closes the document group; -1: it never closes
    bool balanced = false; // every group closes, none closes that was not open
    qsizetype closedAt = -1; // where the depth came back to 0 first
};
RtfShape rtfShape(const QByteArray& text);

// True when `document` is one RTF group that closes exactly at its last
// brace (only blanks after it): what a reader needs to open it whole.
bool isCompleteRtf(const QByteArray& document);

class RtfReplacer {
public:
    RtfReplacer();
    ~RtfReplacer();

    // Full paths of the template and of the document to write.
    QString source;
    QString destination;

    // Reads the template, keeps its header and empties the pairs. False, with
    // the destination untouched and error() saying why, when the template is
    // missing, empty, over kTemplateLimit or without a body, or the
    // destination cannot be written (a link in its place is refused). The
    // document is built in a fresh file beside the destination and takes its
    // place only at finish(): a failure on the way leaves the earlier file,
    // or none, never a part of a document.
    bool start();
    const QString& error() const { return error_; }

    // Templates are a few hundred KB; one of many MB is not a document, and
    // reading it would cost minutes and gigabytes.
    static constexpr qint64 kTemplateLimit = 20LL * 1024 * 1024;
    // Lines are read in pieces of at most this many bytes; a placeholder is
    // looked for within one piece (a word processor's lines are far shorter).
    static constexpr qint64 kPieceBytes = 64 * 1024;

    // A line of the template, or a part of an overlong one: only a piece that
    // ends its line is followed by a line end in the output, so a line cut
    // into pieces is written back whole.
    struct Piece {
        QByteArray text;
        bool endsLine = true;
    };

    // The value is stored escaped for RTF: braces become parentheses so it can
    // never open or close a group, a line break becomes "\par", and every
    // character outside ASCII is written "\uN" with its Windows-1250 byte as
    // the fallback, which any reader shows the same whatever the template's
    // code page and fonts.
    void addPair(const QString& placeholder, const QString& value);

    // Adds the body with the placeholders replaced, once per copy, the copies
    // separated by "\page"; empties the pairs. Throws os::Failure.
    void writeBody(int copies);

    // Closes the document, checks that its groups close exactly at its end
    // and puts it in place of the destination in one step; empties the
    // pairs. Throws os::Failure, naming the template, with the destination as
    // it was, when the filled document is not a complete RTF file.
    void finish();

    // Asks the shell to open the destination; nothing when it has no folder
    // part or does not exist.
    void openResult(os::ShellPort& shell) const;

    void clearPairs();

    // One line of the body with every placeholder replaced in one pass over
    // the template's text: the match ignores case (a to z only), at each place
    // the earliest placeholder wins (the first added among equals), and an
    // inserted value is never searched again. A placeholder longer than 4
    // characters written without any lower-case letter takes its value in
    // capitals; an empty value gives ten dots.
    QByteArray replaceLine(const QByteArray& line) const;

    int pairCount() const { return int(pairs_.size()); }

private:
    struct Pair {
        QByteArray placeholder;   // upper case (a to z), for the search
        qsizetype length = 0;     // of the placeholder as given
        QByteArray value;         // escaped
        QByteArray upperValue;    // escaped, in capitals
    };
    QString refusal(const QString& why) const;

    QList<Pair> pairs_;
    QList<Piece> body_; // the template's body, from start()
    QByteArray document_; // between start() and finish()
    std::unique_ptr<os::ReplacingFile> out_; // between start() and finish()
    QString error_;
};

// RTF escaping of a value (see addPair).
QByteArray escapeRtfValue(const QString& value);
// The value in capitals: its letters that have a single capital, the RTF
// control words it holds ("\par") kept as they are, since they are
// case-sensitive.
QString upperRtfValue(const QString& value);

} // namespace documents
