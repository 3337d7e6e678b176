/*
 * Holds one process-wide atomic flag that starts clear and is only ever set.
 */
#include "platform/dbengine/ReadOnly.h"

#include <atomic>

namespace db {

namespace {
std::atomic<bool> forbidden{false};
}

void forbidWrites() { forbidden.store(true); }

bool writesForbidden() { return forbidden.load(std::memory_order_relaxed); }

} // namespace db
