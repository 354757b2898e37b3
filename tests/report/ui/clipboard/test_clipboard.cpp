// Copy and paste through the real clipboard: memo texts, pictures, and selections of several
// objects as one table.
#include "common/rasterdecode.h"
#include "common/textformat.h"
#include "report/ui/clipboard/clipboardeditors.h"
#include "report/ui/clipboard/grouptext.h"
#include "report/model/options.h"
#include "report/pictures/graphic.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/pictures/metafile.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/memoview.h"
#include "report/model/pictureview.h"
#include "report/ui/host/quietpreview.h"
#include "support/files.h"
#include "support/jpegscans.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <gtest/gtest.h>
#include <map>

namespace {

using namespace tarmin;
using namespace tarmin::report;

QString Crlf(const char *Text) { return QString::fromUtf8(Text); }

// Memos on a grid of the given size (cell 100 x 20), texts in row order.
class Grid {
public:
    Grid(int Columns, const QStringList &Texts, double Width = 100, double Height = 20)
    {
        for (int i = 0; i < Texts.size(); ++i) {
            auto memo = std::make_unique<TqnvMemoView>();
            memo->SetBounds((i % Columns) * Width, (i / Columns) * Height, Width, Height);
            memo->SetText(Texts.at(i));
            memos.push_back(std::move(memo));
        }
    }
    TqnvMemoView &operator[](size_t i) { return *memos[i]; }
    QStringList Texts() const
    {
        QStringList t;
        for (const auto &m : memos)
            t << m->Text();
        return t;
    }
    std::vector<std::unique_ptr<TqnvMemoView>> memos;
};

class ClipboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        registry.Register(QStringLiteral("TqnvMemoView"), {kMemoCopyPasteEditorClass});
        registry.Register(QStringLiteral("TqnvPictureView"), {kPictureCopyPasteEditorClass});
        list = registry.CreateEditorsInstances(evPreview, nullptr);
        params.EditorsList = list.get();
        params.SelectionList = &selection;
        params.EventSender = esDesigner;
        QGuiApplication::clipboard()->clear();
    }
    // What the preview does for Copy and Paste: the first selected object's manager.
    void Copy()
    {
        TqnvComponent *first = selection.front();
        FindComponentEditors(list.get(), first)->CopyContent(first, params, nullptr, cptDefault);
    }
    void Paste()
    {
        TqnvComponent *first = selection.front();
        FindComponentEditors(list.get(), first)->PasteContent(first, params, nullptr, cptDefault);
    }
    void Select(Grid &g, bool Backwards = false)
    {
        selection.Clear();
        for (size_t i = 0; i < g.memos.size(); ++i)
            selection.Add(g.memos[Backwards ? g.memos.size() - 1 - i : i].get());
    }
    static QString Clip() { return QGuiApplication::clipboard()->text(); }
    static void SetClip(const QString &t) { QGuiApplication::clipboard()->setText(t); }

    TqnvComponentEditorsClasses registry;
    std::unique_ptr<TqnvComponentEditorsList> list;
    TqnvSelectedObjectsList selection;
    TqnvInteractiveEventsParams params;
};

TEST_F(ClipboardTest, GroupCopyLaysCellsOutAsATable)
{
    struct Case {
        const char *name;
        int columns;
        QStringList texts;
        const char *expected;
    };
    const Case cases[] = {
        {"2 x 2 grid", 2, {"a", "b", "c", "d"}, "a\tb\r\nc\td"},
        {"a memo of two lines", 2, {"x\r\ny", "z"}, "x y\tz"},
        {"one column", 1, {"1", "2", "3"}, "1\r\n2\r\n3"},
        {"empty cells keep their separators", 3, {"", "m", "", "", "", "e"}, "\tm\t\r\n\t\te"},
        {"a first cell starting with U+FEFF keeps it", 2, {"\xEF\xBB\xBF" "a", "b"}, "\xEF\xBB\xBF" "a\tb"},
    };
    for (const Case &c : cases) {
        Grid g(c.columns, c.texts);
        Select(g, true); // the selection order does not matter; the position does
        Copy();
        EXPECT_EQ(Clip(), QString::fromUtf8(c.expected)) << c.name;
        EXPECT_EQ(params.SelectionList, &selection) << c.name; // given back after the walk
    }
}

TEST_F(ClipboardTest, GroupCopyRowsAndDuplicatePositions)
{
    Grid g(2, {"a", "b", "twin"});
    g[2].SetBounds(0, 0, 100, 20); // at "a"'s position: counted once
    Select(g);
    Copy();
    EXPECT_EQ(Clip(), QStringLiteral("a\tb"));

    // A cell starting a hair above the row's bottom starts a new row; one inside does not.
    Grid h(1, {"top", "next", "inside"});
    h[1].SetBounds(0, 19.99995, 100, 20);
    h[2].SetBounds(150, 10, 100, 20);
    Select(h);
    Copy();
    EXPECT_EQ(Clip(), QStringLiteral("top\tinside\r\nnext"));
}

