/*
 * Builds a modal dialog that shows two versions and a list of changes and lets the user accept or
 * postpone the update. The constructor creates the widgets with empty texts, and setOffer fills
 * them in, so it belongs before the dialog is shown. The choice reaches the caller as the dialog's
 * result.
 */
#include "updater/UpdateOfferDialog.h"

#include "platform/widgets/TextBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

UpdateOfferDialog::UpdateOfferDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Download"));
    setWindowTitle(QStringLiteral("Permitra 3.0"));
    setModal(true);
    resize(420, 320);

    auto* versions = new QGridLayout;
    versions->addWidget(new QLabel(QStringLiteral("Versiunea dumneavoastra :"), this), 0, 0);
    installedVersion_ = new QLabel(this);
    installedVersion_->setObjectName(QStringLiteral("VerOld"));
    versions->addWidget(installedVersion_, 0, 1);
    versions->addWidget(new QLabel(QStringLiteral("A aparut versiunea"), this), 1, 0);
    offeredVersion_ = new QLabel(this);
    offeredVersion_->setObjectName(QStringLiteral("VerNou"));
    // font() gives no way to change the label's font in place, so a copy is made bold and set
    // back.
    QFont bold = offeredVersion_->font();
    bold.setBold(true);
    offeredVersion_->setFont(bold);
    versions->addWidget(offeredVersion_, 1, 1);

    changes_ = new widgets::TextBox(this);
    changes_->setObjectName(QStringLiteral("ModiList"));
    changes_->setReadOnly(true);
    changes_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    // The "&" makes the next letter the shortcut: Alt+A here, Alt+D for the other button.
    updateButton_ = new QPushButton(QStringLiteral("&Actualizeaza programul"), this);
    updateButton_->setObjectName(QStringLiteral("MemoBut"));
    laterButton_ = new QPushButton(QStringLiteral("&Data viitoare"), this);
    laterButton_->setObjectName(QStringLiteral("CloseBut"));
    connect(updateButton_, &QPushButton::clicked, this, &QDialog::accept);
    // Closing the window or pressing Escape in a QDialog also ends in reject, so both count as
    // postponing.
    connect(laterButton_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(updateButton_);
    buttons->addWidget(laterButton_);

    // Created on the dialog, this layout becomes its own; addLayout then takes over the two inner
    // layouts, which were made without a parent.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(new QLabel(QStringLiteral("Modificari aduse programului:"), this));
    layout->addWidget(changes_);
    layout->addLayout(buttons);

    checkTimer_ = new QTimer(this);
    checkTimer_->setObjectName(QStringLiteral("CheckUp"));
    // Only the interval is set; the timer has to be started from outside through checkTimer(), and
    // it repeats until it is stopped.
    checkTimer_->setInterval(kCheckUpMs);
}

void UpdateOfferDialog::setOffer(const QString& installed, const QString& offered, const QStringList& changes)
{
    installedVersion_->setText(installed);
    offeredVersion_->setText(offered);
    // Replaces the earlier text, so a repeated call does not pile up changes; an empty list leaves
    // the box empty.
    changes_->setPlainText(changes.join(QLatin1Char('\n')));
}
