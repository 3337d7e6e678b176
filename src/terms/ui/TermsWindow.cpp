/*
 * Shows the term lists in a modal dialog of four tables, one per tab. showTerms reads the lists
 * for today's date and passes them to showLists, which gathers pointers to the rows of each tab
 * and lets fillTable turn them into cells; then the dialog runs until it is closed. The cells
 * carry their own text and sort key, so the lists need to live only until showLists returns.
 */
#include "terms/ui/TermsWindow.h"

#include "admin/TownHall.h"
#include "platform/os/ClockPort.h"
#include "startup/Program.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using terms::TermList;

const QString kDate = QStringLiteral("dd.MM.yyyy");

// Light backgrounds under black text: each pair is well above the 4.5:1
// contrast that WCAG AA asks of body text.
QColor urgency(qint64 daysLeft)
{
    // A term that falls today has 0 days left and is amber, as is one 7 days off; 8 days is green.
    if (daysLeft < 0)
        return QColor(0xF4, 0xCC, 0xCC); // over: light red
    if (daysLeft <= 7)
        return QColor(0xFF, 0xE8, 0xA8); // within a week: light amber
    return QColor(0xDF, 0xF0, 0xD8); // later: light green
}

// A cell shown as text and sorted by its value (dates and numbers in their order).
class Cell : public QTableWidgetItem {
public:
    Cell(const QString& text, QVariant key) : QTableWidgetItem(text), key_(std::move(key))
    {
        setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    }
    bool operator<(const QTableWidgetItem& other) const override
    {
        // Comparing the keys puts 9 before 10 and 31.01.2024 before 01.02.2024, which comparing
        // the texts would not.
        const auto* o = dynamic_cast<const Cell*>(&other);
        return o ? QVariant::compare(key_, o->key_) == QPartialOrdering::Less : QTableWidgetItem::operator<(other);
    }

private:
    QVariant key_;
};

// An invalid date shows an empty text and has key 0, so it sorts before present-day dates.
Cell* dateCell(const QDate& d) { return new Cell(d.toString(kDate), d.isValid() ? d.toJulianDay() : 0); }

} // namespace

TermsWindow::TermsWindow(Program& program, admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent), program_(program), townHall_(townHall)
{
    setObjectName(QStringLiteral("TermeneF"));
    setWindowTitle(QStringLiteral("Termene"));
    setModal(true);
    resize(900, 520);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("TermeneTabs"));
    static const char* const kNames[4] = {"Depasite", "Scadente", "Expira", "Lucrari"};
    for (int i = 0; i < 4; ++i) {
        auto* t = new QTableWidget(tabs_);
        t->setObjectName(QLatin1String(kNames[i]));
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
        t->setSelectionMode(QAbstractItemView::SingleSelection);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSortingEnabled(true);
        t->verticalHeader()->hide();
        t->horizontalHeader()->setStretchLastSection(true);
        tables_[i] = t;
        // The tab text stays empty until showLists sets the caption and count.
        tabs_->addTab(t, QString());
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("InchideBut"));
    close->setText(QStringLiteral("&Inchide"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* all = new QVBoxLayout(this);
    all->addWidget(tabs_);
    all->addWidget(buttons);
}

void TermsWindow::showTerms()
{
    showLists(readTermLists(program_, townHall_.terms(), program_.clock().today()));
    exec();
}

void TermsWindow::showLists(const TermLists& lists)
{
    // The pointers lead into `lists`, so they must not outlive this call.
    auto pointers = [&](std::initializer_list<TermList> which) {
        std::vector<const TermRow*> rows;
        for (TermList l : which)
            for (const TermRow& r : lists.of(l))
                rows.push_back(&r);
        return rows;
    };
    const std::vector<const TermRow*> tabRows[4] = {
        pointers({TermList::Late}),
        pointers({TermList::Due}),
        pointers({TermList::Expiring}),
        pointers({TermList::NotStarted, TermList::WorksLate}),
    };
    static const char* const kCaptions[4] = {"Cereri depasite", "Cereri scadente", "Acte care expira",
                                             "Lucrari de verificat"};
    for (int i = 0; i < 4; ++i) {
        // Tab 2 holds the expiring documents, the one list whose entries carry an extension day.
        fillTable(tables_[i], tabRows[i], i == 2);
        tabs_->setTabText(i, QStringLiteral("%1 (%2)").arg(QLatin1String(kCaptions[i])).arg(tabRows[i].size()));
    }
}

void TermsWindow::fillTable(QTableWidget* table, const std::vector<const TermRow*>& rows, bool extension)
{
    QStringList headers = {QStringLiteral("Nr. cerere"), QStringLiteral("Data intrarii"), QStringLiteral("Tip cerere"),
                           QStringLiteral("Situatie"),   QStringLiteral("Termen"),        QStringLiteral("Zile")};
    if (extension)
        headers << QStringLiteral("Prelungire pana la");
    // Sorting must be off while filling: otherwise a row could move as soon as its cell in the
    // sorted column is set, and the next cells would land in another row.
    table->setSortingEnabled(false);
    table->clear();
    table->setColumnCount(int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    table->setRowCount(int(rows.size()));
    // Indexed by the TermList value, so the texts must stay in the order of that enumeration.
    static const char* const kStanding[terms::kTermListCount] = {"termen depasit", "scadenta", "expira",
                                                                 "lucrari neincepute", "lucrari depasite"};
    for (int i = 0; i < int(rows.size()); ++i) {
        const TermRow& r = *rows[size_t(i)];
        // Without the extension column the seventh cell is null, and the loop below stops at the
        // header count before reaching it.
        Cell* cells[7] = {
            new Cell(QString::number(r.nrcere), r.nrcere),
            dateCell(r.datacere),
            new Cell(r.tipcere, r.tipcere),
            new Cell(QLatin1String(kStanding[int(r.entry.list)]), int(r.entry.list)),
            dateCell(r.entry.term),
            new Cell(QString::number(r.entry.daysLeft), r.entry.daysLeft),
            extension ? dateCell(r.entry.extensionBy) : nullptr,
        };
        const QColor back = urgency(r.entry.daysLeft);
        for (int c = 0; c < int(headers.size()); ++c) {
            cells[c]->setBackground(back);
            cells[c]->setForeground(Qt::black);
            // UserRole keeps the request's id on the row's cells, so it moves with them when the
            // table is sorted.
            cells[c]->setData(Qt::UserRole, r.idcerere);
            // setItem hands the cell over to the table, which deletes it on the next clear().
            table->setItem(i, c, cells[c]);
        }
    }
    table->setSortingEnabled(true);
    // Column 4 is the term, so the oldest deadline comes first.
    table->sortByColumn(4, Qt::AscendingOrder);
    table->resizeColumnsToContents();
}
