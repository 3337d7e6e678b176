/*
 * Turns an exception that escapes an event handler into an error message, so the event loop goes
 * on.
 */
#include "app/PrmApplication.h"

#include "platform/os/ErrorReport.h"
#include "platform/os/MessagePort.h"

#include <QMessageBox>

PrmApplication::PrmApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PrmApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        report(os::currentErrorText());
    }
    return false;
}

// Until setErrorReport() has given a port, a plain message box shows the error.
void PrmApplication::report(const QString& message)
{
    if (messages_)
        messages_->showError(message);
    else
        QMessageBox::critical(nullptr, applicationName(), message);
}
