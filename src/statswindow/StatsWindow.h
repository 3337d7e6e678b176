#pragma once
#include "stats/OfficeFigures.h"
#include "statswindow/StatsReport.h"

#include <QDialog>

class Program;
class QChartView;
class QComboBox;
class QDateEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
namespace admin {
class TownHall;
}

// "Situatie": the office's figures for a month, a quarter, a year or two
// dates, for every request type or one, in five charts and a table, written
// out as PNG, PDF and CSV or printed, for the mayor's monthly report.
class StatsWindow : public QDialog {
    Q_OBJECT
public:
    StatsWindow(Program& program, admin::TownHall& townHall, QWidget* parent = nullptr);

    // The current year, every type, read on the clock's today; then modal.
    void showStats();
    // Shows the figures of `period` and `type` (empty: every type).
    void showPeriod(const stats::StatsPeriod& period, const QString& type);
    const stats::OfficeFigures& figures() const { return figures_; }

public slots:
    // "Export": asks where, then writes the PDF, the PNG and the CSV side by
    // side under the name chosen.
    void exportFiles();
    // "Tipareste": the report through the system's print dialog.
    void printReport();

private:
    void periodKindChanged();
    void refresh();
    stats::StatsPeriod chosenPeriod() const;
    void fill();
    StatsReport::Heading heading() const;

    Program& program_;
    admin::TownHall& townHall_;
    stats::OfficeFigures figures_;
    bool filling_ = false;
    QComboBox* kind_;
    QSpinBox* year_;
    QComboBox* month_;
    QComboBox* quarter_;
    QDateEdit* from_;
    QDateEdit* to_;
    QComboBox* type_;
    QTabWidget* tabs_;
    QChartView* views_[5];
    QTableWidget* table_;
    QPushButton* exportButton_;
    QPushButton* printButton_;
};
