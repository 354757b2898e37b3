/*
 * Shows prepared report pages in tabs and runs the commands on them. The control itself holds the
 * pages, page number and zoom of the current tab; selectTab stores them in the tab left behind and
 * takes over those of the new one. UpdatePages turns them into a layout for the page view and the
 * thumbnails, and SetPageNo moves both. Locks nest, and the last Unlock does the layout that was
 * held back. While a report prepares, the InternalOnProgress methods fill the view and FRunning
 * turns away commands such as Print, Export and the loading of a file.
 */
#include "report/ui/preview/preview.h"

#include "common/cleanup.h"
#include "common/exception.h"
#include "common/messages.h"
#include "common/rounding.h"
#include "common/ui/dialogs.h"
#include "report/base/environment.h"
#include "report/base/messagepump.h"
#include "report/base/resources.h"
#include "report/output/exportjob.h"
#include "report/output/printjob.h"
#include "report/engine/previewpages.h"
#include "report/ui/preview/previewres.h"
#include "report/ui/preview/iotransports.h"
#include "report/ui/print/pagesettings.h"
#include "report/ui/preview/searchform.h"
#include "report/ui/preview/treepanel.h"
#include "report/ui/preview/workspace.h"
#include "report/ui/forms/baseform.h"
#include "report/model/report.h"
#include "report/model/pages.h"
#include "report/model/hyperlink.h"
#include "report/model/view.h"
#include "script/vp_iclassesrtti.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QVBoxLayout>

namespace tarmin::report {

namespace {

// The three steps are pixels handed to ScrollBy: for an arrow key, for Page Up or Page Down
// without Ctrl, and for one wheel event.
constexpr int kArrowStep = 8;
constexpr int kPageStep = 300;
constexpr int kWheelStep = 20;
// Multiplied by the scale factor in UpdatePages: at a factor of 1.5 the zoom is 0.15 and a page
// 794 wide becomes 119 pixels.
constexpr double kThumbnailZoom = 0.1;
constexpr int kTabHeight = 22;
// The constructor places the label and the Cancel button by fixed coordinates inside this panel,
// so another size needs other coordinates there.
constexpr int kMessageWidth = 260;
constexpr int kMessageHeight = 75;
// During preparation only the first pages are laid out as they come; the rest at the end.
constexpr int kProgressiveLayoutPages = 50;
constexpr int kFindPanelWidth = 183;

// Outline tool buttons and sort menu entries: tags are image indexes of the button strip.
constexpr int kImageSortAscending = 31;
constexpr int kImageSortDescending = 32;
constexpr int kImageUnsorted = 33;

// UpdateOutline stores the page, counted from 1, and the top position in each node under these
// roles; outlineClicked reads them back.
constexpr int kOutlinePageRole = Qt::UserRole + 1;
constexpr int kOutlineTopRole = Qt::UserRole + 2;
// The caption of a heading whose stored text cannot be read; its tool tip gives the reason.
const QString kDamagedHeading = QStringLiteral("(damaged heading)");

// The environment's Print button, as a part of its own type.
struct PrintHandlerPart {
    TqnvPreview::PrintHandler handler;
};

// Returns a reference to the environment's slot, so that SetPrintHandler can assign through it.
// While the slot is empty, Print does its own work.
TqnvPreview::PrintHandler &printHandler() { return ReportEnvironment::current().get<PrintHandlerPart>().handler; }

// The source is one for the whole process, unlike the print handler, which belongs to the
// environment. The default counts milliseconds from its first call. InternalOnProgress calls the
// source without testing it, so an empty function must not be set.
std::function<qint64()> &tickSource()
{
    static std::function<qint64()> source = [] {
        static QElapsedTimer timer;
        if (!timer.isValid())
            timer.start();
        return timer.elapsed();
    };
    return source;
}

// The preview locked for a piece of work, unlocked again however the work ends.
int scrollBarExtent(const QWidget *w) { return w->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, w); }

// The description already contains a bracket, so FileDialogNameFilters passes it on as it is and
// does not add the pattern a second time.
QString qp3Filter() { return PreviewText("clQP3files") + QStringLiteral(" (*.qp3)|*.qp3"); }

} // namespace

void TqnvPreview::SetPrintHandler(PrintHandler Handler) { printHandler() = std::move(Handler); }
void TqnvPreview::SetTickSource(std::function<qint64()> Source) { tickSource() = std::move(Source); }

TqnvPreview::TqnvPreview(QWidget *Parent) : QWidget(Parent)
{
    UseReportHints = true;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FTabs = new QTabBar(this);
    FTabs->setFixedHeight(kTabHeight);
    FTabs->setTabsClosable(true);
    FTabs->hide();
    layout->addWidget(FTabs);
    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setChildrenCollapsible(false);
    layout->addWidget(FSplitter, 1);

    createOutline();
    FThumbnail = new TqnvPreviewWorkspace(this, true, FSplitter);
    FThumbnail->SetZoom(kThumbnailZoom);
    FThumbnail->hide();
    FWorkspace = new TqnvPreviewWorkspace(this, false, FSplitter);
    FSearchFrm = new TqnvSearchForm(FSplitter);
    FSearchFrm->hide();
    // The order of these calls fixes the splitter's indexes: 0 outline, 1 thumbnails, 2 page view,
    // 3 search panel. The stretch factor below and the sizes set in SetOutlineWidth go by these
    // numbers.
    FSplitter->addWidget(FOutline);
    FSplitter->addWidget(FThumbnail);
    FSplitter->addWidget(FWorkspace);
    FSplitter->addWidget(FSearchFrm);
    FSplitter->setStretchFactor(2, 1);
    // Moving a divider changes the width of the page view, and with it the rows of pages and a
    // fitted zoom.
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { UpdatePages(); });

    FMessagePanel = new QFrame(this);
    FMessagePanel->setFrameShape(QFrame::Panel);
    FMessagePanel->setFrameShadow(QFrame::Raised);
    FMessagePanel->setAutoFillBackground(true);
    FMessageLabel = new QLabel(FMessagePanel);
    FMessageLabel->setAlignment(Qt::AlignCenter);
    FMessageLabel->setGeometry(4, 20, 255, 20);
    FCancelButton = new QPushButton(PreviewText("clCancel"), FMessagePanel);
    FCancelButton->setGeometry(92, 44, 75, 25);
    FCancelButton->setAutoDefault(false);
    FCancelButton->hide();
    // The click only marks the report as terminated. It can arrive during a preparation because
    // InternalOnProgress lets window messages through between pages.
    connect(FCancelButton, &QPushButton::clicked, this, [this] {
        if (TqnvReport *r = Report())
            r->SetTerminated(true);
    });
    FMessagePanel->hide();

    connect(FTabs, &QTabBar::currentChanged, this, [this] { tabChanged(); });
    // Tab 0 is the report's own and is not closed by a request from the tab bar.
    connect(FTabs, &QTabBar::tabCloseRequested, this, [this](int Index) {
        if (Index > 0)
            RemoveTab(Index);
    });
    // The work runs inside guarded because an exception must not leave a slot and travel through
    // Qt's event loop.
    connect(FSearchFrm, &TqnvSearchForm::FindClicked, this, [this] { guarded([this] { findClicked(); }); });
    connect(FSearchFrm, &TqnvSearchForm::CloseRequested, this, [this] {
        SetFindFmVisible(false);
        FWorkspace->setFocus();
    });
    connect(FSearchFrm->trvFind, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *Item) { guarded([this, Item] { resultSelected(Item); }); });
    setFocusPolicy(Qt::StrongFocus);
    resize(100, 100);
}

TqnvPreview::~TqnvPreview()
{
    // The further tabs go first (freeing the detail reports they own); then a report never
    // keeps a control that is gone.
    ClearAllTabs();
    // At most one tab is left here. Its report is detached before it may be deleted, and it is
    // deleted only when the tab owns it; otherwise it belongs to the caller.
    for (TqnvPreviewTabItem &tab : FTabItems) {
        attachReport(tab.FReport, false);
        if (tab.FFreeObjects)
            delete std::exchange(tab.FReport, nullptr);
    }
}

