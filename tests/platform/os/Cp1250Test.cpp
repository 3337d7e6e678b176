/*
 * Checks the Windows-1250 conversion both ways: ten Romanian letters survive a round trip at one
 * byte each, comma-below letters become the cedilla bytes, and what the code page lacks becomes
 * '?'.
 */
#include "platform/os/Cp1250.h"

#include <gtest/gtest.h>

TEST(Cp1250, RoundTripsRomanianLettersAndFoldsCommaBelow)
{
    const QString cedilla = QString::fromUtf8("ŞŢşţăâîĂÂÎ");
    const QByteArray bytes = os::toCp1250(cedilla);
    EXPECT_EQ(bytes, QByteArray("\xAA\xDE\xBA\xFE\xE3\xE2\xEE\xC3\xC2\xCE"));
    EXPECT_EQ(os::fromCp1250(bytes), cedilla);
    EXPECT_EQ(os::toCp1250(QString::fromUtf8("ȘȚșț")), os::toCp1250(QString::fromUtf8("ŞŢşţ")));
    EXPECT_TRUE(os::fitsCp1250(QString::fromUtf8("Țara")));
    EXPECT_FALSE(os::fitsCp1250(QString::fromUtf8("日本")));
    EXPECT_EQ(os::toCp1250(QString::fromUtf8("a日b")), QByteArray("a?b"));
}
