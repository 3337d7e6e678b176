#include "registry/RegistryWindow.h"

#include "admin/TownHall.h"
#include "admin/UsersFile.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "database/ui/ListFill.h"
#include "database/ui/QueryGrid.h"
#include "documents/DocumentIssuer.h"
#include "documents/RegistrationSlip.h"
#include "platform/dbengine/QueryModel.h"
#include "platform/dbengine/Value.h"
#include "platform/os/ClockPort.h"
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
#include "requestform/RequestChange.h"
#include "requestform/RequestFields.h"
#include "requestform/RequestForm.h"
#include "requestform/RequestWriteProgress.h"
#include "requests/OperatorRule.h"
#include "requests/RequestStore.h"
#include "termswindow/TermsWindow.h"
#include "terms/TermRule.h"
#include "search/SearchFields.h"
#include "search/SearchIndex.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/os/ProgressPort.h"
#include "platform/os/MessagePort.h"
#include "startup/Program.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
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
#include <QAbstractItemView>
#include <QGuiApplication>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QStringListModel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

namespace {

// The columns of the list, left to right: one line each. A width is in
// pixels of the 8-point font the list was first laid out in; the program
// scales it to the font in use. A column without a field is computed: the
// act number of the request (NRCERT or NRAUT, by its type) or the days left
// to its term to issue.
struct RegistryColumn {
    const char* field;
    const char* title;
    int width;
    Qt::Alignment alignment;
    const char* band;
    const char* computed = nullptr; // its key among the clerk's widths
};
const RegistryColumn kColumns[] = {
    {"SUBSEMN", "Subsemnatul", 168, Qt::AlignLeft, nullptr},
    {"NRCERE", "Numar", 51, Qt::AlignLeft, "Cererea"},
    {"DATACERE", "Data intrarii", 67, Qt::AlignHCenter, "Cererea"},
    {"TIPCERE", "Tip", 125, Qt::AlignHCenter, "Cererea"},
    {nullptr, "Nr. act", 51, Qt::AlignLeft, "Cererea", "NRACT"},
    {"STATUT", "Stare", 71, Qt::AlignHCenter, "Cererea"},
    {nullptr, "Termen", 45, Qt::AlignRight, "Cererea", "TERMEN"},
    {"TEL1", "Telefon", 80, Qt::AlignRight, "Cererea"},
    {"LOC2", "Localitatea", 87, Qt::AlignLeft, "Lucrarea"},
    {"STRADA2", "Strada", 110, Qt::AlignLeft, "Lucrarea"},
    {"NR2", "Nr.", 29, Qt::AlignHCenter, "Lucrarea"},
    {"VALAB", "Valabil. (luni)", 49, Qt::AlignLeft, "Lucrarea"},
    {"UTZ", "Operator", 76, Qt::AlignLeft, nullptr},
    {"SCOPT", "Scopul", 310, Qt::AlignLeft, nullptr},
};
// The fields the list reads: those of its columns, and those its own work
// needs (the request, its attachment). The rest of a request is read when
// it is wanted, for one request.
QStringList listFields()
{
    QStringList fields{QStringLiteral("IDCERERE"), QStringLiteral("FISIER")};
    for (const RegistryColumn& c : kColumns)
        if (c.field)
            fields << QLatin1String(c.field);
    return fields;
}
// The two columns that take what the window has left.
bool fillsWindow(const RegistryColumn& c)
{
    return c.field && (qstrcmp(c.field, "SUBSEMN") == 0 || qstrcmp(c.field, "SCOPT") == 0);
}
bool isDate(const RegistryColumn& c) { return c.field && qstrcmp(c.field, "DATACERE") == 0; }
// The average character width of the font the widths were set in.
constexpr double kDesignCharWidth = 5.0;
// The workstation setting that keeps the widths the clerk set: "FIELD=width;...".
const QString kWidthsKey = QStringLiteral("LatimiColoaneEvidenta");
QString columnKey(const RegistryColumn& c) { return QLatin1String(c.field ? c.field : c.computed); }
bool isTerm(const RegistryColumn& c) { return c.computed && qstrcmp(c.computed, "TERMEN") == 0; }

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
    list_.sql = registry::RegistryListStatement(QString(), listFields());
    list_.afterOpen = [this] {
        countLabel_->setText(countText());
        countLabel_->setAccessibleName(countLabel_->text());
    };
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
    // The window was drawn for a smaller font: it grows with the font in
    // use, as far as the screen lets it.
    const double scale = std::max(1.0, fontMetrics().averageCharWidth() / kDesignCharWidth);
    const QRect screenArea = screen() ? screen()->availableGeometry() : QRect(0, 0, 909, 633);
    resize(std::min(int(909 * scale), screenArea.width()), std::min(int(633 * scale), screenArea.height()));

    QWidget* header = buildHeader();
    QWidget* searchStrip = buildSearchBox();
    buildGrid();
    buildFilterBoxes();
    QGroupBox* search = buildSearchGroup();
    buildRequestButtons();
    QGroupBox* scans = buildScanButtons();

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
    all->addWidget(searchStrip);
    buildFilterStrip();
    all->addWidget(filterLine_->parentWidget());
    all->addWidget(grid_, 1);
    all->addLayout(bottom);

    buildTabOrder();
}

QWidget* RegistryWindow::buildHeader()
{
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
    QFont countFont = countLabel_->font();
    countFont.setPointSize(12);
    countFont.setBold(true);
    countLabel_->setFont(countFont);
    // A clerk copies the count into a report: selected with the mouse, or
    // all of it from the context menu; it is no stop on the way through the
    // window.
    countLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    countLabel_->setFocusPolicy(Qt::NoFocus);
    countLabel_->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copyCount = new QAction(QStringLiteral("Copiaza"), countLabel_);
    copyCount->setObjectName(QStringLiteral("CopiazaNumar"));
    countLabel_->addAction(copyCount);
    connect(copyCount, &QAction::triggered, this,
            os::guarded(program_.messages(), [this] { QGuiApplication::clipboard()->setText(countLabel_->text()); }));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(10, 2, 10, 2);
    headerRow->addWidget(title);
    headerRow->addStretch();
    headerRow->addWidget(countLabel_);
    return header;
}