void TqnvPreview::createOutline()
{
    FOutline = new TqnvTreePanel(FSplitter);
    FOutline->hide();
    TqnvTreeView *tree = FOutline->TreeView();
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *outlineMenu = new QMenu(this);
    outlineMenu->addAction(PreviewButtonIcon(kImageCollapse), PreviewText("601"), this, [this] {
        FOutline->TreeView()->collapseAll();
        FWorkspace->setFocus();
    });
    outlineMenu->addAction(PreviewButtonIcon(kImageExpand), PreviewText("600"), this, [this] {
        FOutline->TreeView()->expandAll();
        FOutline->TreeView()->scrollToTop();
        FWorkspace->setFocus();
    });
    connect(tree, &QWidget::customContextMenuRequested, this,
            [tree, outlineMenu](const QPoint &p) { outlineMenu->popup(tree->viewport()->mapToGlobal(p)); });
    connect(tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem *Item) { outlineClicked(Item); });

    TqnvToolPanel *tools = FOutline->ToolPanel();
    auto *sortMenu = new QMenu(this);
    QToolButton *sort = tools->AddDropDownButton(PreviewButtonIcon(kImageUnsorted), PreviewText("4117"), 0, sortMenu);
    // SetOutlineTreeSortType looks the button up by this name to change its icon, so the two
    // strings must stay the same.
    sort->setObjectName(QStringLiteral("SortButton"));
    tools->AddButton(PreviewButtonIcon(kImageCollapse), PreviewText("601"), kImageCollapse);
    tools->AddButton(PreviewButtonIcon(kImageExpand), PreviewText("600"), kImageExpand);
    // An action group is exclusive by default, so choosing one order takes the check mark off the
    // others.
    auto *group = new QActionGroup(sortMenu);
    const std::pair<const char *, int> entries[] = {{"4330", kImageUnsorted}, {"4328", kImageSortAscending}, {"4329", kImageSortDescending}};
    for (const auto &[key, image] : entries) {
        QAction *a = sortMenu->addAction(PreviewButtonIcon(image), PreviewText(key));
        a->setCheckable(true);
        a->setChecked(image == kImageUnsorted);
        group->addAction(a);
        // The image is copied by an init capture, since a structured binding cannot be captured by
        // its plain name before C++20 and the loop's variable is gone when the action fires.
        connect(a, &QAction::triggered, this, [this, image = image] {
            SetOutlineTreeSortType(image == kImageSortAscending    ? dtsAscending
                                   : image == kImageSortDescending ? dtsDescending
                                                                   : dtsUnsorted);
        });
    }
    // One handler serves the tool buttons and tells them apart by their tag. A button with another
    // tag, such as the sort button's 0, falls through without effect.
    connect(tools, &TqnvToolPanel::BtnClick, this, [this](QToolButton *b) {
        const int tag = b->property("tag").toInt();
        if (tag == kImageCollapse)
            FOutline->TreeView()->collapseAll();
        else if (tag == kImageExpand)
            FOutline->TreeView()->expandAll();
    });
}

// ---- attaching

TqnvReport *TqnvPreview::Report() const
{
    // FCurTab can be -1 while RemoveTab is at work and 0 while there are no tabs, so the range is
    // tested on both sides. Callers have to expect null.
    if (FCurTab >= 0 && FCurTab < int(FTabItems.size()))
        return FTabItems[size_t(FCurTab)].FReport;
    return nullptr;
}

int TqnvPreview::Buttons() const
{
    if (TqnvReport *r = Report())
        return r->PreviewOptions()->Buttons;
    return TqnvPreviewOptions::kDefaultButtons;
}

bool TqnvPreview::Init(TqnvReport *aReport, TqnvPreviewPages *aPrevPages)
{
    // The report's own pages are shared with it; others stay the caller's to keep alive.
    if (aReport && aReport->PreviewPages().get() == aPrevPages)
        return Init(aReport, aReport->PreviewPages());
    // This shared pointer has a target but no owner: it never deletes the pages, and it does not
    // keep them alive either. The caller must hold them for as long as a tab shows them.
    return Init(aReport, std::shared_ptr<TqnvPreviewPages>(std::shared_ptr<TqnvPreviewPages>(), aPrevPages));
}

bool TqnvPreview::Init(TqnvReport *aReport, const std::shared_ptr<TqnvPreviewPages> &aPrevPages)
{
    // Set while attachReport calls SetPreview on a report; a call that comes back from there must
    // not add or replace a tab.
    if (FCalledFromPreview)
        return false;
    // With a tab for each report, a further report gets a tab of its own or the one it already
    // has. FPages is set first because HasTab compares the pages as well as the report. The result
    // is false although the report is now shown.
    if (FInitialized && EachReportInTab) {
        FPages = aPrevPages;
        AddPreviewTabOrSwitch(aReport, QString(), QString(), false, QString());
        return false;
    }
    TqnvFindState &find = FindState();
    find.Found = false;
    FWorkspace->LastFoundPage = 0;
    FAllowF3 = false;
    if (FInitialized) {
        // A preview already in use keeps its current tab and only exchanges the report and pages
        // in it.
        if (TqnvPreviewTabItem *tab = currentTab()) {
            tab->FReport = aReport;
            tab->FPreviewPages = aPrevPages;
        }
        // The index is unchanged, so selectTab stores nothing first and simply takes over the new
        // report and pages.
        selectTab(FCurTab);
        return true;
    }
    const TqnvPreviewOptions *options = aReport ? aReport->PreviewOptions() : nullptr;
    // Has to happen before AddPreviewTab, which copies FZoom and FZoomMode into the new tab.
    // zmDefault stands for a fixed zoom, so only then is the number read from the options.
    if (options) {
        if (options->ZoomMode != zmDefault)
            FZoomMode = options->ZoomMode;
        else
            FZoom = ClampZoom(options->Zoom);
    }
    QString name;
    if (aReport)
        name = !aReport->FileName().isEmpty() ? QFileInfo(aReport->FileName()).fileName() : aReport->ReportOptions()->Name;
    // Must be set before the tab is added: a report without prepared pages of its own gets these.
    FPages = aPrevPages;
    AddPreviewTab(aReport, name, name, false, QString());
    FInitialized = true;
    if (options) {
        // The stored width is scaled to the control: 120 at a factor of 1.5 gives 180 pixels.
        SetOutlineWidth(roundToInt(options->OutlineWidth * FScaleFactor));
        SetOutlineVisible(options->OutlineVisible);
        // Only one of the two panels is shown at a time; when the options ask for both, the
        // outline wins.
        SetThumbnailVisible(options->ThumbnailVisible && !options->OutlineVisible);
    }
    if (RightToLeftLanguage())
        takeRightToLeft(aReport);
    UpdatePages();
    UpdateOutline();
    SetPageNo(1);
    return true;
}

void TqnvPreview::takeRightToLeft(TqnvReport *aReport)
{
    // The outline and thumbnails move to the right edge and pages run from right to left;
    // the thumbnails' single column follows the page view's scrolling.
    setLayoutDirection(Qt::RightToLeft);
    FOutline->TreeView()->setLayoutDirection(Qt::RightToLeft);
    FWorkspace->RTLLanguage = true;
    FThumbnail->RTLLanguage = true;
    if (aReport)
        aReport->PreviewOptions()->RTLPreview = true;
}

// The tabs are visited from the last to the first, so that a removal does not shift the ones still
// to be looked at. A report shown in several tabs loses them all.
void TqnvPreview::UnInit(TqnvReport *aReport)
{
    if (FCalledFromPreview)
        return;
    // The report takes itself away (or is going): its tabs close and none frees it.
    for (int i = int(FTabItems.size()) - 1; i >= 0; --i)
        if (i < int(FTabItems.size()) && FTabItems[size_t(i)].FReport == aReport) {
            // Cleared before RemoveTab, since freeTab could otherwise delete a report that is just
            // taking itself away.
            FTabItems[size_t(i)].FFreeObjects = false;
            RemoveTab(i);
        }
    if (FTabItems.empty())
        FInitialized = false;
}

TqnvPreviewTabItem *TqnvPreview::currentTab()
{
    if (FCurTab >= 0 && FCurTab < int(FTabItems.size()))
        return &FTabItems[size_t(FCurTab)];
    return nullptr;
}

// ---- tabs

