/*
 * Checks the parts of a suggestion, encodes them into the address of a GET request and sends it.
 * The caller is expected to pass the name, phone and text through clean() before their checks.
 * requestAddress() then joins the base address with the encoded fields, and sendSuggestion()
 * fetches the result into a temporary file and searches the answer for the confirming word.
 * Failures come back as false, without a message.
 */
#include "suggestions/SuggestionService.h"

#include "database/SqlText.h"
#include "platform/os/Cp1250.h"
#include "platform/os/WebPort.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QFile>

namespace suggestions {

namespace {

// An empty part passes, so the caller checks the lengths itself.
bool mailCharacters(const QString& part)
{
    for (QChar c : part) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' ||
                        u == '.' || u == '_';
        if (!ok)
            return false;
    }
    return true;
}

// Double quotes to spaces and runs of spaces to one, without trimming: the
// suggestion's closing line break must survive.
QString fold(QString value)
{
    // Quotes go first, so that the spaces they leave are folded too: a space followed by a quote
    // ends up as one space.
    value.replace(QLatin1Char('"'), QLatin1Char(' '));
    QString out;
    out.reserve(value.size());
    for (QChar c : value)
        if (!(c == QLatin1Char(' ') && out.endsWith(QLatin1Char(' '))))
            out += c;
    return out;
}

} // namespace

QString clean(const QString& text) { return sanitizeSqlText(text); }

bool nameValid(const QString& cleanedName) { return cleanedName.size() >= 3; }

// Only the digits count: "0721-234-567" passes, while "+40721234567" has 11 digits and fails.
bool phoneValid(const QString& cleanedPhone)
{
    QString digits;
    for (QChar c : cleanedPhone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.size() != 10)
        return false;
    for (const char* prefix : {"07", "03", "02", "01"})
        if (digits.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

bool emailValid(const QString& typed)
{
    const qsizetype at = typed.indexOf(QLatin1Char('@'));
    if (at < 0)
        return false;
    const QString local = typed.left(at);
    const QString domain = typed.mid(at + 1);
    // The domain starts after the first "@", so a second one falls into it and is refused as a
    // character.
    if (local.size() < 3 || domain.size() < 5 || !mailCharacters(local) || !mailCharacters(domain))
        return false;
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // For the domain "abcd.ro", 7 - 4 - 1 = 2 characters follow the dot, which is accepted.
    const qsizetype after = domain.size() - dot - 1;
    return after == 2 || after == 3;
}

bool suggestionValid(const QString& cleanedText) { return cleanedText.size() >= 2; }

QString formEncode(const QString& value)
{
    QString text = fold(value);
    // All line ends become "\n" before any becomes "\r\n"; expanding directly would turn an
    // existing "\r\n" into "\r\r\n".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    // The escapes below stand for Windows-1250 bytes, not UTF-8, so each accented letter of that
    // code page takes a single %XX.
    const QByteArray bytes = os::toCp1250(text);
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(bytes.size() * 3);
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' || b == '.' ||
            b == '_' || b == '~')
            out += QLatin1Char(char(b));
        else if (b == ' ')
            out += QLatin1Char('+');
        else
        {
            // High half first: a line feed, byte 10, gives hex[0] and hex[10], so "%0A".
            out += QLatin1Char('%');
            out += QLatin1Char(hex[b >> 4]);
            out += QLatin1Char(hex[b & 15]);
        }
    }
    return out;
}

QString requestAddress(const QString& base, const Fields& f)
{
    QString address = base.trimmed();
    if (!address.endsWith(QLatin1Char('/')))
        address += QLatin1Char('/');
    // The closing line break is added before encoding and arrives as "%0D%0A" at the end of the
    // address.
    const QString product = QStringLiteral("Permitra 3: ") + f.text + QStringLiteral("\r\n");
    return address + QStringLiteral("sugestii.php?nume=") + formEncode(f.name) + QStringLiteral("&comuna=") +
           formEncode(f.locality) + QStringLiteral("&telefon_fax=") + formEncode(f.phone) + QStringLiteral("&mail=") +
           formEncode(f.mail) + QStringLiteral("&produs=") + formEncode(product);
}

QString baseAddress(const Program& program)
{
    // The workstation setting overrides the built-in base when it is not empty.
    const QString base = program.settings().readWorkstationSetting(QStringLiteral("URLSUGESTII"));
    return base.isEmpty() ? QString::fromLatin1(kDefaultBase) : base;
}

// The word may stand anywhere in the answer, but only in capitals.
bool answerConfirms(const QByteArray& answer) { return answer.contains("SUCCES"); }

bool sendSuggestion(Program& program, const QString& address)
{
    const QString answerFile = Payloads::uniqueTempName(program, QStringLiteral("Rez"), QStringLiteral(".txt"));
    // Without a name for the answer file nothing is sent.
    if (answerFile.isEmpty())
        return false;
    os::WebPort::Request request;
    request.url = address;
    request.agent = QStringLiteral("Sugestii");
    request.targetFile = answerFile;
    request.blockSize = 1024;
    if (program.web().get(request) != os::WebPort::Outcome::Done) {
        // A failed transfer may leave a partial file behind, so it is removed on this path as
        // well.
        QFile::remove(answerFile);
        return false;
    }
    QFile f(answerFile);
    const bool read = f.open(QIODevice::ReadOnly);
    const QByteArray answer = read ? f.readAll() : QByteArray();
    f.close();
    QFile::remove(answerFile);
    // An answer that cannot be read counts as not confirmed, even though the request itself went
    // through.
    return read && answerConfirms(answer);
}

} // namespace suggestions
