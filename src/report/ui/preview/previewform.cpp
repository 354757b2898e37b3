/*
 * Builds and drives the preview window around one TqnvPreview control, and offers the functions
 * that open it. The constructor creates the bars and connects the control's signals; Init must
 * follow, since it binds the report and its pages, shows the buttons its options ask for and then
 * builds the menus from what is visible. Commands from buttons, menus and keys go to the control,
 * whose signals come back to refresh the window from its current state. The window runs modally,
 * modally with the preparation inside it, or free-standing, and InstallPreview hooks the showing
 * and closing functions into the environment's report runner.
 */
#include "report/ui/preview/previewform.h"

#include "common/cleanup.h"
#include "common/exception.h"
#include "common/rounding.h"
#include "common/textformat.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "common/classcast.h"
#include "report/base/environment.h"
#include "report/ui/clipboard/clipboardeditors.h"
#include "report/ui/editors/editorsinit.h"
#include "report/base/resources.h"
#include "report/engine/previewpages.h"
#include "report/ui/preview/flatcombo.h"
#include "report/ui/preview/previewres.h"
#include "report/ui/preview/iotransports.h"
#include "report/ui/preview/searchform.h"
#include "report/ui/preview/workspace.h"
#include "report/model/band.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"
#include "report/output/exportfilter.h"

#include <QAbstractItemView>
#include <QActionGroup>
#include <QInputMethodEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>

namespace tarmin::report {

namespace {

// The size the window opens with. The restored pair below is used by resizeEvent when a width or
// height has dropped to zero.
constexpr int kDesignWidth = 819;
constexpr int kDesignHeight = 622;
constexpr int kRestoredWidth = 803;
constexpr int kRestoredHeight = 583;
constexpr int kPanel0Width = 200;
// The box itself is 56 + 20 = 76 wide before scaling, the second part being its button; the list
// it drops down has a width of its own.
constexpr int kZoomBoxWidth = 56;
constexpr int kZoomListWidth = 100;
// The zoom box's room for its text beside the box's own button.
constexpr int kZoomBoxButton = 20;
constexpr int kToolIcon = 16;
constexpr int kCancelWidth = 68;
constexpr double kZoomButtonStep = 0.25;
// The time the window shows before preparing starts, so that it paints first.
constexpr int kPrepareDelayMs = 50;
// Positions in the list Init fills: the six percentages take 0 to 5, which leaves 6 for page width
// and 7 for whole page. ZoomBoxConfirmed and UpdateResouces go by these positions, so adding or
// moving an entry means changing them too.
constexpr int kZoomEntryPageWidth = 6;
constexpr int kZoomEntryWholePage = 7;
constexpr int kImageSaveAllTabs = 34;
constexpr int kSpacerWidth = 35;
// The preview-button image an action or button shows, taken again at another density.
const char kImageProperty[] = "previewImage";
// The zoom box's panel is this much wider than the box.
constexpr int kZoomPanelMargin = 6;

// A format of the string table with integer arguments; a translated text that does not fit
// its arguments shows as it stands.
QString formatInts(const QString &Format, std::initializer_list<int> Values)
{
    std::vector<FormatArg> args;
    for (int v : Values) {
        FormatArg a;
        a.kind = FormatArg::Int;
        a.i = v;
        args.push_back(a);
    }
    try {
        return formatText(Format, args);
    } catch (const Exception &) {
        return Format;
    }
}

// The environment's "Copy content", as a part of its own type.
struct CopyHandlerPart {
    TqnvPreviewForm::CopyHandler handler;
};

// The handler lives in the current environment, so setting it reaches the windows that copy under
// that environment. An empty one leaves copying to CopySelectedContent.
TqnvPreviewForm::CopyHandler &copyHandler() { return ReportEnvironment::current().get<CopyHandlerPart>().handler; }

// The range is tested by hand because QChar::isDigit also accepts the digits of other scripts.
bool isDigit09(QChar c) { return c >= u'0' && c <= u'9'; }

// Whether an event would put into a number box anything but the digits 0 to 9: a typed
// character (a key whose text is printable), a paste, or an input method's text. Keys that
// type nothing pass: Backspace, Enter, the cursor keys, Escape and the function keys.
bool typesBesidesDigits(QEvent *Event)
{
    // An input method sends its finished text without a key press, so it is checked here. An event
    // that commits nothing has an empty string, for which all_of is true, and passes; this lets a
    // composition go on.
    if (Event->type() == QEvent::InputMethod) {
        const QString text = static_cast<QInputMethodEvent *>(Event)->commitString();
        return !std::all_of(text.begin(), text.end(), isDigit09);
    }
    if (Event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(Event);
    // A paste is refused whole, even if the clipboard holds only digits, because the key event
    // does not tell what would be inserted.
    if (key->matches(QKeySequence::Paste))
        return true;
    // Keys without text give an empty string, and Backspace gives a control character that is not
    // printable, so neither is held back. A typed 7 passes, while a typed letter or a percent sign
    // makes the result true.
    const QString text = key->text();
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isPrint() && !isDigit09(c); });
}

} // namespace

void TqnvPreviewForm::SetCopyHandler(CopyHandler Handler) { copyHandler() = std::move(Handler); }

