#pragma once
// Who may change or delete a request: its operator (UTZ, compared exactly)
// or "ADMIN".
#include <QString>
#include <optional>

namespace requests {

enum class Action { Change, Delete };

// Empty when `user` may do `action` on a request added by `operatorName`;
// otherwise the balloon text: "Nu puteti modifica lucrarea lui " + UTZ + "!"
// or "Nu puteti sterge lucrarea lui " + UTZ + "!".
std::optional<QString> operatorRefusal(Action action, const QString& user, const QString& operatorName);

} // namespace requests
