#pragma once
#include "requestform/RequestFields.h"
#include "requests/Request.h"

#include <QDateTime>
#include <QDialog>
#include <QHash>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class Program;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class QPushButton;
class QStringListModel;
class QTabWidget;
namespace db {
class Query;
}

// The one form on which a request is typed in, when it is registered and when
// it is changed. It checks and normalises what was typed and tells whether
// the user saved; the registry hands what it holds to the request services.
class RequestForm : public QDialog {
    Q_OBJECT
public:
    explicit RequestForm(Program& program, QWidget* parent = nullptr);
    ~RequestForm() override;

    // Shows the form modally for a new request or a change; true when the
    // user saved. A saved new request leaves its carried values in the
    // settings for the next one. The caller clears or fills the form first.
    bool editRequest(bool isNew);

    // Empties the form and puts in the defaults and the carried values.
    void clearRequestForm();
    // Writes the values carried over to the next new request.
    void rememberEntryDefaults();

    // Puts a stored request into the controls, as the request services read
    // it: the three rows and the regime texts (REGJUR, REGEC and REGTEH only
    // with a URB row). A missing row leaves its boxes as clearing left them.
    void loadRequest(const requests::Request& request);
    // The applicant's identity and address from a CERERI row (adding while
    // the registry shows one applicant).
    void fillApplicant(const requests::Row& cereri);
    // Says where the values put in came from ("Date preluate de la cererea
    // nr. 1500/2025"), beside "Goleste casutele"; clearing the form drops it.
    void showCarriedFrom(const QString& origin);

    // What the form holds, in the forms the request services take; the
    // request's id is the caller's.
    requests::Request request() const;

    // The lookup of earlier designers and architects, open while the form
    // is shown (editRequest opens and closes it).
    void openDesignerLookup();
    void closeDesignerLookup();

    // The applicant's name as it stands (after saving, normalised).
    QString applicant() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc and the close box: when the form holds changes the clerk is asked
    // first. "&Renunt" is a cancel the clerk chose, and cancels at once.
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Bound;
    struct PageLayout;
    // What a table file looked like when it was last read: its earlier values
    // and lookup rows are read again only when the file has changed since.
    struct FileStamp {
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const FileStamp&) const = default;
        bool known() const { return size >= 0; }
    };
    static FileStamp stampOf(const QString& file);

    void build();
    QWidget* buildPage(requestform::Page page);
    void buildField(const requestform::Field& field, PageLayout& layout);
    void buildClearRow(PageLayout& layout);
    static QWidget* scrolledPage(QWidget* content, requestform::Page page);
    QWidget* createControl(const requestform::Field& field, QWidget* parent);
    void bindButton(Bound& bound);
    void setTabOrder();

    Bound* bound(const char* control);
    const Bound* bound(const char* control) const;
    QString textOf(const Bound& b) const;
    void setTextOf(Bound& b, const QString& text);
    QVariant value(const Bound& b) const;
    void load(Bound& b, const QVariant& value);
    void loadRow(requestform::Table table, const requests::Row& row, const QStringList& columns = {});
    void setRegimeText(const QString& kind, const QString& text);
    void clear(Bound& b);
    void readCarried(Bound& b);
    void fillLists();
    // The balloon at a control, on its page, with the focus in it.
    void refuse(Bound& b, const QString& text);
    void showFocused(QWidget* focused);
    // The next or previous page shown, with the focus on its first field.
    void cyclePage(int step);
    bool pageKey(const QKeyEvent& key);
    bool changedSinceShown() const;
    bool mayDiscard();

    // Handlers.
    void saveRequest();           // "&Memoreaza"
    void typeChanged();           // the pages and boxes that follow the type
    void numberChanged();         // the request number echoed into the permit number
    void designerChanged();       // a designer typed or chosen
    void architectChanged();      // an architect typed or chosen
    void pickRegimeText(const QString& kind);
    void askFee();

    Program& program_;
    std::vector<Bound> bound_;
    QTabWidget* pages_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* clearButton_ = nullptr;
    QLabel* carriedFrom_ = nullptr;
    bool saved_ = false;
    requests::Request shownAs_;   // what the form held when it was shown
    QMetaObject::Connection focusFollowed_;
    int lookupMuted_ = 0;

    std::unique_ptr<db::Query> lookup_;
    FileStamp lookupStamp_;
    bool lookupOpen_ = false;
    QHash<QString, int> firstByDesigner_;   // row of the first ELAB, in the lookup's order
    QHash<QString, int> firstByArchitect_;
    QHash<QString, QStringList> lookupValues_;   // earlier values of the permit page's lists
};
