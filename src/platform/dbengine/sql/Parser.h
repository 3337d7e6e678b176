#pragma once
#include "sql/Ast.h"

namespace db {

// Parses one statement of the local SQL; a syntax error is a db::Error
// showing the place.
Statement parseStatement(const QString& text);

} // namespace db
