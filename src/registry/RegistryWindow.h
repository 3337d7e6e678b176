#pragma once
#include "platform/dbengine/Query.h"
#include "platform/dbengine/TableStamp.h"
#include "registry/ActNumbers.h"
#include "platform/dbengine/KeptRead.h"
#include "registry/RegistryFilter.h"
#include "requests/RequestStore.h"
#include "search/SearchQuery.h"
#include "search/SearchResult.h"

#include <QHash>
#include <QMap>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>

class Program;
namespace admin { class TownHall; }
class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QResizeEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
namespace db { class QueryModel; }
namespace search { class SearchIndex; }
namespace widgets { class BandedGrid; }

// "Evidente cereri": the clerk's list of the requests of the data folder in
// use, narrowed by seven filter boxes, sorted by a title click, searched by
// the number of an issued act; from it requests are added, changed, deleted,
// their documents issued and their scans attached. Created once per run and
// shown again at every opening: the type filter survives an opening, the
// other filters and the order do not.
class RegistryWindow : public QDialog {
    Q_OBJECT
public:
    RegistryWindow(Program& program, const admin::TownHall& townHall, QWidget* parent = nullptr);
    ~RegistryWindow() override;

    // Opens the registry modally, with `searched` in the search box ("Cauta"
    // of the main window's strip); returns when it closes.
    void showRegistry(const QString& searched = QString());
    // What an opening does before the window shows: the value lists, the
    // opening order and the first filtering pass (the type kept from before).
    void openList();

    // The current request (the list's current row); 0 when the list is empty.
    qint64 currentRequestId() const;
    // A field of the current row by name; NULL when the list is empty.
    db::Field currentField(const QString& name) const;
    bool hasRequests() const;
    // "&Modifica cerere" is enabled: there is a current request to work on.
    bool canChangeRequest() const;
    int requestCount() const;
    QString countText() const;
    // The line above the grid that names the filters in force.
    QString filterLineText() const;
    // What the search box holds; the list shows the requests it finds
    // (within the filters), best first.
    QString searchText() const;
    // How long a table must have stood unchanged before the search, the
    // value lists and the act numbers keep what they read of it (tests
    // shorten it rather than wait).
    void setSearchTrustWindow(int milliseconds);

    // Where and for whom the registry works.
    QString dataFolder() const;
    QString operatorName() const;
    QString scansFolder() const;

    // Reopens the list after a write: refills the value lists (every filter
    // but the type is reset), filters, and puts the cursor on `requestId`
    // (0: on the last row).
    void reloadRegistry(qint64 requestId = 0);

public slots:
    // The handlers of the request buttons and of the document menu.
    void addRequest();
    void changeRequest();
    void deleteRequest();
    // 0 the act itself, 1 the council notice, 2 the extension request.
    void issueDocument(int item);
    // "Dovada inregistrare": the registration slip of request `id` (0: the
    // current one), with its check code and the status page's address.
    void issueSlip(qint64 id = 0);

    // Refills the value lists of the six boxes and resets them (the type is
    // kept), and the act numbers of the list with them.
    void fillFilterLists();
    // Rebuilds the filter line from the boxes and reopens the list on its last row.
    void applyFilters();
    // Sorts by the field of grid column `column`, ascending, keeping the current request.
    void sortByColumn(int column);
    // Search by the number of an issued certificate or permit.
    void searchByNumber();
    // "Sterge filtrele": every filter back to no restriction, the type too.
    void clearFilters();

