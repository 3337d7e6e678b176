/*
 * Runs a list of reads on threads, or in turn on a server engine, and rethrows a failure only
 * after every read has ended and every thread is joined.
 */
#include "database/SideBySide.h"

#include "platform/dbengine/Engine.h"

#include <exception>
#include <system_error>
#include <thread>

void readSideBySide(const db::Engine& engine, const std::vector<std::function<void()>>& reads)
{
    std::vector<std::exception_ptr> failed(reads.size());
    auto run = [&](size_t i) {
        try {
            reads[i]();
        } catch (...) {
            failed[i] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    size_t started = 1;
    if (!engine.server()) {
        try {
            for (; started < reads.size(); ++started)
                threads.emplace_back(run, started);
        } catch (const std::system_error&) {
            // No thread to be had: the reads left run here.
        }
    }
    if (!reads.empty())
        run(0);
    // With four reads and one thread started, reads 2 and 3 run here; on a server no thread was
    // started, so reads 1 to 3 do.
    for (size_t i = threads.size() + 1; i < reads.size(); ++i)
        run(i);
    for (std::thread& t : threads)
        t.join();
    for (const auto& f : failed)
        if (f)
            std::rethrow_exception(f);
}
