// Splitting: a band that does not fit is cut where the page ends and its memo continues on
// the next pages; nothing is lost or doubled, and a memo that cannot place a single line even
// on an empty page ends instead of adding empty pages.
#include "periphery_support.h"

#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/base/widestrings.h"
#include "report/text/htmltags.h"

#include <QRegularExpression>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;

namespace {

QStringList numberedLines(int Count)
{
    QStringList lines;
    for (int i = 1; i <= Count; ++i)
        lines << QStringLiteral("line %1").arg(i);
    return lines;
}

// The memo's lines as the dump gives them, page after page.
QStringList memoLines(const QStringList &Texts)
{
    QStringList lines;
    for (const QString &t : Texts)
        lines += t.split(QStringLiteral("\\r\\n"), Qt::SkipEmptyParts);
    return lines;
}

QString splitBand(const QString &Text, const char *Extra = R"(AllowSplit="True")")
{
    const QString memo = QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="10" Width="300" Height="20" StretchMode="smActualHeight" Text="%1"/>)")
                             .arg(QString(Text).toHtmlEscaped().replace(QLatin1String("\r\n"), QLatin1String("&#13;&#10;")));
    return bandXml("TqnvMasterData", "MD", 20, 40, QStringLiteral(R"(DataSet="D" Stretched="True" %1)").arg(QLatin1String(Extra)), memo);
}

// One row of a memo of 60 lines after a band of 200 on a body of 377.953: the first part
// takes what fits under it, the rest runs over the next pages, each part at the top.
TEST_F(PeripheryTest, SplitMemoRunsOverThreePagesInOrder)
{
    const QStringList lines = numberedLines(60);
    load(periphery(bandXml("TqnvReportTitle", "TI", 0, 200) + splitBand(lines.join("\r\n")), 100));
    QJsonArray one;
    one.append(QJsonObject{{"N", 1}});
    setRows(one);
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_GE(pages.Count(), 3);
    EXPECT_EQ(memoLines(texts("Long")), lines);
    const std::vector<Placed> placed = bodyBands();
    ASSERT_GE(placed.size(), 4u);
    EXPECT_EQ(placed[1].name, QStringLiteral("MD"));
    EXPECT_NEAR(placed[1].top, 200, 1e-4);
    for (size_t i = 2; i < placed.size(); ++i) {
        EXPECT_EQ(placed[i].page, int(i));
        EXPECT_NEAR(placed[i].top, 0, 1e-4);
    }
    // The template is as it was.
    auto *memo = static_cast<TqnvMemoView *>(report.FindObject("Long"));
    EXPECT_EQ(memo->Parent(), report.FindObject("MD"));
    EXPECT_EQ(memo->Text(), lines.join("\r\n"));
    EXPECT_EQ(memo->Top(), 10);
    EXPECT_EQ(memo->Height(), 20);
}

// Far more lines than a part is high: each part lays out only the lines that can reach it and
// the rest goes on unchanged, so every line still comes out once and in order.
TEST_F(PeripheryTest, VeryLongSplitMemoKeepsEveryLine)
{
    const QStringList lines = numberedLines(3000);
    load(periphery(splitBand(lines.join("\r\n")), 100));
    QJsonArray one;
    one.append(QJsonObject{{"N", 1}});
    setRows(one);
    ASSERT_TRUE(prepare());
    EXPECT_GT(pages.Count(), 20);
    const QStringList got = memoLines(texts("Long"));
    for (qsizetype i = 0; i < std::max(got.size(), lines.size()); ++i)
        if (got.value(i) != lines.value(i)) {
            ADD_FAILURE() << "line " << i << ": " << got.value(i).toStdString() << " instead of " << lines.value(i).toStdString();
            break;
        }
}

