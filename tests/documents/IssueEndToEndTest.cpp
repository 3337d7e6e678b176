// The real PRM2 on a private X server: a clerk issues a certificate from the
// registry with the keyboard alone, and the kept document holds the request.
#include "DocumentFixture.h"

#include "support/VirtualDisplay.h"
#include "support/BuiltPrograms.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString kMainWindow = QStringLiteral("^Permitra 3  ver\\.");

bool waitForFile(const QString& path, int timeoutMs)
{
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        if (QFileInfo(path).isFile() && QFileInfo(path).size() > 0)
            return true;
        QThread::msleep(100);
    }
    return false;
}

} // namespace

TEST(IssueEndToEnd, ACertificateIssuedFromTheRegistryByKeyboardIsKeptWithTheRequestsData)
{
    VirtualDisplay x;
    if (!x.isRunning())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    DocumentFixture f;
    const QString prog = f.box.path(QStringLiteral("prog"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("PRM_BINARY_DIR") + QStringLiteral("/bin/PRM2"), prog + QStringLiteral("/PRM2")));
    QFile::setPermissions(prog + QStringLiteral("/PRM2"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The desktop's opener records what the program hands it.
    const QString opened = f.box.path(QStringLiteral("opened.txt"));
    QDir().mkpath(f.box.path(QStringLiteral("bin")));
    Sandbox::writeFile(f.box.path(QStringLiteral("bin/xdg-open")),
                       QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(opened).toUtf8());
    QFile::setPermissions(f.box.path(QStringLiteral("bin/xdg-open")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = x.environment(f.box.environment());
    env.insert(QStringLiteral("PATH"), f.box.path(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));

    f.addRequest(1, DocumentFixture::fullRequest(2));

    QProcess prm2;
    prm2.setProcessEnvironment(env);
    prm2.setWorkingDirectory(prog);
    prm2.start(prog + QStringLiteral("/PRM2"));
    ASSERT_TRUE(prm2.waitForStarted(10000));
    struct End {
        QProcess& p;
        QString prog;
        ~End()
        {
            if (p.state() != QProcess::NotRunning) {
                p.kill();
                p.waitForFinished(5000);
            }
            endProgramsStartedFrom(prog);
        }
    } end{prm2, prog};

    const QString w = x.waitForWindow(kMainWindow, 60000);
    ASSERT_FALSE(w.isEmpty()) << prm2.readAllStandardError().constData();
    x.focus(w);
    x.type(QStringLiteral("admin"));
    x.key(QStringLiteral("Return"));
    x.key(QStringLiteral("Return"));   // ADMIN has no password at first
    // After the login the first Tab reaches the first command, "Evidenta".
    x.key(QStringLiteral("Tab"));
    x.key(QStringLiteral("space"));
    const QString registry = x.waitForWindow(QStringLiteral("^Permitra$"), 20000);
    ASSERT_FALSE(registry.isEmpty());
    x.focus(registry);
    // The list has the focus; back from it past "Adauga" of the attachments
    // (the two others wait for an attachment) is "Listeaza".
    x.key(QStringLiteral("shift+Tab"));
    x.key(QStringLiteral("shift+Tab"));
    x.key(QStringLiteral("space"));
    x.key(QStringLiteral("Down"));
    x.key(QStringLiteral("Return"));

    const QString kept = prog + QStringLiteral("/Data/1.rtf");
    ASSERT_TRUE(waitForFile(kept, 20000)) << "no kept certificate";
    ASSERT_TRUE(waitForFile(opened, 20000)) << "the document was not handed to the desktop";
    EXPECT_EQ(QString::fromUtf8(Sandbox::readFile(opened)).trimmed(), QUrl::fromLocalFile(kept).toString());
    const QByteArray rtf = Sandbox::readFile(kept);
    EXPECT_TRUE(rtf.contains("CERTIFICAT DE URBANISM"));
    EXPECT_TRUE(rtf.contains("POPESCU \\uc1\\u350\\'aaTEFAN"));
    EXPECT_TRUE(rtf.contains("str. Morii, nr. 101"));
    EXPECT_TRUE(rtf.contains("[X] D.T.A.C."));
    EXPECT_TRUE(rtf.contains("teren intravilan;"));
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));

    // Esc leaves the registry, then the program with "Nu" to the backup.
    x.focus(registry);
    x.key(QStringLiteral("Escape"));
    ASSERT_TRUE(x.waitForWindowGone(QStringLiteral("^Permitra$"), 10000));
    x.focus(w);
    x.key(QStringLiteral("Escape"));
    const QString question = x.waitForWindow(QStringLiteral("^Confirmare$"), 10000);
    ASSERT_FALSE(question.isEmpty());
    x.focus(question);
    x.key(QStringLiteral("alt+n"));
    ASSERT_TRUE(prm2.waitForFinished(30000));
    EXPECT_EQ(prm2.exitCode(), 0) << prm2.readAllStandardError().constData();
}
