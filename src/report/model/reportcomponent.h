#pragma once
// The printable layer of the component tree: every object that can stand on a report page
// draws itself at a scale and offset, draws its children, and takes part in the engine's
// output protocol (BeforePrint, GetData, output, AfterPrint). Non-visual components of data
// and dialog pages, and the wrapper of a dialog page's window control, live here as well.
#include "common/ondemand.h"
#include "report/canvas/canvas.h"
#include "report/model/component.h"
#include "report/model/reflect.h"

#include <QImage>
#include <QPoint>
#include <memory>
#include <vector>

namespace tarmin::report {

// Pages an object is output on (bits).
enum TqnvPrintOnType { ptFirstPage = 1, ptLastPage = 2, ptOddPages = 4, ptEvenPages = 8, ptRepeatedBand = 16 };

class TqnvReportComponent;

// The engine's node of an object in its shift tree: told when the object goes, so that it
// never reaches a freed component.
class IqnvShiftNode {
public:
    virtual ~IqnvShiftNode() = default;
    virtual void ComponentDestroyed(TqnvReportComponent *Component) = 0;
};

// The selection an object stands in (the preview's): asked how many objects it holds, and told
// to forget the object when it goes, so that it never keeps a freed one.
class IqnvSelection {
public:
    virtual ~IqnvSelection() = default;
    virtual size_t SelectedCount() const = 0;
    virtual void Forget(TqnvReportComponent *Component) = 0;
};

// The colour that means "no highlight" for InteractiveDraw.
constexpr Color kNoHighlightColor = 0x1FFFFFFF;
// The preview's mark of the objects it may edit in place.
constexpr Color kEditableHighlightColor = 0xF0CAA6;

// One part of a group of parts that few objects make, kept behind one pointer of the object:
// read through the group's shared default (none of whose parts is ever made) until the group is
// made, and for change through the group, made first. Each part is still made on its own first
// change, so that asking whether one is made answers as it would of a part of its own.
template <class Group, class T>
class GroupedPart {
public:
    GroupedPart(const OnDemand<Group> &Parts, OnDemand<T> Group::*Part) : group_(Parts), part_(Part) {}
    const T &read() const { return (group_.made() ? group_.read().*part_ : kUnmade).read(); }
    bool made() const { return group_.made() && (group_.read().*part_).made(); }
    T *get() const { return (group_.get()->*part_).get(); }
    T *operator->() const { return get(); }

private:
    // What the part reads as while the group is unmade: made at compile time, so that a read
    // of an object without the group asks no guard whether the group's default is made yet.
    static constinit inline const OnDemand<T> kUnmade{};
    const OnDemand<Group> &group_;
    OnDemand<T> Group::*part_;
};

class TqnvReportComponent : public TqnvComponent {
public:
    TqnvReportComponent();
    ~TqnvReportComponent() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    // Design-time sizing marks, XOR-drawn so that drawing them again takes them away.
    virtual void DrawSelectionMarks(Canvas &Canvas, double Scale, bool ForceAll);
    // A pixel coordinate is Round(unit * Scale + Offset). The base has nothing to draw and
    // raises the abstract-method error.
    virtual void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);
    virtual void DrawChilds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY, bool Highlighted,
                            bool IsDesigning);
    virtual void DrawHighlight(Canvas &, double, double, double, double, Color) {}
    // The engine's output protocol: BeforePrint saves the bounds, AfterPrint restores them.
    virtual void BeforePrint();
    virtual void GetData() {}
    virtual void AfterPrint();
    virtual QString GetComponentText() { return QString(); }
    virtual TqnvRect GetRealBounds() const;
    virtual TqnvReportComponent *GetSaveToComponent() { return this; }
    // The parent draws this object itself, so DrawChilds leaves it out.
    virtual bool IsOwnerDraw() const { return false; }
    // Line objects get only two selection marks.
    virtual bool IsLineObject() const { return false; }

    void InteractiveDraw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY, bool Highlighted,
                         Color HighlightColor);
    void DrawWithChilds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY, bool Highlighted,
                        bool IsDesigning);

    bool IsHighlighted() const { return FHighlighted; }
    void SetDesigning(bool Value);
    // The selection the object is in, none when it is not selected; the selection sets it as
    // it takes the object in and lets it go.
    IqnvSelection *SelectionList() const { return running_.read().FSelectionList; }
    void SetSelectionList(IqnvSelection *List)
    {
        if (List || running_.made())
            running_->FSelectionList = List;
    }
    bool IsSelected() const { return SelectionList() != nullptr; }

    int PrintOn() const { return FPrintOn; }
    void SetPrintOn(int Value) { FPrintOn = Value; }
    IqnvShiftNode *ShiftObject() const { return running_.read().FShiftObject; }
    void SetShiftObject(IqnvShiftNode *Value)
    {
        if (Value || running_.made())
            running_->FShiftObject = Value;
    }
    int OriginalObjectsCount() const { return running_.read().FOriginalObjectsCount; }
    void SetOriginalObjectsCount(int Value)
    {
        if (Value != kNoOriginalObjectsCount || running_.made())
            running_->FOriginalObjectsCount = Value;
    }
    TqnvRect OriginalRect() const { return running_.read().FOriginalRect; }

    // Whether the script's handler names are made (see PropInfo::partMade).
    static bool EventNamesMade(const Object *Component)
    {
        return static_cast<const TqnvReportComponent *>(Component)->eventsPart().made();
    }
    QString OnAfterData() const { return eventsPart().read().onAfterData; }
    void SetOnAfterData(const QString &Value) { eventsPart()->onAfterData = Value; }
    QString OnAfterPrint() const { return eventsPart().read().onAfterPrint; }
    void SetOnAfterPrint(const QString &Value) { eventsPart()->onAfterPrint = Value; }
    QString OnBeforePrint() const { return eventsPart().read().onBeforePrint; }
    void SetOnBeforePrint(const QString &Value) { eventsPart()->onBeforePrint = Value; }
    QString OnPreviewClick() const { return eventsPart().read().onPreviewClick; }
    void SetOnPreviewClick(const QString &Value) { eventsPart()->onPreviewClick = Value; }
    QString OnPreviewDblClick() const { return eventsPart().read().onPreviewDblClick; }
    void SetOnPreviewDblClick(const QString &Value) { eventsPart()->onPreviewDblClick = Value; }
    QString OnContentChanged() const { return eventsPart().read().onContentChanged; }
    void SetOnContentChanged(const QString &Value) { eventsPart()->onContentChanged = Value; }

    // IndexTag as templates hold it (32 bits).
    int IndexTag32() const { return int(IndexTag()); }
    void SetIndexTag32(int Value) { SetIndexTag(Value); }

    // Side of a selection mark in pixels for a drawing scale.
    static int SelectionMarkSize(double Scale);

