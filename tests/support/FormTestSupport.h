#pragma once
// Helpers of the form tests: modal dialogs driven from a timer, the change
// log read back.
#include <QQueue>
#include <QStringList>
#include <functional>
#include <memory>
#include <type_traits>

class Program;
class QWidget;

// The answer to the next modal window, given before the action that opens it.
// A test keeps it until that action has run; its end (or window()) waits for
// the window and fails the test when none opened, so a check inside `act`
// never passes by not running.
class [[nodiscard]] ModalScript {
public:
    explicit ModalScript(const std::function<void(QWidget* dialog)>& act);
    ~ModalScript();
    ModalScript(const ModalScript&) = delete;
    ModalScript& operator=(const ModalScript&) = delete;

    // The window `act` ran on; nullptr (and a failed test) when none opened.
    QWidget* window();

private:
    struct State;
    void wait();
    std::shared_ptr<State> state_;
    bool checked_ = false;
};

// Runs `act` on the next modal window to open (within 5 s), from the event
// loop of that window, so a test never hangs on exec():
//   const ModalScript dialog = whenModal([](QWidget* d) { d->close(); });
//   form.openButton()->click();
ModalScript whenModal(const std::function<void(QWidget* dialog)>& act);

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
