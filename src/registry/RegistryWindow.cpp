#include "registry/RegistryWindow.h"

#include "admin/TownHall.h"
#include "admin/UsersFile.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "database/ui/ListFill.h"
#include "database/ui/QueryGrid.h"
#include "documents/DocumentIssuer.h"
#include "platform/dbengine/QueryModel.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/PickerPort.h"
#include "platform/os/ReplacingFile.h"
#include "platform/os/ShellPort.h"
#include "platform/widgets/BandedGrid.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/widgets/GradientPanel.h"
#include "registry/AttachmentFiles.h"
#include "registry/NumberSearchDialog.h"
#include "registry/RegistryFilter.h"
#include "requestform/RequestForm.h"
#include "requests/OperatorRule.h"
#include "requests/RequestStore.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The twelve columns of the list, left to right.
const GridColumn kColumns[] = {
    {"SUBSEMN", "Subsemnatul", 168, Qt::AlignLeft},
    {"NRCERE", "Numar", 51, Qt::AlignLeft},
    {"DATACERE", "Data intrarii", 67, Qt::AlignHCenter},
    {"TIPCERE", "Tip", 125, Qt::AlignHCenter},
    {"STATUT", "Stare", 71, Qt::AlignHCenter},
    {"TEL1", "Telefon", 80, Qt::AlignRight},
    {"LOC2", "Localitatea", 87, Qt::AlignLeft},
    {"STRADA2", "Strada", 110, Qt::AlignLeft},
    {"NR2", "Nr.", 29, Qt::AlignHCenter},
    {"VALAB", "Valabil. (luni)", 49, Qt::AlignLeft},
    {"UTZ", "Operator", 76, Qt::AlignLeft},
    {"SCOPT", "Scopul", 310, Qt::AlignLeft},
};

const QString kAnyType = QStringLiteral("* indiferent *");
const QString kAnyYear = QStringLiteral(" * indiferent *");
const QString kAnyUser = QStringLiteral(" * INDIFERENT*");

// The document menu's captions for each request type, and before any row.
struct DocumentCaptions {
    const char* act;
    const char* council;
    const char* extension;
};
const DocumentCaptions kCaptions[] = {
    {"Autorizatie de Constructie", "Aviz Consiliu A.C.", "Cerere de Prelungire A.C."},
    {"Autorizatie de Desfiintare", "Aviz Consiliu A.D.", "Cerere de Prelungire A.D."},
    {"Certificat de Urbanism", "Aviz Consiliu C.U.", "Cerere de Prelungire C.U."},
};
const DocumentCaptions kCaptionsBeforeAnyRow{"Certificat de urbanism", "Aviz Consiliu C.U.", "Cerere prelungire C.U."};

// Holds the views of a query for a scope, also when the scope ends by an error.
class HeldDisplay {
public:
    explicit HeldDisplay(db::Query& q) : q_(q) { q_.disableControls(); }
    ~HeldDisplay() { q_.enableControls(); }
    HeldDisplay(const HeldDisplay&) = delete;
    HeldDisplay& operator=(const HeldDisplay&) = delete;
private:
    db::Query& q_;
};

QStringListModel* listModel(QComboBox* box) { return static_cast<QStringListModel*>(box->model()); }

// The progress window over the writing of a request: shown with its
// description, one step per write, hidden on every way out.
class RequestWriteProgress {
public:
    RequestWriteProgress(Program& program, const QString& description, int steps)
        : port_(program.progress()), scope_(port_, description)
    {
        port_.setMaximum(steps);
        port_.setPosition(0);
    }
    requests::RequestStore::Step step()
    {
        return [this] { port_.setPosition(++done_); };
    }

private:
    ProgressPort& port_;
    ProgressScope scope_;
    int done_ = 0;
};

} // namespace

RegistryWindow::RegistryWindow(Program& program, const admin::TownHall& townHall, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                          | Qt::WindowCloseButtonHint),
      program_(program),
      townHall_(townHall), list_(program.engine())
{
    setObjectName(QStringLiteral("Evidente"));
    setWindowTitle(QStringLiteral("Permitra"));
    setModal(true);
    buildWindow();
    list_.sql = registry::RegistryListStatement(QString());
    list_.afterOpen = [this] { countLabel_->setText(countText()); };
    list_.afterScroll = [this] { onRowChanged(); };
    setDocumentCaptions(-1);
    onRowChanged();
}