private:
    // First, so that they fill the room the component's last flags leave before a pointer.
    bool FHighlighted = false;
    int FPrintOn = 0;
    // The script's handler names, which few objects set.
    struct EventNames {
        QString onAfterData, onAfterPrint, onBeforePrint, onPreviewClick, onPreviewDblClick, onContentChanged;
    };
    static constexpr int kNoOriginalObjectsCount = -1;
    // What the engine and the designer keep on an object while they work with it, and the handler
    // names in a part of their own (see GroupedPart): a template's objects that are never
    // prepared or selected and set no handler pay one pointer for both.
    struct Running {
        IqnvShiftNode *FShiftObject = nullptr;
        int FOriginalObjectsCount = kNoOriginalObjectsCount;
        TqnvRect FOriginalRect;
        IqnvSelection *FSelectionList = nullptr;
        OnDemand<EventNames> events;
    };
    OnDemand<Running> running_;
    GroupedPart<Running, EventNames> eventsPart() const { return {running_, &Running::events}; }
};

// A non-visual component of the data page or a dialog page (data sets, connections): a 28 by
// 28 icon with its name under it.
class TqnvDialogComponent : public TqnvReportComponent {
public:
    TqnvDialogComponent();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    // The position as the class library's component streams carry it ("pLeft", "pTop"),
    // present only inside a report; and reading one of them back.
    std::vector<std::pair<QString, int>> StreamPositionProperties() const;
    bool ReadStreamProperty(const QString &Name, int Value);

private:
    int FImageIndex = -1;
};

