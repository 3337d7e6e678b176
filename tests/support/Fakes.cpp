/*
 * Records messages and balloons and answers at once, so a test never waits for a person.
 */
#include "support/Fakes.h"

int FakeMessages::mesaj(const QString& title, const QString& text, int kind, int buttons)
{
    int result = 2;
    // With the low four bits clear the result is 2 and no scripted answer is used up. Unscripted,
    // 4 gives 1 and 3 gives 2.
    if ((buttons & 15) != 0) {
        if (!answers.isEmpty())
            result = answers.dequeue();
        else if (defaultAnswer >= 0)
            result = defaultAnswer;
        else
            result = (buttons & 15) == 4 ? 1 : 2;
    }
    messages.append({title, text, kind, buttons, result});
    return result;
}

void FakeMessages::warningBalloon(const QString& text, QWidget* control)
{
    balloons.append({text, control ? control->objectName() : QString()});
}
