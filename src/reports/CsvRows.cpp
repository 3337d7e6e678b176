/*
 * Turns the bytes of a CSV file into typed records in two stages. splitCsv cuts the whole text
 * into lines of raw fields, then CsvRows::parse takes names and types from the first line and
 * converts every later line by them. The result is built completely in memory, so one value that
 * does not fit its type throws os::Failure and the caller gets no partial set of records.
 */
#include "reports/CsvRows.h"

#include "platform/os/ClockPort.h"
#include "platform/os/Failure.h"

#include <QDate>

#include <cmath>

namespace {

enum class Type { Text, Number, Date };

// Splits the text into lines of fields, quotes and line breaks inside quotes kept.
std::vector<QStringList> splitCsv(const QString& text)
{
    std::vector<QStringList> lines;
    QStringList fields;
    QString field;
    // fieldStarted lets a quote open a quoted field only as the first character: ab"c keeps its
    // quote as text.
    bool quoted = false, fieldStarted = false;
    int line = 1;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes a doubled quote stands for one: "a""b" gives a"b. The extra ++i
                // steps over the second, which would otherwise close the field.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                if (c == QLatin1Char('\n'))
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = fieldStarted = true;
        } else if (c == QLatin1Char(',')) {
            fields << field;
            field.clear();
            fieldStarted = false;
        } else if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
            continue;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            fields << field;
            lines.push_back(fields);
            fields.clear();
            field.clear();
            fieldStarted = false;
            ++line;
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    if (quoted)
        throw os::Failure(QStringLiteral("Fisierul CSV are ghilimele neinchise (linia %1).").arg(line));
    // A last line without a line break is still pending here. Text ending in a break has nothing
    // pending and adds no empty line, while "a," still gets its empty second field.
    if (fieldStarted || !fields.isEmpty()) {
        fields << field;
        lines.push_back(fields);
    }
    return lines;
}

} // namespace

CsvRows CsvRows::parse(const QByteArray& bytes)
{
    QString text = QString::fromUtf8(bytes);
    // A byte order mark left in place would become part of the first field's name.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    const std::vector<QStringList> lines = splitCsv(text);
    CsvRows rows;
    if (lines.empty())
        throw os::Failure(QStringLiteral("Fisierul CSV este gol: prima linie trebuie sa numeasca campurile."));
    std::vector<Type> types;
    for (QString name : lines[0]) {
        name = name.trimmed();
        Type t = Type::Text;
        // The chopped counts are the suffix lengths: "Emis:date" loses 5 characters and becomes
        // "Emis". Any other suffix stays in the name of a text field.
        if (name.endsWith(QStringLiteral(":date"), Qt::CaseInsensitive)) {
            t = Type::Date;
            name.chop(5);
        } else if (name.endsWith(QStringLiteral(":number"), Qt::CaseInsensitive)) {
            t = Type::Number;
            name.chop(7);
        }
        // Tested after the suffix is cut, so a bare ":date" is refused too.
        if (name.isEmpty())
            throw os::Failure(QStringLiteral("Fisierul CSV are un camp fara nume pe prima linie."));
        rows.names_ << name;
        types.push_back(t);
    }
    for (size_t l = 1; l < lines.size(); ++l) {
        const QStringList& f = lines[l];
        if (f.size() == 1 && f[0].isEmpty())
            continue;   // a blank line
        if (f.size() > rows.names_.size())
            throw os::Failure(QStringLiteral("Linia %1 a fisierului CSV are %2 valori pentru %3 campuri.")
                                  .arg(l + 1).arg(f.size()).arg(rows.names_.size()));
        std::vector<ExportValue> rec(types.size());
        for (size_t k = 0; k < types.size(); ++k) {
            // A line shorter than the header is allowed: its absent fields read as empty.
            const QString v = k < size_t(f.size()) ? f[qsizetype(k)] : QString();
            ExportValue& out = rec[k];
            const QString t = v.trimmed();
            // The three texts go in through one arg call, so a value containing "%4" is not taken
            // for a placeholder.
            auto bad = [&](const char* what) {
                return os::Failure(QStringLiteral("Linia %1, campul %2: \"%3\" nu este %4.")
                                       .arg(l + 1).arg(rows.names_[qsizetype(k)], v, QLatin1String(what)));
            };
            switch (types[k]) {
            case Type::Text:
                out.isText = true;
                out.text = v;
                break;
            case Type::Number:
                // An empty number or date keeps the default 0 and is not an error.
                if (!t.isEmpty()) {
                    bool ok = false;
                    out.number = t.toDouble(&ok);
                    if (!ok || !std::isfinite(out.number))
                        throw bad("un numar");
                }
                break;
            case Type::Date:
                if (!t.isEmpty()) {
                    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
                    if (!d.isValid())
                        d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
                    if (!d.isValid())
                        throw bad("o data (zz.ll.aaaa)");
                    out.number = double(os::dayNumber(d));
                }
                break;
            }
        }
        rows.records_.push_back(std::move(rec));
    }
    return rows;
}
