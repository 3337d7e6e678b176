#pragma once
// The memory the benchmarks report: the resident set of this process.
#include <QByteArray>
#include <QFile>

namespace bench {

// Kilobytes resident now (VmRSS, or another line of /proc/self/status such
// as "RssFile:", the pages of mapped files); -1 when /proc cannot tell.
inline long rssKb(const char* line = "VmRSS:")
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith(line))
            return l.mid(qsizetype(qstrlen(line))).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace bench
