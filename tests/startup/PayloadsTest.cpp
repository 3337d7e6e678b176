#include "startup/Payloads.h"
#include "platform/os/Failure.h"
#include "support/Sandbox.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(Payloads, LookupIgnoresCaseAndMissingOnesFail)
{
    EXPECT_TRUE(Payloads::has(QStringLiteral("ico"), QStringLiteral("model")));
    EXPECT_TRUE(Payloads::data(QStringLiteral("ICO"), QStringLiteral("MODEL")).startsWith(QByteArray("\0\0\1\0", 4)));
    EXPECT_FALSE(Payloads::has(QStringLiteral("ICO"), QStringLiteral("none")));
    Sandbox box;
    EXPECT_THROW(Payloads::savePayload(QStringLiteral("none"), QStringLiteral("x"), box.path(QStringLiteral("x"))),
                 std::exception);
    EXPECT_THROW(Payloads::savePayload(QStringLiteral("ICO"), QStringLiteral("MODEL"), box.path(QStringLiteral("no/x"))),
                 std::exception);
}

TEST(Payloads, UniqueTempNameTakesFirstFreeOrDeletable)
{
    Sandbox box;
    const QString temp = box.program().folders().tempFolder;
    EXPECT_EQ(Payloads::uniqueTempName(box.program(), QStringLiteral("M1"), QStringLiteral(".pdf")),
              temp + QStringLiteral("/M10.pdf"));
    Sandbox::writeFile(temp + QStringLiteral("/M10.pdf"), "old");
    // An old copy that can be deleted is deleted and its name reused.
    EXPECT_EQ(Payloads::uniqueTempName(box.program(), QStringLiteral("M1"), QStringLiteral(".pdf")),
              temp + QStringLiteral("/M10.pdf"));
    EXPECT_FALSE(QFile::exists(temp + QStringLiteral("/M10.pdf")));
}

TEST(Payloads, InstalledFilesWriteWhatIsMissingAndKeepEdits)
{
    Sandbox box;
    const Program& p = box.program();
    Payloads::writeInstalledFiles(p);
    const QString icon = p.folders().programFolder + QStringLiteral("/ico1.ico");
    EXPECT_EQ(Sandbox::readFile(icon), Payloads::data(QStringLiteral("ICO"), QStringLiteral("MODEL")));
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
        ADD_FAILURE() << "written";
    } catch (const os::Failure& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("legatura"))) << e.message().toStdString();
    }
    EXPECT_FALSE(QFile::exists(gone));
}
