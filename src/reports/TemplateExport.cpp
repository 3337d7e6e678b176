#include "reports/TemplateExport.h"

#include "platform/os/FileNames.h"
#include "platform/xls/XlsError.h"

#include <QFileInfo>

namespace {

const QString kPatternMarker = QStringLiteral("#DBF");
const QString kCounterMarker = QStringLiteral("%NRCRT");

} // namespace

QString TemplateExport::markerKey(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= ' ')
        ++b;
    while (e > b && text[e - 1].unicode() <= ' ')
        --e;
    QString key = text.mid(b, e - b);
    for (QChar& c : key)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return key;
}

bool TemplateExport::open(const QString& path)
{
    workbook_.reset();
    // Templates live in data folders that come from case-blind file systems.
    const QFileInfo given(path);
    const QString onDisk = given.exists() ? path : os::findNoCase(given.absolutePath(), given.fileName());
    if (!QFileInfo(onDisk).isFile())
        return false;
    workbook_ = xls::Workbook::open(onDisk);
    if (workbook_->sheetCount() == 0 || !workbook_->sheet(0).isWorksheet())
        throw xls::Error(QStringLiteral("Prima foaie din %1 nu este o foaie de calcul.").arg(given.fileName()));
    workbook_->setActiveSheet(0);
    return true;
}

xls::Sheet& TemplateExport::activeSheet()
{
    if (!workbook_)
        throw xls::Error(QStringLiteral("Nu este deschis niciun registru de calcul."));
    return workbook_->sheet(workbook_->activeSheet());
}

void TemplateExport::fillMarker(const QString& marker, const QString& text)
{
    xls::Sheet& s = activeSheet();
    const QString key = markerKey(marker);
    const int rows = s.rowCount(), cols = s.colCount();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= cols; ++c)
            if (s.kind(r, c) != xls::Sheet::Kind::Empty && markerKey(s.text(r, c)) == key)
                s.setText(r, c, text);
}

void TemplateExport::writeRows(ExportRows& rows, const std::function<void()>& pump)
{
    xls::Sheet& s = activeSheet();
    const int lastRow = s.rowCount(), cols = s.colCount();
    int pattern = 0;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (s.kind(r, c) == xls::Sheet::Kind::Text && markerKey(s.text(r, c)) == kPatternMarker) {
                s.setText(r, c, QString());
                pattern = r;
                break;
            }
        }
    }
    if (pattern == 0)
        return;

    // What each column of the pattern becomes; every copy reads the same.
    enum { Keep = -2, Counter = -1 };
    const QStringList fields = rows.fieldNames();
    std::vector<int> action(size_t(cols) + 1, Keep);
    for (int c = 1; c <= cols; ++c) {
        const QString key = markerKey(s.text(pattern, c));
        if (key == kCounterMarker) {
            action[size_t(c)] = Counter;
        } else if (key.startsWith(QLatin1Char('#'))) {
            for (int f = 0; f < fields.size(); ++f) {
                if (markerKey(fields[f]) == key.mid(1)) {
                    action[size_t(c)] = f;
                    break;
                }
            }
        }
    }

    // The copies go in as one block, so a long dataset does not move the rows
    // below the pattern once per record.
    const int count = std::max(0, rows.remaining());
    s.insertRowCopies(pattern, pattern, pattern, count);
    for (int k = 0; k < count; ++k) {
        const int row = pattern + k;
        for (int c = 1; c <= cols; ++c) {
            const int a = action[size_t(c)];
            if (a == Counter) {
                s.setInteger(row, c, k + 1);
            } else if (a >= 0) {
                const ExportValue v = rows.value(a);
                if (v.isText)
                    s.setText(row, c, v.text);
                else if (v.number != 0)
                    s.setNumber(row, c, v.number);
                else
                    s.setText(row, c, QString());
            }
        }
        rows.next();
        if (pump)
            pump();
    }
    s.deleteRows(pattern + count, 1);
}

void TemplateExport::saveAs(const QString& path) const
{
    if (!workbook_)
        throw xls::Error(QStringLiteral("Nu este deschis niciun registru de calcul."));
    workbook_->save(path);
}
