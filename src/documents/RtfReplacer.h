#pragma once
// Fills an RTF template by replacing placeholders ("[DENJUDET]", "[Subsemn]")
// in the RTF text itself, line by line, without parsing the RTF: the template
// is expected as a word processor writes it, a header up to the first line
// holding "\pard", a body, and the brace that closes the document group.
#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

namespace os {
class ReplacingFile;
class ShellPort;
} // namespace os

namespace documents {

class RtfReplacer {
public:
    RtfReplacer();
    ~RtfReplacer();

    // Full paths of the template and of the document to write.
    QString source;
    QString destination;

    // Starts the document with the template's header and empties the pairs.
    // False, with the destination untouched and error() saying why, when the
    // template is missing, empty, holds no "\pard" or is over kTemplateLimit,
    // or the destination cannot be written (a link in its place is refused).
    // The document is built in a fresh file beside the destination and takes
    // its place only at finish(): a failure on the way leaves the earlier
    // file, or none, never a part of a document.
    bool start();
    const QString& error() const { return error_; }

    // Templates are a few hundred KB; one of many MB is not a document, and
    // reading it would cost minutes and gigabytes.
    static constexpr qint64 kTemplateLimit = 20LL * 1024 * 1024;
    // Lines are read in pieces of at most this many bytes; a placeholder is
    // looked for within one piece (a word processor's lines are far shorter).
    static constexpr qint64 kPieceBytes = 64 * 1024;

    // The value is stored escaped for RTF: braces become parentheses so it can
    // never open or close a group, and the cedilla S and T get hex escapes.
    // Text is converted to Windows-1250 (comma-below letters as their cedilla forms).
    void addPair(const QString& placeholder, const QString& value);

    // Appends the body with the placeholders replaced, once per copy, the
    // copies separated by "\page"; empties the pairs. A file error throws os::Failure.
    void writeBody(int copies);

    // Appends the closing brace and puts the document in place; empties the
    // pairs. Throws os::Failure.
    void finish();

    // Asks the shell to open the destination; nothing when it has no folder
    // part or does not exist.
    void openResult(os::ShellPort& shell) const;

    void clearPairs();

    // One body line with every placeholder replaced: the match ignores case
    // (a to z only); a placeholder longer than 4 characters written without
    // any lower-case letter takes its value in capitals; an empty value gives
    // ten dots. The search goes on after an inserted value, so a value that
    // holds its own placeholder is inserted once.
    QByteArray replaceLine(const QByteArray& line) const;

    int pairCount() const { return int(pairs_.size()); }

private:
    struct Pair {
        QByteArray placeholder;   // upper case (a to z), for the search
        qsizetype length = 0;     // of the placeholder as given
        QByteArray value;         // escaped
        QByteArray upperValue;    // escaped, in capitals
    };
    void append(const QByteArray& bytes);
    QList<Pair> pairs_;
    std::unique_ptr<os::ReplacingFile> out_; // between start() and finish()
    QString error_;
};

// RTF escaping of a value already in Windows-1250.
QByteArray escapeRtfValue(const QByteArray& cp1250);
// The escaped value in capitals: the letters of the code page that have a
// capital there, control words and hex escapes kept as they are (RTF control
// words are case-sensitive: "\par" must stay "\par").
QByteArray upperRtfValue(const QByteArray& escaped);

} // namespace documents
