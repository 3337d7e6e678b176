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
    VerOld = new QLabel(this);
    VerOld->setObjectName(QStringLiteral("VerOld"));
    versions->addWidget(VerOld, 0, 1);
    versions->addWidget(new QLabel(QStringLiteral("A aparut versiunea"), this), 1, 0);
    VerNou = new QLabel(this);
    VerNou->setObjectName(QStringLiteral("VerNou"));
    QFont bold = VerNou->font();
    bold.setBold(true);
    VerNou->setFont(bold);
    versions->addWidget(VerNou, 1, 1);

    ModiList = new widgets::TextBox(this);
    ModiList->setObjectName(QStringLiteral("ModiList"));
    ModiList->setReadOnly(true);
    ModiList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

    MemoBut = new QPushButton(QStringLiteral("&Actualizeaza programul"), this);
    MemoBut->setObjectName(QStringLiteral("MemoBut"));
    CloseBut = new QPushButton(QStringLiteral("&Data viitoare"), this);
    CloseBut->setObjectName(QStringLiteral("CloseBut"));
    connect(MemoBut, &QPushButton::clicked, this, &QDialog::accept);
    connect(CloseBut, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(MemoBut);
    buttons->addWidget(CloseBut);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(versions);
    layout->addWidget(new QLabel(QStringLiteral("Modificari aduse programului:"), this));
    layout->addWidget(ModiList);
    layout->addLayout(buttons);

    CheckUp = new QTimer(this);
    CheckUp->setObjectName(QStringLiteral("CheckUp"));
    CheckUp->setInterval(kCheckUpMs);
}
