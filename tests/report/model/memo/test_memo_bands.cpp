// Bands and subreports: band numbers, the child chain, columns, the fill memo, dot-matrix
// snapping, templates.
#include "../views/views_support.h"

#include "common/exception.h"
#include "report/model/serializer.h"
#include "report/model/band.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class Bands : public ::testing::Test {
protected:
    void SetUp() override { initViews(); }
};

// A page of the dot-matrix kind, by its class name.
class TDotMatrixPage : public TqnvPage {
public:
    const ClassInfo &classInfo() const override
    {
        static const ClassInfo info = makeClassInfo<TDotMatrixPage, TqnvPage>("TqnvDMPPage", nullptr);
        return info;
    }
};

} // namespace

TEST_F(Bands, NumbersAndKindNames)
{
    struct Case {
        const ClassInfo *cls;
        int number;
        const char *kind;
    };
    // The last two rows share number 0 with the report title, so only the kind name tells these
    // three apart.
    const Case cases[] = {
        {&TqnvReportTitle::staticClassInfo(), 0, "ReportTitle"},   {&TqnvPageFooter::staticClassInfo(), 3, "PageFooter"},
        {&TqnvMasterData::staticClassInfo(), 6, "MasterData"},     {&TqnvDataBand4::staticClassInfo(), 9, "Data4"},
        {&TqnvDataBand6::staticClassInfo(), 11, "Data6"},          {&TqnvGroupFooter::staticClassInfo(), 13, "GroupFooter"},
        {&TqnvChild::staticClassInfo(), 14, "Child"},              {&TqnvOverlay::staticClassInfo(), 17, "Overlay"},
        {&TqnvNullBand::staticClassInfo(), 0, "Null"},             {&TqnvDataBand::staticClassInfo(), 0, "Data"},
    };
    for (const Case &c : cases) {
        // The factory hands over a plain Object that the test must delete; the cast below proves
        // that it is a band.
        std::unique_ptr<Object> made(c.cls->factory());
        auto *band = dynamic_cast<TqnvBand *>(made.get());
        ASSERT_TRUE(band) << c.kind;
        EXPECT_EQ(band->BandNumber(), c.number) << c.kind;
        EXPECT_EQ(band->BandKindName(), QLatin1String(c.kind));
        EXPECT_TRUE(band->IsBand());
        EXPECT_EQ(band->ShiftEngine(), seTree);
        EXPECT_TRUE(band->ComponentStyle() & csAcceptsQnvComponents);
    }
    TqnvPageFooter footer;
    EXPECT_TRUE(footer.PrintOnFirstPage());
    EXPECT_TRUE(footer.PrintOnLastPage());
    EXPECT_FALSE(footer.PrintOnSinglePage());
}

// A child chain that would come back to the band is refused and nothing changes.
TEST_F(Bands, ChildChainRefusesCycles)
{
    TqnvChild a, b, c;
    a.SetChild(&b);
    // With a already leading to b, this link would close a loop of two. The later c to a would
    // close one of three, which looking at the direct child alone would not reveal, and a to a is
    // the shortest loop.
    EXPECT_THROW(b.SetChild(&a), Exception);
    EXPECT_EQ(b.Child(), nullptr);
    b.SetChild(&c);
    EXPECT_THROW(c.SetChild(&a), Exception);
    EXPECT_THROW(a.SetChild(&a), Exception);
    EXPECT_EQ(a.Child(), &b);
    a.SetChild(nullptr);
    EXPECT_EQ(a.Child(), nullptr);
    // A freed child is unlinked.
    TqnvMasterData data;
    {
        // The inner scope destroys the child while the band lives on, so the band's link has to be
        // cleared by the child's end.
        TqnvChild gone;
        data.SetChild(&gone);
        EXPECT_EQ(data.Child(), &gone);
    }
    EXPECT_EQ(data.Child(), nullptr);
}

TEST_F(Bands, ColumnsAndRows)
{
    TqnvMasterData d;
    d.SetColumns(3);
    d.SetColumnWidth(100);
    d.SetColumnGap(10);
    d.SetCurColumn(3);
    // Two columns lie before the third, each 100 wide plus a gap of 10: 2 * 110 = 220.
    EXPECT_EQ(d.Left(), 220);
    d.SetMaxY(50);
    // A column past the last goes back to the first, not to 5 - 3 = 2, and starts a new row: MaxY,
    // set to 50 just before, returns to 0.
    d.SetCurColumn(5);
    EXPECT_EQ(d.CurColumn(), 1);
    EXPECT_EQ(d.MaxY(), 0);
    EXPECT_EQ(d.Left(), 0);
}