TqnvPreviewForm::TqnvPreviewForm(QWidget *Parent) : TqnvBaseForm(Parent, Qt::Window), FPreview(nullptr)
{
    // The window's own help: the engine's help file, no topic.
    installHelpKey(this, GlobalResources().HelpFile(), 0);
    // The counterpart of minimiseApplication: once the application becomes active again, the
    // windows put away with this one come back. The flag keeps ordinary activations from touching
    // any window.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState State) {
        if (State == Qt::ApplicationActive && FApplicationMinimised)
            restoreApplication();
    });
    setWindowTitle(PreviewText("100"));
    resize(kDesignWidth, kDesignHeight);
    setSizeGripEnabled(false);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPreview = new TqnvPreview(this);
    createToolBar();
    layout->addWidget(ToolBar);
    layout->addWidget(FPreview, 1);
    StatusBar = new QStatusBar(this);
    StatusBar->setSizeGripEnabled(false);
    // Panel 0 shows the page numbers at a fixed width, panel 1 the messages, sized by resizeEvent,
    // and panel 2 the hints.
    for (QLabel *&panel : StatusPanels) {
        panel = new QLabel(StatusBar);
        StatusBar->addWidget(panel);
    }
    StatusPanels[0]->setFixedWidth(kPanel0Width);
    layout->addWidget(StatusBar);

    // The signals are connected after the tool bar and the status panels exist, because the
    // handlers write to them.
    connect(FPreview, &TqnvPreview::PageChanged, this, &TqnvPreviewForm::pageChanged);
    // In full screen the tool bar is hidden, so a double click on the pages is a way back. Outside
    // full screen it does nothing here.
    connect(FPreview, &TqnvPreview::DoubleClicked, this, [this] {
        if (FFullScreen)
            SwitchToFullScreen();
    });
    connect(FPreview, &TqnvPreview::RunningChanged, this, [this] { UpdateControls(); });
    connect(FPreview, &TqnvPreview::TabsChanged, this, [this] { updateAllTabsButton(); });
    // A new set of pages may belong to a report with another name, so the title is worked out
    // again; a report without a name gets the general title.
    connect(FPreview, &TqnvPreview::PagesReplaced, this, [this] {
        setWindowTitle(FReport && !FReport->ReportOptions()->Name.isEmpty() ? FReport->ReportOptions()->Name : PreviewText("100"));
        UpdateControls();
    });
    connect(FPreview, &TqnvPreview::ZoomChanged, this, &TqnvPreviewForm::UpdateZoomText);
    connect(FPreview, &TqnvPreview::OutlineVisibilityChanged, this, [this](bool v) { OutlineB->setChecked(v); });
    connect(FPreview, &TqnvPreview::ThumbnailVisibilityChanged, this, [this](bool v) { ThumbB->setChecked(v); });
    // When the search panel goes, the focus is handed to the page view, so that the keys act on
    // the pages again.
    connect(FPreview, &TqnvPreview::FindVisibilityChanged, this, [this](bool v) {
        FindB->setChecked(v);
        if (!v)
            FPreview->Workspace()->setFocus();
    });
    connect(FPreview, &TqnvPreview::SelectionChanged, this, [this] { CopyCmd->setEnabled(!FPreview->SelectionList().empty()); });
    FPreview->Workspace()->setFocus();
    AfterConstruction();
}

TqnvPreviewForm::~TqnvPreviewForm()
{
    // This runs while FPreview still exists: as a child of the window it is destroyed by the base
    // class destructor, after this body.
    FPreview->SearchForm()->CleartrvFind();
}

// Adds a tool bar button and returns its action. The image number is kept as a property, which
// UpdateFormPPI reads to fetch the icon again at another density. With an empty Action the button
// is shown but nothing is connected to it.
QAction *TqnvPreviewForm::addButton(int Image, const char *CaptionKey, const char *HintKey, const std::function<void()> &Action)
{
    QAction *a = ToolBar->addAction(PreviewButtonIcon(Image), PreviewText(CaptionKey));
    a->setProperty(kImageProperty, Image);
    a->setToolTip(PreviewText(HintKey));
    a->setStatusTip(PreviewText(HintKey));
    a->setProperty("captionKey", QString::fromLatin1(CaptionKey));
    a->setProperty("hintKey", QString::fromLatin1(HintKey));
    if (Action)
        connect(a, &QAction::triggered, this, [this, Action] {
            // No exception leaves a command: it is shown and the window carries on.
            try {
                Action();
            } catch (const Exception &e) {
                FPreview->ShowError(e.message());
            } catch (const std::exception &e) {
                FPreview->ShowError(QString::fromLocal8Bit(e.what()));
            }
        });
    return a;
}