void TqnvPreview::AddPreviewTab(TqnvReport *AReport, const QString &TabName, const QString &TabCaption, bool FreeObjects,
                                const QString &aDetailPage)
{
    // Held until the tab is complete; the matching Unlock then lays the pages out and repaints
    // once.
    Lock();
    TqnvPreviewTabItem item;
    item.FName = TabName;
    item.FReport = AReport;
    // A report that keeps its own prepared pages brings them; otherwise the ones handed over.
    item.FPreviewPages = AReport && AReport->PreviewPages() ? AReport->PreviewPages() : FPages;
    item.FZoomMode = FZoomMode;
    item.FZoom = FZoom;
    // A detail page's tab shows the same report as the tab it was opened from, so it takes over
    // that tab's ownership flag. When the report is a detail report, whichever of its tabs closes
    // last can then still free it.
    item.FFreeObjects = aDetailPage.isEmpty() || !currentTab() ? FreeObjects : currentTab()->FFreeObjects;
    item.FDetailPage = aDetailPage;
    FTabItems.push_back(std::move(item));
    {
        // FTabItems and FTabs share their indexes, and the item was pushed first. Signals are
        // blocked because the bar makes its first tab current by itself and would report that in
        // the middle of the setup.
        const QSignalBlocker block(FTabs);
        const int index = FTabs->addTab(TabCaption.isEmpty() ? TabName : TabCaption);
        // The report's own tab stays as long as the preview: it has no close mark.
        if (index == 0) {
            FTabs->setTabButton(0, QTabBar::LeftSide, nullptr);
            FTabs->setTabButton(0, QTabBar::RightSide, nullptr);
        }
    }
    FTabs->setVisible(FTabs->count() > 1);
    FTabs->setCurrentIndex(FTabs->count() - 1);
    // Called by hand because setCurrentIndex emits nothing when the tab is current already, which
    // is the case for the first one. For later tabs it runs a second time with the same index, and
    // then no tab's state is stored.
    tabChanged();
    Unlock();
    emit TabsChanged();
}

void TqnvPreview::AddPreviewTabOrSwitch(TqnvReport *AReport, const QString &TabName, const QString &TabCaption,
                                        bool FreeObjects, const QString &aDetailPage)
{
    // A match needs both the report and the current FPages, so the same report with another set of
    // pages gets a new tab.
    if (HasTab(AReport)) {
        SwitchToTab(AReport);
        return;
    }
    QString name = TabName;
    // Without a name the tab is called after the report's file, or after the name in the report's
    // options when it has no file.
    if (name.isEmpty() && AReport)
        name = !AReport->FileName().isEmpty() ? QFileInfo(AReport->FileName()).fileName() : AReport->ReportOptions()->Name;
    AddPreviewTab(AReport, name, TabCaption, FreeObjects, aDetailPage);
}

bool TqnvPreview::HasTab(const QString &TabName)
{
    // Compares names exactly. Names need not be unique, and SwitchToTab goes to the first tab that
    // matches.
    return std::any_of(FTabItems.begin(), FTabItems.end(), [&](const TqnvPreviewTabItem &t) { return t.FName == TabName; });
}

bool TqnvPreview::HasTab(TqnvReport *aReport)
{
    return std::any_of(FTabItems.begin(), FTabItems.end(),
                       [&](const TqnvPreviewTabItem &t) { return t.FReport == aReport && t.FPreviewPages == FPages; });
}

bool TqnvPreview::HasVisibleTabs() { return FTabs->count() > 1; }

void TqnvPreview::SwitchToTab(const QString &TabName)
{
    for (int i = 0; i < int(FTabItems.size()); ++i)
        if (FTabItems[size_t(i)].FName == TabName) {
            FTabs->setCurrentIndex(i);
            // Needed when the tab was current already, as the tab bar sends no signal then.
            tabChanged();
            return;
        }
}

void TqnvPreview::SwitchToTab(TqnvReport *aReport)
{
    for (int i = 0; i < int(FTabItems.size()); ++i)
        if (FTabItems[size_t(i)].FReport == aReport) {
            if (FTabs->currentIndex() != i)
                FTabs->setCurrentIndex(i);
            tabChanged();
            return;
        }
}

void TqnvPreview::tabChanged()
{
    // FPages still belongs to the tab being left, so its pages learn that the mouse is gone before
    // selectTab exchanges them.
    if (FPages)
        FPages->FireMouseLeave(this);
    // The index is -1 when the bar has no tab.
    const int index = FTabs->currentIndex();
    if (index < 0 || index >= int(FTabItems.size()))
        return;
    Lock();
    selectTab(index);
    if (FFindFmVisible)
        SetFindFmVisible(false);
    Unlock();
}

void TqnvPreview::selectTab(int Index)
{
    if (Index < 0 || Index >= int(FTabItems.size()))
        return;
    // Only a real change of tab stores the old state. After RemoveTab FCurTab is -1, so nothing is
    // written into an item that has moved to another index.
    if (Index != FCurTab && FCurTab >= 0 && FCurTab < int(FTabItems.size())) {
        TqnvPreviewTabItem &old = FTabItems[size_t(FCurTab)];
        old.FZoomMode = FZoomMode;
        // A fitted zoom is worked out again from the view's size, so only a fixed one is worth
        // keeping; the tab's earlier fixed value stays otherwise.
        if (FZoomMode == zmDefault)
            old.FZoom = FZoom;
        old.FLeft = FWorkspace->HorzPosition();
        old.FTop = FWorkspace->VertPosition();
        old.FPageNo = FPageNo;
    }
    FCurTab = Index;
    TqnvPreviewTabItem &tab = FTabItems[size_t(Index)];
    FPages = tab.FPreviewPages;
    watchThumbnails();
    // The tab's report works on the tab's pages (its script, a refresh, the engine) and sends
    // its preparation here.
    if (TqnvReport *report = tab.FReport) {
        // Only a set that the report keeps in its own list is made its current one. Pages handed
        // over by a caller are shown without being given to the report.
        if (report->PreviewPagesList()->IndexOf(FPages.get()) >= 0)
            report->SetPreviewPages(FPages);
        attachReport(report, true);
    }
    // The cached text belongs to the pages shown before.
    FTextCache.Forget();
    // Page 0 means that the tab has not shown a page yet; it starts on page 1 once there are
    // pages.
    FPageNo = tab.FPageNo;
    if (FPageNo == 0 && PageCount() > 0)
        FPageNo = 1;
    FWorkspace->SetPageNo(FPageNo);
    if (tab.FZoomMode != zmDefault)
        FZoomMode = tab.FZoomMode;
    else {
        FZoomMode = zmDefault;
        FZoom = tab.FZoom;
    }
    const int locks = FLocks;
    FLocks = 0; // the tab's own layout runs now, not at the unlock
    UpdatePages();
    FLocks = locks;
    // Comes after the layout, because UpdatePages empties the page list and sets the scroll ranges
    // anew.
    FWorkspace->SetVertPosition(tab.FTop);
    UpdateOutline();
}

void TqnvPreview::watchThumbnails()
{
    if (!FPages)
        return;
    // A plain pointer on purpose: the callback is stored in the pages themselves, and a shared
    // pointer captured there would keep them alive for good. It is only compared, never followed.
    const TqnvPreviewPages *pages = FPages.get();
    // The pages may outlive this control, and another tab may be shown when they call.
    FPages->RepaintThumbnails = [self = QPointer<TqnvPreview>(this), pages] {
        if (!self || self->FPages.get() != pages)
            return;
        self->FThumbnail->ForgetPagePictures();
        self->FThumbnail->viewport()->update();
    };
}

void TqnvPreview::RemoveTab(int TabIndex)
{
    if (TabIndex < 0 || TabIndex >= int(FTabItems.size()))
        return;
    Lock();
    {
        // Without the block the bar would pick a neighbour and call tabChanged while FTabItems
        // still holds the removed tab, so that the indexes of the two lists would not match.
        const QSignalBlocker block(FTabs);
        FTabs->removeTab(TabIndex);
    }
    // The item leaves the list before freeTab runs, because reportShown must see only the tabs
    // that remain; otherwise a report would always count as still shown.
    TqnvPreviewTabItem gone = std::move(FTabItems[size_t(TabIndex)]);
    FTabItems.erase(FTabItems.begin() + TabIndex);
    freeTab(gone);
    // Tells selectTab that there is no old tab whose state it should store.
    FCurTab = -1;
    if (!FTabItems.empty()) {
        // The left neighbour comes to the front: after removing tab 2 it is tab 1, after removing
        // tab 0 it is the new tab 0.
        const int next = std::max(0, TabIndex - 1);
        {
            const QSignalBlocker block(FTabs);
            FTabs->setCurrentIndex(next);
        }
        selectTab(next);
    } else {
        FPages.reset();
    }
    Unlock();
    FTabs->setVisible(FTabs->count() > 1);
    // UpdatePages returns at once without pages, so the views are emptied by hand. With
    // FInitialized cleared the next Init starts from the beginning and reads the report's options
    // again.
    if (FTabItems.empty()) {
        FWorkspace->ClearPageList();
        FThumbnail->ClearPageList();
        UpdateOutline();
        FWorkspace->UpdateScrollRanges();
        FThumbnail->UpdateScrollRanges();
        FInitialized = false;
        FCurTab = 0;
        update();
        FWorkspace->viewport()->update();
    }
    emit TabsChanged();
}

