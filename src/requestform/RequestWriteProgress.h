#pragma once
#include "platform/os/ProgressPort.h"
#include "requests/RequestStore.h"
#include "startup/Program.h"

// The progress window over the writing of a request: shown with its
// description, one step per write, hidden on every way out.
class RequestWriteProgress {
public:
    RequestWriteProgress(Program& program, const QString& description, int steps)
        : port_(program.progress()), scope_(port_, description)
    {
        port_.setMaximum(steps);
        port_.setPosition(0);
    }
    requests::RequestStore::Step step()
    {
        return [this] { port_.setPosition(++done_); };
    }

private:
    ProgressPort& port_;
    ProgressScope scope_;
    int done_ = 0;
};
