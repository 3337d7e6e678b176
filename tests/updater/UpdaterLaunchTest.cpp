// PRM2's side: writing out and starting the updater, and the hand-off to a
// downloaded package that must carry the maker's signature.
#include "support/QtPrinters.h"
#include "platform/os/desktop/QtShell.h"
#include "platform/os/signature/SignatureCheck.h"
#include "startup/UpdaterLaunch.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <gtest/gtest.h>

using os::SignatureCheck;

namespace {

// Works in a Sandbox whose shell records what would be started and whose messages are answered
// from a queue; one test alone puts in the real shell. The package lies in the program folder
// under the name the updater saves it by. The space in own shows whether the path stays one
// argument.
class UpdaterLaunch : public ::testing::Test {
protected:
    QString prog() { return box.program().folders().programFolder; }
    QString package() { return prog() + QStringLiteral("/UpPRM2.exe"); }
    void writePackage(const QByteArray& bytes) { Sandbox::writeFile(package(), bytes); }
    // Stores the public key that package signatures are checked against.
    void setKey(const QString& key)
    {
        box.program().settings().writeWorkstationSetting(QStringLiteral("CHEIEACTUALIZARE"), key);
    }

    Sandbox box;
    const QString own = QStringLiteral("/opt/Permitra 3/PRM2");
};

} // namespace

TEST_F(UpdaterLaunch, StartUpdaterWritesTheProgramAndStartsItWithFiveArguments)
{
    // An older copy is already there and must be replaced; the new one is known by its opening
    // shell line.
    Sandbox::writeFile(prog() + QStringLiteral("/RaDezuv"), "an older updater");
    EXPECT_TRUE(startUpdater(box.program(), 4, QStringLiteral("  Primaria Sat & Co  ")));
    const QString target = prog() + QStringLiteral("/RaDezuv");
    EXPECT_TRUE(Sandbox::readFile(target).startsWith("#!/bin/sh"));
    EXPECT_TRUE(QFileInfo(target).isExecutable());
    ASSERT_EQ(box.shell.started.size(), 1);
    EXPECT_EQ(box.shell.started[0].program, target);
    // The institution arrives trimmed. The five values of updaterArguments are followed by
    // --program-folder and the folder, seven arguments in all.
    EXPECT_EQ(box.shell.started[0].arguments,
              (QStringList{QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("4"),
                           QStringLiteral("Primaria Sat & Co"), QStringLiteral("-"), QStringLiteral("--program-folder"),
                           prog()}));
    EXPECT_EQ(box.shell.started[0].workingFolder, prog());
}

TEST_F(UpdaterLaunch, AnInstalledUpdaterIsStartedAsThePackageLeftIt)
{
    os::ProgramFolders& f = box.program().folders();
    // In a packaged installation the updater lies in the executable folder and the program folder
    // is elsewhere, so it is started where it is, unchanged, and told the program folder.
    f.packaged = true;
    f.executableFolder = box.path(QStringLiteral("usr/bin"));
    f.programFolder = box.path(QStringLiteral("var/lib/permitra"));
    const QString installed = f.executableFolder + QStringLiteral("/RaDezuv");
    Sandbox::writeFile(installed, "the package's updater");
    EXPECT_TRUE(startUpdater(box.program(), 4, QStringLiteral("Primaria")));
    EXPECT_EQ(Sandbox::readFile(installed), QByteArray("the package's updater"));
    ASSERT_EQ(box.shell.started.size(), 1);
    EXPECT_EQ(box.shell.started[0].program, installed);
    EXPECT_EQ(box.shell.started[0].arguments.mid(5),
              (QStringList{QStringLiteral("--program-folder"), f.programFolder}));
}

TEST_F(UpdaterLaunch, BlankInstitutionAndNoCounty)
{
    // A missing county goes out as -1 and a blank institution as nespecificata, so the updater
    // still gets its five arguments; with fewer it would end without a check.
    EXPECT_EQ(updaterArguments(-1, QStringLiteral("   ")),
              (QStringList{QStringLiteral("35"), QStringLiteral("3.0021"), QStringLiteral("-1"),
                           QStringLiteral("nespecificata"), QStringLiteral("-")}));
}

