/*
 * Reads and writes settings as text in INI files and converts numbers to and from that text. Each
 * call works out its file's path afresh and goes straight to os::IniFile. Setting numbers are
 * written by numberText and read back by parseNumber, both with a dot and four decimals whatever
 * the system's language. The counters build on this in the shared file, counting from 1.
 */
#include "startup/Settings.h"

#include "platform/os/FileNames.h"
#include "platform/os/IniFile.h"
#include "platform/os/ProgramFolders.h"

#include <QLocale>

#include <cmath>

namespace {
const QString kWorkstationSection = QStringLiteral("35");
const QString kCounters = QStringLiteral("INDEX");
} // namespace

// Keeps a reference, not a copy: a change of the data folder in use takes effect at the next call,
// and the folders object must outlive this one.
Settings::Settings(const os::ProgramFolders& folders) : folders_(folders) {}

// Data folders come from case-blind file systems: a "prm2.ini" there is the
// office's settings file, not a reason to start a new, empty one beside it.
QString Settings::sharedFile() const { return os::findNoCase(folders_.dataInUse, QStringLiteral("PRM2.ini")); }
QString Settings::localFile() const { return os::findNoCase(folders_.localData, QStringLiteral("PRM2.ini")); }
QString Settings::workstationFile() const { return folders_.workstationSettingsFile(); }

QString Settings::numberText(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    QString t = QString::number(value, 'f', decimals);
    // Only text with a dot is trimmed, so 100 written with no decimals keeps its zeros, while
    // 3.5000 becomes 3.5.
    if (t.contains(QLatin1Char('.'))) {
        while (t.endsWith(QLatin1Char('0')))
            t.chop(1);
        if (t.endsWith(QLatin1Char('.')))
            t.chop(1);
    }
    // A tiny negative such as -0.00001 is rounded to -0.0000 and trimmed to -0.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

bool Settings::tryParseNumber(const QString& text, double* value)
{
    bool ok = false;
    // "0,005" is not a number here: the comma is no decimal separator, nor a
    // thousands separator to be skipped.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    const double v = c.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

double Settings::parseNumber(const QString& text)
{
    double v = 0;
    return tryParseNumber(text, &v) ? std::round(v * 10000.0) / 10000.0 : 0;
}

QString Settings::readSetting(const QString& section, const QString& key) const
{
    return os::IniFile::read(sharedFile(), section, key);
}

void Settings::writeSetting(const QString& section, const QString& key, const QString& value) const
{
    os::IniFile::write(sharedFile(), section, key, value);
}

double Settings::readSettingNumber(const QString& section, const QString& key) const
{
    return parseNumber(os::IniFile::read(sharedFile(), section, key, QStringLiteral("0")));
}

void Settings::writeSettingNumber(const QString& section, const QString& key, double value) const
{
    writeSetting(section, key, numberText(value));
}

QString Settings::readLocalSetting(const QString& section, const QString& key) const
{
    return os::IniFile::read(localFile(), section, key);
}

void Settings::writeLocalSetting(const QString& section, const QString& key, const QString& value) const
{
    os::IniFile::write(localFile(), section, key, value);
}

QString Settings::readWorkstationSetting(const QString& key) const
{
    return os::IniFile::read(workstationFile(), kWorkstationSection, key);
}

void Settings::writeWorkstationSetting(const QString& key, const QString& value) const
{
    // The workstation file holds the suggestion sender's contact data.
    os::IniFile::write(workstationFile(), kWorkstationSection, key, value, os::IniFile::Creation::Private);
}

QString Settings::takeCounter(const QString& key) const
{
    qint64 taken = 0;
    os::IniFile::update(sharedFile(), kCounters, key, [&](const QString& current) {
        // A stored 41 is handed out and replaced by 42; an empty, zero or unreadable entry hands
        // out 1 and stores 2.
        taken = qint64(parseNumber(current.isEmpty() ? QStringLiteral("0") : current));
        if (taken == 0)
            taken = 1;
        return numberText(double(taken + 1));
    });
    return QString::number(taken);
}

QString Settings::peekCounter(const QString& key) const
{
    // Follows the same rule as takeCounter but reserves nothing: another workstation may take this
    // number first.
    qint64 n = qint64(readSettingNumber(kCounters, key));
    return QString::number(n == 0 ? 1 : n);
}

void Settings::setCounter(const QString& key, double value) const
{
    // The value stored is the next one takeCounter hands out, not the last one used; 0 restarts
    // the count at 1.
    writeSettingNumber(kCounters, key, value);
}