// A stretched memo whose data field holds one long paragraph splits over many pages with work
// in proportion to its length: each part reads the records of the text it can reach, not of
// the whole rest. Plain and tagged text alike; every word comes out once and in order.
TEST_F(PeripheryTest, ALongDataFieldSplitsInWorkProportionalToItsLength)
{
    constexpr int kWords = 40000;
    for (bool tags : {false, true}) {
        SCOPED_TRACE(tags ? "tags" : "plain");
        QStringList words;
        for (int i = 0; i < kWords; ++i)
            words << (tags && i % 50 == 0 ? QStringLiteral("<b>w%1</b>").arg(i) : QStringLiteral("w%1").arg(i));
        const QString text = words.join(QLatin1Char(' '));
        report.Clear();
        const QString memo = QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="0" Width="400" Height="20" StretchMode="smActualHeight" )"
                                            R"(DataSet="D" DataField="T" AllowHTMLTags="%1"/>)")
                                 .arg(tags ? "True" : "False");
        load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" Stretched="True" AllowSplit="True")", memo), 100));
        QJsonArray one;
        one.append(QJsonObject{{"T", text}});
        setRows(one);
        const quint64 before = TqnvHTMLTagsList::RecordsMade();
        ASSERT_TRUE(prepare());
        const quint64 records = TqnvHTMLTagsList::RecordsMade() - before;
        EXPECT_GT(pages.Count(), 80);
        // Measured once whole, then each part a few pages of text at most.
        EXPECT_LT(records, quint64(8 * text.size())) << records << " records for " << text.size() << " characters";
        // The parts' texts as the dump writes them, their tags (those that reopen the look of the
        // cut text too) left out.
        static const QRegularExpression tag(QStringLiteral("<[^<>]*>"));
        QStringList got;
        for (const QString &part : texts("Long"))
            got += QString(part).replace(QLatin1String("\\r\\n"), QLatin1String(" ")).remove(tag).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString &w : words)
            w.remove(tag);
        ASSERT_EQ(got.size(), words.size());
        EXPECT_EQ(got, words);
    }
}

// A long memo written in the template splits over many pages with work in proportion to its
// length: every page built (while preparing, and for the dump) makes the part's object from its
// design, whose text is the whole long one, and must not read that text again each time.
TEST_F(PeripheryTest, ALongTemplateTextSplitsInWorkProportionalToItsLength)
{
    const QStringList lines = numberedLines(3000);
    const QString text = lines.join("\r\n");
    load(periphery(splitBand(text), 100));
    QJsonArray one;
    one.append(QJsonObject{{"N", 1}});
    setRows(one);
    const quint64 before = CrLfBreakUnitsRead();
    ASSERT_TRUE(prepare());
    const QStringList got = memoLines(texts("Long"));
    const quint64 read = CrLfBreakUnitsRead() - before;
    EXPECT_GT(pages.Count(), 100);
    EXPECT_EQ(got, lines);
    // The text read whole a few times (measured, laid out, written as parts), never once a page.
    EXPECT_LT(read, quint64(8 * text.size())) << read << " units read for " << text.size() << " characters on " << pages.Count()
                                              << " pages";
}

// A band without AllowSplit but taller than the page body is split all the same; a band
// holding nothing but a memo whose single line is taller than the page (a huge font) is put out
// once, cut at the page end, and the run goes on.
TEST_F(PeripheryTest, TallBandSplitsAndHopelessMemoEnds)
{
    load(periphery(splitBand(numberedLines(60).join("\r\n"), ""), 100));
    QJsonArray rowsList;
    rowsList.append(QJsonObject{{"N", 1}});
    setRows(rowsList);
    ASSERT_TRUE(prepare());
    EXPECT_EQ(memoLines(texts("Long")), numberedLines(60));

    auto *memo = static_cast<TqnvMemoView *>(report.FindObject("Long"));
    memo->Font()->SetHeight(-600);
    memo->SetText(QStringLiteral("A\r\nB"));
    ASSERT_TRUE(prepare());
    EXPECT_LE(pages.Count(), 2);
}

} // namespace

namespace {

// A line beside the split memo that fills every part: on each page it is as high as that
// part of the band.
TEST_F(PeripheryTest, PartHeightLineFillsEveryPart)
{
    QStringList text;
    for (int i = 1; i <= 60; ++i)
        text << QStringLiteral("line %1").arg(i);
    const QString memo = QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="0" Width="300" Height="20" StretchMode="smActualHeight" Text="%1"/>)")
                             .arg(text.join("&#13;&#10;"));
    const QString line = QStringLiteral(R"(<TqnvLineView Name="Side" Left="320" Top="0" Width="0" Height="20" StretchMode="smPartMaxHeight"/>)");
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 20, R"(DataSet="D" Stretched="True" AllowSplit="True")", memo + line), 100));
    QJsonArray one;
    one.append(QJsonObject{{"N", 1}});
    setRows(one);
    ASSERT_TRUE(prepare());
    ASSERT_GE(pages.Count(), 2);
    QStringList bandHeights, lineHeights;
    for (const QString &l : dumpLines()) {
        if (l.contains(" MD TqnvMasterData "))
            bandHeights << l.section(' ', 7, 7);
        if (l.contains(" Side "))
            lineHeights << l.section(' ', 7, 7);
    }
    EXPECT_EQ(bandHeights.size(), pages.Count());
    EXPECT_EQ(lineHeights, bandHeights);
}

} // namespace

