/*
 * Asks for an act's type, number and year, and looks up the request that carries it.
 * findByNumber() runs the dialog modally; confirm() sets confirmed_, which tells a search from a
 * cancel once exec() returns. The answers stay in the boxes, where the getters read them both for
 * the query and for a caller's message afterwards.
 */
#include "registry/NumberSearchDialog.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "inputs/NumericEdit.h"
#include "platform/os/ErrorReport.h"
#include "registry/RegistryFilter.h"
#include "startup/Program.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

NumberSearchDialog::NumberSearchDialog(Program& program, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      program_(program)
{
    setObjectName(QStringLiteral("NrSearchF"));
    setWindowTitle(QStringLiteral("Evidenta"));
    setModal(true);

    auto* heading = new QLabel(QStringLiteral("Cautare dupa Numar A.C./C.U./A.D."), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);

    typeBox_ = new QComboBox(this);
    typeBox_->setObjectName(QStringLiteral("TipCere"));
    // The order matters: NumberSearchStatement picks the act table by the position in this list,
    // where index 2 is the certificate.
    typeBox_->addItems(requestTypes());
    typeBox_->setCurrentIndex(0);
    numberBox_ = new NumericEdit(numericFields::NrCerere, this);
    yearBox_ = new NumericEdit(numericFields::AnCerere, this);
    searchButton_ = new QPushButton(QStringLiteral("&Cauta"), this);
    searchButton_->setObjectName(QStringLiteral("MemoBut"));
    // QDialog clicks its default button on Enter. With no default and no auto-default button, an
    // Enter that reaches QDialog::keyPressEvent does not start a search.
    searchButton_->setDefault(false);
    searchButton_->setAutoDefault(false);
    cancelButton_ = new QPushButton(QStringLiteral("&Renunt"), this);
    cancelButton_->setObjectName(QStringLiteral("Button1"));
    cancelButton_->setAutoDefault(false);

    const auto label = [this](const char* text, QWidget* buddy) {
        auto* l = new QLabel(QLatin1String(text), this);
        l->setBuddy(buddy);
        buddy->setAccessibleName(l->text().remove(QLatin1Char('&')));
        return l;
    };
    auto* fields = new QGridLayout;
    fields->addWidget(label("TIP act", typeBox_), 0, 0);
    fields->addWidget(typeBox_, 0, 1, 1, 3);
    fields->addWidget(label("Numar act", numberBox_), 1, 0);
    fields->addWidget(numberBox_, 1, 1);
    fields->addWidget(label("din anul", yearBox_), 1, 2);
    fields->addWidget(yearBox_, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(searchButton_);
    buttons->addWidget(cancelButton_);
    auto* all = new QVBoxLayout(this);
    all->addWidget(heading);
    all->addLayout(fields);
    all->addLayout(buttons);
    searchButton_->setAccessibleName(QStringLiteral("Cauta"));
    cancelButton_->setAccessibleName(QStringLiteral("Renunt"));
    // keyPressEvent moves with focusNextChild(), so this chain is also the path Enter takes: type,
    // number, year, then the search button.
    setTabOrder(typeBox_, numberBox_);
    setTabOrder(numberBox_, yearBox_);
    setTabOrder(yearBox_, searchButton_);
    setTabOrder(searchButton_, cancelButton_);

    connect(searchButton_, &QPushButton::clicked, this,
            os::guarded(program_.messages(), this, &NumberSearchDialog::confirm));
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);
}

// The getters read the boxes as they are now, so they stay valid after the dialog has closed; the
// registry window builds its "NU EXISTA" message from them.
int NumberSearchDialog::typeIndex() const { return typeBox_->currentIndex(); }
QString NumberSearchDialog::typeText() const { return typeBox_->currentText(); }
qint64 NumberSearchDialog::number() const { return qint64(numberBox_->value()); }
int NumberSearchDialog::year() const { return int(yearBox_->value()); }

void NumberSearchDialog::confirm()
{
    // Each box is rewritten from its parsed value, so what it shows is the number the query will
    // use.
    numberBox_->setText(QString::number(number()));
    yearBox_->setText(QString::number(year()));
    confirmed_ = true;
    accept();
}

void NumberSearchDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter moves on to the next box instead of closing the dialog.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Enter on a focused button presses that button, so on "Renunt" it cancels instead of
        // moving on.
        if (QWidget* f = focusWidget(); qobject_cast<QPushButton*>(f))
            static_cast<QPushButton*>(f)->click();
        else
            focusNextChild();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

qint64 NumberSearchDialog::findByNumber()
{
    // The same dialog serves many searches and cancelling does not touch this flag: left true by
    // an earlier search, it would make a cancelled one run the query.
    confirmed_ = false;
    numberBox_->clear();
    numberBox_->setFocus();
    exec();
    if (!confirmed_)
        return -1;
    // Both tables are passed and the statement reads just one of them, chosen by the type index.
    const registry::Statement st = registry::NumberSearchStatement(
        {typeIndex(), number(), year()}, quotedTable(tableFile(program_, QStringLiteral("Aut"))),
        quotedTable(tableFile(program_, QStringLiteral("Urb"))));
    db::Query q(program_.engine());
    q.sql = st.sql;
    q.params = st.params;
    q.open();
    q.first();
    // MAX without GROUP BY gives one row even when no act matches, holding a null. The 0 for "not
    // found" therefore rests on asInteger() reading null as 0, not only on the eof() test.
    const qint64 id = q.eof() ? 0 : q.fieldByName(QStringLiteral("IDCERERE")).asInteger();
    q.close();
    return id;
}
