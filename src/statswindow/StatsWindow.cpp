/*
 * Shows the office's figures for a chosen period and type of request as charts and as a table, and
 * exports or prints them. A change in a field leads to refresh(), which works out the period,
 * reads figures_ and lets fill() rebuild both tabs. Export and print take the same figures_, so
 * they give what was last read. The flag filling_ holds refresh() back while the code itself sets
 * fields; it must be cleared before a refresh that is meant to run.
 */
#include "statswindow/StatsWindow.h"

#include "admin/TownHall.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "platform/os/MessagePort.h"
#include "platform/os/PickerPort.h"
#include "platform/os/ReplacingFile.h"
#include "stats/FiguresCsv.h"
#include "stats/FiguresTable.h"
#include "startup/Program.h"
#include "statswindow/StatsCharts.h"
#include "statswindow/StatsReport.h"

#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The values are the positions of the entries in kind_, which are compared and set as plain
// indexes, so both must keep the same order.
enum PeriodKind { Month, Quarter, Year, Range };

// The chosen text itself is passed on as the type to read, and the charts pick a type's look by
// the same spelling.
const QString kTypes[3] = {QStringLiteral("Certificat de urbanism"), QStringLiteral("Autorizatie de construire"),
                           QStringLiteral("Autorizatie de desfiintare")};

// A caption with its mnemonic, naming `buddy` for the keyboard and for a
// screen reader.
QLabel* captionFor(QWidget* buddy, const QString& caption, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    label->setBuddy(buddy);
    // The & only marks the shortcut letter and is removed from the spoken name: "Tip &cerere"
    // becomes "Tip cerere".
    buddy->setAccessibleName(QString(caption).remove(QLatin1Char('&')));
    return label;
}

} // namespace

