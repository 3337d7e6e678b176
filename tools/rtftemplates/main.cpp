// prm_rtftemplates SOURCEDIR OUTDIR: writes each SOURCEDIR/NAME.txt as OUTDIR/NAME.rtf.
#include "RtfMarkup.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cstdio>

// Stops at the first source that fails, so templates written before it stay in OUTDIR. Returns 2
// for wrong arguments and 1 for other failures.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: prm_rtftemplates SOURCEDIR OUTDIR\n");
        return 2;
    }
    const QDir sources(QString::fromLocal8Bit(argv[1]));
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    const QStringList names = sources.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "prm_rtftemplates: no sources in %s\n", argv[1]);
        return 1;
    }
    for (const QString& name : names) {
        QFile in(sources.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "prm_rtftemplates: cannot read %s\n", qPrintable(in.fileName()));
            return 1;
        }
        QByteArray rtf;
        // Rendering comes before the output is opened, so a markup error leaves an earlier .rtf as
        // it was. The file name goes in front of the message, which holds only the line number.
        try {
            rtf = rtftemplates::renderTemplate(QString::fromUtf8(in.readAll()));
        } catch (const rtftemplates::MarkupError& e) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(in.fileName()), e.what());
            return 1;
        }
        QSaveFile out(outDir + QLatin1Char('/') + name.chopped(4) + QStringLiteral(".rtf"));
        // The order matters: commit runs only after a complete write, and until then QSaveFile
        // keeps the data in a temporary file, so a failed write does not replace an existing
        // template.
        if (!out.open(QIODevice::WriteOnly) || out.write(rtf) != rtf.size() || !out.commit()) {
            std::fprintf(stderr, "prm_rtftemplates: cannot write %s\n", qPrintable(out.fileName()));
            return 1;
        }
    }
    return 0;
}
