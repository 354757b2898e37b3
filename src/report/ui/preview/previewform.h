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
    QLineEdit *PageE = nullptr;
    QLabel *OfNL = nullptr;
    QAction *PageEAction = nullptr;
    QAction *NextB = nullptr;
    QAction *LastB = nullptr;
    QAction *HighlightEditableTB = nullptr;
    QToolButton *CancelB = nullptr;
    QAction *CancelAction = nullptr;
    QMenu *ExportPopup = nullptr;
    QMenu *ExportAllTabsPopup = nullptr;
    QMenu *RightMenu = nullptr;
    QAction *CopyCmd = nullptr;
    QAction *PasteCmd = nullptr;
    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanels[3] = {nullptr, nullptr, nullptr};

    // The copy of the selected objects' contents ("Copy content"); the program installs it.
    using CopyHandler = std::function<void(TqnvPreview &Preview)>;
    static void SetCopyHandler(CopyHandler Handler);

protected:
    void closeEvent(QCloseEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    void contextMenuEvent(QContextMenuEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void showEvent(QShowEvent *Event) override;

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

    TqnvPreview *FPreview;
    TqnvReport *FReport = nullptr;
    // The transports offered for saving, as the window was set up.
    TqnvIOTransportList FFilterList;
    bool FFullScreen = false;
    Qt::WindowStates FOldState;
    bool FIsClosing = false;
    bool FForwardingKey = false;
    bool FScreenWatched = false;
    // The context menu's copies of tool-bar buttons, by the button's action.
    std::vector<std::pair<QAction *, QAction *>> FMirrored;
    QAction *FSaveAllTabsItem = nullptr;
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
