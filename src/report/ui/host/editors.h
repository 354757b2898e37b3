#pragma once
// In-place editors per report-object class: the process-wide registry, the editor instances a
// host (the preview) asks for, and the manager through which an object reaches the editors of
// its own class. Registrations are by exact class name and are not inherited.
#include "report/base/environment.h"
#include "report/engine/pagemouse.h"
#include "report/model/component.h"
#include "report/model/reportcomponent.h"

#include <QIODevice>
#include <QPoint>
#include <QString>

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace tarmin {
class CustomIniFile;
}

namespace tarmin::report {

class Canvas;
class TqnvComponentEditorsList;
class TqnvComponentEditorsManager;

// Integer bounds as editors report them; Right and Bottom are inclusive where tested.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};
using TqnvRectArray = std::vector<TRect>;

enum TqnvCopyPasteType : uint8_t { cptDefault, cptText, cptImage, cptNative };

// The report objects selected in a preview, in selection order, with the objects an inspector
// would list for them. An object offered that is no report object is kept in the inspector
// list alone. A printable object knows it is selected while it is in the list (and draws
// itself so); one that is freed leaves the list. Updated tells the reader the selection
// changed since it last cleared the flag.
class TqnvSelectedObjectsList final : public IqnvSelection {
public:
    TqnvSelectedObjectsList() = default;
    // Lets every object go.
    ~TqnvSelectedObjectsList() override;
    TqnvSelectedObjectsList(std::initializer_list<TqnvComponent *> Items);
    TqnvSelectedObjectsList(const TqnvSelectedObjectsList &) = delete;
    TqnvSelectedObjectsList &operator=(const TqnvSelectedObjectsList &) = delete;
    TqnvSelectedObjectsList &operator=(std::initializer_list<TqnvComponent *> Items);

    void Add(Persistent *Item);
    // Removes a selected object; a no longer selected one does nothing.
    void Remove(TqnvComponent *Item);
    void Clear();
    // Empties the inspector list only.
    void ClearInspectorList() { FInspSelectedObjects.clear(); }
    bool IsSelected(const TqnvComponent *Item) const;
    size_t SelectedCount() const override { return FItems.size(); }
    // Takes an object out without asking it anything: it is going, or another selection took it.
    void Forget(TqnvReportComponent *Component) override;

    const std::vector<TqnvComponent *> &Items() const { return FItems; }
    const std::vector<Persistent *> &InspSelectedObjects() const { return FInspSelectedObjects; }
    bool FUpdated = false;

    size_t size() const { return FItems.size(); }
    bool empty() const { return FItems.empty(); }
    TqnvComponent *front() const { return FItems.front(); }
    TqnvComponent *operator[](size_t Index) const { return FItems[Index]; }
    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    // Item has left the list: its inspector entry goes, every entry with the last one.
    void dropInspectorEntry(TqnvComponent *Item);
    // The printable object Item is, taken off the marked ones; null when it is none of them.
    TqnvReportComponent *takePrintable(const TqnvComponent *Item);

    std::vector<TqnvComponent *> FItems;
    std::vector<Persistent *> FInspSelectedObjects;
    // The items that know they are selected here.
    std::vector<TqnvReportComponent *> FPrintables;
};


// An editor attached to one report object of its class at a time: it draws marks on the
// object, takes the host's mouse, drag and wheel events, copies and pastes the object's content,
// and reports back once when an edit ends. Every query answers false and every event is left
// unhandled unless a subclass says more. The virtual operations keep the order in which
// subclasses are written against them.
class TqnvInPlaceEditor {
public:
    // aOwner is the host control (the page workspace in the preview); headless hosts give none.
    explicit TqnvInPlaceEditor(const ClassInfo *aClassRef = nullptr, void *aOwner = nullptr);
    // Detaches the object; a subclass whose detaching finishes an edit of its own detaches in
    // its own destructor, while its overrides are still reachable.
    virtual ~TqnvInPlaceEditor();
    TqnvInPlaceEditor(const TqnvInPlaceEditor &) = delete;
    TqnvInPlaceEditor &operator=(const TqnvInPlaceEditor &) = delete;

