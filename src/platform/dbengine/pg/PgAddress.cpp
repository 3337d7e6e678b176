/*
 * Tells a server address from a folder path and cuts the address into the keyword pairs a
 * connection is opened with. The text is split at its raw separators first, query, then database,
 * user, host and port, and each piece is percent-decoded only afterwards, so an escaped separator
 * stays part of its piece. The first thing found wrong ends the parse with an os::Failure, so a
 * returned address has passed every check.
 */
#include "pg/PgAddress.h"
#include "platform/os/Failure.h"
#include <QByteArray>
#include <QRegularExpression>
#include <QUrl>

namespace db {

namespace {

const QString kPrefixes[] = {QStringLiteral("postgresql://"), QStringLiteral("postgres://")};

// The parser relies on this not returning: after a failed check its positions may be -1, which
// left() would take as the whole string.
[[noreturn]] void refuse(const QString& why)
{
    throw os::Failure(QStringLiteral("Adresa serverului PostgreSQL nu este buna: %1.").arg(why));
}

// "%2F" and the like; a "%" that starts no escape is refused.
QString decoded(const QString& part, const char* what)
{
    // Escapes are collected as bytes and read as UTF-8 at the end, so the two escapes of "%C8%99"
    // give one letter.
    QByteArray out;
    const QByteArray in = part.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        bool ok = false;
        // Two characters must follow the "%". In "a%2" i is 1 and the size 3, so 1 + 2 < 3 fails,
        // ok stays false and the text is refused.
        const int v = i + 2 < in.size() ? in.mid(i + 1, 2).toInt(&ok, 16) : 0;
        if (!ok)
            refuse(QStringLiteral("%1 are un \"%\" gresit").arg(QLatin1String(what)));
        // libpq takes C strings, which a nul would cut short.
        if (v == 0)
            refuse(QStringLiteral("%1 contine un caracter nul").arg(QLatin1String(what)));
        out += char(v);
        i += 2;
    }
    return QString::fromUtf8(out);
}

const QRegularExpression kPlainName(QStringLiteral("^[A-Za-z0-9_.\\-]{1,63}$"));

} // namespace

// Looks at the prefix alone; parsePgAddress may still refuse the text.
bool isServerAddress(const QString& text)
{
    const QString t = text.trimmed();
    for (const QString& p : kPrefixes)
        if (t.startsWith(p, Qt::CaseInsensitive))
            return true;
    return false;
}

