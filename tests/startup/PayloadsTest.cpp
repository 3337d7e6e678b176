/*
 * Looks up built-in payloads by type and name, writes them to disk and picks names for temporary
 * documents. Each test has its own Sandbox, plants files, links or claims where it needs them,
 * then reads back what is left. The name tests depend on call order, because a name stays taken as
 * long as the Program that received it lives.
 */
#include "startup/Payloads.h"
#include "support/ClaimHolder.h"
#include "platform/os/Failure.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Payloads, LookupIgnoresCaseAndMissingOnesFail)
{
    EXPECT_TRUE(Payloads::has(QStringLiteral("ico"), QStringLiteral("model")));
    // The length is given because the literal holds zero bytes, and without it the text would end
    // at the first one.
    EXPECT_TRUE(Payloads::data(QStringLiteral("ICO"), QStringLiteral("MODEL")).startsWith(QByteArray("\0\0\1\0", 4)));
    EXPECT_FALSE(Payloads::has(QStringLiteral("ICO"), QStringLiteral("none")));
    Sandbox box;
    EXPECT_THROW(Payloads::savePayload(QStringLiteral("none"), QStringLiteral("x"), box.path(QStringLiteral("x"))),
                 std::exception);
    // This payload exists, so the failure comes from the target folder "no", which the test never
    // makes, and not from the lookup.
    EXPECT_THROW(Payloads::savePayload(QStringLiteral("ICO"), QStringLiteral("MODEL"), box.path(QStringLiteral("no/x"))),
                 std::exception);
}

TEST(Payloads, UniqueTempNameIsNeverHandedOutTwiceInARun)
{
    Sandbox box;
    const QString temp = box.program().folders().tempFolder;
    // Takes the Program as a parameter so that two of them can ask for names in the same temporary
    // folder.
    const auto take = [](const Program& run) {
        return Payloads::uniqueTempName(run, QStringLiteral("M1_"), QStringLiteral(".pdf"));
    };
    EXPECT_EQ(take(box.program()), temp + QStringLiteral("/M1_0.pdf"));
    Sandbox::writeFile(temp + QStringLiteral("/M1_0.pdf"), "shown in a viewer");
    EXPECT_EQ(take(box.program()), temp + QStringLiteral("/M1_1.pdf"));   // not even before its file exists
    EXPECT_EQ(Sandbox::readFile(temp + QStringLiteral("/M1_0.pdf")), "shown in a viewer");
    {
        // An earlier run's file, no longer held, is deleted and its name reused.
        Program earlier(box.folders(), box.program().ports());
        // 0 and 1 are still held by the box's Program, though no file was ever written for 1, so a
        // second Program over the same folders gets 2. Leaving the block ends that Program and its
        // hold, but its file stays behind.
        EXPECT_EQ(take(earlier), temp + QStringLiteral("/M1_2.pdf"));
        Sandbox::writeFile(temp + QStringLiteral("/M1_2.pdf"), "old");
    }
    EXPECT_EQ(take(box.program()), temp + QStringLiteral("/M1_2.pdf"));
    // The call returns a free path and creates nothing there; the leftover "old" must be gone
    // before the caller writes.
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("/M1_2.pdf")));
}

TEST(Payloads, ADocumentOpenElsewhereKeepsItsName)
{
    Sandbox box;
    const QString temp = box.program().folders().tempFolder;
    Sandbox::writeFile(temp + QStringLiteral("/List0.rtf"), "{\\rtf1 made by another run}");
    Sandbox::writeFile(temp + QStringLiteral("/List1.rtf"), "{\\rtf1 open in LibreOffice}");
    Sandbox::writeFile(temp + QStringLiteral("/.~lock.List1.rtf#"), "clerk,pc,21.12.2026 10:00,");
    // List0 is held by a claim and List1 by the lock file LibreOffice puts beside an open
    // document, so the first free number is 2. If the claim were not held, List0 would count as a
    // leftover and could be deleted, hence the assertion that follows.
    ClaimHolder other({temp + QStringLiteral("/List0.rtf")});
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(Payloads::uniqueTempName(box.program(), QStringLiteral("List"), QStringLiteral(".rtf")),
              temp + QStringLiteral("/List2.rtf"));
    EXPECT_EQ(Sandbox::readFile(temp + QStringLiteral("/List0.rtf")), "{\\rtf1 made by another run}");
    EXPECT_EQ(Sandbox::readFile(temp + QStringLiteral("/List1.rtf")), "{\\rtf1 open in LibreOffice}");
}

TEST(Payloads, InstalledFilesWriteWhatIsMissingAndKeepEdits)
{
    Sandbox box;
    const Program& p = box.program();
    Payloads::writeInstalledFiles(p);
    const QString icon = p.folders().programFolder + QStringLiteral("/ico1.ico");
    EXPECT_EQ(Sandbox::readFile(icon), Payloads::data(QStringLiteral("ICO"), QStringLiteral("MODEL")));
    // The new text differs from the payload, so a second call that overwrote the file would show.
    Sandbox::writeFile(icon, "edited");
    Payloads::writeInstalledFiles(p);
    EXPECT_EQ(Sandbox::readFile(icon), QByteArray("edited"));
}

TEST(Payloads, ATemplatePlantedAsALinkIsNeverWrittenThrough)
{
    Sandbox box;
    const Program& p = box.program();
    const QString data = p.folders().dataInUse;
    const QString keys = box.path(QStringLiteral("authorized_keys"));
    Sandbox::writeFile(keys, "ssh-ed25519 AAAA\n");
    // Nothing is created at this path, so the second link dangles. QFile::exists follows links and
    // reports such a one as missing, so a writer relying on that alone would create the target
    // through the link.
    const QString gone = box.path(QStringLiteral("gone"));
    ASSERT_TRUE(QFile::link(keys, data + QStringLiteral("/ModelAut.rtf")));
    ASSERT_TRUE(QFile::link(gone, data + QStringLiteral("/ModelCertif.rtf")));
    Payloads::writeInstalledFiles(p);
    EXPECT_EQ(Sandbox::readFile(keys), QByteArray("ssh-ed25519 AAAA\n"));
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/AvizConsiliuAC.rtf"))) << "the others are written";

    // Written on purpose over a link: refused with the reason.
    try {
        Payloads::savePayload(QStringLiteral("Certf"), QStringLiteral("Model"),
                              data + QStringLiteral("/ModelCertif.rtf"));
        // Reached only if nothing was thrown. A try block is used instead of EXPECT_THROW because
        // the message is checked as well.
        ADD_FAILURE() << "written";
    } catch (const os::Failure& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("legatura"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(gone));
}
