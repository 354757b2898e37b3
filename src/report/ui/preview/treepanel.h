#pragma once
// The outline panel: a tree with a strip of flat image buttons and a filter box above it.
// Filtering hides the nodes that neither match nor lead to a match; the nodes themselves
// stay where they are, so clearing the filter gives back the tree in its own order.
#include "report/canvas/reportcolor.h"
#include "report/ui/forms/baseform.h"

#include <QLineEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QMenu;
class QVBoxLayout;

namespace tarmin::report {

// Mixes two colours: A is a percentage of C1 below 100 and a per-mille value from 100 up.
Color Blend(Color C1, Color C2, int A);

// Scoped: the anchors of report objects use the same short names.
enum class TqnvFilterAlign { qvaLeft, qvaRight, qvaWidth };
// Where a strip of tools sits against its panel (and the tree's expand button with it).
enum class TqnvToolAlign { ftaTop, ftaBottom };

// How wide the filter box of a strip is: -1 when it is hidden for want of room.
int FilterPanelWidth(int PanelWidth, int ButtonsWidth, int StripHeight, TqnvFilterAlign Align, int MinWidth, int MaxWidth);

// A one-line search box: a clear mark at its left while it holds text, a filter symbol at
// its right in an active look (focused or under the mouse) and an inactive one.
class TqnvFilterEdit : public TqnvDPIAwareBasePanel {
    Q_OBJECT
public:
    explicit TqnvFilterEdit(QWidget *Parent = nullptr);
    QLineEdit *EditControl() const { return FEdit; }
    QString text() const;
    void setText(const QString &Text);
    void clear();
    QColor FilterColor() const { return FFilterColor; }
    // Colours the box, its edit and the background of the filter symbols.
    void SetFilterColor(const QColor &Value);
    // The filter symbols; empty ones draw nothing.
    QImage BitmapActive() const { return FBitmapActive; }
    QImage BitmapUnactive() const { return FBitmapUnactive; }
    void SetBitmapActive(const QImage &Value);
    void SetBitmapUnactive(const QImage &Value);
    bool FrameIsActive() const { return FFrameIsActive; }
    bool ClearBtnActive() const { return FClearBtnActive; }
    // Where the edit part lies: past the clear mark while there is text.
    QRect EditRect() const;
signals:
    void FilterChanged(const QString &Text);

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void enterEvent(QEnterEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    bool eventFilter(QObject *Watched, QEvent *Event) override;
    void UpdatePPI(int NewPPI, int OldPPI) override;

private:
    double scale() const;
    void setFrameActive(bool Value);
    void textChanged(const QString &Text);
    QLineEdit *FEdit;
    QImage FBitmapActive;
    QImage FBitmapUnactive;
    QColor FFilterColor;
    bool FFrameIsActive = false;
    bool FClearBtnActive = false;
};

// A tree whose nodes can be filtered without being removed.
class TqnvTreeView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TqnvTreeView(QWidget *Parent = nullptr);
    // Shows the nodes whose text holds the filter (ignoring case) and their ancestors; an
    // empty filter shows every node.
    void Filter(const QString &aFilter);
    void ResetFilter();
    void UpdateFilter() { Filter(FLastFilter); }
    QString LastFilter() const { return FLastFilter; }
    // Extra matching beside the text (the node and the filter as given).
    std::function<bool(QTreeWidgetItem *Node, const QString &Filter)> OnFilterCompare;
    // -1: a filter pass expands every node; otherwise only the first.
    int FExpandLevel = -1;

