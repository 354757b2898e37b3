/*
 * Holds the shared behaviour of what can stand on a report: drawing with highlight and selection
 * marks, saving and restoring bounds around printing, and the two dialog kinds built on that base.
 * One kind is a fixed-size icon with its name below it; the other wraps a real window control. For
 * the wrapper, the component's own properties are the source: setters store the value first and
 * then pass it to the control if there is one, so a template can be read before any control
 * exists. Geometry is kept in units of 96 to the inch and turned into pixels only on its way to
 * the control.
 */
#include "report/model/reportcomponent.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/base/guithread.h"
#include "report/base/resources.h"
#include "report/model/report.h"
#include "report/model/reportcontext.h"

#include <algorithm>

namespace tarmin::report {

// Gives null both for a null component and for one that belongs to no report, so callers have a
// single case to test.
IqnvReportContext *ReportContextOf(const TqnvComponent *Component)
{
    TqnvComponent *report = Component ? Component->Report() : nullptr;
    return report ? report->ReportContext() : nullptr;
}

QString IqnvReportContext::PlaceOf(const TqnvComponent *Object) const
{
    if (!Object)
        return QString();
    return Object->SourceLine() > 0 ? QStringLiteral("line %1: ").arg(Object->SourceLine()) + Object->name() : Object->name();
}

// ---- TqnvReportComponent

TqnvReportComponent::TqnvReportComponent() = default;

TqnvReportComponent::~TqnvReportComponent()
{
    // Both links are cleared before the other side is told, so that during the call this
    // half-destroyed component no longer points back at it.
    if (IqnvShiftNode *node = ShiftObject()) {
        running_->FShiftObject = nullptr;
        node->ComponentDestroyed(this);
    }
    if (IqnvSelection *selection = SelectionList()) {
        running_->FSelectionList = nullptr;
        selection->Forget(this);
    }
}

template <class T>
static void publishReportComponent(PropertyTable<T> &t)
{
    // The index tag is stored only when it is above zero, so zero and negative values leave no
    // trace in a saved template.
    t.string("Description", &TqnvComponent::Description, &TqnvComponent::SetDescription)
        .integer("IndexTag", &TqnvReportComponent::IndexTag32, &TqnvReportComponent::SetIndexTag32)
        .storedWhen([](const T *o) { return o->IndexTag32() > 0; });
}

const ClassInfo &TqnvReportComponent::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvReportComponent, TqnvComponent>(
        "TqnvReportComponent", [](PropertyTable<TqnvReportComponent> &t) { publishReportComponent(t); }, false);
    return info;
}

const ClassInfo &TqnvReportComponent::classInfo() const { return staticClassInfo(); }

// Each size is odd, so a mark has a middle pixel to centre on its point. The limits are uneven:
// exactly 1.7 still gives 5, and exactly 0.7 already does.
int TqnvReportComponent::SelectionMarkSize(double Scale)
{
    if (Scale > 1.7)
        return 7;
    if (Scale >= 0.7)
        return 5;
    return 3;
}

void TqnvReportComponent::SetDesigning(bool Value)
{
    // Only the designing bit changes; the other state bits pass through as they were.
    int state = ComponentState();
    state = Value ? (state | csQnvDesigning) : (state & ~csQnvDesigning);
    SetComponentState(state);
}

void TqnvReportComponent::DrawSelectionMarks(Canvas &Canvas, double Scale, bool ForceAll)
{
    const IqnvSelection *const selection = SelectionList();
    // Unforced marks need both a selection list and the designing state.
    if (!ForceAll && !(selection && IsDesigning()))
        return;
    Pen pen;
    pen.color = clWhite;
    pen.width = 1;
    // Xor makes the marks reversible: drawing the same ones a second time brings back the pixels
    // beneath.
    pen.mode = PenMode::Xor;
    Canvas.setPen(pen);
    const int s = SelectionMarkSize(Scale);
    const auto mark = [&Canvas, s](double ux, double uy, double scale) {
        const int x = roundToInt(ux * scale);
        const int y = roundToInt(uy * scale);
        // The mark is a stack of s horizontal strokes around the point. For s = 5 at (10, 20) the
        // rows run from y 18 to y 22, each drawn from x 8 to x 13.
        for (int i = 0; i < s; ++i) {
            Canvas.moveTo(x - s / 2, y - s / 2 + i);
            Canvas.lineTo(x + s / 2 + 1, y - s / 2 + i);
        }
    };
    const double l = AbsLeft();
    const double t = AbsTop();
    const double r = l + Width();
    const double b = t + Height();
    mark(l, t, Scale);
    mark(r, b, Scale);
    // A line has only its two ends to drag, so it stops at the two marks already drawn; other
    // objects get the remaining corners.
    if (!IsLineObject()) {
        mark(r, t, Scale);
        mark(l, b, Scale);
        // The marks in the middle of the sides appear only for a lone selected object, or when all
        // are forced.
        if (ForceAll || (selection && selection->SelectedCount() == 1)) {
            mark(l + Width() / 2, t, Scale);
            mark(l + Width() / 2, b, Scale);
            mark(l, t + Height() / 2, Scale);
            mark(r, t + Height() / 2, Scale);
        }
    }
    // The pen goes back to plain copying, or whatever is drawn next with it would be combined with
    // the background.
    pen.mode = PenMode::Copy;
    Canvas.setPen(pen);
}

