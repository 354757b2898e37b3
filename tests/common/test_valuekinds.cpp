/*
 * Checks two predicates on QVariant: isNumber, run over a table of values with the expected answer
 * for each, and isNullOrUnset, which must tell a variant holding nothing from one holding a zero,
 * a false or an empty string.
 */
#include "common/valuekinds.h"

#include <QDate>
#include <gtest/gtest.h>

using namespace tarmin;

TEST(ValueKinds, NumbersAreEveryIntegerAndFloatingKind)
{
    struct Case {
        QVariant value;
        bool number;
    };
    const Case cases[] = {
        {QVariant::fromValue<short>(-3), true},
        {QVariant::fromValue<ushort>(3), true},
        {QVariant::fromValue<signed char>(-1), true},
        {QVariant::fromValue<uchar>(1), true},
        {QVariant(int(0)), true},
        {QVariant(uint(7)), true},
        {QVariant::fromValue<long>(-9), true},
        {QVariant::fromValue<ulong>(9), true},
        {QVariant(qlonglong(1) << 40), true},
        {QVariant(qulonglong(1) << 63), true},
        {QVariant(1.5f), true},
        {QVariant(2.5), true},
        // Looks like a number but is not one.
        {QVariant(true), false},
        {QVariant::fromValue<char>('5'), false},
        {QVariant(QChar(u'5')), false},
        {QVariant(QStringLiteral("5")), false},
        {QVariant(QByteArray("5")), false},
        {QVariant(QDate(2024, 1, 1)), false},
        {QVariant(), false},
        {QVariant::fromValue(nullptr), false},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, and the printed type name tells which row
    // failed.
    for (const Case &c : cases)
        EXPECT_EQ(isNumber(c.value), c.number) << c.value.metaType().name();
}

TEST(ValueKinds, NullOrUnsetOnlyWhenNothingIsHeld)
{
    EXPECT_TRUE(isNullOrUnset(QVariant()));
    EXPECT_TRUE(isNullOrUnset(QVariant::fromValue(nullptr)));
    EXPECT_FALSE(isNullOrUnset(QVariant(0)));
    EXPECT_FALSE(isNullOrUnset(QVariant(false)));
    // The variant still has the type QString, so even a null string counts as a held value.
    EXPECT_FALSE(isNullOrUnset(QVariant(QString())));
}
