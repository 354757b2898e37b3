// The memo text box, the pop-up window, the data-field and band editors and the registrations.
#include "report/ui/editors/choiceeditors.h"
#include "report/ui/editors/editorsinit.h"
#include "report/ui/editors/memoeditor.h"
#include "report/ui/editors/popupform.h"
#include "report/ui/host/quietpreview.h"
#include "report/model/datasets.h"
#include "report/model/reportinit.h"
#include "report/model/band.h"
#include "report/model/memoview.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// sendEvent delivers the event before it returns, so a test can check the outcome on the next line
// without running an event loop. The event stays owned by this function, which is why it can live
// on the stack.
void Press(QWidget *W, int Key, Qt::KeyboardModifiers Mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, Key, Mods);
    QApplication::sendEvent(W, &press);
}

// Shared setup for the tests of the memo text box. The editor holds the address of both the host
// and the memo, so it is declared after them: members are destroyed in reverse order, and the
// editor goes first.
class MemoEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        memo.SetBounds(10, 20, 100, 30);
        memo.SetText(QStringLiteral("abc\r\n"));
        memo.SetEditable(ferAllowInPreview);
        editor.SetComponent(&memo);
        params.EventSender = esPreview;
        // Each end of an edit becomes one string of three flags: sender is the memo, refresh,
        // modified. "1 0 0" is an edit of this memo that ended without a change, "1 1 1" one that
        // was stored. The length of the list shows how often the callback ran.
        params.OnFinish = [this](Object *Sender, bool Refresh, bool Modified) {
            calls << QStringLiteral("%1 %2 %3").arg(Sender == &memo).arg(Refresh).arg(Modified);
        };
    }
    QPlainTextEdit *Box() const { return editor.InPlaceMemo(); }
    // Releases the left button over the memo and tells whether the box is open. There may be no
    // box yet, and a finished edit leaves a hidden one behind, so both are checked. isHidden is
    // used because the host is never shown: isVisible would be false for an open box too.
    bool Open(TqnvShiftState Shift = ssAlt)
    {
        editor.DoMouseUp(5, 5, mbLeft, Shift, params);
        return Box() && !Box()->isHidden();
    }

    QWidget host;
    TqnvMemoView memo;
    TqnvInPlaceMemoEditor editor{&TqnvMemoView::staticClassInfo(), &host};
    TqnvInteractiveEventsParams params;
    QStringList calls;
};

TEST(MemoEditorText, OneFinalLineBreakGoes)
{
    struct Case {
        const char *memo;
        const char *box;
    };
    // Only one break is taken off the end, be it CR LF or a lone LF; the breaks that remain become
    // LF. So "x\r\n\r\n" loses its last pair and shows as "x\n", which keeps the blank line the
    // user sees.
    const Case cases[] = {{"abc\r\n", "abc"}, {"abc\n", "abc"}, {"a\r\nb\r\n", "a\nb"}, {"x\r\n\r\n", "x\n"},
                          {"plain", "plain"}, {"", ""}};
    for (const Case &c : cases)
        EXPECT_EQ(TextForBox(QString::fromUtf8(c.memo)), QString::fromUtf8(c.box)) << c.memo;
    // The way back turns LF into CR LF and does not restore the final break that was taken off.
    EXPECT_EQ(TextFromBox(QStringLiteral("a\nb")), QStringLiteral("a\r\nb"));
}

TEST_F(MemoEditorTest, OpensOnlyWithHighlightingAndTheRightToEdit)
{
    EXPECT_FALSE(Open(0)); // the preview adds Alt only while editable objects are highlighted
    memo.SetEditable(0);
    EXPECT_FALSE(Open());
    params.EditMode = dtText; // the text tool opens it whatever the rights
    EXPECT_TRUE(Open(0));
    EXPECT_EQ(Box()->toPlainText(), QStringLiteral("abc"));
    // The whole text is selected on opening, so the first typed character replaces it. The later
    // tests rely on this when they insert text without selecting anything first.
    EXPECT_EQ(Box()->textCursor().selectedText(), QStringLiteral("abc"));
    EXPECT_EQ(Box()->frameShape(), QFrame::NoFrame);
    EXPECT_EQ(Box()->parentWidget(), &host);
}