QWidget* RegistryWindow::buildSearchBox()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("CautareRapida"));
    searchBox_ = new QLineEdit(strip);
    searchBox_->setObjectName(QStringLiteral("Cauta"));
    searchBox_->setAccessibleName(QStringLiteral("Cauta"));
    searchBox_->setPlaceholderText(QStringLiteral("Nume, CNP, adresa, carte funciara, numar, an... (Ctrl+F)"));
    searchBox_->installEventFilter(this);
    auto* label = new QLabel(QStringLiteral("&Cauta"), strip);
    label->setBuddy(searchBox_);
    connect(searchBox_, &QLineEdit::textChanged, this,
            os::guarded(program_.messages(), this, &RegistryWindow::applyFilters));
    // From anywhere in the registry: the search box, its text ready to be typed over.
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, os::guarded(program_.messages(), [this] {
                searchBox_->setFocus(Qt::ShortcutFocusReason);
                searchBox_->selectAll();
            }));
    matchedLabel_ = new QLabel(strip);
    matchedLabel_->setObjectName(QStringLiteral("PotrivireCautare"));
    matchedLabel_->setTextFormat(Qt::PlainText);
    // Never wider than the strip gives it: a long list of places is cut.
    matchedLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    matchedLabel_->installEventFilter(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 0);
    row->addWidget(label);
    row->addWidget(searchBox_, 2);
    row->addWidget(matchedLabel_, 1);
    return strip;
}

void RegistryWindow::buildGrid()
{
    grid_ = new widgets::BandedGrid(this);
    grid_->setObjectName(QStringLiteral("SMDBGrid3"));
    grid_->setAccessibleName(QStringLiteral("Lista cererilor"));
    model_ = showQueryInGrid(list_, grid_, {}, program_.messages());
    QList<widgets::GridBand> bands;
    for (int i = 0; i < int(std::size(kColumns)); ++i) {
        const RegistryColumn& c = kColumns[i];
        if (c.field) {
            model_->addColumn(QLatin1String(c.field), QLatin1String(c.title));
        } else if (isTerm(c)) {
            model_->addCalculatedColumn(QLatin1String(c.title), [this](const db::QueryModel::Row& row) -> QVariant {
                terms::RequestDates r;
                r.statut = row.fieldByName(QStringLiteral("STATUT")).asString();
                r.tipcere = row.fieldByName(QStringLiteral("TIPCERE")).asString();
                r.datacere = row.fieldByName(QStringLiteral("DATACERE")).asDate();
                const auto days = terms::daysToIssueTerm(r, townHall_.terms(), program_.clock().today());
                return days ? QVariant(*days) : QVariant();
            });
        } else {
            model_->addCalculatedColumn(QLatin1String(c.title), [this](const db::QueryModel::Row& row) -> QVariant {
                const qint64 id = row.fieldByName(QStringLiteral("IDCERERE")).asInteger();
                const bool certificate =
                    row.fieldByName(QStringLiteral("TIPCERE")).asString() == requestTypes().value(2);
                return certificate ? certificateNumbers_.of(id) : permitNumbers_.of(id);
            });
        }
        grid_->setColumnLayout(i, c.width, c.alignment);
        const QString band = c.band ? QLatin1String(c.band) : QString();
        if (band.isEmpty())
            continue;
        if (!bands.isEmpty() && bands.last().caption == band && bands.last().lastColumn == i - 1)
            bands.last().lastColumn = i;
        else
            bands.append({band, i, i});
    }
    grid_->bandedHeader()->setTitleHeight(24);
    grid_->bandedHeader()->setBands(bands);
    connect(grid_->bandedHeader(), &QHeaderView::sectionResized, this,
            os::guarded(program_.messages(), this, &RegistryWindow::rememberColumnWidth));
    grid_->setCellMarks([this](int column, const QString& text) { return searchMarks(column, text); });
    grid_->setRowHeight(18);
    grid_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(grid_, &widgets::BandedGrid::rowActivated, this,
            os::guarded(program_.messages(), [this] { changeRequestButton_->click(); }));
    connect(grid_->bandedHeader(), &QHeaderView::sectionClicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::sortByColumn));
}

void RegistryWindow::buildFilterBoxes()
{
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

    lateOnlyBox_ = new QCheckBox(QStringLiteral("Numai cele &depasite"), this);
    lateOnlyBox_->setObjectName(QStringLiteral("NumaiDepasite"));
    lateOnlyBox_->setAccessibleName(QStringLiteral("Numai cele depasite"));
    lateOnlyBox_->setToolTip(QStringLiteral("Numai cererile in lucru care si-au depasit termenul legal"));
    lateOnlyBox_->setAccessibleDescription(lateOnlyBox_->toolTip());
    connect(lateOnlyBox_, &QCheckBox::toggled, this,
            os::guarded(program_.messages(), this, &RegistryWindow::applyFilters));
    termsButton_ = actionButton("TermeneBut", "Term&ene...");
    termsButton_->setToolTip(QStringLiteral("Termene legale: cereri, acte si lucrari de urmarit"));
    termsButton_->setAccessibleDescription(termsButton_->toolTip());
    connect(termsButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::openTerms));

    numberSearchButton_ = new QToolButton(this);
    numberSearchButton_->setObjectName(QStringLiteral("NrSearch"));
    numberSearchButton_->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    numberSearchButton_->setToolTip(QStringLiteral("Cauta dupa numar C.U./A.C."));
    // A glyph without a caption: its hint is what it is called.
    numberSearchButton_->setAccessibleName(numberSearchButton_->toolTip());
    connect(numberSearchButton_, &QToolButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::searchByNumber));
}

QGroupBox* RegistryWindow::buildSearchGroup()
{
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
        {"&Tip Cerere", typeBox_, 0, 0, 1},        {"&Nr.cerere", numberBox_, 0, 2, 1},
        {" An&ul cererii", yearBox_, 0, 4, 1},     {"Su&bsemnat", applicantBox_, 1, 0, 3},
        {"Strada luc&rarii", streetBox_, 2, 0, 3}, {"Carte &func./Nr.cad.", landRegisterBox_, 1, 4, 1},
        {"&Operator", userBox_, 2, 4, 1},
    };
    for (const Placed& p : placed) {
        auto* label = new QLabel(QLatin1String(p.label), search);
        label->setBuddy(p.box);
        p.box->setAccessibleName(label->text().remove(QLatin1Char('&')).trimmed());
        filters->addWidget(label, p.row * 2, p.column, 1, p.span);
        filters->addWidget(p.box, p.row * 2 + 1, p.column, 1, p.span);
    }
    filters->addWidget(numberSearchButton_, 1, 1);
    filters->addWidget(lateOnlyBox_, 6, 0, 1, 3);
    filters->addWidget(termsButton_, 6, 4, Qt::AlignRight);
    filters->setColumnStretch(0, 2);
    filters->setColumnStretch(2, 1);
    filters->setColumnStretch(4, 2);
    return search;
}

