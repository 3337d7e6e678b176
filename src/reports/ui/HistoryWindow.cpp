/*
 * Shows the change log in a modal window and narrows it as the user types or picks dates. The
 * boxes' signals lead to applyFilter, which rebuilds the statement and reopens entries_; the grid
 * shows that query through model_. showHistory clears the boxes, loads the list, runs the window
 * and closes the query at the end. The query must outlive the grid and the model, which the
 * destructor sees to.
 */
#include "reports/ui/HistoryWindow.h"

#include "database/ui/QueryGrid.h"
#include "platform/dbengine/QueryModel.h"
#include "platform/os/ErrorReport.h"
#include "platform/widgets/BandedGrid.h"
#include "platform/os/ClockPort.h"
#include "platform/widgets/DateBox.h"
#include "reports/HistoryExport.h"
#include "reports/HistoryFilter.h"
#include "reports/TemplateExporter.h"
#include "startup/Program.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// IDLOG orders the list and is not shown; date and time share a band. The
// request an entry speaks of follows, read from its text.
constexpr GridColumn kColumns[] = {
    {"DATAL", "Data", 80, Qt::AlignCenter},
    {"ORA", "Ora", 70, Qt::AlignCenter},
    {"ACTIUNE", "Actiunea", 496, Qt::AlignLeft | Qt::AlignVCenter},
    {"UTILIZATOR", "Operator", 118, Qt::AlignLeft | Qt::AlignVCenter},
};
constexpr int kRequestColumnWidth = 200;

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
    resize(1040, 600);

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
    // Worked out from the ACTIUNE text of the row, so the statement needs no field for it.
    model_->addCalculatedColumn(QStringLiteral("Cererea"), [](const db::QueryModel::Row& row) -> QVariant {
        return history::requestNamedBy(row.fieldByName(QStringLiteral("ACTIUNE")).asString());
    });
    // The four query columns have the indexes 0 to 3, so index 4, the size of kColumns, is the
    // calculated column. A column added to kColumns moves this along by itself.
    grid_->setColumnLayout(int(std::size(kColumns)), kRequestColumnWidth, Qt::AlignLeft | Qt::AlignVCenter);
    // The band covers columns 0 to 1, DATAL and ORA; reordering kColumns means changing these
    // indexes too.
    grid_->bandedHeader()->setBands({{QStringLiteral("Data si ora"), 0, 1}});
    grid_->setRowHeight(18);

    textBox_ = new QLineEdit(this);
    textBox_->setObjectName(QStringLiteral("TextFiltru"));
    fromBox_ = new widgets::DateBox(this);
    fromBox_->setObjectName(QStringLiteral("DeLa"));
    toBox_ = new widgets::DateBox(this);
    toBox_->setObjectName(QStringLiteral("PanaLa"));
    auto* filters = new QHBoxLayout;
    const struct {
        const char* caption;
        QWidget* box;
    } placed[] = {{"&Text cautat", textBox_}, {"De la &data", fromBox_}, {"pana la da&ta", toBox_}};
    for (const auto& p : placed) {
        auto* label = new QLabel(QLatin1String(p.caption), this);
        label->setBuddy(p.box);
        // The & marks the shortcut letter that leads to the buddy box; it is taken out of the
        // accessible name, so "pana la da&ta" is read as "pana la data".
        p.box->setAccessibleName(label->text().remove(QLatin1Char('&')));
        filters->addWidget(label);
        filters->addWidget(p.box, p.box == textBox_ ? 1 : 0);
    }
    for (widgets::DateBox* box : {fromBox_, toBox_}) {
        box->setToday(program_.clock().today());
        // Each date is blanked before its signal is connected, so building the window does not run
        // the query.
        box->setValue(QDate());
        connect(box, &QDateEdit::dateChanged, this,
                os::guarded(program_.messages(), this, &HistoryWindow::applyFilter));
    }
    connect(textBox_, &QLineEdit::textChanged, this,
            os::guarded(program_.messages(), this, &HistoryWindow::applyFilter));

    exportButton_ = new QPushButton(QStringLiteral("Export in Excel"), this);
    exportButton_->setObjectName(QStringLiteral("Button1"));
    exportButton_->setAccessibleName(QStringLiteral("Export in Excel"));
    closeButton_ = new QPushButton(QStringLiteral("&Inchide"), this);
    closeButton_->setObjectName(QStringLiteral("CloseBut"));
    closeButton_->setAccessibleName(QStringLiteral("Inchide"));
    // In a dialog, Enter presses an auto-default button; switched off, Enter in the text box
    // neither exports nor closes.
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
    layout->addLayout(filters);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
}

// The grid and its model follow the query; they go before it does.
HistoryWindow::~HistoryWindow()
{
    // The grid is a child of the window, and the base class would delete it only after the member
    // entries_ was gone. The grid goes before the model it shows.
    delete grid_;
    delete model_;
}

int HistoryWindow::entryCount() const { return entries_.isActive() ? entries_.recordCount() : 0; }

void HistoryWindow::showHistory()
{
    // Every opening starts from the whole log.
    {
        // Without the blockers each box that changes would run applyFilter, up to three queries;
        // they end with this block, and the single call below loads the list once.
        const QSignalBlocker text(textBox_), from(fromBox_), to(toBox_);
        textBox_->clear();
        fromBox_->setValue(QDate());
        toBox_->setValue(QDate());
    }
    applyFilter();
    grid_->setFocus();
    // The list is closed on every way out, so no snapshot of the log stays behind.
    struct Closing {
        db::Query& q;
        ~Closing() { q.close(); }
    } closing{entries_};
    exec();
}

void HistoryWindow::applyFilter()
{
    // Reads all three boxes whichever one changed, so the text and the dates narrow the list
    // together.
    const history::HistoryStatement st =
        history::filteredHistory(program_, {textBox_->text(), fromBox_->value(), toBox_->value()});
    entries_.close();
    // The statement and its values come from the same call and are replaced together while the
    // query is closed, so the values fit the statement that open runs.
    entries_.sql = st.sql;
    entries_.params = st.params;
    entries_.open();
}

// Neither entries_ nor the boxes are passed on, so the filter on screen does not narrow the
// export.
void HistoryWindow::exportToExcel() { exportHistory(program_, *program_.windows().templateExporter()); }
