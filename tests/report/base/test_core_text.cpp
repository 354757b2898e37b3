/*
 * Checks how the report's string list cuts a text into lines, joins them again and moves them
 * through streams, and how 8-bit text is converted by charset or code page. The line rules are
 * tested from two sides: SetTextStr splits a text, and WithCrLfBreaks must rewrite its breaks so
 * that the same split follows. Loading falls back on the 8-bit conversion when no byte-order mark
 * is found, which links the list tests to the encoding tests. Those take their expected values
 * from fixed tables and from iconv.
 */
#include "core_support.h"

#include "report/base/widestrings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

TEST(ReportWideStrings, CutsTextIntoLines)
{
    struct Case {
        QString text;
        QStringList lines;
    };
    // CR LF is one break, but LF CR is two and leaves an empty line between. U+2028 breaks a line
    // too, yet adds nothing right after another break. A NUL ends the text, and a break at the
    // very end opens no further line.
    const Case cases[] = {
        {QStringLiteral("a\r\nb\r\n"), {"a", "b"}},
        {QStringLiteral("a\n\rb"), {"a", "", "b"}},
        {QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b"), {"a", "b"}},
        {QStringLiteral("a\r\n") + QChar(0x2028) + QStringLiteral("b"), {"a", "b"}},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b\r\nc"), {"a"}},
        {QStringLiteral("\r\n"), {""}},
        {QString(), {}},
    };
    for (const Case &c : cases) {
        TqnvWideStrings w;
        w.SetTextStr(c.text);
        EXPECT_EQ(w.ToStringList(), c.lines) << c.text;
    }
    TqnvWideStrings w;
    w.Assign(QStringList{"a", "b"});
    // Joining puts CR LF after the last line as well, so two lines give two breaks.
    EXPECT_EQ(w.GetTextStr(), QStringLiteral("a\r\nb\r\n"));
    EXPECT_EQ(w.IndexOf(QStringLiteral("B")), -1);
    EXPECT_EQ(w.IndexOf(QStringLiteral("b")), 1);
}

// A text object keeps its lines joined by CR LF: every break the list's lines end at is written
// so, and the lines read back are the list's (a text that needs nothing is not copied).
TEST(ReportWideStrings, BreaksWrittenAsCrLf)
{
    const QChar ls(0x2028);
    struct Case {
        QString text;
        QString joined;
    };
    // Order matters around U+2028: behind a line feed it merges into that break, while a line feed
    // behind it counts as a second one. No break is added at the end of a text that has none.
    const Case cases[] = {
        {QStringLiteral("a\nb\nc"), QStringLiteral("a\r\nb\r\nc")},
        {QStringLiteral("a\n\rb"), QStringLiteral("a\r\n\r\nb")},
        {QStringLiteral("a\rb\n"), QStringLiteral("a\r\nb\r\n")},
        {QStringLiteral("a") + ls + QStringLiteral("b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\r\n") + ls + QStringLiteral("b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a\n") + ls + QStringLiteral("b"), QStringLiteral("a\r\nb")},
        {QStringLiteral("a") + ls + QStringLiteral("\nb"), QStringLiteral("a\r\n\r\nb")},
        // Past the blocks of eight units the text is looked at in, and a NUL kept.
        {QStringLiteral("0123456789abcdef\n") + QChar(0) + QStringLiteral("x"), QStringLiteral("0123456789abcdef\r\n") + QChar(0) + QStringLiteral("x")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(WithCrLfBreaks(c.text), c.joined) << c.text;
        // Splitting the original and the rewritten text must give equal lists. In the NUL case
        // both lists stop at the NUL, although WithCrLfBreaks itself carries it and the rest over.
        TqnvWideStrings whole, kept;
        whole.SetTextStr(c.text);
        kept.SetTextStr(c.joined);
        EXPECT_EQ(kept.ToStringList(), whole.ToStringList()) << c.text;
    }
    for (const char *text : {"one line", "a\r\nb\r\n", "0123456789abcdefgh\r\ny"}) {
        const QString same = QString::fromLatin1(text);
        const QString out = WithCrLfBreaks(same);
        // Comparing the data pointers, not the characters, proves that the string still shares its
        // buffer and was not copied.
        EXPECT_EQ(out.constData(), same.constData()) << text;
    }
}

TEST(ReportWideStrings, EditingAndBounds)
{
    TqnvWideStrings w;
    w.Add(QStringLiteral("x"));
    // Lines never shift: Insert, like Put, replaces a line or appends at Count.
    w.Insert(0, QStringLiteral("first"));
    EXPECT_EQ(w.ToStringList(), (QStringList{"first"}));
    w.Insert(1, QStringLiteral("x"));
    w.Put(1, QStringLiteral("y"));
    w.Put(2, QStringLiteral("z"));
    EXPECT_EQ(w.ToStringList(), (QStringList{"first", "y", "z"}));
    // Reading outside the list gives an empty string or null, and PutObject outside it passes
    // quietly. Insert beyond Count throws instead: 5 is refused while there are 3 lines.
    EXPECT_EQ(w.Get(7), QString());
    EXPECT_EQ(w.GetObject(-1), nullptr);
    w.PutObject(9, &w);
    try {
        w.Insert(5, QStringLiteral("no"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Wide String Out of Bounds"));
    }
    // Valid positions are 0 to Count - 1, so with 3 lines position 3 is already outside.
    EXPECT_THROW(w.Delete(3), Exception);
    w.Delete(0);
    EXPECT_EQ(w.Count(), 2);
}

TEST(ReportWideStrings, StreamsAndFiles)
{
    // Works on its own copy because QBuffer needs an array it may change, and returns the lines by
    // value, since buffer and list end with the call.
    const auto load = [](const QByteArray &bytes) {
        QByteArray copy = bytes;
        QBuffer b(&copy);
        b.open(QIODevice::ReadOnly);
        TqnvWideStrings w;
        w.LoadFromStream(b);
        return w.ToStringList();
    };
    // FF FE marks UTF-16 with the low byte first, so 41 00 is "A". The length is passed because a
    // NUL in the literal would end it early. Without a mark the bytes are 8-bit text: C6 E8 read
    // as code page 1251 give the two Cyrillic letters expected below.
    EXPECT_EQ(load(QByteArray("\xFF\xFE\x41\x00", 4)), QStringList{"A"});
    EXPECT_EQ(load("AB"), QStringList{"AB"});
    EXPECT_EQ(load("\xC6\xE8\r\n"), QStringList{"Жи"});

    // What is saved loads back unchanged (the saved text carries its byte-order mark), an
    // empty list too.
    {
        QBuffer empty;
        empty.open(QIODevice::ReadWrite);
        TqnvWideStrings().SaveToStream(empty);
        EXPECT_EQ(load(empty.data()), QStringList());
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lines.txt"));
    TqnvWideStrings w;
    w.Assign(QStringList{"Привет", "", "x"});
    w.SaveToFile(path);
    TqnvWideStrings back;
    back.LoadFromFile(path);
    EXPECT_EQ(back.ToStringList(), w.ToStringList());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    TqnvWideStrings wide;
    // The saved file must also be readable by the wide loader, with the empty middle line kept.
    wide.LoadFromWStream(f);
    EXPECT_EQ(wide.ToStringList(), w.ToStringList());
}

TEST(ReportEncodings, CharsetTables)
{
    // The 1 returned for charset 255 is not the number of a table; the conversion below still has
    // to turn it into code page 866.
    const std::pair<int, unsigned> pages[] = {{1, 1251}, {0, 1252}, {204, 1251}, {238, 1250}, {161, 1253}, {77, 2}, {255, 1}, {128, 932}};
    for (const auto &[charset, cp] : pages)
        EXPECT_EQ(CharsetToCodePage(charset), cp) << charset;
    try {
        CharsetToCodePage(99);
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EOSError"));
    }
    EXPECT_EQ(LocaleOfCharset(204), 1049);
    EXPECT_EQ(LocaleOfCharset(178), 13313);
    // Charset 0 shares its locale with 204 although their code pages differ (1252 and 1251), so
    // neither value can be derived from the other.
    EXPECT_EQ(LocaleOfCharset(0), 1049);
    // Charset 255 is the OEM code page (866), 1 the ANSI one (1251).
    EXPECT_EQ(AnsiToWideText("\x80", 255), QStringLiteral("А"));
    EXPECT_EQ(AnsiToWideText("\xC0", 1), QStringLiteral("А"));
    // A code page given outright goes before the charset: charset 0 would mean 1252, which has no
    // omega.
    EXPECT_EQ(WideToAnsiText(QStringLiteral("Ω"), 0, 1253), QByteArray("\xD9"));
}

// Every byte of the upper half through our conversion agrees with iconv's tables, both ways.
TEST(ReportEncodings, CodePagesAgreeWithIconv)
{
    const std::pair<unsigned, const char *> pages[] = {{1250, "CP1250"}, {1251, "CP1251"}, {1253, "CP1253"}, {866, "CP866"}};
    for (const auto &[cp, name] : pages) {
        int checked = 0;
        for (int b = 0x80; b <= 0xFF; ++b) {
            const QByteArray byte(1, char(b));
            const ProcessResult r = runProcess(QStringLiteral("iconv"), {QStringLiteral("-f"), QLatin1String(name), QStringLiteral("-t"), QStringLiteral("UTF-8")}, {}, byte);
            if (r.code != 0)
                continue; // a byte the code page leaves unassigned
            const QString expected = QString::fromUtf8(r.out);
            EXPECT_EQ(AnsiToWideText(byte, 0, cp), expected) << name << " " << b;
            EXPECT_EQ(WideToAnsiText(expected, 0, cp), byte) << name << " " << b;
            ++checked;
        }
        // Bytes iconv refuses are skipped, so without this count a run in which iconv failed
        // throughout would pass with nothing compared. Each page has 128 bytes to try.
        EXPECT_GT(checked, 100) << name;
    }
}
