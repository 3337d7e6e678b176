/*
 * Runs Python and LibreOffice as outside judges of spreadsheet files. Both runners wait for their
 * process and report trouble as a test failure at once, then return a value, so the calling test
 * goes on unless it checks. The cell listing is a script passed to the Python runner, and the flat
 * spreadsheet text can be saved as input for a conversion.
 */
#include "support/XlsInterop.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

namespace xlsinterop {

QString python(const QString& script, const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
    // Also false when python could not be started. The kill and second wait end a hung process
    // before its QProcess is destroyed.
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "python did not finish";
        p.kill();
        p.waitForFinished();
        return {};
    }
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // An expectation, not an assertion: the output is still returned after a failed script.
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString soffice(const QString& input, const QString& format, const QString& outDir)
{
    // A soffice that shares its profile with a running one passes the job to it and exits, so the
    // profile lives beside the output.
    const QString profile = outDir + QStringLiteral("/lo-profile");
    QDir().mkpath(profile);
    QString filter = format;
    // These two formats name their export filter; for others LibreOffice picks one from the
    // extension.
    if (format == QLatin1String("xls"))
        filter = QStringLiteral("xls:MS Excel 97");
    else if (format == QLatin1String("csv"))
        filter = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76");
    QProcess p;
    // Merged so that the failure message below shows errors as well as normal output.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
             QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), filter,
             QStringLiteral("--outdir"), outDir, input});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        ADD_FAILURE() << "soffice did not finish";
        return {};
    }
    // Built from `format`, not `filter`, as only the part before the colon becomes the extension:
    // a.b.fods converted to csv gives a.b.csv.
    const QString out = outDir + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1Char('.') + format;
    if (!QFileInfo::exists(out)) {
        ADD_FAILURE() << "soffice wrote nothing: " << p.readAll().toStdString();
        return {};
    }
    return out;
}

QString fodsSpreadsheet(const QString& tables)
{
    // The XML declaration must be the very first text, so nothing may stand between the opening
    // bracket and it. `tables` goes in as raw XML, and its caller has to escape special
    // characters.
    return QStringLiteral(R"FODS(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<number:date-style style:name="N1"><number:day number:style="long"/><number:text>.</number:text><number:month number:style="long"/><number:text>.</number:text><number:year number:style="long"/></number:date-style>
<style:style style:name="cdate" style:family="table-cell" style:parent-style-name="Default" style:data-style-name="N1"/>
<style:style style:name="cbold" style:family="table-cell" style:parent-style-name="Default"><style:text-properties fo:font-weight="bold"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>)FODS") +
           tables + QStringLiteral("</office:spreadsheet></office:body></office:document>\n");
}

QStringList cells(const QString& xls)
{
    // Columns are single letters (c = 7 gives H), so the sheet must end by column Z. For a date,
    // the slice turns (2017, 3, 5, 0, 0, 0) into 5, 3, 2017 and prints 05.03.2017. For a number,
    // 12.0 loses its zero and then its point and prints as 12, while 150000.5 stays whole.
    const char* script = R"PY(
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
for r in range(s.nrows):
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_EMPTY or (cell.ctype == xlrd.XL_CELL_TEXT and cell.value == ""):
            continue
        ref = chr(65 + c) + str(r + 1)
        if cell.ctype == xlrd.XL_CELL_DATE:
            print(ref + "=" + "%02d.%02d.%04d" % xlrd.xldate_as_tuple(cell.value, 0)[2::-1] + " (date)")
        elif cell.ctype == xlrd.XL_CELL_NUMBER:
            print(ref + "=#" + repr(cell.value).rstrip("0").rstrip("."))
        else:
            print(ref + "=" + cell.value)
)PY";
    // A sheet without filled cells gives a list with one empty text, not an empty list.
    return python(QString::fromLatin1(script), {xls}).trimmed().split(QLatin1Char('\n'));
}

} // namespace xlsinterop
