/*
 * Compares names exactly and case-sensitively, so "admin" is refused on another operator's
 * request; every action but Change takes the verb "sterge".
 */
#include "requests/OperatorRule.h"

namespace requests {

std::optional<QString> operatorRefusal(Action action, const QString& user, const QString& operatorName)
{
    if (user == QLatin1String("ADMIN") || user == operatorName)
        return std::nullopt;
    const QString verb = action == Action::Change ? QStringLiteral("modifica") : QStringLiteral("sterge");
    return QStringLiteral("Nu puteti %1 lucrarea lui %2!").arg(verb, operatorName);
}

} // namespace requests