QPushButton* RegistryWindow::actionButton(const char* name, const char* caption)
{
    auto* b = new QPushButton(QLatin1String(caption), this);
    b->setObjectName(QLatin1String(name));
    b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    b->setAutoDefault(false);
    return b;
}

void RegistryWindow::buildRequestButtons()
{
    addRequestButton_ = actionButton("CerereAddBut", "&Adauga cerere");
    changeRequestButton_ = actionButton("CerereModiBut", "&Modifica cerere");
    deleteRequestButton_ = actionButton("CerereDelBut", "&Sterge cerere");
    issueButton_ = actionButton("ListBut", "&Listeaza");
    buildDocumentMenu();
    connect(addRequestButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::addRequest));
    connect(changeRequestButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::changeRequest));
    connect(deleteRequestButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::deleteRequest));
}

void RegistryWindow::buildDocumentMenu()
{
    documentMenu_ = new QMenu(issueButton_);
    documentMenu_->setObjectName(QStringLiteral("Pop1"));
    // A screen reader announces the dropped-down menu by its title.
    documentMenu_->setTitle(issueButton_->accessibleName());
    documentMenu_->setAccessibleName(documentMenu_->title());
    actItem_ =
        documentMenu_->addAction(QString(), this, os::guarded(program_.messages(), [this] { issueDocument(0); }));
    actItem_->setObjectName(QStringLiteral("ListCert"));
    councilItem_ =
        documentMenu_->addAction(QString(), this, os::guarded(program_.messages(), [this] { issueDocument(1); }));
    councilItem_->setObjectName(QStringLiteral("ListAviz"));
    extensionItem_ =
        documentMenu_->addAction(QString(), this, os::guarded(program_.messages(), [this] { issueDocument(2); }));
    extensionItem_->setObjectName(QStringLiteral("ListPrel"));
    documentMenu_->addSeparator();
    slipItem_ = documentMenu_->addAction(QStringLiteral("Dovada inregistrare"), this,
                                         os::guarded(program_.messages(), [this] { issueSlip(); }));
    slipItem_->setObjectName(QStringLiteral("ListDovada"));
    // The menu drops down with its top-left corner at the button's bottom-left.
    issueButton_->setMenu(documentMenu_);
}

QGroupBox* RegistryWindow::buildScanButtons()
{
    auto* scans = new QGroupBox(QStringLiteral("Scanari / atasamente"), this);
    scans->setObjectName(QStringLiteral("GroupBox2"));
    addScanButton_ = actionButton("AddScanB", "Adauga");
    addScanButton_->setAccessibleDescription(QStringLiteral("Adauga atasament"));
    removeScanButton_ = actionButton("DelScanB", "Sterge");
    removeScanButton_->setAccessibleDescription(QStringLiteral("Sterge atasament"));
    viewScanButton_ = actionButton("ViewScanB", "Arata");
    viewScanButton_->setAccessibleDescription(QStringLiteral("Arata atasament"));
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
    return scans;
}

void RegistryWindow::buildTabOrder()
{
    QWidget* order[] = {typeBox_,
                        numberSearchButton_,
                        numberBox_,
                        yearBox_,
                        applicantBox_,
                        streetBox_,
                        landRegisterBox_,
                        userBox_,
                        lateOnlyBox_,
                        termsButton_,
                        // After the filters it narrows with, so the ways the
                        // clerk's Tab knows stay; Ctrl+F and Alt+C reach it.
                        searchBox_,
                        addRequestButton_,
                        changeRequestButton_,
                        deleteRequestButton_,
                        issueButton_,
                        addScanButton_,
                        removeScanButton_,
                        viewScanButton_,
                        clearFiltersButton_,
                        grid_};
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

void RegistryWindow::buildFilterStrip()
{
    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("FiltreActive"));
    filterLine_ = new QLabel(strip);
    filterLine_->setObjectName(QStringLiteral("FiltreText"));
    filterLine_->setTextFormat(Qt::PlainText);
    clearFiltersButton_ = new QPushButton(QStringLiteral("Sterge filtrele (Ctrl+Backspace)"), strip);
    clearFiltersButton_->setObjectName(QStringLiteral("StergeFiltre"));
    clearFiltersButton_->setAccessibleName(clearFiltersButton_->text());
    clearFiltersButton_->setAutoDefault(false);
    connect(clearFiltersButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RegistryWindow::clearFilters));
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Backspace), this);
    connect(shortcut, &QShortcut::activated, this,
            os::guarded(program_.messages(), this, &RegistryWindow::clearFilters));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 0, 6, 0);
    row->addWidget(filterLine_, 1);
    row->addWidget(clearFiltersButton_);
}

bool RegistryWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The places are cut to the room the label has now.
    if (watched == matchedLabel_ && event->type() == QEvent::Resize)
        showMatchedFields();
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Esc empties the search box, and from an empty one goes to the list,
    // never closing the window; Enter goes to the requests found.
    if (watched == searchBox_ && event->type() == QEvent::KeyPress && key->modifiers() == Qt::NoModifier) {
        if (key->key() == Qt::Key_Escape) {
            if (searchBox_->text().isEmpty())
                grid_->setFocus();
            else
                searchBox_->clear();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            grid_->setFocus();
            return true;
        }
    }
    auto* box = qobject_cast<QComboBox*>(watched);
    if (!box && watched->isWidgetType())
        box = qobject_cast<QComboBox*>(static_cast<QWidget*>(watched)->parentWidget());
    if (!box || box->window() != this)
        return QDialog::eventFilter(watched, event);
    // Ctrl+Backspace clears the filters also from a text box, where it
    // would otherwise delete a word.
    if (key->key() == Qt::Key_Backspace && key->modifiers() == Qt::ControlModifier) {
        if (event->type() == QEvent::KeyPress)
            clearFilters();
        event->accept();
        return true;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    // Enter in a filter box moves on to the next control and goes no further.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
        focusNextChild();
        return true;
    }
    // Esc closes the box's open list first, then empties the box; from an
    // empty box it goes to the list of requests. It never closes the window
    // from a filter box, so no Esc meant for a list forgets the filters.
    if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
        if (QCompleter* c = box->completer(); c && c->popup() && c->popup()->isVisible()) {
            c->popup()->hide();
            return true;
        }
        const bool fixed = !box->isEditable();
        const bool holds = fixed ? box->currentIndex() > 0 : !box->currentText().isEmpty();
        if (!holds) {
            grid_->setFocus();
        } else if (fixed) {
            box->setCurrentIndex(0);
        } else {
            box->setCurrentIndex(-1);
            box->setEditText(QString());
        }
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void RegistryWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layoutColumns();
}