    void addAttachment();
    void viewAttachment();
    void removeAttachment();
    // "Termene": the legal terms of the data folder; the list is read again
    // when a request was changed from there.
    void openTerms();

signals:
    // A filtering pass has reopened the list.
    void filtered();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The window in the order its parts were first drawn: each part builds
    // its widgets and wiring, buildWindow lays them out.
    void buildWindow();
    QWidget* buildHeader();
    QWidget* buildSearchBox();
    void buildGrid();
    void buildFilterBoxes();
    QGroupBox* buildSearchGroup();
    // A push button of the window: no default, named without its accelerator.
    QPushButton* actionButton(const char* name, const char* caption);
    void buildRequestButtons();
    void buildDocumentMenu();
    QGroupBox* buildScanButtons();
    void buildFilterStrip();
    void buildTabOrder();
    // What the seven boxes say now.
    registry::RegistryFilters currentFilters() const;
    // The filters in force, each as the line names it, with what clears it.
    struct ActiveFilter {
        QString shown;
        QString caption;
        registry::RegistryFilters only;
        QWidget* box;
    };
    std::vector<ActiveFilter> activeFilters() const;
    // "Numai cele depasite" on the clock's today, by the office's terms.
    std::vector<registry::LateCutoff> lateCutoffs() const;
    void showFilterLine();
    // Makes `requestId` the current row; the filters that hide it are cleared
    // first, and the line above the grid says which.
    void bringIntoList(qint64 requestId);
    // Opens the list with the lines it holds, and shows of it what the
    // search last found.
    void openListRows();
    // Shows the requests of `hits` among the opened rows: best first, or in
    // the list's order after a title click.
    void showFoundRows();
    search::SearchIndex& searchIndex();
    // "Gasit in: ..." for the current request: where the words matched,
    // also in texts the list has no column for.
    void showMatchedFields();
    // The cell parts of `column` the search matched.
    QList<QPair<int, int>> searchMarks(int column, const QString& text) const;
    // The request passes `filters` (a single filter tried alone).
    bool requestPasses(qint64 requestId, const registry::RegistryFilters& filters) const;
    // "1500/2025": the number and year of the current row.
    QString currentNumberAndYear() const;
    // Column widths: scaled to the font, the clerk's own where he set them,
    // the applicant and the purpose sharing what the window has left.
    void layoutColumns();
    void rememberColumnWidth(int column, int oldWidth, int newWidth);
    QMap<QString, int> storedColumnWidths() const;
    // The value lists of the four text boxes: the box, its CERERI field,
    // whether the list holds it in capitals, and whether it is ordered as numbers.
    struct ValueList {
        QComboBox* box;
        const char* field;
        bool upper;
        bool numeric;
    };
    std::vector<ValueList> valueLists() const;
    QStringList readValueList(const ValueList& list) const;
    // The year box's items: " * indiferent *" and the years of the requests.
    QStringList readYears() const;
    // The act numbers (NRCERT or NRAUT) of every request, read when the list
    // is reloaded; of one request alone after it was written.
    void readActNumbers(qint64 onlyRequest = 0);
    using KeptRead = db::KeptRead;
    // `kept`, made anew for `paths` when it was of other tables.
    KeptRead& keptRead(std::optional<KeptRead>& kept, const QStringList& paths);
    // After a save of the request `id` whose CERERI row read `before` (as
    // the table held it; empty for a new request): the value lists take the
    // values it has now, a list whose value it gave up is read again, and
    // the boxes are reset as a refill leaves them.
    void refreshWrittenLists(qint64 id, const requests::Row& before);
    // A filter box; editable through `edit` when one is given.
    QComboBox* filterBox(const char* name, QLineEdit* edit = nullptr);
    void onRowChanged();
    void setDocumentCaptions(int typeIndex);
    // Writes CERERI.FISIER of the request, reopens the list and goes back to it.
    void storeAttachmentName(qint64 requestId, const QString& storedName);
    QString cereriTable() const;
    // TIPCERE of one request; empty when there is none.
    QString requestType(qint64 requestId) const;
    // The current row in the forms the request services give a stored row.
    requests::Row currentRow() const;
    requests::Officials currentOfficials() const;
    // After an add or a change: the list again, narrowed to the applicant,
    // on the request.
    // `before` is what refreshWrittenLists takes.
    void showWrittenRequest(qint64 id, const QString& applicant, const requests::Row& before);
    // After a request is first saved: its slip, when the clerk wants it now.
    void offerSlip(qint64 id);

    Program& program_;
    const admin::TownHall& townHall_;
    db::Query list_;
    db::QueryModel* model_;
    widgets::BandedGrid* grid_;
    QLabel* countLabel_;
    QLineEdit* searchBox_;
    QLabel* matchedLabel_ = nullptr;
    std::unique_ptr<search::SearchIndex> searchIndex_;
    int searchTrustMs_ = db::kTrustSettleMs;
    // What the search last found, and for which words; empty words: no search.
    search::SearchQuery shownSearch_;
    std::vector<search::SearchHit> shownHits_;
    // IDCERERE of each opened row, sorted, with its row; read when a search
    // first shows rows of the list opened.
    std::vector<std::pair<qint64, int>> openedIds_;
    bool openedIdsRead_ = false;
    // A title click orders the requests found by that column until the
    // search changes.
    bool sortedByTitle_ = false;
    QLabel* filterLine_;
    QPushButton* clearFiltersButton_;
    // Why the line changed by itself (filters cleared to show a request);
    // the clerk's next filter change forgets it.
    QString filterNote_;
    // What the value lists and the years were read of (CERERI), and the act
    // numbers (AUT, URB): an opening reads them again only when changed.
    std::optional<KeptRead> keptLists_;
    std::optional<KeptRead> keptActs_;
    registry::ActNumbers permitNumbers_{QStringLiteral("NRAUT")};
    registry::ActNumbers certificateNumbers_{QStringLiteral("NRCERT")};
    // Set while the widths are placed by the program, not by the clerk.
    bool placingColumns_ = false;
    QComboBox* typeBox_;
    QComboBox* numberBox_;
    QComboBox* yearBox_;
    QComboBox* applicantBox_;
    QComboBox* streetBox_;
    QComboBox* landRegisterBox_;
    QComboBox* userBox_;
    QCheckBox* lateOnlyBox_;
    QPushButton* termsButton_;
    QToolButton* numberSearchButton_;
    QPushButton* addRequestButton_;
    QPushButton* changeRequestButton_;
    QPushButton* deleteRequestButton_;
    QPushButton* issueButton_;
    QMenu* documentMenu_;
    QAction* actItem_;
    QAction* councilItem_;
    QAction* extensionItem_;
    QAction* slipItem_;
    QPushButton* addScanButton_;
    QPushButton* removeScanButton_;
    QPushButton* viewScanButton_;
    // Filtering passes asked for while one runs (0 idle); see applyFilters.
    int busy_ = 0;
};
