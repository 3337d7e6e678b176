#pragma once
#include <QString>

class QWidget;

// How every Part tells the user something: the modal message dialog and the
// non-blocking warning balloon at a control.
class MessagePort {
public:
    virtual ~MessagePort() = default;

    // Kinds: 0 warning, 2 information, 3 confirmation, anything else error.
    // Buttons is a sum of: 1 "&Da" (6), 2 "&Nu" (7), 8 "&Renunt" (2), 4 "&OK" (1);
    // adding 16 makes "&Nu" the default button instead of the first one.
    // Esc, the close box, or no button asked for give 2.
    virtual int mesaj(const QString& title, const QString& text, int kind, int buttons) = 0;

    // The balloon titled "Problema !" pointing at the control; it never blocks.
    virtual void warningBalloon(const QString& text, QWidget* control) = 0;

    // The program's general error report: an engine or file error that ended
    // the operation in progress, shown in the standard error box.
    virtual void showError(const QString& message) = 0;
};

namespace msg {
enum Kind { Warning = 0, Error = 1, Information = 2, Confirmation = 3 };
enum Button { Da = 1, Nu = 2, OK = 4, Renunt = 8, NuIsDefault = 16 };
enum Result { Cancel = 2, ResultOK = 1, Yes = 6, No = 7 };
} // namespace msg
