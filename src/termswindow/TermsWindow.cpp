#include "termswindow/TermsWindow.h"

#include "admin/TownHall.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/Failure.h"
#include "platform/xls/Sheet.h"
#include "reports/ExportRows.h"
#include "reports/TemplateExporter.h"
#include "startup/Payloads.h"
#include "startup/Program.h"
#include "termswindow/TermsModel.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QHeaderView>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using terms::TermList;

constexpr int kTermColumn = 4;
const char* const kCaptions[4] = {"Cereri depasite", "Cereri scadente", "Acte care expira", "Lucrari de verificat"};

// The rows of one tab as the report template reads them; dates as day numbers.
class TabRows : public ExportRows {
public:
    explicit TabRows(const TermsModel& model) : model_(model) {}
    QStringList fieldNames() const override
    {
        return {"NRCERE", "DATACERE", "TIPCERE", "SITUATIE", "TERMEN", "ZILE", "PRELUNGIRE"};
    }
    int remaining() const override { return model_.rowCount() - at_; }
    void next() override { ++at_; }
    ExportValue value(int field) const override
    {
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
        models_[i] = new TermsModel(i == 2, this);
        auto* v = new QTableView(tabs_);
        v->setObjectName(QLatin1String(kNames[i]));
        v->setAccessibleName(QLatin1String(kCaptions[i]));
        v->setModel(models_[i]);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->setSortingEnabled(true);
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
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    exportButton_ = buttons->addButton(QStringLiteral("&Export in Excel"), QDialogButtonBox::ActionRole);
    exportButton_->setObjectName(QStringLiteral("ExportBut"));
    connect(exportButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &TermsWindow::exportShown));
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

void TermsWindow::showLists(TermLists lists)
{
    lists_ = std::move(lists);
    auto pointers = [&](std::initializer_list<TermList> which) {
        std::vector<const TermRow*> rows;
        for (TermList l : which)
            for (const TermRow& r : lists_.of(l))
                rows.push_back(&r);
        return rows;
    };
    std::vector<const TermRow*> tabRows[4] = {
        pointers({TermList::Late}),
        pointers({TermList::Due}),
        pointers({TermList::Expiring}),
        pointers({TermList::NotStarted, TermList::WorksLate}),
    };
    for (int i = 0; i < 4; ++i) {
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
    if (shown.rowCount() >= xls::Sheet::kMaxRows)
        throw os::Failure(QStringLiteral("Lista are prea multe randuri pentru o foaie de calcul."));
    const QString model = Payloads::uniqueTempName(program_, QStringLiteral("TermeneXLS"), QStringLiteral(".xls"));
    if (model.isEmpty())
        throw os::Failure(QStringLiteral("Nu pot scrie in ") + program_.folders().tempFolder + QLatin1Char('!'));
    Payloads::savePayload(QStringLiteral("TermeneXLS"), QStringLiteral("MODEL"), model);
    struct Removal {
        QString path;
        ~Removal() { QFile::remove(path); }
    } removal{model};
    exporter->openTemplate(model);
    TabRows rows(shown);
    exporter->writeRows(rows);
    exporter->saveReport(true);
}
