/*
 * Checks the conversion between cp1251 bytes and QString in both directions, with '?' for a
 * character the code page lacks.
 */
#include "common/cp1251.h"

#include <gtest/gtest.h>

using namespace tarmin;

TEST(Cp1251, RoundTripsEveryAssignedByte)
{
    // Counts in an int, since a char cannot reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue; // unassigned in the code page
        const char c = char(b);
        EXPECT_EQ(toCp1251(fromCp1251(c)), c) << b;
    }
}

TEST(Cp1251, CyrillicAndMissingCharacters)
{
    EXPECT_EQ(toCp1251(QStringLiteral("Блок ЁёА")), QByteArray("\xC1\xEB\xEE\xEA \xA8\xB8\xC0"));
    EXPECT_EQ(fromCp1251(QByteArray("\xCF\xF3\xF1\xEA")), QStringLiteral("Пуск"));
    EXPECT_EQ(toCp1251(QStringLiteral("a\u4E2Db")), QByteArray("a?b"));
    // A character outside the BMP is one character: one '?'.
    EXPECT_EQ(toCp1251(QString::fromUtf8("x\xF0\x9F\x98\x80y")), QByteArray("x?y"));
    EXPECT_EQ(toCp1251(QStringLiteral("№")), QByteArray("\xB9"));
}
