#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class Program;

// The users file "ini.mpg" of the data folder in use, shared by every
// workstation of that folder: records of 66 bytes, no header. Byte 0 the
// name's length (0..32), bytes 1..32 the name (Windows-1250, zero-filled),
// byte 33 the password field's length, bytes 34..65 the field. The password
// field is empty, a digest (admin/PasswordDigest.h) or, from an earlier
// version, the password in the clear. File errors throw os::Failure.
namespace users {

inline const QString kAdmin = QStringLiteral("ADMIN");
constexpr int kFieldChars = 32;
constexpr int kRecordBytes = 66;

struct UserRecord {
    QString name;
    QString password;   // the stored field
};

// A damaged file never fails: lengths above 32 count as 32, a short last
// record is ignored.
QList<UserRecord> parseUsers(const QByteArray& bytes);
// One record; texts longer than 32 characters are cut.
QByteArray encodeUser(const UserRecord& record);

// The file's path, found without regard to letter case.
QString usersFilePath(const Program& program);

// Creates the file with the single record ADMIN without a password when it is missing.
void createUsersFile(const Program& program);

// Position of the first record with this name whose field accepts the
// password; -1 for none. Each distinct stored field is checked once. A match
// on a password kept in the clear (an earlier version's file) stores its
// digest in that record.
int findUser(const Program& program, const QString& name, const QString& password);

// Whether ADMIN can log in with an empty password (a record of that name
// with an empty field), as the file is created at a first start.
bool adminPasswordIsEmpty(const Program& program);

// Rewrites in place the first record of that name with the protected form of
// `password`; nothing when there is none.
void setUserPassword(const Program& program, const QString& name, const QString& password);

// Appends the name (cut to 32) without a password; false, and nothing
// written, when a record of that name exists.
bool addUser(const Program& program, const QString& name);

// Removes every record of that name. The new file is written beside the old
// one and renamed over it, so an interruption leaves one or the other.
void deleteUser(const Program& program, const QString& name);

// Every name but ADMIN, in file order.
QStringList userNames(const Program& program);

} // namespace users
