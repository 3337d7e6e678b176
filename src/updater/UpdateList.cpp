/*
 * Reads the update list, converts versions between text and whole numbers, and builds the request
 * address. readUpdateList looks for the product's section and then handles its lines by their
 * prefix, using nextLine for the bounded reading and parseVersion for the comparisons. The
 * remaining functions check what was downloaded and the name it would be saved under.
 */
#include "updater/UpdateList.h"

#include "platform/os/Cp1250.h"

#include <QFile>
#include <QIODevice>
#include <QLocale>

#include <cmath>

namespace updatelist {

namespace {

// Longer lines are cut here; no line of the grammar comes near it.
constexpr qint64 kMaxLine = 4096;

// One line of `in`, without its end, read in bounded memory (the rest of an
// overlong line is skipped). False at the end of the input.
bool nextLine(QIODevice& in, QString* line)
{
    if (in.atEnd())
        return false;
    // The extra byte leaves room for the line end after a line of exactly 4096 bytes.
    QByteArray bytes = in.readLine(kMaxLine + 1);
    if (bytes.isEmpty() && in.atEnd())
        return false;
    // No line end means that the line was cut or is the last one; the loop skips to the next line
    // end or to the end of the input.
    if (!bytes.endsWith('\n')) {
        char c = 0;
        while (in.getChar(&c) && c != '\n') {
        }
    }
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    *line = os::fromCp1250(bytes).trimmed();
    return true;
}

bool startsWithKey(const QString& line, const char* key, QString* rest)
{
    const QLatin1String k(key);
    if (!line.startsWith(k, Qt::CaseInsensitive))
        return false;
    *rest = line.mid(k.size()).trimmed();
    return true;
}

} // namespace

qint64 parseVersion(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // The bound keeps the product below at 1e16 at most, which fits a qint64.
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1e12)
        return 0;
    // Rounded, not truncated, since a decimal such as 3.0021 has no exact double and its product
    // may fall just under 30021.
    return qint64(std::llround(v * 10000.0));
}

QString versionText(qint64 version)
{
    const QString sign = version < 0 ? QStringLiteral("-") : QString();
    // The sign is handled apart because the division would lose it: -5 gives a quotient of 0, yet
    // has to read "-0.0005".
    const qint64 a = version < 0 ? -version : version;
    return sign + QString::number(a / 10000) + QLatin1Char('.') + QStringLiteral("%1").arg(a % 10000, 4, 10, QLatin1Char('0'));
}

QString shortVersionText(qint64 version)
{
    QString t = versionText(version);
    // The point stops the loop, so zeros of the whole part stay: 100000 goes from "10.0000" to
    // "10." and then to "10".
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t == QLatin1String("-0") ? QStringLiteral("0") : t;
}

qint64 parseSizeBlocks(const QString& text)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok && n > 0 ? n : 10000;
}

UpdateList readUpdateList(QIODevice& in, const QString& product, qint64 installedVersion)
{
    UpdateList list;
    const QString header = QLatin1Char('[') + product + QLatin1Char(']');
    QString line;
    bool found = false;
    while (nextLine(in, &line))
        if (line.startsWith(header, Qt::CaseInsensitive)) {
            found = true;
            break;
        }
    if (!found || in.atEnd())
        return list;
    list.sectionFound = true;

    bool firstVersion = true;
    QString rest;
    // The list is expected newest first. With 3.0020 installed and the versions 3.0022, 3.0021 and
    // 3.0020 listed, newVersion is 30022, the changes of the first two are collected, and the
    // third ends the reading. Lines after that point, "FILE=" and "SIZE=" included, are not looked
    // at.
    while (nextLine(in, &line)) {
        if (startsWithKey(line, "VER=", &rest)) {
            const qint64 v = parseVersion(rest);
            if (firstVersion) {
                list.newVersion = v;
                firstVersion = false;
            }
            if (v <= installedVersion)
                break;
            list.outcome = UpdateAvailable;
        } else if (startsWithKey(line, "//", &rest)) {
            list.changes << rest;
        } else if (startsWithKey(line, "FILE=", &rest)) {
            list.fileAddress = rest;
        } else if (startsWithKey(line, "SIZE=", &rest)) {
            list.sizeBlocks = parseSizeBlocks(rest);
        } else if (line.startsWith(QLatin1Char('['))) {
            break;
        }
    }
    return list;
}

bool isErrorPage(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray first = f.read(2);
    f.close();
    if (first != "<!")
        return false;
    QFile::remove(path);
    return true;
}

QString packageName(const QString& address)
{
    // Without a slash lastIndexOf gives -1, so the whole address is taken as the name.
    const QString name = address.mid(address.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name.contains(QLatin1String("..")) ||
        name.contains(QLatin1Char('\\')))
        return {};
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return {};
    return name;
}

QString urlEncode(const QString& value)
{
    return QString::fromLatin1(os::toCp1250(value).toPercentEncoding());
}

QString updateListAddress(const QString& baseAddress, const QStringList& arguments, qint64 installedVersion)
{
    QString base = baseAddress.trimmed();
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    // A missing argument is sent as an empty value. Argument 1 is not used; the version is sent
    // from the parsed number, so 30000 goes out as "ver=3".
    auto arg = [&](int i) { return i < arguments.size() ? arguments.at(i) : QString(); };
    // All five values go into one arg() call, which replaces them in a single pass; the percent
    // signs in encoded values are therefore not taken for placeholders.
    return base + QStringLiteral("rezu/UpList.php?pr=%1&nj=%2&lc=%3&ver=%4&obs=%5")
                      .arg(urlEncode(arg(0)), urlEncode(arg(2)), urlEncode(arg(3)),
                           urlEncode(shortVersionText(installedVersion)), urlEncode(arg(4)));
}

} // namespace updatelist
