#pragma once
// The preview control: the prepared pages of a report in a scrolling page view, with a strip
// of thumbnails, the outline, the find panel, tabs for further reports and a centred message
// panel. It never owns the pages: it shows the report's current set, shared with the report,
// so that pages dropped elsewhere stay alive while they are painted.
#include "report/model/options.h"
#include "report/ui/host/previewbase.h"
#include "report/ui/preview/findtext.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QSplitter;
class QTabBar;
class QTreeWidgetItem;
class QUrl;

namespace tarmin::report {

class TqnvPreviewWorkspace;
class TqnvSearchForm;
class TqnvTreePanel;
class TqnvPreviewForm;
class TqnvCustomExportFilter;
class TqnvReportPage;
struct TqnvRect;

enum TqnvPreviewTool { ptHand, ptZoom };
enum TqnvTreeSortType { dtsUnsorted, dtsAscending, dtsDescending };

// One tab: a report and the set of prepared pages it shows, with the view kept while another
// tab is selected.
struct TqnvPreviewTabItem {
    QString FName;
    int FTop = 0;
    int FLeft = 0;
    int FPageNo = 1;
    int FThumbTop = 0;
    TqnvReport *FReport = nullptr;
    std::shared_ptr<TqnvPreviewPages> FPreviewPages;
    QString FDetailPage;
    double FZoom = 1.0;
    TqnvZoomMode FZoomMode = zmDefault;
    int FOutlineItem = 0;
    bool FFreeObjects = false;
};

class TqnvPreview : public QWidget, public TqnvCustomPreview {
    Q_OBJECT
public:
    explicit TqnvPreview(QWidget *Parent = nullptr);
    ~TqnvPreview() override;

    // Attaching a report. The shared form is the one to use: the control keeps the pages
    // alive while it shows them.
    bool Init(TqnvReport *aReport, const std::shared_ptr<TqnvPreviewPages> &aPrevPages);
    bool Init(TqnvReport *aReport, TqnvPreviewPages *aPrevPages) override;
    void UnInit(TqnvReport *aReport) override;

    TqnvReport *Report() const override;
    TqnvPreviewPages *PreviewPages() const override { return FPages.get(); }
    std::shared_ptr<TqnvPreviewPages> SharedPreviewPages() const { return FPages; }

    bool Lock() override;
    void Unlock(bool DoUpdate = true) override;
    bool Locked() const { return FLocks > 0; }
    void RefreshReport() override;
    void InternalOnProgressStart(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) override;
    void InternalOnProgress(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) override;
    void InternalOnProgressStop(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress) override;

    // Tabs.
    void AddPreviewTab(TqnvReport *AReport, const QString &TabName, const QString &TabCaption, bool FreeObjects,
                       const QString &aDetailPage) override;
    void AddPreviewTabOrSwitch(TqnvReport *AReport, const QString &TabName, const QString &TabCaption, bool FreeObjects,
                               const QString &aDetailPage) override;
    void RemoveTab(int TabIndex) override;
    bool HasTab(const QString &TabName) override;
    bool HasTab(TqnvReport *aReport) override;
    bool HasVisibleTabs() override;
    void SwitchToTab(const QString &TabName) override;
    void SwitchToTab(TqnvReport *aReport) override;
    void PreviewPagesChanged() override;
    void DoContentChanged(Object *Sender, bool Refresh, bool Modified) override;
    void Invalidate() override;
    void ClearAllTabs();
    int TabCount() const { return int(FTabItems.size()); }
    int CurTab() const { return FCurTab; }
    QTabBar *Tabs() const { return FTabs; }

    // Pages and zoom.
    int PageNo() const { return FPageNo; }
    void SetPageNo(int Value);
    int PageCount() const;
    double Zoom() const { return FZoom; }
    void SetZoom(double Value);
    TqnvZoomMode ZoomMode() const { return FZoomMode; }
    void SetZoomMode(TqnvZoomMode Value);
    // Lays the pages out again for the zoom mode, the size and the pages.
    void UpdatePages();
    // The window's pixels per inch over 96: it scales the outline width the report asks for
    // and the thumbnails' zoom.
    double ScaleFactor() const { return FScaleFactor; }
    void SetScaleFactor(double Value);
    // Keeps the current page while the zoom changes (the zoom box); -1 ends it.
    void SetSavedPageNo(int Value) { FSavedPageNo = Value; }
    int SavedPageNo() const { return FSavedPageNo; }
    void First() { SetPageNo(1); }
    void Prior() { SetPageNo(FPageNo - 1); }
    void Next() { SetPageNo(FPageNo + 1); }
    void Last() { SetPageNo(PageCount()); }
    void SetPosition(int PageN, int Top);
    int GetTopPosition() const;
    // Sets the page without scrolling the page view (the page was taken from the view).
    void SetPageNoKeepingView(int Value);
    // Objects the user may edit in the preview are marked on the pages, and a click edits them.
    bool HighlightEditable() const;
    void SetHighlightEditable(bool Value);
    void MouseWheelScroll(int Delta, Qt::KeyboardModifiers Shift, QPoint MousePos, bool Horz);

