// The store of prepared pages: a qp3 written by hand read back, save and load again, logical
// page numbers, the outline, the page cache under a painter and hostile files.
#include "report/model/coreinit.h"
#include "common/classcast.h"
#include "report/engine/outline.h"
#include "report/engine/pagedump.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/engine/previewpages.h"
#include "support/saved.h"
#include "../prepare_support.h"
#include "report/engine/pagemouse.h"
#include "report/model/band.h"
#include "report/model/highlight.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"
#include "report/model/viewsinit.h"
#include "report/model/datalink.h"
#include "report/canvas/paintercanvas.h"

#include "common/rounding.h"
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class PagesTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
        initPictureFormats();
    }
    static void TearDownTestSuite() { donePictureFormats(); }
};

QString fixture(const char *name) { return dataPath(QStringLiteral("report/engine/") + QLatin1String(name)); }

QString dumpOf(TqnvPreviewPages &pages)
{
    QString text;
    QTextStream out(&text);
    DumpPreparedPages(pages, out);
    out.flush();
    return text;
}

void loadBytes(TqnvPreviewPages &pages, const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    pages.LoadFromStream(buffer);
}

// A design page with one master band holding two memos, prepared into `rows` bands over
// `pageCount` pages.
struct Design {
    std::unique_ptr<TqnvReportPage> page = std::make_unique<TqnvReportPage>();
    TqnvBand *band = nullptr;
    TqnvMemoView *memo = nullptr;
    TqnvMemoView *second = nullptr;

    Design()
    {
        page->create(nullptr);
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperWidth(210);
        page->SetPaperHeight(297);
        band = new TqnvMasterData;
        band->create(page.get());
        band->SetParent(page.get());
        band->SetName(QStringLiteral("MasterData1"));
        band->SetHeight(20);
        memo = addMemo(QStringLiteral("Memo1"), 0);
        second = addMemo(QStringLiteral("Memo2"), 100);
    }
    TqnvMemoView *addMemo(const QString &name, double left)
    {
        auto *m = new TqnvMemoView;
        m->create(page.get());
        m->SetParent(band);
        m->SetName(name);
        m->SetBounds(left, 0, 90, 18);
        return m;
    }
    void prepare(TqnvPreviewPages &pages, int pageCount, int rowsPerPage)
    {
        pages.AddSourcePage(page.get());
        for (int p = 0; p < pageCount; ++p) {
            pages.AddPage(page.get());
            for (int r = 0; r < rowsPerPage; ++r) {
                band->SetTop(r * 20);
                memo->SetMemoText(QStringLiteral("row %1.%2").arg(p).arg(r));
                second->SetMemoText(QStringLiteral("<\"&\">\r\n%1").arg(r));
                pages.AddObject(band);
            }
        }
        pages.ResetLogicalPageNumber();
        pages.Finish();
    }
};

} // namespace

// The hand-written file: objects at their positions with their texts, the paper size of a
// page of its own, the outline and the logical numbers.
TEST_F(PagesTest, HandWrittenFileLoads)
{
    TqnvPreviewPages pages;
    ASSERT_TRUE(pages.LoadFromFile(fixture("hand.qp3")));
    EXPECT_TRUE(pages.Errors().isEmpty()) << pages.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dumpOf(pages), QString::fromUtf8(readFileBytes(fixture("hand.dump"))));
    EXPECT_EQ(pages.GetPageSize(0), QPoint(794, 1123));
    EXPECT_EQ(pages.GetPageSize(1), QPoint(378, 189));
    EXPECT_EQ(pages.GetPageSize(2), QPoint(0, 0));

    pages.SetCurPage(1);
    EXPECT_EQ(pages.GetLogicalPageNo(), 2);
    EXPECT_EQ(pages.GetLogicalTotalPages(0), 2);

    TqnvOutline &outline = pages.Outline();
    outline.LevelRoot();
    ASSERT_EQ(outline.Count(), 2);
    QString text;
    int page = -1, top = -1;
    outline.GetItem(0, text, page, top);
    EXPECT_EQ(text, QStringLiteral("Rows <all>"));
    outline.LevelDown(0);
    outline.GetItem(0, text, page, top);
    EXPECT_EQ(std::tuple(text, page, top), std::tuple(QStringLiteral("Second"), 0, 30));
}

// tarmin-report load writes the same dump and draws a page.
TEST_F(PagesTest, LoadCommandDumpsAndDraws)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    const QString png = dir.filePath(QStringLiteral("p1.png"));
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("load"), fixture("hand.qp3"), QStringLiteral("--dump"), dump,
                                                                       QStringLiteral("--page"), QStringLiteral("1"), QStringLiteral("--png"), png});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(readFileBytes(dump), readFileBytes(fixture("hand.dump")));
    QImage image(png);
    ASSERT_EQ(image.size(), QSize(794, 1123));
    // "Hello" is drawn inside Memo1: 20 mm left margin, 10 mm top margin, band at 10.
    bool ink = false;
    for (int y = 49; y < 67 && !ink; ++y)
        for (int x = 76; x < 176 && !ink; ++x)
            ink = qGray(image.pixel(x, y)) < 128;
    EXPECT_TRUE(ink);
    const ProcessResult bad = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("load"), fixture("hand.qp3"), QStringLiteral("--page"),
                                                                         QStringLiteral("3"), QStringLiteral("--png"), png});
    EXPECT_EQ(bad.code, 1);
}

