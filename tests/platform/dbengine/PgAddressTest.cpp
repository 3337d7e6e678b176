// The server setting read as an address: what the connection is given, and
// the short name the status line shows, which never carries a secret.
#include "pg/PgAddress.h"
#include "platform/os/Failure.h"
#include <gtest/gtest.h>

TEST(PgAddress, TheStatusLineNameIsHostPortAndDatabase)
{
    struct Case {
        const char* address;
        const char* name;
    };
    const Case cases[] = {
        {"postgresql://permitra@db.primarie.ro:5433/urbanism", "db.primarie.ro:5433/urbanism"},
        {"postgres://10.0.0.5/urbanism?sslmode=require", "10.0.0.5/urbanism"},
        {"postgresql://[::1]:05432/urbanism", "[::1]:5432/urbanism"},
        {"postgresql:///urbanism?service=birou", "birou/urbanism"},
        {"postgresql:///urbanism", "localhost/urbanism"},
        {"postgresql://srv/jud%20alba?schema=Comuna_Ciugud", "srv/jud alba.comuna_ciugud"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(db::parsePgAddress(QLatin1String(c.address)).name, QLatin1String(c.name));
    }
    // A password never reaches a name: the address is refused first.
    for (const char* secret : {"postgresql://u:secret@srv/db", "postgresql://srv/db?password=secret"})
        EXPECT_THROW(db::parsePgAddress(QLatin1String(secret)), os::Failure) << secret;
}
