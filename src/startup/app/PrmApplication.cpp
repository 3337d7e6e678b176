/*
 * Catches what an event handler throws at the point where Qt hands over the event and shows its
 * text to the user, so the event loop can go on.
 */
#include "startup/app/PrmApplication.h"

#include "platform/os/MessagePort.h"

#include <QMessageBox>

PrmApplication::PrmApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PrmApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Eroare necunoscuta."));
    }
    // Reached after an exception: the event counts as not handled.
    return false;
}

void PrmApplication::report(const QString& message)
{
    if (messages_)
        messages_->showError(message);
    else
        QMessageBox::critical(nullptr, applicationName(), message);
}
