// The texts a print server gives for a queue's trays: its strings file read entry by entry,
// escapes undone, comments skipped, and nothing taken past the first entry that is not one.
#include "report/output/printers/queuestrings.h"

#include <gtest/gtest.h>

using namespace tarmin::report;

TEST(QueueStrings, ReadsEntriesUpToTheFirstThatIsNone)
{
    using Map = std::map<QByteArray, QString>;
    struct Case {
        const char *name;
        QByteArray text;
        Map expected;
    };
    const Case cases[] = {
        {"as the server writes it",
         "\"media-source.top\" = \"Tray 1\";\n\"media-source.bottom\" = \"Lower Tray\";\n",
         {{"media-source.top", "Tray 1"}, {"media-source.bottom", "Lower Tray"}}},
        {"comments, blank lines and no line ends",
         "/* made from the PPD */\n\n// a line comment\n\"a\"=\"1\";\"b\" = \"2\" ;",
         {{"a", "1"}, {"b", "2"}}},
        {"escapes and UTF-8", "\"k\" = \"\\\"Lade\\\" \\\\ 2\\nB\\u\";\"c\" = \"Лоток 1\";",
         {{"k", "\"Lade\" \\ 2\nBu"}, {"c", QStringLiteral("Лоток 1")}}},
        {"the last of a key twice", "\"k\" = \"old\";\"k\" = \"new\";", {{"k", "new"}}},
        {"a missing semicolon ends it", "\"a\" = \"1\"\n\"b\" = \"2\";", {}},
        {"an unterminated text ends it", "\"a\" = \"1\";\"b\" = \"2", {{"a", "1"}}},
        {"an escape at the very end", "\"a\" = \"1\\", {}},
        {"a comment never closed", "\"a\" = \"1\"; /* open", {{"a", "1"}}},
        {"not a strings file", "<html>404</html>", {}},
        {"empty", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ReadQueueStrings(c.text), c.expected) << c.name;

    QByteArray huge = "\"a\" = \"1\";";
    huge.append(kMaxQueueStringsBytes, ' ');
    EXPECT_TRUE(ReadQueueStrings(huge).empty());
}
