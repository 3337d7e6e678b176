#include "tool/ConsoleMessages.h"

#include "tool/ToolCommand.h"

int ConsoleMessages::Mesaj(const QString& title, const QString& text, int, int)
{
    toolError(title + QStringLiteral(": ") + QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).trimmed());
    return msg::ResultOK;
}

void ConsoleMessages::WarningBalloon(const QString& text, QWidget*) { toolError(text); }

void ConsoleMessages::ShowError(const QString& message) { toolError(message); }
