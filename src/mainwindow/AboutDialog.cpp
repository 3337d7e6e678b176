/*
 * Builds a small modal box: a title in large type, a line on the program's purpose, the version
 * and one button, stacked and centred. The version label stays empty until setVersionText is
 * called, and the button accepts the dialog, which ends its exec().
 */
#include "mainwindow/AboutDialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Despre program"));
    setModal(true);

    auto* title = new QLabel(QStringLiteral("PERMITRA 3.0"), this);
    QFont big = title->font();
    big.setPointSize(big.pointSize() * 2);
    big.setBold(true);
    title->setFont(big);
    auto* line = new QLabel(QStringLiteral("Program de evidenta Permitra"), this);
    versionLabel_ = new QLabel(this);
    versionLabel_->setObjectName(QStringLiteral("Versiune"));
    continueButton_ = new QPushButton(QStringLiteral("Continuare"), this);
    continueButton_->setObjectName(QStringLiteral("Continuare"));

    auto* all = new QVBoxLayout(this);
    // The order of this list is the order from top to bottom, with the button added below.
    for (QLabel* l : {title, line, versionLabel_}) {
        l->setAlignment(Qt::AlignCenter);
        all->addWidget(l);
    }
    all->addWidget(continueButton_, 0, Qt::AlignCenter);
    connect(continueButton_, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::setVersionText(const QString& text) { versionLabel_->setText(text); }
