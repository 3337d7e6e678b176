/*
 * Lays out the figures once, in units of a page 1000 wide, and paints that layout on a PDF, a
 * printer or an image. The public methods prepare a device and pass paintPages() its size and a
 * way to turn the page. paintPages() draws the heading and the charts on the first page, then lets
 * the tables run over the following ones, signing each page before leaving it. The figures are
 * held by reference, so they must outlive the report and stay unchanged while it paints.
 */
#include "statswindow/StatsReport.h"

#include "stats/FiguresTable.h"
#include "statswindow/StatsCharts.h"
#include "statswindow/StatsPalette.h"

#include <QBuffer>
#include <QGraphicsScene>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr double kWidth = 1000; // the page's width in layout units
constexpr double kMargin = 45;
constexpr double kFooter = 40; // room kept at the bottom for the signature line

QFont sized(int pixels, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(bold);
    // Without shaping there is no "fi" ligature, so the PDF's text reads
    // (and is found) as typed: "Certificat", not "Certi\ufb01cat".
    f.setStyleStrategy(QFont::PreferNoShaping);
    return f;
}

} // namespace

StatsReport::StatsReport(const stats::OfficeFigures& figures, Heading heading)
    : figures_(figures), heading_(std::move(heading))
{
}

QString StatsReport::townHallLine(const QString& primaria, const QString& county)
{
    QString line = QStringLiteral("Primaria");
    // An empty or blank part is left out together with its separator, so without a town and a
    // county the line is just "Primaria".
    if (!primaria.trimmed().isEmpty())
        line += QLatin1Char(' ') + primaria.trimmed();
    if (!county.trimmed().isEmpty())
        line += QStringLiteral(", judetul ") + county.trimmed();
    return line;
}

QString StatsReport::title() const { return QStringLiteral("Situatia compartimentului de urbanism"); }

QString StatsReport::periodLine() const
{
    return QStringLiteral("Perioada: %1 \u00b7 Tip cerere: %2")
        .arg(figures_.period.text(), figures_.type.isEmpty() ? QStringLiteral("toate") : figures_.type);
}

QByteArray StatsReport::pdf() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block makes the painter end first and the writer after it, which is when the
        // end of the PDF reaches the buffer. Returning the bytes from inside the block would give
        // an incomplete file.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(300);
        writer.setTitle(title());
        QPainter painter(&writer);
        // The size is read only now because page size, margins and resolution all change it. A4
        // without margins at 300 dots per inch is about 2480 wide, a scale of 2.48.
        paintPages(painter, writer.width(), writer.height(), [&] { writer.newPage(); }, false);
    }
    return bytes;
}

