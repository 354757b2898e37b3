/*
 * Exercises the script library's XML element tree together with its document reader, writer and
 * text escaping. Reading and writing mostly go through memory buffers: load() turns a thrown error
 * into text and save() collects the bytes written. Trees are compared as a one-line outline, so
 * that a single string shows names, raw attribute texts, nesting and order. Other tests work on
 * elements directly, moving, copying and deleting them, and making them on several threads at
 * once. The tests share no documents or elements, so they can run in any order.
 */
#include "common/exception.h"
#include "front_support.h"
#include "script/vp_xml.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace tarmin::script;

namespace {

// Loads bytes into a fresh document; returns the error text, empty on success.
QString load(TvpXMLDocument &doc, const QByteArray &bytes)
{
    // QBuffer needs a byte array it may change, and one that outlives it, so the const argument is
    // copied into a local declared before the buffer.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    try {
        doc.LoadFromStream(buf);
    } catch (const tarmin::Exception &e) {
        return e.message();
    }
    return QString();
}

QByteArray save(const TvpXMLDocument &doc)
{
    QByteArray out;
    QBuffer buf(&out);
    buf.open(QIODevice::WriteOnly);
    doc.SaveToStream(buf);
    return out;
}

// The tree as a compact outline: name[text](children...).
QString outline(const TvpXMLItem *item)
{
    // Text() is the tag's raw attribute text, not the characters between tags, so <d x="1" />
    // comes out as d[x="1" ] with its trailing blank kept.
    QString s = item->Name();
    if (!item->Text().isEmpty())
        s += QLatin1Char('[') + item->Text() + QLatin1Char(']');
    if (item->Count()) {
        s += QLatin1Char('(');
        for (int i = 0; i < item->Count(); ++i)
            s += (i ? QStringLiteral(",") : QString()) + outline(item->GetItems(i));
        s += QLatin1Char(')');
    }
    return s;
}

} // namespace

TEST(FrontXml, ReadsDocuments)
{
    struct Case {
        const char *input;
        const char *outline; // or the error text
    };
    // Between them the cases fix how lenient the reader is. The <?xml declaration is required, and
    // text between tags is dropped. A closing tag may differ in case, and the opening tag's
    // spelling is kept. Input may end with elements still open, but not inside a tag or a comment.
    // In the "--->" case the comment does not end at its first "-->" because a third dash comes
    // before it; it runs on to the later one, so <b/> is swallowed and only c remains.
    const Case cases[] = {
        {"<?xml version=\"1.0\"?><a><b/><c x=\"1\"/><d x=\"1\" /><e></e></a>", "a(b,c[x=\"1\"],d[x=\"1\" ],e)"},
        {"\xEF\xBB\xBF<?xml?>\r\n<a>text<b>more</b>\r\n</a>", "a(b)"},
        {"<?xml?><A><b></B></a>", "A(b)"},
        {"<?xml?><a><b></c></a>", "Invalid file format"},
        {"<?xml?><a><b x=\"<\"/></a>", "Invalid file format"},
        {"<?xml?><a><b", "Invalid file format"},
        {"<?xml?><a><!-- x", "Invalid file format"},
        {"<a></a>", "Invalid file format"},
        {"<?xml?><a><b><c/>", "a(b(c))"},
        {"<?xml?><!-- <x> --><a><!-- c --><b/><!-- d --></a>", "a(b)"},
        {"<?xml?><a><!-- x --->-><b/>--><c/></a>", "a(c)"},
        // A tab, like a line break, separates a tag's name from its attributes.
        {"<?xml?><a><b\tx=\"1\"/></a>", "a(b[x=\"1\"])"},
        {"<?xml?><a></a>trailing <junk", "a"},
    };
    for (const Case &c : cases) {
        TvpXMLDocument doc;
        const QString err = load(doc, QByteArray(c.input));
        // A case that fails where a tree was expected shows the error text in the report, and one
        // that loads where an error was expected shows its outline.
        const QString got = err.isEmpty() ? outline(doc.Root()) : err;
        EXPECT_EQ(got, QString::fromUtf8(c.outline)) << c.input;
    }
}

