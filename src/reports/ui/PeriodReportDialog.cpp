/*
 * Asks for the period, purpose, applicant and order of a report, then has PeriodReport write it.
 * showReportDialog refills the lists, runs the dialog and, only when createReport has accepted the
 * dates, turns the boxes into a request and produces the file. confirmed_ carries that decision
 * past exec. Both lists keep the "any" entry at index 0, which request relies on for the
 * applicant.
 */
#include "reports/ui/PeriodReportDialog.h"

#include "admin/TownHall.h"
#include "database/Schema.h"
#include "database/ui/ListFill.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/MessagePort.h"
#include "platform/widgets/CapsEdit.h"
#include "reports/TemplateExporter.h"
#include "startup/Program.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// First entry of both lists, standing for no filter; chosen and request turn it into an empty
// string, which the report takes as any.
const QString kAny = QStringLiteral("* indiferent *");

QDateEdit* datePicker(QWidget* parent, const char* name, const QString& caption)
{
    auto* d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(name));
    d->setAccessibleName(caption);
    d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    d->setCalendarPopup(true);
    return d;
}

// The text a list stands for: nothing for "* indiferent *" or a blank.
QString chosen(const QComboBox* list)
{
    const QString text = list->currentText();
    // Compared without case because the applicant box writes capitals, where the entry may read "*
    // INDIFERENT *".
    if (text.trimmed().isEmpty() || text.compare(kAny, Qt::CaseInsensitive) == 0)
        return {};
    return text;
}

} // namespace