// Our own writer: the file passes xmllint, and loading it gives the dump the store gave
// before saving; outline and logical numbers come back; the aliases follow the naming rule.
TEST_F(PagesTest, SaveLoadRoundTrip)
{
    Design design;
    TqnvPreviewPages pages;
    design.prepare(pages, 3, 4);
    pages.SetCurPage(2);
    pages.Outline().LevelRoot();
    pages.Outline().AddItem(QStringLiteral("Third \"page\" <3>"), 40);
    ASSERT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.Dictionary().GetSourceName(QStringLiteral("b1")), QStringLiteral("Page0.MasterData1"));
    EXPECT_EQ(pages.Dictionary().GetSourceName(QStringLiteral("m1")), QStringLiteral("Page0.Memo1"));
    EXPECT_EQ(pages.Dictionary().GetSourceName(QStringLiteral("m2")), QStringLiteral("Page0.Memo2"));
    const QString before = dumpOf(pages);
    ASSERT_TRUE(before.contains(QStringLiteral("p3 1 Memo2 TqnvMemoView l=100.0000 t=0.0000 w=90.0000 h=18.0000 \"<\\\"&\\\">\\r\\n3\"")))
        << before.toStdString();

    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("r.qp3"));
    pages.SaveToFile(file);
    const ProcessResult lint = runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file});
    EXPECT_EQ(lint.code, 0) << lint.errText().toStdString();

    TqnvPreviewPages again;
    ASSERT_TRUE(again.LoadFromFile(file));
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dumpOf(again), before);
    again.SetCurPage(2);
    EXPECT_EQ(again.GetLogicalPageNo(), 3);
    EXPECT_EQ(again.GetLogicalTotalPages(0), 3);
    again.Outline().LevelRoot();
    QString text;
    int page = -1, top = -1;
    again.Outline().GetItem(0, text, page, top);
    EXPECT_EQ(std::tuple(text, page, top), std::tuple(QStringLiteral("Third \"page\" <3>"), 2, 40));
    // Saving what was loaded gives the same file.
    EXPECT_EQ(savedBytes(again), readFileBytes(file));
}

// A page object is rebuilt with every format and highlight of its design, which no compact
// attribute carries, also from a saved file; an interactive highlight lights it up in the
// preview (entering it, or from one click to the next) and the look comes back afterwards. A
// lone highlight needs no condition to be kept: the mouse alone lights it.
TEST_F(PagesTest, FormatsAndHighlightsOfPageObjects)
{
    Design design;
    design.memo->DisplayFormat()->SetFormatStr(QStringLiteral("first"));
    design.memo->Formats()->Add()->SetFormatStr(QStringLiteral("second"));
    TqnvHighlight *onEnter = design.memo->Highlight();
    onEnter->SetInteractiveType(ihEnter);
    onEnter->SetApplyFill(true);
    onEnter->SetColor(0x00FF00);
    design.memo->Highlights()->Add()->SetCondition(QStringLiteral("False"));
    design.second->Highlight()->SetInteractiveType(ihClick);
    design.second->Highlight()->SetVisible(false);
    TqnvPreviewPages pages;
    design.prepare(pages, 1, 1);

    const auto shown = [](TqnvPreviewPages &from, int index) {
        return ClassCast<TqnvMemoView>(from.GetPage(0)->Objects()[0]->Objects()[size_t(index)]);
    };
    const std::unique_ptr<TqnvPreviewPages> loaded = SavedAndLoaded(pages);
    for (TqnvPreviewPages *store : {&pages, loaded.get()}) {
        SCOPED_TRACE(store == &pages ? "prepared" : "loaded");
        TqnvMemoView *memo = shown(*store, 0);
        ASSERT_TRUE(memo);
        ASSERT_EQ(memo->Formats()->count(), 2);
        EXPECT_EQ(memo->Formats()->Items(1)->FormatStr(), QStringLiteral("second"));
        ASSERT_EQ(memo->Highlights()->count(), 2);
        EXPECT_EQ(memo->Highlights()->Items(0)->InteractiveType(), ihEnter);
        EXPECT_FALSE(memo->Highlights()->Items(0)->Active()) << "a page object starts in its printed look";
        EXPECT_EQ(memo->Color(), clNone);
        TqnvMemoView *second = shown(*store, 1);
        ASSERT_TRUE(second);
        ASSERT_EQ(second->HighlightCount(), 1);
        EXPECT_EQ(second->Highlight()->InteractiveType(), ihClick);
        EXPECT_FALSE(second->Highlight()->Visible());
    }

    struct Host : IqnvPagesMouseHost {
        TqnvReport *Report() const override { return nullptr; }
        void RepaintPages() override { ++repaints; }
        int repaints = 0;
    } host;
    const auto overIn = [&](TqnvPreviewPages &store, double x, TqnvMouseIntEvents kind) {
        TqnvPreviewIntEventParams params;
        params.MouseEventType = kind;
        const auto page = std::dynamic_pointer_cast<TqnvReportPage>(store.GetPage(0));
        ASSERT_TRUE(page);
        store.ObjectOver(host, 0, roundToInt(page->LeftMargin() * kUnitsPerMm + x), roundToInt(page->TopMargin() * kUnitsPerMm + 9), mbLeft,
                         0, 1, 0, 0, params);
    };
    const auto over = [&](double x, TqnvMouseIntEvents kind) { overIn(pages, x, kind); };
    over(45, meMouseMove);
    TqnvMemoView *memo = shown(pages, 0);
    EXPECT_TRUE(memo->Highlights()->Items(0)->Active());
    EXPECT_EQ(memo->Color(), 0x00FF00);
    EXPECT_EQ(host.repaints, 1);
    over(145, meMouseMove); // onto the second memo: the first goes back to its look
    EXPECT_EQ(memo->Color(), clNone);
    EXPECT_EQ(host.repaints, 2);
    TqnvMemoView *second = shown(pages, 1);
    EXPECT_TRUE(second->Visible());
    over(145, meClick);
    EXPECT_FALSE(second->Visible()) << "a click highlight applies its visibility";
    over(145, meClick);
    EXPECT_TRUE(second->Visible());
    EXPECT_EQ(host.repaints, 4);

    // Read back from the saved file, it lights up the same way.
    TqnvMemoView *loadedSecond = shown(*loaded, 1);
    overIn(*loaded, 145, meClick);
    EXPECT_FALSE(loadedSecond->Visible());
    EXPECT_EQ(host.repaints, 5);
}

