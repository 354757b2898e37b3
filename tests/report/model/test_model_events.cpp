// The object's own mouse, wheel and drag routines: the editors of its class first, its hook
// when they leave the event, the parent when the event goes on to it, the enter and leave chain
// over the parents, and the gate of objects a preview may not edit.
#include "model_support.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

QStringList g_log;

// An object that logs its hooks; FireParent passes a press on to the parent, Take keeps it.
class TEventObject : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TEventObject, TqnvComponent>("TEventObject", nullptr);
        return info;
    }
    bool FireParent = false;
    bool Take = false;

protected:
    bool DoMouseDown(int X, int Y, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &EventParams) override
    {
        g_log << QStringLiteral("%1 down %2,%3").arg(name()).arg(X).arg(Y);
        EventParams.FireParentEvent = EventParams.FireParentEvent || FireParent;
        return Take;
    }
    void DoMouseEnter(TqnvComponent *Previous, TqnvInteractiveEventsParams &) override
    {
        g_log << name() + QStringLiteral(" enter from ") + (Previous ? Previous->name() : QStringLiteral("-"));
    }
    void DoMouseLeave(TqnvComponent *Next, TqnvInteractiveEventsParams &) override
    {
        g_log << name() + QStringLiteral(" leave for ") + (Next ? Next->name() : QStringLiteral("-"));
    }
    bool DoDragOver(void *, int, int, TqnvDragState State, bool &Accept, TqnvInteractiveEventsParams &) override
    {
        g_log << QStringLiteral("%1 drag over %2").arg(name()).arg(int(State));
        Accept = true;
        return true;
    }
    bool DoDragDrop(void *Source, int, int, TqnvInteractiveEventsParams &) override
    {
        g_log << name() + QStringLiteral(" drop ") + *static_cast<QString *>(Source);
        return true;
    }
};

// The editors of the logging objects: they log what reaches them and take presses when told to.
class LoggingEditors : public IqnvObjectEditors, public IqnvEditorsList {
public:
    IqnvObjectEditors *EditorsOf(const TqnvComponent *Component) const override
    {
        return dynamic_cast<const TEventObject *>(Component) ? const_cast<LoggingEditors *>(this) : nullptr;
    }
    void SetOffset(double X, double Y, double Scale) override { offset = QStringLiteral("%1 %2 %3").arg(X).arg(Y).arg(Scale); }
    void SetComponent(TqnvComponent *Value) override
    {
        if (attached && attached != Value)
            attached->EditorsDetached(this);
        attached = Value;
    }
    bool DoMouseDown(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) override
    {
        g_log << QStringLiteral("editors down on ") + attached->name();
        return takeDown;
    }
    bool DoMouseUp(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) override { return false; }
    bool DoMouseMove(int, int, TqnvShiftState, TqnvInteractiveEventsParams &) override { return false; }
    bool DoMouseWheel(TqnvShiftState, int, QPoint, TqnvInteractiveEventsParams &) override { return false; }
    bool DoCustomDragOver(void *, int, int, TqnvDragState, bool &, TqnvInteractiveEventsParams &) override { return false; }
    bool DoCustomDragDrop(void *, int, int, TqnvInteractiveEventsParams &) override { return false; }
    void InitializeUI(TqnvInteractiveEventsParams &) override { g_log << QStringLiteral("editors up on ") + attached->name(); }
    void FinalizeUI(TqnvInteractiveEventsParams &) override { g_log << QStringLiteral("editors down for ") + attached->name(); }
    void DrawEditors(Canvas &, int, int, int, int) override {}
    bool IsContain(int, int, int, int, double, double) const override { return false; }

    TqnvComponent *attached = nullptr;
    QString offset;
    bool takeDown = false;
};

class ObjectEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerTestClasses();
        g_log.clear();
        // A band at (0, 100) of 400 x 50 holding two objects side by side.
        band = make("Band", &page, 0, 100, 400, 50);
        left = make("Left", band, 10, 10, 100, 20);
        right = make("Right", band, 200, 10, 100, 20);
        params.EditorsList = &editors;
        params.Scale = 2;
    }
    TEventObject *make(const char *Name, TqnvComponent *Parent, double L, double T, double W, double H)
    {
        auto *o = new TEventObject;
        o->SetName(QLatin1String(Name));
        o->SetParent(Parent);
        o->SetBounds(L, T, W, H);
        return o;
    }
    QStringList take() { return std::exchange(g_log, {}); }

    TqnvComponent page;
    TEventObject *band = nullptr;
    TEventObject *left = nullptr;
    TEventObject *right = nullptr;
    LoggingEditors editors;
    TqnvInteractiveEventsParams params;
};

