/*
 * Draws a table whose header can carry a row of captions over runs of columns, and whose cells can
 * have parts of their text marked. The grid owns both helpers: the header paints titles and bands,
 * while the delegate asks the grid for each cell's alignment and marks at paint time. Setters
 * therefore only store values and ask for a repaint or a new layout. Row changes pass through
 * currentChanged, where the placing_ flag, raised by showRow, keeps the program's own moves from
 * being emitted as rowChosen.
 */
#include "platform/widgets/BandedGrid.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QStyledItemDelegate>

namespace widgets {

BandedHeader::BandedHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    QFont bold = font();
    bold.setBold(true);
    setFont(bold);
    setSectionsClickable(true);
    setHighlightSections(false);
    setSectionResizeMode(QHeaderView::Interactive);
    setDefaultAlignment(Qt::AlignCenter);
}

void BandedHeader::setBands(const QList<GridBand>& bands)
{
    bands_ = bands;
    // The first band adds a row and an empty list removes it, so the height must be asked for
    // again; a repaint alone would keep the old one.
    updateGeometry();
    viewport()->update();
}

void BandedHeader::setTitleHeight(int pixels)
{
    titleHeight_ = pixels;
    updateGeometry();
    viewport()->update();
}

int BandedHeader::bandOf(int column) const
{
    // Both ends of a band belong to it. Where bands overlap, the earlier one in the list wins.
    for (int i = 0; i < bands_.size(); ++i)
        if (column >= bands_[i].firstColumn && column <= bands_[i].lastColumn)
            return i;
    return -1;
}

QSize BandedHeader::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    // With a title height of 24 the header is 24 pixels high without bands and 48 with them. The
    // width stays Qt's.
    s.setHeight(titleHeight_ + bandRowHeight());
    return s;
}

void BandedHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    // A banded column's title sits in the lower row; the others span both.
    QRect title = rect;
    if (bandOf(logicalIndex) >= 0)
        title.setTop(rect.top() + bandRowHeight());
    QHeaderView::paintSection(painter, title, logicalIndex);
}

void BandedHeader::paintEvent(QPaintEvent* event)
{
    // The sections go first, since the captions are painted over the upper row that banded titles
    // leave free.
    QHeaderView::paintEvent(event);
    if (bands_.isEmpty() || !model())
        return;
    QPainter painter(viewport());
    for (const GridBand& band : bands_) {
        // Bands may be set before the model has all their columns; such a band is skipped until
        // both its ends exist.
        if (band.firstColumn >= count() || band.lastColumn >= count())
            continue;
        // Viewport positions already include the horizontal scrolling, so a caption moves with its
        // columns. A last column at 150 that is 60 wide puts the right edge at 210.
        const int left = sectionViewportPosition(band.firstColumn);
        const int right = sectionViewportPosition(band.lastColumn) + sectionSize(band.lastColumn);
        const QRect r(left, 0, right - left, bandRowHeight());
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = band.firstColumn;
        opt.text = band.caption;
        opt.textAlignment = Qt::AlignCenter;
        opt.position = QStyleOptionHeader::Middle;
        style()->drawControl(QStyle::CE_Header, &opt, &painter, this);
    }
}

