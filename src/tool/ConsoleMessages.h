#pragma once
// The program's messages for the command line: each one a line on standard
// error, every question answered OK.
#include "platform/os/MessagePort.h"

class ConsoleMessages : public MessagePort {
public:
    int Mesaj(const QString& title, const QString& text, int kind, int buttons) override;
    void WarningBalloon(const QString& text, QWidget* control) override;
    void ShowError(const QString& message) override;
};