void TqnvReportComponent::Draw(Canvas &, double, double, double, double)
{
    // There is no default picture: a descendant that can be drawn has to override this, or drawing
    // it raises the error.
    throw Exception(QStringLiteral("Abstract Error"), QStringLiteral("EAbstractError"));
}

void TqnvReportComponent::DrawChilds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                                     bool Highlighted, bool IsDesigning)
{
    // A child drawn by its parent may change the list (a band laying itself out): walk a copy.
    const std::vector<TqnvComponent *> children = Objects();
    for (TqnvComponent *c : children) {
        auto *child = dynamic_cast<TqnvReportComponent *>(c);
        if (!child)
            continue;
        // Set before the owner-draw test and before drawing, because InteractiveDraw reads this
        // state to decide on the highlight. Owner-drawn children get the state too, though they
        // are not drawn here.
        child->SetDesigning(IsDesigning);
        if (!child->IsOwnerDraw())
            child->InteractiveDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY, Highlighted, kNoHighlightColor);
    }
}

void TqnvReportComponent::InteractiveDraw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                                          bool Highlighted, Color HighlightColor)
{
    // Clears the flag even when Draw throws, so a failed drawing can't leave the object marked as
    // highlighted.
    struct Flag {
        bool &f;
        ~Flag() { f = false; }
    } flag{FHighlighted};
    FHighlighted = Highlighted;
    Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    FHighlighted = false;
    // The flag is already down here, so it covers Draw alone. Outside the designer a selected
    // object is highlighted even if the caller did not ask for it.
    if (Highlighted || (!IsDesigning() && IsSelected()))
        DrawHighlight(Canvas, ScaleX, ScaleY, OffsetX, OffsetY, HighlightColor);
}

// The object is drawn before its children, so that they come out on top of it.
void TqnvReportComponent::DrawWithChilds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                                         bool Highlighted, bool IsDesigning)
{
    InteractiveDraw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY, Highlighted, kNoHighlightColor);
    DrawChilds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY, Highlighted, IsDesigning);
}

// The rectangle carries width and height in its Right and Bottom, not edges: an object at 10, 20
// sized 100 by 50 is kept as 10, 20, 100, 50. AfterPrint hands them to SetBounds in that sense, so
// the two must change together, and BeforePrint must have run first.
void TqnvReportComponent::BeforePrint() { running_->FOriginalRect = MakeQnvRect(Left(), Top(), Width(), Height()); }

void TqnvReportComponent::AfterPrint()
{
    const TqnvRect &r = running_.read().FOriginalRect;
    SetBounds(r.Left, r.Top, r.Right, r.Bottom);
}

TqnvRect TqnvReportComponent::GetRealBounds() const
{
    // Here Right and Bottom are true edges in absolute coordinates, unlike the rectangle kept by
    // BeforePrint.
    return MakeQnvRect(AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height());
}

// ---- TqnvDialogComponent

namespace {
constexpr double kDialogIconSide = 28;
}

TqnvDialogComponent::TqnvDialogComponent()
{
    SetComponentStyle(ComponentStyle() & ~csPreviewVisible);
    SetWidth(kDialogIconSide);
    SetHeight(kDialogIconSide);
}

const ClassInfo &TqnvDialogComponent::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvDialogComponent, TqnvReportComponent>(
        "TqnvDialogComponent", [](PropertyTable<TqnvDialogComponent> &t) {
            t.number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
                .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop);
        });
    return info;
}

const ClassInfo &TqnvDialogComponent::classInfo() const { return staticClassInfo(); }

