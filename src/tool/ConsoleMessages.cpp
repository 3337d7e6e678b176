/*
 * Sends the program's messages to standard error and answers at once, so that no command waits for
 * a user.
 */
#include "tool/ConsoleMessages.h"

#include "tool/ToolCommand.h"

int ConsoleMessages::mesaj(const QString& title, const QString& text, int, int)
{
    // A carriage return would send a terminal's cursor back over the text.
    toolError(title + QStringLiteral(": ") + QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).trimmed());
    return msg::ResultOK;
}

void ConsoleMessages::warningBalloon(const QString& text, QWidget*) { toolError(text); }

void ConsoleMessages::showError(const QString& message) { toolError(message); }
