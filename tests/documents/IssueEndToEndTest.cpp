// The real PRM2 on a private X server: a clerk issues documents from the
// registry with the keyboard alone, and what the program hands the desktop
// holds the request.
#include "DocumentFixture.h"

#include "support/VirtualDisplay.h"
#include "support/BuiltPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

const QString kMainWindow = QStringLiteral("^Permitra 3  ver\\.");

// PRM2 copied into the sandbox and run on the display, with a desktop
// opener that records what the program hands it; ended with the test.
class Prm2Run {
public:
    Prm2Run(VirtualDisplay& x, DocumentFixture& f)
        : x_(x), prog_(f.box.path(QStringLiteral("prog")))
    {
        copyBuiltProgram("PRM2", prog_);
        QProcessEnvironment env = x.environment(f.box.environment());
        opened_ = f.box.recordOpenedFiles(env);
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        prm2_.setProcessEnvironment(env);
        prm2_.setWorkingDirectory(prog_);
    }
    ~Prm2Run() { endRunFrom(prm2_, prog_); }

    // Logs in as ADMIN (no password at first) and opens "Evidenta"; the
    // registry's window, or empty after a failure the test has been told of.
    QString openRegistry()
    {
        prm2_.start(prog_ + QStringLiteral("/PRM2"));
        EXPECT_TRUE(prm2_.waitForStarted(10000));
        main_ = x_.waitForWindow(kMainWindow, 60000);
        EXPECT_FALSE(main_.isEmpty()) << prm2_.readAllStandardError().constData();
        if (main_.isEmpty())
            return {};
        x_.logIn(main_, QStringLiteral("admin"));
        // After the login the first Tab reaches the first command, "Evidenta".
        x_.key(QStringLiteral("Tab"));
        x_.key(QStringLiteral("space"));
        registry_ = x_.waitForWindow(QStringLiteral("^Permitra$"), 20000);
        EXPECT_FALSE(registry_.isEmpty());
        if (!registry_.isEmpty())
            x_.focus(registry_);
        return registry_;
    }
    // From the list, which has the focus: "Listeaza" lies back past "Adauga"
    // of the attachments (the two others wait for an attachment); its menu
    // item `item` (1: the first) is chosen.
    void chooseDocument(int item)
    {
        x_.key(QStringLiteral("shift+Tab"));
        x_.key(QStringLiteral("shift+Tab"));
        x_.key(QStringLiteral("space"));
        for (int i = 0; i < item; ++i)
            x_.key(QStringLiteral("Down"));
        x_.key(QStringLiteral("Return"));
    }
    // The first file handed to the desktop, once it is.
    QString firstOpened()
    {
        if (!Sandbox::waitForFile(opened_, 20000))
            return {};
        return QUrl(QString::fromUtf8(Sandbox::readFile(opened_)).trimmed()).toLocalFile();
    }
    // Esc leaves the registry, then the program with "Nu" to the backup.
    void quit()
    {
        x_.focus(registry_);
        x_.key(QStringLiteral("Escape"));
        ASSERT_TRUE(x_.waitForWindowGone(QStringLiteral("^Permitra$"), 10000));
        x_.focus(main_);
        x_.key(QStringLiteral("Escape"));
        const QString question = x_.waitForWindow(QStringLiteral("^Confirmare$"), 10000);
        ASSERT_FALSE(question.isEmpty());
        x_.focus(question);
        x_.key(QStringLiteral("alt+n"));
        ASSERT_TRUE(prm2_.waitForFinished(30000));
        EXPECT_EQ(prm2_.exitCode(), 0) << prm2_.readAllStandardError().constData();
    }
    const QString& prog() const { return prog_; }

private:
    VirtualDisplay& x_;
    QString prog_, opened_, main_, registry_;
    QProcess prm2_;
};

} // namespace

TEST(IssueEndToEnd, ACertificateIssuedFromTheRegistryByKeyboardIsKeptWithTheRequestsData)
{
    VirtualDisplay x;
    if (!x.isRunning())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    DocumentFixture f;
    f.addRequest(1, DocumentFixture::fullRequest(2));
    Prm2Run run(x, f);
    ASSERT_FALSE(run.openRegistry().isEmpty());
    run.chooseDocument(1);

    const QString kept = run.prog() + QStringLiteral("/Data/1.rtf");
    ASSERT_TRUE(Sandbox::waitForFile(kept, 20000)) << "no kept certificate";
    EXPECT_EQ(run.firstOpened(), kept) << "the document was not handed to the desktop";
    const QByteArray rtf = Sandbox::readFile(kept);
    EXPECT_TRUE(rtf.contains("CERTIFICAT DE URBANISM"));
    EXPECT_TRUE(rtf.contains("POPESCU \\uc1\\u350\\'aaTEFAN"));
    EXPECT_TRUE(rtf.contains("str. Morii, nr. 101"));
    EXPECT_TRUE(rtf.contains("[X] D.T.A.C."));
    EXPECT_TRUE(rtf.contains("teren intravilan;"));
    EXPECT_EQ(rtf.count('{'), rtf.count('}'));
    run.quit();
}

TEST(IssueEndToEnd, TheRegistrationSlipFromTheDocumentMenuLeadsToTheRequestsState)
{
    VirtualDisplay x;
    if (!x.isRunning())
        GTEST_SKIP() << "Xvfb or xdotool is not installed";
    DocumentFixture f;
    f.addRequest(1, DocumentFixture::fullRequest(2));
    f.program.settings().writeSetting(QStringLiteral("CONST"), QStringLiteral("ADRESASTARE"),
                                      QStringLiteral("https://stare.primaria.ro"));
    Prm2Run run(x, f);
    ASSERT_FALSE(run.openRegistry().isEmpty());
    run.chooseDocument(4); // past the separator: "Dovada inregistrare"

    const QString slip = run.firstOpened();
    ASSERT_FALSE(slip.isEmpty()) << "the slip was not handed to the desktop";
    EXPECT_TRUE(QFileInfo(slip).fileName().startsWith(QLatin1String("Dovada"))) << slip.toStdString();
    ASSERT_TRUE(Sandbox::readFile(slip).startsWith("%PDF-"));
    // The office's key was made beside the shared settings, for its owner.
    const QFileInfo key(run.prog() + QStringLiteral("/Data/CodVerificare.key"));
    ASSERT_TRUE(key.isFile());
    EXPECT_EQ(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {slip, QStringLiteral("-")});
    if (text.waitForStarted(10000) && text.waitForFinished(60000)) {
        const QString printed = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* shown : {"DOVADA DE INREGISTRARE", "Cererea nr. 412 din 03.02.2026", "https://stare.primaria.ro"})
            EXPECT_TRUE(printed.contains(QLatin1String(shown))) << shown << " not in:\n" << printed.toStdString();
    }
    run.quit();
}