namespace {

struct DumpedObject {
    int page;
    double top, height;
};

std::vector<DumpedObject> placedAs(const QStringList &DumpLines, const QString &Name)
{
    std::vector<DumpedObject> result;
    for (const QString &l : DumpLines) {
        const QStringList f = l.split(' ');
        if (f.size() >= 8 && f[2] == Name)
            result.push_back({f[0].mid(1).toInt(), f[5].mid(2).toDouble(), f[7].mid(2).toDouble()});
    }
    return result;
}

// A record of a split band: a title of 20 above a long memo, a closing line below it. Every
// memo that is not cut keeps its own height, the memo's last part is as high as what it kept of
// its measured height (a few units over its lines) with the closing line just below, and the
// next record follows on the same page.
// Before, each memo that ended in a part took the whole rest of the page, so the next record
// always started a new page (and the closing line drew its frame down to the page end).
TEST_F(PeripheryTest, LastPartOfASplitBandIsAsHighAsItsContent)
{
    const QStringList lines = numberedLines(30);
    const QString objects =
        memoAt("Title", 0, 200, "[D.\"N\"]") +
        QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="20" Width="300" Height="20" StretchMode="smActualHeight" Text="%1"/>)")
            .arg(lines.join("&#13;&#10;")) +
        QStringLiteral(R"(<TqnvMemoView Name="After" Left="0" Top="40" Width="300" Height="18" Text="end [D.&quot;N&quot;]"/>)");
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 60, R"(DataSet="D" Stretched="True" AllowSplit="True")", objects), 100));
    setRows(QJsonArray{QJsonObject{{"N", "a"}}, QJsonObject{{"N", "b"}}});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(memoLines(texts("Long")), lines + lines);
    EXPECT_EQ(texts("After"), QStringList({"end a", "end b"}));

    const QStringList dump = dumpLines();
    for (const DumpedObject &o : placedAs(dump, "Title"))
        EXPECT_EQ(o.height, 20) << "page " << o.page;
    const std::vector<DumpedObject> after = placedAs(dump, "After"), longParts = placedAs(dump, "Long");
    ASSERT_EQ(after.size(), 2u);
    for (const DumpedObject &o : after)
        EXPECT_EQ(o.height, 18) << "page " << o.page;
    // The first record's last part: the closing line right under the memo's last line.
    const auto lastOfFirst = std::find_if(longParts.begin(), longParts.end(), [&](const DumpedObject &o) { return o.page == after[0].page; });
    ASSERT_NE(lastOfFirst, longParts.end());
    EXPECT_LT(lastOfFirst->height, 300);
    EXPECT_NEAR(after[0].top, lastOfFirst->top + lastOfFirst->height, 16);
    EXPECT_GE(after[0].top, lastOfFirst->top + lastOfFirst->height - 0.0001);
    // The second record starts on that page, under the first one's closing line.
    const std::vector<Placed> placed = bodyBands();
    const auto second = std::find_if(placed.begin(), placed.end(), [&](const Placed &p) { return p.page == after[0].page && p.top > 0; });
    ASSERT_NE(second, placed.end()) << ::testing::PrintToString(placed);
    // No empty part anywhere.
    for (const QString &l : dump) {
        if (l.contains(" MD TqnvMasterData ")) {
            EXPECT_GT(l.section(' ', 7, 7).mid(2).toDouble(), 0) << l.toStdString();
        }
    }
}

} // namespace