void TqnvPreviewForm::createToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setIconSize(QSize(kToolIcon, kToolIcon));
    ToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    PrintB = addButton(2, "101", "102", [this] { FPreview->Print(); });
    OpenB = addButton(0, "103", "104", [this] {
        FPreview->LoadFromFile();
        setWindowTitle(FReport && !FReport->ReportOptions()->Name.isEmpty() ? FReport->ReportOptions()->Name : PreviewText("100"));
    });
    ExportPopup = new QMenu(this);
    SaveB = new QToolButton(ToolBar);
    SaveB->setIcon(PreviewButtonIcon(1));
    SaveB->setProperty(kImageProperty, 1);
    SaveB->setToolTip(PreviewText("106"));
    SaveB->setMenu(ExportPopup);
    SaveB->setPopupMode(QToolButton::InstantPopup);
    // A widget placed in a tool bar is shown and hidden through the action addWidget returns, not
    // through the widget. That is why Init works with SaveAction while icon, menu and tool tip are
    // set on SaveB.
    SaveAction = ToolBar->addWidget(SaveB);
    ExportAllTabsPopup = new QMenu(this);
    SaveAllTabsB = new QToolButton(ToolBar);
    SaveAllTabsB->setIcon(PreviewButtonIcon(kImageSaveAllTabs));
    SaveAllTabsB->setProperty(kImageProperty, kImageSaveAllTabs);
    SaveAllTabsB->setText(PreviewText("320"));
    SaveAllTabsB->setToolTip(PreviewText("321"));
    SaveAllTabsB->setMenu(ExportAllTabsPopup);
    SaveAllTabsB->setPopupMode(QToolButton::InstantPopup);
    SaveAllTabsAction = ToolBar->addWidget(SaveAllTabsB);
    // Hidden at first; updateAllTabsButton shows it once the control has visible tabs and the
    // report allows exporting.
    SaveAllTabsAction->setVisible(false);
    // A checkable action flips its mark before it sends triggered, so isChecked already gives the
    // state the user wants. The outline, thumbnail and highlight buttons work the same way.
    FindB = addButton(4, "109", "110", [this] { FPreview->SetFindFmVisible(FindB->isChecked()); });
    FindB->setCheckable(true);
    Sep1 = ToolBar->addSeparator();
    // Each press adds a quarter to the zoom factor, so 100% becomes 125%. The text is refreshed
    // from the control afterwards and shows the zoom it really took.
    ZoomPlusB = addButton(15, "124", "125", [this] {
        FPreview->SetZoom(FPreview->Zoom() + kZoomButtonStep);
        UpdateZoomText();
    });
    ZoomCB = new TqnvComboBox(ToolBar);
    ZoomCB->SetListWidth(kZoomListWidth);
    // A typed value must not join the list, where the entries are told apart by their positions.
    ZoomCB->setInsertPolicy(QComboBox::NoInsert);
    ZoomCB->setFixedWidth(kZoomBoxWidth + kZoomBoxButton);
    ZoomCB->setToolTip(PreviewText("119"));
    // The box hands the keys it is given to its line edit itself, past that edit's filters:
    // both are filtered.
    ZoomCB->installEventFilter(this);
    ZoomCB->lineEdit()->installEventFilter(this);
    // A choice from the list passes its position, while a typed text passes -1 and so can be taken
    // only as a percentage, never as one of the two fitting modes.
    connect(ZoomCB, &QComboBox::activated, this, [this](int Index) { ZoomBoxConfirmed(Index, ZoomCB->itemText(Index)); });
    connect(ZoomCB->lineEdit(), &QLineEdit::returnPressed, this, [this] { ZoomBoxConfirmed(-1, ZoomCB->currentText()); });
    Sep3 = new TqnvTBPanel(ToolBar);
    auto *zoomLayout = new QHBoxLayout(Sep3);
    zoomLayout->setContentsMargins(kZoomPanelMargin / 2, 0, kZoomPanelMargin - kZoomPanelMargin / 2, 0);
    zoomLayout->addWidget(ZoomCB, 0, Qt::AlignVCenter);
    ZoomCBAction = ToolBar->addWidget(Sep3);
    ZoomMinusB = addButton(16, "126", "127", [this] {
        FPreview->SetZoom(FPreview->Zoom() - kZoomButtonStep);
        UpdateZoomText();
    });
    FullScreenBtn = addButton(22, "149", "150", [this] { SwitchToFullScreen(); });
    Sep2 = ToolBar->addSeparator();
    OutlineB = addButton(12, "128", "129", [this] { FPreview->SetOutlineVisible(OutlineB->isChecked()); });
    ThumbB = addButton(5, "130", "131", [this] { FPreview->SetThumbnailVisible(ThumbB->isChecked()); });
    OutlineB->setCheckable(true);
    ThumbB->setCheckable(true);
    auto *panels = new QActionGroup(this);
    // At most one of the two panels is checked, and both may be off. Checking one clears the
    // other's mark without sending its triggered, so the control's own visibility signals are
    // connected to both marks as well.
    panels->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    panels->addAction(OutlineB);
    panels->addAction(ThumbB);
    PageSettingsB = addButton(7, "120", "121", [this] { FPreview->PageSetupDlg(); });
    // Editing a prepared page needs the report designer, which this program has not.
    DesignerB = addButton(21, "132", "133", nullptr);
    Sep5 = ToolBar->addSeparator();
    FirstB = addButton(8, "134", "135", [this] { FPreview->First(); });
    PriorB = addButton(9, "136", "137", [this] { FPreview->Prior(); });
    Sep4 = new TqnvTBPanel(ToolBar);
    auto *pageLayout = new QHBoxLayout(Sep4);
    pageLayout->setContentsMargins(2, 0, 2, 0);
    PageE = new QLineEdit(QStringLiteral("1"), Sep4);
    PageE->setFixedWidth(36);
    PageE->setToolTip(PreviewText("142"));
    // No validator is set: eventFilter keeps other characters out, and PageEntryConfirmed deals
    // with an empty or overlong number.
    PageE->setValidator(nullptr);
    PageE->installEventFilter(this);
    OfNL = new QLabel(Sep4);
    pageLayout->addWidget(PageE, 0, Qt::AlignVCenter);
    pageLayout->addWidget(OfNL, 0, Qt::AlignVCenter);
    connect(PageE, &QLineEdit::returnPressed, this, [this] { PageEntryConfirmed(PageE->text()); });
    Sep4->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    PageEAction = ToolBar->addWidget(Sep4);
    NextB = addButton(10, "138", "139", [this] { FPreview->Next(); });
    LastB = addButton(11, "140", "141", [this] { FPreview->Last(); });
    HighlightEditableTB = addButton(25, "702", "701", [this] { FPreview->SetHighlightEditable(HighlightEditableTB->isChecked()); });
    HighlightEditableTB->setCheckable(true);
    qvTBPanel1 = new TqnvTBPanel(ToolBar);
    qvTBPanel1->setFixedWidth(kSpacerWidth);
    ToolBar->addWidget(qvTBPanel1);
    CancelB = new QToolButton(ToolBar);
    CancelB->setToolButtonStyle(Qt::ToolButtonTextOnly);
    CancelB->setText(PreviewText("clClose"));
    CancelB->setMinimumWidth(kCancelWidth);
    // One button serves both purposes; UpdateControls changes its text between cancelling and
    // closing as a preparation starts and ends.
    connect(CancelB, &QToolButton::clicked, this, &TqnvPreviewForm::cancelOrClose);
    CancelAction = ToolBar->addWidget(CancelB);

    RightMenu = new QMenu(this);
    CopyCmd = new QAction(PreviewButtonIcon(26), PreviewText("160"), this);
    CopyCmd->setProperty(kImageProperty, 26);
    CopyCmd->setShortcut(QKeySequence::Copy);
    connect(CopyCmd, &QAction::triggered, this, [this] {
        if (copyHandler())
            copyHandler()(*FPreview);
        else
            CopySelectedContent(*FPreview);
    });
    // The action is added to the window too, so that its shortcut works without the context menu
    // being open.
    addAction(CopyCmd);
    PasteCmd = new QAction(PreviewButtonIcon(27), PreviewText("161"), this);
    PasteCmd->setProperty(kImageProperty, 27);
    connect(PasteCmd, &QAction::triggered, this, [this] {
        // Asked again at the moment of use, because the clipboard may have changed since the menu
        // was shown.
        if (FPreview->InternalIsPasteAvailable())
            FPreview->InternalPaste();
    });
    CollapseMI = new QAction(PreviewButtonIcon(kImageCollapse), PreviewText("601"), this);
    CollapseMI->setProperty(kImageProperty, kImageCollapse);
    connect(CollapseMI, &QAction::triggered, this, [this] { guardedCommand([this] { SetAllDrillDown(false); }); });
    ExpandMI = new QAction(PreviewButtonIcon(kImageExpand), PreviewText("600"), this);
    ExpandMI->setProperty(kImageProperty, kImageExpand);
    connect(ExpandMI, &QAction::triggered, this, [this] { guardedCommand([this] { SetAllDrillDown(true); }); });
    N1 = new QAction(this);
    N1->setSeparator(true);
}

