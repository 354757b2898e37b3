#pragma once
// What the report, its prepared pages and its objects know of a preview: the clipboard
// commands on the first selected object, the event record's defaults, and the lock, refresh
// and tab operations that a concrete preview control provides.
#include "report/ui/host/editors.h"
#include "report/model/reportrunner.h"

#include <memory>

namespace tarmin::report {

class TqnvReport;

class TqnvPreviewPages;

// Init, UnInit, RefreshReport, PreviewPagesChanged and the progress notifications come from
// the report's attached-preview interface; the mouse over pages from the pages' host.
class TqnvCustomPreview : public IqnvAttachedPreview, public IqnvPagesMouseHost {
public:
    TqnvCustomPreview() = default;
    virtual ~TqnvCustomPreview() = default;
    TqnvCustomPreview(const TqnvCustomPreview &) = delete;
    TqnvCustomPreview &operator=(const TqnvCustomPreview &) = delete;

    TqnvReport *Report() const override { return nullptr; }
    // An object edited in place is stored into the prepared pages when it changed, so the
    // edit survives the page leaving the page cache.
    virtual void DoContentChanged(Object *Sender, bool Refresh, bool Modified);
    // The prepared pages shown; none without a report.
    virtual TqnvPreviewPages *PreviewPages() const { return nullptr; }
    void SetDefaultEventParams(TqnvInteractiveEventsParams &EventParams) override;
    virtual bool Lock() = 0;
    virtual void Unlock(bool DoUpdate = true) = 0;
    virtual void InternalCopy();
    virtual void InternalPaste();
    virtual bool InternalIsPasteAvailable();
    virtual void AddPreviewTab(TqnvReport *AReport, const QString &TabName, const QString &TabCaption, bool FreeObjects,
                               const QString &aDetailPage) = 0;
    virtual void AddPreviewTabOrSwitch(TqnvReport *AReport, const QString &TabName, const QString &TabCaption,
                                       bool FreeObjects, const QString &aDetailPage) = 0;
    virtual void RemoveTab(int TabIndex) = 0;
    virtual bool HasTab(const QString &TabName) = 0;
    virtual bool HasTab(TqnvReport *aReport) = 0;
    virtual bool HasVisibleTabs() = 0;
    virtual void SwitchToTab(const QString &TabName) = 0;
    virtual void SwitchToTab(TqnvReport *aReport) = 0;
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
