// A prepared report from arbitrary bytes: it loads (problems listed) or raises the format
// error; every page is then rebuilt, sized, dumped and drawn small, the outline walked, and
// what loaded saves and loads again.
#include "common/exception.h"
#include "report/base/environment.h"
#include "report/model/coreinit.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/model/viewsinit.h"

#include <QBuffer>
#include <QGuiApplication>
#include <cstdint>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Pages beyond this many are only counted: each one costs a rebuild and a drawing.
constexpr int kPagesVisited = 8;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_report_qp3";
    static char *argv[] = {name, nullptr};
    if (!QGuiApplication::instance()) {
        // Memos measure and draw with fonts, which need the application object.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        new ReportEnvironment;
        InitReportCore();
        InitReportViews();
    }
    QBuffer in;
    in.setData(reinterpret_cast<const char *>(data), qsizetype(size));
    in.open(QIODevice::ReadOnly);
    TqnvPreviewPages pages;
    pages.PageCache().PagesInCache = 1;
    try {
        pages.LoadFromStream(in);
    } catch (const Exception &) {
        return 0;
    }
    QString dump;
    QTextStream out(&dump);
    for (int i = 0; i < pages.Count() && i < kPagesVisited; ++i) {
        pages.GetPageSize(i);
        if (const auto page = pages.GetPage(i))
            DumpPreparedPage(page.get(), i + 1, out);
        RenderPreparedPage(pages, i, 0.05);
        pages.SetCurPage(i);
        pages.GetLogicalPageNo();
        pages.GetLogicalTotalPages(pages.Count());
    }
    for (int i = 1; i <= pages.PictureCache().Count() && i <= kPagesVisited; ++i)
        pages.PictureCache().GetImage(i);
    WalkOutline(pages.Outline(), 64, [](const TqnvOutlineEntry &) {}, [] {});
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    pages.SaveToStream(saved);
    saved.close();
    saved.open(QIODevice::ReadOnly);
    TqnvPreviewPages again;
    again.LoadFromStream(saved);
    return 0;
}
