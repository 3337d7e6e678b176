#pragma once
// The strip's counts of what needs action, read on a thread of their own:
// the login never waits on the tables, however many requests they hold.
#include "requests/TermLists.h"

#include <QObject>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class MessagePort;
class QThread;

class TermCount : public QObject {
public:
    struct Outcome {
        TermLists lists;
        std::exception_ptr error; // the read failed: rethrown where it is shown
    };
    // What `done` throws (a failed read, rethrown) goes to the error box.
    using Done = std::function<void(const Outcome&)>;

    explicit TermCount(MessagePort& messages, QObject* parent = nullptr);
    // Waits for the reads still running; their outcome is never handed on.
    ~TermCount() override;

    // Reads the lists of `dataFolder` on `today` with an engine of its own
    // and hands them to `done` on this object's thread. A read started
    // before and still running is dropped.
    void start(const QString& dataFolder, const terms::TermSettings& settings, const QDate& today, Done done);
    // Drops the read running, if any: `done` is not called for it.
    void cancel() { ++generation_; }

private:
    MessagePort& messages_;
    // Kept between the reads: the counts after a window that changed
    // nothing come from what the last read found.
    std::shared_ptr<TermListReader> reader_ = std::make_shared<TermListReader>();
    std::vector<QThread*> running_;
    quint64 generation_ = 0;
};
