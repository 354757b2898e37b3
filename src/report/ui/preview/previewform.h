#pragma once
// The preview window: the tool bar the report's preview options ask for, the preview control
// and a status bar with the page counter, progress messages and hints. While the report is
// prepared the close button reads "Cancel" and stops it; the window does not close then.
#include "report/ui/forms/baseform.h"
#include "report/ui/preview/flatcombo.h"
#include "report/ui/preview/iotransports.h"
#include "report/ui/preview/preview.h"

#include <QAction>
#include <QPointer>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace tarmin::report {

class TqnvReport;
class TqnvPreviewPages;

class TqnvPreviewForm : public TqnvBaseForm {
    Q_OBJECT
public:
    explicit TqnvPreviewForm(QWidget *Parent = nullptr);
    ~TqnvPreviewForm() override;

    // Sets the window up for the report and the pages to show.
    void Init(TqnvReport *Report, const std::shared_ptr<TqnvPreviewPages> &Pages);
    TqnvPreview *Preview() const { return FPreview; }
    // Progress messages go to the middle panel, hints to the right one.
    void SetMessageText(const QString &Value, bool IsHint);
    void SwitchToFullScreen();
    bool FullScreen() const { return FFullScreen; }
    void UpdateResouces() override;
    // The tool bar's sizes and the preview's scale follow the window's pixels per inch.
    void UpdateFormPPI(int NewPPI) override;
    // Commands follow whether the report is prepared and has pages.
    void UpdateControls();
    // The zoom box's text for the preview's zoom.
    void UpdateZoomText();
    // The zoom box was confirmed with its text (or an entry chosen).
    void ZoomBoxConfirmed(int Index, const QString &Text);
    // The page entry was confirmed.
    void PageEntryConfirmed(const QString &Text);
    // Every drill-down group header of the template opens (or closes) and the report is
    // prepared again; closing shows the top of page 1.
    void SetAllDrillDown(bool Expanded);

    // Tool bar, by the names the window's users know them.
    QToolBar *ToolBar = nullptr;
    QAction *PrintB = nullptr;
    QAction *OpenB = nullptr;
    QToolButton *SaveB = nullptr;
    QAction *SaveAction = nullptr;
    QToolButton *SaveAllTabsB = nullptr;
    QAction *SaveAllTabsAction = nullptr;
    QAction *FindB = nullptr;
    QAction *Sep1 = nullptr;
    QAction *ZoomPlusB = nullptr;
    TqnvComboBox *ZoomCB = nullptr;
    // The zoom box's panel.
    TqnvTBPanel *Sep3 = nullptr;
    QAction *ZoomCBAction = nullptr;
    QAction *ZoomMinusB = nullptr;
    QAction *FullScreenBtn = nullptr;
    QAction *Sep2 = nullptr;
    QAction *OutlineB = nullptr;
    QAction *ThumbB = nullptr;
    QAction *PageSettingsB = nullptr;
    QAction *DesignerB = nullptr;
    QAction *Sep5 = nullptr;
    QAction *FirstB = nullptr;
    QAction *PriorB = nullptr;
    // The page entry's panel with the page count beside it.
    TqnvTBPanel *Sep4 = nullptr;
    QLineEdit *PageE = nullptr;
    QLabel *OfNL = nullptr;
    QAction *PageEAction = nullptr;
    QAction *NextB = nullptr;
    QAction *LastB = nullptr;
    QAction *HighlightEditableTB = nullptr;
    TqnvTBPanel *qvTBPanel1 = nullptr;
    QToolButton *CancelB = nullptr;
    QAction *CancelAction = nullptr;
    QMenu *ExportPopup = nullptr;
    QMenu *ExportAllTabsPopup = nullptr;
    QMenu *RightMenu = nullptr;
    QAction *CopyCmd = nullptr;
    QAction *PasteCmd = nullptr;
    // Drill-down groups of the template, all closed or all open.
    QAction *CollapseMI = nullptr;
    QAction *ExpandMI = nullptr;
    QAction *N1 = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[3] = {nullptr, nullptr, nullptr};

    // The copy of the selected objects' contents ("Copy content"); the program installs it.
    using CopyHandler = std::function<void(TqnvPreview &Preview)>;
    static void SetCopyHandler(CopyHandler Handler);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    void changeEvent(QEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;

private:
    void createToolBar();
    void buildMenus();
    // The export items of a menu, one a registered filter; AllTabs exports every tab.
    void addExportItems(QMenu *Menu, bool AllTabs);
    // Saves the pages through a clone of the listed transport Index.
    void saveThrough(size_t Index);
    // "Save all tabs" is there while the preview shows further tabs and exports are offered.
    void updateAllTabsButton();
    void guardedCommand(const std::function<void()> &Command);
    void pageChanged(int PageNo);
    void cancelOrClose();
    QAction *addButton(int Image, const char *CaptionKey, const char *HintKey, const std::function<void()> &Action);
    // "Expand all" and "Collapse all" are there for a template with drill-down groups, while
    // it is not being prepared.
    void showDrillDownItems();
    // A modal preview minimised takes the program's other windows down with it; the program
    // coming back to the front brings them back, this window active.
    void minimiseApplication();
    void restoreApplication();

    TqnvPreview *FPreview;
    TqnvReport *FReport = nullptr;
    // The transports offered for saving, as the window was set up.
    TqnvIOTransportList FFilterList;
    bool FFullScreen = false;
    Qt::WindowStates FOldState;
    bool FIsClosing = false;
    bool FForwardingKey = false;
    // The context menu's copies of tool-bar buttons, by the button's action.
    std::vector<std::pair<QAction *, QAction *>> FMirrored;
    QAction *FSaveAllTabsItem = nullptr;
    // The windows minimised with this one, brought back when the program is activated.
    QList<QPointer<QWidget>> FMinimisedWith;
    bool FApplicationMinimised = false;
};

// Shows prepared pages of a report in a modal preview window; returns when it is closed.
void ShowPreviewModal(TqnvReport &Report, std::shared_ptr<TqnvPreviewPages> Pages, QWidget *Parent = nullptr);

// Opens the modal preview window at once and prepares the report in it: Prepare runs once
// the window shows, pages appear as they are added, the close button cancels meanwhile.
// Prepare returns false when preparing failed.
void ShowPreviewWhilePreparing(TqnvReport &Report, std::shared_ptr<TqnvPreviewPages> Pages,
                               const std::function<bool(TqnvPreview &Preview)> &Prepare, QWidget *Parent = nullptr);

// Makes the preview window the report's show operation (TqnvReport::ShowReport and
// ShowPreparedReport open it); Uninstall empties the slot again.
void InstallPreview();
void UninstallPreview();

} // namespace tarmin::report
