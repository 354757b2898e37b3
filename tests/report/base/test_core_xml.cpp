#include "core_support.h"

#include "common/exception.h"
#include "common/formatsettings.h"
#include "report/base/xml.h"
#include "report/base/xmltext.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <iterator>
#include <vector>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

QString loadError(const QByteArray &bytes, QString *tree = nullptr, QString *errorClass = nullptr, QString *warning = nullptr)
{
    TqnvXMLDocument doc;
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    QString message;
    try {
        doc.LoadFromStream(buf);
    } catch (const Exception &e) {
        message = e.message();
        if (errorClass)
            *errorClass = e.className();
    }
    if (tree)
        *tree = outline(doc.Root());
    if (warning)
        *warning = doc.TruncationWarning();
    return message;
}

} // namespace

TEST(ReportXml, WritesTheFixedLayoutByteForByte)
{
    TqnvXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("a"));
    doc.Root()->SetText(QStringLiteral("b=\"1\""));
    doc.Root()->Add(QStringLiteral("c"));
    EXPECT_EQ(saveBytes(doc, true), kHeader + "\r\n<a b=\"1\">\r\n  <c/>\r\n</a>\r\n");
    EXPECT_EQ(saveBytes(doc, false), kHeader + "<a b=\"1\"><c/></a>");

    // A value is written between the tags; the reader drops it again.
    doc.Root()->Items(0)->SetValue(QStringLiteral("v"));
    EXPECT_EQ(saveBytes(doc, false), kHeader + "<a b=\"1\"><c>v</c></a>");
    TqnvXMLDocument back;
    ASSERT_EQ(loadBytes(back, saveBytes(doc, false)), QString());
    EXPECT_EQ(back.Root()->Items(0)->Value(), QString());
    EXPECT_EQ(outline(back.Root()), QStringLiteral("a[b=\"1\"](c)"));

    // A text that leaves ASCII after its start is written whole as UTF-8.
    for (const char *text : {"b=\"x Жук\"", "b=\"\xF0\x9F\x98\x80\" c=\"1\"", "b=\"\""}) {
        doc.Root()->SetText(QString::fromUtf8(text));
        EXPECT_EQ(saveBytes(doc, false), kHeader + "<a " + text + "><c>v</c></a>");
    }
}

TEST(ReportXml, ReadsWhatTheWriterWroteBack)
{
    TqnvXMLDocument doc;
    doc.Root()->SetName(QStringLiteral("Каталог"));
    doc.Root()->SetProp(QStringLiteral("Name"), QStringLiteral("Привет \"мир\" <&>\r\n\t"));
    TqnvXMLItem *c = doc.Root()->Add(QStringLiteral("c"));
    c->Add(QStringLiteral("d"))->SetProp(QStringLiteral("x"), QStringLiteral("1"));
    for (bool indent : {true, false}) {
        const QByteArray bytes = saveBytes(doc, indent);
        TqnvXMLDocument back;
        ASSERT_EQ(loadBytes(back, bytes), QString());
        EXPECT_EQ(outline(back.Root()), outline(doc.Root()));
        EXPECT_EQ(back.Root()->GetProp(QStringLiteral("name")), QStringLiteral("Привет \"мир\" <&>\r\n\t"));
        EXPECT_EQ(saveBytes(back, indent), bytes);
        if (!indent) {
            EXPECT_FALSE(bytes.contains('\r') || bytes.contains('\n'));
        }
    }
}

// A text that ends in '/' reads as the end of an empty element; written before content, it
// keeps its content with blanks after it, and reads back the same (the blanks aside).
TEST(ReportXml, TextEndingInSlashKeepsItsContent)
{
    for (const char *text : {"/", "a /", "/ ", "x=\"1\" /"}) {
        TqnvXMLDocument doc;
        doc.Root()->SetName(QStringLiteral("p"));
        doc.Root()->SetText(QString::fromUtf8(text));
        doc.Root()->Add(QStringLiteral("c"))->SetText(QString::fromUtf8(text));
        doc.Root()->Items(0)->Add(QStringLiteral("d"));
        for (bool indent : {true, false}) {
            const QByteArray bytes = saveBytes(doc, indent);
            TqnvXMLDocument back;
            ASSERT_EQ(loadBytes(back, bytes), QString()) << text << '\n' << bytes.constData();
            ASSERT_EQ(back.Root()->Count(), 1) << text << '\n' << bytes.constData();
            ASSERT_EQ(back.Root()->Items(0)->Count(), 1) << text << '\n' << bytes.constData();
            EXPECT_EQ(back.Root()->Items(0)->Text().trimmed(), QString::fromUtf8(text).trimmed()) << text;
            EXPECT_EQ(saveBytes(back, indent), bytes) << text;
        }
    }
}

