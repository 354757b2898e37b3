#include "common/namematch.h"

#include <gtest/gtest.h>

using namespace tarmin;

// Edits as a misspelt name makes them: each slip is one edit, letter case none.
TEST(NameMatch, EditsAndTheNearestName)
{
    struct Case {
        const char *a, *b;
        int edits;
    };
    const Case cases[] = {
        {"Text", "Text", 0}, {"text", "TEXT", 0}, {"Txt", "Text", 1},   {"Texxt", "Text", 1}, {"Tetx", "Text", 1},
        {"Tetx", "Tex", 1},  {"", "Text", 4},     {"abc", "xyz", 3},    {"Backcolour", "BackColor", 1},
        {"ab", "ba", 1},     {"abc", "ca", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(NameEdits(QString::fromLatin1(c.a), QString::fromLatin1(c.b)), c.edits) << c.a << " " << c.b;
        EXPECT_EQ(NameEdits(QString::fromLatin1(c.b), QString::fromLatin1(c.a)), c.edits) << c.b << " " << c.a;
    }
    const QStringList names{QStringLiteral("Left"), QStringLiteral("Text"), QStringLiteral("Top")};
    EXPECT_EQ(NearestName(u"Txt", names, 1), QStringLiteral("Text"));
    // Top and Text are each two from "Tpx"; the first of the closest is offered.
    EXPECT_EQ(NearestName(u"Tpx", names, 2), QStringLiteral("Text"));
    EXPECT_EQ(NearestName(u"Tpx", names, 1), QString());
    EXPECT_EQ(NearestName(u"Width", names, 3), QString());
    EXPECT_EQ(NearestName(u"Left", {}, 3), QString());
}

// A text a message quotes keeps its first characters and says its length once it is long, and
// never ends in half of a character pair.
TEST(NameMatch, LongTextsAreQuotedByTheirStartAndLength)
{
    EXPECT_EQ(QuotedText(u"short"), QStringLiteral("short"));
    const QString exactly(kQuotedHead, QLatin1Char('x'));
    EXPECT_EQ(QuotedText(exactly), exactly);
    EXPECT_EQ(QuotedText(exactly + QLatin1Char('y')), exactly + QStringLiteral("... (201 characters)"));
    EXPECT_EQ(QuotedText(u"abcdef", 3), QStringLiteral("abc... (6 characters)"));
    // A text holding "%1" or "%2" is quoted as it is.
    EXPECT_EQ(QuotedText(u"%1%2%3", 2), QStringLiteral("%1... (6 characters)"));
    const QString pair = QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("cd");
    EXPECT_EQ(QuotedText(pair, 3), QStringLiteral("ab... (6 characters)"));
    EXPECT_EQ(QuotedText(pair, 4), QStringLiteral("ab") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("... (6 characters)"));
}
