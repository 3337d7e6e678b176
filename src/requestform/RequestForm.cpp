/*
 * Runs the modal dialog in which a request is entered or changed. Each row of requestFields()
 * becomes one control held in bound_, and clearing, loading, reading and saving walk that list by
 * table and column. editRequest opens the lookup of earlier permits, fills the lists, takes a
 * snapshot of the values and blocks until the dialog ends. The snapshot decides whether leaving
 * asks first. Typing a designer or an architect fills further boxes from the lookup, and
 * lookupMuted_ holds that back while the program itself writes. saveRequest checks and tidies the
 * boxes but stores nothing; request() hands the values on.
 */
#include "requestform/RequestForm.h"

#include "admin/ui/FeeDialog.h"
#include "database/Schema.h"
#include "database/SqlText.h"
#include "inputs/CnpEdit.h"
#include "inputs/IdentityCodes.h"
#include "inputs/NumericEdit.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/os/ClockPort.h"
#include "platform/os/ErrorReport.h"
#include "platform/os/MessagePort.h"
#include "platform/widgets/DateBox.h"
#include "platform/widgets/LineEdit.h"
#include "platform/widgets/CapsEdit.h"
#include "platform/widgets/LowerCaseEdit.h"
#include "platform/widgets/TextBox.h"
#include "requestform/LineBreaks.h"
#include "requestform/RegimePicker.h"
#include "startup/Program.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

using namespace requestform;

namespace {

// The sanitiser trims before it turns quotes into blanks; what the form
// stores is trimmed after, so a quoted first word leaves no blank in front.
QString normalisedText(const QString& text) { return sanitizeSqlText(text).trimmed(); }

// Day numbers of the settings count from this day.
const QDate kDayZero(1899, 12, 30);

// Indexed by the number of the Page value, which is also the index of the tab, so the order here,
// in the enum and in build() must stay the same. scrolledPage trims the blank at the end for the
// accessible name.
const QString kPages[] = {QStringLiteral("Date Generale "), QStringLiteral("Detalii Autorizatie "),
                          QStringLiteral("Detalii Certificat ")};

// Boxes for more characters than this take what their line leaves them,
// from this width on: the form must fit its window at the program's font.
constexpr int kLongBox = 24;
// Boxes in capitals for up to this many characters (numbers of a house, a
// flat) show this many; what is longer scrolls in the box.
constexpr int kShortBox = 6;
constexpr int kLineSpacing = 4;

// Width of a one-line box showing `chars` characters of the widget's font;
// boxes in capitals count the width of a capital.
int boxWidth(const QWidget* box, int chars, bool capitals)
{
    // The width is measured with the box's own font. Plain boxes show up to 24 characters. Boxes
    // in capitals are cut in steps: a limit of 4 shows 4, 8 shows 6, 12 shows 8 and 40 shows 24.
    const QFontMetrics fm(box->font());
    const int one = capitals ? fm.horizontalAdvance(QLatin1Char('D')) : fm.averageCharWidth();
    const int shown = !capitals     ? std::min(chars, kLongBox)
                      : chars <= 8  ? std::min(chars, kShortBox)
                      : chars <= 16 ? kShortBox + 2
                                    : std::min(chars, kLongBox);
    return one * shown + 12;
}

// A box that takes the room its line leaves.
bool stretches(const requestform::Field& f)
{
    using requestform::Kind;
    // Two places must agree on this answer: createControl gives such a text box a minimum width
    // instead of a fixed one, and buildField gives it the stretch of its line. A text limit of 24
    // stays fixed and 25 stretches; a memo stretches whatever its limit.
    return f.kind == Kind::Memo || ((f.kind == Kind::Text || f.kind == Kind::EditList) && f.limit > kLongBox);
}

// A window opened from the form stays above it, also when the form keeps
// itself on top.
void keepAbove(QWidget* dialog, QWidget* form)
{
    // Asking for winId() makes Qt create the native window. Without it windowHandle() is still
    // null for a dialog that has never been shown, and no transient parent could be set.
    dialog->winId();
    form->winId();
    if (dialog->windowHandle() && form->windowHandle())
        dialog->windowHandle()->setTransientParent(form->windowHandle());
}

} // namespace

// One field of the table with the widgets made for it. The pointers own nothing: the widgets and
// the model belong to their Qt parents. Only widget and field are set for every entry; label,
// suffix, button and values stay null where the field has none.
struct RequestForm::Bound {
    const Field* field = nullptr;
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    QLabel* suffix = nullptr;
    QAbstractButton* button = nullptr;
    QStringListModel* values = nullptr;   // the earlier values of an editable list
    FileStamp valuesFrom;                 // the table as it was when they were read

    // These casts give null when the control is of another class, and callers use that as a test,
    // as in "if (b.dateBox())". A numeric box answers to line() as well as to numeric(), which the
    // default branches of textOf, setTextOf and load rely on.
    QLineEdit* line() const { return qobject_cast<QLineEdit*>(widget); }
    QComboBox* combo() const { return qobject_cast<QComboBox*>(widget); }
    QPlainTextEdit* memo() const { return qobject_cast<QPlainTextEdit*>(widget); }
    QCheckBox* check() const { return qobject_cast<QCheckBox*>(widget); }
    widgets::DateBox* dateBox() const { return qobject_cast<widgets::DateBox*>(widget); }
    NumericEdit* numeric() const { return qobject_cast<NumericEdit*>(widget); }
};