// A declaration that names its encoding is read in it, every attribute alike; one that names
// none keeps the old rule (a 1.0 declaration without standalone is 8-bit).
TEST(ReportXml, DeclaredEncodingIsRead)
{
    struct Case {
        QByteArray header;
        QByteArray value;
        QString read;
        bool old;
        const char *note; // part of the reader's warning, if any
    };
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"utf-8\"?>", "\xD0\x96", QStringLiteral("Ж"), false, ""},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>", "\xD0\x96", QStringLiteral("Ж"), false, ""},
        {"<?xml version='1.0' encoding = 'utf8'?>", "\xD0\x96", QStringLiteral("Ж"), false, ""},
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>", "\xC6", QStringLiteral("Ж"), false, ""},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "\xE9", QStringLiteral("é"), false, ""},
        {"<?xml version=\"1.0\"?>", "\xC6", QStringLiteral("Ж"), true, ""},
        {"<?xml version=\"1.0\" encoding=\"koi8-r\"?>", "\xD0\x96", QStringLiteral("Ж"), false,
         "the declaration names the encoding koi8-r, which this program does not read"},
    };
    for (const Case &c : cases) {
        TqnvXMLDocument doc;
        ASSERT_EQ(loadBytes(doc, c.header + "<a v=\"" + c.value + "\"/>"), QString()) << c.header.constData();
        EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("v")), c.read) << c.header.constData();
        EXPECT_EQ(doc.OldVersion(), c.old) << c.header.constData();
        ASSERT_EQ(doc.Notes().size(), *c.note ? 1u : 0u) << c.header.constData();
        if (*c.note) {
            EXPECT_FALSE(doc.Notes()[0].Error);
            EXPECT_TRUE(doc.Notes()[0].Text.contains(QLatin1String(c.note))) << doc.Notes()[0].Text.toStdString();
        }
    }
}

// An empty element whose (malformed) name ends in '/' reads back whole: the writer puts the
// element's '/' after the text, where the reader looks for it first. A tag written by hand with
// the '/' after its name still reads as an empty element without it.
TEST(ReportXml, NameEndingInSlashReadsBackWhole)
{
    for (const char *name : {"p/", "p///"}) {
        for (const char *text : {"", "x=\"1\"", "ld=\"=\"5\""}) {
            TqnvXMLDocument doc;
            doc.Root()->SetName(QString::fromUtf8(name));
            doc.Root()->SetText(QString::fromUtf8(text));
            const QByteArray bytes = saveBytes(doc, false);
            TqnvXMLDocument back;
            ASSERT_EQ(loadBytes(back, bytes), QString()) << bytes.constData();
            EXPECT_EQ(back.Root()->Name(), QString::fromUtf8(name)) << bytes.constData();
            EXPECT_EQ(back.Root()->Text(), QString::fromUtf8(text)) << bytes.constData();
        }
    }
    QString tree;
    EXPECT_EQ(loadError(kHeader + "<a><b/ x=\"1\"><c/></a>", &tree), QString());
    EXPECT_EQ(tree, QStringLiteral("a(b[x=\"1\"],c)"));
}

TEST(ReportXml, HeaderDecidesTheAttributeEncoding)
{
    TqnvXMLDocument doc;
    // A 1.0 declaration without standalone marks the old 8-bit format.
    ASSERT_EQ(loadBytes(doc, "<?xml version=\"1.0\"?><a v=\"\xE9\"/>"), QString());
    EXPECT_TRUE(doc.OldVersion());
    EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("v")), QStringLiteral("й"));
    ASSERT_EQ(loadBytes(doc, kHeader + "<a v=\"\xE9\"/>"), QString());
    EXPECT_FALSE(doc.OldVersion());
    EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("v")), QString(QChar(0xFFFD)));
    ASSERT_EQ(loadBytes(doc, "<?xml version=\"1.1\" encoding=\"utf-8\"?><a v=\"\xD0\xB9\"/>"), QString());
    EXPECT_FALSE(doc.OldVersion());
    EXPECT_EQ(doc.Root()->GetProp(QStringLiteral("v")), QStringLiteral("й"));
    // Bytes before the first '<' (a byte-order mark, blank lines) are skipped.
    ASSERT_EQ(loadBytes(doc, "\xEF\xBB\xBF\r\n\r\n" + kHeader + "<a/>"), QString());
    EXPECT_EQ(doc.Root()->Name(), QStringLiteral("a"));
}

