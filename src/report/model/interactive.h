#pragma once
// An interactive event (mouse, wheel, drag) as report objects take it from a preview or a
// designer: the buttons and shift state, the record that travels with the event to an object and
// the in-place editors of its class, and what an object asks of those editors. The editors
// themselves belong to the host's layer; an object reaches them only through these interfaces.
#include <QPoint>

#include <cstdint>
#include <functional>

namespace tarmin {
class Object;
}

namespace tarmin::report {

class Canvas;
class TqnvComponent;
class TqnvSelectedObjectsList;
struct TqnvInteractiveEventsParams;

enum TqnvDesignTool : uint8_t { dtSelect, dtHand, dtZoom, dtText, dtFormat, dtEditor };
enum TqnvMouseButton : uint8_t { mbLeft, mbRight, mbMiddle };
enum TqnvDragState : uint8_t { dsDragEnter, dsDragLeave, dsDragMove };
using TqnvShiftState = unsigned;
// Bits of a shift state.
enum TqnvShiftFlag : unsigned { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
enum TqnvInteractiveEventSender : uint8_t { esDesigner, esPreview };
enum TqnvGridType : uint8_t { gt1pt, gt1cm, gt1in, gtDialog, gtChar, gtNone };

// The in-place editors of one object class in a host: an object attaches itself, sets where it
// is drawn and hands them its events; each event answers whether an editor took it.
class IqnvObjectEditors {
public:
    virtual ~IqnvObjectEditors() = default;
    virtual void SetOffset(double OffsetX, double OffsetY, double Scale) = 0;
    virtual void SetComponent(TqnvComponent *Value) = 0;
    virtual bool DoMouseDown(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams) = 0;
    virtual bool DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams) = 0;
    virtual bool DoMouseMove(int X, int Y, TqnvShiftState Shift, TqnvInteractiveEventsParams &EventParams) = 0;
    virtual bool DoMouseWheel(TqnvShiftState Shift, int WheelDelta, QPoint MousePos, TqnvInteractiveEventsParams &EventParams) = 0;
    virtual bool DoCustomDragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept,
                                  TqnvInteractiveEventsParams &EventParams) = 0;
    virtual bool DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams) = 0;
    virtual void InitializeUI(TqnvInteractiveEventsParams &EventParams) = 0;
    virtual void FinalizeUI(TqnvInteractiveEventsParams &EventParams) = 0;
    // The editors' marks over the object's pixel rectangle on Target.
    virtual void DrawEditors(Canvas &Target, int Left, int Top, int Right, int Bottom) = 0;
    // Whether a point (units) outside the object's rectangle (rounded) lies on an editor's mark.
    virtual bool IsContain(int Left, int Top, int Right, int Bottom, double X, double Y) const = 0;
};

// The editors a host made for its objects, found by an object's class; none when its class has
// no editors there.
class IqnvEditorsList {
public:
    virtual ~IqnvEditorsList() = default;
    virtual IqnvObjectEditors *EditorsOf(const TqnvComponent *Component) const = 0;
};

// What travels with an interactive event from the prepared pages to objects and editors.
struct TqnvInteractiveEventsParams {
    void *Sender = nullptr;
    bool Refresh = false;
    bool Modified = false;
    // The event goes on to the object's parent when it lies there too; cleared once it did.
    bool FireParentEvent = false;
    TqnvInteractiveEventSender EventSender = esDesigner;
    std::function<void(Object *Sender, bool Refresh, bool Modified)> OnFinish;
    TqnvDesignTool EditMode = dtSelect;
    bool PopupVisible = false;
    bool EditRestricted = false;
    IqnvEditorsList *EditorsList = nullptr;
    TqnvSelectedObjectsList *SelectionList = nullptr;
    double OffsetX = 0;
    double OffsetY = 0;
    double Scale = 1;
    int DevicePPI = 96;
    bool GridAlign = false;
    TqnvGridType GridType = gtNone;
    double GridX = 0;
    double GridY = 0;
};

} // namespace tarmin::report
