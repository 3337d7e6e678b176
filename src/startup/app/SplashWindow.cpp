/*
 * Builds the splash and drives the start from it. Showing the window leads to FormShow, which arms
 * Timer1; its timeout runs a StartupSequence to the end inside the slot. The outcome decides what
 * follows: success sets finished_ and emits sequenceFinished, failure sets closable_, which reject
 * and closeEvent both consult.
 */
#include "startup/app/SplashWindow.h"

#include "platform/widgets/GradientPanel.h"
#include "startup/Program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>

SplashWindow::SplashWindow(Program& program, StartupHooks hooks, QStringList arguments, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      program_(program), hooks_(std::move(hooks)), arguments_(std::move(arguments))
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Start..."));
    setFixedSize(394, 175);
    setCursor(Qt::WaitCursor);

    auto* back = new widgets::GradientPanel(this);
    back->setGeometry(0, 0, 394, 175);
    back->setColors(QColor(0x36, 0x5F, 0x9C), QColor(0xE1, 0xDE, 0xFA));

    Label2 = new QLabel(QStringLiteral("PERMITRA 3.0"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    QFont big = Label2->font();
    big.setPointSize(20);
    big.setBold(true);
    Label2->setFont(big);
    Label2->setGeometry(16, 20, 362, 40);
    Label2->setAlignment(Qt::AlignCenter);

    Ver1 = new QLabel(this);
    Ver1->setObjectName(QStringLiteral("Ver1"));
    Ver1->setGeometry(16, 64, 362, 20);
    Ver1->setAlignment(Qt::AlignCenter);

    Label5 = new QLabel(QStringLiteral("Incarcare date"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(16, 112, 362, 20);

    Bar1 = new QProgressBar(this);
    Bar1->setObjectName(QStringLiteral("Bar1"));
    Bar1->setGeometry(16, 136, 362, 18);
    Bar1->setRange(0, 100);
    Bar1->setValue(0);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    Timer1->setSingleShot(true);
    connect(Timer1, &QTimer::timeout, this, &SplashWindow::Timer1Timer);

    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    // Comes last because it writes to Ver1, which has to exist by then.
    FormCreate();
}

void SplashWindow::FormCreate()
{
    // From here on a default-constructed QLocale formats in the C way, with a decimal point and no
    // digit grouping, whatever the system is set to.
    QLocale::setDefault(QLocale::c());
    Ver1->setText(QStringLiteral("ver. ") + StartupSequence::versionText());
}

void SplashWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FormShow();
}

void SplashWindow::FormShow()
{
    // A window can get more than one show event; a second one must not restart the wait or repeat
    // a finished start.
    if (finished_ || Timer1->isActive())
        return;
    // Lets pending events, the first painting among them, be handled before the wait begins.
    QCoreApplication::processEvents();
    Timer1->start();
}

void SplashWindow::Timer1Timer()
{
    Timer1->stop();
    StartupSequence sequence(program_, this, hooks_, arguments_);
    outcome_ = sequence.run();
    if (outcome_ == StartupSequence::Outcome::Failed) {
        closable_ = true;
        return;   // the error was shown; the splash stays until the user closes it
    }
    // closable_ stays false here, so the splash still refuses to close; ending it is up to whoever
    // receives the signal.
    finished_ = true;
    emit sequenceFinished(0);
}

// QDialog turns Esc into reject() without a close event, so guarding closeEvent alone would not
// hold the window.
void SplashWindow::reject()
{
    if (closable_)
        QDialog::reject();
}

void SplashWindow::closeEvent(QCloseEvent* event)
{
    if (closable_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
