#pragma once
#include "requests/RequestStore.h"

#include <QString>

class Program;
class QWidget;

// Changing a stored request through the entry form, wherever the clerk
// starts from: the operator rule, the form loaded with the request, a failed
// save back to the form with what was typed, the question when another
// workstation saved the request meanwhile.
class RequestChange {
public:
    enum class Outcome {
        Saved,
        Cancelled, // the clerk closed the form, or there is no form
        Refused, // the operator rule: the balloon has said why
        Gone, // deleted by another workstation: the message has said so
    };

    RequestChange(Program& program, const requests::Officials& officials);

    // Request `id`, last written by `operatorOfRow`; balloons point at `anchor`.
    Outcome run(qint64 id, const QString& operatorOfRow, QWidget* anchor);
    // The applicant as the form holds him after the change.
    QString applicant() const { return applicant_; }
    // The CERERI row as it was read before the change.
    const requests::Row& before() const { return before_; }

private:
    Program& program_;
    requests::Officials officials_;
    QString applicant_;
    requests::Row before_;
};
