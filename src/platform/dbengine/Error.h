#pragma once
// The one exception type of the database engine, shared by every layer of
// it (lexer, parser, storage, executor) and by its callers.
#include <QString>
#include <stdexcept>

namespace db {

// Every engine failure: refused statement, syntax error (with the place),
// table held elsewhere, missing table or field. The message names the table
// and field where there is one.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }
private:
    QString message_;
};

} // namespace db