    // Commands; those that change or read the pages do nothing while the report is prepared.
    void Print();
    void SaveToFile();
    void SaveToFile(const QString &FileName);
    void LoadFromFile();
    void LoadFromFile(const QString &FileName);
    // The page settings window for the current page: applied to it, or to every page of
    // the template, which is then prepared again.
    void PageSetupDlg();
    // Exports the pages shown, or with ExportsAllTabs every tab's (CompositeExport).
    void Export(TqnvCustomExportFilter &Filter, bool ExportsAllTabs = false);
    // Every tab's pages: with Union one document, its page and detail links leading to the
    // pages of the document; otherwise one export a tab, only the first asking for settings
    // when GeneralDialog is set.
    void CompositeExport(TqnvCustomExportFilter &Filter);
    void AddPage();
    void DeletePage();
    void Clear();
    void Cancel();

    // Find.
    void Find();
    void FindNext();
    bool FindText(const QString &SearchString, bool FromTop, bool IsCaseSensitive);
    bool FindTextFound() const { return FindState().Found; }
    void FindTextClear();
    bool FindFmVisible() const { return FFindFmVisible; }
    void SetFindFmVisible(bool Value);
    // The search run from the workspace's LastFoundPage (the find button, F3, FindText).
    void RunSearch();
    TqnvSearchForm *SearchForm() const { return FSearchFrm; }
    bool AllowF3() const { return FAllowF3; }

    // Panels.
    bool OutlineVisible() const { return FOutlineVisible; }
    void SetOutlineVisible(bool Value);
    bool ThumbnailVisible() const { return FThumbnailVisible; }
    void SetThumbnailVisible(bool Value);
    int OutlineWidth() const { return FOutlineWidth; }
    void SetOutlineWidth(int Value);
    TqnvTreeSortType OutlineTreeSortType() const { return FOutlineTreeSortType; }
    void SetOutlineTreeSortType(TqnvTreeSortType Value);
    void UpdateOutline();
    TqnvTreePanel *Outline() const { return FOutline; }

    void ShowMessage(const QString &s);
    void HideMessage();
    QFrame *MessagePanel() const { return FMessagePanel; }

    bool Running() const { return FRunning; }
    bool Refreshing() const { return FRefreshing; }
    bool Initialized() const { return FInitialized; }
    TqnvPreviewWorkspace *Workspace() const { return FWorkspace; }
    TqnvPreviewWorkspace *Thumbnail() const { return FThumbnail; }
    // The report's preview buttons (all but the negative ones without a report).
    int Buttons() const;
    bool HasButton(TqnvPreviewButton b) const { return (Buttons() & PreviewButtonBit(b)) != 0; }

    // Selection of objects on one page (by index): those inside Area (page units), or with
    // Toggle the topmost one at Area's top-left corner, which joins or leaves the selection.
    // Selected objects are drawn selected.
    void SelectViews(int PageIndex, const TqnvRect &Area, bool Toggle);
    void ClearSelection();

    // What a page view tells the control.
    void WorkspaceClicked() { emit Clicked(); }
    void WorkspaceDoubleClicked() { emit DoubleClicked(); }

    // Replaces what the Print command runs (by default the print job over the pages, with the
    // print dialog when the report's print options ask for it and one is installed).
    using PrintHandler = std::function<void(TqnvPreview &Preview)>;
    static void SetPrintHandler(PrintHandler Handler);

    // The ticks the refresh interval of the page counter is measured with (tests replace it).
    static void SetTickSource(std::function<qint64()> Source);

    // What the prepared pages ask while they route the mouse to an object.
    void ShowObjectHint(const QString &Hint, QPoint At) override;
    bool WantsReportHints() const override { return UseReportHints; }
    bool ShowsTabs() const override { return FTabItems.size() > 1; }
    void GoToPosition(int PageNo, int Top) override;
    bool OpenURL(const QString &Url) override;
    bool ConfirmLink(const QString &Question) override;
    void ShowLinkMessage(const QString &Message) override { ShowError(Message); }
    void RefreshPreparedReport() override { RefreshReport(); }
    bool SwitchToNamedTab(const QString &Name) override;
    void ShowDetailReport(std::unique_ptr<TqnvReport> Detail, const QString &TabName, const QString &TabCaption) override;
    void ShowDetailPage(TqnvComponent *Page, const QString &TabName, const QString &TabCaption) override;
    void RepaintPages() override { Invalidate(); }
    // Replaces what opens a link's URL (by default the desktop's handler; tests record it).
    using UrlOpener = std::function<bool(const QUrl &Url)>;
    static void SetUrlOpener(UrlOpener Opener);

