#include "app/PrmApplication.h"

#include "platform/os/MessagePort.h"

#include <QMessageBox>

#include <new>

PrmApplication::PrmApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool PrmApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // The failed allocation is undone by now; the operation ended before
        // it wrote anything, so the program can say so and go on.
        report(QStringLiteral("Memorie insuficienta pentru operatia ceruta. Operatia a fost oprita."));
    } catch (const std::exception& e) {
        report(QString::fromUtf8(e.what()));
    } catch (...) {
        report(QStringLiteral("Eroare necunoscuta."));
    }
    return false;
}

void PrmApplication::report(const QString& message)
{
    if (messages_)
        messages_->showError(message);
    else
        QMessageBox::critical(nullptr, applicationName(), message);
}