TEST_F(ClipboardTest, GroupPasteFollowsTheFieldRules)
{
    struct Case {
        const char *name;
        int columns;
        int count;
        const char *clip;
        QStringList expected;
    };
    const Case cases[] = {
        {"table onto 2 x 2", 2, 4, "1\t2\r\n3", {"1", "2", "3", "d"}},
        {"no TAB onto 2 x 2", 2, 4, "p\r\nq", {"p", "b", "q", "d"}},
        {"longer rows are cut", 2, 4, "1\t2\t9\r\n3\t4", {"1", "2", "3", "4"}},
        {"a lone LF stays in its field", 2, 2, "x\ny\tz", {"x\r\ny", "z"}},
        {"a lone CR ends a memo line", 2, 2, "x\ry\tz", {"x\r\ny", "z"}},
        {"empty fields leave cells alone", 2, 4, "\t\r\n\tw", {"a", "", "c", "w"}},
    };
    for (const Case &c : cases) {
        QStringList initial{"a", "b", "c", "d"};
        Grid g(c.columns, initial.mid(0, c.count));
        Select(g);
        SetClip(QString::fromUtf8(c.clip));
        params.Refresh = params.Modified = false;
        Paste();
        EXPECT_EQ(g.Texts(), c.expected) << c.name;
        EXPECT_TRUE(params.Refresh && params.Modified) << c.name;
    }
}

TEST_F(ClipboardTest, SingleMemoTakesTheWholeTextAndCopiesItsText)
{
    Grid g(1, {"old"});
    Select(g);
    SetClip(Crlf("1\t2\r\n3"));
    Paste();
    EXPECT_EQ(g[0].Text(), Crlf("1\t2\r\n3"));
    g[0].SetText(Crlf("line 1\r\nline 2"));
    Copy();
    EXPECT_EQ(Clip(), Crlf("line 1\r\nline 2"));

    // A paste that cannot take the object still marks the record.
    TqnvInPlaceMemoCopyPasteEditor editor;
    TqnvPictureView picture;
    TqnvInteractiveEventsParams p;
    editor.PasteContent(&picture, p, nullptr, cptText);
    EXPECT_TRUE(p.Refresh && p.Modified);
    SetClip(QStringLiteral("t"));
    EXPECT_TRUE(editor.IsPasteAvailable(&g[0], p, cptText));
    QGuiApplication::clipboard()->clear();
    EXPECT_FALSE(editor.IsPasteAvailable(&g[0], p, cptText));
}

// How fast a large paste goes is a figure of bench/report_clipboard; a paste that grew
// quadratically would run into the test's watchdog here.
TEST_F(ClipboardTest, AMegabyteOfAnyTextPastesEachUnitOnceAtMost)
{
    // NULs, lone CRs and LFs, TABs, surrogate halves: every cell gets at most its field.
    QString text;
    text.reserve(1 << 20);
    const char16_t pieces[] = {u'a', u'\t', u'\r', u'\n', 0, 0xD800, u'\r', u'b'};
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += QChar(pieces[(i * 7 + i / 3) % 8]);
    text += QStringLiteral("\r");
    Grid g(3, QStringList(9, QStringLiteral("-")));
    Select(g);
    SetClip(text);
    Paste();
    qsizetype total = 0;
    for (const QString &t : g.Texts())
        total += t.size();
    EXPECT_LE(total, 2 * text.size()); // each unit pasted once at most (a lone CR becomes CR LF)
}

