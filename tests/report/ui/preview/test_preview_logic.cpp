// The numbers of the preview that need no window: the page grid, hit tests, the zoom rules,
// the snippets and hits of find, colour blending, filter widths and the tree filter.
#include "report/ui/preview/findtext.h"
#include "report/ui/preview/pagelist.h"
#include "report/ui/preview/treepanel.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tarmin::report;

namespace {

// Checks the preview's arithmetic on plain numbers: where pages land, which page a position hits,
// how zoom is limited, what find returns and how wide the filter box gets. The page tests build a
// list through one helper, which adds pages and then runs CalcBounds, because the offsets are only
// worth reading after that. The find tests are tables of cases run in a loop. The tree filter test
// is the one that works on a real widget.
TqnvPageList grid(std::initializer_list<std::pair<int, int>> sizes, int clientWidth)
{
    TqnvPageList list;
    for (auto [w, h] : sizes)
        list.AddPage(w, h, 1.0);
    list.CalcBounds(clientWidth);
    return list;
}

TEST(PreviewPageList, RowsAreCentredTenPixelsApart)
{
    // Two pages and the gap take 610 of 700 pixels, so a row starts at (700 - 610) / 2 + 10 = 55,
    // and the third page alone at 200 + 10 = 210. The second row starts at 10 + 400 + 10 = 420 and
    // ends at 820.
    const TqnvPageList list = grid({{300, 400}, {300, 400}, {300, 400}}, 700);
    EXPECT_EQ(list.Items(0).OffsetX, 55);
    EXPECT_EQ(list.Items(1).OffsetX, 365);
    EXPECT_EQ(list.Items(2).OffsetX, 210);
    EXPECT_EQ(list.Items(0).OffsetY, 10);
    EXPECT_EQ(list.Items(2).OffsetY, 420);
    EXPECT_EQ(list.MaxWidth(), 620);
    EXPECT_EQ(list.GetMaxBounds(), QPoint(620, 820));

    // A page wider than the view gets a row of its own at the left margin.
    const TqnvPageList wide = grid({{300, 400}, {900, 400}}, 700);
    EXPECT_EQ(wide.Items(1).OffsetX, 10);
    EXPECT_EQ(wide.Items(1).OffsetY, 420);
}

TEST(PreviewPageList, FindPageByHalvingAndByPoint)
{
    // Two pages of 500 do not fit into 600, so the three stand in one column at 10, 1020 and 2030.
    // The position -300 lies more than 100 above the first page and gives -1, as an empty list
    // does.
    const TqnvPageList column = grid({{500, 1000}, {500, 1000}, {500, 1000}}, 600);
    // Page 2 starts at 1020: a view 100 pixels above it already counts as page 2.
    EXPECT_EQ(column.FindPage(920), 1);
    EXPECT_EQ(column.FindPage(700), 0);
    EXPECT_EQ(column.FindPage(-300), -1);
    EXPECT_EQ(TqnvPageList().FindPage(0), -1);

    // Two pages in a row: the point decides.
    const TqnvPageList row = grid({{300, 400}, {300, 400}}, 700);
    // The vertical position comes first: (100, 400) means x = 400, inside the second page, which
    // spans 365 to 665. Read the other way round it would hit the first page.
    EXPECT_EQ(row.FindPage(100, 100), 0);
    EXPECT_EQ(row.FindPage(100, 400), 1);
}

TEST(PreviewPageList, PlaceholderAndRightToLeft)
{
    const Rect placeholder = TqnvPageList().GetPageBounds(-1, 1000, 1.0, false);
    EXPECT_EQ(placeholder, (Rect{103, 10, 897, 1133}));
    EXPECT_EQ(TqnvPageList().GetPageBounds(0, 500, 1.0, false).left, 10);

    const TqnvPageList list = grid({{300, 400}}, 700);
    const Rect ltr = list.GetPageBounds(0, 700, 1.0, false);
    const Rect rtl = list.GetPageBounds(0, 700, 1.0, true);
    EXPECT_EQ(ltr.left, 210);
    // Right to left mirrors the page within the view and keeps its width: 700 - 300 - 210 = 190.
    EXPECT_EQ(rtl.left, 700 - 300 - 210);
    EXPECT_EQ(rtl.width(), 300);
}

TEST(PreviewZoom, Rules)
{
    EXPECT_DOUBLE_EQ(ClampZoom(0.1), 0.25);
    // NaN compares false with everything, so it needs a defined result of its own: the lower
    // limit.
    EXPECT_DOUBLE_EQ(ClampZoom(std::nan("")), 0.25);
    EXPECT_DOUBLE_EQ(ClampZoom(999.0), kMaxZoom);
    EXPECT_DOUBLE_EQ(ClampZoom(1.5), 1.5);

    // Whole page: the scroll bar counts only with more than one page.
    EXPECT_DOUBLE_EQ(WholePageZoom(846, 1149, 20, 1, 794, 1123), std::min(820.0 / 794, 1123.0 / 1123));
    // With two pages the width loses 26 and the scroll bar's 20: 846 - 46 = 800. The height would
    // allow far more, so the width decides.
    EXPECT_DOUBLE_EQ(WholePageZoom(846, 5000, 20, 2, 794, 1123), 800.0 / 794);
    // A view without size counts as one pixel, which keeps the zoom above zero; 1 / 1123 is the
    // smaller of the two ratios.
    EXPECT_DOUBLE_EQ(WholePageZoom(0, 0, 20, 2, 794, 1123), 1.0 / 1123);
    EXPECT_DOUBLE_EQ(PageWidthZoom(840, 20, 794), 1.0);

    EXPECT_NEAR(WheelZoom(1.0, 120), 1.1, 1e-12);
    // The wheel stops at 0.3, above the 0.25 that ClampZoom allows, and a delta of 0 changes
    // nothing.
    EXPECT_DOUBLE_EQ(WheelZoom(0.35, -120), 0.3);
    EXPECT_DOUBLE_EQ(WheelZoom(0.3, -120), 0.3);
    EXPECT_DOUBLE_EQ(WheelZoom(0.7, 0), 0.7);
}

TEST(PreviewFind, Snippets)
{
    // A snippet keeps up to ten characters around the hit. For p = 15 and l = 3 it starts at index
    // 4 and has 10 + 3 + 10 = 23 characters; near the start or the end of the text it is cut
    // short.
    const QString forty = QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCD");
    struct Case {
        int p, l;
        QString text;
        QString expected;
    } cases[] = {
        {3, 5, forty, forty.left(18)},
        {15, 3, forty, forty.mid(4, 23)},
        {15, 3, forty.left(20), forty.mid(4, 16)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FindSnippet(c.text, c.p, c.l), c.expected) << c.p << " " << c.l;
}

TEST(PreviewFind, RecordsAreTheUnitOfContinuation)
{
    const std::vector<TqnvTextRecord> records = {
        {QStringLiteral("Сигнал СИГНАЛ"), Rect{0, 0, 10, 10}},
        {QStringLiteral("разд"), Rect{0, 10, 10, 20}},
        {QStringLiteral("елено"), Rect{0, 20, 10, 30}},
        {QStringLiteral("сигнал"), Rect{0, 30, 10, 40}},
    };
    struct Case {
        QString text;
        bool caseSensitive;
        int after;
        int expectedRecord;
    } cases[] = {
        {QStringLiteral("сигнал"), false, -1, 0},
        {QStringLiteral("сигнал"), true, -1, 3},
        {QStringLiteral("СИГНАЛ"), true, -1, 0},
        // The second hit inside record 0 is not found again: F3 goes on after the record.
        {QStringLiteral("СИГНАЛ"), true, 0, -1},
        {QStringLiteral("сигнал"), false, 0, 3},
        // Text split over two records is not found as a whole.
        {QStringLiteral("разделено"), false, -1, -1},
    };
    for (const Case &c : cases) {
        const auto hits = SearchRecords(records, c.text, c.caseSensitive, false, c.after);
        EXPECT_EQ(hits.empty() ? -1 : hits.front().Record, c.expectedRecord) << c.text.toStdString() << " " << c.after;
    }
    // Record 0 holds the word twice when case is ignored but yields one hit, so the total is 2 and
    // the second hit is record 3.
    const auto all = SearchRecords(records, QStringLiteral("сигнал"), false, true, -1);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].Bounds, (Rect{0, 30, 10, 40}));
    EXPECT_TRUE(SearchRecords(records, QString(), false, true, -1).empty());
}

