#pragma once
// Helpers of the form tests: modal dialogs driven from a timer, the change
// log read back.
#include <QQueue>
#include <QStringList>
#include <functional>
#include <type_traits>

class Program;
class QWidget;

// Runs `act` on the next modal window to open (within a few seconds), from
// the event loop of that window, so a test never hangs on exec().
void whenModal(const std::function<void(QWidget* dialog)>& act);

// ACTIUNE of every change log entry of the data folder in use, in order.
QStringList logActions(const Program& program);

// Replaces the scripted answers of a fake port.
template <typename T>
void script(QQueue<T>& answers, std::initializer_list<std::type_identity_t<T>> values)
{
    answers.clear();
    for (const T& v : values)
        answers.enqueue(v);
}