TEST(GroupText, FieldsEndAtTabsAndCrLfOnly)
{
    struct Case {
        const char *text;
        QStringList fields;
        QList<bool> tabs;
    };
    const Case cases[] = {
        {"1\t2\r\n3", {"1", "2\r", "3"}, {true, false, false}},
        {"a\nb\r\n", {"a\nb\r", ""}, {false, false}},
        {"\t\t", {"", "", ""}, {true, true, false}},
        {"x\ry", {"x\ry"}, {false}},
    };
    for (const Case &c : cases) {
        TqnvPasteFieldReader r(QString::fromUtf8(c.text));
        for (int i = 0; i < c.fields.size(); ++i) {
            EXPECT_EQ(r.NextField(), c.fields.at(i)) << c.text << " field " << i;
            EXPECT_EQ(r.EndedWithTab(), c.tabs.at(i)) << c.text << " field " << i;
        }
        EXPECT_TRUE(r.AtEnd()) << c.text;
        EXPECT_EQ(r.NextField(), QString()) << c.text; // past the end: nothing, nothing read
    }
    TqnvPasteFieldReader skip(QStringLiteral("1\t2\t3\r\n4"));
    skip.NextField();
    skip.SkipLine();
    EXPECT_EQ(skip.NextField(), QStringLiteral("4"));

    // Keys order by top, then left; negative positions take the "0" prefix. The decimal
    // separator is the process's.
    EXPECT_EQ(GroupOrderKey(12.5, 3).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("1    12.501     3.00"));
    EXPECT_EQ(GroupOrderKey(-1, 0).replace(QLatin1Char(','), QLatin1Char('.')), QStringLiteral("0     1.001     0.00"));
    // The key's number is always what the general formatter writes, ties and large values too.
    for (double v : {0.0, 0.125, 0.005, 1.005, 2.675, 12.345, 19.99995, 999999.994, 999999.995, 1e7, 123456789.125}) {
        FormatArg arg;
        arg.kind = FormatArg::Float;
        arg.d = v;
        EXPECT_EQ(GroupOrderKey(v, 0).chopped(10), QStringLiteral("1") + formatText(QStringLiteral("%9.2f"), {arg})) << v;
    }
    EXPECT_EQ(GroupOrder({{0, 100, 1, 1}, {50, 5, 1, 1}, {10, 5, 1, 1}, {10, 5, 9, 9}}), (std::vector<size_t>{2, 1, 0}));
    // The order is that of the key texts, also where positions repeat, are negative, fall on
    // a rounding tie or are too large for nine characters.
    const double values[] = {0, 0.004, 0.005, 0.125, 1.005, 12.5, -3, -12.5, 999999.99, 1e7, 20, 19.999};
    std::vector<TqnvCellSpan> spans;
    for (int i = 0; i < 400; ++i)
        spans.push_back({values[(i * 7) % 12], values[(i * 5 + i / 12) % 12], 1, 1});
    for (size_t count : {size_t(20), size_t(200), spans.size()}) {
        std::vector<TqnvCellSpan> some(spans.begin(), spans.begin() + long(count));
        std::map<QString, size_t> byText;
        for (size_t i = 0; i < some.size(); ++i)
            byText.try_emplace(GroupOrderKey(some[i].Top, some[i].Left), i);
        std::vector<size_t> expected;
        for (const auto &entry : byText)
            expected.push_back(entry.second);
        EXPECT_EQ(GroupOrder(some), expected) << count;
        // Without ties and the large value every key is ordered as numbers.
        const auto mixed = [](double v) { return v >= 1e7 || v == 0.005 || v == 0.125; };
        std::erase_if(some, [&](const TqnvCellSpan &c) { return mixed(c.Top) || mixed(c.Left); });
        byText.clear();
        for (size_t i = 0; i < some.size(); ++i)
            byText.try_emplace(GroupOrderKey(some[i].Top, some[i].Left), i);
        expected.clear();
        for (const auto &entry : byText)
            expected.push_back(entry.second);
        EXPECT_EQ(GroupOrder(some), expected) << count << " short";
    }
    EXPECT_EQ(SplitLoadedLines(QStringLiteral("a\r\n\nb\r")), (QStringList{"a", "", "b"}));
    // A memo loads a buffer and copies its lines in one step each, as its list of lines would.
    for (const char *text : {"", "a", "\r", "\n\n", "a\r\n", "a\r\n\r\n", "\r\r\n", "x\ry\nz", "a\r\n\nb\r"}) {
        const QString t = QString::fromUtf8(text);
        TqnvMemoView memo;
        memo.SetLines(SplitLoadedLines(t));
        for (const QByteArray &buffer : {PasteBufferOf(t), PasteBufferOf(t).sliced(2)})
            EXPECT_EQ(LoadedLinesOfBuffer(buffer), memo.Text()) << text;
        QByteArray blanks;
        AppendBlankJoinedLines(blanks, memo.Text());
        EXPECT_EQ(TextOfUtf16(blanks), memo.Lines().join(QLatin1Char(' '))) << text;
    }
    EXPECT_EQ(TextOfPasteBuffer(QByteArray("\xFF\xFE" "A\0B", 5)), QStringLiteral("A"));
}

