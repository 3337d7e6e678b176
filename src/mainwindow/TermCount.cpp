/*
 * Runs a term read on a low-priority thread and brings its outcome back to this object's thread
 * through the finished signal. Starting or cancelling raises the generation, so a read that ends
 * with an older number is dropped without reaching its callback.
 */
#include "mainwindow/TermCount.h"

#include "platform/dbengine/Engine.h"
#include "platform/os/ErrorReport.h"

#include <QThread>
#include <algorithm>

TermCount::TermCount(MessagePort& messages, QObject* parent) : QObject(parent), messages_(messages) {}

TermCount::~TermCount()
{
    // A QThread must not be destroyed while it runs, so the wait comes before the delete.
    for (QThread* t : running_) {
        t->wait();
        delete t;
    }
}

void TermCount::start(const QString& dataFolder, const terms::TermSettings& settings, const QDate& today, Done done)
{
    const quint64 generation = ++generation_;
    auto outcome = std::make_shared<Outcome>();
    // The program's engine and folders stay with the windows: the thread
    // reads with copies and an engine that nothing else touches.
    QThread* thread = QThread::create([outcome, reader = reader_, dataFolder, settings, today] {
        try {
            db::Engine engine;
            outcome->lists = reader->read(dataFolder, engine, settings, today);
        } catch (...) {
            // An exception must not leave the thread's function; it travels in the outcome
            // instead.
            outcome->error = std::current_exception();
        }
    });
    running_.push_back(thread);
    connect(thread, &QThread::finished, this,
            os::guarded(messages_, [this, thread, outcome, generation, done = std::move(done)] {
                running_.erase(std::find(running_.begin(), running_.end(), thread));
                thread->deleteLater();
                // After two quick starts the first read carries 1 while generation_ is 2, so only
                // the second is handed on.
                if (generation == generation_)
                    done(*outcome);
            }));
    thread->start(QThread::LowPriority);
}