// A format error says what is wrong and where (offsets count from the file's first byte; the
// header is 54 bytes); a file cut short loads what it holds and names the element left open.
TEST(ReportXml, ReaderStrictness)
{
    struct Case {
        QByteArray body;
        const char *error; // empty: loads
        const char *tree;
        const char *open; // the element the end of the file left open
    };
    const Case cases[] = {
        {"<a><b></a>", "Invalid file format: </a> does not close <b> at byte offset 60", "a(b)", ""},
        {"<a><b/>", "", "a(b)", "a"},                            // cut off before the end tag
        {"<a><b><c x=\"1\"/>", "", "a(b(c[x=\"1\"]))", "b"},
        {"<a><b x=\"1\"/><c/><d></d><e x=\"1\" /></a>", "", "a(b[x=\"1\"],c,d,e[x=\"1\" ])", ""},
        {"<a>text<b/>more</a>", "", "a(b)", ""},
        {"<A><b/></a>", "", "A(b)", ""},                        // end tags ignore case
        {"<!-- a -- b --><a/>", "", "a", ""},
        {"<a><!----><b/></a>", "", "a(b)", ""},
        {"<a><!-- x ---><b/> --><c/></a>", "", "a(c)", ""},   // a third dash does not end the comment
        {"<a x=\"<\"/>", "Invalid file format: '<' inside a tag at byte offset 60", "", ""},
        {"<a", "Invalid file format: the file ends inside the tag that begins at byte offset 54", "", ""},
        {"<a><!-- never closed", "Invalid file format: the file ends inside the comment that begins at byte offset 57", "a", ""},
        {"", "", "", ""},
    };
    for (const Case &c : cases) {
        QString tree, warning;
        EXPECT_EQ(loadError(kHeader + c.body, &tree, nullptr, &warning), QLatin1String(c.error)) << c.body.constData();
        EXPECT_EQ(tree, QLatin1String(c.tree)) << c.body.constData();
        if (*c.open)
            EXPECT_TRUE(warning.contains(QStringLiteral("<%1>").arg(QLatin1String(c.open)))) << warning.toStdString();
        else
            EXPECT_EQ(warning, QString()) << c.body.constData();
    }
    QString errorClass;
    EXPECT_EQ(loadError("<a/>", nullptr, &errorClass), QStringLiteral("Invalid file format: the first tag is not an XML declaration at byte offset 0"));
    EXPECT_EQ(errorClass, QStringLiteral("TqnvInvalidXMLException"));
}

// A tag written by hand over several lines reads as one written on a line: line breaks and tabs
// separate its name and attributes; inside a quoted value they stay.
TEST(ReportXml, TagsOverSeveralLines)
{
    TqnvXMLDocument doc;
    ASSERT_EQ(loadBytes(doc, kHeader + "<TqnvMemoView\n  Name=\"A\"\r\n\tText=\"one&#10;two\"\n  Note=\"a\nb\"\n/>"), QString());
    const TqnvXMLItem *item = doc.Root();
    EXPECT_EQ(item->Name(), QStringLiteral("TqnvMemoView"));
    EXPECT_EQ(item->GetProp(QStringLiteral("Name")), QStringLiteral("A"));
    EXPECT_EQ(item->GetProp(QStringLiteral("Text")), QStringLiteral("one\ntwo"));
    EXPECT_EQ(item->GetProp(QStringLiteral("Note")), QStringLiteral("a\nb"));

    // A quote inside a (malformed) name opens no value.
    ASSERT_EQ(loadBytes(doc, kHeader + "<p\" a=\"1\"\tb=\"2\"/>"), QString());
    EXPECT_EQ(doc.Root()->Text(), QStringLiteral("a=\"1\" b=\"2\""));
}

TEST(ReportXml, DeepNestingStopsWithAFormatError)
{
    QByteArray bytes = kHeader;
    for (int i = 0; i < 100000; ++i)
        bytes += "<a>";
    // The element past the limit would begin after the header and 2001 start tags.
    EXPECT_EQ(loadError(bytes), QStringLiteral("Invalid file format: elements nested deeper than 2000 levels at byte offset %1").arg(kHeader.size() + 2001 * 3));
}

TEST(ReportXml, TagsAcrossTheBufferAndStreamPosition)
{
    QByteArray bytes = kHeader + "<a>";
    while (bytes.size() < 4090)
        bytes += "<p/>";
    const QByteArray longValue(10000, 'v');
    bytes += "<b text=\"straddle\"/><c v=\"" + longValue + "\"/></a>";
    const qsizetype firstEnd = bytes.size();
    bytes += kHeader + "<second/>";
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TqnvXMLDocument doc;
    doc.LoadFromStream(buf);
    const TqnvXMLItem *root = doc.Root();
    EXPECT_EQ(root->Items(root->Count() - 2)->GetProp(QStringLiteral("text")), QStringLiteral("straddle"));
    EXPECT_EQ(root->Items(root->Count() - 1)->GetProp(QStringLiteral("v")).size(), 10000);
    // The stream stands right after the last byte consumed, so a second document follows.
    EXPECT_EQ(buf.pos(), firstEnd);
    TqnvXMLDocument second;
    second.LoadFromStream(buf);
    EXPECT_EQ(second.Root()->Name(), QStringLiteral("second"));
}