// Sets the texts again from the string table. The zoom list is touched only when it has more than
// seven entries, that is, once Init has filled it, because both texts are replaced by position.
void TqnvPreviewForm::UpdateResouces()
{
    if (ZoomCB && ZoomCB->count() > kZoomEntryWholePage) {
        ZoomCB->setItemText(kZoomEntryPageWidth, PreviewText("zmPageWidth"));
        ZoomCB->setItemText(kZoomEntryWholePage, PreviewText("zmWholePage"));
    }
    if (CopyCmd)
        CopyCmd->setText(PreviewText("160"));
    if (PasteCmd)
        PasteCmd->setText(PreviewText("161"));
    if (ExpandMI)
        ExpandMI->setText(PreviewText("600"));
    if (CollapseMI)
        CollapseMI->setText(PreviewText("601"));
}

// Binds a report and its pages to the window. The control comes first, since everything after it
// reads the control's state. Then the buttons' visibility is set, the zoom list filled and the
// menus built, and last the enabled states and texts are refreshed. Report may be null, in which
// case the default buttons are used.
void TqnvPreviewForm::Init(TqnvReport *Report, const std::shared_ptr<TqnvPreviewPages> &Pages)
{
    FIsClosing = false;
    FReport = Report;
    FPreview->Init(Report, Pages);
    const TqnvPreviewOptions *o = Report ? Report->PreviewOptions() : nullptr;
    const int buttons = o ? o->Buttons : TqnvPreviewOptions::kDefaultButtons;
    // The options hold the buttons as a set of bits, one for each button, so a button is wanted
    // when its bit survives the mask.
    auto has = [buttons](TqnvPreviewButton b) { return (buttons & PreviewButtonBit(b)) != 0; };
    PrintB->setVisible(has(pbPrint));
    OpenB->setVisible(has(pbLoad));
    // One button covers both saving and exporting; buildMenus decides which entries its menu gets.
    SaveAction->setVisible(has(pbSave) || has(pbExport));
    FindB->setVisible(has(pbFind));
    for (QAction *a : {Sep1, ZoomPlusB, ZoomCBAction, ZoomMinusB})
        a->setVisible(has(pbZoom));
    FullScreenBtn->setVisible(has(pbZoom) && !has(pbNoFullScreen));
    OutlineB->setVisible(has(pbOutline));
    ThumbB->setVisible(has(pbOutline));
    PageSettingsB->setVisible(has(pbPageSetup));
    DesignerB->setVisible(has(pbEdit));
    // An action's isVisible tells its own flag, not whether it is on the screen, so this works
    // before the window is shown. The separator goes when neither button beside it is wanted.
    Sep2->setVisible(PageSettingsB->isVisible() || DesignerB->isVisible());
    for (QAction *a : {Sep5, FirstB, PriorB, PageEAction, NextB, LastB})
        a->setVisible(has(pbNavigator));
    HighlightEditableTB->setVisible(has(pbInplaceEdit) && o && o->AllowPreviewEdit);
    CancelAction->setVisible(!has(pbNoClose));
    // The maximised flag is added to the present state, so other flags stay as they are.
    if (o && o->Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    if (o && o->ShowCaptions)
        ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    {
        // The box's signals are held back while its list is emptied and filled, for the current
        // entry changes with it.
        const QSignalBlocker block(ZoomCB);
        ZoomCB->clear();
        ZoomCB->addItems({QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                          QStringLiteral("150%"), QStringLiteral("200%"), PreviewText("zmPageWidth"), PreviewText("zmWholePage")});
    }
    setWindowTitle(o && Report && !Report->ReportOptions()->Name.isEmpty() ? Report->ReportOptions()->Name : PreviewText("100"));
    // This must come after the visibility has been settled: the context menu takes over just the
    // buttons that are visible at this moment.
    buildMenus();
    if (RightToLeftLanguage())
        setLayoutDirection(Qt::RightToLeft);
    UpdateControls();
    UpdateZoomText();
    pageChanged(FPreview->PageNo());
}

// Builds the save, export and context menus from the buttons the report allows. It can run again
// for another report, so each menu is emptied first. The order matters, because the context menu
// borrows the entries of the two export menus.
void TqnvPreviewForm::buildMenus()
{
    const int buttons = FPreview->Buttons();
    auto has = [buttons](TqnvPreviewButton b) { return (buttons & PreviewButtonBit(b)) != 0; };
    ExportPopup->clear();
    FillIOTransportList(FFilterList, fvPreview);
    if (has(pbSave)) {
        QAction *save = ExportPopup->addAction(PreviewText("clQP3files") + QStringLiteral("..."));
        // With several transports the entry opens a submenu to choose from. With one or none it
        // saves directly through the control.
        if (FFilterList.size() > 1) {
            // One entry a transport; the item itself does nothing.
            auto *transports = new QMenu(ExportPopup);
            // Each entry keeps the position of its transport in FFilterList rather than a pointer;
            // saveThrough checks that position before using it.
            for (size_t i = 0; i < FFilterList.size(); ++i)
                transports->addAction(FFilterList[i].first, this, [this, i] { guardedCommand([this, i] { saveThrough(i); }); })
                    ->setData(int(i));
            save->setMenu(transports);
        } else {
            connect(save, &QAction::triggered, this, [this] { guardedCommand([this] { FPreview->SaveToFile(); }); });
        }
    }
    if (has(pbExport)) {
        ExportPopup->addSeparator();
        addExportItems(ExportPopup, false);
    }
    ExportAllTabsPopup->clear();
    if (has(pbExport))
        addExportItems(ExportAllTabsPopup, true);
    updateAllTabsButton();

    // The context menu mirrors the tool bar's first group, then the zoom group; a mirrored
    // item is enabled as its button is.
    RightMenu->clear();
    // The list is emptied along with the menu, since clearing a menu deletes the items the menu
    // owns and the pairs would point at them.
    FMirrored.clear();
    // These five belong to the window, so emptying the menu only takes them out and they can be
    // added again on the next build.
    RightMenu->addAction(CopyCmd);
    RightMenu->addAction(PasteCmd);
    RightMenu->addAction(CollapseMI);
    RightMenu->addAction(ExpandMI);
    RightMenu->addAction(N1);
    auto mirror = [this](QAction *a) {
        // The copy triggers the button's own action, so both run the same command and a checkable
        // button flips its mark as if pressed.
        if (a->isVisible())
            FMirrored.push_back({a, RightMenu->addAction(a->icon(), a->toolTip(), a, &QAction::trigger)});
    };
    mirror(PrintB);
    mirror(OpenB);
    if (SaveAction->isVisible()) {
        QMenu *save = RightMenu->addMenu(SaveB->icon(), SaveB->toolTip());
        // The submenu shows the very actions of the export menu, not copies, so their handlers and
        // states are shared.
        save->addActions(ExportPopup->actions());
        FMirrored.push_back({SaveAction, save->menuAction()});
    }
    // Tabs come after the menu is built: the item is there from the start and shows with the
    // button.
    QMenu *allTabs = RightMenu->addMenu(SaveAllTabsB->icon(), SaveAllTabsB->toolTip());
    allTabs->addActions(ExportAllTabsPopup->actions());
    FSaveAllTabsItem = allTabs->menuAction();
    FMirrored.push_back({SaveAllTabsAction, FSaveAllTabsItem});
    RightMenu->addSeparator();
    mirror(ZoomPlusB);
    mirror(ZoomMinusB);
    mirror(FullScreenBtn);
    // Called again because the first call came before the context menu had its new item, which now
    // needs its visibility and state.
    updateAllTabsButton();
}

// Adds one entry for each registered export filter. With no filters the menu stays empty, and
// updateAllTabsButton then keeps its button disabled.
void TqnvPreviewForm::addExportItems(QMenu *Menu, bool AllTabs)
{
    for (TqnvCustomExportFilter *filter : ExportFilters()) {
        QAction *item = Menu->addAction(filter->GetDescription() + QStringLiteral("..."), this, [this, filter, AllTabs] {
            // A filter freed since the menu was built is no longer offered.
            const auto &alive = ExportFilters();
            if (std::find(alive.begin(), alive.end(), filter) == alive.end())
                return;
            guardedCommand([&] { FPreview->Export(*filter, AllTabs); });
        });
        item->setData(QVariant::fromValue(static_cast<void *>(filter)));
    }
}

// Saves the pages through the transport the user picked from the menu. It returns without doing
// anything when the position is out of range, there are no pages or a preparation is running.
void TqnvPreviewForm::saveThrough(size_t Index)
{
    TqnvPreviewPages *pages = FPreview->PreviewPages();
    if (Index >= FFilterList.size() || !pages || FPreview->Running())
        return;
    TqnvCustomIOTransport *listed = FFilterList[Index].second;
    // A transport freed since the menu was built is no longer offered.
    TqnvIOTransportList alive;
    FillIOTransportList(alive, fvPreview);
    if (std::none_of(alive.begin(), alive.end(), [listed](const auto &entry) { return entry.second == listed; }))
        return;
    // The save works on a clone, so the file type and the report set below do not alter the listed
    // transport.
    std::unique_ptr<TqnvCustomIOTransport> clone = listed->CreateFilterClone(fvPreview);
    // The text before the bar is what the user reads, and the part after it is the pattern that
    // selects the files.
    clone->FFilterString = PreviewText("clQP3files") + QStringLiteral(" (*.qp3)|*.qp3");
    clone->DefaultExt = QStringLiteral(".qp3");
    clone->Report = FPreview->Report();
    // What the user chose there (a folder, a name) stays with the listed transport.
    runThenCleanUp([&] { SavePagesToTransport(*pages, *clone); }, [&] { listed->AssignSharedProperties(clone.get()); });
}

// The button shows when there are tabs and exporting is allowed; it is enabled when nothing runs,
// there are pages and the menu has entries. The context menu item then takes both states from it.
// buildMenus calls this before that item exists, hence the check.
void TqnvPreviewForm::updateAllTabsButton()
{
    SaveAllTabsAction->setVisible(FPreview->HasVisibleTabs() && FPreview->HasButton(pbExport));
    SaveAllTabsB->setEnabled(!FPreview->Running() && FPreview->PageCount() > 0 && !ExportAllTabsPopup->isEmpty());
    if (FSaveAllTabsItem) {
        FSaveAllTabsItem->setVisible(SaveAllTabsAction->isVisible());
        FSaveAllTabsItem->setEnabled(SaveAllTabsB->isEnabled());
    }
}

// Menu entries run their commands through here, while addButton has the same handling built into
// its own connection.
void TqnvPreviewForm::guardedCommand(const std::function<void()> &Command)
{
    // No exception leaves a command: it is shown and the window carries on.
    try {
        Command();
    } catch (const Exception &e) {
        FPreview->ShowError(e.message());
    } catch (const std::exception &e) {
        FPreview->ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TqnvPreviewForm::contextMenuEvent(QContextMenuEvent *Event)
{
    const TqnvPreviewOptions *o = FReport ? FReport->PreviewOptions() : nullptr;
    const bool editable = o && o->AllowPreviewEdit;
    // Copying and pasting need both the button in the options and permission to edit in the
    // preview; without a report both are hidden.
    CopyCmd->setVisible(FPreview->HasButton(pbCopy) && editable);
    PasteCmd->setVisible(FPreview->HasButton(pbPaste) && editable);
    CopyCmd->setEnabled(!FPreview->SelectionList().empty());
    // Pasting needs a selected object as well as something to paste, so it is never enabled while
    // copying is not.
    PasteCmd->setEnabled(CopyCmd->isEnabled() && FPreview->InternalIsPasteAvailable());
    CopyCmd->setShortcut(QKeySequence::Copy);
    PasteCmd->setShortcut(QKeySequence::Paste);
    showDrillDownItems();
    // popup returns at once, so the menu is still open when this handler ends.
    RightMenu->popup(Event->globalPos());
}

// Brings the whole window in line with the control: whether it is running and whether it has
// pages. Printing, searching, page setup and saving need pages and no running preparation, whereas
// opening a file needs only the latter. Call it after any change to either.
void TqnvPreviewForm::UpdateControls()
{
    const bool running = FPreview->Running();
    const bool pages = FPreview->PageCount() > 0;
    for (QAction *a : {PrintB, FindB, PageSettingsB})
        a->setEnabled(!running && pages);
    SaveB->setEnabled(!running && pages);
    // The context menu's save item follows SaveAction and not SaveB, so the action has to carry
    // the state as well.
    SaveAction->setEnabled(SaveB->isEnabled());
    OpenB->setEnabled(!running);
    const TqnvPreviewOptions *o = FReport ? FReport->PreviewOptions() : nullptr;
    DesignerB->setEnabled(!running && o && o->AllowEdit);
    updateAllTabsButton();
    // updateAllTabsButton has already set the item for all tabs from the button itself, so the
    // loop leaves it out.
    for (const auto &[button, item] : FMirrored)
        if (button != SaveAllTabsAction)
            item->setEnabled(button->isEnabled());
    CancelB->setText(running ? PreviewText("clCancel") : PreviewText("clClose"));
    showDrillDownItems();
    // Once nothing runs, a progress message left in the panel no longer applies and is cleared.
    if (!running)
        SetMessageText(QString(), false);
    pageChanged(FPreview->PageNo());
}

void TqnvPreviewForm::showDrillDownItems()
{
    // The report of the tab shown: a detail report has a template of its own.
    const TqnvReport *report = FPreview->Report();
    bool drill = false;
    // The objects are not searched during a preparation. The items then stay hidden, as they do
    // for a report without a group header that can drill down.
    if (report && !FPreview->Running()) {
        const std::vector<TqnvComponent *> all = report->AllObjects();
        drill = std::any_of(all.begin(), all.end(), [](TqnvComponent *c) {
            const auto *header = ClassCast<TqnvGroupHeader>(c);
            return header && header->DrillDown();
        });
    }
    for (QAction *a : {CollapseMI, ExpandMI, N1})
        a->setVisible(drill);
}

// Opens or closes all drill-down groups of the report shown, then refreshes it. The control is
// locked for the duration, and Unlock is told whether anything was changed. Without such a group
// there is no refresh.
void TqnvPreviewForm::SetAllDrillDown(bool Expanded)
{
    TqnvReport *report = FPreview->Report();
    if (!report || FPreview->Running())
        return;
    bool changed = false;
    FPreview->Lock();
    runThenCleanUp(
        [&] {
            for (TqnvComponent *c : report->AllObjects())
                if (auto *header = ClassCast<TqnvGroupHeader>(c); header && header->DrillDown()) {
                    header->SetExpandDrillDown(Expanded);
                    changed = true;
                }
            if (!changed)
                return;
            // The states stored for the groups are emptied before the refresh, so that it starts
            // from the setting just given to the headers.
            report->DrillState().clear();
            FPreview->RefreshReport();
            // Closing the groups can leave fewer pages than the one being viewed, so the view goes
            // back to the top of page 1.
            if (!Expanded)
                FPreview->SetPosition(1, 0);
        },
        [&] { FPreview->Unlock(changed); });
}

// Writes the page numbers to the status bar and the page box. During a first pass the total is not
// yet known, so the panel shows the count of pages made so far and the total beside the page box
// is left alone.
void TqnvPreviewForm::pageChanged(int PageNo)
{
    const int count = FPreview->PageCount();
    TqnvPreviewPages *pages = FPreview->PreviewPages();
    if (FPreview->Running() && pages && !pages->FinalPass) {
        StatusPanels[0]->setText(PreviewText("clFirstPass") + QLatin1Char(' ') + QString::number(count));
    } else {
        StatusPanels[0]->setText(formatInts(PreviewText("clPageOf"), {PageNo, count}));
        OfNL->setText(formatInts(PreviewText("clOf"), {count}));
    }
    // Setting the text does not send returnPressed, so this does not lead back into
    // PageEntryConfirmed.
    PageE->setText(QString::number(PageNo));
}

void TqnvPreviewForm::SetMessageText(const QString &Value, bool IsHint)
{
    // Hints and messages have separate panels, so one does not overwrite the other. An unchanged
    // text is skipped, which spares the label a new layout.
    QLabel *panel = StatusPanels[IsHint ? 2 : 1];
    if (panel->text() != Value)
        panel->setText(Value);
}

void TqnvPreviewForm::UpdateZoomText()
{
    // The text is left alone only while the edit has the focus and the list is open, when the user
    // is choosing. A zoom of 1.25 shows as 125%.
    if (!ZoomCB->lineEdit()->hasFocus() || !ZoomCB->view()->isVisible())
        ZoomCB->setEditText(QString::number(roundToInt(FPreview->Zoom() * 100)) + QLatin1Char('%'));
}

// Applies a zoom chosen from the list or typed. The page is noted first because a zoom change can
// move the view; the queued step at the end returns to it.
void TqnvPreviewForm::ZoomBoxConfirmed(int Index, const QString &Text)
{
    FPreview->Workspace()->setFocus();
    FPreview->SetSavedPageNo(FPreview->PageNo());
    if (Index == kZoomEntryPageWidth) {
        FPreview->SetZoomMode(zmPageWidth);
    } else if (Index == kZoomEntryWholePage) {
        FPreview->SetZoomMode(zmWholePage);
    } else {
        QString s = Text;
        // The percent sign becomes a space and then all spaces go, so "75%" turns into "75" and
        // the zoom into 0.75. An empty text, or one that is no number, leaves the zoom as it was.
        const qsizetype percent = s.indexOf(QLatin1Char('%'));
        if (percent >= 0)
            s[percent] = QLatin1Char(' ');
        s.remove(QLatin1Char(' '));
        if (!s.isEmpty())
            if (const std::optional<double> v = textToFloat(s))
                FPreview->SetZoom(*v / 100);
    }
    // The box shows the zoom once the choice is over, as a message to itself.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The -1 marks that no page is noted. If two such steps are queued, the second finds
            // -1 and keeps to the current page.
            FPreview->SetPageNoKeepingView(FPreview->SavedPageNo() > 0 ? FPreview->SavedPageNo() : FPreview->PageNo());
            FPreview->SetSavedPageNo(-1);
            ZoomCB->setEditText(QString::number(roundToInt(FPreview->Zoom() * 100)) + QLatin1Char('%'));
        },
        Qt::QueuedConnection);
}

// An empty text or a number too large for an int, such as 99999999999, fails to convert and the
// current page is used instead. Whether a valid number lies within the pages is left to SetPageNo.
void TqnvPreviewForm::PageEntryConfirmed(const QString &Text)
{
    bool ok = false;
    const int page = Text.toInt(&ok);
    FPreview->SetPageNo(ok ? page : FPreview->PageNo());
    FPreview->Workspace()->setFocus();
}

// Returning true swallows the event before the box sees it. Events of other watched objects, and
// digits, go on to the base class.
bool TqnvPreviewForm::eventFilter(QObject *Watched, QEvent *Event)
{
    const bool numberBox = Watched == ZoomCB || Watched == ZoomCB->lineEdit() || Watched == PageE;
    if (numberBox && typesBesidesDigits(Event))
        return true;
    return TqnvBaseForm::eventFilter(Watched, Event);
}

void TqnvPreviewForm::cancelOrClose()
{
    if (FPreview->Running())
        FPreview->Cancel();
    else
        close();
}

void TqnvPreviewForm::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    // Escape ends here in any case, so a window whose options hide the close button is not closed
    // by the base class either.
    case Qt::Key_Escape:
        if (CancelAction->isVisible())
            cancelOrClose();
        return;
    case Qt::Key_F11:
        SwitchToFullScreen();
        return;
    default: break;
    }
    // The preview's own keys work wherever the focus is in the window. A key the preview
    // leaves comes back here through its parent; it then goes no further.
    if (FForwardingKey) {
        TqnvBaseForm::keyPressEvent(Event);
        return;
    }
    // The flag marks that the key is on its way to the preview. Without it, a key the preview
    // ignores would be passed back to this window and sent down again without end.
    FForwardingKey = true;
    QCoreApplication::sendEvent(FPreview, Event);
    FForwardingKey = false;
}