// Expects a tab already taken out of FTabItems. A report the tab owns is deleted when it has no
// more than one set of pages and no other tab shows it; with several sets only this tab's set is
// dropped and the report lives on.
void TqnvPreview::freeTab(TqnvPreviewTabItem &Tab)
{
    TqnvReport *report = Tab.FReport;
    if (!report)
        return;
    if (FPages == Tab.FPreviewPages && FPages)
        FPages->FireMouseLeave(this);
    // Detaches the report even if another tab shows it too; selectTab attaches it again when such
    // a tab comes to the front.
    attachReport(report, false);
    TqnvPreviewPagesList *sets = report->PreviewPagesList();
    // A detail report goes with its last tab; a detail page's set goes with its tab.
    if (Tab.FFreeObjects && sets->Count() <= 1 && !reportShown(report))
        delete report;
    else if (sets->Count() > 1)
        sets->Delete(Tab.FPreviewPages.get());
}

bool TqnvPreview::reportShown(const TqnvReport *Report) const
{
    return std::any_of(FTabItems.begin(), FTabItems.end(), [Report](const TqnvPreviewTabItem &t) { return t.FReport == Report; });
}

void TqnvPreview::attachReport(TqnvReport *Report, bool Attach)
{
    // Returns when the wanted state is there already. For detaching this also means that a report
    // attached to some other preview is left alone.
    if (!Report || (Report->Preview() == this) == Attach)
        return;
    FCalledFromPreview = true;
    // The flag is taken back even if SetPreview throws; left set, it would make every later Init
    // and UnInit return without doing anything.
    runThenCleanUp([&] { Report->SetPreview(Attach ? this : nullptr); }, [this] { FCalledFromPreview = false; });
}

void TqnvPreview::ClearAllTabs()
{
    // Removes from the end and stops at one tab, so the report's own tab stays. The destructor
    // deals with that one itself.
    while (FTabItems.size() > 1)
        RemoveTab(int(FTabItems.size()) - 1);
    FCurTab = 0;
}

// ---- pages and zoom

int TqnvPreview::PageCount() const { return FPages ? FPages->Count() : 0; }

void TqnvPreview::SetPageNo(int Value)
{
    // The lower bound is applied first, so without pages the result is 0. With 5 pages, -1 becomes
    // 1 and 9 becomes 5.
    int v = std::max(1, Value);
    v = std::min(v, PageCount());
    FWorkspace->LockVScroll = true;
    FPageNo = v;
    FWorkspace->SetPageNo(v);
    FThumbnail->SetPageNo(v);
    FWorkspace->ScrollToPage(v);
    FThumbnail->ScrollToPage(v);
    FWorkspace->LockVScroll = false;
    emit PageChanged(v);
}

void TqnvPreview::SetPageNoKeepingView(int Value)
{
    // The earlier value is put back rather than false, so that a caller which had already disabled
    // updates keeps them disabled.
    const bool saved = FWorkspace->DisableUpdate;
    FWorkspace->DisableUpdate = true;
    SetPageNo(Value);
    FWorkspace->DisableUpdate = saved;
}

bool TqnvPreview::HighlightEditable() const { return FWorkspace->HighlightEditable; }

void TqnvPreview::SetHighlightEditable(bool Value)
{
    if (Value == FWorkspace->HighlightEditable)
        return;
    // The kept page pictures were drawn with the old setting, hence the Invalidate after it.
    FWorkspace->HighlightEditable = Value;
    Invalidate();
}

void TqnvPreview::SetZoom(double Value)
{
    FZoom = ClampZoom(Value);
    // Leaves the fitted modes; otherwise UpdatePages would replace the value just set by one
    // computed from the view.
    FZoomMode = zmDefault;
    UpdatePages();
}

void TqnvPreview::SetZoomMode(TqnvZoomMode Value)
{
    FZoomMode = Value;
    UpdatePages();
}

void TqnvPreview::UpdatePages()
{
    // Done before the tests below, so that a selection on pages no longer shown goes even while
    // the preview is locked or empty.
    if (!FUpdating)
        dropStaleSelection();
    // A locked preview waits for the last Unlock, which calls this again. RefreshReport is the
    // exception: it holds a lock but needs the layout at once to restore the scroll position.
    // FUpdating turns nested calls away.
    if ((Locked() && !FRefreshing) || !FPages || PageCount() == 0 || FUpdating)
        return;
    FUpdating = true;
    FAllowF3 = false;
    FTextCache.Forget();
    // The fitted zooms go by the page shown now, so among pages of different sizes the result
    // depends on FPageNo. FPageNo can be 0, hence the lower bound of the index.
    const QPoint size = FPages->GetPageSize(std::max(0, FPageNo - 1));
    if (size.y() == 0) {
        FUpdating = false;
        return;
    }
    const int sb = scrollBarExtent(FWorkspace);
    // The fitted zooms follow the view; only the lower bound keeps a tiny view from turning
    // pages into nothing.
    constexpr double kMinFittedZoom = 0.01;
    if (FZoomMode == zmWholePage)
        FZoom = std::clamp(WholePageZoom(FWorkspace->width(), FWorkspace->height(), sb, PageCount(), size.x(), size.y()),
                           kMinFittedZoom, kMaxZoom);
    else if (FZoomMode == zmPageWidth)
        FZoom = std::clamp(PageWidthZoom(FWorkspace->width(), sb, size.x()), kMinFittedZoom, kMaxZoom);
    // The zoom has to be set before pages are added, because a page list stores sizes that are
    // already multiplied by it. For the same reason both lists are emptied and filled again
    // instead of being rescaled.
    FWorkspace->SetZoom(FZoom);
    FThumbnail->SetZoom(kThumbnailZoom * FScaleFactor);
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    for (int i = 0; i < PageCount(); ++i) {
        const QPoint s = FPages->GetPageSize(i);
        FWorkspace->AddPage(s.x(), s.y());
        // While a report prepares, the thumbnails stay empty; InternalOnProgressStop clears
        // FRunning and calls this method again to fill them.
        if (!FRunning)
            FThumbnail->AddPage(s.x(), s.y());
    }
    FWorkspace->CalcPageBounds(FWorkspace->LayoutWidth());
    if (!FRunning)
        FThumbnail->CalcPageBounds(FThumbnail->LayoutWidth());
    FWorkspace->UpdateScrollRanges();
    FThumbnail->UpdateScrollRanges();
    // In this mode the view holds one page, so it is moved to the top of the current one after
    // each layout.
    if (FZoomMode == zmWholePage)
        SetPosition(FPageNo, 0);
    // During a refresh the repaint is left to the Unlock at its end, so no half-finished state is
    // painted.
    if (!FRefreshing) {
        FWorkspace->viewport()->update();
        FThumbnail->viewport()->update();
    }
    FUpdating = false;
    emit ZoomChanged();
}

void TqnvPreview::SetPosition(int PageN, int Top)
{
    // Without pages this gives page 1, where SetPageNo gives 0. FPageNo is not changed and no
    // page-changed event is sent.
    int p = std::min(std::max(1, PageN), std::max(1, PageCount()));
    FWorkspace->SetPosition(p, Top);
}

int TqnvPreview::GetTopPosition() const { return FWorkspace->GetTopPosition(); }

void TqnvPreview::MouseWheelScroll(int Delta, Qt::KeyboardModifiers Shift, QPoint MousePos, bool Horz)
{
    Q_UNUSED(MousePos);
    if (Delta == 0)
        return;
    if (Shift & Qt::ControlModifier) {
        // Starts from the zoom in use, even a fitted one: from 0.6 one step up gives 0.7, and
        // SetZoom then makes it a fixed zoom.
        SetZoom(WheelZoom(FZoom, Delta));
        return;
    }
    // Only the sign counts, so deltas of 120 and 240 both scroll 20 pixels. A positive delta moves
    // towards the top or the left.
    const int step = Delta > 0 ? -kWheelStep : kWheelStep;
    if (Horz)
        FWorkspace->ScrollBy(step, 0);
    else
        FWorkspace->ScrollBy(0, step);
}

