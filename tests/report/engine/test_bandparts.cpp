// A band cut into parts driven alone: what each part holds, how the objects below a cut one
// follow it, an object taller than any page going out whole, and the band given back whole.
#include "store_support.h"

#include "report/engine/bandparts.h"
#include "report/model/memoview.h"

using namespace tarmin::report;

namespace {

// B, 300 high: S1 over S2, which crosses 100; S3 below S2 and S4 beside it, both at 140.
class BandPartsTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="B" Top="0" Height="300" Width="300">
      <TqnvShapeView Name="S1" Left="0" Top="0" Width="100" Height="50"/>
      <TqnvShapeView Name="S2" Left="0" Top="80" Width="100" Height="50"/>
      <TqnvShapeView Name="S3" Left="0" Top="140" Width="100" Height="30"/>
      <TqnvShapeView Name="S4" Left="200" Top="140" Width="50" Height="30"/>
    </TqnvMasterData>
  </TqnvReportPage>
</TqnvReport>)"));
        band = dynamic_cast<TqnvBand *>(report.FindObject("B"));
    }

    // The objects the band holds as "name@top", and its height.
    std::string part() const
    {
        QStringList objects;
        for (TqnvComponent *c : band->Objects())
            objects << QStringLiteral("%1@%2").arg(c->name()).arg(c->Top());
        return QStringLiteral("%1 h%2").arg(objects.join(QLatin1Char(' '))).arg(band->Height()).toStdString();
    }

    TqnvBand *band = nullptr;
};

// Parts of 100: S2 does not fit the first and starts the second, and S3 under it goes down as
// far as S2 went (S4 beside it does not). An object taller than a page's body goes out whole
// where it starts instead, taking nothing down with it.
TEST_F(BandPartsTest, ObjectsBelowACutOneFollowIt)
{
    struct Case {
        double body;
        std::string first, second;
    };
    const Case cases[] = {
        {1000, "S1@0 h50", "S2@0 S4@40 S3@60 h90"},
        {40, "S1@0 S2@80 h130", "S3@40 S4@40 h70"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        for (const auto &[name, top] : {std::pair{"S1", 0}, {"S2", 80}, {"S3", 140}, {"S4", 140}})
            report.FindObject(QLatin1String(name))->SetTop(top);
        TqnvBandParts parts(*band);
        EXPECT_TRUE(band->Objects().empty());
        EXPECT_TRUE(parts.Crossing(100));
        EXPECT_TRUE(parts.TakePart(100, c.body));
        EXPECT_EQ(part(), c.first);
        ASSERT_FALSE(parts.Done());
        parts.NextPart(100);
        EXPECT_TRUE(parts.TakePart(100, c.body));
        EXPECT_EQ(part(), c.second);
        EXPECT_TRUE(parts.Done());
        parts.GiveBack();
        QStringList names;
        for (TqnvComponent *o : band->Objects())
            names << o->name();
        EXPECT_EQ(names, QStringList({"S1", "S2", "S3", "S4"}));
        EXPECT_EQ(band->Height(), 300);
    }
}

// Where nothing would ever fit, the rest goes out at once, cut at the room there is, and
// nothing is left for a next part.
TEST_F(BandPartsTest, TheRestGoesOutWholeWhenNothingFits)
{
    TqnvBandParts parts(*band);
    EXPECT_FALSE(parts.Crossing(0));
    parts.TakeRest(30);
    EXPECT_TRUE(parts.Done());
    EXPECT_EQ(band->Objects().size(), 4u);
    EXPECT_EQ(band->Height(), 30);
    parts.GiveBack();
    EXPECT_EQ(band->Height(), 300);
}

// B holds one Arial 10 memo of ten lines, "1" to "10", as high as it stretched: each line is
// 83 / 6.25 + 2 = 15.28, the memo Round(10 x 15.28 + 2) = 155.
class MemoPartsTest : public tarmin::test::StoreTest {
protected:
    void SetUp() override
    {
        QStringList lines;
        for (int i = 1; i <= 10; ++i)
            lines << QString::number(i);
        text = lines.join(QStringLiteral("\r\n"));
        loadPage(QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Name="">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297">
    <TqnvMasterData Name="B" Top="0" Height="155" Width="300">
      <TqnvMemoView Name="N" Left="0" Top="0" Width="300" Height="155" StretchMode="smActualHeight" Text="%1"/>
    </TqnvMasterData>
  </TqnvReportPage>
</TqnvReport>)")
                     .arg(lines.join(QStringLiteral("&#13;&#10;"))));
        band = dynamic_cast<TqnvBand *>(report.FindObject("B"));
        memo = dynamic_cast<TqnvCustomMemoView *>(report.FindObject("N"));
        ASSERT_TRUE(band && memo);
    }

    // The part the band holds: the memo's lines joined by "," and its height.
    std::pair<QString, double> part() const
    {
        if (band->Objects().size() != 1)
            return {QStringLiteral("%1 objects").arg(band->Objects().size()), 0};
        auto *out = dynamic_cast<TqnvCustomMemoView *>(band->Objects()[0]);
        return {out ? out->GetMemoText().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(QLatin1Char(',')) : QString(), band->Objects()[0]->Height()};
    }

    QString text;
    TqnvBand *band = nullptr;
    TqnvCustomMemoView *memo = nullptr;
};

// A memo cut into parts: the first, 42.3624 high, holds Trunc(Round(42.3624) / 15.28) = 2 lines
// and leaves 42 - 30.56 + 2 x GapY = 13.44 empty, so 155 - 42.3624 + 13.44 = 126.0776 is left.
// Its last part takes that height, not what its lines alone need (Round(8 x 15.28 + 2) = 124),
// and never more than the room: in 125 the eight lines fit, at 125. A middle part of 50 holds 3
// lines, leaves 50 - 45.84 + 2 = 6.16 empty, and the last one then takes 126.0776 - 50 + 6.16.
// Whether a part follows is told by the text left, whatever height is kept.
TEST_F(MemoPartsTest, LastPartTakesTheHeightKeptUpToTheRoom)
{
    struct Case {
        std::vector<double> rooms;
        std::vector<std::pair<QString, double>> parts;
    };
    const Case cases[] = {
        {{42.3624, 302.3624}, {{"1,2", 42.3624}, {"3,4,5,6,7,8,9,10", 126.0776}}},
        {{42.3624, 125}, {{"1,2", 42.3624}, {"3,4,5,6,7,8,9,10", 125}}},
        {{42.3624, 50, 1000}, {{"1,2", 42.3624}, {"3,4,5", 50}, {"6,7,8,9,10", 82.2376}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.rooms.size() * 1000 + c.rooms[1]);
        band->SetHeight(155);
        memo->SetMemoText(text);
        memo->SetHeight(155);
        TqnvBandParts parts(*band);
        for (size_t i = 0; i < c.rooms.size(); ++i) {
            SCOPED_TRACE(i);
            ASSERT_FALSE(parts.Done());
            EXPECT_TRUE(parts.TakePart(c.rooms[i], 1000));
            const auto [text, height] = part();
            EXPECT_EQ(text, c.parts[i].first);
            EXPECT_NEAR(height, c.parts[i].second, 0.00005);
            EXPECT_NEAR(band->Height(), c.parts[i].second, 0.00005);
            EXPECT_EQ(parts.Done(), i + 1 == c.rooms.size());
            if (!parts.Done())
                parts.NextPart(c.rooms[i]);
        }
        parts.GiveBack();
        EXPECT_EQ(band->Height(), 155);
    }
}

} // namespace
