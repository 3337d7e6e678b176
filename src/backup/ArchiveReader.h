#pragma once
#include "backup/ArchiveNames.h"

#include <QByteArray>
#include <QString>
#include <functional>

class QIODevice;

namespace backup {

// Reads an archive entry by entry from any device, trusting nothing in it:
// counts and lengths the device cannot hold fail before anything is
// allocated, names that ArchiveNames refuses fail, a stream never yields
// more or fewer bytes than its entry's size, and bytes after the last entry
// fail. Every failure is an os::Failure whose message names the problem.
class ArchiveReader {
public:
    explicit ArchiveReader(QIODevice& in);

    struct Header {
        QByteArray rawName;   // as stored
        QString name;         // decoded from Windows-1250
        qint64 size = 0;
    };

    int readCount();
    Header readHeader();
    // Decodes the entry's zlib stream, handing the bytes to sink in pieces,
    // and leaves the device at the next entry. `between` runs after each piece.
    void readData(qint64 size, const std::function<void(const char*, qsizetype)>& sink,
                  const std::function<void()>& between = {});

    // After the last entry: fails when the device holds more bytes.
    void finish();

private:
    qint64 remaining() const;   // bytes left, or -1 for a device of unknown size
    bool fill();
    qint32 readInt();
    QByteArray readBytes(qint64 n);

    QIODevice& in_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    int entry_ = 0;
    ArchiveNames names_;
};

} // namespace backup
