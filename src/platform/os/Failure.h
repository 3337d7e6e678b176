#pragma once
#include <QString>
#include <stdexcept>

namespace os {

// A file or folder operation that failed; the message is for the user.
class Failure : public std::runtime_error {
public:
    explicit Failure(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }
private:
    QString message_;
};

} // namespace os
