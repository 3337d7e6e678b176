/*
 * Keeps a list query, a grid and a preview on the same row while the user searches for a wording.
 * Typing rewrites one line of the query and reopens it. A move in the query reaches the grid
 * through the model, a move in the grid goes back to the query, and the query's scroll hook
 * refreshes the preview. Searches and previews can be called while one is running, so each has a
 * counter that turns such calls into one repeat. chooseRegimeText() puts the query lines in place
 * before the first search, then blocks until the dialog closes; chosenText() reads the preview.
 */
#include "requestform/RegimePicker.h"

#include "platform/dbengine/QueryModel.h"
#include "platform/os/ErrorReport.h"
#include "requestform/LineBreaks.h"
#include "requests/RegimeText.h"
#include "startup/Program.h"
#include "platform/widgets/TextBox.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableView>
#include <QVBoxLayout>

RegimePicker::RegimePicker(Program& program, QWidget* parent)
    : QDialog(parent), program_(program), list_(program.engine())
{
    setObjectName(QStringLiteral("FindSTAS"));
    setWindowTitle(QStringLiteral("Regim"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(693, 450);

    auto* heading = new QLabel(QStringLiteral("Alegeti formularea dorita"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    model_ = new db::QueryModel(list_, this);
    // The grid shows only the opening line, with dots to say that more follows; the whole text is
    // loaded for the current row alone, in showPreview().
    model_->addCalculatedColumn(QStringLiteral("Continut"), [](const db::QueryModel::Row& row) -> QVariant {
        return row.fieldByName(QStringLiteral("LINIE")).asString() + QStringLiteral(" ...");
    });
    grid_ = new QTableView(this);
    grid_->setObjectName(QStringLiteral("SMDBGrid3"));
    grid_->setAccessibleName(QStringLiteral("Formulari"));
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the grid instead of walking its cells, which the tab order set further down
    // relies on.
    grid_->setTabKeyNavigation(false);
    grid_->verticalHeader()->hide();
    grid_->verticalHeader()->setDefaultSectionSize(18);
    grid_->horizontalHeader()->setStretchLastSection(true);
    grid_->setColumnWidth(0, 658);
    grid_->installEventFilter(this);

    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("cautare"));
    search_->setAccessibleName(QStringLiteral("Cautare dupa textul"));
    search_->installEventFilter(this);
    auto* searchLabel = new QLabel(QStringLiteral("Cautare dupa textul"), this);
    searchLabel->setBuddy(search_);

    preview_ = new widgets::TextBox(this);
    preview_->setObjectName(QStringLiteral("LucScop"));
    preview_->setAccessibleName(QStringLiteral("Text complet"));
    preview_->setReadOnly(true);
    auto* previewLabel = new QLabel(QStringLiteral("Text complet"), this);
    previewLabel->setBuddy(preview_);

    chooseButton_ = new QPushButton(QStringLiteral("&Am ales"), this);
    chooseButton_->setObjectName(QStringLiteral("MemoBut"));
    chooseButton_->setAccessibleName(QStringLiteral("Am ales"));
    cancelButton_ = new QPushButton(QStringLiteral("&Renunt"), this);
    cancelButton_->setObjectName(QStringLiteral("CencelBut"));
    cancelButton_->setAccessibleName(QStringLiteral("Renunt"));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter elsewhere in the
    // dialog could then press one of them.
    for (QPushButton* b : {chooseButton_, cancelButton_})
        b->setAutoDefault(false);

    auto* searchLine = new QHBoxLayout;
    searchLine->addWidget(searchLabel);
    searchLine->addWidget(search_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(chooseButton_);
    buttons->addWidget(cancelButton_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(heading);
    all->addWidget(grid_, 3);
    all->addLayout(searchLine);
    all->addWidget(previewLabel);
    all->addWidget(preview_, 2);
    all->addLayout(buttons);
    setTabOrder(grid_, search_);
    setTabOrder(search_, preview_);
    setTabOrder(preview_, chooseButton_);
    setTabOrder(chooseButton_, cancelButton_);

    // Set before any list is opened: the first hook decides whether there is anything to choose,
    // the second keeps the preview on the current row.
    list_.afterOpen = [this] { listOpened(); };
    list_.afterScroll = [this] { showPreview(); };
    // From query to grid. The current index is set only when it differs, but the row is selected
    // in either case, so a row that is already current still gets its highlight.
    connect(model_, &db::QueryModel::currentRowChanged, this, os::guarded(program_.messages(), [this](int row) {
                if (row < 0 || row >= model_->rowCount())
                    return;
                const QModelIndex at = model_->index(row, 0);
                if (grid_->currentIndex().row() != row)
                    grid_->setCurrentIndex(at);
                grid_->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }));
    // From grid to query. setModel() gives the view a new selection model, so this connection has
    // to come after it.
    connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            os::guarded(program_.messages(), [this](const QModelIndex& current) { rowChosenInGrid(current.row()); }));
    connect(grid_, &QTableView::doubleClicked, this, os::guarded(program_.messages(), [this] {
                if (chooseButton_->isEnabled())
                    choose();
            }));
    connect(search_, &QLineEdit::textChanged, this, os::guarded(program_.messages(), this, &RegimePicker::search));
    connect(chooseButton_, &QPushButton::clicked, this, os::guarded(program_.messages(), this, &RegimePicker::choose));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

RegimePicker::~RegimePicker()
{
    // The model listens to the list query, which goes before the children do.
    grid_->setModel(nullptr);
    // Deleted by hand because list_ is a member and is destroyed before QWidget deletes its
    // children. Deleting a child also takes it off its parent's list, so it is not deleted twice.
    delete model_;
}

QString RegimePicker::textName(const QString& kind)
{
    if (kind == QLatin1String("REGJUR"))
        return QStringLiteral("Regimul juridic");
    if (kind == QLatin1String("REGEC"))
        return QStringLiteral("Regimul economic");
    if (kind == QLatin1String("REGTEH"))
        return QStringLiteral("Regimul tehnic");
    // Every other kind ends here, LUCSCOP among them.
    return QStringLiteral("Lucrarile si scopul lor");
}

bool RegimePicker::chooseRegimeText(const QString& kind)
{
    chosen_ = false;
    searching_ = 0;
    previewing_ = 0;
    // No list row is expected to have this id, so the first preview loads its text. Without the
    // reset, the same request under another kind would keep the text of the previous kind.
    previewedId_ = -1;
    kind_ = kind;
    setWindowTitle(QStringLiteral("Alegeti: ") + textName(kind));
    list_.close();
    list_.clear();
    {
        // Each text has its own search: the one typed the last time this text was chosen.
        const QSignalBlocker quiet(search_);
        // With signals on, textChanged would call search() before the query lines for this kind
        // are set.
        search_->setText(searches_.value(kind));
    }
    list_.sql = requests::pickerQueryLines(program_, kind);
    list_.params.clear();
    // The search opens the list, with the text left in the box from last time.
    search();
    grid_->setFocus();
    exec();
    // Remembered however the dialog was closed, so a cancelled search also comes back next time.
    searches_.insert(kind, search_->text());
    list_.clear();
    return chosen_;
}

// The preview is the only place the chosen text is kept, so it has to be read before the picker is
// opened again.
QString RegimePicker::chosenText() const { return preview_->toPlainText(); }

// The button's state also serves as the test for double click and for Enter in the grid, so an
// empty list cannot be chosen from by either way.
void RegimePicker::listOpened() { chooseButton_->setEnabled(list_.recordCount() > 0); }

void RegimePicker::showPreview()
{
    // A call made during a preview only raises the counter. With two such calls it goes from 1 to
    // 3, the loop sees 3 and runs once more for the row that is current by then, not twice.
    if (previewing_++ > 0)
        return;
    // A text the engine cannot read ends the preview; the next one runs.
    const auto ended = qScopeGuard([this] { previewing_ = 0; });
    for (;;) {
        // Zero stands for no row: a closed or empty list clears the preview and loads nothing.
        qint64 id = 0;
        if (list_.isActive() && list_.recordCount() > 0)
            id = list_.fieldByName(QStringLiteral("IDCERERE")).asInteger();
        // A search that keeps the same wording chosen keeps its text.
        if (id != previewedId_ || id == 0) {
            preview_->clear();
            if (id != 0)
                preview_->setPlainText(requestform::boxLineBreaks(requests::loadRegimeText(program_, id, kind_)));
            previewedId_ = id;
        }
        const int calls = previewing_;
        previewing_ = 0;
        if (calls <= 1)
            return;
        // The repeat counts as one running call, so it ends the loop unless yet another call
        // arrives meanwhile.
        previewing_ = 1;
    }
}

void RegimePicker::search()
{
    // Typing while the picker is closed only leaves the text for the next opening.
    if (list_.sql.size() <= requests::kPickerSearchLine)
        return;
    // Closing, opening and moving the list below can fire the scroll hook; a counter above zero
    // makes those calls return at once.
    previewing_ = 1;   // one preview when the list stands again
    if (searching_++ > 0)
        return;
    // A search the engine refuses ends at the error, leaving the picker as a
    // search that ran does: the next one runs and the list's views follow it.
    const auto ended = qScopeGuard([this] {
        searching_ = 0;
        previewing_ = 0;
        if (list_.controlsDisabled())
            list_.enableControls();
    });
    for (;;) {
        // The chosen request is looked up again after the reopening, so narrowing the search keeps
        // it current as long as it still matches.
        qint64 remembered = 0;
        if (list_.isActive() && list_.recordCount() > 0)
            remembered = list_.fieldByName(QStringLiteral("IDCERERE")).asInteger();
        // Read anew on each pass, so a repeat takes the latest text of the box and skips the ones
        // between.
        const requests::PickerSearch condition = requests::pickerSearch(search_->text());
        // A blank typed into a blank search changes nothing.
        if (list_.isActive() && list_.sql[requests::kPickerSearchLine] == condition.line
            && list_.params == condition.params) {
            searching_ = 0;
            break;
        }
        list_.disableControls();
        list_.close();
        // Only this line and the parameters change between searches; the rest of the query stays
        // as chooseRegimeText() set it.
        list_.sql[requests::kPickerSearchLine] = condition.line;
        list_.params = condition.params;
        list_.open();
        list_.enableControls();
        if (remembered == 0 || !list_.locate(QStringLiteral("IDCERERE"), remembered))
            list_.first();
        const int calls = searching_;
        searching_ = 0;
        if (calls <= 1)
            break;
        searching_ = 1;
    }
    // Lifts the hold set at the start, so the one preview runs for the row the list finally stands
    // on.
    previewing_ = 0;
    showPreview();
}

void RegimePicker::rowChosenInGrid(int row)
{
    // The comparison stops the echo: when the grid has just followed the query, both are on the
    // same row and nothing moves.
    if (row >= 0 && list_.isActive() && row != list_.recNo())
        list_.moveTo(row);
}

void RegimePicker::choose()
{
    chosen_ = true;
    accept();
}

bool RegimePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == grid_ && enter) {
            if (chooseButton_->isEnabled())
                choose();
            return true;
        }
        // Up and down in the search box walk the list without leaving the box.
        if (watched == search_ && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)) {
            // Rows count from 0. Up on row 0 gives -1 and Down on row 9 of 10 gives 10; both fail
            // the range check, and the key is still consumed. A valid row is set in the grid,
            // which then moves the query.
            const int row = list_.isActive() ? list_.recNo() + (key->key() == Qt::Key_Down ? 1 : -1) : -1;
            if (row >= 0 && row < list_.recordCount())
                grid_->setCurrentIndex(model_->index(row, 0));
            return true;
        }
        // Enter is consumed here, so it does not reach the dialog as a key of its own.
        if (watched == search_ && enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
