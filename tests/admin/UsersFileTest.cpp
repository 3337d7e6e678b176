/*
 * Checks the file of user names and passwords, and the password digests kept in it. The file is a
 * run of 66-byte records, each a length byte and 32 bytes of name followed by a length byte and 32
 * bytes of password. findUser answers with the zero-based position of the record that matches both
 * name and password, or -1, and it may rewrite that record to replace a clear password by a
 * digest. Changes to the file either succeed or throw os::Failure with the old content still in
 * place.
 */
#include "admin/PasswordDigest.h"
#include "admin/UsersFile.h"
#include "platform/os/Failure.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/resource.h>

namespace {

QString usersFile(Sandbox& s) { return s.program().folders().dataInUse + QStringLiteral("/ini.mpg"); }

// Builds the file content straight from records, with no check for duplicates and no digest made,
// so tests can set up states that addUser would refuse.
QByteArray records(std::initializer_list<users::UserRecord> list)
{
    QByteArray bytes;
    for (const users::UserRecord& r : list)
        bytes += users::encodeUser(r);
    return bytes;
}

TEST(UsersFile, CreatedWithAdminWithoutPassword)
{
    Sandbox s;
    users::createUsersFile(s.program());
    const QByteArray bytes = Sandbox::readFile(usersFile(s));
    ASSERT_EQ(bytes.size(), 66);
    EXPECT_EQ(bytes.at(0), 5);
    EXPECT_EQ(bytes.mid(1, 5), QByteArray("ADMIN"));
    // The 60 zero bytes are the 27 unused bytes of the name, the password's length byte and its 32
    // empty bytes.
    EXPECT_EQ(bytes.mid(6), QByteArray(60, '\0'));

    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ADMIN"), QString()), 0);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ADMIN"), QStringLiteral("X")), -1);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QString()), -1);
    users::createUsersFile(s.program());   // an existing file stays as it is
    EXPECT_EQ(Sandbox::readFile(usersFile(s)), bytes);
}

TEST(UsersFile, FoundWithoutRegardToCase)
{
    Sandbox s;
    const QString upper = s.program().folders().dataInUse + QStringLiteral("/INI.MPG");
    Sandbox::writeFile(upper, records({{QStringLiteral("ADMIN"), {}}, {QStringLiteral("ION"), {}}}));
    // ADMIN is left out of the names, though it holds record 0.
    EXPECT_EQ(users::userNames(s.program()), QStringList{QStringLiteral("ION")});
    EXPECT_TRUE(users::addUser(s.program(), QStringLiteral("ANA")));
    // The new user must go into the file found in capitals. A second file in small letters would
    // split the users between two files.
    EXPECT_FALSE(QFile::exists(usersFile(s)));
    EXPECT_EQ(Sandbox::readFile(upper).size(), 3 * 66);
}

TEST(UsersFile, LoginSearchGoesPastAWrongPassword)
{
    Sandbox s;
    Sandbox::writeFile(usersFile(s), records({{QStringLiteral("ADMIN"), {}},
                                              {QStringLiteral("ION"), QStringLiteral("VECHE")},
                                              {QStringLiteral("ION"), passwords::protect(QStringLiteral("NOUA"))}}));
    // Two records share the name, so a wrong password on the first must not end the search. This
    // login also turns record 1 into a digest, and the next one still has to pass it and reach
    // record 2.
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("VECHE")), 1);   // in the clear
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("NOUA")), 2);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("ALTA")), -1);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QString()), -1);
}