    // A small button in a corner of the tree, drawn as chevrons; a press toggles its state
    // and says so (the tree panel shows or hides its tool strip by it).
    bool DrawExpandButton() const { return FDrawExpandButton; }
    void SetDrawExpandButton(bool Value);
    bool ExpandButtonState() const { return FExpandButtonState; }
    void SetExpandButtonState(bool Value);
    TqnvToolAlign ExpandButtonAlign() const { return FExpandButtonAlign; }
    void SetExpandButtonAlign(TqnvToolAlign Value);
    bool ExpandButtonActive() const { return FExpandButtonActive; }
    // In the viewport's coordinates, edges included.
    QRect ExpandButtonRect() const;
    void SetExpandButtonPPI(int PPI);
signals:
    void ExpandButtonClick();

protected:
    void paintEvent(QPaintEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;

private:
    bool FDrawExpandButton = false;
    bool FExpandButtonState = false;
    bool FExpandButtonActive = false;
    int FExpandButtonWidth = 16;
    TqnvToolAlign FExpandButtonAlign = TqnvToolAlign::ftaTop;

    bool filterNode(QTreeWidgetItem *Node, const QString &Upper, const QString &Given);
    QString FLastFilter;
};

// A strip of flat image buttons; radio buttons of one group release each other. Buttons are
// squares of the image's size and a margin, at the strip's density.
class TqnvToolPanel : public TqnvDPIAwareBasePanel {
    Q_OBJECT
public:
    explicit TqnvToolPanel(QWidget *Parent = nullptr);
    // The side of a button (and the strip's height).
    int ButtonSide() const;
    QToolButton *AddButton(const QIcon &Icon, const QString &HintText, int Tag, bool Check = false, int Group = -1);
    // A button that opens Menu under itself, with an arrow beside its image.
    QToolButton *AddDropDownButton(const QIcon &Icon, const QString &HintText, int Tag, QMenu *Menu);
    int TotalButtonWidth() const;
    const QList<QToolButton *> &Buttons() const { return FButtons; }
signals:
    void BtnClick(QToolButton *Button);

protected:
    void UpdatePPI(int NewPPI, int OldPPI) override;

private:
    void sizeButton(QToolButton *Button) const;
    QHBoxLayout *FLayout;
    QList<QToolButton *> FButtons;
};

// The strip's filter box keeps its least and greatest width, and the tree its corner button,
// at the panel's density.
class TqnvTreePanel : public TqnvDPIAwareBasePanel {
    Q_OBJECT
public:
    explicit TqnvTreePanel(QWidget *Parent = nullptr);
    TqnvTreeView *TreeView() const { return FTreeView; }
    TqnvToolPanel *ToolPanel() const { return FToolPanel; }
    TqnvFilterEdit *FilterEdit() const { return FFilter; }
    int FileterMinWidth = 40;
    int FileterMaxWidth = 200;
    TqnvFilterAlign FilterAlign = TqnvFilterAlign::qvaRight;
    // The strip above or below the tree; the tree's expand button goes to the same side.
    TqnvToolAlign ToolPanelAlign() const { return FToolPanelAlign; }
    void SetToolPanelAlign(TqnvToolAlign Value);
    bool ToolVisible() const { return !FToolPanel->isHidden(); }
    void SetToolVisible(bool Value);
    // The strip's images and which of them are the filter box's symbols (-1: none); each is
    // drawn on the filter colour into the box's bitmap.
    void SetToolImageList(const QList<QImage> &Images);
    void SetFilterActiveImageIndex(int Index);
    void SetFilterUnactiveImageIndex(int Index);
    void SetFilterColor(const QColor &Value);

protected:
    void resizeEvent(QResizeEvent *Event) override;
    void UpdatePPI(int NewPPI, int OldPPI) override;

private:
    void layoutFilter();
    void drawFilterSymbols();
    TqnvToolAlign FToolPanelAlign = TqnvToolAlign::ftaTop;
    QList<QImage> FToolImages;
    int FFilterActiveIndex = -1;
    int FFilterUnactiveIndex = -1;
    QVBoxLayout *FLayout;
    TqnvToolPanel *FToolPanel;
    TqnvFilterEdit *FFilter;
    TqnvTreeView *FTreeView;
};

} // namespace tarmin::report
