/*
 * Lets tests create a preview control whose overridden operations give fixed answers. Init and
 * Lock report success, so callers go on along their normal path, while the tab queries answer that
 * there is no tab. The class keeps no state: a tab that was added is still not found afterwards,
 * and calls to Lock and Unlock need not be paired. A test that depends on such effects has to
 * override both sides itself.
 */
#pragma once
// A preview control that does nothing in the operations a concrete control must provide: the
// tests override only what they watch.
#include "report/ui/host/previewbase.h"

namespace tarmin::report::test {

class QuietPreview : public TqnvCustomPreview {
public:
    bool Init(TqnvReport *, TqnvPreviewPages *) override { return true; }
    void UnInit(TqnvReport *) override {}
    bool Lock() override { return true; }
    void Unlock(bool) override {}
    void RefreshReport() override {}
    void InternalOnProgressStart(TqnvReport *, TqnvProgressType, int) override {}
    void InternalOnProgress(TqnvReport *, TqnvProgressType, int) override {}
    void InternalOnProgressStop(TqnvReport *, TqnvProgressType, int) override {}
    void AddPreviewTab(TqnvReport *, const QString &, const QString &, bool, const QString &) override {}
    void AddPreviewTabOrSwitch(TqnvReport *, const QString &, const QString &, bool, const QString &) override {}
    void RemoveTab(int) override {}
    bool HasTab(const QString &) override { return false; }
    bool HasTab(TqnvReport *) override { return false; }
    bool HasVisibleTabs() override { return false; }
    void SwitchToTab(const QString &) override {}
    void SwitchToTab(TqnvReport *) override {}
    void PreviewPagesChanged() override {}
    void Invalidate() override {}
};

} // namespace tarmin::report::test