    virtual TRect GetActiveRect() const { return {}; }
    virtual bool HasInPlaceEditor() const { return false; }
    virtual bool HasCustomEditor() const { return false; }
    virtual void DrawCustomEditor(Canvas *, const TRect &) {}
    virtual bool FillData() { return false; }
    virtual void EditInPlace(void *, const TRect &) {}
    // Whether finishing changed the object.
    virtual bool EditInPlaceDone() { return false; }
    // Runs the finish callback taken from the event record, at most once per edit.
    virtual void DoFinishInPlace(Object *Sender, bool Refresh, bool Modified);
    virtual bool DoCustomDragOver(void *, int, int, TqnvDragState, bool &, TqnvInteractiveEventsParams &) { return false; }
    virtual bool DoCustomDragDrop(void *, int, int, TqnvInteractiveEventsParams &) { return false; }
    virtual bool DoMouseMove(int, int, TqnvShiftState, TqnvInteractiveEventsParams &) { return false; }
    virtual bool DoMouseUp(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) { return false; }
    virtual bool DoMouseDown(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) { return false; }
    virtual bool DoMouseWheel(TqnvShiftState, int, QPoint, TqnvInteractiveEventsParams &) { return false; }
    virtual void InitializeUI(TqnvInteractiveEventsParams &EventParams) { FDevicePPI = EventParams.DevicePPI; }
    virtual void FinalizeUI(TqnvInteractiveEventsParams &) {}
    virtual void CopyGoupContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                                 TqnvCopyPasteType CopyAs)
    {
        CopyContent(CopyFrom, EventParams, Buffer, CopyAs);
    }
    virtual void PasteGoupContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                                  TqnvCopyPasteType PasteAs)
    {
        PasteContent(PasteTo, EventParams, Buffer, PasteAs);
    }
    virtual void CopyContent(TqnvComponent *, TqnvInteractiveEventsParams &, QIODevice *, TqnvCopyPasteType) {}
    virtual void PasteContent(TqnvComponent *, TqnvInteractiveEventsParams &, QIODevice *, TqnvCopyPasteType) {}
    virtual bool IsPasteAvailable(TqnvComponent *, TqnvInteractiveEventsParams &, TqnvCopyPasteType) { return false; }
    virtual TqnvCopyPasteType DefaultContentType() const { return cptDefault; }

    // Where the page's printable origin lies in the host's client area, and the zoom.
    void SetOffset(double OffsetX, double OffsetY, double Scale)
    {
        FOffsetX = OffsetX;
        FOffsetY = OffsetY;
        FScale = Scale;
    }
    TqnvComponent *Component() const { return FComponent.get(); }
    // Attaches an object: the one attached before is finished first. While locked (a pop-up of
    // the editor holds its object) the attached object stays.
    void SetComponent(TqnvComponent *Value);
    // The manager of the attached object's class in FEditors; none when idle or unlisted.
    TqnvComponentEditorsManager *ComponentEditors() const { return FComponentEditors; }
    const ClassInfo *ClassRef() const { return FClassRef; }
    void *Owner() const { return FOwner; }
    bool Locked() const { return FLocked; }
    int DevicePPI() const { return FDevicePPI; }
    double OffsetX() const { return FOffsetX; }
    double OffsetY() const { return FOffsetY; }
    double Scale() const { return FScale; }

    TqnvComponentEditorsList *FEditors = nullptr;
    TqnvSelectedObjectsList *FComponents = nullptr;
    Persistent *FClipboardObject = nullptr;

protected:
    // Takes the record's finish callback for the edit about to start.
    void TakeFinishCallback(const TqnvInteractiveEventsParams &EventParams) { FOnFinishInPlace = EventParams.OnFinish; }

    TqnvGuard<TqnvComponent> FParentComponent;
    void *FOwner = nullptr;
    std::function<void(Object *Sender, bool Refresh, bool Modified)> FOnFinishInPlace;
    const ClassInfo *FClassRef = nullptr;
    double FOffsetX = 0;
    double FOffsetY = 0;
    double FScale = 0;
    bool FLocked = false;
    int FDevicePPI = kScreenPPI;

