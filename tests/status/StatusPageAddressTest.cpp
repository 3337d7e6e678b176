// The status page's address as the administrator types it and as slips
// print and encode it.
#include "statuscode/StatusPageAddress.h"

#include <gtest/gtest.h>

using namespace statuscode;

TEST(StatusPageAddress, TakesOnlyAPlainWebAddress)
{
    struct Case {
        const char* typed;
        bool taken;
        const char* stored;
    } cases[] = {
        {"", true, ""},
        {"   ", true, ""},
        {"https://urbanism.primaria-sebes.ro", true, "https://urbanism.primaria-sebes.ro"},
        {" https://primaria.ro/stare-cereri/ ", true, "https://primaria.ro/stare-cereri"},
        {"http://10.0.0.5:8080/", true, "http://10.0.0.5:8080"},
        {"HTTPS://Primaria.ro", true, "HTTPS://Primaria.ro"},
        {"primaria.ro", false, nullptr},
        {"ftp://primaria.ro", false, nullptr},
        {"javascript:alert(1)", false, nullptr},
        {"https://", false, nullptr},
        {"https://user:parola@primaria.ro", false, nullptr},
        {"https://primaria.ro/?nr=1", false, nullptr},
        {"https://primaria.ro/#x", false, nullptr},
        {"https://primaria.ro/stare cereri", false, nullptr},
        {"https://primăria.ro", false, nullptr},
        {"https://primaria.ro/\x01", false, nullptr},
    };
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        EXPECT_EQ(addressRefusal(typed).isEmpty(), c.taken) << c.typed;
        if (c.taken)
            EXPECT_EQ(normalizedAddress(typed), QString::fromUtf8(c.stored)) << c.typed;
    }
    EXPECT_FALSE(addressRefusal(QStringLiteral("https://a.ro/") + QString(kMaxAddressLength, QLatin1Char('x'))).isEmpty());
}

TEST(StatusPageAddress, TheLinkOpensTheAnswerUnderThePagesOwnPath)
{
    EXPECT_EQ(answerLink(QStringLiteral("https://primaria.ro/stare-cereri/"), 412, 2026, QStringLiteral("ABCD2345")),
              QStringLiteral("https://primaria.ro/stare-cereri/stare?nr=412&an=2026&cod=ABCD2345"));
    EXPECT_EQ(answerLink(QStringLiteral("http://10.0.0.5:8080"), 1, 1999, QStringLiteral("ZZZZ2222")),
              QStringLiteral("http://10.0.0.5:8080/stare?nr=1&an=1999&cod=ZZZZ2222"));
}
