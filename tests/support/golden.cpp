/*
 * Compares output with expected values so that a failed assertion shows where the two first part.
 * The golden variants find the fixture through dataPath, check that it can be read, and hand its
 * content to sameBytes or sameText. Those walk the common length first and compare sizes last, so
 * a differing element is reported before a differing length.
 */
#include "support/golden.h"

#include "support/files.h"
#include "support/testenv.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace tarmin::test {
namespace {

// Up to 8 bytes on each side of `at`, in hex.
std::string around(const QByteArray &bytes, qsizetype at)
{
    // The window is clamped to the array: `at` 3 in 20 bytes gives offsets 0 to 10, `at` 12 gives
    // 4 to 19.
    const qsizetype from = std::max<qsizetype>(0, at - 8);
    const qsizetype to = std::min(bytes.size(), at + 8);
    return bytes.mid(from, to - from).toHex(' ').toStdString();
}

::testing::AssertionResult missing(const QString &relative)
{
    return ::testing::AssertionFailure() << "expected file tests/data/" << relative.toStdString() << " cannot be read";
}

} // namespace

::testing::AssertionResult sameBytes(const QByteArray &actual, const QByteArray &expected)
{
    const qsizetype common = std::min(actual.size(), expected.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) {
            const qsizetype from = std::max<qsizetype>(0, i - 8);
            return ::testing::AssertionFailure()
                   << "first difference at offset " << i << " (0x" << std::hex << i << std::dec << "): actual ["
                   << around(actual, i) << "], expected [" << around(expected, i) << "] (both from offset " << from
                   << ")";
        }
    }
    // Reached when one side is a prefix of the other, an empty side included.
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << "equal for " << common << " bytes, then the lengths differ: actual "
                                             << actual.size() << ", expected " << expected.size();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult sameText(const QString &actual, const QString &expected)
{
    // split keeps empty parts, so a final newline counts: "a\n" gives two lines and "a" one, which
    // shows up as differing line counts.
    const QStringList a = actual.split(u'\n');
    const QStringList e = expected.split(u'\n');
    const qsizetype common = std::min(a.size(), e.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != e[i])
            return ::testing::AssertionFailure() << "first difference at line " << i + 1 << ":\n  actual:   "
                                                 << a[i].toStdString() << "\n  expected: " << e[i].toStdString();
    }
    if (a.size() != e.size())
        return ::testing::AssertionFailure() << "equal for " << common << " lines, then the line counts differ: actual "
                                             << a.size() << ", expected " << e.size();
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult matchesGoldenBytes(const QByteArray &actual, const QString &relative)
{
    const QString path = dataPath(relative);
    // readFileBytes returns empty for an unreadable file, so without this check empty output would
    // match a missing fixture.
    if (!QFileInfo(path).isReadable())
        return missing(relative);
    return sameBytes(actual, readFileBytes(path)) << " (expected file tests/data/" << relative.toStdString() << ")";
}

::testing::AssertionResult matchesGoldenText(const QString &actual, const QString &relative)
{
    const QString path = dataPath(relative);
    if (!QFileInfo(path).isReadable())
        return missing(relative);
    return sameText(actual, readFileText(path)) << " (expected file tests/data/" << relative.toStdString() << ")";
}

} // namespace tarmin::test
