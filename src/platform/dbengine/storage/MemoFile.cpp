/*
 * Reads the text a memo field points to, out of the file kept beside its table. Opening picks the
 * companion file and its layout from the table header's version, takes the block size, and yields
 * an object that owns the descriptor until it is destroyed. Each lookup then turns the pointer in
 * a record into a byte offset, reads by stored length or up to an end mark depending on the
 * layout, and decodes the bytes with the caller's codec. Absent memos read as NULL, while pointers
 * that lead outside the file throw.
 */
#include "storage/MemoFile.h"
#include "platform/os/Failure.h"
#include "platform/os/FileSystem.h"
#include "platform/dbengine/TablePath.h"
#include "storage/TextCodec.h"
#include "platform/os/RomanianTexts.h"
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace db {

namespace {

bool hasMemoFields(const DbfHeader& h)
{
    return std::any_of(h.fields.begin(), h.fields.end(), [](const FieldDesc& f) { return f.type == 'M'; });
}

} // namespace

// Takes over `fd`, which the destructor closes. `size` is the length at opening, and every later
// bounds check uses it, so a memo appended afterwards counts as outside the file.
MemoFile::MemoFile(int fd, qint64 size, int blockSize, Layout layout, QString table)
    : fd_(fd), size_(size), blockSize_(blockSize), layout_(layout), table_(std::move(table))
{
}

MemoFile::~MemoFile() { ::close(fd_); }

std::shared_ptr<const MemoFile> MemoFile::forTable(const QString& tablePath, const DbfHeader& h)
{
    if (!hasMemoFields(h))
        return nullptr;
    const QString table = tableDisplayName(tablePath);
    // FoxPro keeps memos in .fpt (version 0xF5 and Visual FoxPro), dBASE in .dbt.
    const bool fox = h.visualFoxPro() || h.version == 0xF5;
    const QString path = companionFile(tablePath, fox ? QStringLiteral(".fpt") : QStringLiteral(".dbt"));
    if (path.isEmpty())
        throw os::Failure(QStringLiteral("Tabela \"%1\" are campuri memo, dar fisierul lor (%2) lipseste.")
                        .arg(table, fox ? QStringLiteral(".fpt") : QStringLiteral(".dbt")));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        // The error text is taken before close(), which may change errno.
        const QString why = os::errorText(errno);
        if (fd >= 0)
            ::close(fd);
        throw os::Failure(QStringLiteral("Fisierul memo al tabelei \"%1\" nu poate fi citit: %2.").arg(table, why));
    }
    char head[32] = {};
    const bool read = st.st_size >= 32 && os::preadAll(fd, head, 32, 0);
    // The default, 512-byte blocks without a length, stays for version 0x83. A version such as
    // 0x8B has low bits 3 (0x8B & 0x07) and takes the dBASE IV branch below.
    Layout layout = Layout::Dbase3;
    int blockSize = 512;
    if (fox) {
        layout = Layout::FoxPro;
        blockSize = qFromBigEndian<quint16>(head + 6);
    } else if ((h.version & 0x07) == 0x03 && h.version != 0x83) {
        // dBASE IV: the block size at bytes 20 and 21; each memo starts
        // with FF FF 08 00 and its length.
        layout = Layout::Dbase4;
        blockSize = qFromLittleEndian<quint16>(head + 20);
        if (blockSize == 0)
            blockSize = 512;
    }
    // `read` must be tested as well: after a failed read `head` may still be zeros, which the
    // dBASE IV branch turns into a plausible 512. A FoxPro block size of 0 is refused here.
    if (!read || blockSize <= 0) {
        ::close(fd);
        throw os::Failure(QStringLiteral("Fisierul memo al tabelei \"%1\" nu are un antet valid.").arg(table));
    }
    // The constructor is private, so std::make_shared cannot reach it. From here the object closes
    // the descriptor.
    return std::shared_ptr<const MemoFile>(new MemoFile(fd, qint64(st.st_size), blockSize, layout, table));
}

QByteArray MemoFile::readUntilEnd(qint64 at, const FieldDesc& f) const
{
    // dBASE III ends a memo with 0x1A (two of them, mostly).
    QByteArray out;
    char buf[4096];
    while (at < size_) {
        const size_t n = size_t(std::min<qint64>(qint64(sizeof buf), size_ - at));
        if (!os::preadAll(fd_, buf, n, off_t(at)))
            break;
        const char* end = static_cast<const char*>(std::memchr(buf, 0x1A, n));
        out.append(buf, end ? end - buf : qsizetype(n));
        if (end)
            return out;
        // Checked after each chunk, so `out` passes the limit by no more than one buffer.
        if (out.size() > kMaxMemo)
            throw os::Failure(QStringLiteral("Tabela \"%1\", campul %2: un memo are peste %3 octeti.").arg(table_, f.name).arg(kMaxMemo));
        at += qint64(n);
    }
    return out;
}

Value MemoFile::text(const FieldDesc& f, const char* record, const TextCodec& codec) const
{
    const char* p = record + f.offset;
    qint64 block = 0;
    // The width alone tells the form of the pointer: four bytes are binary, any other width holds
    // decimal digits padded with blanks.
    if (f.width == 4) {
        block = qFromLittleEndian<quint32>(p);   // Visual FoxPro: a binary block number
    } else {
        bool digits = false;
        block = QByteArray(p, f.width).trimmed().toLongLong(&digits);
        if (!digits)
            return {};   // blank: no memo
    }
    if (block <= 0)
        return {};
    // Blocks count from the start of the file: block 3 of 512 bytes begins at byte 1536.
    const qint64 at = block * blockSize_;
    const os::Failure outside(QStringLiteral("Tabela \"%1\", campul %2: memo-ul trimite in afara fisierului memo.").arg(table_, f.name));
    if (at >= size_)
        throw outside;
    QByteArray bytes;
    if (layout_ == Layout::Dbase3) {
        bytes = readUntilEnd(at, f);
    } else {
        char head[8];
        if (at + 8 > size_ || !os::preadAll(fd_, head, 8, off_t(at)))
            throw outside;
        qint64 length;
        if (layout_ == Layout::FoxPro) {
            length = qFromBigEndian<quint32>(head + 4);
        } else if (quint8(head[0]) == 0xFF && quint8(head[1]) == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
            // A stored 28 means 20 bytes of text.
            length = qint64(qFromLittleEndian<quint32>(head + 4)) - 8;   // the length counts the 8 bytes before the text
        } else {
            bytes = readUntilEnd(at, f);   // a dBASE IV table whose memos were written the dBASE III way
            length = -1;
        }
        // Negative after readUntilEnd() has filled `bytes`, or for a dBASE IV length below 8,
        // which leaves them empty and so reads as NULL.
        if (length >= 0) {
            if (length > kMaxMemo)
                throw os::Failure(QStringLiteral("Tabela \"%1\", campul %2: un memo are peste %3 octeti.").arg(table_, f.name).arg(kMaxMemo));
            if (at + 8 + length > size_)
                throw outside;
            bytes.resize(qsizetype(length));
            if (length > 0 && !os::preadAll(fd_, bytes.data(), size_t(length), off_t(at + 8)))
                throw outside;
        }
    }
    // End marks and zero padding may be counted in a stored length; they are cut before decoding,
    // and a memo of nothing else is NULL.
    while (!bytes.isEmpty() && (bytes.back() == '\0' || bytes.back() == 0x1A))
        bytes.chop(1);
    if (bytes.isEmpty())
        return {};
    return Value::ofText(codec.decode(bytes.constData(), bytes.size()));
}

} // namespace db
