// Preparing: one master band of five memos over 100,000 rows into the store (pages per
// second, the store's memory per object element and the peak, with the file cache off and on), and 1,000 such pages prepared and
// written to PDF against QTextDocument::print of the same table as HTML to the same PDF
// writer.
#include "report/base/environment.h"
#include "report/canvas/paintercanvas.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/report.h"
#include "support/table_report.h"
#include "report/model/reportinit.h"

#include "procstatus.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>

#include <memory>

using namespace tarmin::report;

namespace {

constexpr int kColumns = 5;
constexpr int kRowHeight = 25;
// 1046.93 units of body hold 41 rows of 25.
constexpr int kRowsPerPage = 41;
constexpr int kManyRows = 100000;
constexpr int kPdfPages = 1000;
constexpr int kPdfResolution = 600;
constexpr double kUnitsPerInch = 96;

QString cellText(int Row, int Column) { return QStringLiteral("Signal %1.%2 of block %3").arg(Row).arg(Column).arg(Row / 16); }

// An A4 report with 10 mm margins: one master band of five memos over the user data set D.
std::unique_ptr<TqnvReport> tableReport(int Rows)
{
    QString memos;
    for (int c = 0; c < kColumns; ++c)
        memos += QStringLiteral(R"(<TqnvMemoView Name="M%1" Left="%2" Top="0" Width="130" Height="%3" Text="[D.&quot;F%1&quot;]"/>)")
                     .arg(c)
                     .arg(c * 140)
                     .arg(kRowHeight);
    auto report = tarmin::bench::tableReport(memos, kRowHeight, Rows, cellText);
    report->PrepareScript();
    return report;
}

long statusKiB(const char *Field) { return tarmin::bench::ProcStatusKiB(Field); }

long residentKiB() { return statusKiB("VmRSS"); }

void PrepareManyRows(benchmark::State &State)
{
    for (auto _ : State) {
        State.PauseTiming();
        std::unique_ptr<TqnvReport> report = tableReport(kManyRows);
        // 1: the report's file cache on, so that page XML past MaxMemSize leaves memory.
        report->EngineOptions()->UseFileCache = State.range(0) != 0;
        auto pages = std::make_unique<TqnvPreviewPages>();
        const long before = residentKiB();
        State.ResumeTiming();
        PrepareReport(*report, *pages);
        State.PauseTiming();
        const long after = residentKiB();
        const double elements = double(kManyRows) * (1 + kColumns);
        State.counters["pages"] = pages->Count();
        State.counters["pages_per_s"] = benchmark::Counter(pages->Count(), benchmark::Counter::kIsRate);
        State.counters["store_bytes_per_element"] = double(after - before) * 1024 / elements;
        State.counters["peak_MiB"] = double(statusKiB("VmHWM")) / 1024;
        pages.reset();
        report.reset();
        State.ResumeTiming();
    }
}

// The pages a PDF file holds (its page objects).
int pdfPages(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = file.readAll();
    return int(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page/") + bytes.count("/Type /Page>"));
}

void writePdf(TqnvPreviewPages &Pages, const QString &FileName)
{
    PdfCanvas canvas(FileName, QSizeF(210, 297), kPdfResolution);
    const double scale = kPdfResolution / kUnitsPerInch;
    for (int i = 0; i < Pages.Count(); ++i) {
        if (i > 0)
            canvas.newPage();
        Pages.DrawPage(i, canvas, scale, scale, 0, 0);
        Pages.ClearPageCache();
    }
    canvas.finish();
}

void PrepareAndPdf(benchmark::State &State)
{
    QTemporaryDir dir;
    for (auto _ : State) {
        std::unique_ptr<TqnvReport> report = tableReport(kPdfPages * kRowsPerPage);
        TqnvPreviewPages pages;
        PrepareReport(*report, pages);
        writePdf(pages, dir.filePath(QStringLiteral("prepared.pdf")));
        State.counters["pages"] = pages.Count();
        State.counters["pdf_pages"] = pdfPages(dir.filePath(QStringLiteral("prepared.pdf")));
    }
}

// The peer: the same table as one HTML document, laid out and printed by Qt.
void TextDocumentPdf(benchmark::State &State)
{
    QTemporaryDir dir;
    for (auto _ : State) {
        QString html = QStringLiteral("<table>");
        for (int r = 0; r < kPdfPages * kRowsPerPage; ++r) {
            html += QStringLiteral("<tr>");
            for (int c = 0; c < kColumns; ++c)
                html += QStringLiteral("<td>") + cellText(r, c) + QStringLiteral("</td>");
            html += QStringLiteral("</tr>");
        }
        html += QStringLiteral("</table>");
        QTextDocument document;
        document.setHtml(html);
        QPdfWriter writer(dir.filePath(QStringLiteral("peer.pdf")));
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setResolution(kPdfResolution);
        document.print(&writer);
        State.counters["pdf_pages"] = pdfPages(dir.filePath(QStringLiteral("peer.pdf")));
    }
}

} // namespace

BENCHMARK(PrepareManyRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(PrepareAndPdf)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(TextDocumentPdf)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ReportEnvironment env;
    InitReportObject();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
