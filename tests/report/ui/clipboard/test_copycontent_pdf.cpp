// "Copy content" on the configuration report checked against the printed page: the objects a
// Shift+drag over a block of rows selects copy as rows of cells holding, in order, the words
// pdftotext reads from the same rectangle of the PDF.
#include "app/report/configreport.h"
#include "app/report/modelbuilder.h"
#include "report/ui/clipboard/clipboardeditors.h"
#include "report/model/options.h"
#include "report/engine/engine.h"
#include "report/engine/previewpages.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/ui/host/quietpreview.h"
#include "report/model/reportinit.h"
#include "report/model/pages.h"
#include "report/model/view.h"
#include "support/process.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

constexpr double kMillimetre = 3.77953; // page units
constexpr double kPointsPerUnit = 0.75;

class ReportPreview : public report::test::QuietPreview {
public:
    TqnvReport *Report() const override { return report; }
    TqnvReport *report = nullptr;
};

QStringList Words(const QString &Text)
{
    return Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

TEST(CopyContent, RowsOfTheConfigurationReportMatchTheWordsOfThePrintedPage)
{
    InitReportObject();
    initPictureFormats();
    RegisterClipboardEditors();
    InstallPreparer();
    const auto uninstall = qScopeGuard([] { UninstallPreparer(); });
    auto nodes = tarmin::test::makeSequentialNodes(60, 40, 30);
    ConfigReport report;
    report.data.nodes = nodes.get();
    ASSERT_TRUE(report.Prepare()) << report.qnvReport2.Errors().join('\n').toStdString();
    TqnvPreviewPages &pages = report.Pages();
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    QString error;
    ASSERT_TRUE(WritePreparedPagesPdf(pages, pdf, error)) << error.toStdString();

    // Page 1 lists signal rows 18 units high from 214: a drag from inside the first row to
    // inside the fifth selects the objects of those five rows, as the preview's Shift+drag does.
    const std::shared_ptr<TqnvComponent> page = pages.GetPage(0);
    ASSERT_TRUE(page);
    TqnvRect area;
    area.Left = 1;
    area.Top = 215;
    area.Right = page->Width() - 1;
    area.Bottom = 214 + 5 * 18 - 1;
    std::vector<TqnvComponent *> found;
    page->GetContainedComponents(area, TqnvView::staticClassInfo(), found);
    ReportPreview preview;
    preview.report = &report.qnvReport2;
    report.qnvReport2.PreviewOptions()->Buttons |= PreviewButtonBit(pbCopy);
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (TqnvComponent *c : found) {
        if (c->IsBand() || c->IsPage())
            continue;
        preview.SelectionList().Add(c);
        left = std::min(left, c->AbsLeft());
        top = std::min(top, c->AbsTop());
        right = std::max(right, c->AbsLeft() + c->Width());
        bottom = std::max(bottom, c->AbsTop() + c->Height());
    }
    ASSERT_GT(preview.SelectionList().size(), 5u);
    QGuiApplication::clipboard()->clear();
    CopySelectedContent(preview);
    const QString copied = QGuiApplication::clipboard()->text();
    const QStringList rows = copied.split(QStringLiteral("\r\n"));
    EXPECT_EQ(rows.size(), 5) << copied.toStdString();
    for (const QString &row : rows)
        EXPECT_GT(row.count(QLatin1Char('\t')), 0) << row.toStdString();

    // The same rectangle of the printed page, in points from the paper's corner.
    const auto *reportPage = dynamic_cast<const TqnvReportPage *>(page.get());
    ASSERT_NE(reportPage, nullptr);
    const double originX = reportPage->LeftMargin() * kMillimetre, originY = reportPage->TopMargin() * kMillimetre;
    const auto pt = [](double units) { return QString::number(qRound(units * kPointsPerUnit)); };
    const tarmin::test::ProcessResult text = tarmin::test::runProcess(
        QStringLiteral("pdftotext"), {"-layout", "-f", "1", "-l", "1", "-x", pt(originX + left + 1), "-y", pt(originY + top + 1),
                                      "-W", pt(right - left - 2), "-H", pt(bottom - top - 2), pdf, "-"});
    ASSERT_EQ(text.code, 0) << text.errText().toStdString();
    EXPECT_EQ(Words(copied), Words(text.outText())) << copied.toStdString() << "\n--- pdftotext:\n"
                                                    << text.outText().toStdString();
    donePictureFormats();
}

} // namespace