void TqnvPreview::keyPressEvent(QKeyEvent *Event)
{
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    switch (Event->key()) {
    case Qt::Key_Up: FWorkspace->ScrollBy(0, -kArrowStep); break;
    case Qt::Key_Down: FWorkspace->ScrollBy(0, kArrowStep); break;
    case Qt::Key_Left: FWorkspace->ScrollBy(-kArrowStep, 0); break;
    case Qt::Key_Right: FWorkspace->ScrollBy(kArrowStep, 0); break;
    case Qt::Key_PageUp:
        if (ctrl)
            Prior();
        else
            FWorkspace->ScrollBy(0, -kPageStep);
        break;
    case Qt::Key_PageDown:
        if (ctrl)
            Next();
        else
            FWorkspace->ScrollBy(0, kPageStep);
        break;
    case Qt::Key_Home: First(); break;
    case Qt::Key_End: Last(); break;
    case Qt::Key_F3:
        // The keys obey the report's button set: a command whose button is not offered cannot be
        // reached by its shortcut either.
        if (HasButton(pbFind))
            guarded([this] { FindNext(); });
        break;
    case Qt::Key_P:
        if (ctrl && HasButton(pbPrint))
            guarded([this] { Print(); });
        break;
    case Qt::Key_S:
        if (ctrl && HasButton(pbSave))
            guarded([this] { SaveToFile(); });
        break;
    case Qt::Key_F:
        if (ctrl && HasButton(pbFind))
            Find();
        break;
    case Qt::Key_O:
        if (ctrl && HasButton(pbLoad))
            guarded([this] { LoadFromFile(); });
        break;
    // The only branch that leaves the event to the base class. The keys listed above are accepted
    // even when Ctrl is not held or the button is missing.
    default: QWidget::keyPressEvent(Event); return;
    }
    Event->accept();
}

void TqnvPreview::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    placeMessage();
    // A fitted zoom and the number of pages in a row both depend on the new size.
    if (PageCount() > 0)
        UpdatePages();
}

// ---- locking, messages

bool TqnvPreview::Lock()
{
    // Returns true only for the outermost lock; inner ones just raise the count.
    ++FLocks;
    if (FLocks != 1)
        return false;
    FWorkspace->SetLocked(true);
    FThumbnail->SetLocked(true);
    return true;
}

// Each Lock needs its own Unlock: after two locks and one unlock the view is still locked. A call
// without a lock is ignored, so the count does not go below 0. The last one also takes away a
// message put up by ShowMessage. DoUpdate false leaves out the layout and the repaint, as Clear
// needs it.
void TqnvPreview::Unlock(bool DoUpdate)
{
    if (FLocks == 0)
        return;
    if (--FLocks > 0)
        return;
    HideMessage();
    FWorkspace->SetLocked(false);
    FThumbnail->SetLocked(false);
    if (DoUpdate) {
        UpdatePages();
        FWorkspace->viewport()->update();
        FThumbnail->viewport()->update();
    }
}

void TqnvPreview::placeMessage()
{
    // Centred across, and a third of the free height from the top: in a control of 1000 by 675 the
    // panel lies at 370, 200.
    FMessagePanel->setGeometry((width() - kMessageWidth) / 2, (height() - kMessageHeight) / 3, kMessageWidth, kMessageHeight);
}

void TqnvPreview::ShowMessage(const QString &s)
{
    placeMessage();
    FMessageLabel->setText(s);
    FMessagePanel->show();
    FMessagePanel->raise();
    // Painted at once, because the caller goes on with long work and a posted update would not be
    // handled until that is over.
    FMessagePanel->repaint();
}

void TqnvPreview::HideMessage()
{
    FMessagePanel->hide();
    FCancelButton->hide();
}

void TqnvPreview::PreviewPagesChanged()
{
    Invalidate();
}

void TqnvPreview::DoContentChanged(Object *Sender, bool Refresh, bool Modified)
{
    TqnvCustomPreview::DoContentChanged(Sender, Refresh, Modified);
    auto *component = dynamic_cast<TqnvReportComponent *>(Sender);
    TqnvReport *report = Report();
    if (report && component && FPages && !component->OnContentChanged().isEmpty()) {
        // The handler may name further objects it changed; they are stored as well.
        script::TvpList changed;
        // The script gets handles instead of pointers: the component, the list it may fill, and
        // true. The list lives only in this block, so its handle is of use only during the event.
        QVariantList params{int(handleOf(component)), int(handleOf(&changed)), true};
        report->DoParamEvent(component->OnContentChanged(), params, true);
        // Entries that are not views are skipped; each view is written back into the prepared
        // pages.
        for (const int32_t handle : changed.Items())
            if (auto *view = objectAs<TqnvView>(handle))
                FPages->ModifyObject(view);
    }
    FWorkspace->ForgetPagePictures();
    FThumbnail->ForgetPagePictures();
    if (Refresh)
        update();
    FWorkspace->viewport()->update();
}

void TqnvPreview::Invalidate()
{
    // Both views keep pictures of drawn pages; a repaint alone would show the old pictures again.
    FWorkspace->ForgetPagePictures();
    FThumbnail->ForgetPagePictures();
    update();
    FWorkspace->viewport()->update();
}

void TqnvPreview::ShowError(const QString &Message) { ErrorMessageBox(Message); }

void TqnvPreview::guarded(const std::function<void()> &Command)
{
    // A failing command is reported; the window carries on.
    try {
        // Runs commands that start from keys or signals, where an exception has no caller to catch
        // it. Objects thrown that fit neither handler still pass through.
        Command();
    } catch (const Exception &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
}

// ---- preparation

void TqnvPreview::InternalOnProgressStart(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Progress);
    // During a refresh nothing is cleared, because RefreshReport wants to come back to the same
    // place.
    if (FRefreshing || ProgressType != ptRunning)
        return;
    // A new preparation starts from nothing: no pages, and every drill-down group closed.
    Clear();
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    if (TqnvReport *r = Report())
        r->DrillState().clear();
    // Set only after Clear, which returns without doing anything while FRunning is set.
    FRunning = true;
    emit RunningChanged(true);
}

void TqnvPreview::InternalOnProgress(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress)
{
    Q_UNUSED(Sender);
    if (ProgressType != ptRunning)
        return;
    // The view waits for the end of the refresh; only listeners hear of the progress.
    if (FRefreshing) {
        emit PageChanged(FPageNo);
        return;
    }
    const bool finalPass = FPages && FPages->FinalPass;
    // The pages prepared so far join the view (the first ones only: the rest come at the
    // end); a page already laid out by a re-layout meanwhile is not added twice.
    if (finalPass && FPages) {
        // With 3 pages laid out and 5 prepared, the pages with index 3 and 4 are added. From 50
        // pages on nothing more is added here, which keeps the cost of each step down.
        const int wanted = std::min(FPages->Count(), kProgressiveLayoutPages);
        if (FWorkspace->PageList().Count() < wanted) {
            for (int i = FWorkspace->PageList().Count(); i < wanted; ++i) {
                const QPoint s = FPages->GetPageSize(i);
                FWorkspace->AddPage(s.x(), s.y());
            }
            FWorkspace->CalcPageBounds(FWorkspace->LayoutWidth());
            FWorkspace->UpdateScrollRanges();
            FWorkspace->viewport()->update();
        }
    }
    if (Progress == 0) {
        FPageNo = 1;
        FWorkspace->SetPageNo(1);
        if (finalPass)
            UpdatePages();
        // FTick holds a point in time only until the next step, where it becomes a number of
        // pages.
        FTick = tickSource()();
    } else if (Progress == 1) {
        const qint64 elapsed = tickSource()() - FTick;
        // The quicker the first step, the rarer the page-changed events: after 7 milliseconds they
        // come at every 20th page, after 12 at every 5th. The result is never 0, which matters for
        // the remainder taken below.
        FTick = elapsed < 5 ? 50 : elapsed < 10 ? 20 : 5;
        FPageNo = 1;
        if (finalPass)
            UpdatePages();
    } else if (FTick > 0 && Progress % FTick == 0) {
        emit PageChanged(FPageNo);
        if (finalPass)
            FWorkspace->UpdateScrollRanges();
    }
    // The window stays responsive: its commands, Cancel among them, run between pages.
    ProcessPendingMessages();
}

void TqnvPreview::InternalOnProgressStop(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress)
{
    Q_UNUSED(Sender);
    Q_UNUSED(Progress);
    if (FRefreshing || ProgressType != ptRunning)
        return;
    // Cleared first, since UpdatePages adds no thumbnails while it is set.
    FRunning = false;
    emit PageChanged(FPageNo);
    UpdatePages();
    UpdateOutline();
    SetPageNo(std::max(1, FPageNo));
    emit RunningChanged(false);
}