void TqnvPreviewForm::wheelEvent(QWheelEvent *Event)
{
    // The wheel over the window's bars scrolls the pages; the page view and the lists take
    // their own wheel before it gets here.
    FPreview->MouseWheelScroll(Event->angleDelta().y(), Event->modifiers(), Event->position().toPoint(), false);
    // Accepted, so the wheel does not travel on to a parent widget.
    Event->accept();
}

void TqnvPreviewForm::changeEvent(QEvent *Event)
{
    TqnvBaseForm::changeEvent(Event);
    // Only the change to minimised matters, and the flag prevents a second round while the other
    // windows are being put away.
    if (Event->type() != QEvent::WindowStateChange || !isMinimized() || FApplicationMinimised)
        return;
    const TqnvPreviewOptions *o = FReport ? FReport->PreviewOptions() : nullptr;
    // A modal preview blocks the windows behind it, so they are minimised together with it. An
    // ordinary or embedded preview goes alone.
    if (o && o->Modal && !o->MDIChild)
        minimiseApplication();
}

// Minimises the other open windows and dialogs and remembers them. Those hidden or minimised
// already are not noted, so restoreApplication does not bring up a window the user had put away.
void TqnvPreviewForm::minimiseApplication()
{
    FApplicationMinimised = true;
    FMinimisedWith.clear();
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && !w->isMinimized() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog)) {
            FMinimisedWith.append(w);
            w->showMinimized();
        }
}

