// The SVG text front end: the tree it reads, what it skips, what it refuses, and the limits.
#include "common/exception.h"
#include "report/pictures/svg/svgxml.h"
#include "support/testenv.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Flattens the parsed tree to text, so one string comparison checks names, nesting and order
// together, and a failure prints both trees.
QString treeOf(const QByteArray &bytes)
{
    TqnvSVGXMLDocument doc;
    doc.LoadFromBytes(bytes);
    return SVGTreeText(doc.Root());
}

// Reads a test data file as raw bytes, without Qt's text mode, so line breaks reach the reader
// exactly as stored. The open check is an EXPECT because gtest's ASSERT macros return void and
// cannot be used in a function that returns a value; a failed open is recorded and the read then
// gives no bytes.
QByteArray fixture(const QString &name)
{
    QFile f(test::dataPath(QStringLiteral("report/svg/") + name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
    return f.readAll();
}

} // namespace

// Declarations, a document type with an internal subset, comments holding tag-like text, a
// CDATA style holding '>', single quotes, blanks around '=', entities, blank runs, a tag name
// before a lone LF, <stop/>, Cyrillic text, and a document cut off before its closing tags.
TEST(SvgReader, TrickyDocumentGivesTheGoldenTree)
{
    EXPECT_EQ(treeOf(fixture(QStringLiteral("tricky.svg"))), QString::fromUtf8(fixture(QStringLiteral("tricky.tree"))));
}

TEST(SvgReader, TextRunsBecomeChildrenAndTheirParentsText)
{
    TqnvSVGXMLDocument doc;
    doc.LoadFromXML(QStringLiteral("<svg><text x=\"1\">Hello</text>\r\n  \r\n<g/></svg>"));
    const TqnvSVGXMLItem &svg = doc.Root();
    ASSERT_EQ(svg.Name(), QStringLiteral("svg"));
    // The count is asserted, not just expected, because the items are dereferenced below and a
    // missing one would crash the whole test program.
    ASSERT_EQ(svg.Count(), 2) << "a blank run between tags is no node";
    const TqnvSVGXMLItem *text = svg.Item(0);
    ASSERT_EQ(text->Count(), 1);
    EXPECT_EQ(text->Item(0)->Name(), QStringLiteral("#text"));
    EXPECT_EQ(text->Item(0)->Value(), QStringLiteral("Hello"));
    EXPECT_EQ(text->Text(), QStringLiteral("Hello"));
    EXPECT_EQ(text->GetAttributes(QStringLiteral("X")), QStringLiteral("1")) << "lookups ignore case";
    EXPECT_EQ(text->ChildNodes().Count(), 1);
    // An index past the end gives a null pointer, so callers can probe for a child without
    // checking the count first.
    EXPECT_EQ(text->ChildNodes().Items(5), nullptr);
    EXPECT_EQ(svg.Item(1)->Name(), QStringLiteral("g"));
}

TEST(SvgReader, ByteOrderMarkAndHeadersBeforeTheRootAreSkipped)
{
    // The third document has a '>' inside a quoted entity value and a tag inside a comment. A scan
    // that ended the document type at its first '>' or looked into comments could take the wrong
    // element as root.
    for (const char *doc : {"\xEF\xBB\xBF<svg/>", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"a.css\"?><svg/>",
                            "<!DOCTYPE svg [ <!ENTITY a \"<b>\"> ]><!-- <x> --><svg/>", "<!ELEMENT x ANY><svg/>"}) {
        TqnvSVGXMLDocument d;
        d.LoadFromBytes(QByteArray(doc));
        EXPECT_EQ(d.Root().Name(), QStringLiteral("svg")) << doc;
    }
    TqnvSVGXMLDocument fromText;
    // In decoded text the byte order mark is the single character U+FEFF, not three UTF-8 bytes,
    // so the text entry point needs its own check.
    fromText.LoadFromXML(QString(QChar(0xFEFF)) + QStringLiteral("<svg/>"));
    EXPECT_EQ(fromText.Root().Name(), QStringLiteral("svg"));
}

TEST(SvgReader, OnlyBytesEndingInsideATagAreRefused)
{
    // Offsets count from zero: "<svg>" fills bytes 0 to 4, so the next tag begins at 5. In the
    // document type case the error names the innermost open tag, at 16, after the 16 bytes of
    // "<!DOCTYPE svg [ ", and not the outer one at 0.
    const struct {
        const char *bytes;
        const char *error; // null: read without complaint
    } cases[] = {
        {"<svg><rect x=\"1\"", "tag that begins at byte offset 5"},
        {"<svg><!-- open comment", "comment that begins at byte offset 5"},
        {"<!DOCTYPE svg [ <!ENTITY a", "nested tag that begins at byte offset 16"},
        {"<svg><![CDATA[ x > y", "CDATA section that begins at byte offset 5"}, // ends only at "]]>"
        {"<svg><g><rect/>", nullptr}, // cut off between tags
        {"<svg>text", nullptr},
        {"<svg><", nullptr}, // the bytes end right after '<'
        {"", nullptr},
    };
    for (const auto &c : cases) {
        TqnvSVGXMLDocument doc;
        // Stays empty when nothing is thrown, which compares equal to the empty string expected
        // for the null rows.
        QString error;
        try {
            doc.LoadFromBytes(QByteArray(c.bytes));
        } catch (const Exception &e) {
            error = e.message();
        }
        EXPECT_EQ(error, c.error ? QStringLiteral("Invalid file format: the file ends inside the ") + QLatin1String(c.error) : QString())
            << c.bytes;
    }
}

TEST(SvgReader, TagsSplitAtTabBlankOrCrLfButTheRawReaderNotAtALoneLf)
{
    TqnvSVGXMLItem item;
    // The raw reader gets the bytes without the line break conversion that documents apply, so the
    // lone LF stays inside the name and no attribute is split off.
    TqnvSVGXMLReader raw(QByteArrayView("<rect\nx=\"1\"/>"));
    ASSERT_TRUE(raw.IsReadValuedXMLItem(item));
    EXPECT_EQ(item.Name(), QStringLiteral("rect\nx=\"1\"")) << "the self-closing slash is no part of the name";
    EXPECT_FALSE(item.HasAttribute(QStringLiteral("x")));

    // Documents get CR LF line breaks before reading, from bytes and from text alike.
    for (const char *doc : {"<rect\nx=\"1\"/>", "<rect\rx=\"1\"/>", "<rect\r\nx=\"1\"/>", "<rect\tx=\"1\"/>"}) {
        TqnvSVGXMLDocument fromBytes;
        fromBytes.LoadFromBytes(QByteArray(doc));
        TqnvSVGXMLDocument fromText;
        fromText.LoadFromXML(QString::fromLatin1(doc));
        for (const TqnvSVGXMLDocument *d : {&fromBytes, &fromText}) {
            EXPECT_EQ(d->Root().Name(), QStringLiteral("rect")) << doc;
            EXPECT_EQ(d->Root().GetAttributes(QStringLiteral("x")), QStringLiteral("1")) << doc;
        }
    }
}

TEST(SvgReader, AttributePairs)
{
    const TqnvSVGAttributeNodes nodes(NormalizeAttributeQuotes(
        QStringLiteral("a='1' b=\" 2 \" c='say \"hi\"' d=\"it's='x'\" e = \"5\" f=\"R&amp;D &#x41;&#66;\" g=\"open")));
    // The five pairs are a, b, c, d and the one whose name swallows the text of e; g has no
    // closing quote and is dropped. Index 4 is read below, hence the assert.
    ASSERT_EQ(nodes.GetCount(), 5);
    EXPECT_EQ(nodes.GetNameValue(0), QStringLiteral("a=1"));
    EXPECT_EQ(nodes.GetValueByName(QStringLiteral("B")), QStringLiteral("2")) << "values are trimmed";
    // The single quotes around the value become double quotes, so the double quotes inside it turn
    // single and cannot end the value early.
    EXPECT_EQ(nodes.GetValueByName(QStringLiteral("c")), QStringLiteral("say 'hi'"));
    EXPECT_EQ(nodes.GetValueByName(QStringLiteral("d")), QStringLiteral("it's='x'"))
        << "a double-quoted value holding =' is data";
    // Blanks around '=' are not recognised: the text up to the next pair becomes its name.
    EXPECT_EQ(nodes.GetName(4), QStringLiteral("e = \"5\" f"));
    // Entities are decoded in values too: hexadecimal 41 is 65, the letter A, and decimal 66 is B.
    EXPECT_EQ(nodes.GetValue(4), QStringLiteral("R&D AB"));
    EXPECT_EQ(nodes.IndexOfName(QStringLiteral("g")), -1) << "an unclosed value ends the pairs";
    EXPECT_EQ(nodes.FindNode(QStringLiteral("zz")), nullptr);
    const TqnvSVGXMLItem *node = nodes.FindNode(QStringLiteral("a"));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Value(), QStringLiteral("1"));
    EXPECT_EQ(nodes.FindNode(QStringLiteral("A")), node) << "made once and kept";
}