void TqnvPreview::RefreshReport()
{
    // The report prepares itself again through its own entry point; the view is kept.
    TqnvReport *report = Report();
    if (!report)
        return;
    if (FPages)
        FPages->FireMouseLeave(this);
    // Remembered here because preparing the report again may change them; they are put back before
    // the new layout.
    const int page = FPageNo;
    const int top = FWorkspace->VertPosition();
    const int left = FWorkspace->HorzPosition();
    const double zoom = FZoom;
    const TqnvZoomMode mode = FZoomMode;
    Lock();
    // Has two effects while it is set: the progress methods leave the view alone, and UpdatePages
    // works in spite of the lock.
    FRefreshing = true;
    runThenCleanUp(
        [&] {
            // The report prepares again into its pages, which this control shows; a detail
            // page's tab prepares only its page.
            if (report->Preview() == this)
                prepareAgain(*report);
            FZoom = zoom;
            FZoomMode = mode;
            // The report may have become shorter: from page 7 of a report that now has 5 pages the
            // view goes to page 5.
            FPageNo = std::min(page, PageCount());
            UpdatePages();
            UpdateOutline();
            // The scroll positions need the new scroll ranges and therefore follow UpdatePages.
            FWorkspace->SetHorzPosition(left);
            FWorkspace->SetVertPosition(top);
        },
        [this] {
            // Cleared before Unlock, so that the layout done there also repaints the views.
            FRefreshing = false;
            Unlock();
        });
}

void TqnvPreview::prepareAgain(TqnvReport &Report)
{
    const TqnvPreviewTabItem *tab = currentTab();
    // The first tab, and a tab that does not stand for a detail page, prepare the whole report.
    if (FCurTab <= 0 || !tab || tab->FDetailPage.isEmpty() || !FPages) {
        Report.PrepareReport(true);
        return;
    }
    // The tab keeps its set of pages, emptied and made the report's current one. If the report no
    // longer has an object of that name, the set stays empty.
    FPages->Clear();
    Report.SetPreviewPages(FPages);
    if (TqnvComponent *page = Report.FindObject(tab->FDetailPage))
        Report.PreparePage(page);
}

bool TqnvPreview::SwitchToNamedTab(const QString &Name)
{
    if (!HasTab(Name))
        return false;
    SwitchToTab(Name);
    return true;
}

void TqnvPreview::ShowDetailReport(std::unique_ptr<TqnvReport> Detail, const QString &TabName, const QString &TabCaption)
{
    if (!Detail)
        return;
    // A link without a name of its own names its tab by the detail report's file.
    QString name = TabName;
    if (name.isEmpty())
        name = !Detail->FileName().isEmpty() ? QFileInfo(Detail->FileName()).fileName() : Detail->ReportOptions()->Name;
    // Ownership moves from the unique pointer to the tab, whose flag is passed as true, and
    // freeTab deletes the report later. The name is worked out before, while Detail still holds
    // the report.
    AddPreviewTab(Detail.release(), name, TabCaption, true, QString());
}

void TqnvPreview::ShowDetailPage(TqnvComponent *Page, const QString &TabName, const QString &TabCaption)
{
    TqnvReport *report = Report();
    // A detail page is prepared by the same report, so it has to wait until a running preparation
    // is over.
    if (!report || !Page || FRunning)
        return;
    // Gives the report a further set of pages. It has to come before AddPreviewTab, which takes
    // the report's current set for the new tab.
    if (!report->PreviewPagesList()->AddAsCurrent())
        return;
    whileLocked([&] {
        // The tab is added and selected before the page is prepared, so the report is already
        // working on this tab's pages.
        AddPreviewTab(report, TabName, TabCaption, false, Page->name());
        report->PreparePage(Page);
    });
    SetPageNo(1);
}

void TqnvPreview::whileLocked(const std::function<void()> &Work)
{
    // The lock is released even when the work throws, so a failed command does not leave the
    // preview frozen.
    Lock();
    runThenCleanUp(Work, [this] { Unlock(); });
}

// ---- outline and panels

void TqnvPreview::UpdateOutline()
{
    TqnvTreeView *tree = FOutline->TreeView();
    tree->clear();
    if (!FPages)
        return;
    // A damaged heading keeps its place in the tree with a caption that says so; the load
    // listed its reason.
    constexpr int kMaxDepth = 64;
    // parents is the path from the root to the current node. counts is one longer: its last entry
    // is the number of children met so far at the current level, so both grow and shrink together
    // in the two callbacks.
    std::vector<QTreeWidgetItem *> parents;
    std::vector<int> counts{0};
    WalkOutline(
        FPages->Outline(), kMaxDepth,
        [&](const TqnvOutlineEntry &entry) {
            const QStringList caption(entry.Error.isEmpty() ? entry.Text : kDamagedHeading);
            auto *item = parents.empty() ? new QTreeWidgetItem(tree, caption) : new QTreeWidgetItem(parents.back(), caption);
            if (!entry.Error.isEmpty())
                item->setToolTip(0, entry.Error);
            // The outline counts pages from 0, the preview from 1.
            item->setData(0, kOutlinePageRole, entry.Page + 1);
            item->setData(0, kOutlineTopRole, entry.Top);
            // The first top-level node gets 100000, its second child 100001 and the second
            // top-level node 200001; a top-level node is already in the tree when it is counted.
            item->setData(0, Qt::UserRole + 3, tree->topLevelItemCount() * 100000 + counts.back()++);
            parents.push_back(item);
            counts.push_back(0);
        },
        [&] {
            parents.pop_back();
            counts.pop_back();
        });
    if (Report() && Report()->PreviewOptions()->OutlineExpand)
        tree->expandAll();
    tree->scrollToTop();
    // The tree was just filled in the order of the outline, so a chosen sort order is applied
    // again.
    if (FOutlineTreeSortType == dtsAscending)
        tree->sortItems(0, Qt::AscendingOrder);
    else if (FOutlineTreeSortType == dtsDescending)
        tree->sortItems(0, Qt::DescendingOrder);
    tree->UpdateFilter();
}