void TqnvDialogComponent::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double, double)
{
    // The size is forced back on each drawing, so a width or height set from elsewhere does not
    // last.
    SetWidth(kDialogIconSide);
    SetHeight(kDialogIconSide);
    const Rect r{roundToInt(Left() * ScaleX), roundToInt(Top() * ScaleY), roundToInt((Left() + Width()) * ScaleX),
                 roundToInt((Top() + Height()) * ScaleY)};
    Canvas.setBrush({clBtnFace, BrushStyle::Solid});
    Canvas.fillRect(r);
    // The raised edge: light on the top and left, shadow on the right and bottom.
    Pen pen;
    pen.color = clSystemColor | 20; // button highlight
    Canvas.setPen(pen);
    Canvas.moveTo(r.left, r.bottom - 1);
    Canvas.lineTo(r.left, r.top);
    Canvas.lineTo(r.right - 1, r.top);
    pen.color = clSystemColor | 16; // button shadow
    Canvas.setPen(pen);
    // The right and bottom sides lie one pixel inside the rectangle, whose right and bottom values
    // are taken as just past its last pixel.
    Canvas.moveTo(r.right - 1, r.top);
    Canvas.lineTo(r.right - 1, r.bottom - 1);
    Canvas.lineTo(r.left - 1, r.bottom - 1);

    CanvasFont font;
    font.name = QStringLiteral("Tahoma");
    // Eight points at 96 pixels to the inch: 8 * 96 / 72 is about 10.67, which becomes 11 pixels
    // at scale 1.
    font.height = roundToInt(8.0 * 96 / 72 * ScaleX);
    font.color = clBlack;
    Canvas.setFont(font);
    Canvas.setBkMode(BkMode::Opaque);
    Canvas.setBkColor(clWindow);
    const int w = Canvas.textWidth(name());
    // Centres the name under the icon. At scale 1 a name 60 pixels wide starts (60 - 28) / 2 = 16
    // pixels left of the icon; a name narrower than the icon gives a negative half and starts
    // inside its left edge.
    Canvas.extTextOut(r.left - (w - roundToInt(kDialogIconSide * ScaleX)) / 2, r.bottom + roundToInt(4 * ScaleY), etoOpaque,
                      Rect(), name(), {});
}

std::vector<std::pair<QString, int>> TqnvDialogComponent::StreamPositionProperties() const
{
    // Without a report there is no position to write. Otherwise it is rounded to whole numbers, so
    // fractions are lost; ReadStreamProperty takes the same two names back.
    if (!Report())
        return {};
    return {{QStringLiteral("pLeft"), roundToInt(Left())}, {QStringLiteral("pTop"), roundToInt(Top())}};
}

bool TqnvDialogComponent::ReadStreamProperty(const QString &Name, int Value)
{
    if (Name == QLatin1String("pLeft"))
        SetLeft(Value);
    else if (Name == QLatin1String("pTop"))
        SetTop(Value);
    else
        return false;
    // True means the name was one of the two known here; false tells the caller the property was
    // not taken.
    return true;
}

// ---- TqnvDialogControl

TqnvDialogControl::TqnvDialogControl(std::unique_ptr<IqnvDialogControl> Control) : FControl(std::move(Control)) {}

// The control is a window: it is freed on the window thread (at once when this is it). The
// report may already be gone, so the thread is not asked of it.
TqnvDialogControl::~TqnvDialogControl()
{
    RunOnGuiThread([this] { FControl.reset(); });
}

const ClassInfo &TqnvDialogControl::staticClassInfo()
{
    using T = TqnvDialogControl;
    static const ClassInfo info = makeClassInfo<T, TqnvReportComponent>("TqnvDialogControl", [](PropertyTable<T> &t) {
        // The font is stored only when it isn't the parent's, and each side of the geometry only
        // when its own IsXxxStored test agrees.
        t.set("Anchors", "TqnvAnchors", {"fraLeft", "fraTop", "fraRight", "fraBottom"}, &TqnvComponent::Anchors, &TqnvComponent::SetAnchors,
              qvaLeft | qvaTop)
            .number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
            .storedWhen([](const T *o) { return o->IsLeftStored(); })
            .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
            .storedWhen([](const T *o) { return o->IsTopStored(); })
            .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
            .storedWhen([](const T *o) { return o->IsWidthStored(); })
            .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight)
            .storedWhen([](const T *o) { return o->IsHeightStored(); })
            .owned("Font", "TFont", &TqnvComponent::Font, &TqnvComponent::FontValues)
            .storedWhen([](const T *o) { return !o->ParentFont(); })
            .integer("GroupIndex", &TqnvComponent::GroupIndex, &TqnvComponent::SetGroupIndex, 0)
            .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
            .boolean("Enabled", &T::Enabled, &T::SetEnabled, true)
            .string("Hint", &T::Hint, &T::SetHint)
            .boolean("ShowHint", &T::ShowHint, &T::SetShowHint)
            .boolean("Visible", &TqnvComponent::Visible, &TqnvComponent::SetVisible, true);
    });
    return info;
}

