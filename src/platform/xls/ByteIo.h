/*
 * Reads and writes little-endian numbers byte by byte, so neither the byte order nor the alignment
 * rules of the machine matter. The put functions overwrite bytes that must already exist, the add
 * functions extend the array, and offsets must be checked before a call.
 */
#pragma once
// Little-endian access to the bytes of compound files and BIFF records.
#include <QByteArray>
#include <cstdint>
#include <cstring>

namespace xls {

inline quint8 u8(const QByteArray& b, qsizetype at) { return quint8(b[at]); }
inline quint16 u16(const QByteArray& b, qsizetype at)
{
    // The quint8 casts stop bytes from 0x80 up being sign-extended where char is signed.
    return quint16(quint8(b[at]) | (quint8(b[at + 1]) << 8));
}
inline quint32 u32(const QByteArray& b, qsizetype at)
{
    return quint32(u16(b, at)) | (quint32(u16(b, at + 2)) << 16);
}
inline double f64(const QByteArray& b, qsizetype at)
{
    quint64 bits = quint64(u32(b, at)) | (quint64(u32(b, at + 4)) << 32);
    double d;
    // memcpy takes over the bit pattern; a pointer cast would break the aliasing rules.
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

inline void put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
inline void put32(QByteArray& b, qsizetype at, quint32 v)
{
    put16(b, at, quint16(v & 0xFFFF));
    put16(b, at + 2, quint16(v >> 16));
}

inline void add8(QByteArray& b, quint8 v) { b.append(char(v)); }
inline void add16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}
inline void add32(QByteArray& b, quint32 v)
{
    add16(b, quint16(v & 0xFFFF));
    add16(b, quint16(v >> 16));
}
inline void addF64(QByteArray& b, double d)
{
    quint64 bits;
    std::memcpy(&bits, &d, sizeof d);
    add32(b, quint32(bits & 0xFFFFFFFFu));
    add32(b, quint32(bits >> 32));
}

} // namespace xls
