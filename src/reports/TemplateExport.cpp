#include "reports/TemplateExport.h"

#include "platform/os/FileNames.h"
#include "platform/xls/XlsError.h"

#include <QFileInfo>

namespace {

const QString kPatternMarker = QStringLiteral("#DBF");
const QString kCounterMarker = QStringLiteral("%NRCRT");

// How wide a character is against the '0' of the default font, the unit of
// column widths; a little on the wide side, so a row is rather too tall than
// cut.
double charWidth(QChar c)
{
    if (c == QLatin1Char(' ') || c.isPunct())
        return 0.55;
    if (c.isUpper() || c == QLatin1Char('m') || c == QLatin1Char('w'))
        return 1.2;
    return 0.95;
}

// The lines a wrapping cell takes when its words fill lines of `capacity`
// widths of a '0' one after another, as a spreadsheet program breaks them.
int wrappedLines(const QString& text, double capacity)
{
    int lines = 0;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        ++lines;
        double used = 0;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            double w = 0;
            for (QChar c : word)
                w += charWidth(c);
            const double needed = used > 0 ? used + charWidth(QLatin1Char(' ')) + w : w;
            if (needed <= capacity) {
                used = needed;
                continue;
            }
            if (used > 0)
                ++lines;
            // A word longer than the line is broken inside it.
            while (w > capacity) {
                ++lines;
                w -= capacity;
            }
            used = w;
        }
    }
    return lines;
}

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

int TemplateExport::patternRow(bool clearMarkers)
{
    xls::Sheet& s = activeSheet();
    const int lastRow = s.rowCount(), cols = s.colCount();
    int pattern = 0;
    for (int r = 1; r <= lastRow; ++r) {
        for (int c = 1; c <= cols; ++c) {
            if (s.kind(r, c) == xls::Sheet::Kind::Text && markerKey(s.text(r, c)) == kPatternMarker) {
                if (clearMarkers)
                    s.setText(r, c, QString());
                pattern = r;
                break;
            }
        }
    }
    return pattern;
}

int TemplateExport::rowsThatFit()
{
    if (patternRow(false) == 0)
        return -1;
    // The copies go in at the pattern, which stands within the used rows:
    // what is below it moves down, so the sheet's last row is what grows.
    return std::max(0, xls::Sheet::kMaxRows - activeSheet().rowCount());
}

void TemplateExport::writeRows(ExportRows& rows, const std::function<void()>& pump)
{
    xls::Sheet& s = activeSheet();
    const int cols = s.colCount();
    const int pattern = patternRow(true);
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

    // A written text wraps in its cell when the pattern's format says so: the
    // row grows to its lines, or a long address would overprint the next row.
    // The capacity of a column is in widths of the default font's '0'.
    std::vector<double> capacity(size_t(cols) + 1, 0);
    std::vector<int> lineTwips(size_t(cols) + 1, 0);
    for (int c = 1; c <= cols; ++c) {
        const int xf = s.xf(pattern, c);
        if (action[size_t(c)] < 0 || !workbook_->wraps(xf))
            continue;
        const int font = workbook_->fontHeight(xf);
        capacity[size_t(c)] = std::max(1.0, (s.columnWidth(c) - 182) / 256.0 * 200.0 / font);
        lineTwips[size_t(c)] = font * 255 / 200;
    }
    const int patternHeight = s.rowHeight(pattern);

    // The copies go in as one block, so a long dataset does not move the rows
    // below the pattern once per record.
    const int count = std::max(0, rows.remaining());
    s.insertRowCopies(pattern, pattern, pattern, count);
    for (int k = 0; k < count; ++k) {
        const int row = pattern + k;
        int height = 0;
        for (int c = 1; c <= cols; ++c) {
            const int a = action[size_t(c)];
            if (a == Counter) {
                s.setInteger(row, c, k + 1);
            } else if (a >= 0) {
                const ExportValue v = rows.value(a);
                if (v.isText && capacity[size_t(c)] > 0) {
                    const int lines = wrappedLines(v.text, capacity[size_t(c)]);
                    if (lines > 1)
                        height = std::max(height, lines * lineTwips[size_t(c)] + 30);
                }
                if (v.isText)
                    s.setText(row, c, v.text);
                else if (v.number != 0)
                    s.setNumber(row, c, v.number);
                else
                    s.setText(row, c, QString());
            }
        }
        if (height > patternHeight)
            s.setRowHeight(row, height);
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