void TqnvPreviewForm::restoreApplication()
{
    FApplicationMinimised = false;
    // A window deleted in the meantime reads as null and is skipped, as is one the user has
    // already restored.
    for (const QPointer<QWidget> &w : std::as_const(FMinimisedWith))
        if (w && w->isMinimized())
            w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
    FMinimisedWith.clear();
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
}

void TqnvPreviewForm::closeEvent(QCloseEvent *Event)
{
    if (FPreview->Running()) {
        // The close button stops a preparation; closing the window meanwhile is refused.
        Event->ignore();
        return;
    }
    // Set before the base class handles the event, and cleared by the next Init.
    FIsClosing = true;
    TqnvBaseForm::closeEvent(Event);
    // The report is told last. The window is still valid in this call even if it frees itself on
    // closing, since that happens after the handler has returned.
    if (FReport && FReport->OnClosePreview)
        FReport->OnClosePreview(FReport, this);
}

void TqnvPreviewForm::resizeEvent(QResizeEvent *Event)
{
    TqnvBaseForm::resizeEvent(Event);
    if (width() == 0 || height() == 0) {
        // The new size raises another resize event, and that one sets the panel widths.
        resize(kRestoredWidth, kRestoredHeight);
        return;
    }
    // The room beside panel 0 is halved: a width of 800 leaves 600, so panel 1 gets 300. In a
    // window narrower than 200 the result is negative and is raised to 0.
    const int rest = roundToInt((width() - kPanel0Width) / 2.0);
    StatusPanels[1]->setFixedWidth(std::max(0, rest));
}

