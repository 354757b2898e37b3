// The preview base: event defaults and the clipboard commands handed to a fake preview.
#include "report/model/memoview.h"
#include "report/model/options.h"
#include "report/model/reflect.h"
#include "report/ui/host/previewbase.h"
#include "report/ui/host/quietpreview.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

class Memo : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<Memo, TqnvComponent>("TPreviewTestMemo", [](PropertyTable<Memo> &) {});
        return info;
    }
};

// Written by both the editor and the preview, so the order between a paste and the repaint it
// causes can be checked.
QStringList gCalls;

class ClipEditor : public TqnvInPlaceEditor {
public:
    void CopyContent(TqnvComponent *From, TqnvInteractiveEventsParams &p, QIODevice *, TqnvCopyPasteType) override
    {
        // The suffix shows that the preview filled in the event record before it called the
        // editor.
        gCalls << QStringLiteral("copy ") + From->name() + (p.EventSender == esPreview ? " preview" : "");
    }
    void CopyGoupContent(TqnvComponent *From, TqnvInteractiveEventsParams &, QIODevice *, TqnvCopyPasteType) override
    {
        gCalls << QStringLiteral("group ") + From->name();
    }
    void PasteContent(TqnvComponent *, TqnvInteractiveEventsParams &p, QIODevice *, TqnvCopyPasteType) override
    {
        gCalls << QStringLiteral("paste");
        // The record is passed by reference, so this request travels back to the preview, which
        // then calls Invalidate.
        p.Refresh = true;
    }
};

class FakePreview : public test::QuietPreview {
public:
    TqnvReport *Report() const override { return report; }
    bool HasVisibleTabs() override { return true; }
    void Invalidate() override { gCalls << QStringLiteral("invalidate"); }
    // Borrowed, and null until a test sets it; a preview without a report is one of the cases
    // tested.
    TqnvReport *report = nullptr;
};

class PreviewTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, ahead of any fixture that builds a report.
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override
    {
        // The fixture is new for each test but the log is global, so entries of the previous test
        // have to go.
        gCalls.clear();
        editors.Register(QStringLiteral("TPreviewTestMemo"), {{QStringLiteral("TClip"), [](void *) { return std::make_unique<ClipEditor>(); }}});
        // The list is made for this preview and handed over to it, so the editors must be
        // registered before this line.
        preview.SetInPlaceEditorsList(editors.CreateEditorsInstances(evPreview, &preview));
        preview.report = &report;
        a.SetName(QStringLiteral("A"));
        b.SetName(QStringLiteral("B"));
        // Only A gets the right to be edited in a preview, which pasting needs.
        a.SetEditable(ferAllowInPreview);
    }
    TqnvComponentEditorsClasses editors;
    FakePreview preview;
    TqnvReport report;
    Memo a, b;
};

TEST_F(PreviewTest, DefaultEventRecordFollowsTheReport)
{
    TqnvInteractiveEventsParams p;
    // Both fields start with unusual values to show which one is overwritten: the edit mode is
    // kept, while the scale goes back to 1.
    p.EditMode = dtEditor;
    p.Scale = 3;
    preview.SetDefaultEventParams(p);
    EXPECT_EQ(p.EventSender, esPreview);
    EXPECT_EQ(p.EditMode, dtEditor);
    EXPECT_EQ(p.Scale, 1);
    EXPECT_EQ(p.EditorsList, preview.InPlaceEditorsList());
    EXPECT_EQ(p.SelectionList, &preview.SelectionList());
    EXPECT_FALSE(p.EditRestricted);
    report.PreviewOptions()->AllowPreviewEdit = false;
    preview.SetDefaultEventParams(p);
    EXPECT_TRUE(p.EditRestricted);
    // The record still holds true from the call before, so this also shows that the flag is
    // written anew without a report.
    preview.report = nullptr;
    preview.SetDefaultEventParams(p);
    EXPECT_FALSE(p.EditRestricted);
}

