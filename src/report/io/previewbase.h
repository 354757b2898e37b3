#pragma once
// What the report, its prepared pages and its objects know of a preview: the clipboard
// commands on the first selected object, the event record's defaults, and the lock, refresh
// and tab operations that a concrete preview control provides.
#include "report/io/editors.h"

#include <memory>

namespace tarmin::report {

class TqnvReport;

enum TqnvProgressType : uint8_t { ptRunning, ptExporting, ptPrinting };

class TqnvCustomPreview {
public:
    TqnvCustomPreview() = default;
    virtual ~TqnvCustomPreview() = default;
    TqnvCustomPreview(const TqnvCustomPreview &) = delete;
    TqnvCustomPreview &operator=(const TqnvCustomPreview &) = delete;

    virtual TqnvReport *Report() const { return nullptr; }
    // Edits reach the prepared pages through the concrete control, which owns them.
    virtual void DoContentChanged(void *, bool, bool) {}
    virtual void SetDefaultEventParams(TqnvInteractiveEventsParams &EventParams);
    virtual bool Init(TqnvReport *aReport) = 0;
    virtual void UnInit(TqnvReport *aReport) = 0;
    virtual bool Lock() = 0;
    virtual void Unlock(bool DoUpdate = true) = 0;
    virtual void RefreshReport() = 0;
    virtual void InternalCopy();
    virtual void InternalPaste();
    virtual bool InternalIsPasteAvailable();
    virtual void InternalOnProgressStart(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) = 0;
    virtual void InternalOnProgress(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) = 0;
    virtual void InternalOnProgressStop(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) = 0;
    virtual bool HasVisibleTabs() = 0;
    virtual void PreviewPagesChanged() = 0;
    // Repaints the control; called when a paste asks for it.
    virtual void Invalidate() = 0;
    virtual int DevicePPI() const { return 96; }

    bool UseReportHints = false;
    TqnvSelectedObjectsList &SelectionList() { return FSelectionList; }
    TqnvComponentEditorsList *InPlaceEditorsList() const { return FInPlaceditorsList.get(); }
    void SetInPlaceEditorsList(std::unique_ptr<TqnvComponentEditorsList> Value) { FInPlaceditorsList = std::move(Value); }

private:
    // The manager for the first selected object when the report's preview buttons allow Button.
    TqnvComponentEditorsManager *ClipboardManager(int Button) const;

    std::unique_ptr<TqnvComponentEditorsList> FInPlaceditorsList;
    TqnvSelectedObjectsList FSelectionList;
};

} // namespace tarmin::report