// Aligns each column's cells as the grid was told, and draws the marked
// parts of a cell's text dark on yellow, selected or not.
class AlignedCells : public QStyledItemDelegate {
public:
    explicit AlignedCells(BandedGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        initStyleOption(&opt, index);
        // The marks are asked for the text as displayed, after initStyleOption has filled it in,
        // so their offsets count from the start of that text.
        const QList<QPair<int, int>> marks =
            grid_->marks_ && !opt.text.isEmpty() ? grid_->marks_(index.column(), opt.text) : QList<QPair<int, int>>();
        if (marks.isEmpty()) {
            // The untouched option is enough here: the base class calls initStyleOption again,
            // which sets the alignment.
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        const QString text = opt.text;
        // With the text emptied, the style draws only the background, selection and the like. The
        // text is then drawn below by hand, where the marks can be placed on it.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Where the style would have written the text, the same way.
        QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget);
        // Qt's common style insets an item's text by this same margin, so marked and unmarked
        // cells line up.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        area.adjust(margin, 0, -margin, 0);
        const QFontMetrics metrics(opt.font);
        const QString shown = metrics.elidedText(text, opt.textElideMode, area.width());
        const int width = metrics.horizontalAdvance(shown);
        int x = area.left();
        // QRect::right() is the last pixel inside, hence the + 1. An area from 10 to 109 and a
        // text 30 wide give x = 80, and the text ends on pixel 109.
        if (opt.displayAlignment & Qt::AlignRight)
            x = area.right() + 1 - width;
        else if (opt.displayAlignment & Qt::AlignHCenter)
            x = area.left() + (area.width() - width) / 2;
        const bool selected = opt.state & QStyle::State_Selected;
        painter->save();
        painter->setFont(opt.font);
        painter->setPen(opt.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(QRect(x, area.top(), width, area.height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        // An elided text keeps its beginning: a mark past it is cut there.
        const int kept = shown == text ? int(text.size()) : int(shown.size()) - 1;
        for (const auto& [start, length] : marks) {
            // Empty marks, and those starting outside the kept text, are dropped; the ellipsis
            // itself is never marked.
            if (start < 0 || length <= 0 || start >= kept)
                continue;
            // Cuts the mark at the kept text: with 7 characters kept, a mark at 5 of length 4
            // covers 2.
            const QString part = shown.mid(start, std::min(length, kept - start));
            // The box starts after the width of the text before the mark, so the dark copy lands
            // on the characters already drawn.
            const QRect box(x + metrics.horizontalAdvance(shown.left(start)), area.top() + 1,
                            metrics.horizontalAdvance(part), area.height() - 2);
            painter->fillRect(box, QColor(0xFF, 0xE0, 0x40));
            painter->setPen(Qt::black);
            painter->drawText(box, Qt::AlignLeft | Qt::AlignVCenter, part);
        }
        painter->restore();
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // Replaces the alignment the model may have given; the grid's column layout decides.
        option->displayAlignment = grid_->columnAlignment(index.column()) | Qt::AlignVCenter;
    }
private:
    BandedGrid* grid_;
};

BandedGrid::BandedGrid(QWidget* parent) : QTableView(parent), header_(new BandedHeader(this))
{
    setHorizontalHeader(header_);
    setItemDelegate(new AlignedCells(this));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAlternatingRowColors(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWordWrap(false);
    // Tab leaves the grid for the next widget instead of walking through the cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setRowHeight(18);
}

void BandedGrid::setCellMarks(CellMarks marks)
{
    marks_ = std::move(marks);
    viewport()->update();
}

void BandedGrid::setRowHeight(int pixels)
{
    // The minimum goes down first, so that the style's own minimum does not stand above a small
    // height such as 18.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(pixels);
}

void BandedGrid::setColumnLayout(int column, int width, Qt::Alignment alignment)
{
    // Columns may be set in any order: setting column 2 first adds three entries, and 0 and 1 stay
    // left-aligned until their turn. The column must not be negative.
    while (alignments_.size() <= column)
        alignments_.append(Qt::AlignLeft);
    alignments_[column] = alignment;
    setColumnWidth(column, width);
}

Qt::Alignment BandedGrid::columnAlignment(int column) const
{
    return column >= 0 && column < alignments_.size() ? alignments_[column] : Qt::Alignment(Qt::AlignLeft);
}

void BandedGrid::showRow(int row)
{
    // A row that does not exist, such as -1, leaves the grid with no selection and no current row.
    if (!model() || row < 0 || row >= model()->rowCount()) {
        placing_ = true;
        if (selectionModel())
            selectionModel()->clear();
        placing_ = false;
        return;
    }
    placing_ = true;
    // Keeps the current column, so the view does not jump sideways; with no current cell the
    // column is -1 and becomes 0.
    const int column = std::max(0, currentIndex().column());
    setCurrentIndex(model()->index(row, column));
    scrollTo(model()->index(row, column));
    placing_ = false;
}

void BandedGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // A move between cells of one row is not reported. A first choice is, as an invalid previous
    // index has row -1.
    if (!placing_ && current.isValid() && current.row() != previous.row())
        emit rowChosen(current.row());
}

void BandedGrid::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        emit rowActivated();
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void BandedGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTableView::mouseDoubleClickEvent(event);
    // A double click on the empty space beside or below the rows activates nothing.
    if (indexAt(event->position().toPoint()).isValid())
        emit rowActivated();
}

} // namespace widgets