// Adapts the window to another screen density. The sizes are worked out from the unscaled
// constants and not from the present ones, so repeated changes do not add up rounding errors.
void TqnvPreviewForm::UpdateFormPPI(int NewPPI)
{
    TqnvBaseForm::UpdateFormPPI(NewPPI);
    if (NewPPI <= 0)
        return;
    // The string table now cuts its pictures for the new density.
    for (QObject *o : findChildren<QObject *>())
        if (const QVariant image = o->property(kImageProperty); image.isValid()) {
            // Anything carrying an image number gets its icon again, whether it is an action or a
            // tool button; addButton and createToolBar set that number.
            if (auto *a = qobject_cast<QAction *>(o))
                a->setIcon(PreviewButtonIcon(image.toInt()));
            else if (auto *b = qobject_cast<QToolButton *>(o))
                b->setIcon(PreviewButtonIcon(image.toInt()));
        }
    // The context menu's copies of the buttons take their pictures again.
    for (const auto &[button, item] : FMirrored)
        item->setIcon(button == SaveAction ? SaveB->icon() : button == SaveAllTabsAction ? SaveAllTabsB->icon() : button->icon());
    const double scale = NewPPI / double(kScreenPPI);
    FPreview->SetScaleFactor(scale);
    // At one and a half times the base density the box goes from 76 to 114, and its panel becomes
    // 6 wider, 120.
    ZoomCB->setFixedWidth(mulDiv(kZoomBoxWidth + kZoomBoxButton, NewPPI, kScreenPPI));
    Sep3->setFixedWidth(ZoomCB->width() + kZoomPanelMargin);
    CancelB->setMinimumWidth(roundToInt(NewPPI * kCancelWidth / double(kScreenPPI)));
    const int icon = mulDiv(kToolIcon, NewPPI, kScreenPPI);
    ToolBar->setIconSize(QSize(icon, icon));
}

