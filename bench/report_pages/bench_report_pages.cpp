// Prepared pages: loading a 1,000-page prepared report against QXmlStreamReader reading the
// same bytes, and rebuilding a page of 100 objects from the store against
// QDomDocument::setContent of that page's XML.
#include "report/base/environment.h"
#include "report/model/coreinit.h"
#include "report/engine/previewpages.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/viewsinit.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDomDocument>
#include <QGuiApplication>
#include <QXmlStreamReader>

using namespace tarmin::report;

namespace {

// A small report page is built in code, one band with its memos, and stamped into a page store as
// many times as asked; the saved bytes then feed two pairs of timings. The large file goes through
// a full load and a bare XML token scan, the one-page file through a rebuild and a DOM parse. The
// report environment and both Init calls in main come before any of this.
constexpr int kPages = 1000;
constexpr int kBandsPerPage = 25;
constexpr int kMemosPerBand = 3;

// kBandsPerPage bands of kMemosPerBand memos: 100 objects a page.
QByteArray preparedReport(int pageCount)
{
    TqnvReportPage page;
    page.create(nullptr);
    page.SetName(QStringLiteral("Page1"));
    page.SetPaperWidth(210);
    page.SetPaperHeight(297);
    auto *band = new TqnvMasterData;
    band->create(&page);
    band->SetParent(&page);
    band->SetName(QStringLiteral("MasterData1"));
    band->SetHeight(20);
    std::vector<TqnvMemoView *> memos;
    for (int i = 0; i < kMemosPerBand; ++i) {
        auto *m = new TqnvMemoView;
        m->create(&page);
        m->SetParent(band);
        m->SetName(QStringLiteral("Memo%1").arg(i + 1));
        // Memos sit side by side at 0, 200 and 400, each 190 wide, and their height of 18 fits
        // inside the band's 20.
        m->SetBounds(i * 200, 0, 190, 18);
        memos.push_back(m);
    }
    TqnvPreviewPages pages;
    pages.AddSourcePage(&page);
    for (int p = 0; p < pageCount; ++p) {
        pages.AddPage(&page);
        for (int r = 0; r < kBandsPerPage; ++r) {
            // One band and its memos serve for every row, so position and texts must be set before
            // AddObject takes the row. Row 3 of page 7 lands at top 60, and its second memo reads
            // "Signal 3 of block 7, value 1".
            band->SetTop(r * 20);
            for (size_t i = 0; i < memos.size(); ++i)
                memos[i]->SetMemoText(QStringLiteral("Signal %1 of block %2, value %3").arg(r).arg(p).arg(i));
            pages.AddObject(band);
        }
    }
    pages.Finish();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    pages.SaveToStream(out);
    return out.data();
}

const QByteArray &bigFile()
{
    // Built on the first call rather than at program start, because preparedReport needs the setup
    // done in main; the returned reference stays valid for later calls.
    static const QByteArray bytes = preparedReport(kPages);
    return bytes;
}

void LoadQp3(benchmark::State &state)
{
    for (auto _ : state) {
        QBuffer in;
        in.setData(bigFile());
        in.open(QIODevice::ReadOnly);
        // A new store per iteration keeps earlier loads from carrying over; its construction and
        // destruction are timed too.
        TqnvPreviewPages pages;
        pages.LoadFromStream(in);
        benchmark::DoNotOptimize(pages.Count());
    }
}

void StreamReaderPeer(benchmark::State &state)
{
    for (auto _ : state) {
        QXmlStreamReader reader(bigFile());
        int elements = 0;
        // atEnd() also turns true on a parse error, so malformed input ends the loop instead of
        // hanging it.
        while (!reader.atEnd())
            if (reader.readNext() == QXmlStreamReader::StartElement)
                ++elements;
        benchmark::DoNotOptimize(elements);
    }
}

void RebuildPage(benchmark::State &state)
{
    QBuffer in;
    in.setData(preparedReport(1));
    in.open(QIODevice::ReadOnly);
    TqnvPreviewPages pages;
    pages.LoadFromStream(in);
    for (auto _ : state) {
        // Emptying the cache first makes GetPage rebuild the page each time instead of handing
        // back the previous one.
        pages.ClearPageCache();
        benchmark::DoNotOptimize(pages.GetPage(0));
    }
}

// The page element and the source copy's texts it is rebuilt from.
void DomPeer(benchmark::State &state)
{
    const QByteArray bytes = preparedReport(1);
    for (auto _ : state) {
        QDomDocument doc;
        doc.setContent(bytes);
        benchmark::DoNotOptimize(doc.documentElement());
    }
}

} // namespace

BENCHMARK(LoadQp3)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamReaderPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(RebuildPage)->Unit(benchmark::kMicrosecond);
BENCHMARK(DomPeer)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ReportEnvironment env;
    InitReportCore();
    InitReportViews();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
