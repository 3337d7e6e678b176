#include "reports/ui/HistoryWindow.h"

#include "database/ui/QueryGrid.h"
#include "platform/dbengine/QueryModel.h"
#include "platform/os/ErrorReport.h"
#include "platform/widgets/BandedGrid.h"
#include "reports/HistoryExport.h"
#include "reports/TemplateExporter.h"
#include "startup/Program.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// IDLOG orders the list and is not shown; date and time share a band.
constexpr GridColumn kColumns[] = {
    {"DATAL", "Data", 80, Qt::AlignCenter},
    {"ORA", "Ora", 70, Qt::AlignCenter},
    {"ACTIUNE", "Actiunea", 496, Qt::AlignLeft | Qt::AlignVCenter},
    {"UTILIZATOR", "Operator", 118, Qt::AlignLeft | Qt::AlignVCenter},
};

} // namespace

HistoryWindow::HistoryWindow(Program& program, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint),
      program_(program), entries_(program.engine())
{
    setObjectName(QStringLiteral("LogView"));
    setWindowTitle(QStringLiteral("Istoric modificari date"));
    setModal(true);
    setSizeGripEnabled(true);
    resize(840, 560);

    auto* heading = new QLabel(QStringLiteral("Ultimele actiuni facute in program"), this);
    heading->setObjectName(QStringLiteral("Titlu"));
    QFont headingFont = heading->font();
    headingFont.setPointSize(12);
    headingFont.setBold(true);
    heading->setFont(headingFont);

    grid_ = new widgets::BandedGrid(this);
    grid_->setObjectName(QStringLiteral("SMDBGrid1"));
    grid_->setAccessibleName(QStringLiteral("Ultimele actiuni facute in program"));
    model_ = showQueryInGrid(entries_, grid_, kColumns, program_.messages());
    grid_->bandedHeader()->setBands({{QStringLiteral("Data si ora"), 0, 1}});
    grid_->setRowHeight(18);

    exportButton_ = new QPushButton(QStringLiteral("Export in Excel"), this);
    exportButton_->setObjectName(QStringLiteral("Button1"));
    exportButton_->setAccessibleName(QStringLiteral("Export in Excel"));
    closeButton_ = new QPushButton(QStringLiteral("&Inchide"), this);
    closeButton_->setObjectName(QStringLiteral("CloseBut"));
    closeButton_->setAccessibleName(QStringLiteral("Inchide"));
    for (QPushButton* b : {exportButton_, closeButton_})
        b->setAutoDefault(false);
    connect(exportButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &HistoryWindow::exportToExcel));
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(exportButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
}

// The grid and its model follow the query; they go before it does.
HistoryWindow::~HistoryWindow()
{
    delete grid_;
    delete model_;
}

int HistoryWindow::entryCount() const { return entries_.isActive() ? entries_.recordCount() : 0; }

void HistoryWindow::showHistory()
{
    entries_.clear();
    entries_.sql = historyStatement(program_);
    entries_.open();
    grid_->setFocus();
    // The list is closed on every way out, so no snapshot of the log stays behind.
    struct Closing {
        db::Query& q;
        ~Closing() { q.close(); }
    } closing{entries_};
    exec();
}

void HistoryWindow::exportToExcel() { exportHistory(program_, *program_.windows().templateExporter()); }