TEST(PreviewPanels, BlendAndFilterWidth)
{
    // The percentage is the share of the first colour: 30 percent black leaves 255 * 0.7 = 178.5,
    // rounded to 0xB3.
    EXPECT_EQ(Blend(clBlack, clWhite, 30), Color(0xB3B3B3));
    EXPECT_EQ(Blend(clBlack, clWhite, 355), Color(0xA4A4A4));
    EXPECT_EQ(Blend(0x0000FF, 0xFF0000, 50), Color(0x800080));

    // Right alignment leaves 150 - 72 - 8 = 70. At 110 only 30 would remain, below the minimum of
    // 40, so the result is -1; at 400 the maximum of 200 caps it. With qvaWidth the 72 is not
    // taken off: 150 - 8 = 142.
    EXPECT_EQ(FilterPanelWidth(150, 72, 24, TqnvFilterAlign::qvaRight, 40, 200), 70);
    EXPECT_EQ(FilterPanelWidth(110, 72, 24, TqnvFilterAlign::qvaRight, 40, 200), -1);
    EXPECT_EQ(FilterPanelWidth(400, 72, 24, TqnvFilterAlign::qvaRight, 40, 200), 200);
    EXPECT_EQ(FilterPanelWidth(150, 72, 24, TqnvFilterAlign::qvaWidth, 40, 200), 142);
}

TEST(PreviewPanels, TreeFilterKeepsAncestorsAndOrder)
{
    TqnvTreeView tree;
    auto *a = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("root")));
    auto *b = new QTreeWidgetItem(a, QStringList(QStringLiteral("child")));
    auto *c = new QTreeWidgetItem(b, QStringList(QStringLiteral("grand xAByz")));
    auto *d = new QTreeWidgetItem(&tree, QStringList(QStringLiteral("other")));
    auto *e = new QTreeWidgetItem(a, QStringList(QStringLiteral("sibling")));
    // Only "grand xAByz" matches, case ignored. Its ancestors stay visible and are expanded so
    // that it can be seen, while its parent's sibling is hidden.
    tree.Filter(QStringLiteral("ab"));
    EXPECT_FALSE(a->isHidden());
    EXPECT_FALSE(b->isHidden());
    EXPECT_FALSE(c->isHidden());
    EXPECT_TRUE(d->isHidden());
    EXPECT_TRUE(e->isHidden());
    EXPECT_TRUE(a->isExpanded() && b->isExpanded());

    tree.ResetFilter();
    for (QTreeWidgetItem *i : {a, b, c, d, e})
        EXPECT_FALSE(i->isHidden());
    // The nodes keep their places (the outline follows the pages).
    EXPECT_EQ(tree.topLevelItem(1), d);
    EXPECT_EQ(a->child(1), e);
}

} // namespace
