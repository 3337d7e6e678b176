/*
 * Cuts the text of a statement into tokens in one pass from left to right, dropping blanks, colons
 * and control characters. Each token keeps the offset where it starts, so a later error can be
 * shown in place through syntaxError, which always throws. A list that is returned therefore
 * covers the whole text, and it closes with an End token, on which the parser relies to stop.
 */
#include "sql/Lexer.h"
#include "platform/os/Failure.h"

namespace db {

void syntaxError(const QString& statement, int pos, const QString& what)
{
    // The clamp keeps both cuts inside the text, also for an error at its very end. With pos 50
    // the first cut takes characters 20 to 49, with pos 10 only the ten that exist.
    pos = std::max(0, std::min<int>(pos, int(statement.size())));
    const QString before = statement.mid(std::max(0, pos - 30), std::min(pos, 30)).simplified();
    const QString after = statement.mid(pos, 30).simplified();
    // The three texts go into one arg call, so a "%1" inside the quoted statement, say in a LIKE
    // pattern, is not taken for a place to fill.
    throw os::Failure(
        QStringLiteral("Eroare de sintaxa la pozitia %1 (%2): ...%3 >>%4...").arg(pos + 1).arg(what, before, after));
}

static bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
static bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#'); }

std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> out;
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c.isSpace() || c == QLatin1Char(':') || c.unicode() < 32) {
            ++i;
            continue;
        }
        Token t;
        t.pos = i;
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            t.kind = c == QLatin1Char('"') ? Token::DoubleQuoted : Token::SingleQuoted;
            ++i;
            QString text;
            bool closed = false;
            while (i < n) {
                if (s.at(i) == c) {
                    // A doubled quote stands for the quote itself.
                    if (i + 1 < n && s.at(i + 1) == c) {
                        text += c;
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += s.at(i++);
            }
            // The error points at the opening quote, since the scan has by now run to the end of
            // the text.
            if (!closed)
                syntaxError(s, t.pos, QStringLiteral("ghilimele neinchise"));
            t.text = text;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s.at(i + 1).isDigit())) {
            t.kind = Token::Number;
            int j = i;
            while (j < n && s.at(j).isDigit())
                ++j;
            if (j < n && s.at(j) == QLatin1Char('.')) {
                ++j;
                while (j < n && s.at(j).isDigit())
                    ++j;
            }
            if (j < n && (s.at(j) == QLatin1Char('e') || s.at(j) == QLatin1Char('E'))) {
                // The exponent is taken only when a digit follows it: "2e-3" is one number, while
                // "12e" gives the number "12" and then the name "e".
                int k = j + 1;
                if (k < n && (s.at(k) == QLatin1Char('+') || s.at(k) == QLatin1Char('-')))
                    ++k;
                if (k < n && s.at(k).isDigit()) {
                    while (k < n && s.at(k).isDigit())
                        ++k;
                    j = k;
                }
            }
            t.text = s.mid(i, j - i);
            i = j;
        } else if (isNameStart(c)) {
            t.kind = Token::Name;
            int j = i + 1;
            while (j < n && isNameChar(s.at(j)))
                ++j;
            t.text = s.mid(i, j - i);
            i = j;
        } else if (c == QLatin1Char('?')) {
            t.kind = Token::Param;
            t.text = QStringLiteral("?");
            ++i;
        } else {
            t.kind = Token::Symbol;
            // Pairs are tried before single characters, otherwise "<=" would come out as "<" and
            // "=". A lone "!" or "|" matches neither list and is an error.
            static const char* const two[] = {"<>", "<=", ">=", "!=", "||"};
            bool matched = false;
            for (const char* op : two) {
                if (i + 1 < n && s.at(i) == QLatin1Char(op[0]) && s.at(i + 1) == QLatin1Char(op[1])) {
                    t.text = QString::fromLatin1(op);
                    i += 2;
                    matched = true;
                    break;
                }
            }
            if (!matched) {
                if (QStringLiteral("=<>(),.*+-/;").contains(c)) {
                    t.text = c;
                    ++i;
                } else {
                    syntaxError(s, i, QStringLiteral("caracter neasteptat '%1'").arg(c));
                }
            }
        }
        out.push_back(std::move(t));
    }
    Token end;
    end.pos = n;
    out.push_back(end);
    return out;
}

} // namespace db