QString RegistryWindow::cereriTable() const { return quotedTable(tableFile(program_, QStringLiteral("Cereri"))); }

QString RegistryWindow::dataFolder() const { return program_.folders().dataInUse; }
QString RegistryWindow::operatorName() const { return program_.currentUser; }
QString RegistryWindow::scansFolder() const { return townHall_.scansFolder(); }

bool RegistryWindow::hasRequests() const { return list_.isActive() && list_.recordCount() > 0; }
bool RegistryWindow::canChangeRequest() const { return changeRequestButton_->isEnabled(); }
int RegistryWindow::requestCount() const { return list_.recordCount(); }
QString RegistryWindow::countText() const
{
    return shownSearch_.empty() ? registry::RequestCountText(list_.recordCount())
                                : registry::FoundCountText(list_.recordCount());
}

QString RegistryWindow::searchText() const { return searchBox_->text(); }

void RegistryWindow::setSearchTrustWindow(int milliseconds)
{
    searchTrustMs_ = milliseconds;
    keptLists_.reset();
    keptActs_.reset();
    if (searchIndex_)
        searchIndex_->setSettleMs(milliseconds);
}

search::SearchIndex& RegistryWindow::searchIndex()
{
    // One index per data folder: opening an archive changes the folder.
    if (!searchIndex_ || searchIndex_->dataFolder() != dataFolder()) {
        searchIndex_ = std::make_unique<search::SearchIndex>(dataFolder());
        searchIndex_->setSettleMs(searchTrustMs_);
    }
    return *searchIndex_;
}

QList<QPair<int, int>> RegistryWindow::searchMarks(int column, const QString& text) const
{
    QList<QPair<int, int>> marks;
    if (shownSearch_.empty() || column < 0 || column >= int(std::size(kColumns)))
        return marks;
    // Only the columns the search looks in; of the date, only its year. The
    // act number column shows NRAUT or NRCERT.
    const char* field = kColumns[column].field;
    const int bit = field ? search::fieldBit(QLatin1String(field)) : search::fieldBit(QStringLiteral("NRAUT"));
    if (bit < 0)
        return marks;
    for (const search::Token& t : search::matchedWords(text, shownSearch_, bit == search::yearField()))
        marks.append({int(t.start), int(t.length)});
    return marks;
}

qint64 RegistryWindow::currentRequestId() const
{
    return hasRequests() ? list_.fieldByName(QStringLiteral("IDCERERE")).asInteger() : 0;
}

db::Field RegistryWindow::currentField(const QString& name) const
{
    return hasRequests() ? list_.fieldByName(name) : db::Field(name, QVariant());
}

void RegistryWindow::showRegistry(const QString& searched)
{
    {
        // The opening's own filtering pass shows what is searched.
        busy_ = 1;
        const auto ended = qScopeGuard([this] { busy_ = 0; });
        searchBox_->setText(searched);
    }
    openList();
    grid_->setFocus();
    exec();
    list_.close();
}

void RegistryWindow::openList()
{
    {
        // Like the value boxes, and unlike the type, the check box is set anew at every opening.
        busy_ = 1;
        const auto ended = qScopeGuard([this] { busy_ = 0; });
        lateOnlyBox_->setChecked(false);
    }
    fillFilterLists();
    list_.close();
    list_.sql = registry::RegistryListStatement(cereriTable(), listFields());
    list_.params.clear();
    sortedByTitle_ = false;
    // One opening: the pass opens the list with the type kept from before.
    applyFilters();
}

std::vector<RegistryWindow::ValueList> RegistryWindow::valueLists() const
{
    return {{applicantBox_, "SUBSEMN", false, false},
            {streetBox_, "STRADA2", true, false},
            {numberBox_, "NRCERE", false, true},
            {landRegisterBox_, "CARTEF", false, false}};
}

QStringList RegistryWindow::readValueList(const ValueList& list) const
{
    const QString cereri = tableFile(program_, QStringLiteral("Cereri"));
    const QString field = QLatin1String(list.field);
    return list.upper ? distinctUpperValues(cereri, field, QString()) : distinctValues(cereri, field, QString());
}

QStringList RegistryWindow::readYears() const
{
    db::Query years(program_.engine());
    years.sql = {QStringLiteral("SELECT DISTINCT EXTRACT(YEAR FROM DATACERE) AS ANCERE"), QStringLiteral("FROM ") + cereriTable(),
                 QStringLiteral("ORDER BY ANCERE")};
    years.open();
    QStringList items{kAnyYear};
    for (years.first(); !years.eof(); years.next()) {
        const db::Field y = years.fieldByName(QStringLiteral("ANCERE"));
        // A request without a date has no year to offer.
        if (!y.isNull())
            items << y.asString();
    }
    return items;
}

void RegistryWindow::fillFilterLists()
{
    busy_ = 1;
    // Also when a list cannot be read: the filters work again after it.
    const auto ended = qScopeGuard([this] { busy_ = 0; });
    // Lists read of tables no one has changed since are what a new reading
    // would give: a later opening keeps them.
    KeptRead& lists = keptRead(keptLists_, {tableFile(program_, QStringLiteral("Cereri"))});
    if (!lists.current())
        lists.read([this] {
            for (const ValueList& l : valueLists())
                listModel(l.box)->setStringList(readValueList(l));
            const QStringList yearItems = readYears();
            yearBox_->clear();
            yearBox_->addItems(yearItems);
        });
    for (const ValueList& l : valueLists()) {
        l.box->setCurrentIndex(-1);
        l.box->setEditText(QString());
    }
    yearBox_->setCurrentIndex(0);

    // The act numbers change with the same writes as the value lists.
    readActNumbers();

    QStringList users = users::userNames(program_);
    std::sort(users.begin(), users.end());
    userBox_->clear();
    userBox_->addItem(kAnyUser);
    userBox_->addItems(users);
    userBox_->setCurrentIndex(0);
}