// The fill memo: none for a band with nothing to paint; otherwise one memo, first among the
// children, the band's fill and frame, inside the fill gaps.
TEST_F(Bands, FillMemo)
{
    TFakeReport report;
    auto *band = new TqnvReportTitle;
    band->create(&report);
    band->SetBounds(0, 0, 200, 40);
    // An ordinary child is there first, so finding the fill memo at the front shows that it was
    // inserted and not just appended.
    auto *memo = new TqnvMemoView;
    memo->create(band);
    band->CreateFillMemo();
    EXPECT_EQ(band->FillMemo(), nullptr);
    band->Frame()->SetTyp(ftBottom);
    // The right gap is left alone, so the width loses only the left one, 200 - 2 = 198, while the
    // height loses both of its gaps, 40 - 3 - 4 = 33.
    band->FillGap()->SetLeft(2);
    band->FillGap()->SetTop(3);
    band->FillGap()->SetBottom(4);
    band->CreateFillMemo();
    TqnvMemoView *fill = band->FillMemo();
    ASSERT_TRUE(fill);
    EXPECT_EQ(band->Objects().front(), fill);
    EXPECT_EQ(band->ObjectCount(), 2);
    EXPECT_EQ(fill->Align(), baHidden);
    EXPECT_EQ(fill->Frame()->Typ(), ftBottom);
    EXPECT_EQ(fill->Left(), 2);
    EXPECT_EQ(fill->Top(), 3);
    EXPECT_EQ(fill->Height(), 33);
    EXPECT_EQ(fill->Width(), 198);
    band->CreateFillMemo();
    EXPECT_EQ(band->ObjectCount(), 2) << "made once";
    band->DisposeFillMemo();
    EXPECT_EQ(band->FillMemo(), nullptr);
    EXPECT_EQ(band->ObjectCount(), 1);
    TqnvNullBand null;
    // The frame alone would earn another band a fill memo, as above; the null band gets none even
    // so.
    null.Frame()->SetTyp(ftBottom);
    null.CreateFillMemo();
    EXPECT_EQ(null.FillMemo(), nullptr);
}

TEST_F(Bands, DotMatrixSnapping)
{
    TDotMatrixPage page;
    auto *band = new TqnvMasterData;
    // The parent comes before the positions because the setters snap according to the page the
    // band is on.
    band->SetParent(&page);
    band->SetTop(30);
    band->SetLeft(20);
    band->SetHeight(20);
    // The values agree with rounding to the nearest step of 17 down and 9.6 across: 30 / 17 is
    // about 1.8, giving 34; 20 / 9.6 is about 2.1, giving 19.2; 20 / 17 is about 1.2, giving 17.
    EXPECT_EQ(band->Top(), 34);
    EXPECT_DOUBLE_EQ(band->Left(), 19.2);
    EXPECT_EQ(band->Height(), 17);
}

TEST_F(Bands, HitTestAndDrillName)
{
    TqnvGroupHeader g;
    g.SetBounds(10, 100, 200, 20);
    // The band ends at x = 210 and y = 120, yet points slightly beyond still hit it: 212 counts
    // and 213 doesn't. On the left, 9 is already outside.
    EXPECT_TRUE(g.IsContain(212, 121));
    EXPECT_FALSE(g.IsContain(213, 110));
    EXPECT_FALSE(g.IsContain(9, 110));
    g.SetBandDesignHeader(16);
    // The design header extends the hit area upwards from the top at 100 to 100 - 16 = 84, so y =
    // 85 now belongs to the band.
    EXPECT_TRUE(g.IsContain(50, 85));
    EXPECT_FALSE(g.Diff(nullptr).contains(QLatin1String("DrillName")));
    g.SetDrillDown(true);
    g.SetDrillName(QStringLiteral("G.1"));
    EXPECT_TRUE(g.Diff(nullptr).endsWith(QLatin1String(" DrillName=\"G.1\"")));
}

// A bands template by hand: loads without errors, the child link resolves, and it saves
// back byte for byte.
TEST_F(Bands, TemplateRoundTrip)
{
    QByteArray text;
    QStringList errors;
    std::unique_ptr<TqnvComponent> root = loadFixtureTemplate(QStringLiteral("report/memo/bands.qv3"), text, errors);
    ASSERT_TRUE(root);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    auto *title = dynamic_cast<TqnvReportTitle *>(root->FindObject(QStringLiteral("ReportTitle1")));
    auto *child = dynamic_cast<TqnvChild *>(root->FindObject(QStringLiteral("Child1")));
    auto *data = dynamic_cast<TqnvMasterData *>(root->FindObject(QStringLiteral("MasterData1")));
    // Each cast yields null both for a missing name and for an object of another type, so this one
    // check covers both before the pointers are used.
    ASSERT_TRUE(title && child && data);
    EXPECT_EQ(title->Child(), child);
    EXPECT_EQ(child->ToNRowsMode(), rmTillPageEnds);
    EXPECT_EQ(data->RowCount(), 3);
    EXPECT_EQ(data->FillType(), ftGradient);
    EXPECT_EQ(data->FillGap()->Left(), 2);
    EXPECT_EQ(savedBytes(*root), text);
}

TEST_F(Bands, Subreport)
{
    TqnvSubreport s;
    EXPECT_FALSE(s.ComponentStyle() & csPreviewVisible);
    EXPECT_EQ(s.Frame()->Typ(), ftLeft | ftRight | ftTop | ftBottom);
    EXPECT_EQ(s.Color(), 0xC0C0C0);
    EXPECT_EQ(s.Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(s.Font()->Size(), 8);
    s.SetBounds(0, 0, 40, 20);
    s.SetName(QStringLiteral("Sub1"));
    QImage img = whiteImage(60, 40);
    PainterCanvas c(&img);
    s.Draw(c, 1, 1, 0, 0);
    // Row 15 lies below the area searched for the name, which ends at row 13, so this pixel shows
    // the plain fill.
    EXPECT_EQ(img.pixel(10, 15), px(0xC0C0C0));
    // The area starts two pixels in and stops short of the right and bottom edges, which keeps the
    // frame lines from being counted as text.
    EXPECT_NE(countPixels(img, px(0), QRect(2, 2, 30, 12)), 0) << "the name is written";
}