// Readers take a buffer left by readers before them: two alive at once never share one, so
// that documents read side by side (a page read back while another is read) stay apart.
TEST(ReportXml, ReadersAliveTogetherKeepTheirOwnBuffers)
{
    const auto document = [](char fill) {
        QByteArray bytes = kHeader + "<r>";
        for (int i = 0; bytes.size() < 3 * 4096; ++i)
            bytes += "<e v=\"" + QByteArray(40, fill) + QByteArray::number(i) + "\"/>";
        return bytes + "</r>";
    };
    QByteArray first = document('a'), second = document('b');
    QBuffer firstStream(&first), secondStream(&second);
    firstStream.open(QIODevice::ReadOnly);
    secondStream.open(QIODevice::ReadOnly);
    TqnvXMLItem firstRoot, secondRoot;
    {
        TqnvXMLReader early(firstStream);
        {
            QByteArray other = document('c');
            QBuffer otherStream(&other);
            otherStream.open(QIODevice::ReadOnly);
            TqnvXMLReader done(otherStream);
            done.ReadHeader();
        }
        TqnvXMLReader late(secondStream);
        early.ReadHeader();
        late.ReadHeader();
        early.ReadRootItem(&firstRoot);
        late.ReadRootItem(&secondRoot);
    }
    ASSERT_GT(firstRoot.Count(), 100);
    ASSERT_EQ(firstRoot.Count(), secondRoot.Count());
    for (int i = 0; i < firstRoot.Count(); ++i) {
        EXPECT_EQ(firstRoot.Items(i)->GetProp(QStringLiteral("v")), QString(40, u'a') + QString::number(i));
        EXPECT_EQ(secondRoot.Items(i)->GetProp(QStringLiteral("v")), QString(40, u'b') + QString::number(i));
    }
}

TEST(ReportXml, AttributeLookup)
{
    TqnvXMLItem item;
    item.SetText(QStringLiteral("xLeft=\"1\" Left=\"2\" Top = \"3\" Straße=\"ß\" Width=\"4\""));
    EXPECT_EQ(item.GetProp(QStringLiteral("left")), QStringLiteral("2"));
    EXPECT_EQ(item.GetProp(QStringLiteral("XLEFT")), QStringLiteral("1"));
    EXPECT_FALSE(item.PropExists(QStringLiteral("Top")));   // blanks around '='
    EXPECT_FALSE(item.PropExists(QStringLiteral("eft")));   // only the tail of a name
    // Positions stay right after a character whose upper case is longer.
    item.SetProp(QStringLiteral("Width"), QStringLiteral("5"));
    EXPECT_EQ(item.Text(), QStringLiteral("xLeft=\"1\" Left=\"2\" Top = \"3\" Straße=\"ß\" Width=\"5\""));
    item.DeleteProp(QStringLiteral("left"));
    EXPECT_EQ(item.Text(), QStringLiteral("xLeft=\"1\" Top = \"3\" Straße=\"ß\" Width=\"5\""));
    item.SetProp(QStringLiteral("New"), QStringLiteral("a<b"));
    EXPECT_EQ(item.Text(), QStringLiteral("xLeft=\"1\" Top = \"3\" Straße=\"ß\" Width=\"5\" New=\"a&#60;b\""));

    TqnvXMLItem empty;
    empty.SetProp(QStringLiteral("Name"), QStringLiteral("a<b"));
    EXPECT_EQ(empty.Text(), QStringLiteral("Name=\"a&#60;b\""));
    // A replaced attribute takes the caller's spelling and keeps its place; a name glued to the
    // previous value is no attribute name.
    empty.SetText(QStringLiteral("a=\"1\" b=\"2\" c=\"3\"d=\"4\""));
    empty.SetProp(QStringLiteral("B"), QStringLiteral("5"));
    EXPECT_EQ(empty.Text(), QStringLiteral("a=\"1\" B=\"5\" c=\"3\"d=\"4\""));
    EXPECT_FALSE(empty.PropExists(QStringLiteral("d")));
}

