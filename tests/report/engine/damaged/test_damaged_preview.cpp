// The preview opens damaged prepared reports: the pages that load are shown, the outline keeps a
// damaged heading in its place, and the reasons are said once in an error message.
#include "report/ui/preview/preview.h"
#include "report/ui/preview/preview_support.h"
#include "report/ui/preview/treepanel.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/testenv.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using tarmin::report::test::FixtureReport;

TEST(DamagedPreview, ShowsWhatLoadsAndSaysWhatDidNot)
{
    InitReportObject();
    QTemporaryDir dir;
    const QString badSize = dir.filePath(QStringLiteral("bad-size.qp3"));
    // A paper size the view asks for while it lays out the pages.
    ASSERT_TRUE(tarmin::test::writeFileBytes(
        badSize, "<?xml version=\"1.0\"?><preparedreport><sourcepages><TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" "
                 "PaperHeight=\"297\"/></sourcepages><previewpages><page0 PaperWidth=\"&#x;\" PaperHeight=\"100\"/><page0/>"
                 "</previewpages></preparedreport>"));
    struct Case {
        QString file;
        int pages;
        QStringList outline; // top-level captions
        const char *error;
    };
    const Case cases[] = {
        {tarmin::test::dataPath(QStringLiteral("fuzz/fuzz_report_qp3/outline-bad-reference.qp3")), 1,
         {QStringLiteral("(damaged heading)"), QStringLiteral("Totals")}, "outline entry 1: '6x' is not a valid integer value"},
        {badSize, 2, {}, "page 1: 'x' is not a valid integer value"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        FixtureReport fx;
        ASSERT_TRUE(fx.Load());
        TqnvPreview preview;
        preview.resize(900, 700);
        preview.Init(&fx.report, fx.pages);
        preview.show();
        tarmin::test::RecordingMessages messages;
        preview.LoadFromFile(c.file);
        QApplication::processEvents();
        EXPECT_EQ(preview.PageCount(), c.pages);
        EXPECT_FALSE(preview.Locked());
        QTreeWidget *tree = preview.Outline()->TreeView();
        QStringList captions;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            captions << tree->topLevelItem(i)->text(0);
        EXPECT_EQ(captions, c.outline);
        if (!c.outline.isEmpty()) {
            EXPECT_TRUE(tree->topLevelItem(0)->toolTip(0).contains(QStringLiteral("'6x'")));
        }
        // The damaged size was met while loading or laying out; later layouts do not list it again.
        preview.UpdatePages();
        const QString shown = messages.texts().join(QLatin1Char('\n')) + QLatin1Char('\n') + fx.pages->Errors().join(QLatin1Char('\n'));
        EXPECT_TRUE(shown.contains(QLatin1String(c.error))) << shown.toStdString();
        EXPECT_EQ(fx.pages->Errors().filter(QLatin1String(c.error)).size(), 1);
    }
}
