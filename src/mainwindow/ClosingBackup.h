#pragma once
#include <QString>

// The rules of the closing backup's target file.
namespace closing {

// Whether the target can be written: a new file is created empty and removed
// again; an existing one (the opened archive) is opened for writing but left
// as it is, because it still holds the only other copy of the data.
bool canWrite(const QString& target);

} // namespace closing
