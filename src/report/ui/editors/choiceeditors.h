#pragma once
// The pop-up choice editors of a designer: a drop-down button on the object opens a list in a
// pop-up window, and dragging from a data tree sets data fields. This program has no designer;
// the editors are listed for it and work on any host widget.
#include "report/ui/editors/popupform.h"
#include "report/ui/host/editors.h"

#include <QPointer>
#include <QRect>

#include <QListWidget>
class QPainter;
class QStyleOptionViewItem;

namespace tarmin::report {

class TqnvDataBand;

// A node of a data tree: a data set (it has an alias) or one of its fields.
struct TqnvDataNode {
    QString Text;  // the field's or the data set's name
    QString Alias; // the data set's alias; empty for nodes outside a data set
    TqnvComponent *DataSet = nullptr;
    bool IsDataSet = false;
    int Index = 0; // the node's index in its tree
};

// Sources of a drag or drop that the editors understand. Hosts hand them over as the void
// Source of the drag events, always as a TqnvDragSource pointer.
class TqnvDragSource {
public:
    virtual ~TqnvDragSource() = default;
};

// A data tree being dragged from: its selected nodes in selection order, and any node by index.
class IqnvDataTreeSource : public TqnvDragSource {
public:
    virtual std::vector<TqnvDataNode> SelectedNodes() const = 0;
    virtual TqnvDataNode Node(int Index) const = 0;
};

// One node of a tree dropped on one object (the band editor hands its children these).
class TqnvDragEventObject : public TqnvDragSource {
public:
    TqnvDragEventObject(IqnvDataTreeSource *Tree, int NodeIndex) : FTree(Tree), FNodeIndex(NodeIndex) {}
    IqnvDataTreeSource *Tree() const { return FTree; }
    int NodeIndex() const { return FNodeIndex; }

private:
    IqnvDataTreeSource *FTree;
    int FNodeIndex;
};

class TqnvInPlaceBaseChoiceEditor : public TqnvInPlaceEditor {
public:
    using TqnvInPlaceEditor::TqnvInPlaceEditor;
    ~TqnvInPlaceBaseChoiceEditor() override;

    TRect GetActiveRect() const override;
    bool DoMouseDown(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                     TqnvInteractiveEventsParams &EventParams) override;
    void DrawCustomEditor(Canvas *aCanvas, const TRect &aRect) override;

    virtual void ItemClick(int Index) = 0;
    virtual void DrawListItem(QPainter &Painter, const QRect &Rect, int Index) = 0;
    virtual int ButtonSize() const = 0;
    virtual bool FillList() = 0;
    virtual void GetPopupBounds(QPoint &Pos, int &Width, int &Height) = 0;
    virtual void CreateListBox();
    virtual void UpdateRect();
    // Opens the pop-up when (X, Y) is on the drop-down button; the answer is whether it opened.
    virtual bool ShowPopup(QWidget *aParent, const TRect &aRect, int X, int Y);

    QListWidget *ListBox() const { return FListBox; }
    TqnvPopupForm *PopupForm() const { return FPopupForm; }
    QRect ObjectRect() const { return FRect; }
    bool Modified() const { return FModified; }

protected:
    // Closes the pop-up; its end finishes the choice.
    void ClosePopup();
    QWidget *HostWidget() const { return static_cast<QWidget *>(FOwner); }

    bool FDrawDragDrop = false;
    bool FDrawDropDown = false;
    bool FDrawButton = false;
    bool FModified = false;
    QPointer<QListWidget> FListBox;
    QRect FRect;
    QRect FPopUpRect;
    QPointer<TqnvPopupForm> FPopupForm;

private:
    void PopupDestroyed();
};

// The data field of a memo or picture chosen from its data band's data set, or dragged there
// from a data tree.
class TqnvInPlaceDataFiledEditor : public TqnvInPlaceBaseChoiceEditor {
public:
    using TqnvInPlaceBaseChoiceEditor::TqnvInPlaceBaseChoiceEditor;

    void ItemClick(int Index) override;
    void DrawListItem(QPainter &Painter, const QRect &Rect, int Index) override;
    int ButtonSize() const override;
    bool FillList() override;
    void GetPopupBounds(QPoint &Pos, int &Width, int &Height) override;
    void InitializeUI(TqnvInteractiveEventsParams &EventParams) override;
    void FinalizeUI(TqnvInteractiveEventsParams &EventParams) override;
    bool DoCustomDragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept,
                          TqnvInteractiveEventsParams &EventParams) override;
    bool DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams) override;

    // The data set of the nearest enclosing data band; none outside one.
    TqnvComponent *DataSet() const;
};

// The drop target on a master data band's caption strip: dropped fields go to the band's
// objects by their index tags.
class TqnvInPlaceBandEditor : public TqnvInPlaceEditor {
public:
    using TqnvInPlaceEditor::TqnvInPlaceEditor;
    bool DoCustomDragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept,
                          TqnvInteractiveEventsParams &EventParams) override;
    bool DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams) override;
    void DrawCustomEditor(Canvas *aCanvas, const TRect &aRect) override;
    void FinalizeUI(TqnvInteractiveEventsParams &EventParams) override;
    bool DragMark() const { return FDrawDragDrop; }

private:
    bool FDrawDragDrop = false;
};

} // namespace tarmin::report
