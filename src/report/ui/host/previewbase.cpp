/*
 * Runs the preview's copy and paste commands by handing them to the component editors of the first
 * selected object. Each command gets a manager from ClipboardManager, fills a fresh event record
 * with SetDefaultEventParams and passes both on. An edit finished in place comes back through the
 * record's OnFinish callback to DoContentChanged, which stores the object in the prepared pages.
 */
#include "report/ui/host/previewbase.h"

#include "report/model/options.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"

namespace tarmin::report {

void TqnvCustomPreview::SetDefaultEventParams(TqnvInteractiveEventsParams &EventParams)
{
    EventParams.EventSender = esPreview;
    EventParams.Refresh = false;
    EventParams.PopupVisible = false;
    EventParams.FireParentEvent = false;
    EventParams.Modified = false;
    EventParams.GridAlign = false;
    EventParams.EditorsList = FInPlaceditorsList.get();
    EventParams.SelectionList = &FSelectionList;
    // The callback captures this, so the preview must outlive whatever still holds the record.
    EventParams.OnFinish = [this](Object *Sender, bool Refresh, bool Modified) { DoContentChanged(Sender, Refresh, Modified); };
    EventParams.OffsetX = 0;
    EventParams.OffsetY = 0;
    EventParams.Scale = 1;
    EventParams.Sender = this;
    EventParams.GridType = gtNone;
    EventParams.GridX = 0;
    EventParams.GridY = 0;
    EventParams.DevicePPI = DevicePPI();
    EventParams.EditRestricted = Report() ? !Report()->PreviewOptions()->AllowPreviewEdit : false;
}

TqnvComponentEditorsManager *TqnvCustomPreview::ClipboardManager(int Button) const
{
    // A non-null result also proves the selection is not empty, which is why the callers use
    // front() without a test of their own.
    if (FSelectionList.empty() || !Report() || !(Report()->PreviewOptions()->Buttons & Button))
        return nullptr;
    return FindComponentEditors(FInPlaceditorsList.get(), FSelectionList.front());
}

void TqnvCustomPreview::InternalCopy()
{
    TqnvComponentEditorsManager *manager = ClipboardManager(PreviewButtonBit(pbCopy));
    if (!manager)
        return;
    TqnvInteractiveEventsParams params;
    SetDefaultEventParams(params);
    manager->CopyContent(FSelectionList.front(), params, nullptr, cptDefault);
}

void TqnvCustomPreview::InternalPaste()
{
    TqnvComponentEditorsManager *manager = ClipboardManager(PreviewButtonBit(pbPaste));
    if (!manager)
        return;
    TqnvInteractiveEventsParams params;
    SetDefaultEventParams(params);
    manager->PasteContent(FSelectionList.front(), params, nullptr, cptDefault);
    // Refresh starts as false, so the control repaints only when the paste has set it.
    if (params.Refresh)
        Invalidate();
}

bool TqnvCustomPreview::InternalIsPasteAvailable()
{
    TqnvComponentEditorsManager *manager = ClipboardManager(PreviewButtonBit(pbPaste));
    if (!manager)
        return false;
    TqnvInteractiveEventsParams params;
    SetDefaultEventParams(params);
    return manager->IsPasteAvailable(FSelectionList.front(), params, cptDefault);
}

void TqnvCustomPreview::DoContentChanged(Object *Sender, bool, bool Modified)
{
    auto *component = dynamic_cast<TqnvComponent *>(Sender);
    TqnvPreviewPages *pages = PreviewPages();
    // An unmodified object, a sender that is no component, or a preview without pages leaves the
    // prepared pages untouched.
    if (Modified && component && pages)
        pages->ModifyObject(component);
}

} // namespace tarmin::report
