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
    Versiune = new QLabel(this);
    Versiune->setObjectName(QStringLiteral("Versiune"));
    Continuare = new QPushButton(QStringLiteral("Continuare"), this);
    Continuare->setObjectName(QStringLiteral("Continuare"));

    auto* all = new QVBoxLayout(this);
    for (QLabel* l : {title, line, Versiune}) {
        l->setAlignment(Qt::AlignCenter);
        all->addWidget(l);
    }
    all->addWidget(Continuare, 0, Qt::AlignCenter);
    connect(Continuare, &QPushButton::clicked, this, &QDialog::accept);
}

void AboutDialog::setVersionText(const QString& text) { Versiune->setText(text); }