// With four or more names the alias rule adds its two sentinels, which are written and
// read back without complaint.
TEST_F(PagesTest, AliasesWithSentinels)
{
    TqnvDictionary d;
    for (const char *n : {"m1", "m2", "b1"})
        d.Add(QLatin1String(n), QString(), nullptr);
    EXPECT_EQ(d.CreateUniqueName(QStringLiteral("m")), QStringLiteral("m3"));
    d.Add(QStringLiteral("m3"), QString(), nullptr);
    EXPECT_EQ(d.CreateUniqueName(QStringLiteral("m")), QStringLiteral("m4"));
    EXPECT_TRUE(d.Contains(QStringLiteral("m0")));
    EXPECT_TRUE(d.Contains(QStringLiteral("mA")));
    EXPECT_EQ(d.CreateUniqueName(QStringLiteral("p")), QStringLiteral("p1"));

    Design design;
    design.addMemo(QStringLiteral("Memo3"), 200);
    design.addMemo(QStringLiteral("Memo4"), 300);
    TqnvPreviewPages pages;
    design.prepare(pages, 1, 1);
    const QByteArray saved = savedBytes(pages);
    EXPECT_TRUE(saved.contains("<m0 name=")) << saved.toStdString();
    TqnvPreviewPages again;
    loadBytes(again, saved);
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dumpOf(again), dumpOf(pages));
}

// With one page in the cache, a page a painter holds stays whole while other pages are
// built and evicted (ASan reports a use after free otherwise).
TEST_F(PagesTest, EvictionKeepsHeldPage)
{
    Design design;
    TqnvPreviewPages pages;
    pages.PageCache().PagesInCache = 1;
    design.prepare(pages, 3, 2);
    const std::shared_ptr<TqnvComponent> held = pages.GetPage(0);
    ASSERT_TRUE(held);
    EXPECT_EQ(pages.GetPage(0), held);
    for (int i : {1, 2, 1})
        ASSERT_TRUE(pages.GetPage(i));
    EXPECT_EQ(pages.PageCache().Count(), 1);
    EXPECT_NE(pages.GetPage(0), held);
    ASSERT_EQ(held->ObjectCount(), 2);
    EXPECT_EQ(held->Objects()[0]->Objects()[0]->GetMemoText(), QStringLiteral("row 0.0"));
    QString text;
    QTextStream out(&text);
    DumpPreparedPage(held.get(), 1, out);
    pages.Clear();
    DumpPreparedPage(held.get(), 1, out);
    out.flush();
    EXPECT_EQ(text.count(QStringLiteral("row 0.1")), 2);
}

// Editing: an empty page inserted, a page deleted (never the last), a page replaced by its
// full form, an object re-encoded; the edits survive saving and loading.
TEST_F(PagesTest, EditingPages)
{
    Design design;
    TqnvPreviewPages pages;
    design.prepare(pages, 2, 1);
    pages.AddEmptyPage(1);
    EXPECT_EQ(pages.Count(), 3);
    EXPECT_EQ(pages.GetPage(1)->ObjectCount(), 0);
    pages.DeletePage(1);
    ASSERT_EQ(pages.Count(), 2);

    std::shared_ptr<TqnvComponent> first = pages.GetPage(0);
    TqnvComponent *memo = first->Objects()[0]->Objects()[0];
    memo->SetMemoText(QStringLiteral("edited"));
    memo->SetLeft(7);
    pages.ModifyObject(memo);
    first->Objects()[0]->Objects()[1]->SetMemoText(QStringLiteral("whole page"));
    pages.ModifyPage(1, first.get());

    TqnvPreviewPages again;
    loadBytes(again, savedBytes(pages));
    const QString dump = dumpOf(again);
    EXPECT_TRUE(dump.contains(QStringLiteral("p1 1 Memo1 TqnvMemoView l=7.0000 t=0.0000 w=90.0000 h=18.0000 \"edited\""))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("p2 1 Memo2 TqnvMemoView l=100.0000 t=0.0000 w=90.0000 h=18.0000 \"whole page\""))) << dump.toStdString();

    TqnvPreviewPages single;
    design.prepare(single, 1, 1);
    single.DeletePage(0);
    EXPECT_EQ(single.Count(), 1);
}