TEST_F(UpdaterLaunch, OldUpdaterThatCannotBeReplacedIsLeftAlone)
{
    // A folder in place of the file: it cannot be deleted as a file is.
    const QString target = prog() + QStringLiteral("/RaDezuv");
    Sandbox::writeFile(target + QStringLiteral("/inside"), "x");
    // startUpdater gives up when the old file cannot be removed, instead of starting what is
    // there.
    EXPECT_FALSE(startUpdater(box.program(), 0, QStringLiteral("P")));
    EXPECT_TRUE(box.shell.started.isEmpty());
    EXPECT_TRUE(QFileInfo(target).isDir());
}

TEST_F(UpdaterLaunch, NoPackageStartsNormally)
{
    // False means that the program goes on with its normal start, true that the package has taken
    // over.
    EXPECT_FALSE(runUpdatePackage(box.program(), own));
    EXPECT_TRUE(box.shell.started.isEmpty());
}

TEST_F(UpdaterLaunch, SignedPackageIsRunWithTheProgramsPath)
{
    const SignatureCheck::KeyPair maker = SignatureCheck::generate();
    setKey(maker.publicKey);
    writePackage("#!/bin/sh\nexit 0\n");
    // Signing changes the file itself, so it comes after the content is written. runUpdatePackage
    // then checks it against the stored key, makes the file executable and starts it with the
    // program's own path.
    SignatureCheck::signFile(package(), maker.secretKey);
    EXPECT_TRUE(runUpdatePackage(box.program(), own));
    ASSERT_EQ(box.shell.started.size(), 1);
    EXPECT_EQ(box.shell.started[0].program, package());
    EXPECT_EQ(box.shell.started[0].arguments, QStringList{own});
    EXPECT_EQ(box.shell.started[0].workingFolder, prog());
    EXPECT_TRUE(QFileInfo(package()).isExecutable());
}

TEST_F(UpdaterLaunch, FromThePackageASignedDebIsHandedToAptOnceTheClerkAgrees)
{
    // Three starts follow one another. First the clerk says No and the package stays. Then Yes
    // puts it, without its signature, into UpPRM2.deb, hands that to apt-get through pkexec and
    // deletes the original. The last package is unsigned, and since the signature is checked
    // before the question, the message count stays at 2.
    box.program().folders().packaged = true;
    const SignatureCheck::KeyPair maker = SignatureCheck::generate();
    setKey(maker.publicKey);
    writePackage("!<arch>\ndebian-binary");
    SignatureCheck::signFile(package(), maker.secretKey);

    box.messages.answers.enqueue(msg::No); // kept for the next start, nothing run
    EXPECT_FALSE(runUpdatePackage(box.program(), own));
    EXPECT_TRUE(box.shell.started.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(package()));

    box.messages.answers.enqueue(msg::Yes);
    EXPECT_TRUE(runUpdatePackage(box.program(), own));
    ASSERT_EQ(box.messages.messages.size(), 2);
    EXPECT_EQ(box.messages.messages[1].title, QStringLiteral("Actualizare program"));
    const QString deb = prog() + QStringLiteral("/UpPRM2.deb");
    ASSERT_EQ(box.shell.started.size(), 1);
    EXPECT_EQ(box.shell.started[0].program, QStringLiteral("pkexec"));
    EXPECT_EQ(box.shell.started[0].arguments, (QStringList{QStringLiteral("apt-get"), QStringLiteral("install"), deb}));
    EXPECT_EQ(Sandbox::readFile(deb), QByteArray("!<arch>\ndebian-binary")); // without the signature
    EXPECT_FALSE(QFileInfo::exists(package())); // handed off once, not at every start

    writePackage("!<arch>\nforged"); // unsigned: deleted without a question
    EXPECT_FALSE(runUpdatePackage(box.program(), own));
    EXPECT_EQ(box.messages.messages.size(), 2);
    EXPECT_FALSE(QFileInfo::exists(package()));
}

