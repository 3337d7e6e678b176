#pragma once
// The program's messages for the command line: each one a line on standard
// error, every question answered OK.
#include "platform/os/MessagePort.h"

class ConsoleMessages : public MessagePort {
public:
    int mesaj(const QString& title, const QString& text, int kind, int buttons) override;
    void warningBalloon(const QString& text, QWidget* control) override;
    void showError(const QString& message) override;
};
