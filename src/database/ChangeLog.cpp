#include "database/ChangeLog.h"

#include "database/Schema.h"
#include "platform/dbengine/Query.h"
#include "platform/os/ClockPort.h"
#include "startup/Program.h"

#include <QSysInfo>

namespace {

QString logFile(const Program& program) { return tableFile(program, QStringLiteral("Log")); }

} // namespace

void writeLog(Program& program, const QString& action)
{
    const QString file = logFile(program);
    if (!program.engine().tableExists(file)) {
        db::Query create(program.engine());
        create.sql = createTableStatement(QStringLiteral("LOG"), file);
        create.exec();
    }
    // On a server the counter is the database's, taken in the transaction
    // of the write group the entry belongs to.
    const auto onServer = program.engine().takeServerCounter(QStringLiteral("IDLOG"));
    const QString id = onServer ? QString::number(*onServer) : program.settings().takeCounter(QStringLiteral("IDLOG"));
    const QDateTime now = program.clock().now();
    const QString user = QSysInfo::machineHostName() + QStringLiteral(" - ") + program.currentUser;

    db::Query q(program.engine());
    q.sql << QStringLiteral("INSERT INTO ") + quotedTable(file)
          << QStringLiteral("(IDLOG, DATAL, ORA, ACTIUNE, UTILIZATOR)")
          << QStringLiteral("VALUES (") + id + QStringLiteral(", ?, ?, ?, ?)");
    // Names typed by users reach the table only as bound values.
    q.addParam(now.date().toString(QStringLiteral("dd.MM.yyyy")));
    q.addParam(now.time().toString(QStringLiteral("HH:mm:ss")));
    q.addParam(action.left(120));
    q.addParam(user.left(16));
    q.exec();
}

void pruneLog(Program& program)
{
    const QString file = logFile(program);
    if (!program.engine().tableExists(file))
        return;
    db::Query q(program.engine());
    // In order: a server keeps no order of its own for the rows.
    q.sql << QStringLiteral("SELECT * FROM ") + quotedTable(file) << QStringLiteral("ORDER BY IDLOG");
    q.open();
    q.last();
    const int count = q.recordCount();
    if (count < kLogKeep) {
        q.close();
        return;
    }
    const qint64 last = q.fieldByName(QStringLiteral("IDLOG")).asInteger();
    q.close();

    db::Query del(program.engine());
    del.sql << QStringLiteral("DELETE FROM ") + quotedTable(file)
            << QStringLiteral("WHERE IDLOG<") + QString::number(last - kLogKeep);
    del.exec();
}