RegistryWindow::~RegistryWindow()
{
    // The model listens to the query: it goes first.
    delete grid_;
    grid_ = nullptr;
    delete model_;
    model_ = nullptr;
}

QComboBox* RegistryWindow::filterBox(const char* name, QLineEdit* edit)
{
    auto* box = new QComboBox(this);
    box->setObjectName(QLatin1String(name));
    box->setMaxVisibleItems(20);
    if (edit) {
        // The value lists are refilled at every opening: one string list each.
        box->setModel(new QStringListModel(box));
        box->setLineEdit(edit);
        edit->installEventFilter(this);
    }
    box->setInsertPolicy(QComboBox::NoInsert);
    box->installEventFilter(this);
    return box;
}

void RegistryWindow::buildWindow()
{
    resize(909, 633);

    auto* header = new widgets::GradientPanel(this);
    header->setObjectName(QStringLiteral("Header"));
    header->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0xC8, 0xD8, 0xF0));
    header->setFixedHeight(40);
    auto* title = new QLabel(QStringLiteral("Evidente cereri"), header);
    title->setObjectName(QStringLiteral("Titlu"));
    QFont titleFont = title->font();
    titleFont.setPointSize(16);
    titleFont.setBold(true);
    title->setFont(titleFont);
    countLabel_ = new QLabel(header);
    countLabel_->setObjectName(QStringLiteral("NumarCereri"));
    countLabel_->setAccessibleName(QStringLiteral("Numar cereri"));
    QFont countFont = countLabel_->font();
    countFont.setPointSize(12);
    countFont.setBold(true);
    countLabel_->setFont(countFont);
    // A clerk copies the count into a report, with the mouse or the keyboard.
    countLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    countLabel_->setFocusPolicy(Qt::TabFocus);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 2, 10, 2);
    headerRow->addWidget(title);
    headerRow->addStretch();
    headerRow->addWidget(countLabel_);

    grid_ = new widgets::BandedGrid(this);
    grid_->setObjectName(QStringLiteral("SMDBGrid3"));
    grid_->setAccessibleName(QStringLiteral("Lista cererilor"));
    model_ = showQueryInGrid(list_, grid_, kColumns, program_.messages());
    grid_->bandedHeader()->setTitleHeight(24);
    grid_->bandedHeader()->setBands({{QStringLiteral("Cererea"), 1, 5}, {QStringLiteral("Lucrarea"), 6, 9}});
    grid_->setRowHeight(18);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(grid_, &widgets::BandedGrid::rowActivated, this,
            os::guarded(program_.messages(), [this] { changeRequestButton_->click(); }));
    connect(grid_->bandedHeader(), &QHeaderView::sectionClicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::sortByColumn));

    // The filters, in tab order.
    typeBox_ = filterBox("TipCere");
    typeBox_->addItem(kAnyType);
    typeBox_->addItems(requestTypes());
    typeBox_->setCurrentIndex(0);
    numberBox_ = filterBox("NrCereX", new QLineEdit);
    yearBox_ = filterBox("AnulX");
    applicantBox_ = filterBox("SubsemnatX", new widgets::CapsEdit(32767));
    streetBox_ = filterBox("StradaX", new widgets::CapsEdit(32767));
    landRegisterBox_ = filterBox("CartefX", new widgets::CapsEdit(20));
    userBox_ = filterBox("UtzC");
    // Every box filters by the text as typed, so none completes it on its
    // own: the number and applicant lists open while typing, the street and
    // land-register boxes offer the values that contain the text.
    for (QComboBox* box : {numberBox_, applicantBox_, streetBox_, landRegisterBox_}) {
        auto* completer = new QCompleter(box->model(), box);
        const bool contains = box == streetBox_ || box == landRegisterBox_;
        completer->setCompletionMode(contains ? QCompleter::PopupCompletion : QCompleter::UnfilteredPopupCompletion);
        completer->setFilterMode(contains ? Qt::MatchContains : Qt::MatchStartsWith);
        completer->setCaseSensitivity(contains ? Qt::CaseInsensitive : Qt::CaseSensitive);
        box->setCompleter(completer);
    }
    for (QComboBox* box : {numberBox_, applicantBox_, streetBox_, landRegisterBox_})
        connect(box, &QComboBox::editTextChanged, this,
                os::guarded(program_.messages(), this, &RegistryWindow::applyFilters));
    for (QComboBox* box : {typeBox_, yearBox_, userBox_})
        connect(box, &QComboBox::currentIndexChanged, this,
                os::guarded(program_.messages(), this, &RegistryWindow::applyFilters));

    numberSearchButton_ = new QToolButton(this);
    numberSearchButton_->setObjectName(QStringLiteral("NrSearch"));
    numberSearchButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    numberSearchButton_->setToolTip(QStringLiteral("Cauta dupa numar C.U./A.C."));
    numberSearchButton_->setAccessibleName(numberSearchButton_->toolTip());
    connect(numberSearchButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::searchByNumber));

    auto* search = new QGroupBox(QStringLiteral("Cautare"), this);
    search->setObjectName(QStringLiteral("GroupBox1"));
    auto* filters = new QGridLayout(search);
    filters->setContentsMargins(6, 4, 6, 4);
    filters->setVerticalSpacing(2);
    struct Placed {
        const char* label;
        QComboBox* box;
        int row, column, span;
    };
    const Placed placed[] = {
        {"Tip Cerere", typeBox_, 0, 0, 1},          {"Nr.cerere", numberBox_, 0, 2, 1},
        {" Anul cererii", yearBox_, 0, 4, 1},       {"Subsemnat", applicantBox_, 1, 0, 3},
        {"Strada lucrarii", streetBox_, 2, 0, 3},   {"Carte func./Nr.cad.", landRegisterBox_, 1, 4, 1},
        {"Operator", userBox_, 2, 4, 1},
    };
    for (const Placed& p : placed) {
        auto* label = new QLabel(QLatin1String(p.label), search);
        label->setBuddy(p.box);
        p.box->setAccessibleName(QLatin1String(p.label).trimmed());
        filters->addWidget(label, p.row * 2, p.column, 1, p.span);
        filters->addWidget(p.box, p.row * 2 + 1, p.column, 1, p.span);
    }
    filters->addWidget(numberSearchButton_, 1, 1);
    filters->setColumnStretch(0, 2);
    filters->setColumnStretch(2, 1);
    filters->setColumnStretch(4, 2);

    const auto button = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QLatin1String(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
        b->setAutoDefault(false);
        return b;
    };
    addRequestButton_ = button("CerereAddBut", "&Adauga cerere");
    changeRequestButton_ = button("CerereModiBut", "&Modifica cerere");
    deleteRequestButton_ = button("CerereDelBut", "&Sterge cerere");
    issueButton_ = button("ListBut", "Listeaza");
    documentMenu_ = new QMenu(issueButton_);
    documentMenu_->setObjectName(QStringLiteral("Pop1"));
    actItem_ =
        documentMenu_->addAction(QString(), this, os::guarded(program_.messages(), [this] { issueDocument(0); }));
    actItem_->setObjectName(QStringLiteral("ListCert"));
    councilItem_ =
        documentMenu_->addAction(QString(), this, os::guarded(program_.messages(), [this] { issueDocument(1); }));
    councilItem_->setObjectName(QStringLiteral("ListAviz"));
    extensionItem_ =
        documentMenu_->addAction(QString(), this, os::guarded(program_.messages(), [this] { issueDocument(2); }));
    extensionItem_->setObjectName(QStringLiteral("ListPrel"));
    // The menu drops down with its top-left corner at the button's bottom-left.
    issueButton_->setMenu(documentMenu_);
    connect(addRequestButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::addRequest));
    connect(changeRequestButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::changeRequest));
    connect(deleteRequestButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::deleteRequest));

    auto* scans = new QGroupBox(QStringLiteral("Scanari / atasamente"), this);
    scans->setObjectName(QStringLiteral("GroupBox2"));
    addScanButton_ = button("AddScanB", "Adauga");
    addScanButton_->setAccessibleName(QStringLiteral("Adauga atasament"));
    removeScanButton_ = button("DelScanB", "Sterge");
    removeScanButton_->setAccessibleName(QStringLiteral("Sterge atasament"));
    viewScanButton_ = button("ViewScanB", "Arata");
    viewScanButton_->setAccessibleName(QStringLiteral("Arata atasament"));
    auto* scanRow = new QHBoxLayout(scans);
    scanRow->setContentsMargins(6, 4, 6, 4);
    for (QPushButton* b : {addScanButton_, removeScanButton_, viewScanButton_})
        scanRow->addWidget(b);
    connect(addScanButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::addAttachment));
    connect(removeScanButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::removeAttachment));
    connect(viewScanButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::viewAttachment));

    auto* requestButtons = new QGridLayout;
    requestButtons->addWidget(addRequestButton_, 0, 0);
    requestButtons->addWidget(changeRequestButton_, 0, 1);
    requestButtons->addWidget(deleteRequestButton_, 1, 0);
    requestButtons->addWidget(issueButton_, 1, 1);
    auto* actions = new QVBoxLayout;
    actions->addLayout(requestButtons);
    actions->addWidget(scans);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(search, 1);
    bottom->addLayout(actions);

    auto* all = new QVBoxLayout(this);
    all->setContentsMargins(0, 0, 0, 4);
    all->setSpacing(4);
    all->addWidget(header);
    all->addWidget(grid_, 1);
    all->addLayout(bottom);

    QWidget* order[] = {typeBox_, numberSearchButton_, numberBox_, yearBox_, applicantBox_, streetBox_, landRegisterBox_, userBox_,
                        addRequestButton_, changeRequestButton_, deleteRequestButton_, issueButton_, addScanButton_,
                        removeScanButton_, viewScanButton_, grid_, countLabel_};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool RegistryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in a filter box moves on to the next control and goes no further.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            auto* box = qobject_cast<QComboBox*>(watched);
            if (!box)
                box = qobject_cast<QComboBox*>(static_cast<QWidget*>(watched)->parentWidget());
            if (box && box->window() == this) {
                focusNextChild();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString RegistryWindow::cereriTable() const { return quotedTable(tableFile(program_, QStringLiteral("Cereri"))); }

QString RegistryWindow::dataFolder() const { return program_.folders().dataInUse; }
QString RegistryWindow::operatorName() const { return program_.currentUser; }
QString RegistryWindow::scansFolder() const { return townHall_.scansFolder(); }

bool RegistryWindow::hasRequests() const { return list_.isActive() && list_.recordCount() > 0; }
bool RegistryWindow::canChangeRequest() const { return changeRequestButton_->isEnabled(); }
int RegistryWindow::requestCount() const { return list_.recordCount(); }
QString RegistryWindow::countText() const { return registry::RequestCountText(list_.recordCount()); }

qint64 RegistryWindow::currentRequestId() const
{
    return hasRequests() ? list_.fieldByName(QStringLiteral("IDCERERE")).asInteger() : 0;
}

db::Field RegistryWindow::currentField(const QString& name) const
{
    return hasRequests() ? list_.fieldByName(name) : db::Field(name, QVariant());
}

void RegistryWindow::showRegistry()
{
    openList();
    grid_->setFocus();
    exec();
    list_.close();
}

void RegistryWindow::openList()
{
    fillFilterLists();
    list_.close();
    list_.sql = registry::RegistryListStatement(cereriTable());
    list_.params.clear();
    // One opening: the pass opens the list with the type kept from before.
    applyFilters();
}

void RegistryWindow::fillFilterLists()
{
    busy_ = 1;
    // Also when a list cannot be read: the filters work again after it.
    const auto ended = qScopeGuard([this] { busy_ = 0; });
    const QString cereri = tableFile(program_, QStringLiteral("Cereri"));
    const struct {
        QComboBox* box;
        const char* field;
        bool upper;
    } lists[] = {{applicantBox_, "SUBSEMN", false}, {streetBox_, "STRADA2", true}, {numberBox_, "NRCERE", false},
                 {landRegisterBox_, "CARTEF", false}};
    for (const auto& l : lists) {
        const QString field = QLatin1String(l.field);
        listModel(l.box)->setStringList(l.upper ? distinctUpperValues(cereri, field, QString())
                                                : distinctValues(cereri, field, QString()));
        l.box->setCurrentIndex(-1);
        l.box->setEditText(QString());
    }

    db::Query years(program_.engine());
    years.sql = {QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE"), QStringLiteral("FROM ") + quotedTable(cereri),
                 QStringLiteral("ORDER BY ANCERE")};
    years.open();
    QStringList yearItems{kAnyYear};
    for (years.first(); !years.eof(); years.next()) {
        const db::Field y = years.fieldByName(QStringLiteral("ANCERE"));
        // A request without a date has no year to offer.
        if (!y.isNull())
            yearItems << y.asString();
    }
    years.close();
    yearBox_->clear();
    yearBox_->addItems(yearItems);
    yearBox_->setCurrentIndex(0);

    QStringList users = users::userNames(program_);
    std::sort(users.begin(), users.end());
    userBox_->clear();
    userBox_->addItem(kAnyUser);
    userBox_->addItems(users);
    userBox_->setCurrentIndex(0);
}

void RegistryWindow::applyFilters()
{
    if (busy_++ > 0)
        return;
    bool again = true;
    while (again) {
        registry::RegistryFilters f;
        if (typeBox_->currentIndex() > 0)
            f.type = typeBox_->currentText();
        f.street = streetBox_->currentText();
        f.landRegister = landRegisterBox_->currentText();
        f.applicant = applicantBox_->currentText();
        if (numberBox_->findText(numberBox_->currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
            f.number = numberBox_->currentText().trimmed().toLongLong();
        if (yearBox_->currentIndex() > 0)
            f.year = yearBox_->currentText().toInt();
        if (userBox_->currentIndex() > 0)
            f.user = userBox_->currentText();
        const registry::BoundLine line = registry::RegistryFilterLine(f);
        try {
            HeldDisplay hold(list_);
            list_.close();
            list_.sql[registry::kFilterLine] = line.line;
            list_.params = line.params;
            list_.open();
            // Keystrokes waiting now count as one more pass, not one each.
            QCoreApplication::processEvents();
        } catch (...) {
            busy_ = 0;
            throw;
        }
        list_.last();
        again = busy_ > 1;
        busy_ = again ? 1 : 0;
        emit filtered();
    }
}

void RegistryWindow::sortByColumn(int column)
{
    const QString field = model_->columnField(column);
    if (field.isEmpty() || !list_.isActive())
        return;
    const qint64 id = currentRequestId();
    {
        HeldDisplay hold(list_);
        list_.close();
        list_.sql[registry::kSortLine] = QStringLiteral("ORDER BY ") + field;
        list_.open();
    }
    if (id > 0)
        list_.locate(QStringLiteral("IDCERERE"), id);
}

void RegistryWindow::onRowChanged()
{
    const bool rows = hasRequests();
    for (QWidget* w : std::initializer_list<QWidget*>{changeRequestButton_, deleteRequestButton_, issueButton_, addScanButton_})
        w->setEnabled(rows);
    const bool attached = rows && !currentField(QStringLiteral("FISIER")).asString().trimmed().isEmpty();
    removeScanButton_->setEnabled(attached);
    viewScanButton_->setEnabled(attached);
    if (rows) {
        const int type = requestTypes().indexOf(currentField(QStringLiteral("TIPCERE")).asString());
        if (type >= 0)
            setDocumentCaptions(type);
    }
}

void RegistryWindow::setDocumentCaptions(int typeIndex)
{
    const DocumentCaptions& c = typeIndex >= 0 ? kCaptions[typeIndex] : kCaptionsBeforeAnyRow;
    actItem_->setText(QLatin1String(c.act));
    councilItem_->setText(QLatin1String(c.council));
    extensionItem_->setText(QLatin1String(c.extension));
}

void RegistryWindow::reloadRegistry(qint64 requestId)
{
    {
        HeldDisplay hold(list_);
        list_.close();
        fillFilterLists();
        applyFilters();
    }
    if (requestId > 0)
        list_.locate(QStringLiteral("IDCERERE"), requestId);
    else
        list_.last();
}

void RegistryWindow::searchByNumber()
{
    NumberSearchDialog* dialog = program_.windows().numberSearchDialog();
    const qint64 id = dialog->findByNumber();
    if (id < 0)
        return;
    if (id == 0) {
        program_.messages().mesaj(QStringLiteral("Cautare dupa Numar"),
                                  dialog->typeText() + QStringLiteral(" Nr.") + QString::number(dialog->number())
                                      + QStringLiteral(" NU EXISTA!"),
                                  msg::Error, msg::OK);
        return;
    }
    // Both permit types share one table, and every request has a certificate
    // row: the act found may belong to a request of another type than the
    // one asked for. The type filter follows the request found, so the
    // request shown is the one that carries the act. It is read before the
    // filters are held: a read that fails leaves them working.
    const QString type = requestType(id);
    busy_ = 1;
    typeBox_->setCurrentIndex(std::max(0, typeBox_->findText(type)));
    numberBox_->setCurrentIndex(-1);
    numberBox_->setEditText(QString());
    yearBox_->setCurrentIndex(0);
    applicantBox_->setEditText(QString());
    streetBox_->setEditText(QString());
    busy_ = 0;
    applyFilters();
    // A kept land-register or operator filter may hide the request: the list
    // then stays on its last row, whose applicant is written below.
    list_.locate(QStringLiteral("IDCERERE"), id);
    busy_ = 1;
    applicantBox_->setEditText(currentField(QStringLiteral("SUBSEMN")).asString());
    busy_ = 0;
    list_.locate(QStringLiteral("IDCERERE"), id);
}

QString RegistryWindow::requestType(qint64 requestId) const
{
    db::Query q(program_.engine());
    q.sql = QStringList{QStringLiteral("SELECT TIPCERE"), QStringLiteral("FROM ") + cereriTable(), QStringLiteral("WHERE IDCERERE=?")};
    q.params = {requestId};
    q.open();
    q.first();
    return q.eof() ? QString() : q.fieldByName(QStringLiteral("TIPCERE")).asString();
}

void RegistryWindow::addRequest()
{
    RequestForm* form = program_.windows().requestForm();
    if (!form)
        return;
    form->clearRequestForm();
    // A clerk who has narrowed the list to one applicant starts from his data.
    if (!applicantBox_->currentText().trimmed().isEmpty() && hasRequests())
        form->fillApplicant(currentRow());
    qint64 id = 0;
    // A failed save goes back to the form with what was typed, until it is
    // saved or the clerk gives up.
    while (id == 0) {
        if (!form->editRequest(true))
            return;
        try {
            RequestWriteProgress progress(program_, QStringLiteral("Memorare..."), 7);
            id = requests::RequestStore(program_).add(form->request(), currentOfficials(), progress.step());
        } catch (const std::exception&) {
            os::reportCurrentError(program_.messages());
        }
    }
    showWrittenRequest(id, form->applicant(), false);
}

void RegistryWindow::changeRequest()
{
    if (!changeRequestButton_->isEnabled())
        return;
    const QString operatorOfRow = currentField(QStringLiteral("UTZ")).asString();
    if (const auto refusal = requests::operatorRefusal(requests::Action::Change, program_.currentUser, operatorOfRow)) {
        program_.messages().warningBalloon(*refusal, changeRequestButton_);
        return;
    }
    RequestForm* form = program_.windows().requestForm();
    if (!form)
        return;
    const qint64 id = currentRequestId();
    requests::RequestStore store(program_);
    std::optional<requests::Request> stored;
    {
        RequestWriteProgress progress(program_, QStringLiteral("Modificare..."), 3);
        form->clearRequestForm();
        stored = store.load(id);
        if (stored)
            form->loadRequest(*stored);
    }
    if (!stored) {
        program_.messages().mesaj(QStringLiteral("Modificare cerere"), QLatin1String(requests::kRequestGoneText),
                                  msg::Error, msg::OK);
        reloadRegistry(0);
        return;
    }
    for (;;) {
        if (!form->editRequest(false))
            return;
        requests::Request edited = form->request();
        edited.id = id;
        edited.hasAut = stored->hasAut;
        edited.hasUrb = stored->hasUrb;
        edited.loadedDigest = stored->loadedDigest;
        requests::SaveResult result;
        try {
            RequestWriteProgress progress(program_, QStringLiteral("Memorare..."), 7);
            result = store.change(edited, currentOfficials(), false, progress.step());
        } catch (const std::exception&) {
            os::reportCurrentError(program_.messages());
            continue;
        }
        if (result.outcome == requests::SaveResult::Outcome::ChangedMeanwhile) {
            // Another workstation saved the request since it was read: its
            // change is overwritten only when the clerk says so.
            if (program_.messages().mesaj(QLatin1String(requests::kChangedMeanwhileTitle), result.message,
                                          msg::Confirmation, msg::Da | msg::Nu)
                != msg::Yes)
                continue;
            try {
                RequestWriteProgress progress(program_, QStringLiteral("Memorare..."), 7);
                result = store.change(edited, currentOfficials(), true, progress.step());
            } catch (const std::exception&) {
                os::reportCurrentError(program_.messages());
                continue;
            }
        }
        if (result.outcome == requests::SaveResult::Outcome::NotAllowed) {
            program_.messages().warningBalloon(result.message, changeRequestButton_);
            return;
        }
        if (result.outcome == requests::SaveResult::Outcome::Gone) {
            program_.messages().mesaj(QStringLiteral("Modificare cerere"), result.message, msg::Error, msg::OK);
            reloadRegistry(0);
            return;
        }
        if (result.done())
            break;
    }
    showWrittenRequest(id, form->applicant(), true);
}

void RegistryWindow::deleteRequest()
{
    if (!deleteRequestButton_->isEnabled())
        return;
    const QString operatorOfRow = currentField(QStringLiteral("UTZ")).asString();
    if (const auto refusal = requests::operatorRefusal(requests::Action::Delete, program_.currentUser, operatorOfRow)) {
        program_.messages().warningBalloon(*refusal, deleteRequestButton_);
        return;
    }
    const QString question =
        QStringLiteral("\rDoriti sa stergeti cererea nr.") + currentField(QStringLiteral("NRCERE")).asString() + QLatin1Char('?');
    if (program_.messages().mesaj(QStringLiteral("Stergere cerere"), question, msg::Confirmation, msg::Da | msg::Nu)
        != msg::Yes)
        return;
    requests::SaveResult result;
    try {
        result = requests::RequestStore(program_).remove(currentRequestId(), scansFolder());
    } catch (const std::exception&) {
        os::reportCurrentError(program_.messages());
        return;
    }
    if (result.outcome == requests::SaveResult::Outcome::NotAllowed) {
        program_.messages().warningBalloon(result.message, deleteRequestButton_);
        return;
    }
    if (result.outcome == requests::SaveResult::Outcome::Gone)
        program_.messages().mesaj(QStringLiteral("Stergere cerere"), result.message, msg::Error, msg::OK);
    reloadRegistry(0);
}

requests::Row RegistryWindow::currentRow() const
{
    requests::Row row;
    if (!hasRequests())
        return row;
    for (const QString& name : list_.fieldNames())
        row.insert(name.toUpper(), requests::formValue(name, list_.fieldByName(name).value()));
    return row;
}

requests::Officials RegistryWindow::currentOfficials() const
{
    const TownHallData& d = townHall_.data();
    return {d.primar, d.secretar, d.arhitect};
}

void RegistryWindow::showWrittenRequest(qint64 id, const QString& applicant, bool locateAgain)
{
    // The reload with the applicant chosen before the list is opened again:
    // what a reload followed by a filtering pass shows, from one pass.
    {
        HeldDisplay hold(list_);
        list_.close();
        fillFilterLists();
        busy_ = 1;
        selectListItem(applicantBox_, applicant);
        busy_ = 0;
        applyFilters();
    }
    if (locateAgain)
        list_.locate(QStringLiteral("IDCERERE"), id);
}

void RegistryWindow::issueDocument(int item)
{
    if (!hasRequests() || item < 0 || item > 2)
        return;
    const documents::IssueContext context{townHall_.countyName(), townHall_.data().primaria, program_.currentUser};
    documents::DocumentIssuer(program_).issue(static_cast<documents::DocumentKind>(item), currentRequestId(), context);
}

void RegistryWindow::storeAttachmentName(qint64 requestId, const QString& storedName)
{
    const registry::Statement st = registry::AttachmentUpdate(cereriTable(), requestId, storedName);
    {
        HeldDisplay hold(list_);
        list_.close();
        db::Query update(program_.engine());
        update.sql = st.sql;
        update.params = st.params;
        update.exec();
        list_.open();
    }
    list_.locate(QStringLiteral("IDCERERE"), requestId);
}

void RegistryWindow::addAttachment()
{
    if (!hasRequests())
        return;
    MessagePort& m = program_.messages();
    const QString title = QStringLiteral("Atasare fisier");
    const QString folder = scansFolder();
    if (!registry::ScansFolderExists(folder)) {
        m.mesaj(title, QStringLiteral("\rAlegeti mai intai Cale Scanari de la Setari!"), msg::Error, msg::OK);
        return;
    }
    if (!currentField(QStringLiteral("FISIER")).asString().trimmed().isEmpty()
        && m.mesaj(title, QStringLiteral("\rInlocuim fisierul atasat deja ?"), msg::Warning, msg::Da | msg::Nu) != msg::Yes)
        return;
    const QString chosen = program_.pickers().chooseOpenFile(this, QStringLiteral("Alegeti un fisier"), QString(), QString());
    if (chosen.isEmpty())
        return;
    const qint64 id = currentRequestId();
    const QString stored = registry::AttachmentName(id, chosen);
    if (stored.size() > registry::kAttachmentNameChars) {
        m.mesaj(title,
                QStringLiteral("\rNumele ") + stored + QStringLiteral(" nu incape in ")
                    + QString::number(registry::kAttachmentNameChars)
                    + QStringLiteral(" caractere. Alegeti un fisier cu o extensie mai scurta!"),
                msg::Error, msg::OK);
        return;
    }
    const QString reason = registry::CopyAttachment(chosen, folder, stored);
    if (!reason.isEmpty()) {
        m.mesaj(title, QStringLiteral("\rFisierul ") + chosen + QStringLiteral(" nu a putut fi atasat: ") + reason,
                msg::Error, msg::OK);
        return;
    }
    storeAttachmentName(id, stored);
}

void RegistryWindow::viewAttachment()
{
    if (!hasRequests())
        return;
    MessagePort& m = program_.messages();
    const QString title = QStringLiteral("Vizualizare scanare");
    const QString folder = scansFolder();
    if (!registry::ScansFolderExists(folder)) {
        m.mesaj(title, QStringLiteral("\rDirectorul cu Scanari de la Setari, nu exista!"), msg::Error, msg::OK);
        return;
    }
    const QString stored = currentField(QStringLiteral("FISIER")).asString().trimmed();
    const QString path = registry::AttachmentPath(folder, stored);
    if (path.isEmpty()) {
        m.mesaj(title,
                QStringLiteral("\rFisierul atasat \"") + stored +
                    QStringLiteral("\" nu este un nume de fisier din directorul cu Scanari; nu este deschis."),
                msg::Error, msg::OK);
        return;
    }
    // Opened only as a file of the scans folder itself, never through a link.
    if (const QString refusal = os::notAPlainFile(path); !refusal.isEmpty())
        m.mesaj(title, QStringLiteral("\rFisierul ") + path + QStringLiteral(": ") + refusal, msg::Error, msg::OK);
    else if (QFileInfo(path).isFile())
        program_.shell().openDocument(path);
    else
        m.mesaj(title, QStringLiteral("\rFisierul ") + path + QStringLiteral(" nu exista!"), msg::Error, msg::OK);
}

void RegistryWindow::removeAttachment()
{
    if (!hasRequests())
        return;
    const QString folder = scansFolder();
    const QString stored = currentField(QStringLiteral("FISIER")).asString().trimmed();
    if (program_.messages().mesaj(QStringLiteral("Stergere Scanare"), QStringLiteral("\rDoriti sa stergeti fisierul atasat?"),
                                  msg::Confirmation, msg::Da | msg::Nu)
        != msg::Yes)
        return;
    // A file held open or read-only stays; the request lets go of it all the
    // same. Only a plain name inside an existing scans folder is deleted: the
    // table is shared, and its text must not reach files elsewhere.
    if (const QString path = registry::AttachmentPath(folder, stored);
        registry::ScansFolderExists(folder) && !path.isEmpty())
        QFile::remove(path);
    storeAttachmentName(currentRequestId(), QString());
}
