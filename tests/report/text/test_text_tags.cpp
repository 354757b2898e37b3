// Inline tags: what is removed, the style recorded for each character, and its text position.
#include "report/canvas/fontmetrics.h"
#include "report/text/drawtext.h"
#include "report/text/htmltags.h"

#include <gtest/gtest.h>

using namespace tarmin::report;

namespace {

// The text left after the tags are removed, with one record for each of its characters.
struct Parsed {
    QString text;
    TqnvHTMLTags records;
};

// Reads one line in a fresh list. The defaults set here, black, size 10 and no style, are what the
// expected records below are measured against.
Parsed parse(const QString &source, bool allow = true)
{
    TqnvHTMLTagsList list;
    list.SetAllowTags(allow);
    list.SetDefaults(clBlack, 10, 0);
    // ExpandHTMLTags changes its argument in place, so it works on a copy.
    QString s = source;
    list.ExpandHTMLTags(s);
    return {s, list.Count() ? list.Items(0) : TqnvHTMLTags()};
}

// One letter per record: "b" bold, "i" italic, "u" underline, "s" strike, "_" plain.
QString styles(const TqnvHTMLTags &r)
{
    // Letters are added in a fixed order, so "bi" says which styles are in force, not which tag
    // was opened first.
    QString out;
    for (const TqnvHTMLTag &t : r) {
        QString one;
        if (t.Style & fsBold)
            one += u'b';
        if (t.Style & fsItalic)
            one += u'i';
        if (t.Style & fsUnderline)
            one += u'u';
        if (t.Style & fsStrikeOut)
            one += u's';
        out += (one.isEmpty() ? QStringLiteral("_") : one) + u' ';
    }
    return out.trimmed();
}

} // namespace

TEST(TextTags, StylesNestingAndReopening)
{
    struct Case {
        const char *source, *text, *styles;
    };
    // Bold opened twice needs two closings, so z in the third case is still bold. A closing tag
    // with nothing to close is dropped. Tags with no text leave one blank that carries the style.
    // "<b >" and "<bb>" are not tags, so all nine characters stay and each has its record.
    const Case cases[] = {
        {"a<b>b</b>c", "abc", "_ b _"},
        {"<b><i>x</b>y</i>", "xy", "bi i"},
        {"<b>x<b>y</b>z</b>w", "xyzw", "b b b _"},
        {"<B>x</B><U>y</u><strike>z</STRIKE>", "xyz", "b u s"},
        {"</i>a<b>b</i>c", "abc", "_ b b"},
        {"<b><i><u>x</i>y</u>z</b>q", "xyzq", "biu bu b _"},
        {"<b>", " ", "b"},
        {"<b >x<bb>", "<b >x<bb>", "_ _ _ _ _ _ _ _ _"},
        {"a<", "a<", "_ _"},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(QString::fromUtf8(c.source));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.source;
        EXPECT_EQ(styles(p.records), QString::fromUtf8(c.styles)) << c.source;
    }
}

TEST(TextTags, RecordsKeepTextPositionsAndStyleChanges)
{
    const Parsed p = parse(QStringLiteral("a<b>b</b>c"));
    ASSERT_EQ(p.records.size(), 3u);
    // Positions count from 1 in the source, tags included: a is 1, "<b>" takes 2 to 4, b is 5,
    // "</b>" takes 6 to 9 and c is 10.
    EXPECT_EQ(p.records[0].Position, 1);
    EXPECT_EQ(p.records[1].Position, 5);
    EXPECT_EQ(p.records[2].Position, 10);
    EXPECT_TRUE(p.records[0].Default);
    EXPECT_FALSE(p.records[1].Default) << "bold starts";
    // c is plain again and still not Default: the flag tells that nothing changed at this
    // character, not that its style is the plain one.
    EXPECT_FALSE(p.records[2].Default) << "bold ends";

    const Parsed off = parse(QStringLiteral("<b>x"), false);
    EXPECT_EQ(off.text, QStringLiteral("<b>x"));
    for (const TqnvHTMLTag &t : off.records)
        EXPECT_TRUE(t.Default);
    // With tags off the markup is ordinary text, so x is the fourth character of four.
    EXPECT_EQ(off.records.back().Position, 4);
}

TEST(TextTags, SubscriptSuperscriptAndNoWrap)
{
    const Parsed p = parse(QStringLiteral("H<sub>2</sub>O<sup>3</sup><nowrap>a b</nowrap>c"));
    EXPECT_EQ(p.text, QStringLiteral("H2O3a bc"));
    // Records follow the remaining text "H2O3a bc": index 1 is the 2, index 3 the 3, index 5 the
    // blank inside nowrap and index 7 the c after it.
    const TqnvHTMLTag &sub = p.records[1], &sup = p.records[3];
    EXPECT_EQ(sub.Size, 7);
    EXPECT_EQ(sub.AddY, 1);
    EXPECT_EQ(sub.SubType, ssSubscript);
    EXPECT_TRUE(sub.Small);
    EXPECT_EQ(sup.Size, 7);
    EXPECT_EQ(sup.AddY, 0);
    EXPECT_EQ(sup.SubType, ssSuperscript);
    // The O between the two tags must be back at the default size, or the small size would run on
    // through the line.
    EXPECT_EQ(p.records[2].Size, 10);
    EXPECT_FALSE(p.records[2].Small);
    EXPECT_TRUE(p.records[5].DontWRAP);
    // The closing tag ends the ban on breaking before c.
    EXPECT_FALSE(p.records[7].DontWRAP);
    // Closing the superscript inside a subscript keeps the subscript.
    const Parsed mixed = parse(QStringLiteral("<sub>a</sup>b"));
    // The b keeps the shift and size of a subscript, because the closing tag names a different
    // kind.
    EXPECT_EQ(mixed.records[1].AddY, 1);
    EXPECT_EQ(mixed.records[1].Size, 7);
}