// Appending another store: its pages in full, its outline with moved page indexes.
TEST_F(PagesTest, AddFromAppendsPagesAndOutline)
{
    Design design;
    TqnvPreviewPages a, b;
    design.prepare(a, 1, 1);
    design.prepare(b, 2, 1);
    b.SetCurPage(1);
    b.Outline().LevelRoot();
    b.Outline().AddItem(QStringLiteral("b2"), 5);
    a.AddFrom(b);
    ASSERT_EQ(a.Count(), 3);
    const QString dump = dumpOf(a);
    EXPECT_TRUE(dump.contains(QStringLiteral("p3 1 Memo1 TqnvMemoView l=0.0000 t=0.0000 w=90.0000 h=18.0000 \"row 1.0\""))) << dump.toStdString();
    a.Outline().LevelRoot();
    QString text;
    int page = -1, top = -1;
    a.Outline().GetItem(0, text, page, top);
    EXPECT_EQ(std::tuple(text, page, top), std::tuple(QStringLiteral("b2"), 2, 5));
}

// A heading added for every row and never stepped up from (a script's slip) would nest once per
// row, past what any reader of the saved file follows. The outline goes down kMaxDepth levels;
// the headings below stand side by side at the deepest one, in order, and the steps up that
// match the additions still come back to the root. The saved store loads again.
TEST_F(PagesTest, OutlineNestedOncePerHeadingStopsAtItsDeepestLevel)
{
    Design design;
    TqnvPreviewPages pages;
    design.prepare(pages, 1, 1);
    TqnvOutline &outline = pages.Outline();
    outline.LevelRoot();
    constexpr int kHeadings = 3000;
    int flattened = 0;
    for (int i = 0; i < kHeadings; ++i)
        flattened += outline.AddItem(QString::number(i), i) ? 0 : 1;
    EXPECT_EQ(flattened, kHeadings - TqnvOutline::kMaxDepth);
    for (int i = 0; i < kHeadings; ++i)
        outline.LevelUp();
    EXPECT_EQ(outline.Count(), 1);
    outline.AddItem(QStringLiteral("after"), 0);
    outline.LevelRoot();
    EXPECT_EQ(outline.Count(), 2) << "the steps up came back to the root";

    const std::unique_ptr<TqnvPreviewPages> loaded = SavedAndLoaded(pages);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->Errors().isEmpty()) << loaded->Errors().join(QLatin1Char('\n')).toStdString();
    QStringList texts;
    int depth = 0, deepest = 0;
    WalkOutline(
        loaded->Outline(), std::numeric_limits<int>::max(),
        [&](const TqnvOutlineEntry &Entry) {
            texts << Entry.Text;
            deepest = std::max(deepest, ++depth);
        },
        [&] { --depth; });
    ASSERT_EQ(texts.size(), kHeadings + 1);
    EXPECT_EQ(texts[kHeadings - 1], QString::number(kHeadings - 1));
    EXPECT_EQ(deepest, TqnvOutline::kMaxDepth);
}