StatsWindow::StatsWindow(Program& program, admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent), program_(program), townHall_(townHall)
{
    setObjectName(QStringLiteral("SituatieF"));
    setWindowTitle(QStringLiteral("Situatie"));
    setModal(true);
    resize(1240, 940);

    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("PerioadaTip"));
    kind_->addItems({QStringLiteral("Luna"), QStringLiteral("Trimestru"), QStringLiteral("An"),
                     QStringLiteral("Interval")});
    year_ = new QSpinBox(this);
    year_->setObjectName(QStringLiteral("AnSpin"));
    year_->setRange(1900, 2099);
    month_ = new QComboBox(this);
    month_->setObjectName(QStringLiteral("LunaCombo"));
    for (int m = 1; m <= 12; ++m)
        month_->addItem(stats::monthName(m));
    quarter_ = new QComboBox(this);
    quarter_->setObjectName(QStringLiteral("TrimestruCombo"));
    quarter_->addItems({QStringLiteral("I"), QStringLiteral("II"), QStringLiteral("III"), QStringLiteral("IV")});
    from_ = new QDateEdit(this);
    from_->setObjectName(QStringLiteral("DataDeLa"));
    to_ = new QDateEdit(this);
    to_->setObjectName(QStringLiteral("DataPanaLa"));
    for (QDateEdit* d : {from_, to_}) {
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        d->setCalendarPopup(true);
        d->setDateRange(QDate(1900, 1, 1), QDate(2099, 12, 31));
    }
    type_ = new QComboBox(this);
    type_->setObjectName(QStringLiteral("TipCombo"));
    type_->addItem(QStringLiteral("Toate"));
    for (const QString& t : kTypes)
        type_->addItem(t);

    auto* choices = new QHBoxLayout;
    // The letter after each & is its shortcut. Here they are P, N, L, R, D, A and C, and the tabs
    // and buttons below take G, B, E, T and I. No letter is used twice, so a new caption needs a
    // free one.
    const std::pair<QWidget*, const char*> fields[] = {
        {kind_, "&Perioada"}, {year_, "A&n"},         {month_, "&Luna"},      {quarter_, "T&rimestru"},
        {from_, "&De la"},    {to_, "Pana l&a"},      {type_, "Tip &cerere"},
    };
    for (const auto& [w, caption] : fields) {
        choices->addWidget(captionFor(w, QLatin1String(caption), this));
        choices->addWidget(w);
    }
    choices->addStretch();

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SituatieTabs"));
    tabs_->setAccessibleName(QStringLiteral("Situatie"));
    auto* charts = new QWidget(tabs_);
    charts->setObjectName(QStringLiteral("Grafice"));
    auto* grid = new QGridLayout(charts);
    grid->setContentsMargins(2, 2, 2, 2);
    for (int c = 0; c < statscharts::kChartCount; ++c) {
        auto* view = new QChartView(charts);
        view->setObjectName(QLatin1String(statscharts::viewName(statscharts::Chart(c))));
        view->setRenderHint(QPainter::Antialiasing);
        view->setFocusPolicy(Qt::NoFocus);
        // Stored by the chart's index, which is how fill() finds the view for each chart; the
        // places in the grid are set separately below.
        views_[c] = view;
    }
    grid->addWidget(views_[statscharts::Registered], 0, 0, 1, 2);
    grid->addWidget(views_[statscharts::States], 1, 0);
    grid->addWidget(views_[statscharts::Streets], 1, 1);
    grid->addWidget(views_[statscharts::Days], 2, 0);
    grid->addWidget(views_[statscharts::Fees], 2, 1);
    tabs_->addTab(charts, QStringLiteral("&Grafice"));
    table_ = new QTableWidget(tabs_);
    table_->setObjectName(QStringLiteral("TabelCifre"));
    table_->setAccessibleName(QStringLiteral("Tabel"));
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Titles and column captions are ordinary cells, because several tables with different headers
    // share this one widget.
    table_->horizontalHeader()->hide();
    tabs_->addTab(table_, QStringLiteral("Ta&bel"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    exportButton_ = buttons->addButton(QStringLiteral("&Export"), QDialogButtonBox::ActionRole);
    exportButton_->setObjectName(QStringLiteral("ExportBut"));
    printButton_ = buttons->addButton(QStringLiteral("&Tipareste"), QDialogButtonBox::ActionRole);
    printButton_->setObjectName(QStringLiteral("TiparesteBut"));
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("InchideBut"));
    close->setText(QStringLiteral("&Inchide"));
    for (QPushButton* b : {exportButton_, printButton_, close}) {
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
        // In a dialog, buttons are otherwise pressed by Enter, and Enter in the year or a date
        // field would then start an export.
        b->setAutoDefault(false);
    }
    connect(exportButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &StatsWindow::exportFiles));
    connect(printButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &StatsWindow::printReport));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected only after the fields have their entries and ranges, since filling them emits
    // these same signals and would read figures for a half-built window.
    connect(kind_, &QComboBox::currentIndexChanged, this,
            os::guarded(program_.messages(), this, &StatsWindow::periodKindChanged));
    connect(year_, &QSpinBox::valueChanged, this, os::guarded(program_.messages(), this, &StatsWindow::refresh));
    for (QComboBox* c : {month_, quarter_, type_})
        connect(c, &QComboBox::currentIndexChanged, this, os::guarded(program_.messages(), this, &StatsWindow::refresh));
    for (QDateEdit* d : {from_, to_})
        connect(d, &QDateEdit::dateChanged, this, os::guarded(program_.messages(), this, &StatsWindow::refresh));

    auto* all = new QVBoxLayout(this);
    all->addLayout(choices);
    all->addWidget(tabs_, 1);
    all->addWidget(buttons);
}

void StatsWindow::showStats()
{
    // Opens on the whole current year with all types. The figures are read here, before exec()
    // shows the window and waits until it is closed.
    showPeriod(stats::StatsPeriod::year(program_.clock().today().year()), {});
    tabs_->setCurrentIndex(0);
    kind_->setFocus();
    exec();
}

