/*
 * Shows the term lists in four tabs and acts on them: changing the selected request, opening its
 * document or exporting the shown tab. showTerms reads the lists through readLists and showLists,
 * then runs the dialog; the first two actions find their request with shownRow. lists_ owns the
 * rows while the models hold pointers into it, so replacing lists_ obliges showLists to give the
 * models new rows at once. A saved change, or a request found gone, reads the lists again and sets
 * changed_, which showTerms returns to its caller.
 */
#include "termswindow/TermsWindow.h"

#include "admin/TownHall.h"
#include "database/Schema.h"
#include "documents/DocumentIssuer.h"
#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "platform/xls/Sheet.h"
#include "reports/ExportRows.h"
#include "reports/TemplateExporter.h"
#include "requestform/RequestChange.h"
#include "startup/Payloads.h"
#include "startup/Program.h"
#include "termswindow/TermsModel.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using terms::TermList;

// UTZ of one request, for the operator rule of a change; empty when it is gone.
QString operatorOf(const Program& program, qint64 id)
{
    db::Query q(program.engine());
    q.sql = QStringList{QStringLiteral("SELECT UTZ"),
                        QStringLiteral("FROM ") + quotedTable(tableFile(program, QStringLiteral("Cereri"))),
                        QStringLiteral("WHERE IDCERERE=?")};
    q.params = {id};
    q.open();
    q.first();
    return q.eof() ? QString() : q.fieldByName(QStringLiteral("UTZ")).asString();
}

// Must match the Term column of TermsModel, as showLists sorts by it.
constexpr int kTermColumn = 4;
const char* const kCaptions[4] = {"Cereri depasite", "Cereri scadente", "Acte care expira", "Lucrari de verificat"};

// The rows of one tab as the report template reads them; dates as day numbers.
class TabRows : public ExportRows {
public:
    // Holds a reference, so the model must outlive this object and must not be reset or sorted
    // during an export. Rows come out in the order shown on screen.
    explicit TabRows(const TermsModel& model) : model_(model) {}
    QStringList fieldNames() const override
    {
        // The positions here are the field numbers value() switches on; both must change together.
        return {"NRCERE", "DATACERE", "TIPCERE", "SITUATIE", "TERMEN", "ZILE", "PRELUNGIRE"};
    }
    int remaining() const override { return model_.rowCount() - at_; }
    void next() override { ++at_; }
    ExportValue value(int field) const override
    {
        // Past the last row this is null, so value() may be called only while remaining() is above
        // 0.
        const TermRow* r = model_.row(at_);
        auto number = [](double n) { return ExportValue{false, {}, n}; };
        auto date = [&](const QDate& d) { return number(d.isValid() ? double(os::dayNumber(d)) : 0); };
        switch (field) {
        case 0:
            return number(double(r->nrcere));
        case 1:
            return date(r->datacere);
        case 2:
            return ExportValue{true, r->tipcere, 0};
        case 3:
            return ExportValue{true, TermsModel::standingText(r->entry.list), 0};
        case 4:
            return date(r->entry.term);
        case 5:
            return number(double(r->entry.daysLeft));
        case 6:
            return date(r->entry.extensionBy);
        default:
            return {};
        }
    }

private:
    const TermsModel& model_;
    int at_ = 0;
};

} // namespace