// Hostile files load what they can and say what they could not; nothing crashes.
TEST_F(PagesTest, BadFilesLoadWhatTheyCan)
{
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><preparedreport>";
    const QByteArray sources = "<sourcepages><TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\"><TqnvMasterData "
                               "Name=\"MasterData1\" Height=\"20\"><TqnvMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\"/>"
                               "</TqnvMasterData></TqnvReportPage></sourcepages>";
    struct Case {
        const char *what;
        QByteArray body;
        int lines;          // dump lines that still appear
        const char *error;  // part of a reported error
    };
    const Case cases[] = {
        {"missing dictionary entry", "<previewpages><page0><b1 t=\"1\"><m7 u=\"x\"/></b1></page0></previewpages>"
                                     "<dictionary><b1 name=\"Page0.MasterData1\"/><m7 name=\"Page0.Nothing\"/></dictionary>",
         1, "m7"},
        {"unknown class", "<previewpages><page0><TqnvNoSuchView l=\"1\"/><b1 t=\"2\"/></page0></previewpages>"
                          "<dictionary><b1 name=\"Page0.MasterData1\"/></dictionary>",
         1, "TqnvNoSuchView"},
        {"duplicate attributes", "<previewpages><page0><b1 t=\"1\" t=\"5\"/></page0></previewpages>"
                                 "<dictionary><b1 name=\"Page0.MasterData1\"/></dictionary>",
         1, nullptr},
        {"source page beyond the list", "<previewpages><page99999/><page0><b1/></page0></previewpages>"
                                        "<dictionary><b1 name=\"Page0.MasterData1\"/></dictionary>",
         1, "page99999"},
        {"absurd sizes", "<previewpages><page0 PaperSize=\"256\" PaperWidth=\"1E300\" PaperHeight=\"-5\"><b1 t=\"1E308\" h=\"nan\"/></page0>"
                         "</previewpages><dictionary><b1 name=\"Page0.MasterData1\"/><b2 name=\"junk\"/></dictionary>"
                         "<logicalpagenumbers><page n=\"x\"/></logicalpagenumbers><picturecache><item stream=\"ZZ\"/></picturecache>",
         1, "junk"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TqnvPreviewPages pages;
        loadBytes(pages, head + sources + c.body + "</preparedreport>");
        const QString dump = dumpOf(pages);
        EXPECT_EQ(dump.count(QLatin1Char('\n')), c.lines) << dump.toStdString();
        if (c.error) {
            EXPECT_TRUE(pages.Errors().join(QLatin1Char('\n')).contains(QLatin1String(c.error))) << pages.Errors().join(QLatin1Char('\n')).toStdString();
        }
        for (int i = 0; i < pages.Count(); ++i) {
            pages.GetPageSize(i);
            RenderPreparedPage(pages, i, 0.1);
        }
        pages.SetCurPage(0);
        pages.GetLogicalPageNo();
    }
    TqnvPreviewPages pages;
    EXPECT_ANY_THROW(loadBytes(pages, "not xml at all"));
}

// Pages written out to the unload file come back when built and when saved; a file loaded
// with partial loading gives the same dump.
TEST_F(PagesTest, UnloadedAndPartiallyLoadedPages)
{
    Design design;
    TqnvPreviewPages pages;
    pages.PageCache().UseFileCache = true;
    pages.PageCache().MaxMemSize = 0;
    design.prepare(pages, 5, 3);
    EXPECT_FALSE(pages.Root()->FindItem(QStringLiteral("previewpages"))->Items(2)->Loaded());
    const QString dump = dumpOf(pages);
    EXPECT_EQ(dump.count(QLatin1Char('\n')), 5 * 3 * 3);
    const QByteArray saved = savedBytes(pages);
    EXPECT_EQ(saved.count("ld=\"0\""), 3);

    TqnvPreviewPages partial;
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    partial.LoadFromStream(in, true);
    EXPECT_FALSE(partial.Root()->FindItem(QStringLiteral("previewpages"))->Items(4)->Loaded());
    EXPECT_EQ(dumpOf(partial), dump);
}

// With the file cache the pages left in memory hold no more than the limit: a text takes two
// bytes a character there, so pages of long texts leave memory twice as soon as their length
// alone would say. The page being written may still take objects and stays.
TEST_F(PagesTest, FileCacheKeepsNoMoreTextInMemoryThanTheLimit)
{
    constexpr int kPages = 7;
    constexpr int kTextLength = 300 * 1000;
    Design design;
    TqnvPreviewPages pages;
    pages.PageCache().UseFileCache = true;
    pages.PageCache().MaxMemSize = 1;
    pages.AddSourcePage(design.page.get());
    for (int p = 0; p < kPages; ++p) {
        pages.AddPage(design.page.get());
        design.memo->SetMemoText(QString(kTextLength, QChar(u'a' + p)));
        pages.AddObject(design.band);
    }
    pages.Finish();
    const std::function<qint64(const TqnvXMLItem *)> textBytes = [&](const TqnvXMLItem *item) {
        qint64 bytes = qint64(sizeof(char16_t)) * item->Text().size();
        for (int i = 0; i < item->Count(); ++i)
            bytes += textBytes(item->Items(i));
        return bytes;
    };
    TqnvXMLItem *items = pages.Root()->FindItem(QStringLiteral("previewpages"));
    ASSERT_EQ(items->Count(), kPages);
    qint64 held = 0;
    for (int i = 0; i + 1 < items->Count(); ++i)
        if (items->Items(i)->Unloadable() && items->Items(i)->Loaded())
            held += textBytes(items->Items(i));
    EXPECT_LE(held, qint64(pages.PageCache().MaxMemSize) * 1024 * 1024);
    for (int p = 0; p < kPages; ++p) {
        const std::shared_ptr<TqnvComponent> page = pages.GetPage(p);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->Objects()[0]->Objects()[0]->GetMemoText(), QString(kTextLength, QChar(u'a' + p))) << "page " << p;
    }
}

// Reading every page once with the file cache on (as a print job does) puts the pages that
// came from the store back there, and they read the same next time; a page a caller still
// holds stays in memory until it lets go, one that was edited stays.
TEST_F(PagesTest, PagesReadBackGoBackToTheStore)
{
    Design design;
    TqnvPreviewPages pages;
    pages.PageCache().UseFileCache = true;
    pages.PageCache().MaxMemSize = 0;
    design.prepare(pages, 7, 3);
    TqnvXMLItem *items = pages.Root()->FindItem(QStringLiteral("previewpages"));
    const auto loaded = [items] {
        std::vector<bool> out;
        for (int i = 0; i < items->Count(); ++i)
            out.push_back(items->Items(i)->Loaded());
        return out;
    };
    const std::vector<bool> stored = loaded();
    ASSERT_FALSE(stored[2]);
    ASSERT_FALSE(stored[3]);
    const QString dump = dumpOf(pages);
    EXPECT_TRUE(items->Items(2)->Loaded());
    pages.ClearPageCache();
    EXPECT_EQ(loaded(), stored);
    EXPECT_EQ(dumpOf(pages), dump);
    pages.ClearPageCache();

    std::shared_ptr<TqnvComponent> held = pages.GetPage(2);
    std::shared_ptr<TqnvComponent> edited = pages.GetPage(3);
    TqnvComponent *memo = edited->Objects()[0]->Objects()[0];
    memo->SetMemoText(QStringLiteral("edited"));
    pages.ModifyObject(memo);
    edited.reset();
    pages.ClearPageCache();
    EXPECT_TRUE(items->Items(2)->Loaded());
    EXPECT_TRUE(items->Items(3)->Loaded());
    EXPECT_EQ(held->Objects()[0]->Objects().size(), 2u);
    EXPECT_TRUE(dumpOf(pages).contains(QStringLiteral("\"edited\""))) << "the edit is kept";

    // A job clears the cache while it still holds the page it is on: once it lets go, the
    // page goes back when the next one is built.
    pages.ClearPageCache();
    std::shared_ptr<TqnvComponent> onIt = pages.GetPage(4);
    pages.ClearPageCache();
    EXPECT_TRUE(items->Items(4)->Loaded());
    onIt.reset();
    held.reset();
    pages.GetPage(5);
    EXPECT_FALSE(items->Items(4)->Loaded());
    EXPECT_FALSE(items->Items(2)->Loaded());
    EXPECT_TRUE(items->Items(3)->Loaded());
    EXPECT_EQ(dumpOf(pages).count(QLatin1Char('\n')), 7 * 3 * 3);
}