// Puts a period and a type into the fields, then reads the figures once. The kind is recognised
// from the dates: 01.04.2026 to 30.06.2026 starts a quarter, since (4 - 1) % 3 is 0, and ends
// three months on less a day, so it shows as quarter II. Dates that fit no month, quarter or year
// show as an interval.
void StatsWindow::showPeriod(const stats::StatsPeriod& period, const QString& type)
{
    // Each setter below may emit a change signal; with the flag up refresh() returns at once
    // instead of reading figures for a mix of old and new fields.
    filling_ = true;
    const bool month = period.from.day() == 1 && period.to == period.from.addMonths(1).addDays(-1);
    const bool quarter = period.from.day() == 1 && (period.from.month() - 1) % 3 == 0 &&
                         period.to == period.from.addMonths(3).addDays(-1);
    const bool year = period.from == QDate(period.from.year(), 1, 1) && period.to == QDate(period.from.year(), 12, 31);
    kind_->setCurrentIndex(year ? Year : month ? Month : quarter ? Quarter : Range);
    year_->setValue(period.from.year());
    month_->setCurrentIndex(period.from.month() - 1);
    quarter_->setCurrentIndex((period.from.month() - 1) / 3);
    from_->setDate(period.from);
    to_->setDate(period.to);
    // findText() gives -1 for a type not in the list, and the choice then falls back to entry 0,
    // all types.
    const int t = type.isEmpty() ? 0 : type_->findText(type);
    type_->setCurrentIndex(t < 0 ? 0 : t);
    filling_ = false;
    // Called directly, as the signals above were held back and none comes at all when the kind
    // stays the same.
    periodKindChanged();
}

void StatsWindow::periodKindChanged()
{
    // Leaves enabled only the fields that define this kind of period. The year stays on for a
    // month and a quarter, which need it too; the dates can be edited only for an interval.
    const int kind = kind_->currentIndex();
    year_->setEnabled(kind != Range);
    month_->setEnabled(kind == Month);
    quarter_->setEnabled(kind == Quarter);
    from_->setEnabled(kind == Range);
    to_->setEnabled(kind == Range);
    refresh();
}

stats::StatsPeriod StatsWindow::chosenPeriod() const
{
    switch (kind_->currentIndex()) {
    case Month:
        // The lists count from 0 and the periods from 1, so entry 0 is January, and likewise the
        // first quarter below.
        return stats::StatsPeriod::month(year_->value(), month_->currentIndex() + 1);
    case Quarter:
        return stats::StatsPeriod::quarter(year_->value(), quarter_->currentIndex() + 1);
    case Year:
        return stats::StatsPeriod::year(year_->value());
    default:
        // The two dates are taken as they stand and may be in the wrong order; refresh() checks
        // them.
        return {from_->date(), to_->date()};
    }
}

void StatsWindow::refresh()
{
    if (filling_)
        return;
    const stats::StatsPeriod period = chosenPeriod();
    // Only an interval can fail here, when it ends before it starts. figures_ and both tabs then
    // keep the last good period, and so do export and print.
    if (!period.isValid()) {
        program_.messages().warningBalloon(QStringLiteral("Data de inceput este dupa data de sfarsit!"), to_);
        return;
    }
    if (kind_->currentIndex() != Range) {
        // The dates show what the month, quarter or year covers.
        filling_ = true;
        // setDate() emits dateChanged, which would call refresh() again from inside itself if the
        // flag were not up.
        from_->setDate(period.from);
        to_->setDate(period.to);
        filling_ = false;
    }
    // Entry 0 is "Toate" and becomes an empty text, which stands for all types throughout the
    // charts and the report.
    const QString type = type_->currentIndex() > 0 ? type_->currentText() : QString();
    figures_ = stats::readOfficeFigures(program_, townHall_.terms(), program_.clock().today(), period, type);
    fill();
}

