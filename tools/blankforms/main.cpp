// prm_blankforms SOURCEDIR OUTDIR: prints each SOURCEDIR/NAME.html (a blank
// form in Qt's rich text) as OUTDIR/NAME.pdf on A4, titled by its <title>.
// Runs on the offscreen platform: it needs fonts, not a display.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: prm_blankforms SOURCEDIR OUTDIR\n");
        return 2;
    }
    const QDir sources(QString::fromLocal8Bit(argv[1]));
    const QString outDir = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(outDir);
    const QStringList names = sources.entryList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    if (names.isEmpty()) {
        std::fprintf(stderr, "prm_blankforms: no sources in %s\n", argv[1]);
        return 1;
    }
    for (const QString& name : names) {
        QFile in(sources.filePath(name));
        if (!in.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "prm_blankforms: cannot read %s\n", qPrintable(in.fileName()));
            return 1;
        }
        QTextDocument doc;
        QFont font(QStringLiteral("DejaVu Serif"));
        font.setPointSizeF(10.5);
        doc.setDefaultFont(font);
        doc.setHtml(QString::fromUtf8(in.readAll()));
        const QString title = doc.metaInformation(QTextDocument::DocumentTitle);
        if (title.isEmpty()) {
            std::fprintf(stderr, "prm_blankforms: %s has no <title>\n", qPrintable(in.fileName()));
            return 1;
        }
        const QString target = outDir + QLatin1Char('/') + name.chopped(5) + QStringLiteral(".pdf");
        QPdfWriter pdf(target);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Permitra 3"));
        pdf.setResolution(300);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(20, 15, 15, 15), QPageLayout::Millimeter));
        // The page of the writer, in the document's own units (96 per inch):
        // without it the document adds margins of its own and page numbers.
        doc.setPageSize(pdf.pageLayout().paintRect(QPageLayout::Inch).size() * 96.0);
        doc.print(&pdf);
        if (!QFile::exists(target)) {
            std::fprintf(stderr, "prm_blankforms: cannot write %s\n", qPrintable(target));
            return 1;
        }
    }
    return 0;
}
