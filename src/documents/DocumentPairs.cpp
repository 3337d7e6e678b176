/*
 * Turns a request's stored columns into the placeholder/value pairs that fill the RTF templates.
 * cereriPairs and detailPairs walk the column list of their table and treat a text in the same
 * order: drop a prefix the template already writes, escape backslashes, put the small filler where
 * nothing is left. detailPairs then corrects single columns by name, so those rules meet the
 * filler instead of an empty text. regimeSlots stands apart and expects text that is already
 * escaped. Nothing here keeps state between calls.
 */
#include "documents/DocumentPairs.h"

#include "database/AddressPrefix.h"
#include "database/Columns.h"

#include <QDate>

namespace documents {

namespace {

const QString kSevenDots = QStringLiteral(".......");
const QString kNineDots = QStringLiteral(".........");

QString dotted(int blanks) { return QLatin1Char('.') + QString(blanks, QLatin1Char(' ')) + QLatin1Char('.'); }

QString placeholder(const QString& name) { return QLatin1Char('[') + name + QLatin1Char(']'); }

// Accepts "12" and " 12 " but refuses "0", "12/B", an empty text and a dotted filler, so one test
// covers the cases in which a number gives way to dots.
bool isNonZeroWholeNumber(const QString& text)
{
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    return ok && n != 0;
}

// An empty text, a dotted filler or a text in another form gives an invalid date, so callers check
// isValid() first.
QDate dateOf(const QString& text) { return QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy")); }

// Day 100 of the date count that starts on 30.12.1899.
const QDate kFirstWorkDate(1900, 4, 9);

// The templates write the prefix of an address part, and "arhitect", before
// its placeholder ("str. [Strada1]"): the kind of prefix a column's own text
// may repeat, by the column's name (STRADA1, NRP, ARHITECT).
bool templatePrefix(const QString& name, PrefixKind* kind)
{
    if (name == QLatin1String("ARHITECT")) {
        *kind = PrefixKind::Architect;
        return true;
    }
    // One row serves the columns with suffix 1, 2 or P: "NRP" is cut below into the base "NR" and
    // the suffix "P".
    static const std::pair<const char*, PrefixKind> parts[] = {
        {"JUDET", PrefixKind::County}, {"SATUL", PrefixKind::Village}, {"STRADA", PrefixKind::Street},
        {"NR", PrefixKind::Number},    {"BL", PrefixKind::Block},      {"SC", PrefixKind::Staircase},
        {"ET", PrefixKind::Floor},     {"AP", PrefixKind::Flat},
    };
    // The shortest base has two letters and the suffix adds one, so a shorter name cannot match.
    if (name.size() < 3)
        return false;
    const QChar suffix = name.back();
    if (suffix != QLatin1Char('1') && suffix != QLatin1Char('2') && suffix != QLatin1Char('P'))
        return false;
    // The whole base must be equal: "AA1" passes the suffix test but has no row here, and its text
    // stays as it is.
    for (const auto& [base, k] : parts) {
        if (name.chopped(1) == QLatin1String(base)) {
            *kind = k;
            return true;
        }
    }
    return false;
}

// A column's text as a document shows it after the template's own prefix.
QString documentText(const QString& name, const QString& stored)
{
    // Set only when templatePrefix returns true, and read only then.
    PrefixKind kind;
    return templatePrefix(name, &kind) ? withoutPrefix(kind, stored) : stored;
}

} // namespace

QString defaultSmallFiller() { return dotted(11); }
QString defaultLargeFiller() { return dotted(160); }
QString environmentFiller() { return dotted(181); }

bool isIssuedNumber(const QString& number)
{
    // "0", "000" and "0.0" all convert to zero and count as not issued; "12/B" does not convert,
    // so it counts as issued.
    const QString t = number.trimmed();
    bool numeric = false;
    const double n = t.toDouble(&numeric);
    return !t.isEmpty() && !(numeric && n == 0);
}

QString rtfText(const QString& text)
{
    QString t = text;
    return t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}

PairList cereriPairs(const requests::Row& row, const QString& small)
{
    PairList pairs;
    const bool noReceipt = row.value(QStringLiteral("CHITNR")).toString().trimmed().isEmpty();
    for (const columns::Column& c : columns::columnsOf(columns::Table::Cereri)) {
        if (!*c.placeholder)
            continue;
        const QString name = QLatin1String(c.name);
        // The test for an empty text comes after the prefix is taken off, so a text of which
        // nothing remains gets the filler too.
        QString value = rtfText(documentText(name, row.value(name).toString()));
        if (value.isEmpty() || (noReceipt && name == QLatin1String("CHITDATA")))
            value = small;
        pairs.append({placeholder(QLatin1String(c.placeholder)), value});
    }
    return pairs;
}

PairList detailPairs(const requests::Row& row, int type, const QString& small)
{
    PairList pairs;
    const bool certificate = type == 2;
    // The entry form dates every request on its day: the act's number and
    // date are shown only once it has its number.
    const QString numberColumn = certificate ? QStringLiteral("NRCERT") : QStringLiteral("NRAUT");
    const QString dateColumn = certificate ? QStringLiteral("DATACERT") : QStringLiteral("DATAAUT");
    // Decided before the loop, so the number and the date are treated alike whichever column comes
    // first.
    const bool issued = isIssuedNumber(row.value(numberColumn).toString());
    for (const columns::Column& c : columns::columnsOf(certificate ? columns::Table::Urb : columns::Table::Aut)) {
        if (!*c.placeholder)
            continue;
        const QString name = QLatin1String(c.name);
        const QString stored = row.value(name).toString();
        QString value = rtfText(documentText(name, stored));
        // This must precede the filler test: the single blank is not empty, so an unticked box
        // stays blank instead of getting dots.
        if (name.startsWith(QLatin1Char('X')) && value.trimmed().isEmpty())
            value = QStringLiteral(" ");
        if (value.isEmpty() || (!issued && (name == numberColumn || name == dateColumn)))
            value = small;
        if (certificate) {
            if (name == QLatin1String("DATADU") || name == QLatin1String("DATAHC") || name == QLatin1String("DATACERT")) {
                // An empty date keeps the filler instead of the start of the date count.
                const QDate d = dateOf(stored);
                // The stored date of an unissued certificate can be valid while value is already
                // the filler; the comparison keeps that date from coming back.
                if (d.isValid() && value != small)
                    value = d.toString(QStringLiteral("dd.MM.yyyy"));
            } else if (name.size() == 3 && (name.startsWith(QLatin1String("AA")) || name.startsWith(QLatin1String("BB"))
                                            || name.startsWith(QLatin1String("CC")))
                       && name[2] >= QLatin1Char('1') && name[2] <= QLatin1Char('3')) {
                // Column "AA1" gives the extra pair "[XA1]" here, ahead of its own pair: a cross
                // when it has text, a blank when it holds the filler.
                pairs.append({QStringLiteral("[X") + name.mid(1, 2) + QLatin1Char(']'),
                              value != small ? QStringLiteral("X") : QStringLiteral(" ")});
            } else if (name == QLatin1String("APM") && value == small) {
                value = environmentFiller();
            }
        }
        if (name == QLatin1String("ILNR") || name == QLatin1String("PVRNR") || name == QLatin1String("TRNR")
            || name == QLatin1String("TRVAL")) {
            // An empty column arrives as the small filler, which is no number, and so ends as
            // seven dots.
            if (!isNonZeroWholeNumber(value))
                value = kSevenDots;
        } else if (name == QLatin1String("ILDATA") || name == QLatin1String("PVRDATA") || name == QLatin1String("TRDATA")) {
            const QDate d = dateOf(value);
            // 08.04.1900 gives dots, 09.04.1900 is shown.
            if (!d.isValid() || d < kFirstWorkDate)
                value = kNineDots;
        } else if (name == QLatin1String("POATEFI")) {
            // Only "NU", in either letter case, gives the negative wording; an empty field gives
            // the positive one. The same test picks the "[PTCA]" word, so both halves of the
            // sentence agree.
            const bool no = stored.trimmed().toUpper() == QLatin1String("NU");
            value = no ? QStringLiteral("nu poate fi utilizat") : QStringLiteral("poate fi utilizat");
            pairs.append({QStringLiteral("[PTCA]"), no ? QStringLiteral("intrucat") : QStringLiteral("pentru")});
        } else if (name == QLatin1String("AVIZM")) {
            value = stored.trimmed().toUpper() == QLatin1String("DA") ? QStringLiteral("X") : QStringLiteral(" ");
        } else if (name == QLatin1String("E")) {
            value += QLatin1Char(' ');
        }
        pairs.append({placeholder(QLatin1String(c.placeholder)), value});
    }
    return pairs;
}

QStringList regimeSlots(const QString& text, const QString& large)
{
    // "a;b;c" gives "a;", "b;", "c" and seven large fillers. With "a;b;c;d;e;f;g;h" the first six
    // segments take a slot each and the seventh slot holds "g;\par h".
    QStringList filled;
    QString rest = text.trimmed();
    while (filled.size() < 6) {
        const qsizetype semicolon = rest.indexOf(QLatin1Char(';'));
        if (semicolon < 0)
            break;
        filled << rest.left(semicolon + 1);
        rest = rest.mid(semicolon + 1);
    }
    // The paragraph word is added to text already escaped. Passing the result through rtfText
    // afterwards would double its backslash and print it as text.
    if (!rest.isEmpty())
        filled << rest.replace(QLatin1Char(';'), QStringLiteral(";\\par "));
    while (filled.size() < 10)
        filled << large;
    return filled;
}

} // namespace documents