void TqnvPreviewForm::SwitchToFullScreen()
{
    if (!FFullScreen) {
        // The state is kept because the full screen state replaces it entirely; a maximised window
        // thus returns maximised.
        FOldState = windowState();
        StatusBar->hide();
        ToolBar->hide();
        setWindowState(Qt::WindowFullScreen);
        FFullScreen = true;
    } else {
        setWindowState(FOldState);
        ToolBar->show();
        StatusBar->show();
        FFullScreen = false;
    }
}

// ---- entry points

void ShowPreviewModal(TqnvReport &Report, std::shared_ptr<TqnvPreviewPages> Pages, QWidget *Parent)
{
    // The form can live on the stack because execDialog returns only when the window has closed.
    TqnvPreviewForm form(Parent);
    form.Init(&Report, Pages);
    execDialog(form);
}

void ShowPreviewWhilePreparing(TqnvReport &Report, std::shared_ptr<TqnvPreviewPages> Pages,
                               const std::function<bool(TqnvPreview &Preview)> &Prepare, QWidget *Parent)
{
    TqnvPreviewForm form(Parent);
    form.Init(&Report, Pages);
    QPointer<TqnvPreviewForm> guard(&form);
    // The form is the timer's context, so the preparation does not start if the form is gone by
    // then. The captured references stay valid because execDialog below keeps this function
    // running.
    QTimer::singleShot(kPrepareDelayMs, &form, [&form, &Report, &Prepare] {
        TqnvPreview *preview = form.Preview();
        // Clears a stop left over from an earlier run before the new one begins.
        Report.SetTerminated(false);
        preview->InternalOnProgressStart(&Report, ptRunning, 0);
        bool ok = false;
        QString error;
        try {
            ok = Prepare(*preview);
        } catch (const Exception &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromLocal8Bit(e.what());
        }
        // Reached after a caught error too, so the control does not stay in its running state, in
        // which the window would refuse to close.
        preview->InternalOnProgressStop(&Report, ptRunning, 0);
        // An error thrown takes precedence. Otherwise a failed preparation shows the report's own
        // list, one entry a line; a false result with an empty list shows nothing.
        if (!error.isEmpty())
            preview->ShowError(error);
        else if (!ok && !Report.Errors().isEmpty())
            preview->ShowError(PreviewText("clErrors") + QLatin1Char('\n') + Report.Errors().join(QLatin1Char('\n')));
        form.UpdateControls();
    });
    execDialog(form);
}

namespace {

// Opens the window for a report, modal or free-standing as its options say, with the active window
// as parent. It is created on the heap because the free-standing one outlives this call.
void showReportWindow(TqnvReport &Report, const std::shared_ptr<TqnvPreviewPages> &Pages)
{
    auto *form = new TqnvPreviewForm(QApplication::activeWindow());
    form->Init(&Report, Pages);
    // Attached while open: the report's preparation and refreshes reach the control.
    Report.SetPreview(form->Preview());
    if (Report.PreviewOptions()->Modal) {
        execDialog(*form);
        // The report is detached before the window is deleted, so it keeps no pointer to a control
        // that is gone.
        Report.SetPreview(nullptr);
        delete form;
        return;
    }
    // A free-standing window frees itself on closing and detaches from the report then.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

// A preparation that made no report (a dialog cancelled, the run stopped) closes the window it
// was to fill; the close waits for the preparation to return, which a running one would refuse.
void closeReportWindow(TqnvReport &Report)
{
    // The cast gives null when the report has no preview attached or one of another kind; then
    // there is no window to close.
    auto *control = dynamic_cast<TqnvPreview *>(Report.Preview());
    if (QWidget *window = control ? control->window() : nullptr)
        QMetaObject::invokeMethod(window, &QWidget::close, Qt::QueuedConnection);
}

// The name under which the installation is recorded; installing and undoing must use the same one.
constexpr const char *kPreviewStep = "preview";

} // namespace

// Connects the preview to the current environment's report runner. The function passed to
// beginStep undoes it again, and UninstallPreview asks for that by name. When beginStep returns
// false, nothing is registered.
void InstallPreview()
{
    ReportEnvironment &env = ReportEnvironment::current();
    const bool begun = env.beginStep(kPreviewStep, [&env] {
        env.reportRunner().Show = nullptr;
        env.reportRunner().ClosePreview = nullptr;
        UninstallFileDialogTransport();
    });
    if (!begun)
        return;
    // "Copy content" goes through the clipboard editors, edits in place through the others;
    // Save offers the registered transports in the file dialog.
    RegisterInPlaceEditors();
    InstallFileDialogTransport();
    env.reportRunner().Show = showReportWindow;
    env.reportRunner().ClosePreview = closeReportWindow;
}

void UninstallPreview() { ReportEnvironment::current().undoStep(kPreviewStep); }

} // namespace tarmin::report
