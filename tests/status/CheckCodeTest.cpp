// The check code: stable, particular to its request and its office, and a
// secret file made once, private, never replaced.
#include "platform/os/Failure.h"
#include "statuscode/CheckCode.h"
#include "statuscode/StatusSecret.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using statuscode::CheckCode;
using statuscode::StatusSecret;

namespace {

// A key of exactly the length CheckCode takes, one byte repeated, so that two fill characters
// stand for two offices.
QByteArray key(char fill) { return QByteArray(CheckCode::kKeyBytes, fill); }

} // namespace

// Takes each code from two objects with equal keys and from one with another key, which shows that
// the code depends on the key and the request number and on nothing else.
TEST(CheckCode, IsStableReadableAndParticularToRequestAndOffice)
{
    const CheckCode office(key('a')), other(key('b'));
    QSet<QString> seen;
    // Neighbours, numbers that begin with one another (1, 10, 1000) and one too large for 32 bits,
    // where a careless mix or a cut number would give equal codes.
    for (qint64 id : {1LL, 2LL, 3LL, 10LL, 11LL, 999LL, 1000LL, 9999999999LL}) {
        const QString code = office.codeFor(id);
        EXPECT_EQ(code, CheckCode(key('a')).codeFor(id)) << "stable for " << id;
        EXPECT_EQ(code.size(), statuscode::kCodeLength);
        for (QChar c : code)
            EXPECT_TRUE(QByteArray(statuscode::kAlphabet).contains(char(c.unicode()))) << code.toStdString();
        EXPECT_FALSE(seen.contains(code)) << "two requests share " << code.toStdString();
        seen.insert(code);
        EXPECT_NE(code, other.codeFor(id)) << "another office's key gives another code";
        EXPECT_TRUE(office.matches(id, code));
        EXPECT_FALSE(other.matches(id, code));
    }
    // Over many requests the codes stay apart and spread over every letter.
    QSet<QString> many;
    QSet<QChar> letters;
    for (qint64 id = 1; id <= 5000; ++id) {
        const QString c = office.codeFor(id);
        many.insert(c);
        for (QChar ch : c)
            letters.insert(ch);
    }
    // The key is fixed, so the codes are the same on each run and this count does not depend on
    // luck.
    EXPECT_EQ(many.size(), 5000);
    // The size of the array includes its closing NUL, hence the one taken off.
    EXPECT_EQ(letters.size(), int(sizeof statuscode::kAlphabet) - 1);
    for (const char* ambiguous : {"0", "O", "1", "I", "L"})
        EXPECT_FALSE(letters.contains(QLatin1Char(*ambiguous)));
}

TEST(CheckCode, CodeOfOneRequestNeverOpensAnother)
{
    const CheckCode office(key('k'));
    // The pairs are chosen to be easily confused: neighbours, one number beginning with the other,
    // digits swapped, zero, and ten digits against nine.
    struct Case {
        qint64 codeOf;
        qint64 asked;
    } cases[] = {{1, 2}, {2, 1}, {10, 1}, {1, 10}, {12, 21}, {100, 1000}, {7, 0}, {9999999999LL, 999999999LL}};
    for (const Case& c : cases)
        EXPECT_FALSE(office.matches(c.asked, office.codeFor(c.codeOf))) << c.codeOf << " opened " << c.asked;
    // Nor does a code that differs in one place, nor one of another length.
    const QString right = office.codeFor(42);
    // Changes one place at a time. An A becomes B and anything else becomes A, so the altered code
    // is sure to differ from the right one.
    for (int i = 0; i < right.size(); ++i) {
        QString wrong = right;
        wrong[i] = wrong[i] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        EXPECT_FALSE(office.matches(42, wrong));
    }
    // One character short, one too many, and none at all.
    EXPECT_FALSE(office.matches(42, right.left(7)));
    EXPECT_FALSE(office.matches(42, right + QLatin1Char('A')));
    EXPECT_FALSE(office.matches(42, QString()));
}