RequestForm::RequestForm(Program& program, QWidget* parent) : QDialog(parent), program_(program)
{
    setObjectName(QStringLiteral("CerereAddF"));
    setWindowTitle(QStringLiteral("Permitra 2"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint);
    setModal(true);
    resize(981, 720);
    // typeChanged looks its controls up in bound_, so it must follow build(). It is called by hand
    // because createControl chose the first item before the signal was connected, and the tabs
    // have to match that choice from the start.
    build();
    typeChanged();
}

RequestForm::~RequestForm()
{
    // The controls going away move the focus while the form is no longer whole.
    disconnect(focusFollowed_);
}

// ---------------------------------------------------------------- building

void RequestForm::build()
{
    title_ = new QLabel(QStringLiteral("Cerere noua"), this);
    title_->setObjectName(QStringLiteral("TitluL"));
    QFont big = title_->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    title_->setFont(big);

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->setAccessibleName(QStringLiteral("Pagini cerere"));
    const auto fields = requestFields();
    bound_.reserve(fields.size());
    // The pages come before the buttons: buildClearRow makes clearButton_ while the general page
    // is built, and the loop and connections below use it. They also look controls up in bound_,
    // which is complete only after this loop.
    for (Page page : {Page::General, Page::Permit, Page::Certificate})
        pages_->addTab(buildPage(page), kPages[int(page)]);

    saveButton_ = new QPushButton(QStringLiteral("&Memoreaza"), this);
    saveButton_->setObjectName(QStringLiteral("MemoBut"));
    cancelButton_ = new QPushButton(QStringLiteral("&Renunt"), this);
    cancelButton_->setObjectName(QStringLiteral("Button1"));
    for (QPushButton* b : {saveButton_, cancelButton_, clearButton_}) {
        b->setAutoDefault(false);   // Enter in a box never presses a button
        b->setAccessibleName(b->text().remove(QLatin1Char('&')));
    }
    connect(saveButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RequestForm::saveRequest));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
    connect(clearButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &RequestForm::clearRequestForm));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(saveButton_);
    buttons->addWidget(cancelButton_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(title_);
    all->addWidget(pages_, 1);
    all->addLayout(buttons);

    connect(bound("TipCere")->combo(), &QComboBox::currentIndexChanged, this,
            os::guarded(program_.messages(), this, &RequestForm::typeChanged));
    connect(bound("NrCere")->line(), &QLineEdit::textChanged, this,
            os::guarded(program_.messages(), this, &RequestForm::numberChanged));
    for (const char* name : {"Elab", "Arhitect"}) {
        QComboBox* box = bound(name)->combo();
        // Both boxes share one loop; the name decides once, here, which of the two handlers the
        // connections below run.
        const bool designer = qstrcmp(name, "Elab") == 0;
        auto run = [this, designer] { designer ? designerChanged() : architectChanged(); };
        // Typed or chosen by the user; the program's own writes are not lookups.
        connect(box->lineEdit(), &QLineEdit::textEdited, this, os::guarded(program_.messages(), run));
        connect(box, &QComboBox::textActivated, this, os::guarded(program_.messages(), run));
    }
    // The handler keeps a reference to the entry of bound_. It stays good because build() adds no
    // entry after the pages are made; adding one later could move the entries and leave the
    // reference dangling.
    for (Bound& b : bound_)
        if (widgets::DateBox* box = b.dateBox())
            connect(box, &widgets::DateBox::refused, this, os::guarded(program_.messages(), [this, &b] {
                        refuse(b, widgets::DateBox::rangeMessage());
                    }));
    // Page keys are the form's wherever the focus is: a list box never sees them.
    for (QWidget* w : findChildren<QWidget*>())
        if (w->focusPolicy() != Qt::NoFocus)
            w->installEventFilter(this);
    focusFollowed_ = connect(qApp, &QApplication::focusChanged, this,
                             os::guarded(program_.messages(), [this](QWidget*, QWidget* now) { showFocused(now); }));
    setTabOrder();
}

// The layout of a page as its fields are put in: bands across the page,
// columns side by side in a band, lines of fields in a column.
struct RequestForm::PageLayout {
    explicit PageLayout(QWidget* page) : content(page), stack(new QVBoxLayout(page))
    {
        stack->setSpacing(kLineSpacing * 2);
        stack->setContentsMargins(6, 6, 6, 6);
    }

    // A line without a stretching box is filled up at its end, so its controls stand at the left.
    // Setting line to null makes the next field open a new line, even one marked Beside.
    void endLine()
    {
        if (line && !lineStretches)
            line->addStretch();
        line = nullptr;
        lineStretches = false;
    }
    void endColumn()
    {
        endLine();
        if (column)
            column->addStretch(); // the columns of a band stand from the top
        column = nullptr;
    }
    // Needs a band to stand in; buildField opens one for the first field of a page whatever its
    // place says. Each column gets stretch 1, so the columns of a band share its width evenly.
    void newColumn()
    {
        endColumn();
        column = new QVBoxLayout;
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(kLineSpacing);
        band->addLayout(column, 1);
    }
    // The old column is closed first, while column still points to it. The call of endColumn
    // inside newColumn then finds nothing left to close.
    void newBand()
    {
        endColumn();
        band = new QHBoxLayout;
        band->setContentsMargins(0, 0, 0, 0);
        band->setSpacing(12);
        stack->addLayout(band);
        newColumn();
    }
    void newLine()
    {
        endLine();
        line = new QHBoxLayout;
        line->setContentsMargins(0, 0, 0, 0);
        column->addLayout(line);
    }
    // Puts a label on a row of its own in the current column, for group headings and for the
    // captions of multi-line boxes. The line in progress ends first, because the label goes into
    // the column and not into that line.
    QLabel* caption(const QString& text, bool bold)
    {
        endLine();
        auto* label = new QLabel(text, content);
        label->setWordWrap(text.size() > 40); // a long heading may take two lines of its column
        if (bold) {
            QFont f = label->font();
            f.setBold(true);
            label->setFont(f);
        }
        column->addWidget(label);
        return label;
    }

    QWidget* content;
    QVBoxLayout* stack;
    QHBoxLayout* band = nullptr;
    QVBoxLayout* column = nullptr;
    QHBoxLayout* line = nullptr;
    bool lineStretches = false;
};

// Puts the fields of one page in table order into a fresh content widget, then wraps that widget
// in a scroll area. The content has no parent at first; setWidget in scrolledPage hands it to the
// scroll area, which deletes it.
QWidget* RequestForm::buildPage(Page page)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("TabSheet%1").arg(int(page) + 1));
    PageLayout layout(content);
    for (const Field& f : requestFields())
        if (f.page == page)
            buildField(f, layout);
    // Lines and columns are otherwise closed only when the next one starts, so the last ones are
    // closed here. Without it they would lack the filler that keeps their controls to the left and
    // at the top.
    layout.endColumn();
    if (page == Page::General)
        buildClearRow(layout);
    // Takes the spare height below the bands, so a page shorter than the window is not pulled
    // apart.
    layout.stack->addStretch();
    return scrolledPage(content, page);
}