namespace {

// What a CERERI row (as its table holds it) gives a value list: the text
// without its blanks at the end, in capitals where the list is; empty for a
// blank, which no list offers.
QString listedValue(const requests::Row& row, const char* field, bool upper)
{
    const QString text = row.value(QLatin1String(field)).toString();
    if (text.trimmed().isEmpty())
        return {};
    const QString kept = db::withoutTrailingBlanks(text).toString();
    return upper ? kept.toUpper() : kept;
}

QString listedYear(const requests::Row& row)
{
    const QDate day = db::parseDateText(row.value(QStringLiteral("DATACERE")).toString());
    return day.isValid() ? QString::number(day.year()) : QString();
}

// Puts `value` into the sorted list of `model` from row `first` on, where
// the list's ORDER BY puts it (numbers by their value, texts by their code
// units), unless it is there already.
void insertInOrder(QAbstractItemModel* model, int first, const QString& value, bool numeric)
{
    const auto before = [&](const QString& a, const QString& b) {
        return numeric ? a.toDouble() < b.toDouble() : a.compare(b, Qt::CaseSensitive) < 0;
    };
    int low = first, high = model->rowCount();
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (before(model->index(mid, 0).data().toString(), value))
            low = mid + 1;
        else
            high = mid;
    }
    if (low < model->rowCount() && !before(value, model->index(low, 0).data().toString()))
        return;
    model->insertRow(low);
    model->setData(model->index(low, 0), value);
}

} // namespace

void RegistryWindow::refreshWrittenLists(qint64 id, const requests::Row& before)
{
    busy_ = 1;
    const auto ended = qScopeGuard([this] { busy_ = 0; });
    const std::optional<requests::Request> written = requests::RequestStore(program_).loadHeader(id);
    const requests::Row after = written ? written->stored.cereri : requests::Row();
    // A value the request gave up may have been its own alone: that list is
    // read again. One it took is put in its place.
    for (const ValueList& l : valueLists()) {
        const QString was = listedValue(before, l.field, l.upper), is = listedValue(after, l.field, l.upper);
        if (!was.isEmpty() && was != is)
            listModel(l.box)->setStringList(readValueList(l));
        else if (!is.isEmpty())
            insertInOrder(l.box->model(), 0, is, l.numeric);
        l.box->setCurrentIndex(-1);
        l.box->setEditText(QString());
    }
    const QString wasYear = listedYear(before), isYear = listedYear(after);
    if (!wasYear.isEmpty() && wasYear != isYear) {
        const QStringList yearItems = readYears();
        yearBox_->clear();
        yearBox_->addItems(yearItems);
    } else if (!isYear.isEmpty()) {
        insertInOrder(yearBox_->model(), 1, isYear, true);
    }
    yearBox_->setCurrentIndex(0);
    readActNumbers(id);
    userBox_->setCurrentIndex(0);
}

void RegistryWindow::applyFilters()
{
    if (busy_++ > 0)
        return;
    // A filter change of the clerk's own: why the program last changed the
    // filters no longer holds.
    filterNote_.clear();
    bool again = true;
    while (again) {
        const registry::RegistryFilters f = currentFilters();
        const registry::BoundLine line = registry::RegistryFilterLine(f);
        const search::SearchQuery query = search::SearchQuery::parse(searchBox_->text());
        try {
            HeldDisplay hold(list_);
            if (query.words != shownSearch_.words)
                sortedByTitle_ = false;
            // The search first: when it had to read the tables again, the
            // list is read after it, so it shows no request the search has
            // not seen on disk.
            bool tablesRead = false;
            std::vector<search::SearchHit> hits;
            if (!query.empty()) {
                hits = searchIndex().find(query);
                tablesRead = searchIndex().lastFindRead();
            }
            shownSearch_ = query;
            shownHits_ = std::move(hits);
            // A search answered from what it kept vouches that no table
            // changed since it read them, and the list was opened after
            // that read: the same filters need no new reading.
            const bool listCurrent = !query.empty() && !tablesRead && list_.isActive()
                                     && list_.sql[registry::kFilterLine] == line.line && list_.params == line.params;
            if (listCurrent) {
                showFoundRows();
            } else {
                list_.close();
                list_.sql[registry::kFilterLine] = line.line;
                list_.params = line.params;
                openListRows();
            }
            // Keystrokes waiting now count as one more pass, not one each.
            QCoreApplication::processEvents();
        } catch (...) {
            busy_ = 0;
            throw;
        }
        // The best match is the one a clerk looks for.
        if (shownSearch_.empty() || sortedByTitle_)
            list_.last();
        else
            list_.first();
        again = busy_ > 1;
        busy_ = again ? 1 : 0;
        grid_->viewport()->update();
        showFilterLine();
        emit filtered();
    }
}

void RegistryWindow::openListRows()
{
    list_.open();
    openedIds_.clear();
    openedIdsRead_ = false;
    showFoundRows();
}

void RegistryWindow::showFoundRows()
{
    if (shownSearch_.empty()) {
        list_.showAllRows();
        return;
    }
    // Read only when a search shows its requests: a list without one needs
    // no look-up by IDCERERE.
    if (!openedIdsRead_) {
        const std::shared_ptr<const db::ResultSet> opened = list_.openedRows();
        const int id = opened->columnIndex(QStringLiteral("IDCERERE"));
        if (id >= 0) {
            openedIds_.reserve(size_t(opened->rowCount()));
            for (int r = 0; r < opened->rowCount(); ++r)
                openedIds_.push_back({db::clampedWhole(opened->value(r, id).num), r});
            std::sort(openedIds_.begin(), openedIds_.end());
        }
        openedIdsRead_ = true;
    }
    std::vector<int> rows;
    const auto rowsOf = [this](qint64 id) {
        return std::equal_range(openedIds_.begin(), openedIds_.end(), std::pair<qint64, int>(id, INT_MIN),
                                [](const auto& a, const auto& b) { return a.first < b.first; });
    };
    if (sortedByTitle_) {
        std::vector<qint64> found;
        for (const search::SearchHit& h : shownHits_)
            found.push_back(h.id);
        std::sort(found.begin(), found.end());
        const int n = list_.openedRows()->rowCount();
        std::vector<char> keep(size_t(n), 0);
        for (qint64 id : found) {
            const auto [from, to] = rowsOf(id);
            for (auto it = from; it != to; ++it)
                keep[size_t(it->second)] = 1;
        }
        for (int r = 0; r < n; ++r)
            if (keep[size_t(r)])
                rows.push_back(r);
    } else {
        for (const search::SearchHit& h : shownHits_) {
            const auto [from, to] = rowsOf(h.id);
            for (auto it = from; it != to; ++it)
                rows.push_back(it->second);
        }
    }
    list_.showRows(rows);
}