namespace {

// A band laid out as a table: eight rows of two cells side by side (20 high each) and a closing
// memo under both columns. Split on a body of 113.39, the sixth row (at 100) crosses the page end
// and both its cells go to the next part, taking the closing memo down once: on the second page
// the rows stand at 0, 20 and 40 and the closing memo right under them at 60. Before, each cell
// of the crossing row pushed it again, leaving a gap of one push.
TEST_F(PeripheryTest, CellsSideBySideMoveWhatIsBelowThemOnce)
{
    QString objects;
    for (int i = 0; i < 8; ++i)
        objects += QStringLiteral(R"(<TqnvMemoView Name="L%1" Left="0" Top="%2" Width="100" Height="20" Text="l%1"/>)"
                                  R"(<TqnvMemoView Name="R%1" Left="100" Top="%2" Width="100" Height="20" Text="r%1"/>)")
                       .arg(i)
                       .arg(20 * i);
    objects += R"(<TqnvMemoView Name="End" Left="0" Top="160" Width="200" Height="20" Text="end"/>)";
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 180, R"(DataSet="D" AllowSplit="True")", objects), 30));
    setRows(QJsonArray{QJsonObject{{"N", 1}}});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    const QStringList dump = dumpLines();
    const std::vector<DumpedObject> end = placedAs(dump, "End"), l7 = placedAs(dump, "L7"), r5 = placedAs(dump, "R5");
    ASSERT_EQ(end.size(), 1u);
    ASSERT_EQ(l7.size(), 1u);
    ASSERT_EQ(r5.size(), 1u);
    EXPECT_EQ(end[0].page, 2);
    EXPECT_NEAR(r5[0].top, 0, 0.0001);
    EXPECT_NEAR(l7[0].top, 40, 0.0001);
    EXPECT_NEAR(end[0].top, 60, 0.0001);
}

// A rule at the bottom of a record's band closes the record: when the band is split it comes
// once, at the foot of the last part, not at the foot of the first. Here the band grows by the
// rows of a subreport printed on it (30 rows of 20 on a body of 377.95).
TEST_F(PeripheryTest, BottomRuleOfASplitBandClosesItsLastPart)
{
    QString xml = periphery(bandXml("TqnvMasterData", "P", 20, 40, R"(RowCount="1" Stretched="True")",
                                    QStringLiteral(R"(<TqnvSubreport Name="SR" Left="100" Top="0" Width="200" Height="20" Page="Page2" PrintOnParent="True"/>)"
                                                   R"(<TqnvLineView Name="Rule" Left="0" Top="39" Width="300" Height="0" Align="baBottom"/>)")),
                            100);
    xml.replace("  <Datasets>", QStringLiteral(R"(  <TqnvReportPage Name="Page2" PaperWidth="210" PaperHeight="297">%1</TqnvReportPage>
  <Datasets>)")
                                    .arg(bandXml("TqnvMasterData", "S", 20, 20, R"(DataSet="D")", memoXml("Id", "[D.\"N\"]"))));
    load(xml);
    QJsonArray list;
    for (int i = 1; i <= 30; ++i)
        list.append(QJsonObject{{"N", i}});
    setRows(list);
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    ASSERT_GE(pages.Count(), 2);
    EXPECT_EQ(texts("Id").size(), 30);
    const QStringList dump = dumpLines();
    const std::vector<DumpedObject> rules = placedAs(dump, "Rule");
    ASSERT_EQ(rules.size(), 1u);
    EXPECT_EQ(rules[0].page, pages.Count());
    double lastPart = -1;
    for (const QString &l : dump)
        if (l.contains(" P TqnvMasterData ") && l.startsWith(QStringLiteral("p%1 ").arg(pages.Count())))
            lastPart = l.section(' ', 7, 7).mid(2).toDouble();
    EXPECT_NEAR(rules[0].top, lastPart, 0.0001);
}

} // namespace

namespace {

// A record taller than a page that does not start a page first moves to the next one, where it
// is split: what it shows is worked out there, as for a record that moves whole. Its page number
// reads 2, not 1, and a subreport printed on it starts its rows on that page too.
TEST_F(PeripheryTest, TallRecordMovedBeforeSplittingShowsItsNewPage)
{
    const QString objects = memoAt("P", 0, 100, "[Page#]") +
                            QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="20" Width="300" Height="20" StretchMode="smActualHeight" Text="[D.&quot;T&quot;]"/>)");
    load(periphery(bandXml("TqnvMasterData", "MD", 20, 40, R"(DataSet="D" Stretched="True")", objects), 100));
    setRows(QJsonArray{QJsonObject{{"T", "short"}}, QJsonObject{{"T", numberedLines(60).join("\r\n")}}});
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    ASSERT_GE(pages.Count(), 3);
    EXPECT_EQ(texts("P"), QStringList({"1", "2"}));
    EXPECT_EQ(memoLines(texts("Long")), QStringList("short") + numberedLines(60));
}

} // namespace