// Works in a fixed order: band or column, heading, control, caption, suffix, button. A heading or
// a memo's caption ends the current line, so the control after it starts a new one even if its
// place is Beside.
void RequestForm::buildField(const Field& f, PageLayout& layout)
{
    QWidget* content = layout.content;
    // The first field of a page has no band yet, so it opens one even when its place is Line,
    // Beside or Column. This guarantees a column for the lines and captions that follow.
    if (!layout.band || f.place == Place::Band)
        layout.newBand();
    else if (f.place == Place::Column)
        layout.newColumn();
    if (*f.heading)
        layout.caption(QLatin1String(f.heading), true);
    Bound b;
    b.field = &f;
    b.widget = createControl(f, content);
    b.widget->setObjectName(QLatin1String(f.control));
    const QString text = QLatin1String(f.label);
    // A screen reader reads this name. The caption serves unless the table gives a name of its
    // own, which a control without a caption needs.
    b.widget->setAccessibleName(*f.accessibleName ? QString::fromLatin1(f.accessibleName) : text);
    // A multi-line box has its caption above it: its width is the text's.
    if (!text.isEmpty() && f.kind == Kind::Memo) {
        b.label = layout.caption(text, false);
        b.label->setBuddy(b.widget);
    }
    if (!layout.line || f.place != Place::Beside)
        layout.newLine();
    QHBoxLayout* line = layout.line;
    if (line->count() > 0)
        line->addSpacing(4); // a gap between one field and the next of a line
    // A check box carries its caption itself, given to it in createControl, and a memo got its
    // caption above. A label here would show either text twice.
    if (!text.isEmpty() && f.kind != Kind::Check && f.kind != Kind::Memo) {
        b.label = new QLabel(text, content);
        b.label->setBuddy(b.widget);
        line->addWidget(b.label);
    }
    line->addWidget(b.widget, stretches(f) ? 1 : 0);
    // One stretching box is enough to leave out the filler at the end of the line, so the flag is
    // gathered over all fields of the line until endLine resets it.
    layout.lineStretches = layout.lineStretches || stretches(f);
    if (*f.suffix) {
        b.suffix = new QLabel(QLatin1String(f.suffix), content);
        line->addWidget(b.suffix);
    }
    // The list shows the strings of a model kept in the entry, so fillLists can swap the values
    // later without touching the control. The model is empty until then.
    if (f.kind == Kind::EditList) {
        b.values = new QStringListModel(this);
        b.combo()->setModel(b.values);
    }
    if (*f.button) {
        auto* button = new QToolButton(content);
        button->setObjectName(QLatin1String(f.button));
        button->setFocusPolicy(Qt::StrongFocus);
        b.button = button;
        line->addWidget(button, 0, Qt::AlignTop);
    }
    b.widget->installEventFilter(this);
    // Keys typed into an editable list arrive at its inner line edit, not at the combo box.
    // Without the filter there, Enter would not move on from such a field.
    if (QComboBox* box = b.combo(); box && box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    bound_.push_back(b);
    bindButton(bound_.back());
}

void RequestForm::buildClearRow(PageLayout& layout)
{
    clearButton_ = new QPushButton(QStringLiteral("&Goleste casutele"), layout.content);
    clearButton_->setObjectName(QStringLiteral("ClearFormularB"));
    carriedFrom_ = new QLabel(layout.content);
    carriedFrom_->setObjectName(QStringLiteral("DatePreluate"));
    carriedFrom_->setBuddy(clearButton_);
    carriedFrom_->hide();
    auto* last = new QHBoxLayout;
    last->addStretch();
    last->addWidget(carriedFrom_);
    last->addWidget(clearButton_);
    layout.stack->addLayout(last);
}

QWidget* RequestForm::scrolledPage(QWidget* content, Page page)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("Pagina%1").arg(int(page) + 1));
    scroll->setAccessibleName(kPages[int(page)].trimmed());
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

// Makes the bare control for a field; buildField gives it name, caption and place. A Choice row
// must have items and a Numeric row must have its spec, since both are used here without a test.
QWidget* RequestForm::createControl(const Field& f, QWidget* parent)
{
    switch (f.kind) {
    case Kind::Choice: {
        auto* box = new QComboBox(parent);
        box->addItems(f.items());
        box->setCurrentIndex(0);
        return box;
    }
    case Kind::EditList: {
        auto* box = new QComboBox(parent);
        box->setEditable(true);
        box->setLineEdit(new widgets::LineEdit(box));
        box->setInsertPolicy(QComboBox::NoInsert);   // what is typed is not added to the list
        // Completing as one types would put an item's letter case over what
        // was typed, and the lookups go by the exact text.
        box->setCompleter(nullptr);
        // The limit of an editable list must be above 0 in the table, as 0 would let nothing be
        // typed. The same holds for the one-line boxes below.
        box->lineEdit()->setMaxLength(f.limit);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(std::min(f.limit, kLongBox));
        return box;
    }
    case Kind::Text: {
        QLineEdit* box = f.letterCase == LetterCase::Upper   ? new widgets::CapsEdit(f.limit, parent)
                         : f.letterCase == LetterCase::Lower ? new widgets::LowerCaseEdit(f.limit, parent)
                                                             : new widgets::LineEdit(parent);
        box->setMaxLength(f.limit);
        const int width = boxWidth(box, f.limit, f.letterCase == LetterCase::Upper);
        if (stretches(f))
            box->setMinimumWidth(width);
        else
            box->setFixedWidth(width);
        return box;
    }
    case Kind::Numeric: {
        auto* box = new NumericEdit(*f.numeric, parent);
        box->setFixedWidth(boxWidth(box, f.numeric->maxLength + 1, false));
        return box;
    }
    case Kind::Code: {
        auto* box = new CnpEdit(parent);
        box->setMaxLength(f.limit);
        box->setAcceptGol(false);
        box->setFixedWidth(boxWidth(box, f.limit, false)); // digits
        return box;
    }
    case Kind::Date: {
        auto* box = new widgets::DateBox(parent);
        box->setToday(program_.clock().today());
        return box;
    }
    case Kind::Memo: {
        auto* box = new widgets::TextBox(parent);
        const int lines = f.table == Table::Regim ? 5 : 3;
        box->setFixedHeight(box->fontMetrics().lineSpacing() * lines + 2 * box->frameWidth() + 8);
        if (f.limit > 0) {
            // The limit counts the text as it is stored, a line break as two
            // characters; what goes beyond it is dropped where it was typed.
            const int limit = f.limit;
            // Characters are dropped in front of the cursor, where text has just been typed or
            // pasted, and from the end when the cursor is at the start. With a limit of 10 and 12
            // characters, the cursor at 12, positions 11 and 10 go and the cursor ends at 10. The
            // signals are blocked because setPlainText would otherwise call this handler again,
            // and the cursor is put back because setPlainText moves it to the start.
            connect(box, &QPlainTextEdit::textChanged, box, os::guarded(program_.messages(), [box, limit] {
                        QString t = box->toPlainText();
                        if (storedLineBreaks(t).size() <= limit)
                            return;
                        int at = box->textCursor().position();
                        while (storedLineBreaks(t).size() > limit) {
                            const int drop = at > 0 ? at - 1 : int(t.size()) - 1;
                            t.remove(drop, 1);
                            if (at > 0)
                                --at;
                        }
                        const QSignalBlocker quiet(box);
                        box->setPlainText(t);
                        QTextCursor c = box->textCursor();
                        c.setPosition(at);
                        box->setTextCursor(c);
                    }));
        }
        return box;
    }
    case Kind::Check:
        return new QCheckBox(QLatin1String(f.label), parent);
    }
    return nullptr;
}

