// Detail links in the preview: a click on a detail-page link prepares that page of the report
// into a tab of its own, a detail-report link opens the other report in a tab that owns it; a
// second click shows the tab again; closing a tab frees what it held; links to nothing say so.
#include "preview_support.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/workspace.h"
#include "support/fakes.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTabBar>
#include <QTest>

using namespace tarmin;
using namespace tarmin::report;

namespace {

QString memoText(TqnvPreviewPages &Pages, int Index, const QString &Name)
{
    const std::shared_ptr<TqnvComponent> page = Pages.GetPage(Index);
    if (!page)
        return {};
    for (TqnvComponent *c : page->AllObjects())
        if (c->name() == Name)
            if (auto *memo = dynamic_cast<TqnvMemoView *>(c))
                return memo->Text().trimmed();
    return {};
}

QAbstractButton *closeButton(QTabBar *Tabs, int Index)
{
    QWidget *b = Tabs->tabButton(Index, QTabBar::RightSide);
    if (!b)
        b = Tabs->tabButton(Index, QTabBar::LeftSide);
    return qobject_cast<QAbstractButton *>(b);
}

class PreviewTabsTest : public tarmin::report::test::PreparingTest {
protected:
    void SetUp() override
    {
        report = std::make_unique<TqnvReport>();
        tarmin::report::test::prepareDetailsReport(*report);
        if (HasFatalFailure())
            return;
        mainPages = report->PreviewPages();
        preview.resize(900, 700);
        preview.Init(report.get(), mainPages);
        report->SetPreview(&preview);
        preview.show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        if (report)
            report->SetPreview(nullptr);
    }

    QWidget *view() const { return preview.Workspace()->viewport(); }
    // A click in the middle of an object of the first page shown.
    void click(const QString &Name)
    {
        preview.UpdatePages();
        const auto page = std::dynamic_pointer_cast<TqnvReportPage>(preview.SharedPreviewPages()->GetPage(0));
        ASSERT_NE(page, nullptr);
        TqnvComponent *object = nullptr;
        for (TqnvComponent *c : page->AllObjects())
            if (c->name() == Name)
                object = c;
        ASSERT_NE(object, nullptr) << Name.toStdString();
        const Rect r = preview.Workspace()->PageRectInView(0);
        const double zoom = preview.Workspace()->Zoom();
        const QPoint at(int(r.left + (page->LeftMargin() * kUnitsPerMm + object->AbsLeft() + object->Width() / 2) * zoom),
                        int(r.top + (page->TopMargin() * kUnitsPerMm + object->AbsTop() + object->Height() / 2) * zoom));
        QMouseEvent move(QEvent::MouseMove, at, view()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &move);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, at);
        // Past the double-click time, so that the next click is a click again.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    }