TEST_F(ClipboardTest, PicturesTravelThroughTheClipboard)
{
    TqnvPictureView a, b, c;
    a.SetBounds(0, 0, 10, 10);
    b.SetBounds(20, 0, 10, 10);
    c.SetBounds(40, 0, 10, 10);
    auto bitmap = std::make_unique<TBitmap>(3, 2, TPixelFormat::pf24bit);
    bitmap->MutableImage().fill(QColor(10, 200, 30));
    a.Picture().TakeGraphic(std::move(bitmap));
    selection = {&a};
    Copy();
    const QImage copied = QGuiApplication::clipboard()->image();
    ASSERT_EQ(copied.size(), QSize(3, 2));
    EXPECT_EQ(copied.pixelColor(1, 1), QColor(10, 200, 30));

    // Pasting onto a selection of several gives every picture view the picture.
    selection = {&b, &c};
    TqnvInPlacePictureCopyPasteEditor editor;
    params.Refresh = params.Modified = false;
    editor.PasteContent(&b, params, nullptr, cptImage);
    EXPECT_TRUE(params.Refresh && params.Modified);
    EXPECT_EQ(b.Picture().Width(), 3);
    EXPECT_EQ(c.Picture().Height(), 2);
    EXPECT_TRUE(editor.IsPasteAvailable(&b, params, cptImage));
}

TEST_F(ClipboardTest, VectorPicturesAlsoTravelAsMetafiles)
{
    PictureFormatsScope formats;
    auto drawing = std::make_unique<TMetafile>();
    drawing->SetSize(30, 20);
    {
        TMetafileCanvas canvas(*drawing);
        canvas.ellipse(Rect{0, 0, 30, 20});
    }
    TqnvPictureView vector, raster;
    vector.SetBounds(0, 0, 30, 20);
    vector.Picture().TakeGraphic(std::move(drawing));
    raster.SetBounds(0, 0, 3, 2);
    raster.Picture().TakeGraphic(std::make_unique<TBitmap>(3, 2, TPixelFormat::pf24bit));
    TqnvInPlacePictureCopyPasteEditor editor;

    editor.CopyContent(&vector, params, nullptr, cptImage);
    const QMimeData *copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(copied && copied->hasImage());
    TMetafile back;
    back.LoadFromBytes(copied->data(kMetafileMimeType));
    bool ellipse = false;
    for (const MetafileRecord &r : back.Records())
        ellipse = ellipse || r.type == EMR_ELLIPSE;
    EXPECT_TRUE(ellipse);

    vector.SetAllowVectorExport(false);
    editor.CopyContent(&vector, params, nullptr, cptImage);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(kMetafileMimeType));
    editor.CopyContent(&raster, params, nullptr, cptImage);
    EXPECT_FALSE(QGuiApplication::clipboard()->mimeData()->hasFormat(kMetafileMimeType));
    EXPECT_TRUE(QGuiApplication::clipboard()->mimeData()->hasImage());
}

// Another program's picture comes as a file's bytes: the program's own readers decode them, so
// a JPEG past the scan limit pastes nothing (the view keeps its picture) and one at the limit
// pastes.
TEST_F(ClipboardTest, AnotherProgramsJpegIsDecodedWithinTheLimits)
{
    const QByteArray jpeg = tarmin::test::readFileBytes(tarmin::test::dataPath(QStringLiteral("report/pictures/progressive.jpg")));
    const struct {
        int scans;
        int width; // what the view holds after the paste
    } cases[] = {{kMaxJpegScans + 1, 3}, {100000, 3}, {kMaxJpegScans, 16}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.scans);
        TqnvPictureView view;
        view.SetBounds(0, 0, 10, 10);
        view.Picture().TakeGraphic(std::make_unique<TBitmap>(3, 2, TPixelFormat::pf24bit));
        auto *offered = new QMimeData;
        offered->setData(QStringLiteral("image/jpeg"), tarmin::test::jpegWithScans(jpeg, c.scans));
        QGuiApplication::clipboard()->setMimeData(offered);
        selection = {&view};
        TqnvInPlacePictureCopyPasteEditor editor;
        editor.PasteContent(&view, params, nullptr, cptImage);
        EXPECT_EQ(view.Picture().Width(), c.width);
    }
}

class CopyPreview : public report::test::QuietPreview {
public:
    TqnvReport *Report() const override { return report; }
    TqnvReport *report = nullptr;
};

TEST(CopyContent, RunsTheGroupCopyWhenTheReportOffersCopy)
{
    InitReportObject();
    TqnvReport report;
    CopyPreview preview;
    preview.report = &report;
    Grid g(2, {"a", "b", "c", "d"});
    for (auto &m : g.memos)
        preview.SelectionList().Add(m.get());
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    report.PreviewOptions()->Buttons &= ~PreviewButtonBit(pbCopy);
    CopySelectedContent(preview);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    report.PreviewOptions()->Buttons |= PreviewButtonBit(pbCopy);
    CopySelectedContent(preview);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\r\nc\td"));
}

} // namespace
