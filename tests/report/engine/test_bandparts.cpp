// A band cut into parts driven alone: what each part holds, how the objects below a cut one
// follow it, an object taller than any page going out whole, and the band given back whole.
#include "store_support.h"

#include "report/engine/bandparts.h"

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

} // namespace