PeriodReportDialog::PeriodReportDialog(Program& program, const admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint),
      program_(program), townHall_(townHall)
{
    setObjectName(QStringLiteral("PerSelect"));
    setWindowTitle(QStringLiteral("Raportare "));
    setModal(true);

    fromDate_ = datePicker(this, "Data0", QStringLiteral("Incepand cu data"));
    toDate_ = datePicker(this, "Data1", QStringLiteral("terminand cu data"));
    const QDate today = program_.clock().today();
    // addMonths keeps to the days the month has: opened on 31.03.2025, the period starts on
    // 28.02.2025.
    fromDate_->setDate(today.addMonths(-1));
    toDate_->setDate(today);

    purposeList_ = new QComboBox(this);
    purposeList_->setObjectName(QStringLiteral("ScopT"));
    purposeList_->setAccessibleName(QStringLiteral("Cereri in scopul"));
    purposeList_->setMinimumContentsLength(40);
    // The width follows the 40 characters set above and not the longest entry, so a long purpose
    // read from the table does not stretch the dialog.
    purposeList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);

    applicantList_ = new QComboBox(this);
    applicantList_->setObjectName(QStringLiteral("SubSemn"));
    applicantList_->setAccessibleName(QStringLiteral("Beneficiar cerere"));
    applicantList_->setEditable(true);
    // Put in before the completer and the event filter, since both attach to the line edit the
    // list has at that moment.
    applicantList_->setLineEdit(new widgets::CapsEdit(160, applicantList_));
    applicantList_->lineEdit()->setAccessibleName(QStringLiteral("Beneficiar cerere"));
    // Enter would otherwise add the typed text to the list, and request would then find it there
    // as if it were a stored name.
    applicantList_->setInsertPolicy(QComboBox::NoInsert);
    applicantList_->setMaxVisibleItems(24);
    applicantList_->setMinimumContentsLength(40);
    applicantList_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // The names that begin with what is typed drop down while typing.
    auto* completer = new QCompleter(applicantList_->model(), applicantList_);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setCompletionMode(QCompleter::PopupCompletion);
    completer->setMaxVisibleItems(24);
    // The completer reads the list's own model, so the names refillLists loads later are offered
    // without setting it again.
    applicantList_->setCompleter(completer);

    auto* order = new QGroupBox(QStringLiteral("Ordonare dupa"), this);
    order->setObjectName(QStringLiteral("Ordonare"));
    byDate_ = new QRadioButton(QStringLiteral("Data "), order);
    byDate_->setObjectName(QStringLiteral("DupaData"));
    byDate_->setAccessibleName(QStringLiteral("Ordonare dupa data"));
    byNumber_ = new QRadioButton(QStringLiteral("Numar"), order);
    byNumber_->setObjectName(QStringLiteral("DupaNumar"));
    byNumber_->setAccessibleName(QStringLiteral("Ordonare dupa numar"));
    byDate_->setChecked(true);
    auto* orderRow = new QHBoxLayout(order);
    orderRow->addWidget(byDate_);
    orderRow->addWidget(byNumber_);

    createButton_ = new QPushButton(QStringLiteral("&Creaza Raport"), this);
    createButton_->setObjectName(QStringLiteral("MemoBut"));
    createButton_->setAccessibleName(QStringLiteral("Creaza Raport"));
    connect(createButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &PeriodReportDialog::createReport));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Incepand cu data"), fromDate_);
    form->addRow(QStringLiteral("terminand cu data"), toDate_);
    form->addRow(QStringLiteral("Cereri in scopul"), purposeList_);
    form->addRow(QStringLiteral("Beneficiar cerere"), applicantList_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(createButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(order);
    layout->addLayout(buttons);

    // Enter follows this order as well, since eventFilter moves on with focusNextChild.
    setTabOrder(fromDate_, toDate_);
    setTabOrder(toDate_, purposeList_);
    setTabOrder(purposeList_, applicantList_);
    setTabOrder(applicantList_, byDate_);
    setTabOrder(byDate_, createButton_);

    // Enter moves on from a date or a list, as in every one-line box.
    for (QWidget* w : {static_cast<QWidget*>(fromDate_), static_cast<QWidget*>(toDate_),
                       static_cast<QWidget*>(purposeList_), static_cast<QWidget*>(applicantList_->lineEdit())})
        w->installEventFilter(this);
}

bool PeriodReportDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // While the names are dropped down, Enter belongs to the completer; moving the focus
            // here would leave the list before the name is taken.
            if (QAbstractItemView* popup = applicantList_->completer()->popup(); popup && popup->isVisible())
                return QDialog::eventFilter(watched, event);   // the completer takes the name first
            focusNextChild();
            // The key ends here. Passed on, it would reach the dialog, where Enter presses the
            // default button and could start the report from the first box.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void PeriodReportDialog::refillLists()
{
    // Read at each showing, so requests added since the last one are in the lists. Clearing also
    // drops the earlier choice, while the dates and the order stay as they were left.
    const QString cereri = tableFile(program_, QStringLiteral("Cereri"));
    purposeList_->clear();
    // Must go in before the names: request takes applicant index 0 as no filter.
    purposeList_->addItem(kAny);
    fillDistinctList(purposeList_, cereri, QStringLiteral("SCOPT"), QString());
    applicantList_->clear();
    applicantList_->addItem(kAny);
    fillDistinctList(applicantList_, cereri, QStringLiteral("SUBSEMN"), QString());
}

PeriodReportRequest PeriodReportDialog::request(const QString& scope) const
{
    PeriodReportRequest r;
    r.scope = scope;
    r.from = fromDate_->date();
    r.to = toDate_->date();
    r.scopt = chosen(purposeList_);
    // The box writes capitals: a name typed or chosen stands for the stored
    // name it matches without regard to case; a name of no request matches none.
    const int item = applicantList_->findText(applicantList_->currentText(), Qt::MatchFixedString);
    // Index 0 is "any" and gives an empty string. A match further down gives the stored spelling:
    // "ABC" typed for a stored "Abc" gives "Abc". With no match (-1) the typed text itself goes
    // in, or nothing when it is blank.
    r.subsemn = item == 0 ? QString() : item > 0 ? applicantList_->itemText(item) : chosen(applicantList_);
    r.order = byNumber_->isChecked() ? ReportOrder::ByNumber : ReportOrder::ByDate;
    return r;
}

void PeriodReportDialog::createReport()
{
    // Equal dates pass and make a report of one day. A reversed period leaves the dialog open with
    // confirmed_ still false.
    if (fromDate_->date() > toDate_->date()) {
        program_.messages().warningBalloon(QStringLiteral("Intervalul ales este incorect!"), fromDate_);
        return;
    }
    confirmed_ = true;
    accept();
}

QString PeriodReportDialog::showReportDialog(const QString& scope)
{
    setWindowTitle(QStringLiteral("Raportare ") + scope);
    refillLists();
    // The dialog can be shown again, so a confirmation from an earlier showing must not count when
    // this one is simply closed.
    confirmed_ = false;
    fromDate_->setFocus();
    exec();
    if (!confirmed_)
        return {};
    TemplateExporter* exporter = program_.windows().templateExporter();
    PeriodReport report(program_, program_.progress(), *exporter, townHall_.data());
    // The boxes keep their values after exec returns, so the request is read from the closed
    // dialog. The result is the path of the file, or empty when none was written.
    return report.produce(request(scope));
}