// A page whose objects come from more designs than a rebuild remembers names for, with an
// element whose name differs from its alias in letter case only: each object is its own
// design's, with its own place and text.
TEST_F(PagesTest, ManyDesignsOnOnePage)
{
    Design design;
    constexpr int kMemos = 40;
    for (int i = 2; i < kMemos; ++i)
        design.addMemo(QStringLiteral("Memo%1").arg(i + 1), i * 3);
    TqnvPreviewPages pages;
    pages.AddSourcePage(design.page.get());
    pages.AddPage(design.page.get());
    for (int r = 0; r < 2; ++r) {
        design.band->SetTop(r * 20);
        for (int i = 0; i < kMemos; ++i)
            static_cast<TqnvMemoView *>(design.band->Objects()[size_t(i)])->SetMemoText(QStringLiteral("t%1.%2").arg(r).arg(i));
        pages.AddObject(design.band);
    }
    pages.Finish();
    TqnvXMLItem *band = pages.Root()->FindItem(QStringLiteral("previewpages"))->Items(0)->Items(1);
    band->Items(5)->SetName(band->Items(5)->Name().toUpper());
    const std::shared_ptr<TqnvComponent> page = pages.GetPage(0);
    ASSERT_TRUE(page);
    EXPECT_TRUE(pages.Errors().isEmpty()) << pages.Errors().join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(page->Objects().size(), 2u);
    for (int r = 0; r < 2; ++r) {
        ASSERT_EQ(page->Objects()[size_t(r)]->Objects().size(), size_t(kMemos));
        for (int i = 0; i < kMemos; ++i) {
            auto *memo = static_cast<TqnvMemoView *>(page->Objects()[size_t(r)]->Objects()[size_t(i)]);
            EXPECT_EQ(memo->name(), QStringLiteral("Memo%1").arg(i + 1));
            EXPECT_EQ(memo->Left(), design.band->Objects()[size_t(i)]->Left()) << i;
            EXPECT_EQ(memo->GetMemoText(), QStringLiteral("t%1.%2").arg(r).arg(i));
        }
    }
}

// Source copies are made as the dictionary writes objects: a data link that loads only while
// preparing stays with the design, one that loads for the preview as well goes into the store.
TEST_F(PagesTest, SourceCopiesKeepOnlyLinksThatLoadForThePreview)
{
    Design design;
    design.memo->DataLink()->SetLink(QStringLiteral("file://prepare-only.txt"));
    design.second->DataLink()->SetLink(QStringLiteral("file://preview.txt"));
    design.second->DataLink()->SetLoadingType(dltOnGetData | dltOnPreview);
    TqnvPreviewPages pages;
    design.prepare(pages, 1, 1);
    const QByteArray saved = savedBytes(pages);
    EXPECT_FALSE(saved.contains("prepare-only.txt")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("preview.txt"));
    EXPECT_EQ(design.memo->DataLink()->Link(), "file://prepare-only.txt");
    EXPECT_EQ(design.memo->ComponentState() & csQnvSerializeToDict, 0);
}

// A two-pass report: the first pass's pages go, its logical totals serve the final pass.
TEST_F(PagesTest, SecondPassKeepsLogicalTotals)
{
    Design design;
    TqnvPreviewPages pages;
    pages.DoublePass = true;
    pages.FinalPass = false;
    pages.BeginPass();
    design.prepare(pages, 3, 1);
    pages.FinalPass = true;
    pages.ClearFirstPassPages();
    EXPECT_EQ(pages.Count(), 0);
    pages.BeginPass();
    design.prepare(pages, 3, 1);
    ASSERT_EQ(pages.Count(), 3);
    pages.SetCurPage(1);
    EXPECT_EQ(pages.GetLogicalPageNo(), 2);
    EXPECT_EQ(pages.GetLogicalTotalPages(0), 3);
}

