#pragma once
#include "sql/Ast.h"

namespace db {

// Parses one statement of the local SQL; a syntax error is an os::Failure
// showing the place.
Statement parseStatement(const QString& text);

} // namespace db
