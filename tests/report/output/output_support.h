#pragma once
// Prepared pages for the print and export tests: every page holds a page header, a data band
// and a page footer, each with one memo that names the page ("Head 3", "Body 3", "Footer 3").
#include "report/model/coreinit.h"
#include "report/base/papersizes.h"
#include "report/engine/previewpages.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/viewsinit.h"
#include "support/process.h"

#include <QRegularExpression>
#include <QSizeF>
#include <memory>
#include <vector>

namespace tarmin::test {

struct NumberedPages {
    std::unique_ptr<report::TqnvReportPage> page = std::make_unique<report::TqnvReportPage>();
    report::TqnvBand *header = nullptr;
    report::TqnvBand *data = nullptr;
    report::TqnvBand *footer = nullptr;
    report::TqnvMemoView *headMemo = nullptr;
    report::TqnvMemoView *bodyMemo = nullptr;
    report::TqnvMemoView *footMemo = nullptr;

    NumberedPages()
    {
        using namespace report;
        page->create(nullptr);
        page->SetName(QStringLiteral("Page1"));
        page->SetLeftMargin(10);
        page->SetTopMargin(10);
        page->SetRightMargin(10);
        page->SetBottomMargin(10);
        header = addBand(new TqnvPageHeader, QStringLiteral("PageHeader1"), 0);
        data = addBand(new TqnvMasterData, QStringLiteral("MasterData1"), 40);
        footer = addBand(new TqnvPageFooter, QStringLiteral("PageFooter1"), 100);
        headMemo = addMemo(header, QStringLiteral("Head"));
        bodyMemo = addMemo(data, QStringLiteral("Body"));
        footMemo = addMemo(footer, QStringLiteral("Foot"));
    }
    report::TqnvBand *addBand(report::TqnvBand *band, const QString &name, double top)
    {
        band->create(page.get());
        band->SetParent(page.get());
        band->SetName(name);
        band->SetBounds(0, top, 500, 30);
        return band;
    }
    report::TqnvMemoView *addMemo(report::TqnvBand *band, const QString &name)
    {
        auto *m = new report::TqnvMemoView;
        m->create(page.get());
        m->SetParent(band);
        m->SetName(name);
        m->SetBounds(10, 2, 200, 20);
        return m;
    }
    // One prepared page per size (mm); the footer sits 40 units above the paper's bottom.
    void prepare(report::TqnvPreviewPages &pages, const std::vector<QSizeF> &sizes)
    {
        for (size_t i = 0; i < sizes.size(); ++i) {
            // Pages keep the paper of their source copy: a new size takes a new copy.
            if (i == 0 || sizes[i] != sizes[i - 1]) {
                page->SetPaperWidth(sizes[i].width());
                page->SetPaperHeight(sizes[i].height());
                pages.AddSourcePage(page.get());
            }
            pages.AddPage(page.get());
            const QString n = QString::number(i + 1);
            headMemo->SetMemoText(QStringLiteral("Head ") + n);
            bodyMemo->SetMemoText(QStringLiteral("Body ") + n);
            footMemo->SetMemoText(QStringLiteral("Footer ") + n);
            pages.AddObject(header);
            pages.AddObject(data);
            footer->SetTop((sizes[i].height() - 20) * report::kUnitsPerMm - 40);
            pages.AddObject(footer);
        }
        pages.ResetLogicalPageNumber();
        pages.Finish();
    }
    void prepare(report::TqnvPreviewPages &pages, int count, QSizeF size = QSizeF(210, 297))
    {
        prepare(pages, std::vector<QSizeF>(size_t(count), size));
    }
};

// Installs a printer backend for the test's life and frees the printer list before and after.
class BackendScope {
public:
    explicit BackendScope(report::TqnvPrinterBackend *backend) : previous_(report::SetPrinterBackend(backend))
    {
        report::FreeGlobalPrinters();
    }
    ~BackendScope()
    {
        report::FreeGlobalPrinters();
        report::SetPrinterBackend(previous_);
    }

private:
    report::TqnvPrinterBackend *previous_;
};

// The number of pages of a PDF file as pdfinfo reads it, -1 when it cannot.
inline int PdfPageCount(const QString &pdf)
{
    const ProcessResult r = runProcess(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(r.outText());
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The footer number of each page of a PDF file of NumberedPages (0 where there is none).
inline QList<int> PdfFooters(const QString &pdf)
{
    QList<int> numbers;
    const int count = PdfPageCount(pdf);
    for (int k = 1; k <= count; ++k) {
        const ProcessResult r = runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(k),
                                                                         QStringLiteral("-l"), QString::number(k), pdf, QStringLiteral("-")});
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Footer (\\d+)")).match(r.outText());
        numbers << (m.hasMatch() ? m.captured(1).toInt() : 0);
    }
    return numbers;
}

} // namespace tarmin::test
