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
