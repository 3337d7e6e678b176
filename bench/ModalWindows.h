#pragma once
// What lets a bench drive the real windows without anyone at the screen:
// messages printed instead of shown, and a modal window answered as soon as
// it stands.
#include "platform/os/MessagePort.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <functional>

namespace bench {

// Nothing modal may stop a benchmark: what the program would tell the clerk
// goes to stderr instead, and questions get "&Nu".
class PrintedMessages : public MessagePort {
public:
    int mesaj(const QString& title, const QString& text, int, int) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
        return msg::Cancel;
    }
    void warningBalloon(const QString& text, QWidget*) override { std::fprintf(stderr, "balloon: %s\n", qPrintable(text)); }
    void showError(const QString& message) override { std::fprintf(stderr, "error: %s\n", qPrintable(message)); }
};

// Runs `act` once `dialog` stands on the screen (its exec may process events
// before it shows itself).
inline void whenShown(QWidget& dialog, std::function<void()> act)
{
    QTimer::singleShot(0, &dialog, [&dialog, act] {
        if (dialog.isVisible())
            act();
        else
            whenShown(dialog, act);
    });
}

} // namespace bench