TEST(UsersFile, PasswordChangeStoresTheDigestInPlace)
{
    Sandbox s;
    Sandbox::writeFile(usersFile(s), records({{QStringLiteral("ADMIN"), {}},
                                              {QStringLiteral("ION"), QStringLiteral("VECHE")},
                                              {QStringLiteral("ANA"), {}}}));
    // The record is replaced where it stands: ION stays at position 1 and ANA after it, so
    // positions returned by findUser remain valid.
    users::setUserPassword(s.program(), QStringLiteral("ION"), QStringLiteral("PAROLA"));
    const QList<users::UserRecord> after = users::parseUsers(Sandbox::readFile(usersFile(s)));
    ASSERT_EQ(after.size(), 3);
    EXPECT_EQ(after[1].name, QStringLiteral("ION"));
    EXPECT_TRUE(passwords::isDigest(after[1].password));
    EXPECT_FALSE(after[1].password.contains(QStringLiteral("PAROLA")));
    // A digest fills the 32-byte password field exactly, so a longer form would not fit the
    // record.
    EXPECT_EQ(after[1].password.size(), 32);
    EXPECT_EQ(after[2].name, QStringLiteral("ANA"));
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("PAROLA")), 1);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("VECHE")), -1);

    // An empty password is stored as empty and not as the digest of an empty text.
    users::setUserPassword(s.program(), QStringLiteral("ION"), QString());   // no password at all
    EXPECT_EQ(users::parseUsers(Sandbox::readFile(usersFile(s)))[1].password, QString());
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QString()), 1);

    const QByteArray before = Sandbox::readFile(usersFile(s));
    // An unknown name is ignored without an error, and no record is added for it.
    users::setUserPassword(s.program(), QStringLiteral("NIMENI"), QStringLiteral("X"));
    EXPECT_EQ(Sandbox::readFile(usersFile(s)), before);
}

TEST(UsersFile, AddCutsTo32AndRefusesADuplicate)
{
    Sandbox s;
    const QString longName = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCD");   // 40
    // No file exists yet, so addUser first creates the one with ADMIN. That is why the next line
    // meets a duplicate and the new user gets position 1.
    EXPECT_TRUE(users::addUser(s.program(), longName));
    EXPECT_FALSE(users::addUser(s.program(), QStringLiteral("ADMIN")));
    // The name is compared as it was stored, after the cut from 40 characters to 32, so its first
    // 32 characters count as the same user.
    EXPECT_FALSE(users::addUser(s.program(), longName.left(32)));
    EXPECT_EQ(users::userNames(s.program()), QStringList{longName.left(32)});
    EXPECT_EQ(users::findUser(s.program(), longName.left(32), QString()), 1);
    EXPECT_EQ(Sandbox::readFile(usersFile(s)).size(), 2 * 66);
}

TEST(UsersFile, DeleteRemovesEveryRecordOfTheNameAndLeavesNoTemporaryFile)
{
    Sandbox s;
    Sandbox::writeFile(usersFile(s), records({{QStringLiteral("ADMIN"), {}},
                                              {QStringLiteral("ION"), {}},
                                              {QStringLiteral("ANA"), QStringLiteral("P")},
                                              {QStringLiteral("ION"), QStringLiteral("Q")}}));
    users::deleteUser(s.program(), QStringLiteral("ION"));
    const QList<users::UserRecord> after = users::parseUsers(Sandbox::readFile(usersFile(s)));
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[0].name, QStringLiteral("ADMIN"));
    EXPECT_EQ(after[1].name, QStringLiteral("ANA"));
    EXPECT_EQ(after[1].password, QStringLiteral("P"));
    // The folder listing must hold the users file alone, so anything written on the side during
    // the delete has to be gone.
    EXPECT_EQ(QDir(s.program().folders().dataInUse).entryList(QDir::Files), QStringList{QStringLiteral("ini.mpg")});
}

TEST(UsersFile, AFailedDeleteKeepsTheOldFile)
{
    Sandbox s;
    const QByteArray original = records({{QStringLiteral("ADMIN"), {}}, {QStringLiteral("ION"), {}}, {QStringLiteral("ANA"), {}}});
    Sandbox::writeFile(usersFile(s), original);
    // A disk that fills up while the new file is written (also refused to root).
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    // Going over the size limit raises SIGXFSZ, which ends the process by default. Once it is
    // ignored, the write fails with an error that the code can turn into os::Failure.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Deleting ION leaves two records, 132 bytes, so the write breaks off past 100. Only the soft
    // limit is lowered, which lets it be raised again afterwards.
    small.rlim_cur = 100;
    setrlimit(RLIMIT_FSIZE, &small);
    EXPECT_THROW(users::deleteUser(s.program(), QStringLiteral("ION")), os::Failure);
    // The limit holds for the whole process, so it is put back before anything else writes a file.
    // EXPECT_THROW, unlike ASSERT_THROW, lets the test reach this line after a failure.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(Sandbox::readFile(usersFile(s)), original);
    EXPECT_EQ(QDir(s.program().folders().dataInUse).entryList(QDir::Files), QStringList{QStringLiteral("ini.mpg")});
}