const ClassInfo &TqnvDialogControl::classInfo() const { return staticClassInfo(); }

void TqnvDialogControl::SetControl(std::unique_ptr<IqnvDialogControl> Control)
{
    // The assignment destroys any control held before. The new one then gets the geometry and the
    // kept values; with a null control both calls do nothing.
    FControl = std::move(Control);
    syncGeometry();
    PushValues();
}

void TqnvDialogControl::PushValues()
{
    if (!FControl)
        return;
    // The fields are read here rather than Enabled(), Hint() and ShowHint(), since those would now
    // ask the new control and return its own values.
    FControl->SetEnabled(FEnabled);
    FControl->SetHint(FHint);
    FControl->SetShowHint(FShowHint);
    FControl->SetVisible(Visible());
    FControl->SetFont(*Font());
}

void TqnvDialogControl::Click()
{
    // The last argument lets the event run while no report is being prepared, which is when
    // dialogs are clicked. An empty OnClick runs nothing.
    if (auto *report = dynamic_cast<TqnvReport *>(Report()))
        report->DoNotifyEvent(this, OnClick, true);
}

// At 144 pixels to the inch, 100 units become 150 pixels.
int TqnvDialogControl::toPixels(double Units) const { return roundToInt(FCurrentPPI * Units / 96.0); }

void TqnvDialogControl::syncGeometry()
{
    if (FControl)
        FControl->SetGeometry(toPixels(Left()), toPixels(Top()), toPixels(Width()), toPixels(Height()));
}

void TqnvDialogControl::SetLeft(double Value)
{
    // The base setter comes first because syncGeometry reads the position back from it.
    TqnvReportComponent::SetLeft(Value);
    syncGeometry();
    BoundsChanged();
}

void TqnvDialogControl::SetTop(double Value)
{
    TqnvReportComponent::SetTop(Value);
    syncGeometry();
    BoundsChanged();
}

void TqnvDialogControl::SetWidth(double Value)
{
    TqnvReportComponent::SetWidth(Value);
    syncGeometry();
}

void TqnvDialogControl::SetHeight(double Value)
{
    TqnvReportComponent::SetHeight(Value);
    syncGeometry();
}

void TqnvDialogControl::SetAnchors(int Value)
{
    TqnvReportComponent::SetAnchors(Value);
    if (FControl)
        FControl->SetAnchors(Value);
}

void TqnvDialogControl::SetVisible(bool Value)
{
    TqnvReportComponent::SetVisible(Value);
    if (FControl)
        FControl->SetVisible(Value);
}

void TqnvDialogControl::SetParentFont(bool Value)
{
    // Switching this can change which font is in force, so the control is given the current one
    // again.
    TqnvReportComponent::SetParentFont(Value);
    if (FControl)
        FControl->SetFont(*Font());
}

void TqnvDialogControl::FontChanged()
{
    TqnvReportComponent::FontChanged();
    if (FControl)
        FControl->SetFont(*Font());
}

void TqnvDialogControl::SetParent(TqnvComponent *Value)
{
    TqnvReportComponent::SetParent(Value);
    // A control laid out for its owner's density keeps it; otherwise the screen's.
    if (auto *owner = dynamic_cast<TqnvDialogControl *>(Value))
        FCurrentPPI = owner->FCurrentPPI;
    if (!FControl)
        return;
    // The window is touched only inside this call. A parent is passed on either as a control or as
    // a dialog page; any other kind, or null, leaves both empty.
    SynchronizeCall([this, Value] {
        auto *parentControl = dynamic_cast<TqnvDialogControl *>(Value);
        TqnvComponent *page = Value && Value->IsDialogPage() ? Value : nullptr;
        FControl->SetParentControl(parentControl ? parentControl->Control() : nullptr, page);
        syncGeometry();
        BoundsChanged();
        // The handle is asked for last, once the parent and the geometry are in place.
        if (FControl->HasWindow())
            FControl->CreateHandle();
    });
}