// The table of the field decides what its button does: a REGIM text opens the picker for its own
// kind, while a button on any other field asks for the fee, which askFee puts into the box Taxa.
void RequestForm::bindButton(Bound& b)
{
    if (!b.button)
        return;
    if (b.field->table == Table::Regim) {
        b.button->setText(QStringLiteral("..."));
        b.button->setToolTip(QStringLiteral("Cauta un text STAS"));
        b.button->setAccessibleName(QStringLiteral("Cauta un text STAS"));
        b.button->setAccessibleDescription(b.widget->accessibleName());
        // Copied into the handler by value, so the handler does not depend on the entry b
        // afterwards.
        const QString kind = QLatin1String(b.field->column);
        connect(b.button, &QAbstractButton::clicked, this,
                os::guarded(program_.messages(), [this, kind] { pickRegimeText(kind); }));
    } else {
        b.button->setText(QStringLiteral("="));
        b.button->setToolTip(QStringLiteral("Calculeaza Taxa."));
        b.button->setAccessibleName(QStringLiteral("Calculeaza Taxa."));
        connect(b.button, &QAbstractButton::clicked, this,
                os::guarded(program_.messages(), this, &RequestForm::askFee));
    }
}

// Chains each control to the one before it in the order of bound_, a field's button right after
// the field. It hides QWidget::setTabOrder, hence the qualified call below. Enter follows the same
// chain, since it moves on through focusNextChild.
void RequestForm::setTabOrder()
{
    QWidget* previous = nullptr;
    auto chain = [&previous](QWidget* w) {
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    };
    Page page = Page::General;
    for (const Bound& b : bound_) {
        // The clear button stands at the foot of the general page, so it joins the chain when the
        // walk first leaves that page. This relies on the fields of the table standing page by
        // page.
        if (b.field->page != page && page == Page::General)
            chain(clearButton_);
        page = b.field->page;
        chain(b.widget);
        if (b.button)
            chain(b.button);
    }
    chain(saveButton_);
    chain(cancelButton_);
}

// Searches by the exact control name and gives null when there is none. Callers in this class use
// the result without a test, so renaming or removing a control in the table means changing each
// place that names it.
RequestForm::Bound* RequestForm::bound(const char* control)
{
    for (Bound& b : bound_)
        if (qstrcmp(b.field->control, control) == 0)
            return &b;
    return nullptr;
}

const RequestForm::Bound* RequestForm::bound(const char* control) const
{
    return const_cast<RequestForm*>(this)->bound(control);
}

// ---------------------------------------------------------------- values

QString RequestForm::textOf(const Bound& b) const
{
    // The value of a control as text. Check boxes give X or a single blank, an empty date gives an
    // empty text, and a memo gives its text with the line breaks as they are stored.
    switch (b.field->kind) {
    case Kind::Choice:
    case Kind::EditList: return b.combo()->currentText();
    case Kind::Memo: return storedLineBreaks(b.memo()->toPlainText());
    case Kind::Check: return b.check()->isChecked() ? QStringLiteral("X") : QStringLiteral(" ");
    case Kind::Date: return b.dateBox()->value().toString(QStringLiteral("dd.MM.yyyy"));
    default: return b.line()->text();
    }
}

void RequestForm::setTextOf(Bound& b, const QString& text)
{
    // The counterpart of textOf: text from there comes back as the same value. A choice must match
    // an item exactly, otherwise indexOf gives -1 and nothing is chosen; a date text that does not
    // parse empties the date box.
    switch (b.field->kind) {
    case Kind::Choice: b.combo()->setCurrentIndex(b.field->items().indexOf(text)); break;
    case Kind::EditList: b.combo()->setEditText(text); break;
    case Kind::Memo: b.memo()->setPlainText(boxLineBreaks(text)); break;
    case Kind::Check: b.check()->setChecked(text == QLatin1String("X")); break;
    case Kind::Date: b.dateBox()->setValue(QDate::fromString(text, QStringLiteral("dd.MM.yyyy"))); break;
    default: b.line()->setText(text); break;
    }
}

QVariant RequestForm::value(const Bound& b) const
{
    // Unlike textOf this keeps the type: a bool for check boxes and yes-or-no choices, a double
    // for numeric boxes, a QDate for dates. Everything else falls back to the text.
    switch (b.field->kind) {
    case Kind::Choice:
        if (b.field->firstItemIsYes)
            return b.combo()->currentIndex() == 0;
        return b.combo()->currentText();
    case Kind::Numeric: return b.numeric()->value();
    case Kind::Date: return b.dateBox()->value();
    case Kind::Check: return b.check()->isChecked();
    default: return textOf(b);
    }
}

// Sorts the current values into one row per table, keyed by column. Fields on hidden tabs are
// included, and hasAut and hasUrb are not set here. editRequest and changedSinceShown compare two
// such results, so it must not change the form.
requests::Request RequestForm::request() const
{
    requests::Request r;
    for (const Bound& b : bound_) {
        const QString column = QLatin1String(b.field->column);
        switch (b.field->table) {
        case Table::Cereri: r.cereri.insert(column, value(b)); break;
        case Table::Aut: r.aut.insert(column, value(b)); break;
        case Table::Urb: r.urb.insert(column, value(b)); break;
        case Table::Regim: r.regime.insert(column, textOf(b)); break;
        case Table::Log: break;   // no field of the form is kept in the log
        }
    }
    return r;
}

QString RequestForm::applicant() const { return bound("Subsemn")->line()->text(); }

// ---------------------------------------------------------------- loading

void RequestForm::load(Bound& b, const QVariant& v)
{
    const Field& f = *b.field;
    switch (f.kind) {
    case Kind::Choice:
        // Yes is the first item and no the second, the reverse of what value() reads: true gives
        // index 0, false or a missing value gives index 1.
        if (f.firstItemIsYes)
            b.combo()->setCurrentIndex(v.toBool() ? 0 : 1);
        else
            b.combo()->setCurrentIndex(selectListItem(f.items(), v.toString()));
        break;
    case Kind::EditList:
        // The stored text itself, not an item of the list that differs in case.
        b.combo()->setEditText(v.toString());
        break;
    case Kind::Numeric: b.line()->setText(Settings::numberText(v.toDouble(), f.numeric->maskZec)); break;
    case Kind::Date: b.dateBox()->setValue(v.toDate()); break;
    case Kind::Check: b.check()->setChecked(v.toBool()); break;
    case Kind::Memo:
        // A blank stored text leaves the memo as it stands instead of emptying it, so a form that
        // is to show only the stored request has to be cleared before loading.
        if (!v.toString().trimmed().isEmpty())
            b.memo()->setPlainText(boxLineBreaks(v.toString().trimmed()));
        break;
    default: b.line()->setText(v.toString()); break;
    }
}