PgAddress parsePgAddress(const QString& text)
{
    const QString t = text.trimmed();
    if (t.size() > 2000)
        refuse(QStringLiteral("este prea lunga"));
    QString rest;
    for (const QString& p : kPrefixes)
        if (t.startsWith(p, Qt::CaseInsensitive)) {
            rest = t.mid(p.size());
            break;
        }
    if (rest.isNull())
        refuse(QStringLiteral("trebuie sa inceapa cu postgresql://"));
    for (const QChar c : rest)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            refuse(QStringLiteral("contine caractere de control"));

    QString query;
    // The query goes first: in "server?passfile=/a/b" the value's slash would otherwise pass for
    // the one before the database name.
    if (const qsizetype q = rest.indexOf(QLatin1Char('?')); q >= 0) {
        query = rest.mid(q + 1);
        rest.truncate(q);
    }
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        refuse(QStringLiteral("lipseste numele bazei de date (postgresql://server/baza)"));
    const QString authority = rest.left(slash);
    const QString database = decoded(rest.mid(slash + 1), "numele bazei de date");
    if (database.isEmpty())
        refuse(QStringLiteral("lipseste numele bazei de date (postgresql://server/baza)"));
    // Tested after decoding, so "a%2Fb" is refused as well as "a/b".
    if (database.contains(QLatin1Char('/')))
        refuse(QStringLiteral("numele bazei de date nu poate contine \"/\""));

    PgAddress a;
    QString hostPort = authority;
    // The last "@" separates, so in "a@b@server" the user is "a@b".
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0) {
        const QString userInfo = authority.left(at);
        hostPort = authority.mid(at + 1);
        // Tested before decoding: a raw ":" would start a password, while "%3A" is part of the
        // user name.
        if (userInfo.contains(QLatin1Char(':')))
            refuse(QStringLiteral("parola nu se scrie in adresa; pune-o in ~/.pgpass sau intr-un fisier de servicii"));
        const QString user = decoded(userInfo, "numele utilizatorului");
        if (user.isEmpty())
            refuse(QStringLiteral("numele utilizatorului lipseste inainte de \"@\""));
        a.keywords.emplace_back(QStringLiteral("user"), user);
    }
    QString host = hostPort, port;
    // The brackets keep the colons of an IPv6 address apart from the port's: "[::1]:5433" gives
    // host "::1" and port "5433".
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            refuse(QStringLiteral("adresa IPv6 nu se inchide cu \"]\""));
        host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                refuse(QStringLiteral("dupa adresa IPv6 se astepta \":port\""));
            port = after.mid(1);
        }
    } else if (const qsizetype colon = hostPort.lastIndexOf(QLatin1Char(':')); colon >= 0) {
        host = hostPort.left(colon);
        port = hostPort.mid(colon + 1);
    }
    // "%2Ftmp" becomes "/tmp" here, which libpq takes as the directory of a local socket.
    host = decoded(host, "numele serverului");
    if (!host.isEmpty())
        a.keywords.emplace_back(QStringLiteral("host"), host);
    // Null means no colon was written. "server:/baza" has an empty port, which is not null and is
    // refused as no number.
    if (!port.isNull()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        if (!ok || n < 1 || n > 65535 || port.startsWith(QLatin1Char('+')))
            refuse(QStringLiteral("portul \"%1\" nu este un numar intre 1 si 65535").arg(port));
        // Written anew from the number, so "05432" becomes "5432" in both the keyword and the
        // short name.
        port = QString::number(n);
        a.keywords.emplace_back(QStringLiteral("port"), port);
    }
    a.keywords.emplace_back(QStringLiteral("dbname"), database);

    // Only what an office needs to say; everything else (a password above
    // all) is refused by name.
    static const QStringList kAllowed = {QStringLiteral("sslmode"),         QStringLiteral("service"),
                                         QStringLiteral("connect_timeout"), QStringLiteral("application_name"),
                                         QStringLiteral("sslrootcert"),     QStringLiteral("passfile")};
    for (const QString& pair : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq <= 0)
            refuse(QStringLiteral("\"%1\" nu are forma cheie=valoare").arg(pair));
        const QString key = decoded(pair.left(eq), "o cheie").toLower();
        const QString value = decoded(pair.mid(eq + 1), "o valoare");
        // The key is already decoded and in lower case, so "PASSWORD" and "%70assword" are caught
        // too.
        if (key == QLatin1String("password"))
            refuse(QStringLiteral("parola nu se scrie in adresa; pune-o in ~/.pgpass sau intr-un fisier de servicii"));
        // Not a libpq keyword, so it is kept out of the pairs. It is lowered, as PostgreSQL does
        // with unquoted names.
        if (key == QLatin1String("schema")) {
            if (!kPlainName.match(value).hasMatch())
                refuse(QStringLiteral("schema \"%1\" nu este un nume simplu").arg(value));
            a.schema = value.toLower();
            continue;
        }
        if (!kAllowed.contains(key))
            refuse(QStringLiteral("cheia \"%1\" nu este cunoscuta").arg(key));
        a.keywords.emplace_back(key, value);
    }
    a.display = t;
    // Without a host libpq takes the service's, or the local socket.
    QString where = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    // The service stands in for the host in the short name only; the keywords stay as they are.
    for (const auto& [key, value] : a.keywords)
        if (where.isEmpty() && key == QLatin1String("service"))
            where = value;
    a.name = (where.isEmpty() ? QStringLiteral("localhost") : where) + (port.isNull() ? QString() : QLatin1Char(':') + port)
             + QLatin1Char('/') + database + (a.schema == QLatin1String("public") ? QString() : QLatin1Char('.') + a.schema);
    return a;
}

} // namespace db