TEST(FrontXml, KeepsWhatWasReadBeforeAnError)
{
    TvpXMLDocument doc;
    EXPECT_EQ(load(doc, "<?xml?><a><b/><c><d/></x>"), QStringLiteral("Invalid file format"));
    // The closing </x> does not match the open c. Loading throws, but nothing is rolled back: the
    // finished b and the half-read c with its d stay in the tree.
    EXPECT_EQ(outline(doc.Root()), QStringLiteral("a(b,c(d))"));
}

TEST(FrontXml, TagAcrossBufferBoundaryAndLongTags)
{
    // The attribute of <b> straddles the 4096-byte read buffer, and one tag is longer than it.
    const QByteArray head = "<?xml version=\"1.0\"?><a>";
    const QByteArray pad = "<p/>";
    // The head is 24 bytes and each pad 4, so the loop stops after 1017 pads at 4092 bytes. The
    // first buffer then ends with "<b t" and the rest of the tag comes with the next read.
    // Changing the head or the pad moves this split.
    QByteArray bytes = head;
    while (bytes.size() < 4090)
        bytes += pad;
    const QByteArray longValue(9000, 'v');
    bytes += "<b text=\"" + QByteArray("straddle") + "\"/><c v=\"" + longValue + "\"/></a>";
    TvpXMLDocument doc;
    ASSERT_EQ(load(doc, bytes), QString());
    TvpXMLItem *root = doc.Root();
    // The two elements of interest are found by counting back from the end, so the number of pads
    // does not matter; stopping here keeps those indexes from going below zero.
    ASSERT_GE(root->Count(), 3);
    EXPECT_EQ(root->GetItems(root->Count() - 2)->GetProp("text"), QStringLiteral("straddle"));
    EXPECT_EQ(root->GetItems(root->Count() - 1)->GetProp("v").size(), 9000);
}

TEST(FrontXml, StreamLeftAfterRootElement)
{
    QByteArray bytes = "<?xml?><a><b/></a>rest";
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    TvpXMLDocument doc;
    // The stream is read directly, not through load(), because its position afterwards is what
    // counts. It must stand at 18, just after </a>, even though the whole input fits in one read
    // buffer, so that a caller can go on reading what follows the document.
    doc.LoadFromStream(buf);
    EXPECT_EQ(buf.pos(), bytes.indexOf("rest"));
}

TEST(FrontXml, AttributeSearchAndUpdate)
{
    TvpXMLItem item;
    // SetText takes the attributes as they would stand in the tag, still escaped; GetProp ignores
    // the case of names and decodes the value. A value in single quotes does not count as an
    // attribute.
    item.SetText(QStringLiteral("TEXT=\"a&#34;b\" err=\"err5\" single='x'"));
    EXPECT_EQ(item.GetProp("text"), QStringLiteral("a\"b"));
    EXPECT_EQ(item.GetProp("ERR"), QStringLiteral("err5"));
    EXPECT_EQ(item.GetProp("single"), QString());
    EXPECT_FALSE(item.PropExists("single"));
    EXPECT_FALSE(item.PropExists("ext")); // a name must match whole, not as a suffix
    // Lookup accepts only a blank before an attribute's name. After a tab or a line break the name
    // is not found, although a tab does end the tag's name when a document is read.
    TvpXMLItem tabbed;
    tabbed.SetText(QStringLiteral("a=\"1\"\tb=\"2\"\nc=\"3\""));
    EXPECT_EQ(tabbed.GetProp("a"), QStringLiteral("1"));
    EXPECT_FALSE(tabbed.PropExists("b"));
    EXPECT_FALSE(tabbed.PropExists("c"));

    // An attribute already there is replaced in place, under the caller's spelling of the name and
    // with the value escaped, and its neighbours stay untouched. A new one goes to the end after a
    // blank, or without one when the text is empty.
    item.SetProp("Text", QStringLiteral("<\"q\">"));
    EXPECT_EQ(item.Text(), QStringLiteral("Text=\"&#60;&#34;q&#34;&#62;\" err=\"err5\" single='x'"));
    EXPECT_EQ(item.GetProp("text"), QStringLiteral("<\"q\">"));
    item.SetProp("new", QStringLiteral("1"));
    EXPECT_TRUE(item.Text().endsWith(QStringLiteral("single='x' new=\"1\"")));

    TvpXMLItem empty;
    empty.SetProp("a", "1");
    EXPECT_EQ(empty.Text(), QStringLiteral("a=\"1\""));
}

