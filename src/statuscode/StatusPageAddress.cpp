/*
 * Cleans and checks the status page's address, and builds from it the link for one request. The
 * check and the link both pass the text through normalizedAddress(), so outer blanks and final
 * slashes change neither result.
 */
#include "statuscode/StatusPageAddress.h"

#include <QUrl>

namespace statuscode {

QString normalizedAddress(const QString& text)
{
    QString a = text.trimmed();
    while (a.endsWith(QLatin1Char('/')))
        a.chop(1);
    return a;
}

QString addressRefusal(const QString& text)
{
    const QString a = normalizedAddress(text);
    if (a.isEmpty())
        return {};
    if (a.size() > kMaxAddressLength)
        return QStringLiteral("Adresa paginii de stare are cel mult %1 caractere.").arg(kMaxAddressLength);
    // The bounds also refuse control characters, which lie below 0x20 or at 0x7f.
    for (QChar c : a)
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f)
            return QStringLiteral("Adresa paginii de stare se scrie fara spatii si fara diacritice.");
    const QUrl url(a, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != QLatin1String("https") && scheme != QLatin1String("http")) ||
        url.host().isEmpty())
        return QStringLiteral("Adresa paginii de stare incepe cu https:// (sau http://) si numele serverului, "
                              "de exemplu https://urbanism.primaria.ro");
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return QStringLiteral("Adresa paginii de stare nu poate contine utilizator, parola, \"?\" sau \"#\".");
    return {};
}

QString answerLink(const QString& address, qint64 nrcere, int year, const QString& code)
{
    // Request 12 of 2024 adds "/stare?nr=12&an=2024&cod=" and its code. Normalizing first keeps a
    // final slash from becoming a double one.
    return normalizedAddress(address) + QStringLiteral("/stare?nr=%1&an=%2&cod=%3").arg(nrcere).arg(year).arg(code);
}

} // namespace statuscode
