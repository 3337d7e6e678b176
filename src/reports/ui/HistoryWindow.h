#pragma once
#include "platform/dbengine/Query.h"

#include <QDialog>

class Program;
class QLineEdit;
class QPushButton;
namespace db { class QueryModel; }
namespace widgets {
class BandedGrid;
class DateBox;
} // namespace widgets

// "Istoric modificari date": the change log, newest entry first, narrowed
// by a text and a date range, with the request each entry speaks of, and
// the export of the whole log to a spreadsheet. The list is read when the
// window opens, so an action done just before is at the top.
class HistoryWindow : public QDialog {
    Q_OBJECT
public:
    explicit HistoryWindow(Program& program, QWidget* parent = nullptr);
    ~HistoryWindow() override;

    // Opens the list, shows the window modally, closes the list afterwards.
    void showHistory();

    // Entries listed while the window is shown.
    int entryCount() const;

public slots:
    // "Export in Excel": every entry through the LogXLS template, opened
    // in the spreadsheet program.
    void exportToExcel();
    // Reopens the list narrowed to the text and the dates of the boxes.
    void applyFilter();

private:
    Program& program_;
    db::Query entries_;
    db::QueryModel* model_;
    widgets::BandedGrid* grid_;
    QLineEdit* textBox_;
    widgets::DateBox* fromBox_;
    widgets::DateBox* toBox_;
    QPushButton* exportButton_;
    QPushButton* closeButton_;
};