private:
    TqnvGuard<TqnvComponent> FComponent;
    TqnvComponentEditorsManager *FComponentEditors = nullptr;
};

// An editor class: its name (the ini key) and how an instance is made for a host window.
struct TqnvInPlaceEditorClass {
    QString Name;
    std::function<std::unique_ptr<TqnvInPlaceEditor>(void *Owner)> Create;
    bool operator==(const TqnvInPlaceEditorClass &o) const { return Name == o.Name; }
};

// Bit 0 preview, bit 1 designer.
enum TqnvComponentEditorVisibilityState { evPreview, evDesigner };
using TqnvComponentEditorVisibility = uint8_t;
constexpr TqnvComponentEditorVisibility kEditorVisibleEverywhere = 3;

class TqnvComponentEditorsRegItem {
public:
    explicit TqnvComponentEditorsRegItem(const QString &ComponentClass) : FComponentClass(ComponentClass) {}
    int Count() const { return int(FEditorsClasses.size()); }
    const TqnvInPlaceEditorClass &EditorClass(int Index) const { return FEditorsClasses.at(size_t(Index)); }
    void SetEditorClass(int Index, const TqnvInPlaceEditorClass &Value) { FEditorsClasses.at(size_t(Index)) = Value; }
    TqnvComponentEditorVisibility EditorVisibility(int Index) const { return FEditorsVisibility.at(size_t(Index)); }
    void SetEditorVisibility(int Index, TqnvComponentEditorVisibility Value) { FEditorsVisibility.at(size_t(Index)) = Value; }
    QString ComponentClassName() const { return FComponentClass; }
    void Add(const TqnvInPlaceEditorClass &Class, TqnvComponentEditorVisibility Visibility);
    void RemoveEditor(const TqnvInPlaceEditorClass &Class);

private:
    std::vector<TqnvInPlaceEditorClass> FEditorsClasses;
    std::vector<TqnvComponentEditorVisibility> FEditorsVisibility;
    QString FComponentClass;
};

class TqnvComponentEditorsManager : public IqnvObjectEditors {
public:
    explicit TqnvComponentEditorsManager(const QString &ComponentClass) : FComponentClass(ComponentClass) {}
    ~TqnvComponentEditorsManager() override;
    TqnvComponentEditorsManager(const TqnvComponentEditorsManager &) = delete;
    TqnvComponentEditorsManager &operator=(const TqnvComponentEditorsManager &) = delete;

    void SetOffset(double OffsetX, double OffsetY, double Scale) override;
    bool DoMouseDown(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams) override;
    bool DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams) override;
    bool DoMouseMove(int X, int Y, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams) override;
    bool DoMouseWheel(TqnvShiftState Shift, int WheelDelta, QPoint MousePos, TqnvInteractiveEventsParams &EventParams) override;
    bool DoCustomDragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept,
                          TqnvInteractiveEventsParams &EventParams) override;
    bool DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams) override;
    void DrawCustomEditor(Canvas *aCanvas, const TRect &aRect);
    void InitializeUI(TqnvInteractiveEventsParams &EventParams) override;
    void FinalizeUI(TqnvInteractiveEventsParams &EventParams) override;
    TqnvRectArray EditorsActiveRects(const TqnvComponent *aComponent) const;
    bool IsContain(const TRect &ObjectRect, double X, double Y) const;
    bool IsContain(int Left, int Top, int Right, int Bottom, double X, double Y) const override
    {
        return IsContain(TRect{Left, Top, Right, Bottom}, X, Y);
    }
    void DrawEditors(Canvas &Target, int Left, int Top, int Right, int Bottom) override
    {
        DrawCustomEditor(&Target, {Left, Top, Right, Bottom});
    }
    void CopyContent(TqnvComponent *CopyFrom, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                     TqnvCopyPasteType CopyAs);
    void PasteContent(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams, QIODevice *Buffer,
                      TqnvCopyPasteType PasteAs);
    bool IsPasteAvailable(TqnvComponent *PasteTo, TqnvInteractiveEventsParams &EventParams, TqnvCopyPasteType PasteAs);
    void SetClipboardObject(Persistent *aObject);
    void SetComponent(TqnvComponent *Value) override;
    TqnvComponent *Component() const;

    int Count() const { return int(FEditorsGlasses.size()); }
    TqnvInPlaceEditor *Editor(int Index) const { return FEditorsGlasses.at(size_t(Index)); }
    void AddEditor(TqnvInPlaceEditor *Editor) { FEditorsGlasses.push_back(Editor); }
    QString ComponentClassName() const { return FComponentClass; }

