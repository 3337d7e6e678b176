// prm2-tool sql: runs one statement of the engine's local SQL.
#include "tool/ToolCommand.h"
#include "platform/dbengine/Engine.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include <QDir>
#include <QFileInfo>

namespace {

QString cellText(const db::ResultSet& rs, int row, int col)
{
    const db::Value v = rs.value(row, col);
    const auto& c = rs.column(col);
    if (v.kind == db::Value::Number && (c.type == 'N' || c.type == 'F') && c.decimals > 0)
        return QString::number(v.num, 'f', c.decimals);
    return db::valueToText(v);
}

QString csvField(const QString& s)
{
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) && !s.contains(QLatin1Char('\n')) &&
        !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

int runSql(const QStringList& arguments)
{
    bool csv = false;
    QString data;
    QVariantList params;
    QStringList words;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--csv")) {
            csv = true;
        } else if ((a == QLatin1String("--param") || a == QLatin1String("-p")) && i + 1 < arguments.size()) {
            params << arguments[++i];
        } else if (a == QLatin1String("--data") && i + 1 < arguments.size()) {
            data = arguments[++i];
        } else {
            words << a;
        }
    }
    if (words.isEmpty()) {
        toolError(QStringLiteral("usage: prm2-tool sql [--data FOLDER|postgresql://...] [--csv] [--param VALUE]... STATEMENT"));
        return 2;
    }
    const QString statement = words.join(QLatin1Char(' '));
    try {
        // With --data, a table named by its file name alone is the office's:
        // on the server, or in the folder.
        std::unique_ptr<db::Engine> server;
        if (db::Engine::isServerAddress(data)) {
            server = std::make_unique<db::Engine>();
            server->connectServer(data, QString());
        } else if (!data.isEmpty()) {
            if (!QFileInfo(data).isDir() || !QDir::setCurrent(data)) {
                toolError(QStringLiteral("Folderul de date %1 nu exista.").arg(data));
                return 1;
            }
        }
        if (statement.trimmed().startsWith(QLatin1String("SELECT"), Qt::CaseInsensitive)) {
            const auto q = server ? std::make_unique<db::Query>(*server) : std::make_unique<db::Query>();
            q->sql << statement;
            q->params = params;
            q->open();
            const auto rs = q->resultSet();
            const QString sep = csv ? QStringLiteral(",") : QStringLiteral("\t");
            QStringList line;
            for (int c = 0; c < rs->columnCount(); ++c)
                line << (csv ? csvField(rs->column(c).name) : rs->column(c).name);
            toolPrint(line.join(sep));
            for (int r = 0; r < rs->rowCount(); ++r) {
                line.clear();
                for (int c = 0; c < rs->columnCount(); ++c)
                    line << (csv ? csvField(cellText(*rs, r, c)) : cellText(*rs, r, c));
                toolPrint(line.join(sep));
            }
            if (const int invalid = rs->invalidDates())
                toolError(QStringLiteral("%1 valori de data invalide din tabele au fost afisate goale (NULL).").arg(invalid));
        } else {
            const auto q = server ? std::make_unique<db::Query>(*server) : std::make_unique<db::Query>();
            q->sql << statement;
            q->params = params;
            toolPrint(QString::number(q->exec()));
        }
    } catch (const os::Failure& e) {
        toolError(e.message());
        return 1;
    }
    return 0;
}

const ToolCommand sqlCommand{"sql", "[--data FOLDER|postgresql://...] [--csv] [--param VALUE]... STATEMENT",
                             "run one SQL statement on dBASE tables or the office's server (\"?\" takes the --param values in order)",
                             &runSql};

} // namespace