TEST(TextTags, FontColours)
{
    struct Case {
        const char *source, *text;
        Color color;
    };
    // A Color holds red in its lowest byte, the reverse of the order in the tag: #FF0000 becomes
    // 0x0000FF and #0000FF becomes 0xFF0000. Blanks around the equals sign are accepted, but two
    // blanks before the attribute make the whole tag plain text.
    const Case cases[] = {
        {"<font color=\"#FF0000\">r</font>x", "rx", 0x0000FF},
        {"<font color=red>r", "r", 0x0000FF},
        {"<font color=\"red\">r", "r", 0x0000FF},
        {"<FONT COLOR = \"#00ff00\">g", "g", 0x00FF00},
        {"<font  color=red>x", "<font  color=red>x", clBlack},
        {"<font color=#0000FF>b", "b", 0xFF0000},
        {"<font color=>x", "<font color=>x", clBlack},
        {"<font color=nosuch>x", "<font color=nosuch>x", clBlack},
        // A malformed number is text like any unknown value: it never stops preparation.
        {"<font color=\"#GG0000\">x", "<font color=\"#GG0000\">x", clBlack},
        {"<font color=red", "<font color=red", clBlack},
    };
    for (const Case &c : cases) {
        const Parsed p = parse(QString::fromUtf8(c.source));
        EXPECT_EQ(p.text, QString::fromUtf8(c.text)) << c.source;
        // When the tag is refused, the first record belongs to its own '<', which must have the
        // default colour.
        EXPECT_EQ(p.records.front().Color, c.color) << c.source;
    }
    const Parsed closed = parse(QStringLiteral("<font color=red>r</font>x"));
    EXPECT_EQ(closed.records[1].Color, clBlack);
}

TEST(TextTags, DeleteTagsKeepsOnlyTheText)
{
    TqnvDrawText dt;
    EXPECT_EQ(dt.DeleteTags(QStringLiteral("a<b>b</b><i>c</i>")), QStringLiteral("abc"));
    // Text made of tags alone gives one blank, while an empty string, below, stays empty.
    EXPECT_EQ(dt.DeleteTags(QStringLiteral("<b></b>")), QStringLiteral(" "));
    EXPECT_EQ(dt.DeleteTags(QString()), QString());
}

TEST(TextTags, HostileNestingStaysLinear)
{
    // 40000 tags stay open while 20000 closings match none of them. Searching every open tag at
    // each closing would take 800 million steps.
    QString s;
    for (int i = 0; i < 20000; ++i)
        s += QStringLiteral("<b><i>");
    for (int i = 0; i < 20000; ++i)
        s += QStringLiteral("</u>x");
    const Parsed p = parse(s);
    EXPECT_EQ(p.text.size(), 20000);
    // The unmatched closings must leave the styles that are open untouched, down to the last
    // character.
    EXPECT_EQ(p.records.back().Style, fsBold | fsItalic);
}

namespace {

// Compares field by field, position included; a field added to the record has to be added here
// too, or a difference in it goes unnoticed.
bool sameRecord(const TqnvHTMLTag &a, const TqnvHTMLTag &b)
{
    return a.Position == b.Position && a.Size == b.Size && a.AddY == b.AddY && a.Style == b.Style && a.Color == b.Color &&
           a.Default == b.Default && a.Small == b.Small && a.DontWRAP == b.DontWRAP && a.SubType == b.SubType;
}

// The records of `line` read after `before` (a line that leaves a style in force).
TqnvHTMLTags recordsAfter(const QString &before, const QString &line, bool allow)
{
    // Both lines go through the same list, because the styles left open by the first are kept
    // there and passed on to the second.
    TqnvHTMLTagsList list;
    list.SetAllowTags(allow);
    list.SetDefaults(clBlack, 10, 0);
    QString first = before, second = line;
    list.ExpandHTMLTags(first);
    // Must come between the two readings, so that the second line gets its own entry.
    list.NewLine();
    list.ExpandHTMLTags(second);
    // The last entry is the line asked for, whatever the first one held.
    return list.Items(list.Count() - 1);
}

} // namespace

// A line without tags is not read character by character: its records must be what that
// reading gives, which a stray '<' at its end forces.
TEST(TextTags, LineWithoutTagsGetsTheRecordsOfACharacterReading)
{
    // Starts that leave nothing, an open style or one already closed, so the second line begins
    // from different states.
    const char *before[] = {"", "plain", "<b>bold", "<font color=red>red", "<sub>2", "<sup>3</sup>", "<nowrap>a b", "<i><u>x"};
    const char *lines[] = {"x", "Row 17 cell 3", "  ", "\xD0\x96\xD0\xB8\xD1\x82\xD1\x8C"};
    // With tags off the first line's markup is plain text and must pass nothing on.
    for (bool allow : {true, false})
        for (const char *b : before)
            for (const char *l : lines) {
                const QString text = QString::fromUtf8(l);
                const TqnvHTMLTags fast = recordsAfter(QString::fromUtf8(b), text, allow);
                // The '<' goes at the end so that the positions of the characters before it stay
                // the same; being unclosed, it remains as text.
                const TqnvHTMLTags full = recordsAfter(QString::fromUtf8(b), text + u'<', allow);
                // The added '<' accounts for exactly one more record. The check is fatal because
                // the loop below indexes both lists by the length of the shorter one.
                ASSERT_EQ(fast.size() + 1, full.size()) << b << " / " << l;
                for (size_t i = 0; i < fast.size(); ++i)
                    EXPECT_TRUE(sameRecord(fast[i], full[i])) << b << " / " << l << " at " << i << " tags " << allow;
            }
}
