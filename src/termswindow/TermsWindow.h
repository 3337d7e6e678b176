#pragma once
#include "requests/TermLists.h"

#include <QDialog>

class Program;
class QPushButton;
class QTabWidget;
class QTableView;
class TermsModel;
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

    // Reads the lists again on the clock's today and opens the window
    // modally; true when a request was changed from it.
    bool showTerms();
    // Fills the tabs from `lists`, which the window keeps.
    void showLists(TermLists lists);

public slots:
    // "Export in Excel": the rows of the tab shown, in the order shown,
    // written through the report template into the next free "Rap" + N +
    // ".xls" and opened.
    void exportShown();
    // Enter, a double click or "Modifica cerere": the row's request in the
    // entry form, changed as from the registry; the lists are read again.
    void changeShownRequest();
    // "Deschide actul": the row's certificate or permit, issued or reopened
    // as from the registry's document menu.
    void openShownDocument();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row chosen in the tab shown; null when it has none.
    const TermRow* shownRow() const;
    void readLists();

    Program& program_;
    admin::TownHall& townHall_;
    TermLists lists_;
    QTabWidget* tabs_;
    QTableView* views_[4];
    TermsModel* models_[4];
    QPushButton* exportButton_;
    QPushButton* changeButton_;
    QPushButton* documentButton_;
    bool changed_ = false;
};
