// prm_xlstemplates OUTDIR: writes RaportAC.xls, RaportCU.xls, LogXLS.xls and TermeneXLS.xls.
#include "ReportTemplates.h"
#include "platform/xls/XlsError.h"

#include <QDir>
#include <cstdio>

// Returns 2 for a wrong argument count and 1 when a workbook fails.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: prm_xlstemplates OUTDIR\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    // Each workbook is built and saved before the next one is started, so an xls::Error skips the
    // rest but leaves those already saved in OUTDIR.
    try {
        QDir().mkpath(dir);
        xlstemplates::permitReport().save(dir + QStringLiteral("/RaportAC.xls"));
        xlstemplates::certificateReport().save(dir + QStringLiteral("/RaportCU.xls"));
        xlstemplates::historyExport().save(dir + QStringLiteral("/LogXLS.xls"));
        xlstemplates::termsExport().save(dir + QStringLiteral("/TermeneXLS.xls"));
    } catch (const xls::Error& e) {
        std::fprintf(stderr, "prm_xlstemplates: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