registry::RegistryFilters RegistryWindow::currentFilters() const
{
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
    if (lateOnlyBox_->isChecked())
        f.late = lateCutoffs();
    return f;
}

std::vector<registry::LateCutoff> RegistryWindow::lateCutoffs() const
{
    std::vector<registry::LateCutoff> cutoffs;
    const QDate today = program_.clock().today();
    for (const QString& type : requestTypes()) {
        const QDate before = terms::lateIfFiledBefore(terms::requestKind(type), townHall_.terms(), today);
        if (before.isValid())
            cutoffs.push_back({type, before});
    }
    return cutoffs;
}

std::vector<RegistryWindow::ActiveFilter> RegistryWindow::activeFilters() const
{
    const registry::RegistryFilters f = currentFilters();
    std::vector<ActiveFilter> active;
    const auto add = [&](const QString& shown, const char* caption, QWidget* box,
                         const std::function<void(registry::RegistryFilters&)>& keep) {
        registry::RegistryFilters only;
        keep(only);
        active.push_back({shown, QLatin1String(caption), only, box});
    };
    if (!f.type.isEmpty())
        add(f.type, "Tip Cerere", typeBox_, [&](auto& o) { o.type = f.type; });
    if (f.number)
        add(QStringLiteral("Nr.cerere ") + QString::number(*f.number), "Nr.cerere", numberBox_,
            [&](auto& o) { o.number = f.number; });
    if (f.year > 0)
        add(QStringLiteral("Anul ") + QString::number(f.year), "Anul cererii", yearBox_,
            [&](auto& o) { o.year = f.year; });
    if (!f.applicant.trimmed().isEmpty())
        add(QStringLiteral("Subsemnat ") + f.applicant, "Subsemnat", applicantBox_,
            [&](auto& o) { o.applicant = f.applicant; });
    if (!f.street.trimmed().isEmpty())
        add(QStringLiteral("Strada lucrarii ") + f.street, "Strada lucrarii", streetBox_,
            [&](auto& o) { o.street = f.street; });
    if (!f.landRegister.trimmed().isEmpty())
        add(QStringLiteral("Carte func./Nr.cad. ") + f.landRegister, "Carte func./Nr.cad.", landRegisterBox_,
            [&](auto& o) { o.landRegister = f.landRegister; });
    if (!f.user.isEmpty())
        add(QStringLiteral("Operator ") + f.user, "Operator", userBox_, [&](auto& o) { o.user = f.user; });
    if (!f.late.empty())
        add(QStringLiteral("Numai cele depasite"), "Numai cele depasite", lateOnlyBox_,
            [&](auto& o) { o.late = f.late; });
    return active;
}

QString RegistryWindow::filterLineText() const
{
    QStringList shown;
    for (const ActiveFilter& a : activeFilters())
        shown << a.shown;
    const QString line = QStringLiteral("Filtre: ") +
                         (shown.isEmpty() ? QStringLiteral("niciunul") : shown.join(QStringLiteral(" \u00B7 ")));
    return filterNote_.isEmpty() ? line : filterNote_ + QLatin1Char(' ') + line;
}

void RegistryWindow::showFilterLine()
{
    filterLine_->setText(filterLineText());
    filterLine_->setAccessibleName(filterLine_->text());
    clearFiltersButton_->setEnabled(!activeFilters().empty());
}

