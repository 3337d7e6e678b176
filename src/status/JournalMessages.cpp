/*
 * Turns each message into UTF-8 text on standard error, flushed at once; the call that expects an
 * answer gets OK without waiting for anyone.
 */
#include "status/JournalMessages.h"

#include <cstdio>

namespace status {

namespace {
void line(const QString& text)
{
    // Carriage returns become blanks, so none reaches the output.
    const QByteArray bytes =
        QStringLiteral("prm2-status: %1\n").arg(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' '))).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}
} // namespace

int JournalMessages::mesaj(const QString& title, const QString& text, int, int)
{
    line(title + QStringLiteral(": ") + text);
    return msg::ResultOK;
}

void JournalMessages::warningBalloon(const QString& text, QWidget*) { line(text); }

void JournalMessages::showError(const QString& message) { line(message); }

} // namespace status
