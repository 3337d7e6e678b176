/*
 * Builds the complete HTML documents of the status service as UTF-8 bytes, and the policy header
 * value that goes with them. The public page functions compose a body and hand it to page(), which
 * adds the head, the inline style and the heading. Bodies go in as finished markup, so a value
 * must be escaped where it enters a fragment; nothing escapes it later. The style text serves both
 * the pages and the hash in the policy, so the two stay in step. Nothing here keeps changing
 * state, so the functions can be called in any order.
 */
#include "status/StatusPage.h"

#include <QCryptographicHash>

namespace status {

namespace {

const QString kDate = QStringLiteral("dd.MM.yyyy");

// Dark text on white and a dark blue button: contrast above 7:1 (WCAG AA
// asks 4.5:1); the focus ring is thick enough to see; large type and
// controls that fill a phone's width.
const char kStyle[] = "body{margin:0;font-family:system-ui,sans-serif;font-size:1.125rem;line-height:1.5;"
                      "color:#1a1a1a;background:#fff}"
                      "main{max-width:34rem;margin:0 auto;padding:1rem}"
                      "h1{font-size:1.6rem;margin:.5rem 0}"
                      ".office{color:#333;margin-top:0}"
                      "label{display:block;font-weight:600;margin-top:1rem}"
                      "input{box-sizing:border-box;width:100%;font-size:1.2rem;padding:.6rem;border:2px solid #555;"
                      "border-radius:4px;color:#1a1a1a;background:#fff}"
                      "button{margin-top:1.25rem;width:100%;font-size:1.2rem;padding:.75rem;border:0;border-radius:4px;"
                      "color:#fff;background:#0b4f8a;cursor:pointer}"
                      "input:focus,button:focus{outline:3px solid #b35c00;outline-offset:2px}"
                      ".answer{border:2px solid #0b4f8a;border-radius:6px;padding:.5rem 1rem;margin:1rem 0}"
                      ".notice{border:2px solid #8a1c0b;border-radius:6px;padding:.5rem 1rem;margin:1rem 0}"
                      "dl{margin:.5rem 0}dt{font-weight:600}dd{margin:0 0 .5rem 0}"
                      ".ready{font-weight:700;color:#0a5a1f}"
                      ".help{color:#333;font-size:1rem}";

// Replaces angle brackets, the ampersand and the double quote by entities. The single quote stays
// as it is, so a value placed in an attribute needs double quotes around it.
QString esc(const QString& text) { return text.toHtmlEscaped(); }

// Takes the name unescaped, since trimming and escaping happen here; a name escaped before would
// show its entities to the reader. A blank name leaves the department alone, which is what error()
// relies on when it passes an empty one.
QString heading(const QString& townHall)
{
    QString office = QStringLiteral("Compartimentul urbanism");
    if (!townHall.trimmed().isEmpty())
        office = QStringLiteral("Primaria ") + esc(townHall.trimmed()) + QStringLiteral(" - ") + office;
    return QStringLiteral("<h1>Unde este cererea mea?</h1>\n<p class=\"office\">") + office + QStringLiteral("</p>\n");
}

// The names nr, an and cod are the keys StatusQuery::parse accepts, once each: renaming one, or
// adding another named field, would make it refuse the whole form. The button has no name, so it
// adds nothing to the query string. The patterns only help in the browser; parse() checks the
// values again. The code field takes 12 characters, which leaves room for separators around the 8
// that count.
QString formHtml()
{
    // The action is relative, so that a reverse proxy may publish the page
    // under a path of its own ("https://primaria.ro/urbanism/").
    return QStringLiteral(
        "<form method=\"get\" action=\"stare\">\n"
        "<label for=\"nr\">Numarul cererii</label>\n"
        "<input id=\"nr\" name=\"nr\" inputmode=\"numeric\" pattern=\"[0-9]{1,10}\" maxlength=\"10\" required "
        "autocomplete=\"off\">\n"
        "<label for=\"an\">Anul inregistrarii</label>\n"
        "<input id=\"an\" name=\"an\" inputmode=\"numeric\" pattern=\"[0-9]{4}\" maxlength=\"4\" required "
        "autocomplete=\"off\">\n"
        "<label for=\"cod\">Codul de verificare</label>\n"
        "<input id=\"cod\" name=\"cod\" maxlength=\"12\" required autocomplete=\"off\" autocapitalize=\"characters\" "
        "spellcheck=\"false\">\n"
        "<button type=\"submit\">Afla stadiul cererii</button>\n"
        "</form>\n"
        "<p class=\"help\">Numarul, anul si codul de verificare (8 caractere) sunt scrise pe dovada de "
        "inregistrare primita la depunerea cererii.</p>\n");
}

// The title is escaped here and so comes as plain text, while the body is inserted as it is.
// Nothing may be added between the style tags and kStyle: the browser hashes exactly what stands
// between them, and even one more line break would no longer match contentSecurityPolicy().
QByteArray page(const QString& townHall, const QString& title, const QString& body)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"ro\">\n<head>\n<meta charset=\"utf-8\">\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
                                  "<title>") +
                   esc(title) + QStringLiteral("</title>\n<style>") + QLatin1String(kStyle) +
                   QStringLiteral("</style>\n</head>\n<body>\n<main>\n") + heading(townHall) + body +
                   QStringLiteral("</main>\n</body>\n</html>\n");
    return html.toUtf8();
}