// The interpreter's own attribute lookup answers as the shared tree's for every text: names in
// any case, names inside values or as suffixes, runs of blanks, texts cut short, long names, and
// letters outside ASCII that fold to an ASCII one (long s, Kelvin sign).
TEST(FrontXml, AttributeLookupMatchesTheSharedTree)
{
    const QString texts[] = {
        QStringLiteral("pos=\"1:2\" text=\"a\""),
        QStringLiteral("text=\"x pos=\" pos=\"3:4\""),
        QStringLiteral("xpos=\"1\" POS=\"2\""),
        QStringLiteral("text=\"\u043f\u0440\u0438 pos=\" pos=\"5\""),
        QStringLiteral("po\u017F=\"long s\" pos=\"6\""),
        QStringLiteral("\u017Fize=\"7\""),
        QStringLiteral("\u212Aind=\"8\" kind=\"9\""),
        QStringLiteral("pos=\""),
        QStringLiteral("pos="),
        QStringLiteral("a=\"&#34;q&#34;\" pos=\"10\" a=\"late\""),
        QStringLiteral("  pos=\"11\""),
        QStringLiteral("text=\"a  b\"   POS=\"12\" "),
        QStringLiteral(" "),
        QStringLiteral("a=\"1\" pos"),
        QStringLiteral("x=\"1\" averyveryverylongattributenamepastthirtytwo=\"13\""),
        QString(),
    };
    const QString names[] = {QStringLiteral("pos"), QStringLiteral("POS"), QStringLiteral("text"), QStringLiteral("size"),
                             QStringLiteral("kind"), QStringLiteral("a"), QStringLiteral("po\u017F"),
                             QStringLiteral("AveryveryverylongattributenamepastthirtyTWO")};
    for (const QString &text : texts) {
        TvpXMLItem item;
        item.SetText(text);
        // Both lookups read the same element. The test compares their answers and writes down no
        // expected values, so it shows that the two agree over 16 texts and 8 names, not which
        // answer is right.
        const tarmin::XmlItem &shared = item;
        for (const QString &name : names)
            EXPECT_EQ(item.GetProp(name), shared.GetProp(name)) << text.toStdString() << " / " << name.toStdString();
    }
}

TEST(FrontXml, EscapesRoundTrip)
{
    const QString samples[] = {
        QStringLiteral("plain"), QStringLiteral("a<b>c\"d\r\ne"), QStringLiteral("&amp; &lt; & &"),
        QStringLiteral("Привет, мир"), QStringLiteral("&quot;x"), QString(),
    };
    for (const QString &s : samples) {
        const QString enc = EncodeXMLText(s);
        EXPECT_FALSE(enc.contains(QLatin1Char('"')) || enc.contains(QLatin1Char('<')) || enc.contains(QLatin1Char('>')));
        // "&quot;" encodes to the same as a quote, so it decodes to one.
        EXPECT_EQ(DecodeXMLText(enc), QString(s).replace(QStringLiteral("&quot;"), QStringLiteral("\""))) << s;
    }
    // Numeric references and &quot; are decoded, while &lt; is left as it stands.
    EXPECT_EQ(DecodeXMLText(QStringLiteral("x&#65;y&quot;&lt;&#1055;")), QStringLiteral("xAy\"&lt;П"));
    EXPECT_EQ(DecodeXMLText(QStringLiteral("a&#65")), QStringLiteral("a&#65")); // no semicolon
    // Decoding makes a single pass: &#38; becomes an ampersand, and the "&#65;" this forms is not
    // decoded again.
    EXPECT_EQ(DecodeXMLText(QStringLiteral("&#38;#65;")), QStringLiteral("&#65;"));
    // A character that is no digit, a number past 65535, the highest 16-bit code unit, and a
    // negative number each raise an error instead of being left as text.
    for (const char *bad : {"&#6x5;", "&#70000;", "&#-1;"}) {
        try {
            DecodeXMLText(QString::fromLatin1(bad));
            ADD_FAILURE() << bad;
        } catch (const tarmin::Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EConvertError")) << bad;
        }
    }
}

