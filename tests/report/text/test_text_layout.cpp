// Wrapping, hyphenation, heights and cutting text at a page end, on advances known by hand.
#include "report/text/drawtext.h"
#include "report/text/hyphenation.h"
#include "report/text/fakemetrics.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace tarmin::report;
using tarmin::report::test::fakeMetrics;

namespace {

struct Layout {
    explicit Layout(int width, int height = 100) : dt(fakeMetrics())
    {
        dt.SetFont(TextFont{});
        dt.SetOptions(true, false, false, false, false, true, 0);
        dt.SetGaps(0, 0, 0);
        dt.SetDimensions(1, 1, 1, {0, 0, width, height}, {0, 0, width, height});
    }
    // "flags:text" of every wrapped line.
    QStringList lines(const QStringList &source)
    {
        dt.SetText(source);
        QStringList out;
        for (const TqnvWrappedLine &l : dt.Text())
            out << QString::number(l.Flags) + u':' + l.Text;
        return out;
    }
    TqnvDrawText dt;
};

QStringList split(const char *s)
{
    return QString::fromUtf8(s).split(u'|');
}

} // namespace

// Widths are report pixels; 96 pixels are 600 layout units, six letters.
TEST(TextLayout, WrapTable)
{
    struct Case {
        const char *name;
        int width;
        bool wordBreak, tags;
        double gap;
        const char *source, *expected;
    };
    const Case cases[] = {
        {"fits on one line", 96, false, false, 0, "abcdef", "3:abcdef"},
        {"cut at the last blank", 96, false, false, 0, "aaa bbb ccc", "1:aaa|0:bbb|2:ccc"},
        {"long word cut before the overflowing letter", 96, false, false, 0, "abcdefghij", "1:abcdef|2:ghij"},
        {"a letter wider than the line stays alone", 8, false, false, 0, "aa", "1:a|2:a"},
        {"empty line is one blank and a paragraph", 96, false, false, 0, "ab||cd", "3:ab|3: |3:cd"},
        {"paragraph gap narrows first lines only", 96, false, false, 16, "aaaaaa|aaaaaa aaaa",
         "1:aaaaa|2:a|1:aaaaa|2:a aaaa"},
        {"blanks inside nowrap do not break", 96, false, true, 0, "aa <nowrap>bb bb</nowrap>", "1:aa|2:bb bb"},
        {"the same blanks break without the tag", 96, false, true, 0, "aa bb bb", "1:aa bb|2:bb"},
        {"hyphenated at the last syllable", 64, true, false, 0, "ВАННА", "1:ВАН-|2:НА"},
        {"the next word hyphenated after a blank", 112, true, false, 0, "ОН КАССА", "1:ОН КАС-|2:СА"},
        {"no syllable fits after the blank, then the word is cut alone", 96, true, false, 0, "ОН КАССАМИ",
         "1:ОН|0:КАССА-|2:МИ"},
        {"Latin words are not hyphenated", 64, true, false, 0, "hello", "1:hell|2:o"},
        {"wide letters", 96, false, false, 0, "ШШШШШ", "1:ШШШШ|2:Ш"},
    };
    for (const Case &c : cases) {
        Layout l(c.width);
        l.dt.SetOptions(true, c.tags, false, c.wordBreak, false, true, 0);
        l.dt.SetGaps(c.gap, 0, 0);
        EXPECT_EQ(l.lines(split(c.source)), split(c.expected)) << c.name;
    }
}

// A font of a specific 8-bit or double-byte character set measures its text as that set's code
// page gives it back: "Ш" (150) is in Windows-1251 (set 204) but not in Windows-1252 (set 0),
// where it goes out as '?' (100). "ШШШ ШШШ" is 950 units, wider than 128 pixels (800 units); as
// "??? ???" it is 650 and fits, the line keeping its own text. The memo's UseDefaultCharset, the
// default set, the symbol set and a set the system does not know keep the text as it is.
TEST(TextLayout, EightBitCharacterSets)
{
    struct Case {
        const char *name;
        int charset;
        bool useDefault;
        const char *expected;
    };
    const Case cases[] = {
        {"the Cyrillic set has the letter", 204, false, "1:ШШШ|2:ШШШ"},
        {"the Western set measures '?'", 0, false, "3:ШШШ ШШШ"},
        {"the memo keeps its text wide", 0, true, "1:ШШШ|2:ШШШ"},
        {"the default set", 1, false, "1:ШШШ|2:ШШШ"},
        {"the symbol set", 2, false, "1:ШШШ|2:ШШШ"},
        {"an unknown set", 3, false, "1:ШШШ|2:ШШШ"},
    };
    for (const Case &c : cases) {
        Layout l(128);
        l.dt.UseDefaultCharset = c.useDefault;
        TextFont font;
        font.Charset = c.charset;
        l.dt.SetFont(font);
        EXPECT_EQ(l.lines({QString::fromUtf8("ШШШ ШШШ")}), split(c.expected)) << c.name;
    }
    // A character beyond 16 bits that the set lacks goes out as one '?': its second unit takes
    // no room and no spacing (25 units after every character), as the second byte of a
    // double-byte character does. Wide, each unit is measured.
    for (const int charset : {204, 1}) {
        Layout l(400);
        TextFont font;
        font.Charset = charset;
        l.dt.SetFont(font);
        l.dt.SetText({QString::fromUtf8("\U0001D11Ea")});
        std::vector<int> advances;
        const int sum = l.dt.MeasureLine(0, 25, advances);
        EXPECT_EQ(advances, charset == 204 ? std::vector<int>({125, 0, 125}) : std::vector<int>({125, 125, 125})) << charset;
        EXPECT_EQ(sum, charset == 204 ? 250 : 375) << charset;
    }
}

