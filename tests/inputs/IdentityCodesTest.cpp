/*
 * Checks the functions behind the identity fields on plain strings, without a widget. The
 * correctness rules of both codes run through tables that pair a text with the expected verdict,
 * and a failing row prints its text. Sex and birth date are read from the leading digits alone, so
 * shortened texts serve there and no correct control digit is needed.
 */
#include "inputs/IdentityCodes.h"

#include <gtest/gtest.h>

namespace {

// Shared by the CNP and the CUI tables.
struct CnpCase {
    const char* text;
    bool correct;
};

TEST(Cnp, CorrectnessRules)
{
    // The first twelve digits are multiplied by 2, 7, 9, 1, 4, 6, 3, 5, 8, 2, 7, 9 and summed.
    // 180010122114 gives 136, and 136 mod 11 is 4, the last digit of the first row. 185061512109
    // gives 252 with remainder 10, which is written as 1.
    const CnpCase cases[] = {
        {"1800101221144", true},
        {"1960123456787", true},
        {"6000229123455", true},    // 29.02.2000, a leap day
        {"7801011234562", true},    // 7: born in 1978
        {"1850615121091", true},    // remainder 10 expects 1
        {"1850615121090", false},
        {"1800101221145", false},   // wrong control digit
        {"3001011234564", false},   // 3 is never correct, even with the right control digit
        {"4001011234564", false},
        {"0001011234564", false},
        {"1801301123459", false},   // month 13
        {"2800431123451", false},   // 31 April
        {"2800430123457", true},    // 30 April
        {"2900229123455", false},   // 29.02.1990
        {"180010122114", false},    // 12 digits
        {"18001012211440", false},  // 14 digits
        {"18001012211a4", false},
    };
    for (const CnpCase& c : cases)
        EXPECT_EQ(cnpCorect(QString::fromLatin1(c.text), false), c.correct) << c.text;
}

TEST(Cnp, EmptyTextFollowsAcceptGol)
{
    EXPECT_TRUE(cnpCorect(QString(), true));
    EXPECT_FALSE(cnpCorect(QString(), false));
}

TEST(Cnp, SexAndBirthDate)
{
    EXPECT_EQ(cnpSex(QStringLiteral("1800101221144")), QStringLiteral("masculin"));
    EXPECT_EQ(cnpSex(QStringLiteral("6000229123455")), QStringLiteral("feminin"));
    EXPECT_EQ(cnpSex(QStringLiteral("9")), QStringLiteral("masculin"));
    EXPECT_EQ(cnpSex(QStringLiteral("8")), QStringLiteral("feminin"));
    EXPECT_EQ(cnpSex(QString()), QStringLiteral("masculin"));

    EXPECT_EQ(cnpNascutLa(QStringLiteral("6000229123455")), QDate(2000, 2, 29));
    // The first digit chooses the century: year 12 becomes 2012 after a 5 and 1912 after a 7.
    EXPECT_EQ(cnpNascutLa(QStringLiteral("5120304")), QDate(2012, 3, 4));
    EXPECT_EQ(cnpNascutLa(QStringLiteral("7120304")), QDate(1912, 3, 4));
    EXPECT_EQ(cnpNascutLa(QStringLiteral("9991231")), QDate(1999, 12, 31));
    EXPECT_EQ(cnpNascutLa(QStringLiteral("812031")), QDate(1899, 12, 30));     // six characters
    EXPECT_EQ(cnpNascutLa(QStringLiteral("81a0304")), QDate(1899, 12, 30));    // no number
    EXPECT_EQ(cnpNascutLa(QStringLiteral("1801332")), QDate(1900, 1, 1));      // no date
}

TEST(Cui, Rules)
{
    // Spaces and a leading RO in either case are ignored. For 1235 the digits 1, 2, 3 are weighted
    // 5, 3, 2, which gives 17; 170 mod 11 is 5, the control digit.
    const CnpCase cases[] = {
        {"185472904", false},
        {"185472903", true},
        {"RO185472903", true},
        {"ro 1854 72903", true},
        {" R O18547 2903 ", true},
        {"11111110", true},          // sum x 10 mod 11 is 10: control digit 0
        {"11111111", false},
        {"1235", true},
        {"12", false},               // two digits
        {"RO12", false},
        {"12345678901", false},      // eleven digits
        {"1234567894", false},
        {"12345674", true},
        {"RO12345674X", false},
        {"12-345674", false},
        {"", false},
    };
    for (const CnpCase& c : cases)
        EXPECT_EQ(validCui(QString::fromLatin1(c.text)), c.correct) << c.text;
}

} // namespace
