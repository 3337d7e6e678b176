#pragma once
// The status server's messages: a line on standard error each, which the
// service manager keeps in the journal. Nobody is there to answer.
#include "platform/os/MessagePort.h"

namespace status {

class JournalMessages : public MessagePort {
public:
    int mesaj(const QString& title, const QString& text, int kind, int buttons) override;
    void warningBalloon(const QString& text, QWidget* control) override;
    void showError(const QString& message) override;
};

} // namespace status