TEST_F(UpdaterLaunch, PackagesWithoutAValidSignatureAreDeletedAndNeverRun)
{
    const SignatureCheck::KeyPair maker = SignatureCheck::generate();
    const SignatureCheck::KeyPair stranger = SignatureCheck::generate();
    struct Case {
        const char* name;
        QString key;       // CHEIEACTUALIZARE
        QString signWith;  // empty: unsigned
        bool tamper;
    };
    // The first three cases fail on the signature, the last two on the key: without a usable key
    // even the maker's own signature is not enough.
    const Case cases[] = {
        {"unsigned", maker.publicKey, QString(), false},
        {"tampered", maker.publicKey, maker.secretKey, true},
        {"signed by someone else", maker.publicKey, stranger.secretKey, false},
        {"no key set", QString(), maker.secretKey, false},
        {"malformed key", QStringLiteral("not a key"), maker.secretKey, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setKey(c.key);
        writePackage("#!/bin/sh\nexit 0\n");
        if (!c.signWith.isEmpty())
            SignatureCheck::signFile(package(), c.signWith);
        if (c.tamper) {
            QByteArray b = Sandbox::readFile(package());
            // The third character of #!/bin/sh changes from / to X. The length and the signature
            // stay as they were, but the signature no longer fits the content.
            b[2] = 'X';
            writePackage(b);
        }
        EXPECT_FALSE(runUpdatePackage(box.program(), own));
        EXPECT_FALSE(QFile::exists(package()));
        EXPECT_TRUE(box.shell.started.isEmpty());
    }
}

TEST_F(UpdaterLaunch, PackageThatCannotBeStartedIsKeptAndTheProgramGoesOn)
{
    const SignatureCheck::KeyPair maker = SignatureCheck::generate();
    setKey(maker.publicKey);
    writePackage("#!/bin/sh\nexit 0\n");
    SignatureCheck::signFile(package(), maker.secretKey);
    // The signature is good and only the start fails, so the package is kept, unlike one with a
    // bad signature, which is deleted.
    box.shell.succeed = false;
    EXPECT_FALSE(runUpdatePackage(box.program(), own));
    EXPECT_TRUE(QFile::exists(package()));
}

TEST_F(UpdaterLaunch, SignedPackageReallyRunsWithTheQuotedPathAsOneArgument)
{
    os::QtShell shell;
    // The real shell takes the place of the recording one, so the package truly runs.
    box.program().ports().shell = &shell;
    const SignatureCheck::KeyPair maker = SignatureCheck::generate();
    setKey(maker.publicKey);
    // The trailer after "exit" is never read by the shell.
    writePackage("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > ran.txt\nexit 0\n");
    SignatureCheck::signFile(package(), maker.secretKey);
    ASSERT_TRUE(runUpdatePackage(box.program(), own));
    const QString ran = prog() + QStringLiteral("/ran.txt");
    QElapsedTimer t;
    t.start();
    // The package runs beside the test, and its file can exist empty for a moment before printf
    // fills it, so the wait is for content, at most ten seconds.
    while (Sandbox::readFile(ran).isEmpty() && t.elapsed() < 10000)
        QThread::msleep(20);
    // One argument gives 1|/opt/Permitra 3/PRM2; split at the space it would be 2|/opt/Permitra.
    // The script names ran.txt without a folder, so finding it in prog() also proves the working
    // folder.
    EXPECT_EQ(Sandbox::readFile(ran), ("1|" + own).toUtf8());
}

// An updater that runs already keeps its file and stays the only one: a
// running program can be deleted and replaced here, and a second would start.
TEST_F(UpdaterLaunch, ARunningUpdaterIsLeftAlone)
{
    const QString target = prog() + QStringLiteral("/RaDezuv");
    Sandbox::writeFile(target, "the running updater");
    box.shell.running << QStringLiteral("Actualizare");
    // True here means that an updater is at work, not that this call started one.
    EXPECT_TRUE(startUpdater(box.program(), 4, QStringLiteral("Primaria")));
    EXPECT_EQ(Sandbox::readFile(target), "the running updater");
    EXPECT_TRUE(box.shell.started.isEmpty());
}

// Working inside an opened archive moves the program folder to the archive's
// working folder, which closing deletes: the updater still goes beside PRM2.
TEST_F(UpdaterLaunch, InsideAnOpenedArchiveTheUpdaterStaysBesideTheProgram)
{
    os::ProgramFolders& f = box.program().folders();
    // Kept before the program folder is moved, because this is where the updater must still be
    // written and started.
    const QString installed = f.programFolder;
    f.programFolder = f.systemTemp + QStringLiteral("/DIR1");
    QDir().mkpath(f.programFolder);
    EXPECT_TRUE(startUpdater(box.program(), 4, QStringLiteral("Primaria")));
    ASSERT_EQ(box.shell.started.size(), 1);
    EXPECT_EQ(box.shell.started[0].program, installed + QStringLiteral("/RaDezuv"));
    EXPECT_EQ(box.shell.started[0].workingFolder, installed);
    EXPECT_FALSE(QFileInfo::exists(f.programFolder + QStringLiteral("/RaDezuv")));
}
