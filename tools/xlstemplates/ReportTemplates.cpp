/*
 * Builds four one-sheet workbooks, each with column titles above a single pattern row of
 * placeholder texts. The two period reports differ only in the arguments they give periodReport,
 * which adds a header block and a signature; the two exports lay out their cells directly. In each
 * case Styles first registers the fonts and formats in the new workbook, and put then applies them
 * by index. The text "#DBF" stands in the pattern row, one column past the last title.
 */
#include "ReportTemplates.h"

#include <QStringList>

using namespace xls;

namespace xlstemplates {

namespace {

// The formats the three templates share.
struct Styles {
    // Indexes returned by addFormat, valid only for the workbook given to the constructor.
    int label, title, period, header[3], body, bodyNumber, bodyDate, bodyText, signature;

    // `headerRows` is how many rows the column titles take (each gets its own
    // borders: the box of a title spans all of them).
    Styles(Workbook& wb, int headerRows)
    {
        Font bold;
        bold.bold = true;
        bold.height = 180;
        Font big = bold;
        big.height = 240;
        Font small;
        small.height = 180;
        const int fBold = wb.addFont(bold), fBig = wb.addFont(big), fSmall = wb.addFont(small);

        CellFormat f;
        f.font = fBold;
        label = wb.addFormat(f);
        signature = label;
        f.font = fBig;
        // f is reused, so the centring set here also holds for period below; label was registered
        // before it and keeps the default alignment.
        f.hAlign = HAlign::Center;
        title = wb.addFormat(f);
        f.font = fBold;
        period = wb.addFormat(f);

        for (int i = 0; i < 3; ++i) {
            CellFormat h;
            h.font = fBold;
            h.hAlign = HAlign::Center;
            h.vAlign = VAlign::Center;
            h.wrap = true;
            h.left = h.right = Border::Thin;
            // Only the outer edges of the title box are medium. With headerRows 3, header[0] gets
            // the top and header[2] the bottom; with 1, header[0] gets both. The array has three
            // entries, so headerRows must stay within 1 to 3.
            h.top = i == 0 ? Border::Medium : Border::None;
            h.bottom = i == headerRows - 1 ? Border::Medium : Border::None;
            header[i] = wb.addFormat(h);
        }
        CellFormat b;
        b.font = fSmall;
        b.vAlign = VAlign::Top;
        b.wrap = true;
        b.left = b.right = b.top = b.bottom = Border::Thin;
        body = wb.addFormat(b);
        b.numberFormat = 4;   // #,##0.00
        bodyNumber = wb.addFormat(b);
        b.numberFormat = wb.addNumberFormat(QStringLiteral("dd.mm.yyyy"));
        b.hAlign = HAlign::Center;
        bodyDate = wb.addFormat(b);
        b.numberFormat = 49;  // @, text
        // Undoes the centring set for bodyDate, which would otherwise carry over to bodyText.
        b.hAlign = HAlign::General;
        bodyText = wb.addFormat(b);
    }
};

// Rows and columns count from 1 here, while addMerge counts from 0.
void put(Sheet& s, int row, int col, const QString& text, int xf)
{
    s.setXf(row, col, xf);
    s.setText(row, col, text);
}

// The header block and pattern row of a period report.
Workbook periodReport(const QString& title, const QList<QStringList>& captions, const QStringList& pattern,
                      int markerColumn, int headerRows, const QList<int>& widths, const QList<int>& numberColumns)
{
    Workbook wb({QStringLiteral("Raport")});
    Styles st(wb, headerRows);
    Sheet& s = wb.sheet(0);
    s.setPageSetup(true);
    const int cols = int(captions.size());
    // Widths are listed in characters and passed in 1/256 of one, the unit of the .xls format: 5
    // becomes 1280. The list has one entry more than the captions, for the marker column.
    for (int c = 0; c < widths.size(); ++c)
        s.setColumnWidth(c + 1, c + 1, widths[c] * 256);

    put(s, 1, 1, QStringLiteral("PRIMARIA"), st.label);
    put(s, 1, 3, QStringLiteral("#PRIMARIA"), st.label);
    put(s, 2, 1, QStringLiteral("JUDETUL"), st.label);
    put(s, 2, 3, QStringLiteral("#JUDET"), st.label);
    put(s, 5, 1, title, st.title);
    // Row 4 counted from 0 is row 5 of the put above. With ten captions the merge covers columns 0
    // to 9, centring the title over the whole table.
    s.addMerge({4, 0, 4, cols - 1});
    put(s, 6, 1, QStringLiteral("[Perioada]"), st.period);
    s.addMerge({5, 0, 5, cols - 1});
    s.setRowHeight(5, 360);

    // Columns with fewer caption lines still get a formatted empty cell in the remaining rows;
    // without it their box would lack its sides and bottom edge.
    for (int c = 0; c < cols; ++c)
        for (int line = 0; line < headerRows; ++line)
            put(s, 8 + line, c + 1, line < captions[c].size() ? captions[c][line] : QString(), st.header[line]);

    // Titles start at row 8, so three title rows fill 8 to 10 and the pattern goes in row 11, with
    // the signature in row 13.
    const int patternRow = 8 + headerRows;
    // A pattern shorter than the captions leaves bordered empty cells. numberColumns counts from
    // 1, like put.
    for (int c = 0; c < cols; ++c)
        put(s, patternRow, c + 1, c < pattern.size() ? pattern[c] : QString(),
            numberColumns.contains(c + 1) ? st.bodyNumber : st.body);
    // Written without a format, so the marker stays outside the table's borders.
    s.setText(patternRow, markerColumn, QStringLiteral("#DBF"));
    put(s, patternRow + 2, 6, QStringLiteral("DIRECTOR,"), st.signature);
    return wb;
}

} // namespace

// Ten captions, so the marker goes in column 11, and the eleventh width is for it. Three title
// rows are needed by "Valoarea / lucrarii / (RON)"; column 8, the same one, gets the number
// format. A new column means changing all of these together.
Workbook permitReport()
{
    return periodReport(QStringLiteral("SITUATIA AUTORIZATIILOR DE CONSTRUIRE EMISE"),
                        {{"Nr.", "crt."},
                         {"Autoritatea locala"},
                         {"Nr.AC/AD", "Data emiterii"},
                         {"Titular"},
                         {"Adresa domiciliu/sediu"},
                         {"Obiectul autorizarii"},
                         {"Adresa solicitarii"},
                         {"Valoarea", "lucrarii", "(RON)"},
                         {"Stadiul", "fizic", "actual"},
                         {"Proiectant"}},
                        {"%NRCRT", "#Primaria", "#NR", "#SUBSEMN", "#AdresaDom", "#SCOPT", "#Adresa", "#Valoare",
                         "#Statut", "#Arhitect"},
                        11, 3, {5, 18, 14, 24, 30, 34, 30, 12, 11, 20, 6}, {8});
}

// Eight captions but seven pattern texts: the last column, "Observatii", is left as an empty
// bordered cell. The marker is in column 9.
Workbook certificateReport()
{
    return periodReport(QStringLiteral("SITUATIA CERTIFICATELOR DE URBANISM EMISE"),
                        {{"Nr.", "crt."},
                         {"Autoritatea locala"},
                         {"Nr.CU", "Data emiterii"},
                         {"Titular"},
                         {"Adresa de domiciliu/sediu"},
                         {"Obiectul solicitarii"},
                         {"Adresa solicitarii"},
                         {"Observatii"}},
                        {"%NRCRT", "#Primaria", "#NR", "#SUBSEMN", "#ADRESADOM", "#SCOPT", "#Adresa"},
                        9, 2, {5, 18, 14, 24, 30, 34, 30, 20, 6}, {});
}

// Titles are in row 1 and the pattern in row 2, with no header block above. Five titles put the
// marker in column 6, which has the sixth width.
Workbook historyExport()
{
    Workbook wb({QStringLiteral("Istoric")});
    Styles st(wb, 1);
    Sheet& s = wb.sheet(0);
    s.setPageSetup(false);
    const QList<int> widths{8, 12, 10, 70, 18, 6};
    for (int c = 0; c < widths.size(); ++c)
        s.setColumnWidth(c + 1, c + 1, widths[c] * 256);
    const QStringList titles{"Nr. crt.", "Data", "Ora", "Actiunea", "Operator"};
    for (int c = 0; c < titles.size(); ++c)
        put(s, 1, c + 1, titles[c], st.header[0]);
    put(s, 2, 1, QStringLiteral("%NRCRT"), st.body);
    put(s, 2, 2, QStringLiteral("#DATAL"), st.bodyDate);
    put(s, 2, 3, QStringLiteral("#ORA"), st.body);
    put(s, 2, 4, QStringLiteral("#ACTIUNE"), st.bodyText);
    put(s, 2, 5, QStringLiteral("#UTILIZATOR"), st.bodyText);
    s.setText(2, 6, QStringLiteral("#DBF"));
    return wb;
}

// Same layout as historyExport with eight titles, so the marker moves to column 9. Titles, pattern
// cells and widths match by position only, so a column has to be inserted in all three.
Workbook termsExport()
{
    Workbook wb({QStringLiteral("Termene")});
    Styles st(wb, 1);
    Sheet& s = wb.sheet(0);
    s.setPageSetup(false);
    const QList<int> widths{8, 12, 14, 28, 20, 14, 8, 16, 6};
    for (int c = 0; c < widths.size(); ++c)
        s.setColumnWidth(c + 1, c + 1, widths[c] * 256);
    const QStringList titles{"Nr. crt.", "Nr. cerere", "Data intrarii", "Tip cerere",
                             "Situatie", "Termen",     "Zile",          "Prelungire pana la"};
    for (int c = 0; c < titles.size(); ++c)
        put(s, 1, c + 1, titles[c], st.header[0]);
    put(s, 2, 1, QStringLiteral("%NRCRT"), st.body);
    put(s, 2, 2, QStringLiteral("#NRCERE"), st.bodyNumber);
    put(s, 2, 3, QStringLiteral("#DATACERE"), st.bodyDate);
    put(s, 2, 4, QStringLiteral("#TIPCERE"), st.bodyText);
    put(s, 2, 5, QStringLiteral("#SITUATIE"), st.bodyText);
    put(s, 2, 6, QStringLiteral("#TERMEN"), st.bodyDate);
    put(s, 2, 7, QStringLiteral("#ZILE"), st.bodyNumber);
    put(s, 2, 8, QStringLiteral("#PRELUNGIRE"), st.bodyDate);
    s.setText(2, 9, QStringLiteral("#DBF"));
    return wb;
}

} // namespace xlstemplates