TEST_F(ObjectEvents, TheMouseEntersParentsFirstAndLeavesThemWhenThePointIsOffThem)
{
    left->MouseEnter(nullptr, params);
    EXPECT_EQ(take(), QStringList({"Band enter from -", "editors up on Band", "Left enter from -", "editors up on Left"}));
    EXPECT_TRUE(band->MouseInView() && left->MouseInView());

    // Still on the band (pixels at zoom 2): the band stays entered.
    left->MouseLeave(300, 230, right, params);
    right->MouseEnter(left, params);
    EXPECT_EQ(take(), QStringList({"Left leave for Right", "editors down for Left", "Right enter from Left", "editors up on Right"}));
    EXPECT_TRUE(band->MouseInView());
    EXPECT_FALSE(left->MouseInView());

    // Off the band as well: the band leaves first.
    right->MouseLeave(300, 20, nullptr, params);
    EXPECT_EQ(take(), QStringList({"Band leave for -", "editors down for Band", "Right leave for -", "editors down for Right"}));
    EXPECT_FALSE(band->MouseInView() || right->MouseInView());
}

TEST_F(ObjectEvents, ThePressGoesToTheEditorsThenTheObjectThenItsParent)
{
    editors.takeDown = true;
    params.OffsetX = 7;
    params.OffsetY = 9;
    EXPECT_TRUE(left->MouseDown(40, 230, mbLeft, 0, params));
    EXPECT_EQ(take(), QStringList({"editors down on Left"}));
    EXPECT_EQ(editors.offset, "7 9 2");
    EXPECT_EQ(left->ComponentEditors(), &editors);

    // The editors leave it: the object's own hook, which passes it on to the band under the
    // point; the flag is spent once the band had it.
    editors.takeDown = false;
    left->FireParent = true;
    EXPECT_FALSE(left->MouseDown(40, 230, mbLeft, 0, params));
    EXPECT_EQ(take(), QStringList({"editors down on Left", "Left down 40,230", "editors down on Band", "Band down 40,230"}));
    EXPECT_FALSE(params.FireParentEvent);
    // The editors went to the band: the memo no longer draws them.
    EXPECT_EQ(left->ComponentEditors(), nullptr);

    // A point off the band keeps the press on the object.
    left->MouseDown(40, 20, mbLeft, 0, params);
    EXPECT_EQ(take(), QStringList({"editors down on Left", "Left down 40,20"}));
}

TEST_F(ObjectEvents, DragsReachTheObjectUnderThem)
{
    bool accept = false;
    QString source = QStringLiteral("field Name");
    EXPECT_TRUE(left->DragOver(&source, 40, 230, dsDragMove, accept, params));
    EXPECT_TRUE(accept);
    EXPECT_TRUE(left->DragDrop(&source, 40, 230, params));
    EXPECT_EQ(take(), QStringList({"Left drag over 2", "Left drop field Name"}));
}

// A preview's event reaches only objects the preview may edit, and no object while editing is
// restricted; the object still knows the mouse is over it.
TEST_F(ObjectEvents, ObjectsThePreviewMayNotEditTakeNoEvent)
{
    params.EventSender = esPreview;
    bool accept = false;
    const struct {
        int editable;
        bool restricted;
        bool reached;
    } cases[] = {{0, false, false}, {ferAllowInPreview, false, true}, {ferAllowInPreview, true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.editable);
        band->SetEditable(c.editable);
        left->SetEditable(c.editable);
        params.EditRestricted = c.restricted;
        left->MouseEnter(nullptr, params);
        left->MouseDown(40, 230, mbLeft, 0, params);
        left->DragOver(nullptr, 40, 230, dsDragEnter, accept, params);
        EXPECT_TRUE(left->MouseInView());
        EXPECT_EQ(!take().isEmpty(), c.reached);
        left->MouseLeave(0, 0, nullptr, params);
        take();
    }
}

} // namespace