TEST(UsersFile, ADamagedFileNeverFails)
{
    QByteArray bytes = users::encodeUser({QStringLiteral("ADMIN"), {}});
    QByteArray bad(66, 'Z');
    // Bytes 0 and 33 are the two lengths. Values of 200 and 255 have to be cut to the 32 bytes of
    // the field, or reading would run into the next field or past the end.
    bad[0] = char(200);    // a length beyond the field
    bad[33] = char(255);
    bytes += bad;
    bytes += QByteArray("\x03IO", 3);   // a short last record
    const QList<users::UserRecord> r = users::parseUsers(bytes);
    // The three bytes at the end are too few for a record and are dropped.
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[1].name, QString(32, QLatin1Char('Z')));
    EXPECT_EQ(r[1].password.size(), 32);

    Sandbox s;
    Sandbox::writeFile(usersFile(s), bytes);
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ADMIN"), QString()), 0);
    // Appending after the incomplete tail would shift the new record off the 66-byte grid, so it
    // has to start at byte 132.
    EXPECT_TRUE(users::addUser(s.program(), QStringLiteral("ION")));   // appended after the last whole record
    EXPECT_EQ(users::userNames(s.program()).last(), QStringLiteral("ION"));
}

TEST(UsersFile, NamesInTheCodePage)
{
    const QString name = QStringLiteral("\u015ETEF\u0102NESCU");   // Ş and Ă
    const QByteArray record = users::encodeUser({name, {}});
    // The length counts bytes in the code page, one for each of the 10 letters; UTF-8 would need
    // 12.
    EXPECT_EQ(record.at(0), 10);
    EXPECT_EQ(quint8(record.at(1)), 0xAA);   // Ş in Windows-1250
    EXPECT_EQ(quint8(record.at(5)), 0xC3);   // Ă
    EXPECT_EQ(users::parseUsers(record)[0].name, name);
}

TEST(PasswordDigest, FormAndChecks)
{
    EXPECT_EQ(passwords::protect(QString()), QString());
    const QString a = passwords::protect(QStringLiteral("PAROLA"));
    const QString b = passwords::protect(QStringLiteral("PAROLA"));
    EXPECT_NE(a, b);   // salted
    EXPECT_EQ(a.size(), 32);
    EXPECT_TRUE(a.startsWith(QLatin1Char('a')));
    EXPECT_TRUE(passwords::isDigest(a));
    EXPECT_TRUE(passwords::accepts(a, QStringLiteral("PAROLA")));
    EXPECT_FALSE(passwords::accepts(a, QStringLiteral("PAROLB")));
    EXPECT_FALSE(passwords::accepts(a, QString()));
    EXPECT_FALSE(passwords::accepts(a, a));   // the stored text is no password
    EXPECT_TRUE(passwords::accepts(QString(), QString()));
    EXPECT_FALSE(passwords::accepts(QString(), QStringLiteral("X")));
    EXPECT_TRUE(passwords::accepts(QStringLiteral("VECHE"), QStringLiteral("VECHE")));
    // A clear password is compared with regard to case.
    EXPECT_FALSE(passwords::accepts(QStringLiteral("VECHE"), QStringLiteral("veche")));
    // As long as a digest, but with a capital A in front: length alone does not make a digest, and
    // such a text is still compared as a clear password.
    const QString longClear = QStringLiteral("A") + QString(31, QLatin1Char('B'));
    EXPECT_FALSE(passwords::isDigest(longClear));
    EXPECT_TRUE(passwords::accepts(longClear, longClear));
}

