#pragma once
#include <QHeaderView>
#include <QList>
#include <QPair>
#include <QTableView>
#include <functional>

namespace widgets {

// A column band: a caption drawn above the titles of a run of adjacent columns.
struct GridBand {
    QString caption;
    int firstColumn = 0;
    int lastColumn = 0;
};

// The column titles of a banded grid: bold titles of a fixed height and,
// when bands are set, a second row above them carrying each band's caption
// across its columns. A title click reports the column (sectionClicked).
class BandedHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit BandedHeader(QWidget* parent = nullptr);

    void setBands(const QList<GridBand>& bands);
    const QList<GridBand>& bands() const { return bands_; }
    void setTitleHeight(int pixels);
    int titleHeight() const { return titleHeight_; }
    // The band that covers `column`, or -1.
    int bandOf(int column) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    int bandRowHeight() const { return bands_.isEmpty() ? 0 : titleHeight_; }
    QList<GridBand> bands_;
    int titleHeight_ = 24;
};

// The read-only data grid of the lists: whole-row selection, alternate row
// colours, rows of one fixed height, no row header, a horizontal scroll bar
// only when the columns are wider than the view, and the banded titles.
// The current row follows the model's current row and reports the user's
// moves (currentRowChanged on the selection model).
class BandedGrid : public QTableView {
    Q_OBJECT
public:
    explicit BandedGrid(QWidget* parent = nullptr);

    BandedHeader* bandedHeader() const { return header_; }
    void setRowHeight(int pixels);
    // Sets a column's width and the alignment of its cells.
    void setColumnLayout(int column, int width, Qt::Alignment alignment);
    Qt::Alignment columnAlignment(int column) const;

    // The parts of a cell's text drawn marked (start and length in the
    // text, in UTF-16 code units), asked of every cell painted; none by
    // default. Cleared with an empty function.
    using CellMarks = std::function<QList<QPair<int, int>>(int column, const QString& text)>;
    void setCellMarks(CellMarks marks);

    // Makes `row` current and visible without reporting it as the user's move.
    void showRow(int row);

signals:
    // The user moved to another row (keys, mouse); not emitted by showRow.
    void rowChosen(int row);
    // Enter on a row, and a double click on a row.
    void rowActivated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    BandedHeader* header_;
    QList<Qt::Alignment> alignments_;
    CellMarks marks_;
    bool placing_ = false;
    friend class AlignedCells;
};

} // namespace widgets
