/*
 * Fills a sandbox's data folder with seven fixed requests and, if asked, a bulk of generated ones,
 * each written as linked rows in Cereri, Urb and Aut. It then sets the town's name and makes the
 * key file, from which codeOf later works out a request's check code.
 */
#include "status/StatusFolder.h"

#include "database/Schema.h"
#include "support/TableRows.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"

#include <QDir>

namespace {

const QString CU = QStringLiteral("Certificat de urbanism");
const QString AC = QStringLiteral("Autorizatie de construire");
const QString AD = QStringLiteral("Autorizatie de desfiintare");

void write(Program& program, const StatusRow& r)
{
    // Name, CNP, street and fee are the same for every request and don't come from the StatusRow.
    insertRow(tableFile(program, QStringLiteral("Cereri")),
              QStringLiteral("IDCERERE, NRCERE, DATACERE, TIPCERE, STATUT, SUBSEMN, CNP, STRADA1, TAXA"),
              {r.id, r.number, dateOrNull(r.datacere), r.tipcere, r.statut, QStringLiteral("POPESCU ION"),
               QStringLiteral("1800101010018"), QStringLiteral("Str. Secreta 7"), 123.5});
    const bool cu = r.tipcere == CU;
    // Urb and Aut both get a row for every request, but only the table matching its type holds the
    // document. Request 9 puts 45 in Urb and an empty NRAUT in Aut; request 8 puts 0 in Urb and
    // 12/B in Aut. NRCERT is written as a number, so a certificate's number must be all digits.
    insertRow(tableFile(program, QStringLiteral("Urb")), QStringLiteral("IDCERERE, NRCERT, DATACERT"),
              {r.id, cu && !r.documentNumber.isEmpty() ? QVariant(r.documentNumber.toLongLong()) : QVariant(0),
               cu ? dateOrNull(r.documentDate) : QVariant()});
    insertRow(tableFile(program, QStringLiteral("Aut")), QStringLiteral("IDCERERE, NRAUT, DATAAUT"),
              {r.id, cu ? QString() : r.documentNumber, cu ? QVariant() : dateOrNull(r.documentDate)});
}

} // namespace

const QVector<StatusRow>& StatusFolder::rows()
{
    static const QVector<StatusRow> r = {
        {7, 101, QDate(2026, 3, 2), CU, QStringLiteral("in lucru"), {}, {}},
        {8, 102, QDate(2026, 3, 3), AC, QStringLiteral("aprobata"), QStringLiteral("12/B"), QDate(2026, 3, 20)},
        {9, 103, QDate(2026, 3, 4), CU, QStringLiteral("aprobata"), QStringLiteral("45"), QDate(2026, 3, 10)},
        {10, 104, QDate(2026, 3, 5), AD, QStringLiteral("respinsa"), {}, {}},
        // The same number in another year, and twice in one year.
        {11, 101, QDate(2025, 12, 30), AC, QStringLiteral("in lucru"), {}, {}},
        {12, 105, QDate(2026, 4, 1), CU, QStringLiteral("in lucru"), {}, {}},
        {13, 105, QDate(2026, 4, 2), AC, QStringLiteral("in lucru"), QStringLiteral("0"), {}},
    };
    return r;
}

StatusFolder::StatusFolder(Sandbox& b, int more) : box(b)
{
    // The order matters: folder, then tables, then the rows inserted into them.
    Program& program = box.program();
    QDir().mkpath(program.folders().dataInUse);
    createMissingTables(program);
    for (const StatusRow& r : rows())
        write(program, r);
    // Ids from 1000 and numbers from 5000 stay clear of the fixed rows. Dates run through 2025 and
    // start over: i = 364 gives 31 December, i = 365 gives 1 January again. Every third request is
    // a certificate, beginning with the first.
    for (int i = 0; i < more; ++i)
        write(program, {1000 + i,
                        5000 + i,
                        QDate(2025, 1, 1).addDays(i % 365),
                        i % 3 ? AC : CU,
                        QStringLiteral("in lucru"),
                        {},
                        {}});
    program.settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("Primaria"), QStringLiteral("Sebes"));
    statuscode::StatusSecret::readOrCreate(keyFile());
}

QString StatusFolder::data() const { return box.program().folders().dataInUse; }

QString StatusFolder::keyFile() const
{
    return statuscode::StatusSecret::fileBeside(box.program().settings().sharedFile());
}

QString StatusFolder::codeOf(qint64 id) const
{
    // Reads the key file anew at each call, so the code follows the key now on disk.
    return statuscode::CheckCode(statuscode::StatusSecret::read(keyFile())).codeFor(id);
}
