/*
 * Checks package signatures, first through the SignatureCheck calls and then through the command
 * line tool. Signing adds a trailer of fixed size after the content, and verifying tells apart a
 * missing trailer, a wrong one, an unusable key and an unreadable file. The keys are generated
 * during each test, so none are stored here. The last test runs keygen, sign-package and
 * verify-package in that order, since each needs the files of the one before, and skips itself
 * when the tool has not been built.
 */
#include "support/QtPrinters.h"
#include "support/BuiltPrograms.h"
#include "platform/os/Failure.h"
#include "platform/os/signature/SignatureCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using os::SignatureCheck;
using V = SignatureCheck::Verdict;

namespace {

QByteArray slurp(const QString& p)
{
    QFile f(p);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly on its own truncates, so each call replaces the whole file and no earlier trailer
// survives behind shorter content.
void spit(const QString& p, const QByteArray& b)
{
    QFile f(p);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(b);
}

} // namespace

TEST(SignatureCheck, SignedPackageVerifiesOnlyUntouchedAndWithItsKey)
{
    QTemporaryDir dir;
    const QString pkg = dir.filePath(QStringLiteral("UpPRM2.exe"));
    const QByteArray content = QByteArray(200000, 'p') + "end";
    spit(pkg, content);
    const SignatureCheck::KeyPair maker = SignatureCheck::generate();
    const SignatureCheck::KeyPair other = SignatureCheck::generate();

    // The key is good but the file has no trailer yet: that is Unsigned, not Invalid.
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, maker.publicKey), V::Unsigned);
    SignatureCheck::signFile(pkg, maker.secretKey);
    const QByteArray signedBytes = slurp(pkg);
    EXPECT_EQ(signedBytes.size(), content.size() + SignatureCheck::kTrailerSize);
    EXPECT_TRUE(signedBytes.startsWith(content));

    EXPECT_EQ(SignatureCheck::verifyFile(pkg, maker.publicKey), V::Valid);
    // The key text is read without regard to case.
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, maker.publicKey.toUpper()), V::Valid);
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, other.publicKey), V::Invalid);
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, QString()), V::NoKey);
    // The length is right but zz is not hexadecimal. Such a key counts as no key at all, and the
    // package is not blamed for it.
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, QStringLiteral("zz") + maker.publicKey.mid(2)), V::NoKey);
    EXPECT_EQ(SignatureCheck::verifyFile(dir.filePath(QStringLiteral("none")), maker.publicKey), V::Unreadable);

    // One changed byte of the content, and one of the signature.
    for (qsizetype at : {qsizetype(100), signedBytes.size() - SignatureCheck::kTrailerSize + 3}) {
        QByteArray tampered = signedBytes;
        // Flipping the lowest bit is sure to change the byte: at 100 the p becomes a q. The second
        // position is the fourth byte of the trailer, which still has to give Invalid and not
        // Unsigned.
        tampered[at] = char(tampered[at] ^ 1);
        spit(pkg, tampered);
        EXPECT_EQ(SignatureCheck::verifyFile(pkg, maker.publicKey), V::Invalid) << at;
    }
    // Signing again replaces the signature instead of stacking one more.
    spit(pkg, signedBytes);
    SignatureCheck::signFile(pkg, other.secretKey);
    EXPECT_EQ(slurp(pkg).size(), signedBytes.size());
    // The file now answers to the last signer alone; the first maker's key no longer fits.
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, other.publicKey), V::Valid);
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, maker.publicKey), V::Invalid);
}

TEST(SignatureCheck, BadSecretKeyLeavesTheFileAlone)
{
    QTemporaryDir dir;
    const QString pkg = dir.filePath(QStringLiteral("p"));
    spit(pkg, "abc");
    EXPECT_THROW(SignatureCheck::signFile(pkg, QStringLiteral("1234")), os::Failure);
    EXPECT_EQ(slurp(pkg), QByteArray("abc"));
    // The key is good here, so the failure comes from the missing file.
    EXPECT_THROW(SignatureCheck::signFile(dir.filePath(QStringLiteral("missing")), SignatureCheck::generate().secretKey),
                 os::Failure);
}

TEST(SignatureCheck, ToolCommandsKeygenSignVerify)
{
    const QString tool = builtProgram("prm2-tool");
    if (!QFileInfo(tool).isExecutable())
        GTEST_SKIP() << "prm2-tool not built";
    QTemporaryDir dir;
    // Gives the exit code, or -1 when the tool crashed, so that a crash passes neither for success
    // nor for the code 2 expected at the end.
    auto run = [&](const QStringList& args) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(30000);
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    const QString sec = dir.filePath(QStringLiteral("maker.key"));
    const QString pub = dir.filePath(QStringLiteral("maker.pub"));
    const QString pkg = dir.filePath(QStringLiteral("UpPRM2.exe"));
    spit(pkg, "package");
    ASSERT_EQ(run({QStringLiteral("keygen"), sec, pub}), 0);
    // The secret key file must give no read or write right to the group or to others.
    EXPECT_EQ(QFileInfo(sec).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    const QByteArray pubLine = slurp(pub).trimmed();
    EXPECT_EQ(pubLine.size(), 64);
    EXPECT_FALSE(SignatureCheck::parsePublicKey(QString::fromLatin1(pubLine)).isEmpty());
    EXPECT_NE(run({QStringLiteral("keygen"), sec, dir.filePath(QStringLiteral("again.pub"))}), 0);  // never overwrites

    // Not signed yet, so verifying has to fail; otherwise the success after signing would prove
    // nothing.
    EXPECT_NE(run({QStringLiteral("verify-package"), QStringLiteral("--key"), pub, pkg}), 0);
    ASSERT_EQ(run({QStringLiteral("sign-package"), QStringLiteral("--key"), sec, pkg}), 0);
    EXPECT_EQ(run({QStringLiteral("verify-package"), QStringLiteral("--key"), pub, pkg}), 0);
    EXPECT_EQ(SignatureCheck::verifyFile(pkg, QString::fromLatin1(pubLine)), V::Valid);
    QFile f(pkg);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // One byte added at the end moves the trailer away from where it is looked for, and the
    // package no longer verifies.
    f.write("x");
    f.close();
    EXPECT_NE(run({QStringLiteral("verify-package"), QStringLiteral("--key"), pub, pkg}), 0);
    // Without --key the command line itself is wrong, and that has its own exit code, 2.
    EXPECT_EQ(run({QStringLiteral("sign-package"), pkg}), 2);
}