// Loads the columns of one table that are present in the row; a column the row lacks leaves its
// box alone. An empty list of columns means no restriction. The lookups are muted meanwhile, so a
// stored address is not replaced by that of an earlier permit, and typeChanged then fits the tabs
// to the loaded type.
void RequestForm::loadRow(Table table, const requests::Row& row, const QStringList& columns)
{
    ++lookupMuted_;
    for (Bound& b : bound_) {
        const QString column = QLatin1String(b.field->column);
        if (b.field->table == table && (columns.isEmpty() || columns.contains(column)) && row.contains(column))
            load(b, row.value(column));
    }
    --lookupMuted_;
    typeChanged();
}

// Loads the parts the request has and leaves the boxes of the others untouched. The text LUCSCOP
// is set for every request, the other three only along with the certificate row.
void RequestForm::loadRequest(const requests::Request& r)
{
    loadRow(Table::Cereri, r.cereri);
    setRegimeText(QStringLiteral("LUCSCOP"), r.regime.value(QStringLiteral("LUCSCOP")));
    if (r.hasAut)
        loadRow(Table::Aut, r.aut);
    if (r.hasUrb) {
        loadRow(Table::Urb, r.urb);
        for (const char* kind : {"REGJUR", "REGEC", "REGTEH"})
            setRegimeText(QLatin1String(kind), r.regime.value(QLatin1String(kind)));
    }
}

void RequestForm::fillApplicant(const requests::Row& cereri)
{
    static const QStringList kApplicant{
        QStringLiteral("SUBSEMN"), QStringLiteral("CNP"),     QStringLiteral("RC"),     QStringLiteral("LOC1"),
        QStringLiteral("SATUL1"),  QStringLiteral("CODPOS1"), QStringLiteral("NR1"),    QStringLiteral("BL1"),
        QStringLiteral("SC1"),     QStringLiteral("ET1"),     QStringLiteral("AP1"),    QStringLiteral("TEL1"),
        QStringLiteral("EMAIL1"),  QStringLiteral("TIPDOM1"), QStringLiteral("JUDET1"), QStringLiteral("TIPMUN1"),
        QStringLiteral("STRADA1")};
    // Only the applicant's own columns are taken from the other request; the number, the dates and
    // the type on the form stay as they are.
    loadRow(Table::Cereri, cereri, kApplicant);
}

void RequestForm::setRegimeText(const QString& kind, const QString& text)
{
    // An empty stored text leaves the box as it is.
    if (text.trimmed().isEmpty())
        return;
    for (Bound& b : bound_)
        if (b.field->table == Table::Regim && kind == QLatin1String(b.field->column))
            b.memo()->setPlainText(boxLineBreaks(text));
}

// ---------------------------------------------------------------- clearing

RequestForm::FileStamp RequestForm::stampOf(const QString& file)
{
    // Time and size together tell whether a table file has changed since its values were read. A
    // missing file gives a default stamp instead.
    const QFileInfo info(file);
    if (!info.exists())
        return {};
    return {info.lastModified(), info.size()};
}

// Gives each editable list the distinct earlier values of its column, and skips lists whose table
// has not changed since their last reading. Lists of the Aut table take the values
// openDesignerLookup has already gathered, if it has run; the others read their table file.
void RequestForm::fillLists()
{
    ++lookupMuted_;
    QHash<QString, FileStamp> stamps;
    for (Bound& b : bound_) {
        if (b.field->kind != Kind::EditList)
            continue;
        const QString column = QLatin1String(b.field->column);
        const bool fromLookup = b.field->table == Table::Aut && lookup_;
        const QString file = tableFile(program_, columns::tableStem(b.field->table));
        if (!fromLookup && !stamps.contains(file))
            stamps.insert(file, stampOf(file));   // taken before reading: a later write is seen next time
        const FileStamp stamp = fromLookup ? lookupStamp_ : stamps.value(file);
        // An unknown stamp proves nothing, so such a list is read again each time.
        if (stamp.known() && stamp == b.valuesFrom)
            continue;
        const QStringList values = fromLookup ? lookupValues_.value(column) : distinctValues(file, column, QString());
        // A new list must not take away what stands in the box.
        const QString typed = b.combo()->currentText();
        b.values->setStringList(values);
        b.combo()->setEditText(typed);
        b.valuesFrom = stamp;
    }
    --lookupMuted_;
}

// Puts back what rememberEntryDefaults stored under the same key in section VAR. The two switches
// must treat each kind alike. A blank ItemText leaves the choice standing, whereas a missing Text
// empties the box.
void RequestForm::readCarried(Bound& b)
{
    const Settings& s = program_.settings();
    const QString key = QLatin1String(b.field->column);
    const QString stored = s.readSetting(QStringLiteral("VAR"), key);
    switch (b.field->carried) {
    case Carried::ItemText:
        if (!stored.trimmed().isEmpty())
            b.combo()->setCurrentIndex(selectListItem(b.field->items(), stored));
        break;
    case Carried::Text: b.line()->setText(stored); break;
    case Carried::DayNumber: {
        double day = 0;
        const bool number = Settings::tryParseNumber(stored.trimmed(), &day);
        // The fraction of a day is cut off: a stored 1.9 gives the day after kDayZero. A text that
        // is no number gives today.
        b.dateBox()->setValue(number ? kDayZero.addDays(qint64(day)) : program_.clock().today());
        break;
    }
    case Carried::Position: {
        double at = 0;
        const bool number = Settings::tryParseNumber(stored.trimmed(), &at);
        // A position outside the list falls back to the first item. That covers a list that has
        // become shorter, and the -1 written when nothing was chosen.
        const int position = number ? int(at) : 0;
        b.combo()->setCurrentIndex(position >= 0 && position < b.combo()->count() ? position : 0);
        break;
    }
    case Carried::None: break;
    }
}

// Puts one control back as its row in the table says. It does not mute the lookups or refit the
// tabs; clearRequestForm does both around the whole walk.
void RequestForm::clear(Bound& b)
{
    const Field& f = *b.field;
    switch (f.clear) {
    case Clear::Kept: break;
    case Clear::Empty:
        if (f.kind == Kind::Check)
            b.check()->setChecked(false);
        else if (f.kind == Kind::Memo)
            b.memo()->clear();
        else
            setTextOf(b, QString());
        break;
    case Clear::Value: setTextOf(b, QLatin1String(f.clearText)); break;
    case Clear::Today: b.dateBox()->setValue(program_.clock().today()); break;
    case Clear::ProposedNumber: {
        // Below 1 the number 1 is proposed, so a missing or zero setting still gives a usable
        // number; a fraction is cut off, 12.7 giving 12.
        const double next = program_.settings().readSettingNumber(QStringLiteral("INDEX"), QStringLiteral("NRCERE"));
        b.line()->setText(QString::number(next >= 1 ? qint64(next) : 1));
        break;
    }
    case Clear::Carried: readCarried(b); break;
    }
}

