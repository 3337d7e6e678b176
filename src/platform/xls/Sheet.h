#pragma once
// One worksheet of a BIFF8 workbook: the cells it interprets and every other
// record it carries over unchanged.
#include "platform/xls/BiffRecord.h"
#include "platform/xls/RowEdit.h"
#include "platform/xls/XlsString.h"

#include <QHash>
#include <QString>
#include <map>
#include <utility>
#include <vector>

namespace xls {

// A block of cells, rows and columns counted from 0, both ends included.
struct CellRange {
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    bool operator==(const CellRange& o) const { return r1 == o.r1 && c1 == o.c1 && r2 == o.r2 && c2 == o.c2; }
};

class Sheet {
public:
    enum class Kind { Empty, Blank, Number, Text, BoolErr, Formula };
    static constexpr int kMaxRows = 65536;   // what a BIFF8 sheet can hold

    const QString& name() const { return name_; }
    bool isWorksheet() const { return worksheet_; }

    // Rows and columns are counted from 1 in this interface.
    int rowCount() const;      // last row holding a cell or a row format
    int colCount() const;      // last column holding a cell
    Kind kind(int row, int col) const;
    QString text(int row, int col) const;    // numbers with up to 15 digits; formulas by their cached result
    double number(int row, int col) const;   // 0 for what is not a number
    int xf(int row, int col) const;          // the cell's format, 15 (the default) for an empty cell
    QString formulaTokens(int row, int col) const;   // hex of the parsed formula, for diagnostics

    // Writing keeps the cell's format. An empty text leaves a blank cell.
    void setText(int row, int col, const QString& text);
    void setNumber(int row, int col, double value);
    void setInteger(int row, int col, qint64 value) { setNumber(row, col, double(value)); }
    void setXf(int row, int col, int xf);

    // Inserts `copies` copies of rows first..last (heights, formats, cells,
    // merged cells, formulas) at row `at`; what stood at `at` and below moves
    // down. Throws xls::Error, changing nothing, when the sheet would pass 65,536 rows.
    void insertRowCopies(int first, int last, int at, int copies);
    void deleteRows(int first, int count);

    const std::vector<CellRange>& merges() const { return merges_; }
    // For building new sheets: these add to what the sheet already has.
    void addMerge(const CellRange& range);
    void setColumnWidth(int firstCol, int lastCol, int width256);   // 1/256 of a character
    void setRowHeight(int row, int twips);
    // A column's width in 1/256 of a character (the sheet's default where no
    // COLINFO sets it) and a row's height in twips (255 where no ROW sets it).
    int columnWidth(int col) const;
    int rowHeight(int row) const;
    // A4 printing, across the page when `landscape`, scaled to one page wide.
    void setPageSetup(bool landscape);

private:
    friend class Workbook;

    struct Cell {
        quint16 col = 0;
        quint16 xf = 15;
        Kind kind = Kind::Blank;
        double number = 0;
        RichString text;
        QByteArray raw;            // BOOLERR value, or FORMULA data after the cell's format
        QByteArray stringResult;   // STRING record after a formula
        std::vector<Record> extras;   // ARRAY or TABLE record anchored at this cell
    };
    struct Row {
        QByteArray record;   // ROW data; empty when the row has none
        std::vector<Cell> cells;   // sorted by column
    };

    static Sheet parse(const QString& name, std::vector<Record> records, const std::vector<RichString>& sst);
    // Reading, phase by phase: merged ranges, each cell record (with the
    // formula that STRING, ARRAY and TABLE records follow, and the shared
    // formulas met), then the shared formulas written into their cells.
    using SharedFormulas = std::map<std::pair<int, int>, std::pair<QByteArray, QByteArray>>;
    struct CellReading {
        int lastRow = -1, lastCol = -1;
        SharedFormulas shared;   // by the row and column of their first cell: formula, extra data
    };
    void readMerges(const Record& r);
    void readCell(Record& r, const std::vector<RichString>& sst, CellReading& reading);
    void unshareFormulas(const SharedFormulas& shared);
    // The cell at row0, col0 made anew with its format and kind.
    Cell& putCell(int row0, int col0, quint16 xf, Kind kind);
    static Sheet blank(const QString& name, bool selected);
    // Appends the sheet's records; `strings` collects the texts for the SST.
    void write(QByteArray& out, std::vector<RichString>& strings, QHash<QString, quint32>& plain,
               quint32& uses) const;
    // The texts of a workbook's cells as its shared string table gathers them.
    struct StringTable {
        std::vector<RichString>& strings;
        QHash<QString, quint32>& plain; // a text without formatting is stored once
        quint32& uses;
        quint32 add(const RichString& text);
    };
    // The records before the cells, with DIMENSIONS for the cells now held.
    void writeHead(QByteArray& out) const;
    // The ROW records of rows first..end-1, then their cells.
    void writeRowBlock(QByteArray& out, int first, int end, StringTable& sst) const;
    void writeCell(QByteArray& out, int row0, const Cell& c, StringTable& sst) const;
    // The records after the cells, with MERGEDCELLS where they belong.
    void writeTail(QByteArray& out) const;

    Cell* find(int row0, int col0);
    const Cell* find(int row0, int col0) const;
    Cell& cell(int row0, int col0);
    Row& row(int row0);
    // Moves the references of formulas, merged cells and the row-bearing
    // records after the cells; the cells themselves stay where they are.
    void editFormulas(const RowEdit& edit);
    void editTail(const RowEdit& edit);
    int lastRowIndex() const;

    QString name_;
    bool worksheet_ = true;
    std::vector<Record> head_;   // records before the cells (for other substreams: all of them)
    int dimensionsAt_ = -1;      // place of DIMENSIONS in head_
    std::vector<Row> rows_;
    std::vector<Record> tail_;   // records after the cells
    int mergesAt_ = -1;          // place of MERGEDCELLS in tail_
    std::vector<CellRange> merges_;
    std::vector<RowEdit> edits_;   // every row edit since reading, for the workbook's defined names
};

} // namespace xls