QByteArray StatsReport::png() const
{
    // A4 at 150 dots per inch.
    QImage image(1240, 1754, QImage::Format_RGB32);
    // 150 dots per inch / 0.0254 metres per inch = 5905.5, rounded up. It tells a reader of the
    // image its size on paper and does not change the pixels.
    image.setDotsPerMeterX(5906);
    image.setDotsPerMeterY(5906);
    // A new QImage holds undefined pixels, so the page is painted white before anything else.
    image.fill(statspalette::kPage);
    {
        // The painter has to be finished before the image is saved, hence the block.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        // The page turn can be empty: with firstOnly set, paintPages() returns before it would
        // turn.
        paintPages(painter, image.width(), image.height(), [] {}, true);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void StatsReport::paint(QPagedPaintDevice& device) const
{
    QPainter painter(&device);
    paintPages(painter, device.width(), device.height(), [&] { device.newPage(); }, false);
}

void StatsReport::paintPages(QPainter& painter, int deviceWidth, int deviceHeight,
                             const std::function<void()>& newPage, bool firstOnly) const
{
    // Only the width sets the scale; the height in units follows from it. An image of 1240 by 1754
    // gives 1.24 and a page about 1414.5 units high.
    const double scale = deviceWidth / kWidth;
    const double height = deviceHeight / scale;
    int page = 1;
    auto begin = [&] {
        // scale() multiplies the transform already set, so without the reset a second call would
        // scale the page twice.
        painter.resetTransform();
        painter.scale(scale, scale);
        painter.setPen(statspalette::kText);
    };
    // Reads the page number when called, so it must run before the number goes up.
    auto footer = [&] {
        painter.setFont(sized(11));
        painter.setPen(statspalette::kText);
        const QString line = QStringLiteral("Intocmit la %1 de %2 \u00b7 pagina %3")
                                 .arg(heading_.madeAt.toString(QStringLiteral("dd.MM.yyyy hh:mm")),
                                      heading_.user.isEmpty() ? QStringLiteral("-") : heading_.user)
                                 .arg(page);
        painter.drawText(QRectF(kMargin, height - kFooter, kWidth - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
                         line);
    };
    // Signs the page being left, turns, counts, and sets up the new page. It does not move y, so
    // each caller puts it back to the top margin.
    auto turn = [&] {
        footer();
        newPage();
        ++page;
        begin();
    };

    begin();
    double y = kMargin;
    painter.setFont(sized(22, true));
    painter.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 30), Qt::AlignLeft | Qt::AlignVCenter, title());
    y += 32;
    painter.setFont(sized(14));
    painter.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter,
                     heading_.townHall);
    y += 22;
    painter.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 20), Qt::AlignLeft | Qt::AlignVCenter, periodLine());
    y += 30;
    // The heading lines have moved y from 45 to 129 by now; the charts take what is left down to
    // 10 units above the footer.
    paintCharts(painter, y, height - kFooter - 10);
    if (firstOnly) {
        footer();
        return;
    }
    turn();

    // The tables, as many pages as they take: a table's rows go on while
    // they fit, and its header is repeated on the next page.
    const double bottom = height - kFooter - 10;
    const double row = 19;
    y = kMargin;
    for (const stats::FiguresTable& table : stats::figuresTables(figures_)) {
        // A table starts here only if 57 units are free, so a title is not left alone at the foot
        // of a page.
        if (y + 3 * row > bottom) {
            turn();
            y = kMargin;
        }
        painter.setFont(sized(15, true));
        painter.drawText(QRectF(kMargin, y, kWidth - 2 * kMargin, 22), Qt::AlignLeft | Qt::AlignVCenter, table.title);
        y += 26;
        const QFont cell = sized(11);
        const QFont head = sized(11, true);
        const QFontMetricsF fm(head);
        const int columns = int(table.header.size());
        // The first column as wide as its longest text; the others share the rest.
        double first = fm.horizontalAdvance(table.header.value(0)) + 12;
        const QFontMetricsF cm(cell);
        for (const QStringList& r : table.rows)
            first = std::max(first, cm.horizontalAdvance(r.value(0)) + 12);
        // The limit keeps room for the numbers: with 13 columns and a first one of 300, the others
        // get (910 - 300) / 12, about 51 units each.
        first = std::min(first, 300.0);
        // A list of two columns stays narrow, its numbers beside their names.
        const double rest = columns > 2 ? (kWidth - 2 * kMargin - first) / (columns - 1) : 110;
        // A header that does not fit its column goes on two lines.
        bool tall = false;
        for (int c = 1; c < columns; ++c)
            tall = tall || fm.horizontalAdvance(table.header.value(c)) > rest - 8;
        // Draws one row at y and moves y below it. A header with a caption too wide for its column
        // is 2 * 19 - 4 = 34 high instead of 19. value() gives an empty text for a missing cell,
        // so a short row still gets all its boxes.
        auto drawRow = [&](const QStringList& cells, bool header) {
            painter.setFont(header ? head : cell);
            const double h = header && tall ? 2 * row - 4 : row;
            double x = kMargin;
            for (int c = 0; c < columns; ++c) {
                const double w = c == 0 ? first : rest;
                const QRectF box(x, y, w, h);
                painter.setPen(statspalette::kGrid);
                painter.drawRect(box);
                painter.setPen(statspalette::kText);
                const Qt::Alignment align = (c == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
                if (header)
                    painter.drawText(box.adjusted(4, 0, -4, 0), int(align) | Qt::TextWordWrap, cells.value(c));
                else
                    painter.drawText(box.adjusted(4, 0, -4, 0), align,
                                     cm.elidedText(cells.value(c), Qt::ElideRight, w - 8));
                x += w;
            }
            y += h;
        };
        drawRow(table.header, true);
        for (const QStringList& r : table.rows) {
            // Checked before drawing, so a row is never split between pages.
            if (y + row > bottom) {
                turn();
                y = kMargin;
                drawRow(table.header, true);
            }
            drawRow(r, false);
        }
        y += 20;
    }
    // turn() signs only the pages it leaves, so the last one is signed here.
    footer();
}

void StatsReport::paintCharts(QPainter& painter, double top, double bottom) const
{
    using namespace statscharts;
    const double gap = 12;
    const double width = kWidth - 2 * kMargin;
    const double half = (width - gap) / 2;
    const double rowHeight = (bottom - top - 2 * gap) / 3;
    // Indexed by the Chart enum, not by the place on the page: the first row holds Registered, the
    // second States and Streets, the third Days and Fees. A new chart needs a rectangle at its own
    // index.
    const QRectF places[kChartCount] = {
        {kMargin, top, width, rowHeight},
        {kMargin, top + rowHeight + gap, half, rowHeight},
        {kMargin, top + 2 * (rowHeight + gap), half, rowHeight},
        {kMargin + half + gap, top + 2 * (rowHeight + gap), half, rowHeight},
        {kMargin + half + gap, top + rowHeight + gap, half, rowHeight},
    };
    for (int c = 0; c < kChartCount; ++c) {
        // A scene for each chart, so that only this chart is rendered; it goes at the end of the
        // round and takes the chart with it.
        QGraphicsScene scene;
        QChart* chart = build(Chart(c), figures_).release();
        scene.addItem(chart); // the scene owns it from here
        chart->resize(places[c].size());
        // render() keeps the proportions of its source, so the scene is given exactly the size of
        // the target and fills it without a strip left empty.
        scene.setSceneRect(QRectF(QPointF(0, 0), places[c].size()));
        scene.render(&painter, places[c], scene.sceneRect());
    }
}
