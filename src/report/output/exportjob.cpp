/*
 * Takes prepared pages through an export filter into an output transport. ExportPreparedPages
 * settles the transport, exportThrough opens it and turns a failure into a reported error, and an
 * ExportRun walks the pages, handing the filter each page's background, its bands and the bands'
 * direct children. A stop travels as an exception of class kExportTerminated, which the page loop
 * swallows, so a stopped export still counts as successful. The endings run from the inside out,
 * page, then filter, then transport, since each may still write output. The dump filter at the end
 * is one such filter and writes text lines.
 */
#include "report/output/exportjob.h"

#include "common/cleanup.h"
#include "common/exception.h"
#include "report/base/resources.h"
#include "report/base/utils.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/output/jobmessages.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"

#include <QDateTime>
#include <set>

namespace tarmin::report {

namespace {

// Links exportBackground, which gives the picture this name, with the dump filter, which skips
// objects that carry it.
const QString kPageBackground = QStringLiteral("_pagebackground");

class ExportRun {
public:
    ExportRun(TqnvPreviewPages &pages, TqnvCustomExportFilter &filter, const TqnvExportContext &context)
        : pages_(pages), filter_(filter), context_(context)
    {
    }
    void SetPageList(const QStringList &list)
    {
        // Page numbers count from 1 and the set holds indexes from 0, so "3" is kept as 2. An
        // empty set means that no page is left out.
        for (const QString &n : list)
            list_.insert(n.toInt() - 1);
    }
    void Run();

private:
    void exportPages();
    void pump() const { PumpJobMessages(context_.Report); }
    void exportPage(int index);
    void exportBackground(TqnvReportPage *page);
    void exportObject(TqnvComponent *object);
    // Page headers print on the first page only and page footers on the last only.
    bool suppressed(const TqnvComponent *object, int index) const
    {
        if (!filter_.SuppressPageHeadersFooters)
            return false;
        // With three pages and the option on, a page header passes only at index 0 and a page
        // footer only at index 2.
        return (dynamic_cast<const TqnvPageHeader *>(object) && index > 0) ||
               (dynamic_cast<const TqnvPageFooter *>(object) && index < pages_.Count() - 1);
    }