TEST(FrontXml, WriterBytes)
{
    TvpXMLDocument doc;
    TvpXMLItem *root = doc.Root();
    root->SetName("program");
    TvpXMLItem *a = root->Add();
    a->SetName("a");
    a->SetProp("text", "x\"y");
    a->Add()->SetName("b");
    TvpXMLItem *c = root->Add();
    c->SetName("c");
    // The leading blank is deliberate: the writer must not add a second one between the name and
    // the attributes.
    c->SetText(" lead=\"1\"");
    EXPECT_EQ(save(doc), QByteArray("<?xml version=\"1.0\"?><program><a text=\"x&#34;y\"><b/></a><c lead=\"1\"/></program>"));
    doc.SetAutoIndent(true);
    EXPECT_EQ(save(doc), QByteArray("<?xml version=\"1.0\"?>\r\n<program>\r\n  <a text=\"x&#34;y\">\r\n    <b/>\r\n"
                                    "  </a>\r\n  <c lead=\"1\"/>\r\n</program>\r\n"));

    // What is written reads back to the same tree, including non-ASCII text and a long body.
    c->SetText(QStringLiteral("lead=\"1\""));
    // The 500 elements make the output much longer than one 4096-byte read buffer, so reading back
    // crosses several refills with non-ASCII values in between.
    for (int i = 0; i < 500; ++i) {
        TvpXMLItem *item = root->Add();
        item->SetName("i");
        item->SetProp("v", QStringLiteral("значение %1").arg(i));
    }
    TvpXMLDocument back;
    // Indenting is still on, so this also checks that the line breaks and blanks between tags add
    // nothing to the tree that is read.
    ASSERT_EQ(load(back, save(doc)), QString());
    EXPECT_EQ(outline(back.Root()), outline(doc.Root()));
}

TEST(FrontXml, TreeOperations)
{
    TvpXMLItem root;
    root.SetName("r");
    // FindItem adds a child of that name when there is none, whereas Find only reports an index or
    // -1. Both ignore case, so the later search for "x" returns this same element and adds no
    // second one.
    TvpXMLItem *x = root.FindItem("X");
    EXPECT_EQ(root.Count(), 1);
    EXPECT_EQ(root.Find("x"), 0);
    EXPECT_EQ(root.Find("y"), -1);
    EXPECT_EQ(root.FindItem("x"), x);

    TvpXMLItem *y = x->Add();
    y->SetName("y");
    EXPECT_EQ(y->Root(), &root);
    root.InsertItem(0, y); // moves y from x to the front of root
    EXPECT_EQ(x->Count(), 0);
    EXPECT_EQ(root.IndexOf(y), 0);
    EXPECT_EQ(y->Parent(), &root);
    EXPECT_THROW(root.GetItems(5), tarmin::Exception);
    // The root is an ancestor of y, so adding it below y would close a loop; the call throws
    // instead.
    EXPECT_THROW(y->AddItem(&root), tarmin::Exception);

    TvpXMLItem copy;
    // Assign copies the whole subtree into elements of its own. Assigning null empties the
    // children.
    copy.Assign(&root);
    EXPECT_EQ(outline(&copy), QStringLiteral("r(y,X)"));
    // Deleting an element also takes it out of its parent's list, so the root is left with X
    // alone.
    delete y;
    EXPECT_EQ(root.Count(), 1);
    copy.Assign(nullptr);
    EXPECT_EQ(copy.Count(), 0);
}