private:
    // Visits the editors in order, each told the offsets first, until one answers true.
    bool FirstThatAnswers(const std::function<bool(TqnvInPlaceEditor *)> &Call);

    double FOffsetX = 0;
    double FOffsetY = 0;
    double FScale = 0;
    std::vector<TqnvInPlaceEditor *> FEditorsGlasses;
    QString FComponentClass;
};

// One manager per registered class, under the class name; the list owns the managers and
// every editor instance made for them.
class TqnvComponentEditorsList : public IqnvEditorsList {
public:
    TqnvComponentEditorsList() = default;
    ~TqnvComponentEditorsList() override;
    TqnvComponentEditorsList(const TqnvComponentEditorsList &) = delete;
    TqnvComponentEditorsList &operator=(const TqnvComponentEditorsList &) = delete;

    void CreateInstanceFromItem(const TqnvComponentEditorsRegItem *aItem, void *aOwner,
                                TqnvComponentEditorVisibilityState aVisibility);
    int Count() const { return int(FManagers.size()); }
    QString Name(int Index) const { return FNames.at(size_t(Index)); }
    TqnvComponentEditorsManager *Editors(int Index) const { return FManagers.at(size_t(Index)).get(); }
    // Exact class name, compared without regard to case; -1 when absent.
    int IndexOf(const QString &ClassName) const;
    // FindComponentEditors in this list.
    IqnvObjectEditors *EditorsOf(const TqnvComponent *Component) const override;

private:
    std::vector<QString> FNames;
    std::vector<std::unique_ptr<TqnvComponentEditorsManager>> FManagers;
    std::vector<std::unique_ptr<TqnvInPlaceEditor>> FEditorsInstances;
};

class TqnvComponentEditorsClasses {
public:
    int Count() const { return int(FList.size()); }
    int IndexOf(const QString &ClassName) const;
    TqnvComponentEditorsRegItem *EditorsClasses(int Index) const { return FList.at(size_t(Index)).get(); }

    void Register(const QString &ComponentClass, const std::vector<TqnvInPlaceEditorClass> &ComponentEditors,
                  const std::vector<TqnvComponentEditorVisibility> &EditorsVisibility = {});
    void UnRegister(const QString &ComponentClass);
    void UnRegister(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditroClass);
    void UnRegisterEditor(const TqnvInPlaceEditorClass &EditroClass);
    bool IsRegistered(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditorClass) const;
    // Registers one editor unless it is listed for the class already.
    void RegisterOnce(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditorClass,
                      TqnvComponentEditorVisibility Visibility);

    std::unique_ptr<TqnvComponentEditorsList> CreateEditorsInstances(TqnvComponentEditorVisibilityState aVisibility,
                                                                     void *aOwner) const;
    void SaveToIni(CustomIniFile &IniFile) const;
    void LoadFromIni(const CustomIniFile &IniFile);

private:
    std::vector<std::unique_ptr<TqnvComponentEditorsRegItem>> FList;
};

// The current environment's registry.
inline TqnvComponentEditorsClasses &GlobalComponentEditors() { return ReportEnvironment::current().get<TqnvComponentEditorsClasses>(); }
void UnregisterComponentEditor(const QString &ComponentClass, const TqnvInPlaceEditorClass &EditroClass);
// The manager of the component's own class; none when the class is not listed or its manager
// has no editors.
TqnvComponentEditorsManager *FindComponentEditors(const TqnvComponentEditorsList *List, const TqnvComponent *Component);

} // namespace tarmin::report
