// Our side of the PdfCells rows: the cells prepared as a report of the engine and written to PDF
// as `tarmin-report prepare --pdf` writes them, by a program that loads what that command loads
// (the toolkit's core and graphics and the report engine) and nothing more, so that its resident
// peak is the command's own as the peer's is the plain writer's. Run from the benchmark itself,
// the side also had the pages of the window, printing and benchmark libraries that the benchmark
// links: a third of the difference it showed against the peer.
// usage: tarmin-bench-pdf-cells cache|nocache ROWS FILE
#include "app/report/configreport.h"
#include "common/heapreserve.h"
#include "pdfcells.h"
#include "report/base/environment.h"
#include "report/engine/engine.h"
#include "report/engine/previewpages.h"
#include "report/model/reportinit.h"
#include "support/table_report.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace tarmin::report;

namespace {

// An A4 report with 10 mm margins: one master band of five framed memos over the user data set D.
std::unique_ptr<TqnvReport> cellsReport(int Rows, bool FileCache)
{
    namespace cells = tarmin::bench::cells;
    QString memos;
    for (int c = 0; c < cells::kColumns; ++c)
        memos += QStringLiteral(R"(<TqnvMemoView Name="M%1" Left="%2" Top="0" Width="%3" Height="%4" Frame.Typ="15" Text="[D.&quot;F%1&quot;]"/>)")
                     .arg(c)
                     .arg(c * cells::kPitch)
                     .arg(cells::kWidth)
                     .arg(cells::kHeight);
    auto report = tarmin::bench::tableReport(memos, cells::kHeight, Rows, cells::text);
    // With the store's file cache, pages past the memory limit leave memory while preparing.
    report->EngineOptions()->UseFileCache = FileCache;
    return report;
}

int writeCells(const QString &FileName, int Rows, bool FileCache)
{
    InitReportObject();
    std::unique_ptr<TqnvReport> report = cellsReport(Rows, FileCache);
    TqnvPreviewPages pages;
    if (!report->PrepareScript() || !PrepareReport(*report, pages))
        return 1;
    QString error;
    if (!tarmin::WritePreparedPagesPdf(pages, FileName, error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const bool cache = std::strcmp(argv[1], "cache") == 0;
    const int rows = std::atoi(argv[2]);
    if ((!cache && std::strcmp(argv[1], "nocache") != 0) || rows <= 0)
        return 2;
    // The reserve `tarmin-report` makes, which the peer is given too: Qt's page compression
    // takes and frees two 16 MiB buffers a page on either side.
    tarmin::reserveHeap(tarmin::kReportToolHeapReserve);
    QGuiApplication app(argc, argv);
    ReportEnvironment env;
    return writeCells(QString::fromLocal8Bit(argv[3]), rows, cache);
}