void TqnvPreview::SetOutlineTreeSortType(TqnvTreeSortType Value)
{
    if (Value == FOutlineTreeSortType)
        return;
    FOutlineTreeSortType = Value;
    if (QToolButton *sort = FOutline->findChild<QToolButton *>(QStringLiteral("SortButton")))
        sort->setIcon(PreviewButtonIcon(Value == dtsAscending ? kImageSortAscending : Value == dtsDescending ? kImageSortDescending : kImageUnsorted));
    TqnvTreeView *tree = FOutline->TreeView();
    // Sorting moves the nodes themselves, so the original order can only be had by building the
    // tree again. FOutlineTreeSortType is already set by then, and UpdateOutline leaves the nodes
    // unsorted.
    if (Value == dtsUnsorted) {
        tree->setSortingEnabled(false);
        UpdateOutline();
    } else {
        tree->sortItems(0, Value == dtsAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    }
}

void TqnvPreview::outlineClicked(QTreeWidgetItem *Item)
{
    if (!Item)
        return;
    const int page = Item->data(0, kOutlinePageRole).toInt();
    SetPosition(page, Item->data(0, kOutlineTopRole).toInt());
    // The node's page is stored with its frames moved, without the page-changed event.
    FPageNo = std::min(std::max(1, page), PageCount());
    FWorkspace->SetPageNo(FPageNo);
    FThumbnail->SetPageNo(FPageNo);
    setFocus();
}

void TqnvPreview::SetOutlineVisible(bool Value)
{
    FOutlineVisible = Value;
    FOutline->setVisible(Value);
    // The outline and the thumbnails exclude each other. The other panel is hidden directly, not
    // through SetThumbnailVisible, so that the pages are laid out once and the two setters do not
    // call each other.
    if (Value && FThumbnailVisible) {
        FThumbnailVisible = false;
        FThumbnail->hide();
        emit ThumbnailVisibilityChanged(false);
    }
    emit OutlineVisibilityChanged(Value);
    panelsChanged();
}

void TqnvPreview::panelsChanged()
{
    // The page view takes its new width now, so that the pages are laid out for it.
    FSplitter->refresh();
    UpdatePages();
}

void TqnvPreview::SetThumbnailVisible(bool Value)
{
    FThumbnailVisible = Value;
    FThumbnail->setVisible(Value);
    if (Value && FOutlineVisible) {
        FOutlineVisible = false;
        FOutline->hide();
        emit OutlineVisibilityChanged(false);
    }
    emit ThumbnailVisibilityChanged(Value);
    panelsChanged();
    // Follows panelsChanged, which has just laid the thumbnails out anew.
    if (Value)
        FThumbnail->ScrollToPage(FPageNo);
}

void TqnvPreview::SetScaleFactor(double Value)
{
    // A factor of 0 or less would give thumbnails without a size. The factor acts on the
    // thumbnails' zoom in UpdatePages and on the outline width that Init reads from the options.
    if (Value <= 0 || Value == FScaleFactor)
        return;
    FScaleFactor = Value;
    if (PageCount() > 0)
        UpdatePages();
}

void TqnvPreview::SetOutlineWidth(int Value)
{
    FOutlineWidth = Value;
    // The panel can be dragged down to half the width, but not below 20 pixels: 250 gives 125, and
    // 30 gives 20.
    FOutline->setMinimumWidth(std::max(20, Value / 2));
    FOutline->resize(Value, FOutline->height());
    FThumbnail->setMinimumWidth(std::max(20, Value / 2));
    FThumbnail->resize(Value, FThumbnail->height());
    QList<int> sizes = FSplitter->sizes();
    // The four entries are the widgets added in the constructor. Outline and thumbnails get the
    // same width because one takes the place of the other.
    if (sizes.size() == 4) {
        sizes[0] = Value;
        sizes[1] = Value;
        sizes[3] = kFindPanelWidth;
        FSplitter->setSizes(sizes);
    }
}

// ---- commands

void TqnvPreview::Print()
{
    // The test of FRunning matters because window messages are handled during a preparation, so
    // this can be called while FPages is still being filled.
    if (FRunning || !FPages || PageCount() == 0)
        return;
    // An installed handler replaces all that follows, the print options included.
    if (printHandler()) {
        printHandler()(*this);
        return;
    }
    TqnvPrintOptions defaults;
    // A reference to the report's own options, so that what printing changes in them stays with
    // the report; without a report the changes end with this call.
    TqnvPrintOptions &options = Report() ? *Report()->PrintOptions() : defaults;
    TqnvPrintContext context;
    context.Report = Report();
    context.CurPreviewPage = FPageNo;
    context.LockPreview = [this] { Lock(); };
    context.UnlockPreview = [this] { Unlock(); };
    PrintPreparedPages(*FPages, options, context);
    FWorkspace->viewport()->update();
}

void TqnvPreview::SaveToFile()
{
    if (FRunning || !FPages)
        return;
    // The save dialog's transport when one is installed, else the plain file transport.
    const TqnvIOTransportClass &dialogClass = SaveDialogIOTransportClass();
    std::unique_ptr<TqnvCustomIOTransport> transport = dialogClass ? dialogClass() : DefaultIOTransportClass()();
    if (!dialogClass) {
        // The plain file transport asks nothing: the name is chosen here.
        const QString chosen = fileChooser().saveFile(this, PreviewText("105"), FileDialogStartFolder(),
                                                      FileDialogNameFilters(qp3Filter()).join(QStringLiteral(";;")), QStringLiteral("qp3"));
        if (chosen.isEmpty())
            return;
        NoteFileDialogChoice(chosen);
        // A transport takes the bare name and the folder apart: "/data/sales.qp3" becomes
        // "sales.qp3" with "/data" as base path.
        transport->FileName = QFileInfo(chosen).fileName();
        transport->BasePath = QFileInfo(chosen).path();
    }
    // Decides which file types the dialog transport offers: fvPreview leads it to the transports
    // visible in fvPreviewFileFilter.
    transport->CreatedFrom = fvPreview;
    transport->DefaultExt = QStringLiteral(".qp3");
    transport->FFilterString = qp3Filter();
    transport->OverwritePrompt = true;
    transport->Report = Report();
    // A cancelled dialog gives false, which needs no answer here. The transport is closed by the
    // call, so it can simply go out of scope.
    SavePagesToTransport(*FPages, *transport);
    FWorkspace->viewport()->update();
}

void TqnvPreview::SaveToFile(const QString &FileName)
{
    if (FRunning || !FPages)
        return;
    whileLocked([&] {
        // The message needs no call to hide it; the Unlock at the end of whileLocked does that.
        ShowMessage(PreviewText("clSaving"));
        FPages->SaveToFile(FileName);
    });
}

void TqnvPreview::LoadFromFile()
{
    if (FRunning)
        return;
    // Open starts where Save As does, so that a report just saved is there to open.
    const QString chosen = fileChooser().openFile(this, PreviewText("103"), FileDialogStartFolder(),
                                                  FileDialogNameFilters(qp3Filter()).join(QStringLiteral(";;")));
    if (chosen.isEmpty())
        return;
    NoteFileDialogChoice(chosen);
    FWorkspace->viewport()->update();
    LoadFromFile(chosen);
}

void TqnvPreview::LoadFromFile(const QString &FileName)
{
    if (FRunning || !FPages)
        return;
    Lock();
    runThenCleanUp(
        [&] {
            ShowMessage(PreviewText("clLoading"));
            // An earlier search result refers to the pages about to be replaced.
            FindState().Found = false;
            FWorkspace->ForgetPagePictures();
            FThumbnail->ForgetPagePictures();
            FPages->LoadFromFile(FileName, true);
            TakeSavedReportInfo();
        },
        [this] {
            // Also after a failed load: the view starts on the first page of what is there.
            FPageNo = 1;
            // Page 1 is set before Unlock because the layout done there reads that page's size.
            // SetPageNo comes after it, when the pages have their places and can be scrolled to.
            UpdateOutline();
            Unlock();
            SetPageNo(1);
            emit PagesReplaced();
        });
    // What could not be read is said once; the rest of the report is shown.
    if (!FPages->Errors().isEmpty())
        ShowError(FPages->Errors().join(QLatin1Char('\n')));
}

// A saved prepared report says what its report said: its name, its outline and the dot-matrix
// flag; the report shown in the preview and the preview itself take them.
void TqnvPreview::TakeSavedReportInfo()
{
    // Pages without this information leave the report and the panels as they are.
    if (!FPages->ReportInfoRead)
        return;
    const TqnvPreparedReportInfo &info = FPages->ReportInfo;
    if (TqnvReport *report = Report()) {
        report->SetDotMatrixReport(info.DotMatrixReport);
        report->PreviewOptions()->OutlineVisible = info.OutlineVisible;
        report->PreviewOptions()->OutlineWidth = info.OutlineWidth;
        report->ReportOptions()->Name = info.Name;
    }
    // The width comes before the visibility, since SetOutlineVisible lays the pages out for the
    // space that is left.
    SetOutlineWidth(info.OutlineWidth);
    SetOutlineVisible(info.OutlineVisible);
}

void TqnvPreview::PageSetupDlg()
{
    if (FRunning || !FPages)
        return;
    const auto page = std::dynamic_pointer_cast<TqnvReportPage>(FPages->GetPage(FPageNo - 1));
    if (!page)
        return;
    bool rebuild = false;
    if (!ExecPageSettings(this, page.get(), Report(), rebuild))
        return;
    TqnvReport *report = Report();
    // Without a report there is no template to change, so even "apply to all" then changes only
    // the page shown.
    if (rebuild && report) {
        // "Apply to all pages": the template's pages take the settings and the report is
        // prepared again.
        for (TqnvComponent *c : report->AllObjects())
            if (auto *p = dynamic_cast<TqnvReportPage *>(c)) {
                p->SetOrientation(page->Orientation());
                p->SetPaperWidth(page->PaperWidth());
                p->SetPaperHeight(page->PaperHeight());
                p->SetPaperSize(page->PaperSize());
                p->SetLeftMargin(page->LeftMargin());
                p->SetRightMargin(page->RightMargin());
                p->SetTopMargin(page->TopMargin());
                p->SetBottomMargin(page->BottomMargin());
            }
        RefreshReport();
        return;
    }
    // Only the page on view is written back to the prepared pages; its index is one less than its
    // number.
    whileLocked([&] { FPages->ModifyPage(FPageNo - 1, page.get()); });
}

void TqnvPreview::Export(TqnvCustomExportFilter &Filter, bool ExportsAllTabs)
{
    if (FRunning || !FPages)
        return;
    FPages->CurPreviewPage = FPageNo;
    if (ExportsAllTabs)
        CompositeExport(Filter);
    else
        exportPages(*FPages, Filter);
}

bool TqnvPreview::exportPages(TqnvPreviewPages &Pages, TqnvCustomExportFilter &Filter)
{
    TqnvExportContext context;
    context.Report = Report();
    context.HasPreview = true;
    context.LockPreview = [this] { Lock(); };
    context.UnlockPreview = [this] { Unlock(); };
    // The result tells CompositeExport whether to go on with the next tab.
    const bool done = ExportPreparedPages(Pages, Filter, context);
    FWorkspace->viewport()->update();
    return done;
}

void TqnvPreview::CompositeExport(TqnvCustomExportFilter &Filter)
{
    if (FRunning || FTabItems.empty())
        return;
    // Either all tabs are joined into one set of pages and exported once, or each tab is exported
    // on its own.
    if (Union) {
        const std::shared_ptr<TqnvPreviewPages> joined = joinTabs();
        if (joined)
            exportPages(*joined, Filter);
        return;
    }
    if (!exportPages(*FTabItems.front().FPreviewPages, Filter))
        return;
    // The settings asked for the first tab serve the others.
    const TqnvShowDialogOptions options = Filter.ShowDialogOptions;
    // Clears only the bit for the settings dialog and keeps the other dialog options. The filter
    // belongs to the caller, so the old options are put back at the end, even after an exception.
    if (GeneralDialog)
        Filter.ShowDialogOptions &= ~unsigned(doShowExportSettings);
    runThenCleanUp(
        [&] {
            // Tabs without pages are passed over; the first export that returns false ends the
            // series.
            for (size_t i = 1; i < FTabItems.size(); ++i)
                if (FTabItems[i].FPreviewPages && !exportPages(*FTabItems[i].FPreviewPages, Filter))
                    break;
        },
        [&] { Filter.ShowDialogOptions = options; });
}

std::shared_ptr<TqnvPreviewPages> TqnvPreview::joinTabs()
{
    // Tabs of 3, 2 and 4 pages give the starts 0, 3 and 5.
    std::vector<int> firstPages; // of every tab in the joined pages, from 0
    auto joined = std::make_shared<TqnvPreviewPages>();
    {
        // The first tab's pages are copied by saving and loading them in memory, because the links
        // in the joined pages are rewritten below and the tab's own pages must not change.
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        FTabItems.front().FPreviewPages->SaveToStream(buffer);
        buffer.seek(0);
        joined->LoadFromStream(buffer);
    }
    firstPages.push_back(0);
    for (size_t i = 1; i < FTabItems.size(); ++i) {
        firstPages.push_back(joined->Count());
        if (FTabItems[i].FPreviewPages)
            joined->AddFrom(*FTabItems[i].FPreviewPages);
    }
    // With two tabs of the same name the first one is the target; -1 stands for a name no tab has.
    const auto tabNamed = [this](const QString &Name) {
        for (size_t i = 0; i < FTabItems.size(); ++i)
            if (FTabItems[i].FName == Name)
                return int(i);
        return -1;
    };
    size_t tab = 0;
    for (int index = 0; index < joined->Count(); ++index) {
        // Moves on to the tab that this page came from. It is a loop because a tab may have no
        // pages: with the starts 0, 3 and 3, page 3 passes straight from tab 0 to tab 2.
        while (tab + 1 < firstPages.size() && index >= firstPages[tab + 1])
            ++tab;
        const std::shared_ptr<TqnvComponent> page = joined->GetPage(index);
        if (!page)
            continue;
        bool changed = false;
        for (TqnvComponent *c : page->AllObjects()) {
            auto *view = dynamic_cast<TqnvView *>(c);
            if (view)
                changed |= RelinkJoinedHyperlink(*view->Hyperlink(), firstPages[tab], [&](const QString &Name) {
                    const int target = tabNamed(Name);
                    return target < 0 ? -1 : firstPages[size_t(target)];
                });
        }
        // Only pages with a rewritten link are stored again.
        if (changed)
            joined->ModifyPage(index, page.get());
    }
    return joined;
}

bool RelinkJoinedHyperlink(TqnvHyperlink &Link, int PagesBefore, const std::function<int(const QString &TabName)> &TabStart)
{
    switch (Link.Kind()) {
    case hkPageNumber: {
        bool ok = false;
        const int page = Link.Value().trimmed().toInt(&ok);
        // Pages of the first tab keep their numbers, and a value that is not a number is left as
        // it is. Otherwise the link is moved on: page "2" in a tab that starts at 3 becomes "5".
        if (!ok || PagesBefore == 0)
            return false;
        Link.SetValue(QString::number(page + PagesBefore));
        return true;
    }
    case hkDetailReport:
    case hkDetailPage: {
        Link.SetDetailPage(QString());
        Link.SetReportVariable(QString());
        Link.SetExpression(QString());
        // The value still holds the name of the tab the link would open; it is overwritten only
        // after this lookup.
        const int start = TabStart(Link.Value());
        // Without such a tab the link becomes an empty URL link, so it no longer refers to a
        // report or page. A tab that starts at index 3 becomes a link to page "4".
        if (start < 0) {
            Link.SetKind(hkURL);
            Link.SetValue(QString());
        } else {
            Link.SetKind(hkPageNumber);
            Link.SetValue(QString::number(start + 1));
        }
        return true;
    }
    default: return false;
    }
}

void TqnvPreview::AddPage()
{
    if (FRunning || !FPages)
        return;
    FPages->AddEmptyPage(FPageNo - 1);
    // The new page needs its place in the layout before SetPageNo can scroll.
    UpdatePages();
    SetPageNo(FPageNo);
}

void TqnvPreview::DeletePage()
{
    if (FRunning || !FPages || PageCount() == 0)
        return;
    // Pages are deleted by index, counted from 0, while FPageNo counts from 1.
    FPages->DeletePage(FPageNo - 1);
    if (FPageNo >= PageCount())
        FPageNo = std::max(1, FPageNo - 1);
    UpdatePages();
    SetPageNo(FPageNo);
}

void TqnvPreview::Clear()
{
    if (FRunning || !FPages)
        return;
    Lock();
    FPages->Clear();
    // No layout is asked for: UpdatePages returns early when there are no pages, so the page
    // lists, the outline and the scroll ranges are reset one by one below.
    Unlock(false);
    FWorkspace->ClearPageList();
    FThumbnail->ClearPageList();
    UpdateOutline();
    FPageNo = 1;
    FWorkspace->UpdateScrollRanges();
    FThumbnail->UpdateScrollRanges();
    FWorkspace->viewport()->update();
}

void TqnvPreview::Cancel()
{
    if (FRunning)
        if (TqnvReport *r = Report())
            r->SetTerminated(true);
}

// ---- selection

void TqnvPreview::SelectViews(int PageIndex, const TqnvRect &Area, bool Toggle)
{
    if (!FPages)
        return;
    const auto page = std::dynamic_pointer_cast<TqnvReportPage>(FPages->GetPage(PageIndex));
    if (!page)
        return;
    TqnvSelectedObjectsList &selection = SelectionList();
    if (page != FSelectionPage) {
        // Selected objects belong to one page, which stays alive while they are selected.
        selection.Clear();
        // The selection list holds plain pointers into this page; keeping the page here keeps them
        // valid. FSelectionPages is only compared with the pages shown, so it needs no ownership.
        FSelectionPage = page;
        FSelectionPages = FPages.get();
        FSelectionIndex = PageIndex;
    }
    std::vector<TqnvComponent *> found;
    if (Toggle) {
        for (TqnvComponent *c : page->AllObjects()) {
            auto *view = dynamic_cast<TqnvView *>(c);
            if (!view || c->IsBand() || c->IsPage())
                continue;
            // Absolute positions are used because an object's own position may be relative to the
            // band it lies on. The edges count as inside.
            const double l = c->AbsLeft(), t = c->AbsTop();
            if (Area.Left >= l && Area.Left <= l + c->Width() && Area.Top >= t && Area.Top <= t + c->Height())
                found.push_back(c);
        }
        // The topmost object under the point (the last drawn) joins or leaves; a click on
        // no object lets them all go.
        if (found.empty()) {
            selection.Clear();
        } else if (TqnvComponent *hit = found.back(); selection.IsSelected(hit)) {
            selection.Remove(hit);
        } else {
            selection.Add(hit);
        }
    } else {
        // A drawn area only adds the objects it contains; those selected before stay selected, and
        // bands are left out.
        page->GetContainedComponents(Area, TqnvView::staticClassInfo(), found);
        for (TqnvComponent *c : found)
            if (!c->IsBand() && !selection.IsSelected(c))
                selection.Add(c);
    }
    selection.FUpdated = true;
    emit SelectionChanged();
    // The pages' pictures were drawn without the selection.
    Invalidate();
}

void TqnvPreview::ClearSelection()
{
    const bool shown = !SelectionList().empty();
    // The list is emptied before the page is let go, since releasing the page may free the objects
    // the list points to.
    SelectionList().Clear();
    FSelectionPage.reset();
    FSelectionPages = nullptr;
    FSelectionIndex = -1;
    emit SelectionChanged();
    // Without selected objects the pictures are still right and need no redrawing, but the event
    // is sent in both cases.
    if (shown)
        Invalidate();
}

void TqnvPreview::dropStaleSelection()
{
    if (!FSelectionPage)
        return;
    // The tests run from left to right, so GetPage is asked only when the same pages are shown and
    // the index is still in range. A different object at that index means the page was replaced,
    // and the selected objects are no longer the ones on view.
    if (FRunning || FPages.get() != FSelectionPages || FSelectionIndex >= PageCount() ||
        FPages->GetPage(FSelectionIndex) != FSelectionPage)
        ClearSelection();
}

} // namespace tarmin::report
