#pragma once
// Exporting prepared pages: every page, object by object, to an export filter and its output
// transport; and the filter that writes the text dump of prepared pages.
#include "report/output/exportfilter.h"

#include <QTextStream>
#include <functional>
#include <memory>

namespace tarmin::report {

class TqnvPreviewPages;

// What an export asks of its caller besides the pages and the filter. Everything is optional.
struct TqnvExportContext {
    // The report the pages were prepared from: its Terminated flag stops the export, its error
    // list and silent mode report errors.
    TqnvReport *Report = nullptr;
    // With a preview the exported pages stay in the cache (the preview shows them) and a
    // filter set to the current page exports the pages' CurPreviewPage; without one, page 1.
    bool HasPreview = false;
    std::function<void()> LockPreview;
    std::function<void()> UnlockPreview;
    // Told the page index + 1 as every page starts.
    std::function<void(int Page)> Progress;
};

// The class name of the exception that stops an export at the user's wish.
inline constexpr char kExportTerminated[] = "EExportTerminated";

// True when the filter's transport opened and the export ran without an error other than a
// user stop. Other errors go to the report's error list and are reported after "clErrors";
// the transport is closed in every case.
bool ExportPreparedPages(TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter, const TqnvExportContext &Context = {});

// Writes the dump lines of the exported objects (bands at depth 0, each band's objects with
// everything below them deeper) to Stream, or else to the transport's stream of FileName.
class TqnvDumpExportFilter : public TqnvCustomExportFilter {
public:
    TqnvDumpExportFilter();
    ~TqnvDumpExportFilter() override;
    QString GetDescription() const override { return QStringLiteral("Prepared pages dump"); }
    bool Start() override;
    void Finish() override;
    void StartPage(TqnvComponent *Page, int Index) override;
    void ExportObject(TqnvComponent *Object) override;

private:
    std::unique_ptr<QTextStream> FOut;
    TqnvComponent *FPage = nullptr;
    int FPageNumber = 0;
};

} // namespace tarmin::report
