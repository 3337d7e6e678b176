// The real PRM2 on a private X server: a clerk opens "Situatie" from the
// reports menu and exports it with the keyboard alone; the three files hold
// what prm2-tool works out for the same year.
#include "support/BuiltPrograms.h"
#include "support/Sandbox.h"
#include "support/StatsFolder.h"
#include "support/VirtualDisplay.h"

#include <QDate>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

QByteArray output(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(120000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

} // namespace

TEST(StatsEndToEnd, SituatieFromTheReportsMenuByKeyboardExportsThreeFiles)
{
    VirtualDisplay x;
    if (!x.isRunning())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    Sandbox box;
    const QString prog = box.path(QStringLiteral("prog"));
    ASSERT_TRUE(copyBuiltProgram("PRM2", prog));
    StatsFolder::fill(box.program(), 200);
    const QString data = box.program().folders().dataInUse;
    QProcessEnvironment env = x.environment(box.environment());
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));

    QProcess prm2;
    prm2.setProcessEnvironment(env);
    prm2.setWorkingDirectory(prog);
    prm2.start(prog + QStringLiteral("/PRM2"));
    ASSERT_TRUE(prm2.waitForStarted(10000));
    struct End {
        QProcess& p;
        QString prog;
        ~End() { endRunFrom(p, prog); }
    } end{prm2, prog};

    const QString w = x.waitForWindow(QStringLiteral("^Permitra 3  ver\\."), 60000);
    ASSERT_FALSE(w.isEmpty()) << prm2.readAllStandardError().constData();
    x.logIn(w, QStringLiteral("admin"));
    // The folder has requests past their term: the strip's "cereri
    // depasite" comes first, then "Evidenta", then "Raportari"; in its menu
    // "Situatie" follows "Raportare A.C." and "Raportare C.U.".
    x.key(QStringLiteral("Tab"));
    x.key(QStringLiteral("Tab"));
    x.key(QStringLiteral("Tab"));
    x.key(QStringLiteral("space"));
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Return"));
    const QString stats = x.waitForWindow(QStringLiteral("^Situatie$"), 30000);
    ASSERT_FALSE(stats.isEmpty());
    x.focus(stats);
    x.key(QStringLiteral("alt+e"));
    const QString picker = x.waitForWindow(QStringLiteral("^Export situatie$"), 20000);
    ASSERT_FALSE(picker.isEmpty());
    x.focus(picker);
    const QString base = box.path(QStringLiteral("situatie"));
    x.key(QStringLiteral("ctrl+a"));
    x.type(base + QStringLiteral(".pdf"));
    x.key(QStringLiteral("Return"));

    for (const char* suffix : {".csv", ".png", ".pdf"})
        ASSERT_TRUE(Sandbox::waitForFile(base + QLatin1String(suffix), 30000)) << suffix;
    // The notice of the three files, then the window and the program closed.
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Export situatie$"), 10000));
    x.key(QStringLiteral("Return"));
    x.focus(stats);
    x.key(QStringLiteral("Escape"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Situatie$"), 10000));
    x.focus(w);
    x.key(QStringLiteral("Escape"));
    const QString question = x.waitForWindow(QStringLiteral("^Confirmare$"), 10000);
    ASSERT_FALSE(question.isEmpty());
    x.focus(question);
    x.key(QStringLiteral("alt+n"));
    ASSERT_TRUE(prm2.waitForFinished(30000));

    // The window opened on the current year, every type.
    const int year = QDate::currentDate().year();
    const QString from = QDate(year, 1, 1).toString(QStringLiteral("dd.MM.yyyy"));
    const QString to = QDate(year, 12, 31).toString(QStringLiteral("dd.MM.yyyy"));
    EXPECT_EQ(Sandbox::readFile(base + QStringLiteral(".csv")),
              output(builtProgram("prm2-tool"),
                     {QStringLiteral("stats"), QStringLiteral("--data"), data, QStringLiteral("--from"), from,
                      QStringLiteral("--to"), to}));
    EXPECT_EQ(QImage(base + QStringLiteral(".png")).size(), QSize(1240, 1754));
    const QString info = QString::fromUtf8(output(QStringLiteral("pdfinfo"), {base + QStringLiteral(".pdf")}));
    EXPECT_TRUE(info.contains(QLatin1String("(A4)"))) << info.toStdString();
    const QString text = QString::fromUtf8(
        output(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), base + QStringLiteral(".pdf"), QStringLiteral("-")}));
    EXPECT_TRUE(text.contains(from + QStringLiteral(" - ") + to)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("de ADMIN")));
}