TEST_F(PreviewTest, ClipboardCommandsWorkOnTheFirstSelectedObjectWhenAllowed)
{
    // Leaves no entry in the log, which the single entry expected further down confirms.
    preview.InternalCopy(); // nothing selected
    preview.SelectionList() = {&a};
    preview.InternalCopy();
    EXPECT_EQ(gCalls, QStringList{QStringLiteral("copy A preview")});

    // With more than one object selected the group call is made, once, with the first of them.
    preview.SelectionList() = {&a, &b};
    gCalls.clear();
    preview.InternalCopy();
    EXPECT_EQ(gCalls, QStringList{QStringLiteral("group A")});

    // Clears just the copy bit. The selection is still there, so the empty log is due to the
    // missing button alone.
    report.PreviewOptions()->Buttons &= ~PreviewButtonBit(pbCopy);
    gCalls.clear();
    preview.InternalCopy();
    EXPECT_TRUE(gCalls.isEmpty());

    // Paste is off by default; once on, a paste that asks for it repaints.
    preview.SelectionList() = {&a};
    EXPECT_FALSE(preview.InternalIsPasteAvailable());
    preview.InternalPaste();
    EXPECT_TRUE(gCalls.isEmpty());
    report.PreviewOptions()->Buttons |= PreviewButtonBit(pbPaste);
    preview.InternalPaste();
    EXPECT_EQ(gCalls, (QStringList{QStringLiteral("paste"), QStringLiteral("invalidate")}));
}

TEST_F(PreviewTest, SelectionKeepsTheInspectorListAndTheUpdatedFlag)
{
    TqnvSelectedObjectsList &sel = preview.SelectionList();
    // The selection keeps two lists: report objects go into both, while this font can only go into
    // the inspector's list.
    TqnvFont font; // a persistent object that is no report object
    sel.Add(&a);
    sel.Add(&font);
    sel.Add(&b);
    // Adding an object again changes neither list, so the order stays that of the first addition.
    sel.Add(&a); // already selected
    EXPECT_EQ(sel.Items(), (std::vector<TqnvComponent *>{&a, &b}));
    EXPECT_EQ(sel.InspSelectedObjects(), (std::vector<Persistent *>{&a, &font, &b}));
    EXPECT_TRUE(sel.IsSelected(&b));
    EXPECT_TRUE(sel.FUpdated);

    // Reset by hand, so that the next check sees only what the following call does to it.
    sel.FUpdated = false;
    sel.Remove(&a);
    EXPECT_FALSE(sel.IsSelected(&a));
    EXPECT_EQ(sel.InspSelectedObjects(), (std::vector<Persistent *>{&font, &b}));
    EXPECT_TRUE(sel.FUpdated);
    sel.FUpdated = false;
    sel.Remove(&a); // no longer selected: no change
    EXPECT_FALSE(sel.FUpdated);

    // The last one out empties the inspector list, the other kind of object too.
    sel.Remove(&b);
    EXPECT_TRUE(sel.empty());
    EXPECT_TRUE(sel.InspSelectedObjects().empty());

    sel = {&a, &b};
    // Empties only the inspector's list; the two objects stay selected.
    sel.ClearInspectorList();
    EXPECT_EQ(sel.size(), 2u);
    EXPECT_TRUE(sel.InspSelectedObjects().empty());
}

// A printable object knows it is selected (and so draws itself) while it is in the list; one
// freed while selected leaves the list, and a selection that takes it takes it from the other.
TEST_F(PreviewTest, PrintableObjectsKnowTheirSelectionAndLeaveItWhenFreed)
{
    TqnvSelectedObjectsList &sel = preview.SelectionList();
    // Held by pointer so that it can be freed in the middle of the test, while still selected.
    auto gone = std::make_unique<TqnvMemoView>();
    TqnvMemoView kept;
    sel.Add(gone.get());
    sel.Add(&kept);
    EXPECT_TRUE(gone->IsSelected());
    EXPECT_EQ(kept.SelectionList(), &sel);
    // The destructor takes the object out of both lists; otherwise they would keep a dangling
    // pointer.
    gone.reset();
    EXPECT_EQ(sel.Items(), (std::vector<TqnvComponent *>{&kept}));
    EXPECT_EQ(sel.InspSelectedObjects(), (std::vector<Persistent *>{&kept}));
    {
        // An object knows a single selection, so being taken into this one removes it from sel.
        TqnvSelectedObjectsList other{&kept};
        EXPECT_TRUE(sel.empty());
        EXPECT_EQ(kept.SelectionList(), &other);
    }
    // The other list has just been destroyed and has let go of the object, which does not return
    // to sel.
    EXPECT_FALSE(kept.IsSelected());
    sel.Add(&kept);
    sel.Remove(&kept);
    EXPECT_FALSE(kept.IsSelected());
}

} // namespace