namespace {

// Back to no restriction: the first item of a fixed list, an empty text,
// a check box cleared.
void clearBox(QWidget* control)
{
    if (auto* check = qobject_cast<QCheckBox*>(control)) {
        check->setChecked(false);
        return;
    }
    auto* box = static_cast<QComboBox*>(control);
    if (!box->isEditable()) {
        box->setCurrentIndex(0);
        return;
    }
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

} // namespace

void RegistryWindow::clearFilters()
{
    const qint64 id = currentRequestId();
    {
        busy_ = 1;
        const auto ended = qScopeGuard([this] { busy_ = 0; });
        for (QWidget* box : std::initializer_list<QWidget*>{typeBox_, numberBox_, yearBox_, applicantBox_, streetBox_,
                                                            landRegisterBox_, userBox_, lateOnlyBox_})
            clearBox(box);
    }
    applyFilters();
    // The request the clerk was on stays current in the whole list.
    if (id > 0)
        list_.locate(QStringLiteral("IDCERERE"), id);
}

bool RegistryWindow::requestPasses(qint64 requestId, const registry::RegistryFilters& filters) const
{
    const registry::BoundLine line = registry::RegistryFilterLine(filters);
    db::Query q(program_.engine());
    q.sql = {QStringLiteral("SELECT IDCERERE"), QStringLiteral("FROM ") + cereriTable(),
             line.line.trimmed().isEmpty() ? QStringLiteral("WHERE IDCERERE=?")
                                           : line.line + QStringLiteral(" AND (IDCERERE=?)")};
    q.params = line.params;
    q.params.append(requestId);
    q.open();
    q.first();
    return !q.eof();
}

void RegistryWindow::bringIntoList(qint64 requestId)
{
    if (requestId <= 0)
        return;
    list_.locate(QStringLiteral("IDCERERE"), requestId);
    if (currentRequestId() == requestId || !requestPasses(requestId, {}))
        return;
    // Only the filters that exclude the request go; the others still say
    // what the clerk asked for.
    std::vector<ActiveFilter> hiding;
    for (const ActiveFilter& a : activeFilters())
        if (!requestPasses(requestId, a.only))
            hiding.push_back(a);
    const bool searchHides =
        !shownSearch_.empty() && std::none_of(shownHits_.begin(), shownHits_.end(),
                                              [&](const search::SearchHit& h) { return h.id == requestId; });
    {
        busy_ = 1;
        const auto ended = qScopeGuard([this] { busy_ = 0; });
        for (const ActiveFilter& a : hiding)
            clearBox(a.box);
        if (searchHides)
            searchBox_->clear();
    }
    applyFilters();
    list_.locate(QStringLiteral("IDCERERE"), requestId);
    QStringList captions;
    if (searchHides)
        captions << QStringLiteral("Cauta");
    for (const ActiveFilter& a : hiding)
        captions << a.caption;
    if (captions.isEmpty())
        return;
    filterNote_ = QStringLiteral("Filtre sterse ca sa apara cererea nr. ") + currentNumberAndYear() +
                  QStringLiteral(": ") + captions.join(QStringLiteral(", "));
    if (!filterNote_.endsWith(QLatin1Char('.')))
        filterNote_ += QLatin1Char('.');
    showFilterLine();
}

QString RegistryWindow::currentNumberAndYear() const
{
    const QDate date = currentField(QStringLiteral("DATACERE")).asDate();
    const QString number = currentField(QStringLiteral("NRCERE")).asString();
    return date.isValid() ? number + QLatin1Char('/') + QString::number(date.year()) : number;
}

QMap<QString, int> RegistryWindow::storedColumnWidths() const
{
    QMap<QString, int> widths;
    const QString text = program_.settings().readWorkstationSetting(kWidthsKey);
    for (const QString& pair : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        bool ok = false;
        const int width = parts.size() == 2 ? parts[1].trimmed().toInt(&ok) : 0;
        // A width from an edited file that no clerk could have dragged is ignored.
        if (ok && width >= 8 && width <= 4000)
            widths.insert(parts[0].trimmed().toUpper(), width);
    }
    return widths;
}

void RegistryWindow::rememberColumnWidth(int column, int /*oldWidth*/, int newWidth)
{
    if (placingColumns_ || column < 0 || column >= int(std::size(kColumns)) || newWidth < 8)
        return;
    QMap<QString, int> widths = storedColumnWidths();
    widths.insert(columnKey(kColumns[column]), newWidth);
    QStringList pairs;
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        pairs << it.key() + QLatin1Char('=') + QString::number(it.value());
    program_.settings().writeWorkstationSetting(kWidthsKey, pairs.join(QLatin1Char(';')));
}

void RegistryWindow::layoutColumns()
{
    if (!grid_)
        return;
    const QFontMetrics cells(grid_->font());
    QFont titleFont = grid_->bandedHeader()->font();
    titleFont.setBold(true);
    const QFontMetrics titles(titleFont);
    const double scale = std::max(1.0, cells.averageCharWidth() / kDesignCharWidth);
    const int padding = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, grid_) + 8;
    const QMap<QString, int> stored = storedColumnWidths();
    const int count = int(std::size(kColumns));
    std::vector<int> widths(count), least(count);
    std::vector<int> filling;
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const RegistryColumn& c = kColumns[i];
        // No title and no date is ever cut: the titles stand on one line.
        int minimum = titles.horizontalAdvance(QLatin1String(c.title)) + padding;
        if (isDate(c))
            minimum = std::max(minimum, cells.horizontalAdvance(QStringLiteral("00.00.0000")) + padding);
        least[i] = minimum;
        widths[i] = std::max(minimum, int(c.width * scale + 0.5));
        if (const auto it = stored.constFind(columnKey(c)); it != stored.cend())
            widths[i] = it.value();
        else if (fillsWindow(c)) {
            filling.push_back(i);
            continue;
        }
        used += widths[i];
    }
    // When the window cannot hold every column at the font's widths, the
    // program's own widths give back their growth first, never below the
    // pixels they were drawn with nor below their titles.
    int fillLeast = 0;
    for (int i : filling)
        fillLeast += least[i];
    int excess = used + fillLeast - grid_->viewport()->width();
    std::vector<int> give(count, 0);
    int givable = 0;
    for (int i = 0; i < count; ++i) {
        const RegistryColumn& c = kColumns[i];
        if (fillsWindow(c) || stored.contains(columnKey(c)))
            continue;
        give[i] = std::max(0, widths[i] - std::max(least[i], c.width));
        givable += give[i];
    }
    for (int i = 0; i < count && excess > 0 && givable > 0; ++i) {
        const int back = std::min(give[i], int((qint64(excess) * give[i] + givable - 1) / givable));
        widths[i] -= back;
        used -= back;
    }
    // The applicant and the purpose share what is left, as their widths did.
    int weights = 0;
    for (int i : filling)
        weights += widths[i];
    int left = grid_->viewport()->width() - used;
    for (size_t k = 0; k < filling.size(); ++k) {
        const int i = filling[k];
        const int share = k + 1 == filling.size() ? left : (weights > 0 ? left * widths[i] / weights : 0);
        weights -= widths[i];
        widths[i] = std::max(least[i], share);
        left -= widths[i];
    }
    placingColumns_ = true;
    const auto placed = qScopeGuard([this] { placingColumns_ = false; });
    for (int i = 0; i < count; ++i)
        grid_->setColumnWidth(i, widths[i]);
}

void RegistryWindow::readActNumbers(qint64 onlyRequest)
{
    const QString aut = quotedTable(tableFile(program_, QStringLiteral("Aut")));
    const QString urb = quotedTable(tableFile(program_, QStringLiteral("Urb")));
    if (onlyRequest > 0) {
        permitNumbers_.readOne(program_.engine(), aut, onlyRequest);
        certificateNumbers_.readOne(program_.engine(), urb, onlyRequest);
        return;
    }
    KeptRead& acts = keptRead(keptActs_, {tableFile(program_, QStringLiteral("Aut")), tableFile(program_, QStringLiteral("Urb"))});
    if (acts.current())
        return;
    acts.read([&] {
        permitNumbers_.readAll(program_.engine(), aut);
        certificateNumbers_.readAll(program_.engine(), urb);
    });
}

db::KeptRead& RegistryWindow::keptRead(std::optional<KeptRead>& kept, const QStringList& paths)
{
    // Another data folder (an archive opened) has tables of its own.
    if (!kept || kept->paths() != paths)
        kept.emplace(paths, program_.engine().server() != nullptr, searchTrustMs_);
    return *kept;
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
        sortedByTitle_ = true;
        openListRows();
    }
    if (id > 0)
        list_.locate(QStringLiteral("IDCERERE"), id);
}