void RequestForm::showCarriedFrom(const QString& origin)
{
    carriedFrom_->setText(origin);
    carriedFrom_->setAccessibleName(origin);
    carriedFrom_->show();
}

// Clears every field, on hidden tabs too. typeChanged runs at the end because the choice of type
// may have been set back to a carried one, and the muting must be over by then only for the
// lookups of the user's own typing.
void RequestForm::clearRequestForm()
{
    carriedFrom_->hide();
    ++lookupMuted_;
    for (Bound& b : bound_) {
        // The dialog can stay alive from one day to the next, so each date box learns the current
        // day before it is cleared.
        if (b.field->kind == Kind::Date)
            b.dateBox()->setToday(program_.clock().today());
        clear(b);
    }
    --lookupMuted_;
    typeChanged();
    // The earlier values are what the clerk sees of the lists, so they are
    // read when the form is shown; cleared while shown, they are read again.
    if (isVisible())
        fillLists();
}

// Makes the next new request start where this one ended: after number 15 the setting NRCERE holds
// 16, which Clear::ProposedNumber offers. It reads the controls after the dialog has closed, so
// nothing may clear the form between saving and this call.
void RequestForm::rememberEntryDefaults()
{
    const Settings& s = program_.settings();
    const qint64 number = qint64(std::trunc(bound("NrCere")->numeric()->value()));
    s.writeSettingNumber(QStringLiteral("INDEX"), QStringLiteral("NRCERE"), double(number + 1));
    for (const Bound& b : bound_) {
        const QString key = QLatin1String(b.field->column);
        switch (b.field->carried) {
        case Carried::ItemText: s.writeSetting(QStringLiteral("VAR"), key, b.combo()->currentText()); break;
        case Carried::Text: s.writeSetting(QStringLiteral("VAR"), key, b.line()->text()); break;
        case Carried::DayNumber: {
            const QDate d = b.dateBox()->value();
            // An empty date is stored as an empty text, not as a day number.
            s.writeSetting(QStringLiteral("VAR"), key, d.isValid() ? QString::number(kDayZero.daysTo(d)) : QString());
            break;
        }
        case Carried::Position:
            s.writeSetting(QStringLiteral("VAR"), key, QString::number(b.combo()->currentIndex()));
            break;
        case Carried::None: break;
        }
    }
}

// ---------------------------------------------------------------- handlers

bool RequestForm::editRequest(bool isNew)
{
    // Reset for each showing, since the dialog is reused: a true left over from last time would
    // report a cancelled form as saved and skip the question in mayDiscard.
    saved_ = false;
    title_->setText(isNew ? QStringLiteral("Cerere noua") : QStringLiteral("Modificare cerere"));
    pages_->setCurrentIndex(0);
    bound("TipCere")->widget->setFocus();
    // This comes before fillLists, which takes the lists of the permit page from the rows read
    // here. The snapshot follows both, so it holds the form just as the user first sees it;
    // whatever is cleared or loaded must be in place before editRequest is called.
    openDesignerLookup();
    fillLists();
    shownAs_ = request();
    exec();
    // Only a saved new request moves the number on and renews the carried settings. Changing an
    // old request must not make its number and dates the defaults of the next one.
    if (saved_ && isNew)
        rememberEntryDefaults();
    closeDesignerLookup();
    return saved_;
}

// Checks the identity code, the name and the dates in turn and stops at the first that fails, with
// the focus on that box. Only then are the texts tidied and the dialog accepted. Storing the
// request is left to whoever called editRequest and got true.
void RequestForm::saveRequest()
{
    // Blanks are taken out before checking and stay out, so "12 34" becomes "1234" in the box. An
    // empty code passes; any other must be a valid CNP or a valid CUI.
    QLineEdit* code = bound("CNP1")->line();
    const QString compact = QString(code->text()).remove(QLatin1Char(' '));
    code->setText(compact);
    if (!compact.isEmpty() && !cnpCorect(compact, false) && !validCui(compact)) {
        refuse(*bound("CNP1"), QStringLiteral("Codul introdus nu este un CNP sau CUI valid."));
        return;
    }
    QLineEdit* name = bound("Subsemn")->line();
    // Normalised before the test, so a name made up of blanks alone counts as missing.
    name->setText(normalisedText(name->text()));
    if (name->text().isEmpty()) {
        refuse(*bound("Subsemn"), QStringLiteral("Lipseste numele subsemnatului !"));
        return;
    }
    // A date typed out of range is not saved, whichever page it is on.
    for (Bound& b : bound_)
        if (b.dateBox() && !b.dateBox()->isAcceptable()) {
            refuse(b, widgets::DateBox::rangeMessage());
            return;
        }
    NumericEdit* certificate = bound("NrCert")->numeric();
    // Rewrites the number in its standard form from the value the box understood, not from the
    // characters typed.
    certificate->setText(Settings::numberText(certificate->value()));
    // Written back without looking the designer up again: the address typed
    // with it stays as it is.
    ++lookupMuted_;
    for (Bound& b : bound_) {
        const Kind kind = b.field->kind;
        if (b.field->normalisedOnSave)
            setTextOf(b, normalisedText(textOf(b)));
        else if (kind == Kind::Text || kind == Kind::EditList)
            setTextOf(b, textOf(b).trimmed());   // blanks at the edge only hide a text from the filters
    }
    --lookupMuted_;
    // Set before accept() because editRequest returns it once the dialog has ended; mayDiscard
    // lets a saved form go without asking.
    saved_ = true;
    accept();
}

// Fits the form to the chosen type: the first two types show the permit tab, the third shows the
// certificate tab, and any other position, including -1 for no choice, shows neither. Hiding does
// not clear anything, so the values on a hidden tab are kept and still handed on by request().
void RequestForm::typeChanged()
{
    const int type = bound("TipCere")->combo()->currentIndex();
    const bool permit = type == 0 || type == 1;
    pages_->setTabVisible(1, permit);
    pages_->setTabVisible(2, type == 2);
    for (Bound& b : bound_)
        if (b.field->permitsOnly)
            for (QWidget* w : {b.widget, static_cast<QWidget*>(b.label), static_cast<QWidget*>(b.suffix)})
                if (w)
                    w->setVisible(permit);
}

// Runs on every change of the text, the program's own writes included, and lookupMuted_ does not
// stop it. Loading or clearing NrCere therefore overwrites NrAut as well, and a different number
// in NrAut lasts only if it is put in afterwards.
void RequestForm::numberChanged() { bound("NrAut")->line()->setText(bound("NrCere")->line()->text()); }

