#include "admin/UsersFile.h"

#include "admin/PasswordDigest.h"
#include "platform/os/Cp1250.h"
#include "platform/os/Failure.h"
#include "platform/os/FileNames.h"
#include "platform/os/ReplacingFile.h"
#include "startup/Program.h"

#include <QFile>

namespace users {

namespace {

QString cut(const QString& text) { return text.left(kFieldChars); }

QString readField(const QByteArray& bytes, qsizetype at)
{
    const int length = qMin(int(quint8(bytes.at(at))), kFieldChars);
    return os::fromCp1250(bytes.constData() + at + 1, length);
}

void writeField(QByteArray& record, qsizetype at, const QString& text)
{
    const QByteArray bytes = os::toCp1250(cut(text)).left(kFieldChars);
    record[at] = char(bytes.size());
    std::copy(bytes.begin(), bytes.end(), record.begin() + at + 1);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw os::Failure(QStringLiteral("Nu pot citi fisierul utilizatorilor ") + path + QStringLiteral(" !"));
    return f.readAll();
}

QList<UserRecord> readUsers(const Program& program)
{
    createUsersFile(program);
    return parseUsers(readAll(usersFilePath(program)));
}

[[noreturn]] void cannotWrite(const QString& path)
{
    throw os::Failure(QStringLiteral("Nu pot scrie fisierul utilizatorilor ") + path + QStringLiteral(" !"));
}

// Records are written in place (a record another workstation appends
// meanwhile must stay), so only into the file itself, never through a link.
bool openInPlace(QFile& f) { return os::notAPlainFile(f.fileName()).isEmpty() && f.open(QIODevice::ReadWrite); }

void writeRecordAt(const QString& path, int position, const UserRecord& user)
{
    QFile f(path);
    const QByteArray record = encodeUser(user);
    if (!openInPlace(f) || !f.seek(qint64(position) * kRecordBytes) || f.write(record) != kRecordBytes || !f.flush())
        cannotWrite(path);
}

// A password kept in the clear by an earlier version becomes its digest as
// soon as it is known to be right. Another workstation may have rewritten the
// file since it was read, so the record is replaced only while it still
// holds what was read. A file that cannot be written keeps the old form:
// the login itself must not fail for it.
void protectClearPassword(const Program& program, int position, const UserRecord& read, const QString& password)
{
    const QString path = usersFilePath(program);
    try {
        const QList<UserRecord> now = parseUsers(readAll(path));
        if (position < now.size() && now[position].name == read.name && now[position].password == read.password)
            writeRecordAt(path, position, {read.name, passwords::protect(password)});
    } catch (const os::Failure&) {
    }
}

} // namespace

QList<UserRecord> parseUsers(const QByteArray& bytes)
{
    QList<UserRecord> records;
    for (qsizetype at = 0; at + kRecordBytes <= bytes.size(); at += kRecordBytes)
        records.append({readField(bytes, at), readField(bytes, at + 33)});
    return records;
}

QByteArray encodeUser(const UserRecord& record)
{
    QByteArray bytes(kRecordBytes, '\0');
    writeField(bytes, 0, record.name);
    writeField(bytes, 33, record.password);
    return bytes;
}

QString usersFilePath(const Program& program)
{
    return os::findNoCase(program.folders().dataInUse, QStringLiteral("ini.mpg"));
}

void createUsersFile(const Program& program)
{
    const QString path = usersFilePath(program);
    if (QFile::exists(path))
        return;
    if (!os::ReplacingFile::writeWhole(path, encodeUser({kAdmin, QString()})).isEmpty())
        cannotWrite(path);
}

int findUser(const Program& program, const QString& name, const QString& password)
{
    const QList<UserRecord> records = readUsers(program);
    const QString n = cut(name), p = cut(password);
    passwords::Checker checker(p);
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].name != n || !checker.accepts(records[i].password))
            continue;
        const QString& field = records[i].password;
        if (!field.isEmpty() && !passwords::isDigest(field))
            protectClearPassword(program, i, records[i], p);
        return i;
    }
    return -1;
}

void setUserPassword(const Program& program, const QString& name, const QString& password)
{
    const QList<UserRecord> records = readUsers(program);
    const QString n = cut(name);
    for (int i = 0; i < records.size(); ++i) {
        if (records[i].name != n)
            continue;
        writeRecordAt(usersFilePath(program), i, {n, passwords::protect(cut(password))});
        return;
    }
}

bool addUser(const Program& program, const QString& name)
{
    const QString n = cut(name);
    for (const UserRecord& r : readUsers(program))
        if (r.name == n)
            return false;
    const QString path = usersFilePath(program);
    QFile f(path);
    if (!openInPlace(f))
        cannotWrite(path);
    // A short last record left by a damaged file would shift every later
    // one; the size is taken now, so a record another workstation has just
    // appended stays.
    const qint64 end = f.size() - f.size() % kRecordBytes;
    if ((end != f.size() && !f.resize(end)) || !f.seek(end) || f.write(encodeUser({n, QString()})) != kRecordBytes
        || !f.flush())
        cannotWrite(path);
    return true;
}

void deleteUser(const Program& program, const QString& name)
{
    const QString n = cut(name);
    const QList<UserRecord> records = readUsers(program);
    QByteArray kept;
    for (const UserRecord& r : records)
        if (r.name != n)
            kept += encodeUser(r);
    const QString path = usersFilePath(program);
    if (!os::ReplacingFile::writeWhole(path, kept).isEmpty())
        cannotWrite(path);
}

QStringList userNames(const Program& program)
{
    QStringList names;
    for (const UserRecord& r : readUsers(program))
        if (r.name != kAdmin)
            names << r.name;
    return names;
}

} // namespace users
