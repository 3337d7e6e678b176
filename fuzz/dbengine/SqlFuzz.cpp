// Any text as a statement: the lexer and parser either build a tree or
// refuse it with a os::Failure; a SELECT is also run against a small table
// kept for the purpose, so the executor meets the same texts.
#include "sql/Executor.h"
#include "sql/Lexer.h"
#include "sql/Parser.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>

static void makeTable()
{
    // The seeds name this table: "/tmp/dbengine_sqlfuzz/T.dbf".
    const QString folder = QStringLiteral("/tmp/dbengine_sqlfuzz");
    QDir().mkpath(folder);
    const QString t = folder + QStringLiteral("/T.dbf");
    if (QFile::exists(t))
        return;
    try {
        db::runStatement(QStringLiteral("CREATE TABLE \"%1\" (ID DECIMAL(10,0), NUME CHAR(20), ZI DATE, V DECIMAL(8,2))").arg(t), {});
        db::runStatement(QStringLiteral("INSERT INTO \"%1\" VALUES (1, \"Ana\", \"01.02.2020\", 1.5), (2, NULL, NULL, NULL), "
                                        "(3, \"Stefan\", \"31.12.1999\", -2)").arg(t), {});
    } catch (const os::Failure&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (makeTable(), true);
    (void)ready;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        (void)db::tokenize(text);
        const db::Statement st = db::parseStatement(text);
        if (st.kind == db::Statement::SelectStmt) {
            QVariantList params;
            for (int i = 0; i < st.paramCount; ++i)
                params << (i % 2 ? QVariant(QStringLiteral("%a%")) : QVariant(i));
            const auto rs = db::runSelect(text, params);
            for (int r = 0; r < rs->rowCount() && r < 1000; ++r)
                for (int c = 0; c < rs->columnCount(); ++c)
                    (void)db::valueToText(rs->value(r, c));
        }
    } catch (const os::Failure&) {
    }
    return 0;
}