// The store's numbers as its elements hold them: blanks around the digits, references in them,
// the name in any case; the value stays as it was when the attribute is missing or no number.
TEST(PagesStoreNumbers, ReadIntPropReadsTheAttributeOrLeavesTheValue)
{
    const struct {
        const char *text;
        bool read;
        int value;
    } cases[] = {
        {R"(n="12")", true, 12},          {R"(a="1" n=" 7 " b="2")", true, 7}, {R"(n="&#49;2")", true, 12},
        {R"(n="-4")", true, -4},          {R"(N="5")", true, 5},               {R"(n="9)", true, 9},
        {R"(n="x")", false, 99},          {R"(n="")", false, 99},              {R"(nn="3")", false, 99},
        {R"(a="n=&quot;3&quot;")", false, 99}, {"", false, 99},               {R"(n="1&amp;")", false, 99},
    };
    for (const auto &c : cases) {
        TqnvXMLItem item;
        item.SetText(QString::fromUtf8(c.text));
        int value = 99;
        EXPECT_EQ(ReadIntProp(&item, QStringLiteral("n"), value), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    int value = 99;
    EXPECT_FALSE(ReadIntProp(nullptr, QStringLiteral("n"), value));
}

// Cut and paste of a page's last objects, the last Y, anchors moved to the next page.
TEST_F(PagesTest, CutPasteLastYAndAnchors)
{
    Design design;
    TqnvPreviewPages pages;
    design.prepare(pages, 2, 3);
    pages.SetCurPage(0);
    EXPECT_DOUBLE_EQ(pages.GetLastY(), 60);
    pages.CutObjects(1);
    EXPECT_EQ(pages.GetCurPosition(), 1);
    EXPECT_DOUBLE_EQ(pages.GetLastY(), 20);
    pages.SetCurPage(1);
    pages.PasteObjects(0, 100);
    EXPECT_EQ(pages.GetCurPosition(), 5);
    EXPECT_DOUBLE_EQ(pages.GetLastY(), 140);
    EXPECT_EQ(ExistingChild(pages.Root(), QStringLiteral("cutted")), nullptr);
    pages.PasteObjects(0, 0);
    pages.DeleteObjects(3);
    EXPECT_EQ(pages.GetCurPosition(), 3);

    pages.SetCurPage(0);
    pages.AddAnchor(QStringLiteral("first"), 10.5);
    pages.AddAnchor(QStringLiteral("Moved"), 500);
    pages.AddAnchor(QStringLiteral("moved too"), 520);
    pages.ShiftAnchors(0, 30);
    EXPECT_EQ(pages.GetAnchorPage(QStringLiteral("FIRST")), 1);
    EXPECT_EQ(pages.GetAnchorPage(QStringLiteral("moved")), 2);
    EXPECT_EQ(pages.FindAnchor(QStringLiteral("moved too"))->GetProp(QStringLiteral("top")), QStringLiteral("50"));
    EXPECT_EQ(pages.GetAnchorPage(QStringLiteral("none")), 1);
    pages.DeleteAnchors(0);
    EXPECT_EQ(pages.GetAnchorCurPosition(), 0);
}

// A pinned page stays in front and through clearing; a held page whose element was deleted
// can no longer be edited into the document.
TEST_F(PagesTest, PinnedAndStalePages)
{
    Design design;
    TqnvPreviewPages pages;
    pages.PageCache().PagesInCache = 1;
    design.prepare(pages, 3, 1);
    const auto pinned = pages.GetPage(0);
    pages.LockPage();
    pages.GetPage(1);
    pages.GetPage(2);
    EXPECT_EQ(pages.PageCache().Count(), 2);
    pages.ClearPageCache();
    EXPECT_EQ(pages.GetPage(0), pinned);
    pages.UnlockPage();

    const auto held = pages.GetPage(2);
    pages.DeletePage(2);
    TqnvComponent *memo = held->Objects()[0]->Objects()[0];
    memo->SetMemoText(QStringLiteral("late edit"));
    pages.ModifyObject(memo);
    EXPECT_FALSE(pages.Errors().isEmpty());
    EXPECT_FALSE(dumpOf(pages).contains(QStringLiteral("late edit")));
}

// A page is built with its source page's paper as the source has it then: one the engine
// resized since the page was last built takes the new size, and keeps it once the store is
// finished.
TEST_F(PagesTest, PagesTakeTheirSourcePaperAsItIsNow)
{
    Design design;
    TqnvPreviewPages pages;
    pages.AddSourcePage(design.page.get());
    pages.AddPage(design.page.get());
    pages.AddObject(design.band);
    const auto paper = [&pages] {
        pages.ClearPageCache();
        const auto *page = dynamic_cast<TqnvReportPage *>(pages.GetPage(0).get());
        return page ? QSizeF(page->PaperWidth(), page->PaperHeight()) : QSizeF();
    };
    EXPECT_EQ(paper(), QSizeF(210, 297));
    pages.UpdatePageDimensions(design.page.get(), 300 * kUnitsPerMm, 400 * kUnitsPerMm);
    EXPECT_EQ(paper(), QSizeF(300, 400));
    pages.Finish();
    EXPECT_EQ(paper(), QSizeF(300, 400));
    EXPECT_EQ(pages.GetPage(0)->name(), QStringLiteral("Page1"));
}

// A picture view output twice stores its picture once; after saving and loading, the page
// rebuilt from the store carries the picture again and draws it.
TEST_F(PagesTest, PictureViewsThroughTheCache)
{
    Design design;
    auto *logo = new TqnvPictureView;
    logo->create(design.page.get());
    logo->SetParent(design.band);
    logo->SetName(QStringLiteral("Logo"));
    logo->SetBounds(300, 0, 40, 20);
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 200));
    QByteArray png;
    QBuffer pngOut(&png);
    pngOut.open(QIODevice::WriteOnly);
    image.save(&pngOut, "PNG");
    QBuffer pngIn(&png);
    pngIn.open(QIODevice::ReadOnly);
    ASSERT_EQ(logo->LoadPictureFromStream(pngIn, true), 0);

    TqnvPreviewPages pages;
    design.prepare(pages, 1, 2);
    EXPECT_EQ(pages.PictureCache().Count(), 1);
    const QByteArray saved = savedBytes(pages);
    EXPECT_EQ(saved.count("<item stream="), 1);
    EXPECT_EQ(saved.count("ImageIndex=\"1\""), 2);

    TqnvPreviewPages again;
    loadBytes(again, saved);
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(QLatin1Char('\n')).toStdString();
    const auto page = again.GetPage(0);
    auto *shown = dynamic_cast<TqnvPictureView *>(page->Objects()[1]->Objects()[2]);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GraphicWidth(), 40);
    const QImage drawn = RenderPreparedPage(again, 0, 1);
    // The second band at 20, no margins: the picture's middle.
    const QRgb mid = drawn.pixel(320, 30);
    EXPECT_EQ(mid, qRgb(0, 0, 200));
}

