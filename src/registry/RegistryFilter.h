#pragma once
// The statements of the requests registry, as text lines and bound values:
// the list's filter line, the search by the number of an issued act and the
// attachment's update. No widgets here.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>
#include <vector>

namespace registry {

// Requests of `type` filed before `filedBefore` and still "in lucru" are
// past their term to issue (terms::lateIfFiledBefore).
struct LateCutoff {
    QString type;
    QDate filedBefore;
};

// What the seven filter boxes and the check box say; an empty text or an
// absent value means no restriction.
struct RegistryFilters {
    QString type;                    // TIPCERE equals
    QString street;                  // upper-cased STRADA2 contains (as typed)
    QString landRegister;            // upper-cased CARTEF contains (as typed)
    QString applicant;               // SUBSEMN begins with (as typed)
    std::optional<qint64> number;    // NRCERE equals
    int year = 0;                    // DATACERE within that calendar year
    QString user;                    // UTZ equals
    std::vector<LateCutoff> late;    // "Numai cele depasite": the late ones of these types
};

// A statement line with the values its "?" take, in order.
struct BoundLine {
    QString line;
    QVariantList params;
};

// Line 2 of the list query: "WHERE " and the parenthesised conditions
// joined with " AND ", or " " when nothing restricts the list. The texts the
// user typed travel as bound values: a quote cannot end a literal, and "%"
// and "_" keep their LIKE meaning (any run, any one character).
BoundLine RegistryFilterLine(const RegistryFilters& filters);

// The four lines of the list query of `fields` (what the list shows and
// works with, not the whole record) with a blank filter line and the opening order.
QStringList RegistryListStatement(const QString& quotedCereri, const QStringList& fields);
inline constexpr int kFilterLine = 2;
inline constexpr int kSortLine = 3;
inline const QString kOpeningOrder = QStringLiteral("ORDER BY DATACERE, NRCERE");

// "SELECT MAX(IDCERERE) AS IDCERERE" over the act tables: for the two permit
// types AUT by NRAUT (a text holding the number's plain form), for the
// certificate URB by NRCERT (0 also finds the certificates left without a
// number); a year strictly between 1900 and 3000 keeps the
// acts dated within it, any other searches every year.
struct NumberSearch {
    int typeIndex = 0;   // position in requestTypes()
    qint64 number = 0;
    int year = 0;
};
struct Statement {
    QStringList sql;
    QVariantList params;
};
Statement NumberSearchStatement(const NumberSearch& search, const QString& quotedAut, const QString& quotedUrb);

// "123" + the chosen file's extension with its dot ("123.pdf"); the id alone
// for a file without one.
QString AttachmentName(qint64 requestId, const QString& chosenFile);
// Width of CERERI.FISIER: a longer name would be cut by the table.
inline constexpr int kAttachmentNameChars = 16;

// UPDATE of CERERI.FISIER for one request ("" removes the attachment).
Statement AttachmentUpdate(const QString& quotedCereri, qint64 requestId, const QString& storedName);

// "1.234 cereri": the number of requests with "." between thousands.
QString RequestCountText(qint64 count);
// "37 cereri gasite", "1 cerere gasita": the requests a search found.
QString FoundCountText(qint64 count);

} // namespace registry