void RegistryWindow::showMatchedFields()
{
    if (!matchedLabel_)
        return;
    QStringList places;
    if (!shownSearch_.empty() && hasRequests()) {
        const qint64 id = currentRequestId();
        const auto hit = std::find_if(shownHits_.begin(), shownHits_.end(),
                                      [id](const search::SearchHit& h) { return h.id == id; });
        const auto fields = search::searchFields();
        for (size_t bit = 0; hit != shownHits_.end() && bit < fields.size(); ++bit) {
            if (!(hit->fields & (quint64(1) << bit)))
                continue;
            // Named by its column in the list, else as the request form names it.
            QString caption = QLatin1String(fields[bit].name);
            const auto listedAs = std::find_if(std::begin(kColumns), std::end(kColumns), [&](const RegistryColumn& c) {
                return c.field ? qstrcmp(c.field, fields[bit].name) == 0 : fields[bit].rank == search::Rank::Number
                                                                              && fields[bit].table != columns::Table::Cereri;
            });
            if (listedAs != std::end(kColumns)) {
                caption = QLatin1String(listedAs->title);
            } else {
                for (const requestform::Field& f : requestform::requestFields())
                    if (f.table == fields[bit].table && qstrcmp(f.column, fields[bit].name) == 0) {
                        const char* text = *f.label ? f.label : f.accessibleName;
                        if (*text)
                            caption = QString::fromLatin1(text).remove(QLatin1Char('&')).simplified();
                        break;
                    }
            }
            if (!places.contains(caption))
                places << caption;
        }
    }
    const QString full = places.isEmpty() ? QString() : QStringLiteral("Gasit in: ") + places.join(QStringLiteral(", "));
    // Cut to the room it has, whole in its hint and for a screen reader.
    const int room = matchedLabel_->width();
    matchedLabel_->setText(room > 0 ? matchedLabel_->fontMetrics().elidedText(full, Qt::ElideRight, room) : full);
    matchedLabel_->setToolTip(full);
    matchedLabel_->setAccessibleName(full);
}

void RegistryWindow::onRowChanged()
{
    showMatchedFields();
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
    // A kept land-register or operator filter that hides the request is
    // cleared, so the request found is the current row.
    bringIntoList(id);
    // The applicant goes into his box as a filter in force, as the line
    // above the list says: a new request then starts from his data in view
    // of the clerk, never from a box that narrows nothing. The box writes
    // capitals; a name stored otherwise would hide the request, and stays out.
    if (currentRequestId() != id)
        return;
    registry::RegistryFilters byApplicant;
    byApplicant.applicant = currentField(QStringLiteral("SUBSEMN")).asString().toUpper();
    if (byApplicant.applicant.trimmed().isEmpty() || !requestPasses(id, byApplicant))
        return;
    const QString note = filterNote_;
    applicantBox_->setEditText(byApplicant.applicant);
    list_.locate(QStringLiteral("IDCERERE"), id);
    filterNote_ = note;
    showFilterLine();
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

void RegistryWindow::openTerms()
{
    TermsWindow* terms = program_.windows().termsWindow();
    if (terms && terms->showTerms())
        reloadRegistry(currentRequestId());
}

void RegistryWindow::addRequest()
{
    RequestForm* form = program_.windows().requestForm();
    if (!form)
        return;
    form->clearRequestForm();
    // A clerk who has narrowed the list to one applicant starts from his data.
    if (!applicantBox_->currentText().trimmed().isEmpty() && hasRequests()) {
        form->fillApplicant(currentRow());
        form->showCarriedFrom(QStringLiteral("Date preluate de la cererea nr. ") + currentNumberAndYear());
    }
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
    showWrittenRequest(id, form->applicant(), {});
    offerSlip(id);
}

void RegistryWindow::offerSlip(qint64 id)
{
    const int answer = program_.messages().mesaj(
        QStringLiteral("Dovada inregistrare"),
        QStringLiteral("Cererea a fost inregistrata.\rListez dovada de inregistrare pentru solicitant?"),
        msg::Confirmation, msg::Da | msg::Nu);
    if (answer == msg::Yes)
        issueSlip(id);
}

void RegistryWindow::changeRequest()
{
    if (!changeRequestButton_->isEnabled())
        return;
    const qint64 id = currentRequestId();
    RequestChange change(program_, currentOfficials());
    switch (change.run(id, currentField(QStringLiteral("UTZ")).asString(), changeRequestButton_)) {
    case RequestChange::Outcome::Saved:
        showWrittenRequest(id, change.applicant(), change.before());
        break;
    case RequestChange::Outcome::Gone:
        reloadRegistry(0);
        break;
    case RequestChange::Outcome::Cancelled:
    case RequestChange::Outcome::Refused:
        break;
    }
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
    if (!hasRequests())
        return {};
    const std::optional<requests::Request> r = requests::RequestStore(program_).loadHeader(currentRequestId());
    return r ? r->cereri : requests::Row();
}

requests::Officials RegistryWindow::currentOfficials() const
{
    const TownHallData& d = townHall_.data();
    return {d.primar, d.secretar, d.arhitect};
}

void RegistryWindow::showWrittenRequest(qint64 id, const QString& applicant, const requests::Row& before)
{
    // The reload with the applicant chosen before the list is opened again:
    // what a reload followed by a filtering pass shows, from one pass.
    {
        HeldDisplay hold(list_);
        list_.close();
        refreshWrittenLists(id, before);
        busy_ = 1;
        selectListItem(applicantBox_, applicant);
        busy_ = 0;
        applyFilters();
    }
    // The request just saved is listed and current: a kept type that would
    // hide it goes, and the line above the list says so.
    bringIntoList(id);
}

void RegistryWindow::issueDocument(int item)
{
    if (!hasRequests() || item < 0 || item > 2)
        return;
    const documents::IssueContext context{townHall_.countyName(), townHall_.data().primaria, program_.currentUser};
    documents::DocumentIssuer(program_).issue(static_cast<documents::DocumentKind>(item), currentRequestId(), context);
}

void RegistryWindow::issueSlip(qint64 id)
{
    if (id == 0) {
        if (!hasRequests())
            return;
        id = currentRequestId();
    }
    const documents::SlipContext context{townHall_.countyName(), townHall_.data().primaria, townHall_.terms(),
                                         townHall_.statusPageAddress()};
    documents::RegistrationSlip(program_).issue(id, context);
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
        openListRows();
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