// The page's own colour lies under its objects, on the printable area only, on mirrored pages
// too; a saved and reloaded page keeps it.
TEST_F(PagesTest, PageBackgroundUnderItsObjects)
{
    Design design;
    design.page->SetLeftMargin(20);
    design.page->SetRightMargin(5);
    design.page->SetTopMargin(10);
    design.page->SetMirrorMargins(true);
    design.page->SetColor(0x00C000);
    design.memo->SetColor(0xC00000);
    TqnvPreviewPages prepared;
    design.prepare(prepared, 2, 1);
    TqnvPreviewPages pages;
    loadBytes(pages, savedBytes(prepared));

    const auto mm = [](double v) { return roundToInt(v * kUnitsPerMm); };
    const QImage first = RenderPreparedPage(pages, 0, 1);
    EXPECT_EQ(first.pixel(mm(20) + 200, mm(10) + 100), qRgb(0, 0xC0, 0)) << "the page's colour";
    EXPECT_EQ(first.pixel(mm(20) + 10, mm(10) + 10), qRgb(0, 0, 0xC0)) << "the memo over it";
    EXPECT_EQ(first.pixel(mm(20) - 3, mm(10) + 100), qRgb(255, 255, 255)) << "the margin";
    EXPECT_EQ(first.pixel(mm(210 - 5) - 3, mm(10) + 100), qRgb(0, 0xC0, 0));

    // The second page swaps its margins: 5 mm on the left, 20 on the right.
    const QImage second = RenderPreparedPage(pages, 1, 1);
    EXPECT_EQ(second.pixel(mm(5) + 3, mm(10) + 100), qRgb(0, 0xC0, 0));
    EXPECT_EQ(second.pixel(mm(5) + 10, mm(10) + 10), qRgb(0, 0, 0xC0));
    EXPECT_EQ(second.pixel(mm(210 - 20) + 3, mm(10) + 100), qRgb(255, 255, 255));
    const auto page = pages.GetPage(1);
    auto *reportPage = dynamic_cast<TqnvReportPage *>(page.get());
    ASSERT_TRUE(reportPage);
    EXPECT_EQ(reportPage->LeftMargin(), 20) << "margins come back after drawing";
}

// With the preview highlighting editable objects, the objects the preview may edit are marked
// in its highlight colour and the others drawn plain; printing never marks them.
TEST_F(PagesTest, EditableObjectsAreMarkedWhenThePreviewHighlightsThem)
{
    Design design;
    design.memo->SetEditable(ferAllowInPreview);
    TqnvPreviewPages pages;
    design.prepare(pages, 1, 1);
    const QRgb mark = qRgb(0xA6, 0xCA, 0xF0); // the platform colour 0xF0CAA6
    const auto marks = [&](bool Highlight, const QRect &Area) {
        const QPoint size = pages.GetPageSize(0);
        QImage image(size.x(), size.y(), QImage::Format_RGB32);
        image.fill(Qt::white);
        PainterCanvas canvas(&image, DeviceKind::Screen);
        pages.DrawPage(0, canvas, 1, 1, 0, 0, Highlight);
        int n = 0;
        for (int y = Area.top(); y <= Area.bottom(); ++y)
            for (int x = Area.left(); x <= Area.right(); ++x)
                n += image.pixel(x, y) == mark;
        return n;
    };
    const int left = roundToInt(design.page->LeftMargin() * kUnitsPerMm), top = roundToInt(design.page->TopMargin() * kUnitsPerMm);
    const QRect editable(left + 2, top + 2, 86, 14), plain(left + 102, top + 2, 86, 14);
    EXPECT_GT(marks(true, editable), 86 * 14 / 4);
    EXPECT_EQ(marks(true, plain), 0);
    EXPECT_EQ(marks(false, editable), 0);
}

namespace {
struct CastBase {
    virtual ~CastBase() = default;
    int base = 1;
};
struct CastSide {
    virtual ~CastSide() = default;
    int side = 2;
};
struct CastPlain : CastBase {};
struct CastBoth : CastBase, CastSide {};
struct CastMore : CastBoth {
    int more = 3;
};
} // namespace

// The remembered casts answer as dynamic_cast does, for each class met, asked again and again,
// including the cross cast to a second base that sits past the start of the object.
TEST(ClassCastTest, AnswersAsDynamicCast)
{
    CastPlain plain;
    CastBoth both;
    CastMore more;
    for (int round = 0; round < 3; ++round)
        for (CastBase *b : std::initializer_list<CastBase *>{&plain, &both, &more, nullptr}) {
            EXPECT_EQ(ClassCast<CastSide>(b), dynamic_cast<CastSide *>(b));
            EXPECT_EQ(ClassCast<CastMore>(b), dynamic_cast<CastMore *>(b));
            EXPECT_EQ(ClassCast<const CastBoth>(static_cast<const CastBase *>(b)), dynamic_cast<const CastBoth *>(b));
            CastSide *side = dynamic_cast<CastSide *>(b);
            EXPECT_EQ(ClassCast<CastBase>(side), dynamic_cast<CastBase *>(side));
        }
    EXPECT_EQ(ClassCast<CastSide>(static_cast<CastBase *>(&more))->side, 2);
}