// A password kept in the clear by an earlier version is stored as its digest
// by the first login that proves it; nothing else in the file changes.
TEST(UsersFile, ALoginReplacesAClearPasswordByItsDigest)
{
    Sandbox s;
    const QByteArray before = records({{QStringLiteral("ADMIN"), QStringLiteral("SEF")},
                                       {QStringLiteral("ION"), QStringLiteral("VECHE")},
                                       {QStringLiteral("ANA"), QStringLiteral("ALTA")}});
    Sandbox::writeFile(usersFile(s), before);
    // A failed login must leave the file untouched, byte for byte.
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("GRESIT")), -1);
    EXPECT_EQ(Sandbox::readFile(usersFile(s)), before);

    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("VECHE")), 1);
    const QByteArray after = Sandbox::readFile(usersFile(s));
    ASSERT_EQ(after.size(), before.size());
    // Record 1 covers bytes 66 to 131. What lies before and after must be the same, so the clear
    // passwords of ADMIN and ANA stay until they log in themselves.
    EXPECT_EQ(after.left(66), before.left(66));
    EXPECT_EQ(after.mid(132), before.mid(132));
    const users::UserRecord ion = users::parseUsers(after)[1];
    EXPECT_EQ(ion.name, QStringLiteral("ION"));
    EXPECT_TRUE(passwords::isDigest(ion.password));
    EXPECT_FALSE(after.contains("VECHE"));
    // The same password must still open the account now that it is checked against the digest.
    EXPECT_EQ(users::findUser(s.program(), QStringLiteral("ION"), QStringLiteral("VECHE")), 1);
    EXPECT_EQ(Sandbox::readFile(usersFile(s)), after);   // a digest stays as it is
}

// A Checker holds one typed password and remembers the outcome for each stored digest, so a file
// with many copies of a record does not slow down a login.
TEST(PasswordDigest, CopiesOfOneRecordCostOneDigest)
{
    const QString stored = passwords::protect(QStringLiteral("PAROLA"));
    const QString other = passwords::protect(QStringLiteral("ALTA"));
    passwords::Checker wrong(QStringLiteral("GRESIT"));
    // Every tenth round uses other: 45 checks against one digest and 5 against the second, yet
    // only two are computed. The clear text that follows is compared directly and adds none.
    for (int i = 0; i < 50; ++i)
        EXPECT_FALSE(wrong.accepts(i % 10 ? stored : other));
    EXPECT_FALSE(wrong.accepts(QStringLiteral("IN CLAR")));
    EXPECT_EQ(wrong.digestsComputed(), 2);
    passwords::Checker right(QStringLiteral("PAROLA"));
    EXPECT_FALSE(right.accepts(other));
    EXPECT_TRUE(right.accepts(stored));
    EXPECT_TRUE(right.accepts(stored));
    EXPECT_EQ(right.digestsComputed(), 2);
}

} // namespace

TEST(UsersFile, AUsersFilePlantedAsALinkIsNeverWrittenThrough)
{
    Sandbox s;
    users::createUsersFile(s.program());
    // This variable has the name of the namespace, but a name before :: is looked up among
    // namespaces and types only, so users::addUser below still means the namespace.
    const QByteArray users = Sandbox::readFile(usersFile(s));
    const QString other = s.path(QStringLiteral("other.mpg"));
    // The link leads to a valid users file, so the calls below are refused because of the link and
    // not because of its content.
    Sandbox::writeFile(other, users);
    QFile::remove(usersFile(s));
    ASSERT_TRUE(QFile::link(other, usersFile(s)));
    EXPECT_THROW(users::addUser(s.program(), QStringLiteral("ELENA")), os::Failure);
    EXPECT_THROW(users::setUserPassword(s.program(), users::kAdmin, QStringLiteral("x")), os::Failure);
    EXPECT_THROW(users::deleteUser(s.program(), users::kAdmin), os::Failure);
    EXPECT_EQ(Sandbox::readFile(other), users);
    // The link itself must also survive, neither removed nor replaced by a regular file.
    EXPECT_EQ(QFileInfo(usersFile(s)).symLinkTarget(), other);
}