    // Shows an error of a command in a message box; nothing escapes into the event loop.
    void ShowError(const QString &Message);

signals:
    void PageChanged(int PageNo);
    // A tab was added or closed: the window shows or hides its all-tabs commands.
    void TabsChanged();
    void ZoomChanged();
    // Preparing started or stopped: the window enables its commands again.
    void RunningChanged(bool Running);
    void Clicked();
    void DoubleClicked();
    void OutlineVisibilityChanged(bool Visible);
    void ThumbnailVisibilityChanged(bool Visible);
    void FindVisibilityChanged(bool Visible);
    // Opened or cleared pages: the window refreshes its caption and commands.
    void PagesReplaced();
    void SelectionChanged();

protected:
    void keyPressEvent(QKeyEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void TakeSavedReportInfo();
    // The user's language reads right to left: the control and its pages are mirrored.
    void takeRightToLeft(TqnvReport *aReport);
    void createOutline();
    void tabChanged();
    void selectTab(int Index);
    // The shown pages' picture cache repaints the thumbnails when it changes.
    void watchThumbnails();
    void applyOptions();
    // A panel beside the pages came or went: the pages are laid out for the room left.
    void panelsChanged();
    void outlineClicked(QTreeWidgetItem *Item);
    void findClicked();
    void showFound(bool MakeCurrent);
    void resultSelected(QTreeWidgetItem *Item);
    void placeMessage();
    // Runs a command, showing what it throws.
    void guarded(const std::function<void()> &Command);
    // Runs Work between Lock and Unlock, also when Work raises.
    void whileLocked(const std::function<void()> &Work);
    // A selection whose page the pages no longer show (prepared again, another tab, a page
    // built anew) is let go: what is copied is what is seen.
    void dropStaleSelection();
    TqnvPreviewTabItem *currentTab();
    // A tab's report detached, and freed when the tab owned it and shows its last set.
    void freeTab(TqnvPreviewTabItem &Tab);
    bool reportShown(const TqnvReport *Report) const;
    // Sets or clears the report's preview without the report calling back into Init/UnInit.
    void attachReport(TqnvReport *Report, bool Attach);
    // RefreshReport's preparation: the whole report, or a detail page's tab its page only.
    void prepareAgain(TqnvReport &Report);
    bool exportPages(TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter);
    // Every tab's pages in one new set, links between them leading to its pages.
    std::shared_ptr<TqnvPreviewPages> joinTabs();

    std::shared_ptr<TqnvPreviewPages> FPages;
    TqnvReport *FReport = nullptr;
    std::vector<TqnvPreviewTabItem> FTabItems;
    int FCurTab = 0;
    QTabBar *FTabs = nullptr;
    QSplitter *FSplitter = nullptr;
    TqnvTreePanel *FOutline = nullptr;
    TqnvPreviewWorkspace *FThumbnail = nullptr;
    TqnvPreviewWorkspace *FWorkspace = nullptr;
    TqnvSearchForm *FSearchFrm = nullptr;
    QFrame *FMessagePanel = nullptr;
    QLabel *FMessageLabel = nullptr;
    QPushButton *FCancelButton = nullptr;
    TqnvPageTextCache FTextCache;
    // The page the selected objects stand on, where the pages showed it when they were chosen.
    std::shared_ptr<TqnvReportPage> FSelectionPage;
    const TqnvPreviewPages *FSelectionPages = nullptr;
    int FSelectionIndex = -1;

    int FPageNo = 1;
    int FSavedPageNo = -1;
    double FScaleFactor = 1.0;
    double FZoom = 1.0;
    TqnvZoomMode FZoomMode = zmDefault;
    int FLocks = 0;
    bool FRunning = false;
    bool FRefreshing = false;
    bool FInitialized = false;
    bool FCalledFromPreview = false;
    bool FAllowF3 = false;
    bool FFindFmVisible = false;
    bool FOutlineVisible = false;
    bool FThumbnailVisible = false;
    int FOutlineWidth = 120;
    TqnvTreeSortType FOutlineTreeSortType = dtsUnsorted;
    qint64 FTick = 0;
    bool FUpdating = false;

public:
    bool EachReportInTab = false;
    bool Union = true;
    bool GeneralDialog = true;
    TqnvPreviewTool FTool = ptHand;
};

class TqnvHyperlink;
// A link of a page joined from several tabs into one document, rewritten to stay inside it:
// page numbers move by the pages of the tabs before (PagesBefore), a detail link leads to the
// first page of the tab it names (TabStart: its first page from 0, -1 for no such tab) or,
// without one, nowhere. True when the link changed.
bool RelinkJoinedHyperlink(TqnvHyperlink &Link, int PagesBefore, const std::function<int(const QString &TabName)> &TabStart);

} // namespace tarmin::report
