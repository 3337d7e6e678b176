// A child process for the tests that several workstations share a table:
//   dbengine_worker write TABLE WORKER COUNT   inserts, updates and deletes its own rows
//   dbengine_worker read TABLE COUNT           reads the table again and again
//   dbengine_worker pack TABLE COUNT           packs the table again and again
//   dbengine_worker insert-forever TABLE       inserts until it is killed
//   dbengine_worker update-forever TABLE       rewrites every row with the next
//                                              generation until it is killed
//   dbengine_worker update-beyond TABLE BYTES  updates the rows from ID 150 on with files limited
//                                              to BYTES, so the write fails
// Exit code 0 when every statement succeeded; messages go to stderr.
#include "sql/Executor.h"
#include "platform/dbengine/Query.h"
#include "platform/dbengine/ResultSet.h"
#include "platform/dbengine/Table.h"
#include <QString>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <sys/resource.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const QString mode = QString::fromLocal8Bit(argv[1]);
    const QString table = QLatin1Char('"') + QString::fromLocal8Bit(argv[2]) + QLatin1Char('"');
    try {
        if (mode == QLatin1String("write") && argc == 5) {
            const int w = QString::fromLocal8Bit(argv[3]).toInt();
            const int n = QString::fromLocal8Bit(argv[4]).toInt();
            for (int i = 0; i < n; ++i) {
                const int id = w * 100000 + i;
                db::runStatement("INSERT INTO " + table + " (ID, W, TXT) VALUES (?, ?, ?)", {id, w, QStringLiteral("w%1-%2").arg(w).arg(i)});
                if (i % 5 == 0)
                    db::runStatement("UPDATE " + table + " SET TXT=? WHERE ID=?", {QStringLiteral("upd%1").arg(id), id});
                if (i % 7 == 0)
                    db::runStatement("DELETE FROM " + table + " WHERE ID=?", {id});
            }
        } else if (mode == QLatin1String("read") && argc == 4) {
            const int n = QString::fromLocal8Bit(argv[3]).toInt();
            for (int i = 0; i < n; ++i) {
                const auto rs = db::runSelect("SELECT ID, TXT FROM " + table, {});
                for (int r = 0; r < rs->rowCount(); ++r) {
                    // Every row read is whole: its text belongs to its id.
                    const qint64 id = qint64(rs->value(r, 0).num);
                    const QString txt = rs->value(r, 1).text;
                    const QString fresh = QStringLiteral("w%1-%2").arg(id / 100000).arg(id % 100000);
                    if (txt != fresh && txt != QStringLiteral("upd%1").arg(id)) {
                        std::fprintf(stderr, "torn row %lld: %s\n", id, txt.toLocal8Bit().constData());
                        return 1;
                    }
                }
            }
        } else if (mode == QLatin1String("pack") && argc == 4) {
            const int n = QString::fromLocal8Bit(argv[3]).toInt();
            for (int i = 0; i < n; ++i) {
                db::packTable(QString::fromLocal8Bit(argv[2]));
                QThread::msleep(5);
            }
        } else if (mode == QLatin1String("insert-forever")) {
            for (int i = 0;; ++i)
                db::runStatement("INSERT INTO " + table + " (ID, W, TXT) VALUES (?, 9, ?)", {900000 + i, QStringLiteral("w9-%1").arg(i)});
        } else if (mode == QLatin1String("update-forever")) {
            // Every field of a row holds its generation, so a row that is
            // part old and part new shows.
            for (int g = 1;; ++g) {
                const QString v = QString::number(g).repeated(254).left(254);
                db::runStatement("UPDATE " + table + " SET A=?, B=?, C=?, D=?, G=?", {v, v, v, v, g});
            }
        } else if (mode == QLatin1String("update-beyond") && argc == 4) {
            // Nothing written past the limit: the table's rows there stay old
            // while the small redo file is written whole.
            struct rlimit lim;
            lim.rlim_cur = lim.rlim_max = rlim_t(QString::fromLocal8Bit(argv[3]).toLongLong());
            std::signal(SIGXFSZ, SIG_IGN);
            setrlimit(RLIMIT_FSIZE, &lim);
            db::runStatement("UPDATE " + table + " SET TXT=? WHERE ID>=?", {QStringLiteral("new"), 150});
        } else {
            return 2;
        }
    } catch (const os::Failure& e) {
        std::fprintf(stderr, "%s\n", e.message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
