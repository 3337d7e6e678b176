#pragma once
// Helpers of the form tests: modal dialogs driven from a timer, the change
// log read back.
#include <QObject>
#include <QQueue>
#include <QStringList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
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

// The control of `window` with this objectName; a test that asks for a
// control the window does not have fails (by an exception) at that line.
template <typename T = QWidget>
T* control(const QObject& window, const char* objectName)
{
    T* found = window.findChild<T*>(QLatin1String(objectName));
    if (!found)
        throw std::runtime_error(std::string("no control named ") + objectName);
    return found;
}

// One row of a window's table of names and captions.
struct Caption {
    const char* objectName;
    const char* caption;
};

// Each named object of `window` (the window itself under its own objectName)
// exists and shows its caption: the window's title, the text of a button,
// label, action or edit box, the title of a group box or menu.
void expectCaptions(const QWidget& window, std::initializer_list<Caption> captions);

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