void RequestForm::openDesignerLookup()
{
    // The rows of earlier permits. A designer finds the first of his rows by
    // ARHITECT, then newest IDCERERE first; an architect the first of his by
    // ELAB, then newest first: the order "ELAB, ARHITECT, IDCERERE DESC"
    // would give, found in one pass instead of sorting the whole table.
    const QString file = tableFile(program_, QStringLiteral("Aut"));
    const FileStamp stamp = stampOf(file);
    // Set before the early return below, so the lookup also answers when the rows of last time are
    // used again.
    lookupOpen_ = true;
    if (lookup_ && stamp.known() && stamp == lookupStamp_)
        return;   // nobody has written a permit since: the rows read last time stand
    // The stamp is taken before the rows are read, so a permit written during the reading makes
    // the stamps differ next time and the table is read again.
    lookupStamp_ = stamp;
    lookup_ = std::make_unique<db::Query>(program_.engine());
    lookup_->sql << QStringLiteral("SELECT IDCERERE, ELAB, JUDETP, TIPMUNP, LOCP, SATULP,")
                 << QStringLiteral("CODPOSP, STRADAP, NRP, BLP, SCP, ETP, APP, ARHITECT, GROAPA, NRARHIT, FILIALA")
                 << QStringLiteral("FROM ") + quotedTable(file);
    lookup_->open();
    // The best row found so far for one name, with the keys that decide whether a later row should
    // replace it.
    struct First {
        int row;
        QString then;   // the second sort key
        qint64 id;
        bool before(const QString& otherThen, qint64 otherId) const
        {
            // True when the other row sorts first. For one designer, the rows B/7, A/3 and A/5
            // (architect and IDCERERE) are taken in turn: A/3 replaces B/7 because A comes before
            // B, then A/5 replaces A/3 because its number is higher.
            const int c = otherThen.compare(then);
            return c < 0 || (c == 0 && otherId > id);
        }
    };
    QHash<QString, First> designers, architects;
    // Read straight from the snapshot: a hundred thousand rows of permits.
    const std::shared_ptr<const db::ResultSet> rows = lookup_->resultSet();
    const int idColumn = rows->columnIndex(QStringLiteral("IDCERERE"));
    const int elab = rows->columnIndex(QStringLiteral("ELAB"));
    const int architect = rows->columnIndex(QStringLiteral("ARHITECT"));
    const int waste = rows->columnIndex(QStringLiteral("GROAPA"));
    const int street = rows->columnIndex(QStringLiteral("STRADAP"));
    QSet<QString> distinct[4];
    const int count = rows->rowCount();
    for (int row = 0; row < count; ++row) {
        // The names are compared exactly, letter case included, both here and when the handlers
        // search the maps.
        const QString d = rows->value(row, elab).text;
        const QString a = rows->value(row, architect).text;
        const qint64 id = qint64(rows->value(row, idColumn).num);
        // Only a name typed in full finds a row; a blank box finds none.
        if (!d.isEmpty()) {
            auto it = designers.find(d);
            if (it == designers.end())
                designers.insert(d, First{row, a, id});
            else if (it->before(a, id))
                *it = First{row, a, id};
        }
        if (!a.isEmpty()) {
            auto it = architects.find(a);
            if (it == architects.end())
                architects.insert(a, First{row, d, id});
            else if (it->before(d, id))
                *it = First{row, d, id};
        }
        distinct[0].insert(d);
        distinct[1].insert(a);
        distinct[2].insert(rows->value(row, waste).text);
        distinct[3].insert(rows->value(row, street).text);
    }
    // Only the row numbers are kept. The handlers go to the row in lookup_ and read the other
    // columns there, so the maps and lookup_ must always come from the same reading.
    firstByDesigner_.clear();
    firstByArchitect_.clear();
    for (auto it = designers.cbegin(); it != designers.cend(); ++it)
        firstByDesigner_.insert(it.key(), it->row);
    for (auto it = architects.cbegin(); it != architects.cend(); ++it)
        firstByArchitect_.insert(it.key(), it->row);
    // The same rows give the lists of earlier values of the permit page.
    const char* listed[] = {"ELAB", "ARHITECT", "GROAPA", "STRADAP"};
    // Filled in the order of distinct[]. An editable list on another column of the Aut table would
    // find no entry here and stay empty, unless that column is added to the query, to the loop
    // above and to the names listed.
    lookupValues_.clear();
    for (int i = 0; i < 4; ++i) {
        distinct[i].remove(QString());
        QStringList values(distinct[i].cbegin(), distinct[i].cend());
        // Compares by character code, so capitals come before small letters.
        std::sort(values.begin(), values.end(), [](const QString& x, const QString& y) { return x.compare(y) < 0; });
        lookupValues_.insert(QLatin1String(listed[i]), values);
    }
}

// Only switches the handlers off. The rows, maps and lists are kept, so the next showing can use
// them again if the table file has not changed.
void RequestForm::closeDesignerLookup() { lookupOpen_ = false; }

// Fills the address and the architect from the designer's earlier permit. It runs at each
// keystroke, so while the name is still incomplete and matches nobody, the address boxes are
// emptied and the architect is left alone.
void RequestForm::designerChanged()
{
    if (!lookupOpen_ || lookupMuted_ > 0)
        return;
    static const char* const kAddress[] = {"LocP", "SatulP", "CodPosP", "StradaP", "NrP",
                                           "BlP",  "ScP",    "EtP",     "ApP"};
    const auto found = firstByDesigner_.constFind(bound("Elab")->combo()->currentText());
    if (found != firstByDesigner_.constEnd())
        lookup_->moveTo(found.value());
    for (const char* control : kAddress) {
        Bound& b = *bound(control);
        setTextOf(b, found != firstByDesigner_.constEnd() ? lookup_->fieldByName(QLatin1String(b.field->column)).asString()
                                                          : QString());
    }
    if (found == firstByDesigner_.constEnd())
        return;
    // The architect must be read before architectChanged runs, as that moves lookup_ to another
    // row. It is called by hand because setEditText does not count as typing and sends no
    // textEdited.
    bound("Arhitect")->combo()->setEditText(lookup_->fieldByName(QStringLiteral("ARHITECT")).asString());
    // The architect brought along brings his registration with him.
    architectChanged();
}