TermsWindow::TermsWindow(Program& program, admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent), program_(program), townHall_(townHall)
{
    setObjectName(QStringLiteral("TermeneF"));
    setWindowTitle(QStringLiteral("Termene"));
    setModal(true);
    resize(1040, 560);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("TermeneTabs"));
    tabs_->setAccessibleName(QStringLiteral("Termene"));
    static const char* const kNames[4] = {"Depasite", "Scadente", "Expira", "Lucrari"};
    for (int i = 0; i < 4; ++i) {
        // The third tab, the expiring documents, gets the extension column.
        models_[i] = new TermsModel(i == 2, this);
        auto* v = new QTableView(tabs_);
        v->setObjectName(QLatin1String(kNames[i]));
        v->setAccessibleName(QLatin1String(kCaptions[i]));
        v->setModel(models_[i]);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSortingEnabled(true);
        // Tab leaves the list for the buttons and Ctrl+Tab turns the page,
        // instead of both walking the cells of a list that only reads.
        v->setTabKeyNavigation(false);
        v->verticalHeader()->hide();
        // Fixed widths: measuring every row of a long list would cost more than filling it.
        v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        v->horizontalHeader()->setDefaultSectionSize(120);
        v->horizontalHeader()->setStretchLastSection(true);
        v->setColumnWidth(2, 220);
        v->setColumnWidth(3, 150);
        views_[i] = v;
        tabs_->addTab(v, QString());
    }
    for (QTableView* v : views_) {
        // Enter comes in through eventFilter; a double click leads to the same action through its
        // signal.
        v->installEventFilter(this);
        connect(v, &QAbstractItemView::doubleClicked, this,
                os::guarded(program_.messages(), this, &TermsWindow::changeShownRequest));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    changeButton_ = buttons->addButton(QStringLiteral("&Modifica cerere"), QDialogButtonBox::ActionRole);
    changeButton_->setObjectName(QStringLiteral("CerereModiBut"));
    connect(changeButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &TermsWindow::changeShownRequest));
    documentButton_ = buttons->addButton(QStringLiteral("Deschide &actul"), QDialogButtonBox::ActionRole);
    documentButton_->setObjectName(QStringLiteral("ActBut"));
    connect(documentButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &TermsWindow::openShownDocument));
    exportButton_ = buttons->addButton(QStringLiteral("&Export in Excel"), QDialogButtonBox::ActionRole);
    exportButton_->setObjectName(QStringLiteral("ExportBut"));
    connect(exportButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &TermsWindow::exportShown));
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("InchideBut"));
    close->setText(QStringLiteral("&Inchide"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Enter belongs to the lists: no button takes it as the default.
    for (QAbstractButton* b : buttons->buttons()) {
        // The cast holds because the buttons in this box are QPushButtons: the standard Close and
        // those addButton makes from a text.
        static_cast<QPushButton*>(b)->setAutoDefault(false);
        // The mnemonic's ampersand would otherwise become part of the accessible name.
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    }

    auto* all = new QVBoxLayout(this);
    all->addWidget(tabs_);
    all->addWidget(buttons);
}

bool TermsWindow::showTerms()
{
    // The flag is cleared for each showing, so the result tells of changes made in this one;
    // exec() blocks until the window closes.
    changed_ = false;
    readLists();
    tabs_->setCurrentIndex(0);
    views_[0]->setFocus();
    exec();
    return changed_;
}

void TermsWindow::readLists()
{
    showLists(readTermLists(program_, townHall_.terms(), program_.clock().today()));
    // New rows reset the models and clear the current index. Choosing row 0 gives the buttons and
    // Enter something to act on; an empty tab keeps none.
    for (QTableView* v : views_)
        if (v->model()->rowCount() > 0)
            v->setCurrentIndex(v->model()->index(0, 0));
}

// Gives the row the actions work on, or null when no tab or row is current. The pointer leads into
// lists_ and must not be used after the next showLists.
const TermRow* TermsWindow::shownRow() const
{
    const int tab = tabs_->currentIndex();
    if (tab < 0)
        return nullptr;
    const QModelIndex current = views_[tab]->currentIndex();
    return current.isValid() ? models_[tab]->row(current.row()) : nullptr;
}

bool TermsWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QTableView*>(watched)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            // The key calls the handler directly, so it gets the same os::guarded wrapping as the
            // connected signals.
            os::guarded(program_.messages(), this, &TermsWindow::changeShownRequest)();
            // Returning true ends the event here, so the list does not handle the key as well.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TermsWindow::changeShownRequest()
{
    const TermRow* row = shownRow();
    if (!row)
        return;
    // The id is copied now: readLists below replaces lists_, and `row` would then point to
    // destroyed data.
    const qint64 id = row->idcerere;
    const TownHallData& d = townHall_.data();
    RequestChange change(program_, {d.primar, d.secretar, d.arhitect});
    // The operator is looked up at this moment rather than taken from the listed row.
    const RequestChange::Outcome outcome = change.run(id, operatorOf(program_, id), views_[tabs_->currentIndex()]);
    // Other outcomes leave the lists as they are, and changed_ keeps what earlier changes set.
    if (outcome != RequestChange::Outcome::Saved && outcome != RequestChange::Outcome::Gone)
        return;
    changed_ = true;
    const int tab = tabs_->currentIndex();
    readLists();
    // Back on the request where it is still listed.
    const TermsModel& model = *models_[tab];
    // The request is found by id, because positions and pointers are new after the reread. If it
    // has left the tab, the first row chosen by readLists stays current.
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.row(r)->idcerere == id)
            views_[tab]->setCurrentIndex(model.index(r, 0));
}