TEST(CheckCode, NormalizesWhatCitizensType)
{
    // Case, dashes and spaces are forgiven, while characters outside the alphabet are refused and
    // not turned into a similar one. One literal is split in two because the digits after its last
    // hex escape would otherwise be read as part of that escape.
    struct Case {
        const char* typed;
        const char* code; // nullptr: refused
    } cases[] = {
        {"ABCD2345", "ABCD2345"},
        {"abcd2345", "ABCD2345"},
        {"ABCD-2345", "ABCD2345"},
        {" abcd 2345 ", "ABCD2345"},
        {"ABCD234", nullptr},
        {"ABCD23456", nullptr},
        {"ABCD0345", nullptr},
        {"ABCDO345", nullptr},
        {"ABCDI345", nullptr},
        {"ABCDL345", nullptr},
        {"ABCD1345", nullptr},
        {"", nullptr},
        {"ABCD%345", nullptr},
        {"ABCD\xc8\x98"
         "345",
         nullptr},
        {"' OR 1=1", nullptr},
    };
    for (const Case& c : cases) {
        const auto n = CheckCode::normalized(QString::fromUtf8(c.typed));
        if (c.code)
            EXPECT_EQ(n.value_or(QStringLiteral("<refused>")), QLatin1String(c.code)) << c.typed;
        else
            EXPECT_FALSE(n.has_value()) << c.typed;
    }
    // Spaces are dropped from a short input, yet two hundred of them before a good code are
    // refused: the length typed counts too, not only what is left of it.
    EXPECT_FALSE(CheckCode::normalized(QString(200, QLatin1Char(' ')) + QStringLiteral("ABCD2345")));
}

TEST(StatusSecret, IsMadeOncePrivateAndRefusedWhenNotSo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QLatin1String(statuscode::kSecretFileName));
    try {
        StatusSecret::read(file);
        ADD_FAILURE() << "a missing key was read";
    } catch (const os::Failure& e) {
        // The message has to name the command, so that whoever meets the missing key knows what to
        // run.
        EXPECT_TRUE(e.message().contains(QLatin1String("prm2-tool status-code"))) << e.message().toStdString();
    }
    const QByteArray made = StatusSecret::readOrCreate(file);
    ASSERT_EQ(made.size(), CheckCode::kKeyBytes);
    EXPECT_NE(made, QByteArray(CheckCode::kKeyBytes, '\0'));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
    // The mask leaves the permission bits without the file type; 0600 is read and write for the
    // owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A second workstation finds it and keeps it; nothing else is left beside it.
    EXPECT_EQ(StatusSecret::readOrCreate(file), made);
    EXPECT_EQ(StatusSecret::read(file), made);
    // Hidden files are listed too, so a temporary file left over from the writing would be
    // counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Found without regard to letter case, beside the settings file.
    EXPECT_EQ(StatusSecret::fileBeside(dir.filePath(QStringLiteral("PRM2.ini"))), file);

    ::chmod(QFile::encodeName(file).constData(), 0640);
    // Read permission for the group is enough for a refusal, and readOrCreate() refuses as well
    // instead of making a new key over the old one.
    EXPECT_THROW(StatusSecret::read(file), os::Failure);
    EXPECT_THROW(StatusSecret::readOrCreate(file), os::Failure);
    ::chmod(QFile::encodeName(file).constData(), 0600);
    {
        // The mode is back at 0600, so the next refusal is for the length alone. The inner block
        // closes the file, and so writes it out, before it is read.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("short");
    }
    EXPECT_THROW(StatusSecret::read(file), os::Failure);
    // The name must be free for the link, whose target does not exist: a write that followed the
    // link would create it, which the last check rules out.
    QFile::remove(file);
    // A link planted in its place is never followed.
    QFile::link(dir.filePath(QStringLiteral("elsewhere")), file);
    EXPECT_THROW(StatusSecret::readOrCreate(file), os::Failure);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("elsewhere"))));
}