// Sets the registration and branch boxes from the architect's own first row, which need not be the
// row the designer was found in. An architect not found empties both boxes.
void RequestForm::architectChanged()
{
    if (!lookupOpen_ || lookupMuted_ > 0)
        return;
    const auto found = firstByArchitect_.constFind(bound("Arhitect")->combo()->currentText());
    const bool known = found != firstByArchitect_.constEnd();
    if (known)
        lookup_->moveTo(found.value());
    bound("NrArhit")->line()->setText(known ? lookup_->fieldByName(QStringLiteral("NRARHIT")).asString() : QString());
    bound("Filiala")->line()->setText(known ? lookup_->fieldByName(QStringLiteral("FILIALA")).asString() : QString());
}

void RequestForm::pickRegimeText(const QString& kind)
{
    RegimePicker* picker = program_.windows().regimePicker();
    if (!picker)
        return;
    // The form keeps itself on top of other windows, so without this the picker could open behind
    // it. The chosen text goes through setRegimeText, where a blank one leaves the box unchanged.
    keepAbove(picker, this);
    if (picker->chooseRegimeText(kind))
        setRegimeText(kind, picker->chosenText());
}

void RequestForm::askFee()
{
    FeeDialog* fee = program_.windows().feeDialog();
    if (!fee)
        return;
    keepAbove(fee, this);
    // The dialog is handed the fee box itself, so nothing is passed back here.
    fee->askFee(bound("Taxa")->line());
}

void RequestForm::refuse(Bound& b, const QString& text)
{
    // The page is brought to the front first, since a control on a page that is not showing cannot
    // take the focus. showFocused is called as well because no focus change is reported when the
    // box already had the focus.
    pages_->setCurrentIndex(int(b.field->page));
    b.widget->setFocus();
    showFocused(b.widget);
    program_.messages().warningBalloon(text, b.widget);
}

// Scrolls the page so that the focused control can be seen in full. Widgets of other windows are
// passed over, as are those outside the scroll areas, such as the save button.
void RequestForm::showFocused(QWidget* focused)
{
    if (!focused || !isAncestorOf(focused))
        return;
    for (int i = 0; i < pages_->count(); ++i)
        if (auto* area = qobject_cast<QScrollArea*>(pages_->widget(i)); area && area->widget()->isAncestorOf(focused)) {
            // The whole control, not only a text's cursor line, as the scroll area would.
            const QRect r(focused->mapTo(area->widget(), QPoint(0, 0)), focused->size());
            // The margins reach from the centre past each edge by 8 pixels: a control of 200 by 30
            // asks for 108 and 23 around its middle.
            area->ensureVisible(r.center().x(), r.center().y(), r.width() / 2 + 8, r.height() / 2 + 8);
        }
}

// Moves to the next visible tab in the direction of step, going round at the ends, and puts the
// focus on its first usable field.
void RequestForm::cyclePage(int step)
{
    const int count = pages_->count();
    int page = pages_->currentIndex();
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the result from going below 0. With three tabs, step -1 from 0 gives
        // 2, and if that one is hidden, 1. When no other tab is visible, the last try comes back
        // to the starting tab.
        page = (page + step + count) % count;
        if (pages_->isTabVisible(page))
            break;
    }
    pages_->setCurrentIndex(page);
    for (Bound& b : bound_)
        if (int(b.field->page) == page && b.widget->isVisibleTo(this) && b.widget->isEnabled()) {
            b.widget->setFocus(Qt::TabFocusReason);
            return;
        }
}

// Says whether the key was used. Shift with Tab usually arrives as Backtab, but may come as Tab
// with the Shift modifier, so both forms go back a page.
bool RequestForm::pageKey(const QKeyEvent& key)
{
    if (!(key.modifiers() & Qt::ControlModifier))
        return false;
    switch (key.key()) {
    case Qt::Key_Tab: cyclePage(key.modifiers() & Qt::ShiftModifier ? -1 : 1); return true;
    case Qt::Key_Backtab: cyclePage(-1); return true;
    case Qt::Key_PageDown: cyclePage(1); return true;
    case Qt::Key_PageUp: cyclePage(-1); return true;
    default: return false;
    }
}

// Compares values, not keystrokes: something typed and put back again does not count as a change.
// Fields on hidden tabs count too, since request() reads them all.
bool RequestForm::changedSinceShown() const
{
    const requests::Request now = request();
    return now.cereri != shownAs_.cereri || now.aut != shownAs_.aut || now.urb != shownAs_.urb
           || now.regime != shownAs_.regime;
}

// Asks before entered values are lost. There is no question when the form was saved, is not
// visible or still equals the snapshot; otherwise No is the default answer, so a hasty Enter keeps
// the form open.
bool RequestForm::mayDiscard()
{
    if (saved_ || !isVisible() || !changedSinceShown())
        return true;
    return program_.messages().mesaj(windowTitle(), QStringLiteral("Renuntati la datele introduse?"),
                                      msg::Confirmation, msg::Da | msg::Nu | msg::NuIsDefault)
           == msg::Yes;
}

// QDialog itself would reject on Escape at once, so the plain key is caught here to put the
// question first. Escape with a modifier goes on to QDialog.
void RequestForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        if (mayDiscard())
            reject();
        return;
    }
    QDialog::keyPressEvent(event);
}

void RequestForm::closeEvent(QCloseEvent* event)
{
    // Ignoring the event keeps the window open when the user does not want to lose the entries.
    if (!mayDiscard()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// Handles two groups of keys ahead of the controls: Ctrl with Tab or a page key changes the page
// from any focusable widget, and Enter moves on to the next field. Everything else goes to its
// usual receiver.
bool RequestForm::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // In a multi-line box Ctrl+Tab writes a tab.
        const bool tabInText = qobject_cast<QPlainTextEdit*>(watched) && key->key() == Qt::Key_Tab
                               && !(key->modifiers() & Qt::ShiftModifier);
        const bool isPageKey = (key->modifiers() & Qt::ControlModifier)
                               && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab
                                   || key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown);
        if (isPageKey && !tabInText) {
            // Qt first offers a key as ShortcutOverride. Accepting it makes the same key follow as
            // an ordinary KeyPress, which then reaches pageKey below; the page changes only on
            // that second event.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();   // the key comes to the form, not to a shortcut
                return true;
            }
            return pageKey(*key);
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Finds the field the key belongs to; for an editable list the event may come from its inner
    // line edit. Buttons have no entry of their own here, so Enter on them is left to Qt.
    const Bound* owner = nullptr;
    for (const Bound& b : bound_)
        if (watched == b.widget || (b.combo() && watched == b.combo()->lineEdit()))
            owner = &b;
    if (!owner)
        return QDialog::eventFilter(watched, event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // While a drop-down list is open, Enter must reach it to choose the item. Otherwise it is
    // swallowed after the move, so neither the control nor the dialog acts on it as well.
    if (enter && owner->field->enterMoves && !(owner->combo() && owner->combo()->view()->isVisible())) {
        focusNextChild();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