void TermsWindow::openShownDocument()
{
    const TermRow* row = shownRow();
    if (!row)
        return;
    const documents::IssueContext context{townHall_.countyName(), townHall_.data().primaria, program_.currentUser};
    documents::DocumentIssuer(program_).issue(documents::DocumentKind::Act, row->idcerere, context);
}

void TermsWindow::showLists(TermLists lists)
{
    // lists_ must be filled before the pointers are taken, as they lead into it. From this line
    // until its setRows a model still holds pointers to the old rows, so nothing may read it in
    // between.
    lists_ = std::move(lists);
    auto pointers = [&](std::initializer_list<TermList> which) {
        std::vector<const TermRow*> rows;
        for (TermList l : which)
            for (const TermRow& r : lists_.of(l))
                rows.push_back(&r);
        return rows;
    };
    // The last tab joins two lists, so its count is their sum.
    std::vector<const TermRow*> tabRows[4] = {
        pointers({TermList::Late}),
        pointers({TermList::Due}),
        pointers({TermList::Expiring}),
        pointers({TermList::NotStarted, TermList::WorksLate}),
    };
    for (int i = 0; i < 4; ++i) {
        // Taken before the move, which leaves the vector without its rows.
        const size_t count = tabRows[i].size();
        models_[i]->setRows(std::move(tabRows[i]));
        // The most urgent first, whatever order the clerk sorted last.
        views_[i]->sortByColumn(kTermColumn, Qt::AscendingOrder);
        tabs_->setTabText(i, QStringLiteral("%1 (%2)").arg(QLatin1String(kCaptions[i])).arg(count));
    }
}

void TermsWindow::exportShown()
{
    TemplateExporter* exporter = program_.windows().templateExporter();
    const TermsModel& shown = *models_[tabs_->currentIndex()];
    if (!exporter)
        return;
    // Checked before a temporary file exists; a list of exactly kMaxRows rows is refused too.
    if (shown.rowCount() >= xls::Sheet::kMaxRows)
        throw os::Failure(QStringLiteral("Lista are prea multe randuri pentru o foaie de calcul."));
    // The template is unpacked to a temporary file under a unique name; an empty name is reported
    // as a folder that cannot be written.
    const QString model = Payloads::uniqueTempName(program_, QStringLiteral("TermeneXLS"), QStringLiteral(".xls"));
    if (model.isEmpty())
        throw os::Failure(QStringLiteral("Nu pot scrie in ") + program_.folders().tempFolder + QLatin1Char('!'));
    Payloads::savePayload(QStringLiteral("TermeneXLS"), QStringLiteral("MODEL"), model);
    // Deletes the template copy when the function is left, also when one of the calls below
    // throws.
    struct Removal {
        QString path;
        ~Removal() { QFile::remove(path); }
    } removal{model};
    exporter->openTemplate(model);
    TabRows rows(shown);
    exporter->writeRows(rows);
    exporter->saveReport(true);
}