TEST(ReportXml, EscapesBothWays)
{
    struct Case {
        QString plain;
        QString escaped;
    };
    const Case cases[] = {
        {QStringLiteral("a\"b"), QStringLiteral("a&#34;b")},
        {QStringLiteral("&quot;"), QStringLiteral("&#34;")},
        {QStringLiteral("<&>\r\n"), QStringLiteral("&#60;&#38;&#62;&#13;&#10;")},
        {QStringLiteral("Ж\tx"), QStringLiteral("Ж\tx")},
        {QString(QChar(0)) + QStringLiteral("x"), QStringLiteral("&#0;x")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EscapeXmlText(c.plain), c.escaped) << c.plain;
    // NUL: a reference below 32 characters, a blank from 32 on.
    EXPECT_EQ(EscapeXmlText(QString(30, QLatin1Char('a')) + QChar(0)), QString(30, QLatin1Char('a')) + QStringLiteral("&#0;"));
    EXPECT_EQ(EscapeXmlText(QString(31, QLatin1Char('a')) + QChar(0)), QString(31, QLatin1Char('a')) + QLatin1Char(' '));

    const Case unescapes[] = {
        {QStringLiteral("xAy\"<>&"), QStringLiteral("x&#65;y&quot;&lt;&gt;&amp;")},
        {QStringLiteral("a&b &c"), QStringLiteral("a&b &c")},
        {QStringLiteral("&#38;#34;"), QStringLiteral("&#38;#38;#34;")},   // decoded once only
        {QStringLiteral("a&#65"), QStringLiteral("a&#65")},               // no ';': kept
        {QStringLiteral("&"), QStringLiteral("&")},
        {QString::fromUcs4(U"\U0001F600"), QStringLiteral("&#128512;")}, // a surrogate pair
        {QString::fromUcs4(U"М'\U0001F600"), QStringLiteral("&#x41C;&#x27;&#x1f600;")}, // hexadecimal, either case
        {QStringLiteral("it's 'a'"), QStringLiteral("it&apos;s &apos;a&#39;")},
        {QStringLiteral("A"), QStringLiteral("&#0000065;")},                                  // leading zeros
        {QString(QChar(0xFFFD)), QStringLiteral("&#55296;")},             // never a lone surrogate
    };
    for (const Case &c : unescapes)
        EXPECT_EQ(UnescapeXmlText(c.escaped), c.plain) << c.escaped;
    for (const char *bad : {"&#6x5;", "&#-1;", "&#1114112;", "&#99999999999;", "&#;5;", "&#x;", "&#xZZ;", "&#X41;", "&#x110000;", "&# 65;"}) {
        try {
            UnescapeXmlText(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EConvertError")) << bad;
        }
        // A template's text keeps such a reference as written, and the rest of it.
        QString first;
        const QString written = QString::fromLatin1(bad);
        EXPECT_EQ(UnescapeXmlTextKeeping(QStringLiteral("a%1b&#65;%1").arg(written), first), QStringLiteral("a%1bA%1").arg(written)) << bad;
        EXPECT_EQ(first, written);
    }
    QString none;
    EXPECT_EQ(UnescapeXmlTextKeeping(QStringLiteral("&#65;&quot;&#x42;"), none), QStringLiteral("A\"B"));
    EXPECT_TRUE(none.isEmpty());
}

// The attribute text built in place must be the escaped text, encoded as the writer encodes a
// whole element's text (stateless UTF-8) or kept as UTF-16, for every kind of character.
TEST(ReportXml, TextBuiltInPlaceMatchesEscapeAndEncoding)
{
    const QChar high(char16_t(0xD83D)), low(char16_t(0xDE00));
    const QString texts[] = {
        QString(),
        QStringLiteral("plain text 123"),
        QStringLiteral("a\"b&c<d>e"),
        QStringLiteral("&quot;x&quot"),
        QStringLiteral("&&quot;&"),
        QStringLiteral("line\r\nnext\n"),
        QStringLiteral("\t\x01\x1f\x7f"),
        QString(QChar(0)) + QStringLiteral("x"),
        QString(31, QLatin1Char('a')) + QChar(0),
        QString(30, QLatin1Char('a')) + QChar(0),
        QStringLiteral("Жж ü € 中"),
        QStringLiteral("<Ж>\"€&"),
        QString::fromUcs4(U"\U0001F600 and \U0001F601"),
        QStringLiteral("a") + high + QStringLiteral("<b"),
        QStringLiteral("a") + low + high,
        QString(high),
        QStringLiteral("x") + high + QLatin1Char('"') + low,
    };
    const auto utf8 = [](const QString &text) {
        QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
        return QByteArray(encoder.encode(text));
    };
    // Plain runs are copied several units at a time: each kind of unit that ends such a run, at
    // every place of runs a little shorter and longer than a few such blocks. Among them units
    // beyond ASCII whose low byte is one that is escaped, and the last and first units either side
    // of ASCII.
    std::vector<QString> all(std::begin(texts), std::end(texts));
    const char16_t stoppers[] = {u'"', u'&', u'<', u'>', u'\n', u'\r', 0, 0x7F, 0x80, 0x122, 0xFF3C, 0x426, 0xD83D};
    for (const int length : {1, 7, 8, 9, 15, 16, 17, 33})
        for (int at = 0; at < length; ++at)
            for (const char16_t stopper : stoppers) {
                QString text(length, QLatin1Char('a'));
                text[at] = QChar(stopper);
                all.push_back(text);
            }
    for (const QString &text : all) {
        const QString escaped = EscapeXmlText(text);
        TqnvXMLText<char> bytes;
        TqnvXMLText<char16_t> units;
        // After a piece already there, as inside an element's text.
        bytes.append(std::string_view(" v=\""));
        units.append(std::string_view(" v=\""));
        bytes.appendEscaped(text);
        units.appendEscaped(text);
        EXPECT_EQ(QByteArray(bytes.data(), bytes.size()), utf8(QStringLiteral(" v=\"") + escaped)) << text;
        EXPECT_EQ(units.toString(), QStringLiteral(" v=\"") + escaped) << text;
        EXPECT_EQ(bytes.toString(), QString::fromUtf8(utf8(QStringLiteral(" v=\"") + escaped))) << text;

        // As it stands: the same encoding without escapes.
        TqnvXMLText<char> plain;
        plain.append(QStringView(text));
        EXPECT_EQ(QByteArray(plain.data(), plain.size()), utf8(text)) << text;
    }
}

// A text grows past its first room and can be cut back and built on again.
TEST(ReportXml, TextBuiltInPlaceGrowsAndTruncates)
{
    TqnvXMLText<char> text;
    QByteArray expected;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray piece = QByteArray::number(i) + ' ';
        text.append(std::string_view(piece.constData(), size_t(piece.size())));
        expected += piece;
    }
    ASSERT_EQ(QByteArray(text.data(), text.size()), expected);
    // Pieces of every length up to and past those copied as two blocks, each its own bytes.
    const QByteArray pattern("abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGH");
    for (qsizetype n = 0; n <= pattern.size(); ++n) {
        text.append(std::string_view(pattern.constData(), size_t(n)));
        expected += pattern.first(n);
    }
    ASSERT_EQ(QByteArray(text.data(), text.size()), expected);
    text.truncate(3);
    text.append(QStringView(u"Ж"));
    EXPECT_EQ(QByteArray(text.data(), text.size()), QByteArray("0 1") + QByteArray("\xd0\x96"));
    text.truncate(-1);
    EXPECT_TRUE(text.isEmpty());
    text.truncate(10);
    EXPECT_TRUE(text.isEmpty());
}

TEST(ReportXml, PartialLoadingAndUnloading)
{
    const QByteArray text = kHeader + "\r\n<r>\r\n  <p n=\"1\" ld=\"0\">\r\n    <v a=\"x\"/>\r\n  </p>\r\n  <p ld=\"0\">\r\n"
                                      "    <v/>\r\n  </p>\r\n  <q/>\r\n</r>\r\n";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pages.xml"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();

    TqnvXMLDocument doc;
    doc.LoadFromFile(path);
    TqnvXMLItem *p1 = doc.Root()->Items(0);
    TqnvXMLItem *p2 = doc.Root()->Items(1);
    EXPECT_TRUE(p1->Unloadable());
    EXPECT_FALSE(p1->Loaded());
    EXPECT_EQ(p1->Count(), 0);
    EXPECT_EQ(p1->Text(), QStringLiteral("n=\"1\""));
    EXPECT_EQ(p2->Text(), QString());
    // Saving reads the unloaded subtrees back; the flag is written again.
    EXPECT_EQ(saveBytes(doc, true), text);
    EXPECT_FALSE(p1->Loaded());

    doc.LoadItem(p1);
    EXPECT_TRUE(p1->Loaded());
    EXPECT_EQ(outline(p1), QStringLiteral("p[n=\"1\"](v[a=\"x\"])"));

    // Unloading moves the subtree to the unload file; the document's bytes stay the same.
    doc.SetTempDir(dir.path());
    doc.UnloadItem(p1);
    EXPECT_FALSE(p1->Loaded());
    EXPECT_EQ(p1->Count(), 0);
    EXPECT_TRUE(doc.TempFile().startsWith(dir.path()));
    EXPECT_EQ(saveBytes(doc, true), text);
    doc.LoadItem(p1);
    doc.LoadItem(p2);
    EXPECT_EQ(outline(doc.Root()), QStringLiteral("r(p[n=\"1\"](v[a=\"x\"]),p(v),q)"));

    // SaveToFile goes through a save file and reloads partially.
    doc.SetAutoIndent(true);
    doc.SaveToFile(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text);
    f.close();
    EXPECT_FALSE(doc.Root()->Items(0)->Loaded());
    EXPECT_THROW(doc.SaveToFile(dir.filePath(QStringLiteral("missing/x.xml"))), Exception);

    // An unloadable element without children is written self-closed; read partially it is
    // unloadable again and its flag does not stay in its text (it would be written twice).
    TqnvXMLDocument empty;
    auto stream = std::make_unique<QBuffer>();
    stream->setData(kHeader + "<r><e x=\"1\" ld=\"0\"/></r>");
    stream->open(QIODevice::ReadOnly);
    empty.LoadFromStream(std::move(stream), true);
    EXPECT_TRUE(empty.Root()->Items(0)->Unloadable());
    EXPECT_EQ(empty.Root()->Items(0)->Text(), QStringLiteral("x=\"1\""));
    EXPECT_EQ(saveBytes(empty, false), kHeader + "<r><e x=\"1\" ld=\"0\"/></r>");
}

// Names read before are shared by later elements: names alike in length and ends stay apart.
// The partial-load flag is found in any letter case, only as an attribute of its own.
TEST(ReportXml, NamesAndTheUnloadFlagAsRead)
{
    QString tree;
    ASSERT_EQ(loadError(kHeader + "<r><abc/><axc/><abc/><abd/><a/><ab x=\"1\"/><axc/></r>", &tree), QString());
    EXPECT_EQ(tree, QStringLiteral("r(abc,axc,abc,abd,a,ab[x=\"1\"],axc)"));

    const struct {
        const char *element;
        bool unloadable;
        const char *text;
    } cases[] = {
        {"<e a=\"0\"/>", false, "a=\"0\""},
        {"<e old=\"0\"/>", false, "old=\"0\""},
        {"<e a=\"ld=\"0\"/>", false, "a=\"ld=\"0\""},
        {"<e LD=\"0\" a=\"1\"/>", true, " a=\"1\""},
        {"<e a=\"1\" lD=\"0\"/>", true, "a=\"1\""},
        {"<e a=\"1\" ld=\"0\"><c/></e>", true, "a=\"1\""},
        {"<e a=\"1\" ld=\"0\"b=\"2\"/>", true, "a=\"1\" b=\"2\""},
        {"<e a=\"1\"/>", false, "a=\"1\""},
    };
    for (const auto &c : cases) {
        TqnvXMLDocument doc;
        auto stream = std::make_unique<QBuffer>();
        stream->setData(kHeader + "<r>" + c.element + "</r>");
        stream->open(QIODevice::ReadOnly);
        doc.LoadFromStream(std::move(stream), true);
        ASSERT_EQ(doc.Root()->Count(), 1) << c.element;
        EXPECT_EQ(doc.Root()->Items(0)->Unloadable(), c.unloadable) << c.element;
        EXPECT_EQ(doc.Root()->Items(0)->Text(), QString::fromUtf8(c.text)) << c.element;
    }
}

// A damaged tag read partially, saved and read again gives the same elements: where its flag
// stood, or a quote in its name, no longer decides how the attributes next to it read.
TEST(ReportXml, DamagedTagsReadTheSameOnceSaved)
{
    const auto loadPartially = [](TqnvXMLDocument &doc, const QByteArray &bytes) {
        auto stream = std::make_unique<QBuffer>();
        stream->setData(bytes);
        stream->open(QIODevice::ReadOnly);
        doc.LoadFromStream(std::move(stream), true);
    };
    for (const char *element : {"<e / ld=\"0\"v='x'/>", "<e / ld=\"0\" ='x'/>", "<e / ld=\"0\"='x'><c/></e>", "<e / ld=\"0\"ld=\"0\"='x'/>",
                                "<e a='1' ld=\"0\"b='2'/>", "<p\" a=\"1\"\tb='2'/>"}) {
        TqnvXMLDocument doc;
        loadPartially(doc, kHeader + "<r>" + element + "</r>");
        ASSERT_EQ(doc.Root()->Count(), 1) << element;
        TqnvXMLDocument again;
        loadPartially(again, saveBytes(doc, false));
        ASSERT_EQ(again.Root()->Count(), 1) << element;
        const XmlItem *first = doc.Root()->Items(0), *second = again.Root()->Items(0);
        EXPECT_EQ(second->Name(), first->Name()) << element;
        EXPECT_EQ(second->Text().trimmed(), first->Text().trimmed()) << element;
        EXPECT_EQ(second->Unloadable(), first->Unloadable()) << element;
    }
}

TEST(ReportXml, VariantToXmlText)
{
    resetFormatSettings();
    EXPECT_EQ(VariantToXmlText(QVariant(-12)), QStringLiteral("-12"));
    EXPECT_EQ(VariantToXmlText(QVariant::fromValue<uchar>(200)), QStringLiteral("200"));
    EXPECT_EQ(VariantToXmlText(QVariant(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(VariantToXmlText(QVariant(true)), QStringLiteral("1"));
    EXPECT_EQ(VariantToXmlText(QVariant(false)), QStringLiteral("0"));
    EXPECT_EQ(VariantToXmlText(QVariant(QStringLiteral("a\"b"))), QStringLiteral("a&#34;b"));
    EXPECT_EQ(VariantToXmlText(QVariant(QDate(2023, 3, 15))), QStringLiteral("15.03.2023"));
    EXPECT_EQ(VariantToXmlText(QVariant(qint64(5))), QString());
    EXPECT_EQ(VariantToXmlText(QVariant(5u)), QString());
    EXPECT_EQ(VariantToXmlText(QVariant()), QString());
}

// Independent readers and writers agree with ours: ElementTree and xmllint.
// Tags as XML writes them and mistakes in them: what xmllint accepts is read as ElementTree reads
// it, without a note; what this layer reads only as written before (a text between tags, which it
// drops) or cannot read as written is noted, a warning or an error, at the tag.
TEST(ReportXml, ReadsTagsAsXmlAndNotesWhatItCannot)
{
    QTemporaryDir dir;
    const QString oracle = QStringLiteral(TARMIN_CORE_ORACLE "/etree_attrs.py");
    struct Case {
        QByteArray body;
        bool wellFormed;
        const char *note; // "error: ..." or "warning: ..." (part of the text); empty: none
    };
    const Case cases[] = {
        {"<a v=\"x > y\" w=\"1\"><b z=\">\"/></a>", true, ""},
        {"<a v='single \"quoted\"' w=\"2\" x='it&apos;s'/>", true, ""},
        {"<a v=\"&#x41C;&apos;&#39;&quot;\"/>", true, ""},
        {"<a>\n  <b/>\n</a>", true, ""},
        {"<a>loose text<b/></a>", true, "warning: the text \"loose text\" between tags is not read"},
        {"<a v=\"open/>\n<b/>", false, "warning: a: the value of v has no closing quote; it is read up to the end of the tag"},
        {"<a v=\"1\"\" w=\"2\"/>", false, "error: a: \"\"\" stands where an attribute (name=\"value\") should"},
        {"<a v=\"1\"w='2'/>", false, "warning: a: no blank between the value of v and w"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body.constData());
        const QString file = dir.filePath(QStringLiteral("case.xml"));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(kHeader + "\n" + c.body);
        f.close();
        EXPECT_EQ(runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}).code == 0, c.wellFormed);
        TqnvXMLDocument doc;
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        doc.LoadFromStream(f);
        QStringList notes;
        for (const XmlNote &n : doc.Notes())
            notes << (n.Error ? QStringLiteral("error: ") : QStringLiteral("warning: ")) + n.Text;
        if (*c.note) {
            ASSERT_EQ(notes.size(), 1) << notes.join(u'\n').toStdString();
            EXPECT_TRUE(notes[0].startsWith(QString::fromUtf8(c.note))) << notes[0].toStdString();
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.join(u'\n').toStdString();
        }
        if (!c.wellFormed)
            continue;
        const ProcessResult theirs = runProcess(QStringLiteral("python3"), {oracle, QStringLiteral("attrs"), file});
        const ProcessResult ours = runProcess(tarminReport(), {QStringLiteral("xml"), QStringLiteral("attrs"), file});
        EXPECT_EQ(QString::fromUtf8(ours.out), QString::fromUtf8(theirs.out));
    }
}

TEST(ReportXml, AgreesWithElementTreeAndXmllint)
{
    QTemporaryDir dir;
    const QString oracle = QStringLiteral(TARMIN_CORE_ORACLE "/etree_attrs.py");
    for (int seed = 1; seed <= 3; ++seed) {
        // ElementTree writes, we read.
        const ProcessResult gen = runProcess(QStringLiteral("python3"), {oracle, QStringLiteral("generate"), QString::number(seed)});
        ASSERT_EQ(gen.code, 0) << gen.err.constData();
        const QString written = dir.filePath(QStringLiteral("etree%1.xml").arg(seed));
        QFile f(written);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gen.out);
        f.close();
        const ProcessResult theirs = runProcess(QStringLiteral("python3"), {oracle, QStringLiteral("attrs"), written});
        const ProcessResult ours = runProcess(tarminReport(), {QStringLiteral("xml"), QStringLiteral("attrs"), written});
        ASSERT_EQ(ours.code, 0) << ours.err.constData();
        EXPECT_EQ(QString::fromUtf8(ours.out), QString::fromUtf8(theirs.out)) << seed;

        // We write, xmllint accepts and ElementTree reads the same attributes.
        const QString ourCopy = dir.filePath(QStringLiteral("ours%1.xml").arg(seed));
        ASSERT_EQ(runProcess(tarminReport(), {QStringLiteral("xml"), QStringLiteral("roundtrip"), written, ourCopy}).code, 0);
        const ProcessResult lint = runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), ourCopy});
        EXPECT_EQ(lint.code, 0) << lint.err.constData();
        const ProcessResult again = runProcess(QStringLiteral("python3"), {oracle, QStringLiteral("attrs"), ourCopy});
        EXPECT_EQ(QString::fromUtf8(again.out), QString::fromUtf8(theirs.out)) << seed;
    }
}