TEST(SvgReader, HRefFallsBackToXlink)
{
    TqnvSVGXMLItem item;
    // An empty href counts as absent, so the xlink form is used.
    item.SetData(QStringLiteral("use"), QStringLiteral("href=\"\" xlink:href=\"#b\""), QString());
    EXPECT_EQ(item.HRef(), QStringLiteral("#b"));
    // Filling the same item again must replace its earlier attributes, or the old empty href would
    // still lead to "#b".
    item.SetData(QStringLiteral("use"), QStringLiteral("href=\"#a\" xlink:href=\"#b\""), QString());
    EXPECT_EQ(item.HRef(), QStringLiteral("#a"));
}

TEST(SvgReader, EntityDecoding)
{
    // References that cannot be decoded stay in the text unchanged: zero, a lone surrogate (D800),
    // a value past the last code point 10FFFF, a missing semicolon, no digits, and a number too
    // large for 32 bits. The valid 1F600 lies above FFFF and so needs a surrogate pair in a
    // QString.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"&lt;b&gt; &APOS;&Quot;", "<b> '\""},
        {"R&amp;D", "R&D"},
        {"&amp;lt;", "&lt;"},  // one pass: the ampersand's result is not read again
        {"&#65;&#x42;&#X43;&#x1F600;", "ABC\xF0\x9F\x98\x80"},
        {"&#0; &#xD800; &#x110000; &#12 &#; &#x; &#999999999999;", "&#0; &#xD800; &#x110000; &#12 &#; &#x; &#999999999999;"},
        {"&nbsp; & &amp", "&nbsp; & &amp"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(DecodeSVGEntities(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(SvgReader, ElementsDeeperThanTheLimitAreSkippedWithTheirSubtrees)
{
    const int depth = kMaxSVGNesting + 200;
    QByteArray doc;
    for (int i = 0; i < depth; ++i)
        doc += "<g><!-- c -->";
    // The text follows the inner element, so each g keeps the next g as its first child, which is
    // the path the loop below walks. The comments must leave no nodes, or they would take that
    // first place.
    for (int i = 0; i < depth; ++i)
        doc += "<text>t</text></g>";
    doc = "<svg>" + doc + "<rect/></svg>";
    TqnvSVGXMLDocument d;
    d.LoadFromBytes(doc);
    // The root is level 1, so kMaxSVGNesting - 1 of the g elements fit below it and the remaining
    // 201 are skipped.
    int levels = 1;
    const TqnvSVGXMLItem *item = &d.Root();
    while (item->Count() > 0 && item->Item(0)->Name() == QStringLiteral("g")) {
        item = item->Item(0);
        ++levels;
    }
    EXPECT_EQ(levels, kMaxSVGNesting);
    // The closing tags of skipped elements must not close kept ones, or rect would not end up as
    // the root's second child.
    ASSERT_EQ(d.Root().Count(), 2) << "the element after the deep subtree is read where it stands";
    EXPECT_EQ(d.Root().Item(1)->Name(), QStringLiteral("rect"));

    // A hundred thousand open elements neither overflow the stack nor take long.
    TqnvSVGXMLDocument deep;
    deep.LoadFromBytes(QByteArray("<svg>") + QByteArray("<g>").repeated(100000));
    EXPECT_EQ(deep.Root().Name(), QStringLiteral("svg"));
}