// Children keep their order through every way of adding, moving and freeing them, in lists
// that grow past their room and in lists made at their size, and no element joins its own
// subtree however deep it would land.
TEST(FrontXml, ChildListsKeepTheirOrder)
{
    TvpXMLItem root;
    root.SetName("r");
    root.ReserveChildren(2);
    for (const char *name : {"a", "b", "c", "d", "e"})
        root.Add()->SetName(name);
    EXPECT_EQ(outline(&root), QStringLiteral("r(a,b,c,d,e)"));
    // The element is made with new because the tree takes it over once it is inserted.
    TvpXMLItem *moved = new TvpXMLItem;
    moved->SetName("m");
    root.InsertItem(2, moved);
    EXPECT_EQ(outline(&root), QStringLiteral("r(a,b,m,c,d,e)"));
    root.InsertItem(5, root.GetItems(0)); // a goes to the end: the list is one shorter meanwhile
    EXPECT_EQ(outline(&root), QStringLiteral("r(b,m,c,d,e,a)"));
    // From (b,m,c,d,e,a) the first call deletes c, giving (b,m,d,e,a); index 4 is then a, not e.
    delete root.GetItems(2);
    delete root.GetItems(4);
    EXPECT_EQ(outline(&root), QStringLiteral("r(b,m,d,e)"));
    EXPECT_EQ(root.IndexOf(moved), 1);
    EXPECT_THROW(root.InsertItem(9, new TvpXMLItem), tarmin::Exception); // appended, then refused
    EXPECT_EQ(root.Count(), 5);

    // deep sits two levels below b, so the refusals that follow need a walk up through all its
    // parents, not just a look at the nearest one. A refused move leaves it where it was.
    TvpXMLItem *deep = root.GetItems(0)->Add()->Add();
    EXPECT_THROW(deep->AddItem(root.GetItems(0)), tarmin::Exception);
    EXPECT_THROW(deep->AddItem(deep), tarmin::Exception);
    EXPECT_EQ(deep->Parent()->Parent(), root.GetItems(0));
    root.Clear();
    EXPECT_EQ(root.Count(), 0);
    root.Add()->SetName("z");
    EXPECT_EQ(outline(&root), QStringLiteral("r(z)"));
}

TEST(FrontXml, Files)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TvpXMLDocument doc;
    doc.Root()->SetName("r");
    doc.Root()->Add()->SetProp("v", "x");
    doc.Root()->GetItems(0)->SetName("c");
    const QString path = dir.filePath("d.xml");
    doc.SaveToFile(path);
    TvpXMLDocument back;
    back.LoadFromFile(path);
    EXPECT_EQ(outline(back.Root()), QStringLiteral("r(c[v=\"x\"])"));
    try {
        back.LoadFromFile(dir.filePath("missing.xml"));
        ADD_FAILURE();
    } catch (const tarmin::Exception &e) {
        // A missing file has its own error class, which scripts can see; for saving into a missing
        // directory any exception of the program will do.
        EXPECT_EQ(e.className(), QStringLiteral("EFOpenError"));
    }
    EXPECT_THROW(doc.SaveToFile(dir.filePath("no/such/dir/d.xml")), tarmin::Exception);
}

// Elements are made and freed through a pool shared by every thread: trees built, checked and
// freed on several threads at once each get back elements of their own, whole.
TEST(FrontXml, ElementsMadeAndFreedOnSeveralThreadsStayIntact)
{
    constexpr int kThreads = 4, kRounds = 3, kChildren = 40, kGrandchildren = 25;
    // Each thread writes only its own slot, so no lock is needed, and the results are compared
    // once all threads have been joined.
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &faults] {
            for (int round = 0; round < kRounds; ++round) {
                auto root = std::make_unique<TvpXMLItem>();
                for (int i = 0; i < kChildren; ++i) {
                    TvpXMLItem *child = root->Add();
                    child->SetName(QStringLiteral("c%1_%2").arg(t).arg(i));
                    for (int k = 0; k < kGrandchildren; ++k)
                        child->Add()->SetProp(QStringLiteral("n"), QString::number(t * 100000 + i * 100 + k));
                }
                // Half the children go early, so that freed elements are taken again at once.
                for (int i = kChildren - 1; i >= 0; i -= 2)
                    delete root->Items(i);
                for (int i = 0; i < kChildren / 2; ++i)
                    root->Add()->SetName(QStringLiteral("late"));
                for (int i = 0; i < root->Count(); ++i) {
                    const TvpXMLItem *child = root->Items(i);
                    if (child->Name() == QLatin1String("late"))
                        continue;
                    // The deletions ran from 39 down to 1 in steps of two, leaving the even
                    // children in order: position 5 now holds the child made as number 10. The
                    // "late" ones follow from position 20 and are skipped above.
                    const int index = 2 * i;
                    // A mismatch adds one. The expected number is unique to thread, child and
                    // grandchild: thread 2, child 10, grandchild 3 gives 201003, so an element
                    // mixed up with another's shows up.
                    faults[size_t(t)] += child->Name() != QStringLiteral("c%1_%2").arg(t).arg(index);
                    for (int k = 0; k < child->Count(); ++k)
                        faults[size_t(t)] += child->Items(k)->GetProp("n") != QString::number(t * 100000 + index * 100 + k);
                }
            }
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(faults, std::vector<int>(kThreads, 0));
}
