#pragma once
#include "reports/PeriodReport.h"

#include <QDialog>

class Program;
namespace admin { class TownHall; }
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

// The period dialog of the reports: the period, the optional purpose and
// applicant, the order of the rows. The dates are set once, when the
// dialog is created, and each use starts from the dates last chosen.
class PeriodReportDialog : public QDialog {
    Q_OBJECT
public:
    PeriodReportDialog(Program& program, const admin::TownHall& townHall, QWidget* parent = nullptr);

    // Scope "AC" or "CU": asks for the period and, when the dialog was
    // confirmed, writes the report. Returns the file written, or empty.
    QString showReportDialog(const QString& scope);

    // What the dialog's controls ask for, for `scope`.
    PeriodReportRequest request(const QString& scope) const;

public slots:
    // "&Creaza Raport": a first day after the last is refused at Data0.
    void createReport();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refillLists();

    Program& program_;
    const admin::TownHall& townHall_;
    QDateEdit* fromDate_;
    QDateEdit* toDate_;
    QComboBox* purposeList_;
    QComboBox* applicantList_;
    QRadioButton* byDate_;
    QRadioButton* byNumber_;
    QPushButton* createButton_;
    bool confirmed_ = false;
};
