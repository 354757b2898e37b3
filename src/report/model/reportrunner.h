#pragma once
// How a report reaches the layers above it. The report object knows nothing of the engine, the
// preview or printing: each of those layers fills its own slots of the one runner at init and
// empties them at shutdown, and a report action whose slot is empty reports a clear error
// instead of doing nothing.
#include "report/base/environment.h"

#include <QIODevice>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarmin::script {
class TvpScript;
}

namespace tarmin::report {

class TqnvComponent;
class TqnvDialogPage;
class TqnvCustomExportFilter;
class TqnvPreviewPages;
class TqnvPictureCacheOptions;
class TqnvReport;

enum TqnvProgressType : uint8_t { ptRunning, ptExporting, ptPrinting };

// A preview control attached to a report (the report's Preview): it is handed the report and
// its current prepared pages, told when they change and told the progress of a preparation.
class IqnvAttachedPreview {
public:
    virtual ~IqnvAttachedPreview() = default;
    virtual bool Init(TqnvReport *aReport, TqnvPreviewPages *aPrevPages) = 0;
    virtual void UnInit(TqnvReport *aReport) = 0;
    virtual void RefreshReport() = 0;
    virtual void PreviewPagesChanged() = 0;
    virtual void InternalOnProgressStart(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) = 0;
    virtual void InternalOnProgress(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) = 0;
    virtual void InternalOnProgressStop(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) = 0;
    // The status line of the control's window: a hint or a message.
    virtual void ShowStatusText(const QString &, bool /*IsHint*/) {}
};

// A template as a registered compressor and crypter hand it back. Stream is null when the bytes
// are read as they stand; ErrorKey names the resource text of a failure ("clDecompressError",
// "clDecryptError"), after which nothing is read.
struct TqnvUnpackedTemplate {
    std::shared_ptr<QIODevice> Stream;
    bool Decrypted = false;
    QString ErrorKey;
};

// Where a template is written when a compressor or a crypter packs it: the report writes its
// text into Plain, and Finish encrypts and compresses it into the target.
class IqnvTemplatePacker {
public:
    virtual ~IqnvTemplatePacker() = default;
    virtual QIODevice &Plain() = 0;
    // The password then goes to the crypter as it stands, not scrambled into the text.
    virtual bool Encrypts() const = 0;
    virtual void Finish() = 0;
};

struct ReportRunner {
    // Prepared pages: a new, empty set for the report, and emptying one.
    std::function<std::shared_ptr<TqnvPreviewPages>(TqnvReport &Report)> NewPages;
    std::function<void(TqnvPreviewPages &Pages)> ClearPages;
    // The picture-cache options of a set (how pictures are reduced, thumbnails, de-duplication).
    std::function<TqnvPictureCacheOptions *(TqnvPreviewPages &Pages)> PictureCacheOptions;
    // The engine: runs the report into Pages, every report page or only Page, the dialog
    // pages shown first when RunDialogs says so. False when a dialog was cancelled,
    // Terminated was set or the engine failed (its lines go to the report's errors).
    std::function<bool(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvComponent *Page, bool RunDialogs)> Prepare;
    // The preview window on the report's current pages. It attaches its control as the
    // report's Preview while it is open (SetPreview(nullptr) when it closes); with
    // PreviewOptions.Modal it returns only when the user closed it.
    std::function<void(TqnvReport &Report, const std::shared_ptr<TqnvPreviewPages> &Pages)> Show;
    // Closes the report's open preview window, if any: a preparation that was cancelled (a
    // dialog page, Terminated) leaves nothing to look at.
    std::function<void(TqnvReport &Report)> ClosePreview;
    // Printing (the print dialog first when PrintOptions.ShowDialog) and export of the pages.
    std::function<bool(TqnvReport &Report, TqnvPreviewPages &Pages)> Print;
    std::function<bool(TqnvReport &Report, TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter)> Export;
    // Names the engine adds to a report's script next to "Report" ("PreviewPages", "Engine",
    // "Outline"), again whenever another set of prepared pages becomes current.
    std::function<void(TqnvReport &Report, script::TvpScript &Script)> RegisterScriptObjects;
    // Shows a dialog page modally and answers the window's modal result (a window library
    // fills it; empty while headless, and dialogs pass as they are).
    std::function<int(TqnvDialogPage &Page)> RunDialog;
    // Templates through the output layer's file transport: LoadFromFile and SaveToFile read and
    // write the file through them (empty: the report reads and writes the file itself). The
    // load answers whether the template was read.
    std::function<bool(TqnvReport &Report, const QString &FileName)> LoadTemplateFile;
    std::function<void(TqnvReport &Report, const QString &FileName)> SaveTemplateFile;
    // The compressor and crypter a template passes through; empty while the layer that keeps
    // them is not installed (a template is then read and written as it stands).
    std::function<TqnvUnpackedTemplate(TqnvReport &Report, QIODevice &Source)> UnpackTemplate;
    std::function<std::unique_ptr<IqnvTemplatePacker>(TqnvReport &Report, QIODevice &Target)> PackTemplate;
};

// The current environment's runner; its slots start empty.
inline ReportRunner &CurrentReportRunner() { return ReportEnvironment::current().reportRunner(); }

} // namespace tarmin::report