TEST_F(MemoEditorTest, TheBoxCoversTheMemoAtTheZoom)
{
    // The offset is rounded to whole pixels, 5.4 to 5 and 7.6 to 8. A QRect built from two points
    // includes both, so the far edges 166 and 76 give last pixels 165 + 5 = 170 and 75 + 8 = 83.
    editor.SetOffset(5.4, 7.6, 1.5);
    memo.Font()->SetHeight(-13);
    ASSERT_TRUE(Open());
    // (10, 20)..(110, 50) at 1.5 is (15, 30)..(166, 76) with the extra pixel, moved by (5, 8).
    EXPECT_EQ(Box()->geometry(), QRect(QPoint(20, 38), QPoint(170, 83)));
    EXPECT_EQ(Box()->font().pixelSize(), 20); // 13 x 1.5, ties to even
}

TEST_F(MemoEditorTest, EscDropsTheTextCtrlEnterAndLeavingKeepIt)
{
    ASSERT_TRUE(Open());
    Box()->insertPlainText(QStringLiteral("typed"));
    Press(Box(), Qt::Key_Escape);
    EXPECT_TRUE(Box()->isHidden());
    EXPECT_EQ(memo.Text(), QStringLiteral("abc\r\n"));
    // Dropping the text still reports the end of the edit, but with neither refresh nor modified
    // set.
    EXPECT_EQ(calls, QStringList{QStringLiteral("1 0 0")});
    EXPECT_FALSE(editor.EditInPlaceDone()); // finished already: no second call
    EXPECT_EQ(calls.size(), 1);

    calls.clear();
    ASSERT_TRUE(Open());
    TqnvInteractiveEventsParams wheel;
    EXPECT_TRUE(editor.DoMouseWheel(0, 120, {}, wheel)); // eaten while open
    Box()->insertPlainText(QStringLiteral("one\ntwo"));
    Press(Box(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(memo.Text(), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("1 1 1")});
    EXPECT_TRUE(editor.Edited());
    // Once the box is closed the wheel is no longer taken, so the caller is free to scroll.
    EXPECT_FALSE(editor.DoMouseWheel(0, 120, {}, wheel));

    calls.clear();
    ASSERT_TRUE(Open());
    Box()->insertPlainText(QStringLiteral("left"));
    // The focus loss is sent by hand, since no real focus moves in a host that is not shown.
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QApplication::sendEvent(Box(), &out);
    EXPECT_EQ(memo.Text(), QStringLiteral("left"));
    EXPECT_EQ(calls, QStringList{QStringLiteral("1 1 1")});

    // Leaving the object finishes its edit and asks for a repaint.
    ASSERT_TRUE(Open());
    Box()->insertPlainText(QStringLiteral("last"));
    TqnvInteractiveEventsParams done;
    // The repaint request comes back in the record passed to this call, so a fresh one is used to
    // keep earlier flags out of the check.
    editor.FinalizeUI(done);
    EXPECT_TRUE(done.Refresh);
    EXPECT_EQ(memo.Text(), QStringLiteral("last"));
}

TEST(PopupForm, EdgesResizeOnlyWhenResizable)
{
    TqnvPopupForm form;
    form.resize(100, 50);
    EXPECT_EQ(form.HitTest({98, 48}), TqnvPopupForm::htClient);
    form.SetResizable(true);
    struct Case {
        QPoint at;
        TqnvPopupForm::HitArea area;
    };
    // The resize border is 4 pixels wide. On the 100 x 50 form it starts at x = 96 on the right
    // and y = 46 at the bottom, so 95 is still client area, and a point within both borders is the
    // corner.
    const Case cases[] = {{{95, 10}, TqnvPopupForm::htClient}, {{96, 10}, TqnvPopupForm::htRight},
                          {{10, 46}, TqnvPopupForm::htBottom}, {{99, 49}, TqnvPopupForm::htBottomRight}};
    for (const Case &c : cases)
        EXPECT_EQ(form.HitTest(c.at), c.area) << c.at.x() << "," << c.at.y();
}

class FieldsDataSet : public TqnvDataSet {
public:
    void GetFieldList(QStringList &List) override { List = {QStringLiteral("F1"), QStringLiteral("F2")}; }
};

// Nodes of a data tree as a host would offer them.
class Tree : public IqnvDataTreeSource {
public:
    std::vector<TqnvDataNode> SelectedNodes() const override { return selected; }
    // A negative index turns into a huge size_t, so at() throws for it just as for one past the
    // end.
    TqnvDataNode Node(int Index) const override { return all.at(size_t(Index)); }
    std::vector<TqnvDataNode> all, selected;
};

TEST(DataFieldEditor, ListsTheBandsFieldsAndTakesDroppedOnes)
{
    InitReportObject();
    QWidget host;
    auto *band = new TqnvMasterData;
    FieldsDataSet data;
    band->SetDataSet(&data);
    auto *memo = new TqnvMemoView;
    memo->SetParent(band);
    memo->SetBounds(0, 0, 100, 20);
    memo->SetDataField(QStringLiteral("F2"));
    TqnvInPlaceDataFiledEditor editor(nullptr, &host);
    editor.SetComponent(memo);
    TqnvInteractiveEventsParams p;
    editor.InitializeUI(p);
    // The memo was given no data set itself: the editor reaches this one through the band that is
    // the memo's parent.
    EXPECT_EQ(editor.DataSet(), &data);
    EXPECT_EQ(editor.ButtonSize(), 16);

    // A press on the drop-down button opens the list with the current field chosen.
    memo->Drawn().FX = 0, memo->Drawn().FY = 0, memo->Drawn().FX1 = 100, memo->Drawn().FY1 = 20;
    // A finish with a change adds 10 and one without adds 1, so a final value of 10 means exactly
    // one finish, and that one with a change.
    int finished = 0;
    p.OnFinish = [&](Object *, bool, bool Modified) { finished += Modified ? 10 : 1; };
    EXPECT_FALSE(editor.DoMouseDown(10, 5, mbLeft, 0, p)); // beside the button
    // The memo is drawn from 0 to 100 and the button is 16 wide at its right end, so x = 95 hits
    // it and x = 10 does not.
    ASSERT_TRUE(editor.DoMouseDown(95, 5, mbLeft, 0, p));
    ASSERT_NE(editor.ListBox(), nullptr);
    EXPECT_EQ(editor.ListBox()->count(), 2);
    EXPECT_EQ(editor.ListBox()->currentRow(), 1);
    EXPECT_TRUE(editor.Locked());
    editor.ItemClick(0);
    EXPECT_EQ(memo->DataField(), QStringLiteral("F1"));
    // The lock lasts until the list is really deleted. That deletion is deferred, and with no
    // event loop running here it has to be flushed by hand before the lock is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(editor.Locked());
    EXPECT_EQ(finished, 10);

    // Two fields dropped on a memo: references in the order F2, F1.
    Tree tree;
    tree.selected = {{QStringLiteral("F1"), QStringLiteral("Data"), &data, false, 1},
                     {QStringLiteral("F2"), QStringLiteral("Data"), &data, false, 2}};
    bool accept = false;
    EXPECT_TRUE(editor.DoCustomDragOver(static_cast<TqnvDragSource *>(&tree), 1, 1, dsDragMove, accept, p));
    EXPECT_TRUE(accept);
    EXPECT_TRUE(editor.DoCustomDragDrop(static_cast<TqnvDragSource *>(&tree), 1, 1, p));
    EXPECT_EQ(memo->Text(), QStringLiteral("[Data.\"F2\"][Data.\"F1\"]"));
    // Field references in the text replace the single field binding, so the F1 picked from the
    // list above is cleared.
    EXPECT_TRUE(memo->DataField().isEmpty());
    EXPECT_TRUE(p.Modified);

    // One node sets the data field instead.
    tree.selected.resize(1);
    // The previous drop left the data field empty, so the F1 found afterwards can only come from
    // this drop.
    EXPECT_TRUE(editor.DoCustomDragDrop(static_cast<TqnvDragSource *>(&tree), 1, 1, p));
    EXPECT_EQ(memo->DataField(), QStringLiteral("F1"));
    // The editor outlives the band, so it lets go of the memo, a child of that band, before the
    // band is deleted.
    editor.SetComponent(nullptr);
    delete band;
}

TEST(BandEditor, AcceptsDropsOnItsCaptionStrip)
{
    TqnvMasterData band;
    band.SetBounds(0, 100, 200, 40);
    band.SetBandDesignHeader(16);
    TqnvInPlaceBandEditor editor;
    editor.SetComponent(&band);
    editor.SetOffset(0, 0, 1);
    Tree tree;
    TqnvInteractiveEventsParams p;
    struct Case {
        int x, y;
        bool accepted;
    };
    // The band's top is at 100 and its caption is 16 high, so the strip runs from y = 84 up to the
    // band: 84 is accepted, 83 is above it and 101 is in the band's body. The left edge x = 0 does
    // not count. The tree holds no nodes, so the position alone decides.
    const Case cases[] = {{100, 90, true}, {100, 84, true}, {100, 83, false}, {0, 90, false}, {100, 101, false}};
    for (const Case &c : cases) {
        bool accept = false;
        editor.DoCustomDragOver(static_cast<TqnvDragSource *>(&tree), c.x, c.y, dsDragMove, accept, p);
        EXPECT_EQ(accept, c.accepted) << c.x << "," << c.y;
        EXPECT_EQ(editor.DragMark(), c.accepted);
    }
    p.Refresh = false;
    editor.FinalizeUI(p);
    EXPECT_FALSE(editor.DragMark());
}

TEST(InPlaceEditors, RegisteredPerObjectClassAndVisibility)
{
    RegisterInPlaceEditors();
    RegisterInPlaceEditors(); // once only
    TqnvComponentEditorsClasses &r = GlobalComponentEditors();
    struct Case {
        const char *cls;
        int preview, designer;
    };
    // For each class the designer has one editor more than the preview. Registering twice must not
    // raise these counts.
    const Case cases[] = {{"TqnvMemoView", 3, 4}, {"TqnvPictureView", 2, 3}, {"TqnvMasterData", 0, 1}};
    auto preview = r.CreateEditorsInstances(evPreview, nullptr);
    auto designer = r.CreateEditorsInstances(evDesigner, nullptr);
    for (const Case &c : cases) {
        // A class with no editors for a view may have no entry in the list. The negative index
        // then counts as zero editors and is not used for a lookup.
        const int pi = preview->IndexOf(QLatin1String(c.cls)), di = designer->IndexOf(QLatin1String(c.cls));
        EXPECT_EQ(pi < 0 ? 0 : preview->Editors(pi)->Count(), c.preview) << c.cls;
        EXPECT_EQ(di < 0 ? 0 : designer->Editors(di)->Count(), c.designer) << c.cls;
    }
    TqnvMemoView memo;
    TqnvComponentEditorsManager *m = FindComponentEditors(preview.get(), &memo);
    ASSERT_NE(m, nullptr);
    EXPECT_NE(dynamic_cast<TqnvInPlaceMemoEditor *>(m->Editor(0)), nullptr);
    // The registry is shared by the whole process, so the classes are taken out again for the
    // tests that follow. A list created after this has no manager for a memo.
    UnregisterInPlaceEditors();
    auto after = r.CreateEditorsInstances(evDesigner, nullptr);
    EXPECT_EQ(FindComponentEditors(after.get(), &memo), nullptr);
}

// A preview that records what its objects' edits store.
class StoringPreview : public test::QuietPreview {
public:
    // Keeps the names of changed objects only; an edit that ends without a change leaves no entry.
    void DoContentChanged(Object *Sender, bool, bool Modified) override
    {
        if (Modified)
            stored << dynamic_cast<TqnvComponent *>(Sender)->name();
    }
    QStringList stored;
};

// The memo's own mouse routines reach its class's editors in the preview's list: entering
// attaches them, a release with Alt opens the box where the memo is drawn, the wheel is the
// box's while it is open, and the edit is stored through the preview. An object the preview may
// not edit takes no event at all.
TEST(ObjectEvents, AClickOnAHighlightedMemoOpensItsBoxAndTheEditIsStored)
{
    RegisterInPlaceEditors();
    QWidget workspace;
    workspace.resize(600, 400);
    StoringPreview preview;
    preview.SetInPlaceEditorsList(GlobalComponentEditors().CreateEditorsInstances(evPreview, &workspace));
    TqnvComponent page;
    auto *memo = new TqnvMemoView;
    memo->SetName(QStringLiteral("Memo1"));
    memo->SetParent(&page);
    memo->SetBounds(10, 10, 100, 20);
    memo->SetText(QStringLiteral("old"));
    TqnvInteractiveEventsParams params;
    // The preview fills in its defaults first; the offset and scale are set afterwards so that
    // those defaults cannot replace them.
    preview.SetDefaultEventParams(params);
    params.OffsetX = 50;
    params.OffsetY = 30;
    params.Scale = 2;
    // (60, 20) on the page is (120, 40) from the printable origin at zoom 2.
    memo->MouseEnter(nullptr, params);
    EXPECT_TRUE(memo->MouseInView());
    EXPECT_FALSE(memo->MouseUp(120, 40, mbLeft, ssAlt, params));
    EXPECT_EQ(memo->ComponentEditors(), nullptr); // not editable in the preview: untouched
    EXPECT_EQ(workspace.findChild<QPlainTextEdit *>(QStringLiteral("TUnicodeMemo")), nullptr);

    memo->SetEditable(ferAllowInPreview);
    memo->MouseUp(120, 40, mbLeft, ssAlt, params);
    EXPECT_NE(memo->ComponentEditors(), nullptr);
    auto *box = workspace.findChild<QPlainTextEdit *>(QStringLiteral("TUnicodeMemo"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isHidden());
    // The memo's corner (10, 10) at zoom 2 is (20, 20), and the offset (50, 30) moves it to (70,
    // 50) in the workspace.
    EXPECT_EQ(box->geometry().topLeft(), QPoint(70, 50));
    // The wheel's point is in workspace pixels: the release point (120, 40) plus the offset (50,
    // 30).
    EXPECT_TRUE(memo->MouseWheel(0, 120, {170, 70}, params));
    box->selectAll();
    box->insertPlainText(QStringLiteral("new"));
    // This is the keypad's Enter, which must end the edit as Return does.
    Press(box, Qt::Key_Enter, Qt::ControlModifier);
    EXPECT_EQ(memo->Text(), QStringLiteral("new"));
    EXPECT_EQ(preview.stored, QStringList{QStringLiteral("Memo1")});
    memo->MouseLeave(-1, -1, nullptr, params);
    EXPECT_FALSE(memo->MouseInView());
    // The list going frees its editors: the memo no longer reaches them.
    preview.SetInPlaceEditorsList(nullptr);
    EXPECT_EQ(memo->ComponentEditors(), nullptr);
    UnregisterInPlaceEditors();
}

} // namespace
