/*
 * Shows the progress of the program's start and runs it. Showing the window arms a one-shot timer,
 * whose timeout calls runSequence(); the StartupSequence gets this window to report to. Any
 * outcome but a failure ends with sequenceFinished, while a failure leaves the splash open and
 * lets the user close it.
 */
#include "app/SplashWindow.h"

#include "platform/os/ErrorReport.h"
#include "platform/widgets/GradientPanel.h"
#include "startup/Program.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

// The window flags ask for a title bar without a close button, and the window stays above the
// others.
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

    auto* title = new QLabel(QStringLiteral("PERMITRA 3.0"), this);
    title->setObjectName(QStringLiteral("Label2"));
    QFont big = title->font();
    big.setPointSize(20);
    big.setBold(true);
    title->setFont(big);
    title->setGeometry(16, 20, 362, 40);
    title->setAlignment(Qt::AlignCenter);

    // The program-wide number format is fixed before anything shows a number.
    QLocale::setDefault(QLocale::c());
    auto* version = new QLabel(QStringLiteral("ver. ") + StartupSequence::versionText(), this);
    version->setObjectName(QStringLiteral("Ver1"));
    version->setGeometry(16, 64, 362, 20);
    version->setAlignment(Qt::AlignCenter);

    stepText_ = new QLabel(QStringLiteral("Incarcare date"), this);
    stepText_->setObjectName(QStringLiteral("Label5"));
    stepText_->setGeometry(16, 112, 362, 20);

    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("Bar1"));
    progress_->setAccessibleName(QStringLiteral("Incarcare date"));
    progress_->setGeometry(16, 136, 362, 18);
    progress_->setRange(0, 100);
    progress_->setValue(0);

    startTimer_ = new QTimer(this);
    startTimer_->setObjectName(QStringLiteral("Timer1"));
    startTimer_->setInterval(kStartDelayMs);
    startTimer_->setSingleShot(true);
    connect(startTimer_, &QTimer::timeout, this, os::guarded(program_.messages(), this, &SplashWindow::runSequence));

    if (const QScreen* s = QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void SplashWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A further show event while the timer is pending, or after the sequence has finished, does
    // not start it again.
    if (finished_ || startTimer_->isActive())
        return;
    // The sequence will run on the GUI thread, so pending events are handled first to give the
    // window a chance to be painted.
    QCoreApplication::processEvents();
    startTimer_->start();
}

void SplashWindow::runSequence()
{
    startTimer_->stop();
    StartupSequence sequence(program_, this, hooks_, arguments_);
    outcome_ = sequence.run();
    if (outcome_ == StartupSequence::Outcome::Failed) {
        closable_ = true;
        return;   // the error was shown; the splash stays until the user closes it
    }
    // outcome_ and finished_ are set before the signal goes out, so a directly connected slot
    // already finds them up to date.
    finished_ = true;
    emit sequenceFinished(0);
}

void SplashWindow::showStepText(const QString& text)
{
    // A null text means no change, while an empty but non-null one clears the line.
    if (!text.isNull())
        stepText_->setText(text);
}

// A negative argument leaves its part alone: (-1, 40) moves only the bar. The maximum is set first
// because QProgressBar ignores a value outside its range; with the range at 0 to 100, (200, 150)
// would otherwise lose the 150.
void SplashWindow::showProgress(int maximum, int position)
{
    if (maximum >= 0)
        progress_->setMaximum(maximum);
    if (position >= 0)
        progress_->setValue(position);
}

void SplashWindow::handOver()
{
    unsetCursor();
    hide();
}

// Escape arrives here, so it does nothing until a failed start has set closable_.
void SplashWindow::reject()
{
    if (closable_)
        QDialog::reject();
}

// A close request from the window system comes this way and not straight to reject(), so it needs
// the same check.
void SplashWindow::closeEvent(QCloseEvent* event)
{
    if (closable_)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