void StatsWindow::fill()
{
    for (int c = 0; c < statscharts::kChartCount; ++c) {
        std::unique_ptr<QChart> chart = statscharts::build(statscharts::Chart(c), figures_);
        views_[c]->setAccessibleName(chart->title());
        // setChart() takes over the new chart but hands the old one back to the caller, so it is
        // deleted here, after the view has let go of it. Without this each refresh would leave
        // five charts behind.
        QChart* old = views_[c]->chart();
        views_[c]->setChart(chart.release());
        delete old;
    }

    // The tables one under the other, each under its title row.
    const std::vector<stats::FiguresTable> tables = stats::figuresTables(figures_);
    int rows = 0;
    int columns = 0;
    for (const stats::FiguresTable& t : tables) {
        // The 3 are the title, the header and an empty row after the table. Tables of 12 and 4
        // rows need 15 + 7 = 22 rows. The loops below must step r by the same amount, or the last
        // cells fall outside the widget.
        rows += 3 + int(t.rows.size());
        columns = std::max(columns, int(t.header.size()));
    }
    // Deletes the cells of the previous figures, so nothing of a longer old table stays under a
    // shorter new one.
    table_->clear();
    table_->setRowCount(rows);
    table_->setColumnCount(columns);
    int r = 0;
    // The widget owns the item once it is set. Numbers go to the right so that their digits line
    // up.
    auto put = [&](int row, int column, const QString& text, bool bold, bool number) {
        auto* item = new QTableWidgetItem(text);
        if (bold) {
            QFont f = item->font();
            f.setBold(true);
            item->setFont(f);
        }
        item->setTextAlignment((number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        table_->setItem(row, column, item);
    };
    for (const stats::FiguresTable& t : tables) {
        put(r++, 0, t.title, true, false);
        for (int c = 0; c < t.header.size(); ++c)
            put(r, c, t.header[c], true, c > 0);
        ++r;
        for (const QStringList& row : t.rows) {
            for (int c = 0; c < row.size(); ++c)
                put(r, c, row[c], false, c > 0);
            ++r;
        }
        ++r;
    }
    table_->setColumnWidth(0, 300);
    for (int c = 1; c < columns; ++c)
        table_->setColumnWidth(c, 98);
}

StatsReport::Heading StatsWindow::heading() const
{
    // Put together anew for each export or print, so the footer carries the time the report was
    // made and not the time the window was opened.
    return {StatsReport::townHallLine(townHall_.data().primaria, townHall_.countyName()), program_.currentUser,
            program_.clock().now()};
}

void StatsWindow::exportFiles()
{
    // Never the temporary folder: it is emptied when the program ends.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::homePath();
    // For the year 2026 this proposes Situatie_20260101_20261231.pdf. The dates come from
    // figures_, so the name fits the contents even if the fields now hold an interval that was
    // refused.
    const QString proposed = folder + QStringLiteral("/Situatie_%1_%2.pdf")
                                          .arg(figures_.period.from.toString(QStringLiteral("yyyyMMdd")),
                                               figures_.period.to.toString(QStringLiteral("yyyyMMdd")));
    QString chosen = program_.pickers().chooseSaveFile(this, QStringLiteral("Export situatie"),
                                                       QStringLiteral("Document PDF (*.pdf)"), proposed);
    if (chosen.isEmpty())
        return;
    // The ending is cut off in any case, ".PDF" too, to get the base the three files share. A name
    // typed without it is used whole.
    if (chosen.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        chosen.chop(4);

    // Every file made before any is written, so a failure in the making
    // leaves nothing half done.
    const StatsReport report(figures_, heading());
    const std::pair<QString, QByteArray> files[] = {
        {chosen + QStringLiteral(".pdf"), report.pdf()},
        {chosen + QStringLiteral(".png"), report.png()},
        {chosen + QStringLiteral(".csv"), stats::figuresCsv(figures_)},
    };
    // Written in the order PDF, PNG, CSV. The first error ends the loop by an exception, which
    // leaves through the os::guarded wrapper of the button's slot, so the message below appears
    // only when all three are written.
    for (const auto& [path, bytes] : files)
        if (const QString error = os::ReplacingFile::writeWhole(path, bytes); !error.isEmpty())
            throw os::Failure(QStringLiteral("Nu pot scrie %1: %2").arg(QDir::toNativeSeparators(path), error));
    program_.messages().mesaj(QStringLiteral("Situatie"),
                              QStringLiteral("Situatia a fost scrisa in:\n%1\n%2\n%3")
                                  .arg(files[0].first, files[1].first, files[2].first),
                              msg::Information, msg::OK);
}

void StatsWindow::printReport()
{
    QPrinter printer(QPrinter::HighResolution);
    // Set before the dialog so that it opens on A4. The report reads the page size from the
    // printer afterwards, so a change made in the dialog is followed.
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setDocName(QStringLiteral("Situatie"));
    QPrintDialog dialog(&printer, this);
    dialog.setObjectName(QStringLiteral("TiparireDialog"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The temporary report only refers to figures_, which belongs to the window and outlasts the
    // painting.
    StatsReport(figures_, heading()).paint(printer);
}
