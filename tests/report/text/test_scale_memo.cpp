// Long memos: the style records of a wrapped source line cost its length, however many lines
// it wraps into, and a long word is hyphenated without reading all of it for every line.
#include "report/text/drawtext.h"
#include "report/text/fakemetrics.h"

#include <gtest/gtest.h>

using namespace tarmin::report;
using tarmin::report::test::fakeMetrics;

namespace {

// Russian words (so that hyphenation has work), some of them tagged; one source line.
QString wordsText(qsizetype chars, bool tags)
{
    const QStringList words = QString::fromUtf8("защита блок сигнал регистр выключатель подстанция и в на").split(u' ');
    QString out;
    out.reserve(chars + 64);
    for (int i = 0; out.size() < chars; ++i) {
        const QString &w = words[i % words.size()];
        out += tags && i % 7 == 0 ? QStringLiteral("<b>") + w + QStringLiteral("</b>") : w;
        out += u' ';
    }
    return out;
}

QString oneWord(qsizetype chars)
{
    const QString syllables = QString::fromUtf8("ка");
    QString out;
    out.reserve(chars + 2);
    while (out.size() < chars)
        out += syllables;
    return out;
}

struct Held {
    size_t records = 0;
    size_t capacity = 0;
};

Held heldRecords(const TqnvDrawText &dt)
{
    Held h;
    for (int i = 0; i < dt.Tags().Count(); ++i) {
        h.records += dt.Tags().Items(i).size();
        h.capacity += dt.Tags().Items(i).capacity();
    }
    return h;
}

} // namespace

// Before, every wrapped line kept a copy of the records of the rest of its source line: 120 KB
// of words took gigabytes. Now the records held are the characters once, and a hyphen each.
TEST(LongMemo, RecordsHeldStayLinear)
{
    struct Case {
        const char *name;
        int width; // report pixels; a letter is 16
        QString text;
        bool tags, wordBreak;
    };
    const Case cases[] = {
        {"120 KB of words", 200, wordsText(60 * 1024, false), false, false},
        {"120 KB of tagged words, hyphenated", 200, wordsText(60 * 1024, true), true, true},
        {"10 KB in a memo one letter wide", 8, wordsText(5 * 1024, false), false, false},
        {"one word of 100,000 letters, hyphenated", 200, oneWord(100000), false, true},
        {"1 MB of words", 400, wordsText(512 * 1024, false), false, false},
    };
    for (const Case &c : cases) {
        TqnvDrawText dt(fakeMetrics());
        dt.SetFont(TextFont{});
        dt.SetOptions(true, c.tags, false, c.wordBreak, false, true, 0);
        dt.SetGaps(0, 0, 0);
        dt.SetDimensions(1, 1, 1, {0, 0, c.width, 100}, {0, 0, c.width, 100});
        dt.SetText({c.text});
        const size_t lines = dt.Text().size();
        ASSERT_GT(lines, 100u) << c.name;
        ASSERT_EQ(size_t(dt.Tags().Count()), lines) << c.name;
        qsizetype laidOut = 0;
        for (const TqnvWrappedLine &l : dt.Text())
            laidOut += l.Text.size();
        const Held held = heldRecords(dt);
        // One record per character (blanks at the cuts included) and one per added hyphen.
        EXPECT_LE(held.records, size_t(c.text.size()) + lines) << c.name;
        EXPECT_GE(held.records, size_t(laidOut)) << c.name;
        EXPECT_LE(held.capacity, 2 * held.records) << c.name;
    }
}