    std::unique_ptr<TqnvReport> report;
    std::shared_ptr<TqnvPreviewPages> mainPages;
    TqnvPreview preview;
};

TEST_F(PreviewTabsTest, ADetailPageLinkPreparesThatPageInATabAndClosingTheTabDropsItsPages)
{
    ASSERT_EQ(memoText(*mainPages, 0, QStringLiteral("MainText")), QStringLiteral("Main 0"));
    click(QStringLiteral("ToDetailPage"));
    ASSERT_EQ(preview.TabCount(), 2);
    EXPECT_TRUE(preview.Tabs()->isVisible());
    EXPECT_EQ(preview.CurTab(), 1);
    EXPECT_EQ(preview.Tabs()->tabText(1), QStringLiteral("Row 7"));
    // The link's variable reached the page; the report now works on the tab's own set.
    ASSERT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(memoText(*preview.PreviewPages(), 0, QStringLiteral("DetailText")), QStringLiteral("Detail 7"));
    EXPECT_EQ(report->PreviewPagesList()->Count(), 2);
    EXPECT_EQ(report->PreviewPages(), preview.SharedPreviewPages());
    EXPECT_EQ(mainPages->Count(), 1);

    // A refresh of the tab prepares its page again, not the whole report.
    preview.RefreshReport();
    ASSERT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(memoText(*preview.PreviewPages(), 0, QStringLiteral("DetailText")), QStringLiteral("Detail 7"));
    EXPECT_EQ(mainPages->Count(), 1);

    // Back on the report's own tab its own pages are current again; the link shows the tab
    // it opened instead of preparing the page twice.
    preview.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(report->PreviewPages(), mainPages);
    EXPECT_EQ(preview.SharedPreviewPages(), mainPages);
    click(QStringLiteral("ToDetailPage"));
    EXPECT_EQ(preview.TabCount(), 2);
    EXPECT_EQ(preview.CurTab(), 1);
    EXPECT_EQ(report->PreviewPagesList()->Count(), 2);

    // The report's own tab has no close mark; the detail tab's closes it.
    EXPECT_EQ(closeButton(preview.Tabs(), 0), nullptr);
    QAbstractButton *close = closeButton(preview.Tabs(), 1);
    ASSERT_NE(close, nullptr);
    close->click();
    QApplication::processEvents();
    EXPECT_EQ(preview.TabCount(), 1);
    EXPECT_FALSE(preview.Tabs()->isVisible());
    EXPECT_EQ(report->PreviewPagesList()->Count(), 1);
    EXPECT_EQ(report->PreviewPages(), mainPages);
    EXPECT_EQ(report->Preview(), &preview);
    EXPECT_EQ(preview.SharedPreviewPages(), mainPages);
}

TEST_F(PreviewTabsTest, ADetailReportLinkOpensTheReportInATabThatOwnsIt)
{
    click(QStringLiteral("ToDetailReport"));
    ASSERT_EQ(preview.TabCount(), 2);
    EXPECT_EQ(preview.Tabs()->tabText(1), QStringLiteral("Sub 12"));
    TqnvReport *detail = preview.Report();
    ASSERT_NE(detail, report.get());
    ASSERT_NE(detail, nullptr);
    EXPECT_TRUE(detail->FileName().endsWith(QLatin1String("detail_sub.qv3")));
    EXPECT_EQ(detail->Preview(), &preview);
    ASSERT_EQ(preview.PageCount(), 1);
    EXPECT_EQ(memoText(*preview.PreviewPages(), 0, QStringLiteral("SubText")), QStringLiteral("Sub 12"));
    // The report's own variables stay as they were.
    EXPECT_EQ(report->Variables()->Variables(QStringLiteral("Chosen")).toString(), QStringLiteral("0"));

    preview.Tabs()->setCurrentIndex(0);
    EXPECT_EQ(preview.Report(), report.get());
    click(QStringLiteral("ToDetailReport"));
    EXPECT_EQ(preview.TabCount(), 2);
    EXPECT_EQ(preview.Report(), detail);

    // Closing the tab frees the detail report (the sanitizers see a leak or a double free).
    preview.RemoveTab(1);
    EXPECT_EQ(preview.TabCount(), 1);
    EXPECT_EQ(preview.Report(), report.get());
    // A report that goes while a tab shows it takes its tab with it.
    click(QStringLiteral("ToDetailReport"));
    ASSERT_EQ(preview.TabCount(), 2);
    report.reset();
    EXPECT_EQ(preview.TabCount(), 1);
    EXPECT_NE(preview.Report(), nullptr);
    EXPECT_EQ(preview.PageCount(), 1);
}

// Pages read from a file may name any template in their links, and preparing it runs its
// script: such a detail-report link asks first, naming the template, and opens nothing on a
// no. Pages prepared here open their own links at once.
TEST_F(PreviewTabsTest, ADetailReportLinkOnPagesReadFromAFileAsksFirst)
{
    tarmin::test::RecordingMessages messages;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("details.qp3"));
    mainPages->SaveToFile(file);
    ASSERT_TRUE(mainPages->LoadFromFile(file));
    preview.UpdatePages();

    messages.answers = {MsgResult::No};
    click(QStringLiteral("ToDetailReport"));
    EXPECT_EQ(preview.TabCount(), 1);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
    const QString named = QFileInfo(tarmin::test::dataPath("report/preview/detail_sub.qv3")).absoluteFilePath();
    EXPECT_TRUE(messages.shown[0].text.contains(QLatin1Char('"') + named + QLatin1Char('"'))) << messages.shown[0].text.toStdString();

    messages.shown.clear();
    messages.answers = {MsgResult::Yes};
    click(QStringLiteral("ToDetailReport"));
    ASSERT_EQ(preview.TabCount(), 2);
    EXPECT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(memoText(*preview.PreviewPages(), 0, QStringLiteral("SubText")), QStringLiteral("Sub 12"));

    // Prepared again here: no question.
    preview.RemoveTab(1);
    ASSERT_TRUE(report->PrepareReport(true));
    preview.UpdatePages();
    messages.shown.clear();
    click(QStringLiteral("ToDetailReport"));
    EXPECT_EQ(preview.TabCount(), 2);
    EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'|').toStdString();
}

TEST_F(PreviewTabsTest, DetailLinksToNothingLeaveTheViewAndSayWhy)
{
    tarmin::test::RecordingMessages messages;
    click(QStringLiteral("ToNoPage"));
    click(QStringLiteral("ToNoReport"));
    EXPECT_EQ(preview.TabCount(), 1);
    EXPECT_EQ(report->PreviewPagesList()->Count(), 1);
    ASSERT_EQ(messages.shown.size(), 2);
    EXPECT_TRUE(messages.shown[0].text.contains(QLatin1String("\"NoSuchPage\""))) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[1].text.contains(QLatin1String("no_such_detail.qv3"))) << messages.shown[1].text.toStdString();
}

} // namespace
