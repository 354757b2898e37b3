#pragma once
// Comparing output with expected files under tests/data, so that a failure says where the
// output first goes wrong instead of only that it differs.
#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

namespace tarmin::test {

// The bytes equal the fixture at `relative` (under tests/data); else the first differing offset
// with the bytes around it, or the length that differs.
::testing::AssertionResult matchesGoldenBytes(const QByteArray &actual, const QString &relative);
// The text equals the fixture at `relative` (UTF-8, lines split at '\n'); else the first
// differing line with both versions of it.
::testing::AssertionResult matchesGoldenText(const QString &actual, const QString &relative);

// The same comparisons against expected values in memory.
::testing::AssertionResult sameBytes(const QByteArray &actual, const QByteArray &expected);
::testing::AssertionResult sameText(const QString &actual, const QString &expected);

} // namespace tarmin::test
