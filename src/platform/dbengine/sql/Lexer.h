#pragma once
// Splits a statement into tokens. Line breaks and tabs are blanks; ":" has
// no meaning of its own; "..." is a table file name or a text constant,
// which the parser tells apart by place.
#include <QString>
#include <vector>

namespace db {

struct Token {
    enum Kind { End, Name, DoubleQuoted, SingleQuoted, Number, Param, Symbol };
    Kind kind = End;
    QString text;     // names as written; quoted texts without their quotes
    int pos = 0;      // offset in the statement
};

// A syntax error is an os::Failure that shows where.
std::vector<Token> tokenize(const QString& statement);
[[noreturn]] void syntaxError(const QString& statement, int pos, const QString& what);

} // namespace db
