#pragma once
#include "platform/dbengine/Query.h"

#include <QDialog>
#include <QHash>

class Program;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;
namespace db {
class QueryModel;
}

// "Regim": the wordings used in earlier requests for one kind of regime text,
// each distinct opening line once, with the newest request's whole text in
// the preview, so the clerk takes one instead of typing it again.
class RegimePicker : public QDialog {
    Q_OBJECT
public:
    explicit RegimePicker(Program& program, QWidget* parent = nullptr);
    ~RegimePicker() override;

    // Shows the picker for `kind` (a REGIM DENUM); true when the user chose
    // a text, which chosenText() then gives. The search typed last time
    // applies at once.
    bool chooseRegimeText(const QString& kind);
    QString chosenText() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // How the caption names the text being chosen.
    static QString textName(const QString& kind);
    void listOpened();
    void showPreview();
    void search();
    void choose();
    void rowChosenInGrid(int row);

    Program& program_;
    db::Query list_;
    db::QueryModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QLineEdit* search_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QPushButton* chooseButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QString kind_;
    QHash<QString, QString> searches_;   // the search last typed for each kind
    bool chosen_ = false;
    // Searches and previews that arrive while one runs are coalesced into one repeat.
    int searching_ = 0;
    int previewing_ = 0;
    qint64 previewedId_ = -1;   // the request whose text the preview shows
};