TEST(TextLayout, SpacingRotationAndWrapOff)
{
    Layout spaced(96);
    spaced.dt.SetGaps(0, 4, 0); // 25 units after every letter: five letters reach 625
    EXPECT_EQ(spaced.lines({QStringLiteral("abcdef")}), split("1:abcd|2:ef"));

    // Turned by 90 degrees the text runs along the height.
    Layout turned(20, 96);
    turned.dt.SetOptions(true, false, false, false, false, true, 90);
    EXPECT_EQ(turned.lines({QStringLiteral("abcdef")}), split("3:abcdef"));

    Layout unwrapped(8);
    unwrapped.dt.SetOptions(false, false, false, false, false, true, 0);
    EXPECT_EQ(unwrapped.lines({QStringLiteral("abc def")}), split("3:abc def"));
}

TEST(TextLayout, SyllableBreaks)
{
    struct Case {
        const char *word;
        std::vector<int> breaks;
    };
    const Case cases[] = {
        {"КАССА", {3}},  {"ВАННА", {3}},    {"ПРИВЕТ", {3}}, {"БОЛЬШОЙ", {2, 4}}, {"ВЬЮГА", {3}},
        {"ПОДЪЕЗД", {2}}, {"СТОЛ", {}},     {"ЕЩЁ", {}},     {"HELLO", {}},        {"МАЙКА", {3}},
        {"СЕРГЕЙ", {2, 3}}, {"АББРЕВИАТУРА", {2, 3, 5, 7, 8, 10}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(syllableBreaks(QString::fromUtf8(c.word)), c.breaks) << c.word;
    // The word ends at a delimiter at or after the overflow; lower case is matched as upper.
    EXPECT_EQ(hyphenatePrefix(QString::fromUtf8("касса, мир"), 0, 4), QString::fromUtf8("кас"));
    EXPECT_EQ(hyphenatePrefix(QString::fromUtf8("касса"), 0, 3), QString());
}

TEST(TextLayout, HeightsAndUnusedSpace)
{
    Layout l(96, 44);
    l.dt.SetGaps(0, 0, 2);
    EXPECT_DOUBLE_EQ(l.dt.LineHeight(), 83 / 6.25 + 2);
    EXPECT_DOUBLE_EQ(l.dt.TextHeight(), 83 / 6.25);
    EXPECT_EQ(l.dt.CalcHeight(), 0) << "no lines yet";
    l.dt.SetText({QStringLiteral("aaa bbb ccc")});
    EXPECT_NEAR(l.dt.CalcHeight(), 3 * 15.28, 1e-9);
    EXPECT_NEAR(l.dt.UnusedSpace(), 45 - 2 * 15.28, 1e-9);
    EXPECT_NEAR(l.dt.CalcWidth(), 300 / 6.25, 1e-9);

    // A negative spacing counts between lines only.
    l.dt.SetGaps(0, 0, -1);
    EXPECT_NEAR(l.dt.CalcHeight(), 3 * 12.28 + 1, 1e-9);

    // Above 12 points the cell's extra height below the em is added once.
    Layout big(96, 44);
    TextFont f;
    f.Size = 14;
    big.dt.SetFont(f);
    big.dt.SetText({QStringLiteral("a")});
    EXPECT_NEAR(big.dt.CalcHeight(), 117 / 6.25 + 20 / 6.25, 1e-9);

    // Three whole lines of 15 fill a height of 44 (+1) exactly, however the division rounds.
    Layout exact(96, 44);
    exact.dt.SetGaps(0, 0, 1.72);
    EXPECT_DOUBLE_EQ(exact.dt.UnusedSpace(), 0.0001);
    Layout low(96, 10);
    EXPECT_EQ(low.dt.UnusedSpace(), 0);

    // A paragraph's first line is measured with its indent.
    Layout gap(96);
    gap.dt.SetGaps(8, 0, 0);
    gap.dt.SetText({QStringLiteral("ab")});
    EXPECT_NEAR(gap.dt.CalcWidth(), (200 + 50) / 6.25, 1e-9);
}

TEST(TextLayout, CutAtThePageEnd)
{
    // Lines of 13.28: a height of 29 (+1) keeps two.
    Layout l(96, 29);
    l.dt.SetOptions(true, true, false, true, false, true, 0);
    l.dt.SetText({QStringLiteral("aaa <font color=\"#FF0000\"><b>bbb ccc</b></font> ddd"), QStringLiteral("eee")});
    ASSERT_EQ(l.dt.Text().size(), 5u);
    bool paraBreak = false;
    const QString out = l.dt.GetOutBoundsText(paraBreak);
    EXPECT_TRUE(paraBreak);
    EXPECT_EQ(out, QStringLiteral("<font color=\"#FF0000\"><b>ccc</b></font> ddd\r\neee\r\n"));
    EXPECT_EQ(l.dt.GetInBoundsText(), QStringLiteral("aaa <font color=\"#FF0000\"><b>bbb "));
    EXPECT_EQ(l.dt.Text().size(), 2u);

    // A hyphen the text has is not doubled; one of our own is kept on the page.
    Layout real(48, 14);
    real.dt.SetOptions(true, false, false, true, false, true, 0);
    real.dt.SetText({QStringLiteral("ab- cd")});
    ASSERT_EQ(real.dt.Text()[0].Text, QStringLiteral("ab-"));
    EXPECT_EQ(real.dt.GetOutBoundsText(paraBreak), QStringLiteral("cd\r\n"));
    EXPECT_EQ(real.dt.GetInBoundsText(), QStringLiteral("ab- "));

    Layout own(64, 14);
    own.dt.SetOptions(true, false, false, true, false, true, 0);
    own.dt.SetText({QString::fromUtf8("ВАННА")});
    EXPECT_EQ(own.dt.GetOutBoundsText(paraBreak), QString::fromUtf8("НА\r\n"));
    EXPECT_EQ(own.dt.GetInBoundsText(), QString::fromUtf8("ВАН-"));

    // A word cut without a hyphen does not start the next part with its last kept letter.
    Layout word(96, 14);
    word.dt.SetText({QStringLiteral("abcdefghij")});
    EXPECT_EQ(word.dt.GetOutBoundsText(paraBreak), QStringLiteral("ghij\r\n"));
    EXPECT_EQ(word.dt.GetInBoundsText(), QStringLiteral("abcdef"));

    // Everything fits: nothing to cut.
    Layout all(96, 100);
    all.dt.SetText({QStringLiteral("abc")});
    EXPECT_EQ(all.dt.GetOutBoundsText(paraBreak), QString());
    EXPECT_FALSE(paraBreak);
}

TEST(TextLayout, InAndOutHalvesGiveBackTheSource)
{
    const QStringList words = {QStringLiteral("ab"), QStringLiteral("<b>cd</b>"), QString::fromUtf8("ВАННА"),
                               QStringLiteral("<i>e"), QStringLiteral("</i>"), QStringLiteral("<nowrap>x y</nowrap>"),
                               QStringLiteral("<sub>2</sub>"), QStringLiteral("<font color=red>r</font>"),
                               QString::fromUtf8("КАССАМИ"), QStringLiteral("abcdefghijkl"), QStringLiteral("-"),
                               QStringLiteral("<u>")};
    QRandomGenerator rng(2024);
    for (int seed = 0; seed < 1000; ++seed) {
        QStringList source;
        const int lines = 1 + int(rng.bounded(3));
        for (int i = 0; i < lines; ++i) {
            QStringList w;
            const int count = int(rng.bounded(8));
            for (int j = 0; j < count; ++j)
                w << words[int(rng.bounded(words.size()))];
            source << w.join(rng.bounded(4) == 0 ? QStringLiteral("  ") : QStringLiteral(" "));
        }
        QString whole;
        for (const QString &s : source)
            whole += (s.isEmpty() ? QStringLiteral(" ") : s) + QStringLiteral("\r\n");
        Layout l(40 + int(rng.bounded(80)), int(rng.bounded(60)));
        l.dt.SetOptions(true, rng.bounded(2), false, rng.bounded(2), false, true, 0);
        l.dt.SetText(source);
        // The reopening prefix comes from the first record of the first line cut off.
        std::vector<TqnvHTMLTag> firstRecords;
        for (int i = 0; i < l.dt.Tags().Count(); ++i)
            firstRecords.push_back(l.dt.Tags().Items(i).empty() ? TqnvHTMLTag() : l.dt.Tags().Items(i).front());
        bool paraBreak = false;
        QString out = l.dt.GetOutBoundsText(paraBreak);
        QString in = l.dt.GetInBoundsText();
        if (out.isEmpty()) {
            EXPECT_EQ(in, whole) << seed;
            continue;
        }
        if (!l.dt.Text().empty() && l.dt.Text().back().Hyphenated && in.endsWith(u'-'))
            in.chop(1);
        if (l.dt.Tags().AllowTags()) {
            const TqnvHTMLTag &r = firstRecords.at(l.dt.Text().size());
            QString prefix = QStringLiteral("<font color=\"#%1\">").arg(r.Color == 0x0000FF ? QStringLiteral("FF0000") : QStringLiteral("000000"));
            prefix += r.SubType == ssSubscript ? QStringLiteral("<sub>") : QString();
            prefix += r.Style & fsUnderline ? QStringLiteral("<u>") : QString();
            prefix += r.Style & fsItalic ? QStringLiteral("<i>") : QString();
            prefix += r.Style & fsBold ? QStringLiteral("<b>") : QString();
            EXPECT_TRUE(out.startsWith(prefix)) << seed << " " << out.toStdString() << " " << prefix.toStdString();
            out.remove(0, prefix.size());
        }
        const QString joined = in + out;
        EXPECT_TRUE(joined == whole || (paraBreak && in + u' ' + out == whole))
            << seed << "\nin:  " << in.toStdString() << "\nout: " << out.toStdString() << "\nsrc: " << whole.toStdString();
    }
}

namespace {

// Everything a laid-out text tells: its lines, the records of each, and the cut at a page end.
QStringList layoutState(TqnvDrawText &dt)
{
    QStringList out;
    for (const TqnvWrappedLine &l : dt.Text())
        out << QString::number(l.Flags) + u':' + l.Text;
    for (int i = 0; i < dt.Tags().Count(); ++i) {
        QString records;
        for (const TqnvHTMLTag &t : dt.Tags().Items(i))
            records += QStringLiteral("%1/%2/%3/%4/%5 ").arg(t.Position).arg(t.Style).arg(t.Color).arg(t.Default).arg(t.DontWRAP);
        out << records;
    }
    out << QString::number(dt.CalcHeight()) << QString::number(dt.CutIsFinal());
    bool paraBreak = false;
    out << dt.GetOutBoundsText(paraBreak) << QString::number(paraBreak) << dt.GetInBoundsText();
    return out;
}

} // namespace

// One layout lays out text after text, as a page's memos are drawn: each comes out as a fresh
// layout gives it, whether it came as a list of lines or as one line, with no record or source
// line of the text before it left over.
TEST(TextLayout, AReusedLayoutGivesEachTextAsAFreshOne)
{
    struct Case {
        const char *source;
        bool firstParaBreak, continues;
    };
    const Case cases[] = {
        {"aaa <font color=\"#FF0000\"><b>bbb ccc</b></font> ddd|eee", false, false},
        {"Row 17 cell 3", false, false},
        {"<i>x</i> y <nowrap>z w</nowrap> v u t s", true, false},
        {"abcdefghij", false, true},
        {"ab||cd", true, false},
        {"a", false, false},
        {"<b>bold", false, true},
        {"plain text that wraps more than twice over", false, false},
    };
    Layout reused(64, 29);
    reused.dt.SetOptions(true, true, false, true, false, true, 0);
    for (int round = 0; round < 2; ++round)
        for (const Case &c : cases) {
            const QStringList source = split(c.source);
            Layout fresh(64, 29);
            fresh.dt.SetOptions(true, true, false, true, false, true, 0);
            fresh.dt.SetText(source, c.firstParaBreak, 0, c.continues);
            const QStringList expected = layoutState(fresh.dt);
            // In the second round a text laid out and never asked about comes between.
            if (round == 1)
                reused.dt.SetText(split("zz top|zz"), true, 0, true);
            if (source.size() == 1 && round == 1)
                reused.dt.SetLine(source[0], c.firstParaBreak, c.continues);
            else
                reused.dt.SetText(source, c.firstParaBreak, 0, c.continues);
            EXPECT_EQ(layoutState(reused.dt), expected) << c.source << " round " << round;
        }
}