// The text is not escaped, which lets error() put a link in it. Callers pass only fixed texts and
// status reasons; a value from the tables would need esc() first. The alert role has screen
// readers announce the notice.
QString notice(const QString& text)
{
    return QStringLiteral("<section class=\"notice\" role=\"alert\"><p>") + text + QStringLiteral("</p></section>\n");
}

// 5 March 2024 gives "05.03.2024"; a missing date gives a dash, so the list never shows an empty
// value.
QString dateText(const QDate& d) { return d.isValid() ? d.toString(kDate) : QStringLiteral("-"); }

} // namespace

QByteArray StatusPage::form(const QString& townHall)
{
    return page(townHall, QStringLiteral("Unde este cererea mea?"), formHtml());
}

// Expects a valid datacere: the heading takes its year directly, and an invalid date would show
// there as year 0, without the dash that dateText() gives.
QByteArray StatusPage::answer(const QString& townHall, const RequestStatus& s)
{
    QString body =
        QStringLiteral("<section class=\"answer\" aria-labelledby=\"cererea\">\n<h2 id=\"cererea\">Cererea nr. ") +
        QString::number(s.number) + QStringLiteral(" din ") + QString::number(s.datacere.year()) +
        QStringLiteral("</h2>\n<dl>\n");
    // The value goes in as markup, so texts from the tables pass through esc() at the call; dates
    // and numbers made here need no escaping.
    auto item = [&body](const char* term, const QString& value) {
        body += QStringLiteral("<dt>") + QLatin1String(term) + QStringLiteral("</dt><dd>") + value +
                QStringLiteral("</dd>\n");
    };
    item("Tipul cererii", esc(s.tipcere));
    item("Data inregistrarii", dateText(s.datacere));
    item("Stadiul", esc(s.statut));
    if (s.term.isValid())
        item("Termenul legal de emitere", dateText(s.term));
    // The number alone decides whether a document was issued. One with number 12 and no valid date
    // still appears, as "nr. 12 din -".
    if (!s.documentNumber.isEmpty())
        item("Documentul emis",
             QStringLiteral("nr. ") + esc(s.documentNumber) + QStringLiteral(" din ") + dateText(s.documentDate));
    body += QStringLiteral("</dl>\n");
    // The same test again, because the paragraph may not stand inside the definition list and has
    // to wait until the list is closed.
    if (!s.documentNumber.isEmpty())
        body += QStringLiteral("<p class=\"ready\">Documentul se poate ridica de la ghiseu.</p>\n");
    body += QStringLiteral("</section>\n");
    return page(townHall, QStringLiteral("Cererea nr. %1 - stadiul").arg(s.number), body + formHtml());
}

QByteArray StatusPage::notFound(const QString& townHall)
{
    return page(townHall, QStringLiteral("Cererea nu a fost gasita"),
                notice(QStringLiteral("Nu am gasit o cerere cu acest numar, an si cod de verificare. Verificati "
                                      "datele de pe dovada de inregistrare.")) +
                    formHtml());
}

QByteArray StatusPage::badInput(const QString& townHall)
{
    return page(townHall, QStringLiteral("Date gresite"),
                notice(QStringLiteral("Scrieti numarul cererii (numai cifre), anul (4 cifre) si codul de verificare "
                                      "de 8 caractere, asa cum sunt pe dovada de inregistrare.")) +
                    formHtml());
}

// No form follows, since another try would be refused too. The 15 minutes in the text match the
// "Retry-After: 900" seconds that StatusServer::dispatch sends, so the two must change together.
QByteArray StatusPage::refused(const QString& townHall)
{
    return page(townHall, QStringLiteral("Prea multe incercari"),
                notice(QStringLiteral("Au fost prea multe incercari gresite de la aceasta adresa. Incercati din nou "
                                      "peste 15 minute sau intrebati la ghiseu.")));
}

QByteArray StatusPage::unavailable(const QString& townHall)
{
    return page(townHall, QStringLiteral("Serviciu indisponibil"),
                notice(QStringLiteral("Datele nu pot fi citite acum. Incercati din nou peste cateva minute.")));
}

QByteArray StatusPage::error(int status)
{
    // The empty town hall name means this page needs nothing but the status, so it can be built
    // without asking the lookup. For 404 the title reads "404 Not Found".
    return page(QString(), QString::number(status) + QLatin1Char(' ') + QLatin1String(reason(status)),
                notice(QStringLiteral("Cererea nu poate fi servita (") + QString::number(status) + QLatin1Char(' ') +
                       QLatin1String(reason(status)) + QStringLiteral(").") +
                       QStringLiteral(" <a href=\"/\">Inapoi la formular</a>")));
}

const QByteArray& StatusPage::contentSecurityPolicy()
{
    // Computed on the first call and kept; the language makes this initialization safe between
    // threads. The hash covers the raw bytes of kStyle, while the page converts them from Latin-1
    // to UTF-8. The two agree only as long as the style is pure ASCII: an accented letter would
    // become two bytes in the page and the browser would drop the style.
    static const QByteArray policy =
        "default-src 'none'; style-src 'sha256-" +
        QCryptographicHash::hash(QByteArray(kStyle), QCryptographicHash::Sha256).toBase64() +
        "'; form-action 'self'; base-uri 'none'; frame-ancestors 'none'";
    return policy;
}

// A status without a text of its own gives "Error", so callers can use the result without testing
// for null.
const char* StatusPage::reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 429:
        return "Too Many Requests";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Error";
    }
}

} // namespace status