    TqnvPreviewPages &pages_;
    TqnvCustomExportFilter &filter_;
    const TqnvExportContext &context_;
    std::set<int> list_;
};

void ExportRun::Run()
{
    if (!filter_.DoStart())
        return;
    if (context_.LockPreview)
        context_.LockPreview();
    // Read once, so that the progress start and stop stay paired even if the filter's setting
    // changes while the pages run.
    const bool ownProgress = filter_.ShowProgress;
    if (ownProgress && context_.Report)
        context_.Report->InternalOnProgressStart(ptExporting);
    // The ending writes the export's tail, which can fail: it runs after the pages, not in a
    // destructor.
    runThenCleanUp([this] { exportPages(); },
                   [this, ownProgress] {
                       // The preview is unlocked and the progress ended before DoFinish, so that a
                       // failure while writing the tail does not leave the preview locked.
                       if (context_.UnlockPreview)
                           context_.UnlockPreview();
                       if (ownProgress && context_.Report)
                           context_.Report->InternalOnProgressStop(ptExporting);
                       filter_.DoFinish();
                   });
}

void ExportRun::exportPages()
{
    try {
        for (int i = 0; i < pages_.Count(); ++i) {
            exportPage(i);
            pump();
        }
    } catch (const Exception &e) {
        if (e.className() != QLatin1String(kExportTerminated))
            throw;
        // A flag left set would end the filter's next export right after its first object, because
        // exportObject tests it each time.
        filter_.Terminated = false;
    }
}

void ExportRun::exportPage(int index)
{
    // Pages outside the list are passed over before they are loaded, so they cost no read and
    // report no progress.
    if (!list_.empty() && !list_.count(index))
        return;
    // The shared pointer keeps the page alive until the ending is through, even when the ending
    // empties the page cache.
    const std::shared_ptr<TqnvComponent> held = pages_.GetPage(index);
    // A page lost to the page file's disk would be missing from the export without a word.
    if (!held && !pages_.PageCache().ReadFailure().isEmpty())
        throw Exception(pages_.PageCache().ReadFailure(), QStringLiteral("EReadError"));
    if (!held)
        return;
    pages_.LockPage();
    if (filter_.ShowProgress && context_.Report)
        context_.Report->InternalOnProgress(ptExporting, index + 1);
    if (context_.Progress)
        context_.Progress(index + 1);
    auto *page = dynamic_cast<TqnvReportPage *>(held.get());
    runThenCleanUp(
        [&] {
            filter_.StartPage(held.get(), index);
            if (page) {
                page->SetMarginOffset(index);
                exportBackground(page);
            }
            // Only two levels are walked: the page's objects and their direct children. A
            // suppressed header or footer takes its children with it, and whatever lies deeper is
            // left to the filter.
            for (TqnvComponent *object : held->Objects()) {
                if (suppressed(object, index))
                    continue;
                exportObject(object);
                for (TqnvComponent *child : object->Objects())
                    exportObject(child);
            }
        },
        [&] {
            // The filter finishes the page while it is still locked and its margin offset still
            // applies; only then is the page let go.
            filter_.FinishPage(held.get(), index);
            pages_.UnlockPage();
            if (context_.HasPreview) {
                if (page)
                    page->ClearMarginOffset();
            } else {
                pages_.ClearPageCache();
            }
        });
}

void ExportRun::exportBackground(TqnvReportPage *page)
{
    TqnvPictureView background;
    background.assign(page->BackPictureView());
    background.setName(kPageBackground);
    // The margins are in millimetres and the page's size in report units. Margins of 10 mm left
    // and right therefore take 20 * kUnitsPerMm off the width.
    background.SetBounds(page->Left(), page->Top(),
                         page->Width() - (page->LeftMargin() + page->RightMargin()) * kUnitsPerMm,
                         page->Height() - (page->TopMargin() + page->BottomMargin()) * kUnitsPerMm);
    exportObject(&background);
}

void ExportRun::exportObject(TqnvComponent *object)
{
    // With DataOnly an object passes only if its parent is a data band, so the bands themselves,
    // whose parent is the page, are left out too.
    if (filter_.DataOnly && !dynamic_cast<TqnvDataBand *>(object->Parent()))
        return;
    if (auto *view = dynamic_cast<TqnvView *>(object); view && !(view->Visibility() & vsExport))
        return;
    if (auto *memo = dynamic_cast<TqnvCustomMemoView *>(object)) {
        // The total counts all prepared pages, also when only some of them are exported. It is set
        // before ExtractMacros so that the macros can use it.
        memo->TotalPages = pages_.Count();
        memo->CopyNo = 1;
        memo->ExtractMacros();
        memo->ApplyAutoWidth();
    }
    filter_.ExportObject(object);
    // Tested after the filter has had the object, so the object during which a stop arrives is
    // still written.
    if ((context_.Report && context_.Report->Terminated()) || filter_.Terminated)
        throw Exception(QString(), QLatin1String(kExportTerminated));
}

// The export between opening and closing the transport; failures of the pages are reported here.
bool exportThrough(TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter, TqnvCustomIOTransport &Transport,
                   const TqnvExportContext &Context)
{
    Transport.InitFromExport(&Filter);
    if (!Transport.OpenFilter())
        return false;
    Filter.SetFileName(Transport.FileName);
    if (Filter.CurPage)
        Filter.PageNumbers = QString::number(Context.HasPreview ? Pages.CurPreviewPage : 1);
    bool result = true;
    // A stop left over from an earlier job would otherwise end this one after its first object.
    if (Context.Report)
        Context.Report->SetTerminated(false);
    ExportRun run(Pages, Filter, Context);
    try {
        // Inside the try block, so that an exception from the page range is reported like one from
        // the pages.
        run.SetPageList(PageRangeOfJob(Filter.PageNumbers, Pages.Count()));
        run.Run();
    } catch (const Exception &e) {
        result = false;
        TqnvSilentMode mode = simMessageBoxes;
        QStringList errors{e.message()};
        if (Context.Report) {
            Context.Report->AddError(e.message());
            errors = Context.Report->Errors();
            mode = Context.Report->EngineOptions()->NewSilentMode;
        }
        ReportErrorMessage(mode, GlobalResources().Get(QStringLiteral("clErrors")) + QLatin1String("\r\n") +
                                     errors.join(QLatin1String("\r\n")));
    }
    return result;
}

} // namespace

bool ExportPreparedPages(TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter, const TqnvExportContext &Context)
{
    Pages.CopyNo = 0;
    Filter.CreationTime = QDateTime::currentDateTime();
    Filter.SetReport(Context.Report);
    TqnvCustomIOTransport *defaultTransport = Filter.GetDefaultIOTransport();
    // The default transport only stands in when the filter has none, and the ending takes it off
    // again; a transport of the caller's own stays set.
    if (!Filter.IOTransport())
        Filter.SetIOTransport(defaultTransport);
    TqnvCustomIOTransport *transport = Filter.IOTransport();
    if (!transport)
        return false;
    // Closing the transport writes what it still holds, which can fail: it runs after the
    // export, not in a destructor. A failed export leaves the files that were there.
    bool exported = false;
    // The flag is set only when exportThrough returns, so an exception leaves it false and the
    // streams are discarded. After a user stop it is true, and what was written is kept.
    return runThenCleanUp([&] { return exported = exportThrough(Pages, Filter, *transport, Context); },
                          [&] {
                              if (!exported)
                                  transport->DiscardStreams();
                              transport->CloseFilter();
                              if (Filter.IOTransport() == defaultTransport)
                                  Filter.SetIOTransport(nullptr);
                          });
}

TqnvDumpExportFilter::TqnvDumpExportFilter() : TqnvCustomExportFilter(true)
{
    ShowDialogOptions = 0;
    ShowProgress = false;
    DefaultExt = QStringLiteral(".dump");
}

TqnvDumpExportFilter::~TqnvDumpExportFilter() = default;

bool TqnvDumpExportFilter::Start()
{
    QIODevice *device = Stream ? Stream : (IOTransport() ? IOTransport()->GetStream(FileName()) : nullptr);
    if (!device)
        return false;
    FOut = std::make_unique<QTextStream>(device);
    return true;
}

void TqnvDumpExportFilter::Finish()
{
    // QTextStream buffers its text, so it is flushed here, while the transport is still open; the
    // transport closes after the filter has finished.
    if (FOut)
        FOut->flush();
    FOut.reset();
}

void TqnvDumpExportFilter::StartPage(TqnvComponent *Page, int Index)
{
    // Kept only to compare with an object's parent, which tells bands from the objects inside
    // them.
    FPage = Page;
    FPageNumber = Index + 1;
}

void TqnvDumpExportFilter::ExportObject(TqnvComponent *Object)
{
    if (!FOut || Object->name() == kPageBackground)
        return;
    // The export hands over the page's bands and their own objects; what lies deeper is
    // written with the object that holds it.
    const bool band = Object->Parent() == FPage;
    // A band is written without its children because the export hands those over one by one;
    // writing them here as well would double them.
    DumpPreparedObject(Object, FPageNumber, band ? 0 : 1, !band, *FOut);
}

} // namespace tarmin::report
