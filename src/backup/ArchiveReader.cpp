/*
 * Walks an archive through one read-ahead buffer: integers, names and compressed data are taken
 * from buffer_ at pos_, and fill() tops it up from the device. The calls must follow the layout:
 * readCount once, then for each entry readHeader and readData with that header's size, then
 * finish. Skipping readData would make the next header come out of compressed bytes. entry_
 * numbers the entries from 1 for the messages, and names_ carries accepted names from one header
 * to the next.
 */
#include "backup/ArchiveReader.h"

#include "platform/os/Failure.h"

#include <QIODevice>
#include <zlib.h>

namespace backup {

namespace {

constexpr qsizetype kBlock = 64 * 1024;
// The least an entry can take: name length, a one-byte name, size, and a zlib
// stream of at least one byte (2 header, 1 deflate, 4 Adler-32).
constexpr qint64 kSmallestEntry = 4 + 1 + 4 + 2 + 1 + 4;
// Bound on a name when the device's size is unknown.
constexpr qint64 kLongestName = 4096;

[[noreturn]] void fail(const QString& what)
{
    throw os::Failure(QStringLiteral("Salvare deteriorata: %1.").arg(what));
}

} // namespace

ArchiveReader::ArchiveReader(QIODevice& in) : in_(in) {}

qint64 ArchiveReader::remaining() const
{
    if (in_.isSequential())
        return -1;
    // The device position is already past the read-ahead, so the unread part of buffer_ is added
    // back.
    return in_.size() - in_.pos() + (buffer_.size() - pos_);
}

// Drops the consumed bytes, moves the unread tail to the front and appends up to 64 KiB; false
// means the device gave nothing more.
bool ArchiveReader::fill()
{
    if (pos_ > 0) {
        buffer_.remove(0, pos_);
        pos_ = 0;
    }
    const qsizetype had = buffer_.size();
    buffer_.resize(had + kBlock);
    const qint64 got = in_.read(buffer_.data() + had, kBlock);
    buffer_.resize(had + (got > 0 ? got : 0));
    if (got < 0)
        throw os::Failure(QStringLiteral("Salvarea nu poate fi citita: %1.").arg(in_.errorString()));
    return got > 0;
}

QByteArray ArchiveReader::readBytes(qint64 n)
{
    while (buffer_.size() - pos_ < n)
        if (!fill())
            fail(QStringLiteral("fisierul se termina inainte de intrarea %1").arg(entry_));
    QByteArray out = buffer_.mid(pos_, n);
    pos_ += n;
    return out;
}

qint32 ArchiveReader::readInt()
{
    const QByteArray b = readBytes(4);
    const auto u = [&](int i) { return quint32(quint8(b[i])); };
    return qint32(u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24);
}

int ArchiveReader::readCount()
{
    const qint32 count = readInt();
    const qint64 left = remaining();
    // With 100 bytes left, 6 entries of at least 16 bytes pass and 7 (112) fail; the product is
    // taken in 64 bits so a huge count cannot overflow.
    if (count < 0 || (left >= 0 && qint64(count) * kSmallestEntry > left))
        fail(QStringLiteral("numarul de fisiere (%1) nu incape in salvare").arg(count));
    return count;
}

void ArchiveReader::finish()
{
    if (pos_ < buffer_.size() || fill())
        fail(QStringLiteral("dupa cele %1 intrari urmeaza date nedeclarate").arg(entry_));
}

ArchiveReader::Header ArchiveReader::readHeader()
{
    ++entry_;
    const qint32 length = readInt();
    const qint64 left = remaining();
    if (length <= 0 || length > (left >= 0 ? left : kLongestName))
        fail(QStringLiteral("lungimea numelui intrarii %1 (%2) nu incape in salvare").arg(entry_).arg(length));
    Header h;
    h.rawName = readBytes(length);
    switch (names_.add(h.rawName, &h.name)) {
    case ArchiveNames::Verdict::Unsafe:
        fail(QStringLiteral("intrarea %1 are un nume nepermis").arg(entry_));
    case ArchiveNames::Verdict::Duplicate:
        fail(QStringLiteral("intrarea %1 (%2) repeta numele unei intrari anterioare").arg(entry_).arg(h.name));
    case ArchiveNames::Verdict::Accepted:
        break;
    }
    h.size = readInt();
    if (h.size <= 0)
        fail(QStringLiteral("intrarea %1 (%2) are marimea %3").arg(entry_).arg(h.name).arg(h.size));
    return h;
}

void ArchiveReader::readData(qint64 size, const std::function<void(const char*, qsizetype)>& sink,
                             const std::function<void()>& between)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        throw os::Failure(QStringLiteral("Memorie insuficienta pentru dezarhivare."));
    struct End { z_stream& z; ~End() { inflateEnd(&z); } } end{z};

    QByteArray out(kBlock, Qt::Uninitialized);
    qint64 written = 0;
    bool outputPending = false;   // inflate filled the block and may hold more
    for (;;) {
        // A full output block may leave more inside inflate after the input is used up, so that is
        // drained before new input is demanded.
        if (pos_ == buffer_.size() && !outputPending && !fill())
            fail(QStringLiteral("datele intrarii %1 se termina prea devreme").arg(entry_));
        z.next_in = reinterpret_cast<Bytef*>(buffer_.data() + pos_);
        z.avail_in = uInt(buffer_.size() - pos_);
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        const int rc = inflate(&z, Z_NO_FLUSH);
        // inflate stops at the end of its stream; the bytes it left unread belong to what follows
        // the entry and stay in the buffer.
        pos_ = buffer_.size() - z.avail_in;
        // Z_BUF_ERROR only means no progress was possible, as when the previous call filled the
        // block exactly with the last input; the next turn fetches more.
        if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
            fail(QStringLiteral("datele intrarii %1 sunt corupte").arg(entry_));
        outputPending = z.avail_out == 0;
        // Earlier versions may have stored a stream that inflates past the
        // recorded size: the entry is the recorded size, the rest of the
        // stream is read and dropped so the next entry starts where it should.
        const qsizetype produced = qsizetype(qMin<qint64>(out.size() - z.avail_out, size - written));
        // For a size of 100000, a full first block passes on 65536 bytes and the second at most
        // 34464; from then on produced is 0 and sink is not called.
        if (produced > 0) {
            sink(out.constData(), produced);
            written += produced;
            if (between)
                between();
        }
        if (rc == Z_STREAM_END)
            break;
    }
    // A short stream shows only here, after sink has received its bytes, so a caller storing them
    // has a partial entry when this throws.
    if (written != size)
        fail(QStringLiteral("datele intrarii %1 sunt mai scurte decat marimea ei").arg(entry_));
}

} // namespace backup
