#pragma once
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

// The answer of the update service and the texts around it, as rules
// without any window: versions are counted in ten-thousandths, so 3.0021 is
// 30021 and comparisons are exact.
namespace updatelist {

// Outcomes of the check, shared with the download's result codes.
enum Outcome { UpdateAvailable = 0, UpToDate = 1, ConnectionError = 2, WriteError = 3, Stopped = 4 };

struct UpdateList {
    int outcome = UpToDate;
    bool sectionFound = false;           // the product's header and at least one line after it
    std::optional<qint64> newVersion;    // the section's first "VER=" (shown as the new version)
    QStringList changes;                 // the "//" lines, trimmed
    QString fileAddress;                 // the last "FILE=" read
    std::optional<qint64> sizeBlocks;    // the last "SIZE=" read
};

// Reads the list from `in` for product `product` against the installed
// version. Text is Windows-1250; lines are capped, so an input of any size
// is read in bounded memory.
UpdateList readUpdateList(QIODevice& in, const QString& product, qint64 installedVersion);

// True when `path` cannot be opened for reading or its first line begins with
// "<!" (a web server's error page); an error page is deleted.
bool isErrorPage(const QString& path);

// "3.0021" → 30021; anything that is not a number gives 0.
qint64 parseVersion(const QString& text);
// 30021 → "3.0021" (the display format "0.0000").
QString versionText(qint64 version);
// 30021 → "3.0021", 30000 → "3" (the shortest fixed-point text).
QString shortVersionText(qint64 version);
// A "SIZE=" value: a positive whole number, else 10000.
qint64 parseSizeBlocks(const QString& text);

// The file name an address ends in (after its last "/"); empty when that name
// is empty, ".", "..", or holds "\", ".." or control characters, so it could
// land anywhere but directly in the updater folder.
QString packageName(const QString& address);

// Percent-encoding of one query value (Windows-1250 bytes; letters, digits,
// "-", ".", "_" and "~" stay).
QString urlEncode(const QString& value);

// base + "rezu/UpList.php?pr=&nj=&lc=&ver=&obs=", the five arguments encoded.
QString updateListAddress(const QString& baseAddress, const QStringList& arguments, qint64 installedVersion);

} // namespace updatelist
