#pragma once
// The memory the benchmarks report: the resident set of this process.
#include <QByteArray>
#include <QFile>

namespace bench {

// Kilobytes resident now (VmRSS); -1 when /proc cannot tell.
inline long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace bench
