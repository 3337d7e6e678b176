#pragma once
// Reads of several tables that do not wait on one another: a big data
// folder is mostly waiting on memory and on the kernel mapping the files,
// which several statements do side by side better than one after another.
#include <functional>
#include <vector>

namespace db { class Engine; }

// Runs every one of `reads` to its end, each on a thread of its own (the
// calling thread takes the first), then rethrows the error of the first one
// in the list that failed. The statements may share `engine`: its kept
// indexes are shared by the threads that run its statements. An engine on a
// server runs them one after another, its connection taking one statement
// at a time.
void readSideBySide(const db::Engine& engine, const std::vector<std::function<void()>>& reads);
