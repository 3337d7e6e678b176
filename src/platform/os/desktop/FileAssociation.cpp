/*
 * Registers a file extension with the Linux desktop so that its files open in the given program.
 * registerBackupExtension() first looks in mimeapps.list and returns if our entry is already the
 * default; otherwise it writes the MIME type, then the desktop entry, then the default itself.
 * That last write is what the next call checks, so a run that throws halfway is done again from
 * the start.
 */
#include "platform/os/desktop/FileAssociation.h"

#include "platform/os/Failure.h"
#include "platform/os/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace os {

namespace {

QString xdg(const QProcessEnvironment& env, const char* variable, const char* fallback)
{
    // The XDG rules have a relative path in these variables ignored, so it gets the fallback just
    // as an unset one does. With HOME=/home/a and no XDG_DATA_HOME the result is
    // /home/a/.local/share.
    const QString v = env.value(QLatin1String(variable));
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return v;
    return env.value(QStringLiteral("HOME"), QDir::homePath()) + QLatin1Char('/') + QLatin1String(fallback);
}

void writeText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile replaces the target only in commit(), so a failed write leaves the old
    // mimeapps.list whole. A folder that mkpath could not make shows up here as a failed open.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size() || !f.commit())
        throw Failure(QStringLiteral("Nu pot scrie fisierul %1").arg(path));
}

// A .desktop Exec line quotes its program for the desktop's own parser.
QString desktopQuoted(const QString& program)
{
    QString q = program;
    // The backslash must come first: later it would double the ones just added before the other
    // characters. A program a$b becomes "a\$b", quotes included.
    for (const char* c : {"\\", "\"", "`", "$"})
        q.replace(QLatin1String(c), QLatin1String("\\") + QLatin1String(c));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

} // namespace

// Lower case here and in desktopEntryFor() makes BAK and bak one type, application/x-permitra-bak,
// with one entry, permitra-bakfile.desktop.
QString mimeTypeFor(const QString& extension) { return QStringLiteral("application/x-permitra-") + extension.toLower(); }
QString desktopEntryFor(const QString& extension)
{
    return QStringLiteral("permitra-") + extension.toLower() + QStringLiteral("file.desktop");
}

void registerBackupExtension(const QString& extension, const QString& programFile, const QProcessEnvironment& env)
{
    const QString mime = mimeTypeFor(extension);
    const QString entry = desktopEntryFor(extension);
    const QString mimeapps = xdg(env, "XDG_CONFIG_HOME", ".config") + QStringLiteral("/mimeapps.list");
    // mimeapps.list is UTF-8 and belongs to the whole desktop: read and
    // rewrite it as such, changing only our one key.
    QFile list(mimeapps);
    const QString text = list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
    list.close();
    const QString section = QStringLiteral("Default Applications");
    if (IniFile::lookup(text, section, mime) == entry)
        return;

    const QString data = xdg(env, "XDG_DATA_HOME", ".local/share");
    const QString programFolder = QFileInfo(programFile).absolutePath();
    // section() takes the part after the slash, so the file is named x-permitra-bak.xml for the
    // extension bak.
    writeText(data + QStringLiteral("/mime/packages/") + mime.section(QLatin1Char('/'), 1) + QStringLiteral(".xml"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"%1\">\n"
                             "    <comment>Salvare Permitra</comment>\n"
                             "    <glob pattern=\"*.%2\" case-sensitive=\"false\"/>\n"
                             "  </mime-type>\n"
                             "</mime-info>\n")
                  .arg(mime, extension.toLower())
                  .toUtf8());
    // arg() with several strings fills the places in one pass, so a %1 inside a path is left
    // alone. %f is no place marker for it and stays for the desktop, which puts the opened file
    // there.
    writeText(data + QStringLiteral("/applications/") + entry,
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Permitra 3\nIcon=%1/ico1.ico\n"
                             "Exec=%2 %f\nMimeType=%3;\nNoDisplay=true\n")
                  .arg(programFolder, desktopQuoted(programFile), mime)
                  .toUtf8());
    writeText(mimeapps, IniFile::replace(text, section, mime, entry).replace(QLatin1String("\r\n"), QLatin1String("\n")).toUtf8());
    // Tell the desktop that the associations changed; a desktop without the
    // tool still finds the type on its next scan.
    const QString updater = QStandardPaths::findExecutable(QStringLiteral("update-mime-database"));
    if (!updater.isEmpty())
        QProcess::startDetached(updater, {data + QStringLiteral("/mime")});
}

} // namespace os
