#pragma once
#include "requests/TermLists.h"

#include <QDialog>

class Program;
class QTabWidget;
class QTableWidget;
namespace admin {
class TownHall;
}

// "Termene": what needs action on the day, in four tabs each with its count:
// the requests past their legal term, those due in the next days, the
// documents about to expire (with the last day to ask an extension) and the
// permits whose works have not started or are past their duration. Rows are
// coloured by urgency and sort by any column.
class TermsWindow : public QDialog {
    Q_OBJECT
public:
    TermsWindow(Program& program, admin::TownHall& townHall, QWidget* parent = nullptr);

    // Reads the lists again on the clock's today and opens the window modally.
    void showTerms();
    // Fills the tabs from `lists` (showTerms reads them itself).
    void showLists(const TermLists& lists);

private:
    void fillTable(QTableWidget* table, const std::vector<const TermRow*>& rows, bool extension);
    Program& program_;
    admin::TownHall& townHall_;
    QTabWidget* tabs_;
    QTableWidget* tables_[4];
};