// The window control a dialog control wraps. The preview layer supplies real controls; the
// report core only moves, sizes and paints them through this.
class IqnvDialogControl {
public:
    virtual ~IqnvDialogControl() = default;
    virtual void SetGeometry(int Left, int Top, int Width, int Height) = 0;
    virtual QRect Geometry() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool Value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool Value) = 0;
    virtual QString Hint() const = 0;
    virtual void SetHint(const QString &Value) = 0;
    virtual bool ShowHint() const = 0;
    virtual void SetShowHint(bool Value) = 0;
    virtual bool ShowsCaption() const = 0;
    virtual QString Caption() const = 0;
    virtual void SetCaption(const QString &Value) = 0;
    virtual Color ControlColor() const = 0;
    virtual void SetControlColor(Color Value) = 0;
    // A control without a window of its own reads as a tab stop and ignores writes.
    virtual bool HasWindow() const = 0;
    virtual bool TabStop() const = 0;
    virtual void SetTabStop(bool Value) = 0;
    virtual bool AcceptsControls() const = 0;
    virtual void SetAnchors(int Anchors) = 0;
    virtual void SetFont(const TqnvFont &Font) = 0;
    // Into the control of a parent dialog control, the window of a dialog page, or (both
    // null) the hidden parent form.
    virtual void SetParentControl(IqnvDialogControl *ParentControl, TqnvComponent *DialogPage) = 0;
    virtual void CreateHandle() = 0;
    // Gives the control's window the keyboard focus.
    virtual void SetFocus() {}
    // Paints the control (and its children) into an image filled with the button face.
    virtual void PaintTo(QImage &Image) = 0;
    // The value a user changes: an edit's text (its caption), a check box's state, a list's
    // items and chosen index. Controls without such a value keep the defaults.
    virtual QString Text() const { return Caption(); }
    virtual void SetText(const QString &Value) { SetCaption(Value); }
    virtual bool Checked() const { return false; }
    virtual void SetChecked(bool) {}
    virtual void SetItems(const QStringList &) {}
    virtual int ItemIndex() const { return -1; }
    virtual void SetItemIndex(int) {}
    // Buttons: the one Enter presses and the one Escape presses.
    virtual void SetDefault(bool) {}
    virtual void SetCancel(bool) {}
};

class TqnvDialogControl : public TqnvReportComponent {
public:
    // Takes the control over; it is freed with the component.
    explicit TqnvDialogControl(std::unique_ptr<IqnvDialogControl> Control = nullptr);
    ~TqnvDialogControl() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    IqnvDialogControl *Control() const { return FControl.get(); }
    void SetControl(std::unique_ptr<IqnvDialogControl> Control);
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    bool IsOwnerDraw() const override;
    bool IsAcceptAsChild(const TqnvComponent *Parent) const override;
    bool IsAcceptControls() const;
    void SetParent(TqnvComponent *Value) override;
    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    void SetAnchors(int Value) override;
    void SetVisible(bool Value) override;
    void SetParentFont(bool Value) override;
    void FontChanged() override;
    // Renames; the control's caption follows when it showed the old name.
    void SetControlName(const QString &Value);

    virtual void BoundsChanged() {}
    virtual QPoint ClientOrigin() const { return QPoint(0, 0); }
    virtual void SetCurrentPPI(int PPI);
    // The values the component keeps go to a control given later (a window shows the page
    // only when it runs); the user's changes come back through PullValues.
    virtual void PushValues();
    virtual void PullValues() {}
    // The user clicked the control: its script event runs.
    virtual void Click();
    int CurrentPPI() const { return FCurrentPPI; }

    bool Enabled() const;
    void SetEnabled(bool Value);
    // Focuses the control's window when it has one.
    void SetFocus();
    QString Hint() const;
    void SetHint(const QString &Value);
    bool ShowHint() const;
    void SetShowHint(bool Value);
    QString Caption() const;
    void SetCaption(const QString &Value);
    Color ControlColor() const;
    void SetControlColor(Color Value);
    bool TabStop() const;
    void SetTabStop(bool Value);

    // Script event names.
    QString OnClick, OnDblClick, OnEnter, OnExit, OnKeyDown, OnKeyPress, OnKeyUp, OnMouseDown, OnMouseMove, OnMouseUp;
    // The host program's activation handler (no script name).
    std::function<void(TqnvDialogControl *)> OnActivate;

private:
    int toPixels(double Units) const;
    void syncGeometry();
    std::unique_ptr<IqnvDialogControl> FControl;
    int FCurrentPPI = kScreenPPI;
    bool FEnabled = true;
    QString FHint;
    bool FShowHint = false;
};

} // namespace tarmin::report
