#pragma once
#include <QString>
#include <stdexcept>

namespace os {

// The program's one error: a file or folder operation that failed, or a
// database engine failure (refused statement, syntax error with the place,
// table held elsewhere, missing table or field). It ends the operation in
// progress; the message is for the user and names the file, table or field
// where there is one.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }
private:
    QString message_;
};

} // namespace os
