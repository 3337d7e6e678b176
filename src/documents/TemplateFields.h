#pragma once
#include <QString>

namespace documents {

// The placeholders a document template may hold and the rules they follow,
// as the administration shows them to whoever edits an office's templates.
QString templateFieldsHelp();

} // namespace documents