void TqnvDialogControl::SetControlName(const QString &Value)
{
    // The caption follows the name only while the two are still equal, so the old name must be
    // read before SetName. Renaming Button1 to BtnOk changes the caption "Button1" but leaves
    // "Close" alone, and nothing changes during loading.
    const QString old = name();
    SetName(Value);
    if (FControl && FControl->ShowsCaption() && FControl->Caption() == old && !IsLoading())
        FControl->SetCaption(name());
}

void TqnvDialogControl::SetCurrentPPI(int PPI)
{
    // Goes down through nested dialog controls first. The stored units stay the same; only the
    // pixels derived from them change.
    for (TqnvComponent *c : Objects())
        if (auto *child = dynamic_cast<TqnvDialogControl *>(c))
            child->SetCurrentPPI(PPI);
    FCurrentPPI = PPI;
    syncGeometry();
}

bool TqnvDialogControl::IsOwnerDraw() const
{
    // The answer comes from the outermost dialog control in the chain unless a class on the way
    // overrides it, so one owner-drawn container makes DrawChilds skip the controls nested in it.
    if (auto *p = dynamic_cast<const TqnvDialogControl *>(Parent()))
        return p->IsOwnerDraw();
    return false;
}

bool TqnvDialogControl::IsAcceptAsChild(const TqnvComponent *P) const
{
    if (!P)
        return false;
    // Any descendant of this control is refused, not only its own children: a control under
    // its grandchild would make the tree a cycle.
    for (const TqnvComponent *a = P; a; a = a->Parent())
        if (a == this)
            return false;
    // Only a dialog page or another dialog control can be the parent; null and the control itself
    // have been refused above.
    return P->IsDialogPage() || dynamic_cast<const TqnvDialogControl *>(P) != nullptr;
}

bool TqnvDialogControl::IsAcceptControls() const { return FControl && FControl->AcceptsControls(); }

void TqnvDialogControl::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double, double)
{
    // At least one pixel each way, because a QImage of zero width or height is a null image that
    // can't be painted on.
    QImage image(std::max(1, roundToInt(Width() * ScaleX)), std::max(1, roundToInt(Height() * ScaleY)), QImage::Format_RGB32);
    // The fill is what shows when there is no control to paint itself.
    image.fill(toQColor(clBtnFace));
    if (FControl)
        FControl->PaintTo(image);
    const int x = roundToInt(AbsLeft() * ScaleX);
    const int y = roundToInt(AbsTop() * ScaleY);
    Canvas.stretchDraw(Rect{x, y, x + image.width(), y + image.height()}, image);
}

void TqnvDialogControl::SetFocus()
{
    // A control without a window can't take the focus, so the request is dropped.
    if (FControl && FControl->HasWindow())
        FControl->SetFocus();
}

// A template read before any window exists keeps these until a control takes them.
bool TqnvDialogControl::Enabled() const { return FControl ? FControl->Enabled() : FEnabled; }
void TqnvDialogControl::SetEnabled(bool Value)
{
    // The field is updated even when a control exists, so that PushValues can hand the same value
    // to a later one.
    FEnabled = Value;
    if (FControl)
        FControl->SetEnabled(Value);
}
QString TqnvDialogControl::Hint() const { return FControl ? FControl->Hint() : FHint; }
void TqnvDialogControl::SetHint(const QString &Value)
{
    FHint = Value;
    if (FControl)
        FControl->SetHint(Value);
}
bool TqnvDialogControl::ShowHint() const { return FControl ? FControl->ShowHint() : FShowHint; }
void TqnvDialogControl::SetShowHint(bool Value)
{
    FShowHint = Value;
    if (FControl)
        FControl->SetShowHint(Value);
}
// No field stands behind the caption: with no control it reads as empty and setting it does
// nothing. The colour below works the same way, reading as the button face.
QString TqnvDialogControl::Caption() const { return FControl ? FControl->Caption() : QString(); }
void TqnvDialogControl::SetCaption(const QString &Value)
{
    if (FControl)
        FControl->SetCaption(Value);
}
Color TqnvDialogControl::ControlColor() const { return FControl ? FControl->ControlColor() : clBtnFace; }
void TqnvDialogControl::SetControlColor(Color Value)
{
    if (FControl)
        FControl->SetControlColor(Value);
}
// Reads as true until there is a control with a window; until then SetTabStop has no effect.
bool TqnvDialogControl::TabStop() const { return !FControl || !FControl->HasWindow() || FControl->TabStop(); }
void TqnvDialogControl::SetTabStop(bool Value)
{
    if (FControl && FControl->HasWindow())
        FControl->SetTabStop(Value);
}

} // namespace tarmin::report
