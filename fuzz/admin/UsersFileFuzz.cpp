// The users file comes from a shared data folder: any bytes must parse into
// records, and every record must encode back into exactly 66 bytes.
#include "admin/PasswordDigest.h"
#include "admin/UsersFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const users::UserRecord& r : users::parseUsers(bytes)) {
        if (r.name.size() > users::kFieldChars || r.password.size() > users::kFieldChars)
            std::abort();
        if (users::encodeUser(r).size() != users::kRecordBytes)
            std::abort();
        passwords::isDigest(r.password);
    }
    return 0;
}
