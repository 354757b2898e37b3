// Controls and forms built by scripts: event properties run script procedures with the
// arguments of their signatures, and var parameters reach the control.
#include "bind_support.h"
#include "script/vp_ievents.h"
#include "support/fakes.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// Handlers are assigned by procedure name, as strings. They leave what they received in global
// variables, which the test reads after each event. The script ends without freeing F, so the form
// and its controls stay alive for the test to operate.
const char *const formScript = R"(var F: TForm; B: TButton; E: TEdit;
  Clicks, Btn, DownX, DownY: Integer;
procedure ButtonClick(Sender: TObject);
begin
  Clicks := Clicks + 1;
  E.Text := 'clicked ' + TButton(Sender).Caption;
end;
procedure EditDown(Sender: TObject; Button: TMouseButton; Shift: TShiftState; X, Y: Integer);
begin
  Btn := Button;
  DownX := X;
  DownY := Y;
end;
procedure EditKey(Sender: TObject; var Key: Char);
begin
  if Key = 'a' then Key := 'A';
  if Key = 'x' then Key := '';
end;
begin
  F := TForm.Create(nil);
  F.Caption := 'Script form';
  E := TEdit.Create(F);
  E.Parent := F;
  E.Text := 'before';
  B := TButton.Create(F);
  B.Parent := F;
  B.Caption := 'Go';
  B.SetBounds(10, 40, 75, 25);
  B.OnClick := 'ButtonClick';
  E.OnMouseDown := 'EditDown';
  E.OnKeyPress := 'EditKey';
  F.Show;
end.
)";

// The script has finished by the time the test acts. Each step drives the Qt widget behind a
// script control and then looks at what the script procedure changed.
TEST(BindForms, ButtonClickRunsTheProcedureAndChangesTheEdit)
{
    auto r = runBound(QString::fromUtf8(formScript));
    ASSERT_EQ(r->error, QString());
    auto *form = r->object<TvpForm>("F");
    auto *button = r->object<TvpControl>("B");
    auto *edit = r->object<TvpControl>("E");
    // Stops the test before a null is dereferenced if a variable holds no object of the expected
    // class.
    ASSERT_TRUE(form && button && edit);
    EXPECT_TRUE(form->widget()->isVisible());
    // Setting Parent in the script must make the button a Qt child of the form, or its bounds
    // would not be relative to the form.
    EXPECT_EQ(button->widget()->parentWidget(), form->widget());
    EXPECT_EQ(button->widget()->geometry(), QRect(10, 40, 75, 25));
    auto *lineEdit = qobject_cast<QLineEdit *>(edit->widget());
    ASSERT_TRUE(lineEdit);
    EXPECT_EQ(lineEdit->text(), QStringLiteral("before"));

    // Reads a script global by name. The result of Find is used unchecked, so the name has to be
    // declared in the script.
    auto var = [&](const char *name) { return r->script->Find(QLatin1String(name))->GetValue().toInt(); };
    // click() runs the handler before it returns, so the edit can be checked at once. "Go" comes
    // from the caption of the Sender that the handler receives.
    qobject_cast<QPushButton *>(button->widget())->click();
    EXPECT_EQ(lineEdit->text(), QStringLiteral("clicked Go"));
    qobject_cast<QPushButton *>(button->widget())->click();
    // The second click writes the same text as the first, so the counter is what shows that both
    // ran.
    EXPECT_EQ(var("Clicks"), 2);

    // The right button is 1; X and Y as the control got them.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(7, 5), lineEdit->mapToGlobal(QPointF(7, 5)), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    // sendEvent delivers directly, without an event loop, so the handler has run when it returns.
    QCoreApplication::sendEvent(lineEdit, &press);
    EXPECT_EQ(var("Btn"), 1);
    EXPECT_EQ(var("DownX"), 7);
    EXPECT_EQ(var("DownY"), 5);

    // A key-press handler's character goes back to the control; an empty one swallows the key.
    lineEdit->clear();
    for (const char *c : {"a", "b", "x"}) {
        // The key code is counted from 'a', so 'x' gives Key_A + 23, which is Key_X. The handler
        // compares with the text, which carries the lower-case letter.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (c[0] - 'a'), Qt::NoModifier, QLatin1String(c));
        QCoreApplication::sendEvent(lineEdit, &key);
    }
    // 'a' was turned into 'A', 'b' passed unchanged and 'x' was emptied, which leaves "Ab".
    EXPECT_EQ(lineEdit->text(), QStringLiteral("Ab"));
}

// setBounds asks OnCanResize, and queryClose asks OnCloseQuery and OnClose. What the procedures
// write into their var parameters must come back and decide the outcome.
TEST(BindForms, VarParametersOfCloseAndResizeEventsReachTheHost)
{
    auto r = runBound(QStringLiteral(R"(var F: TForm; Allow: Boolean; Act: Integer;
procedure Query(Sender: TObject; var CanClose: Boolean);
begin
  CanClose := Allow;
end;
procedure Closing(Sender: TObject; var Action: TCloseAction);
begin
  Action := Act;
end;
procedure Sizing(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);
begin
  NewWidth := 200;
  Resize := NewHeight < 500;
end;
procedure Untouched(Sender: TObject; var NewWidth, NewHeight: Integer; var Resize: Boolean);
begin
end;
begin
  F := TForm.Create(nil);
  F.OnCloseQuery := 'Query';
  F.OnClose := 'Closing';
  F.OnCanResize := 'Sizing';
  F.SetBounds(0, 0, 300, 150);
  Allow := False;
end.
)"));
    ASSERT_EQ(r->error, QString());
    auto *form = r->object<TvpForm>("F");
    ASSERT_TRUE(form);
    // The script asked for 300 by 150. Sizing changed the width to 200 and allowed it, because 150
    // is below 500.
    EXPECT_EQ(form->widget()->size(), QSize(200, 150));
    // A height of 600 makes Sizing answer Resize := False, so the whole request is dropped,
    // including the new height.
    form->setBounds(0, 0, 300, 600);
    EXPECT_EQ(form->widget()->size(), QSize(200, 150)) << "Resize false keeps the old size";

    // Changes a global of the finished script, so the same handlers can answer differently without
    // another run.
    auto set = [&](const char *name, const TvpValue &v) { r->script->Find(QLatin1String(name))->SetValue(v); };
    // Allow is still False from the script, so Query refuses.
    EXPECT_FALSE(form->queryClose());
    set("Allow", TvpValue(true));
    set("Act", TvpValue(0)); // caNone
    // Query now agrees, but the action caNone from Closing also keeps the form open. Both handlers
    // have to consent.
    EXPECT_FALSE(form->queryClose());
    set("Act", TvpValue(1)); // caHide
    // With closing allowed and the action caHide, nothing holds the form any longer.
    EXPECT_TRUE(form->queryClose());

    // A handler that changes nothing leaves the host's values.
    std::vector<QVariant> args{QVariant::fromValue<Object *>(form), 320, 240, true};
    // Drops the script's Sizing handler from the form first, so that Untouched is the one to
    // answer.
    form->FEvents.erase(QStringLiteral("OnCanResize"));
    // Does by hand what the script statement F.OnCanResize := 'Untouched' would do. The helper
    // must know the form, by its handle, and the program that holds the procedure before SetValue
    // gives it the name.
    auto *helper = r->script->FindClass(QStringLiteral("TForm"))->Find(QStringLiteral("OnCanResize"), false);
    helper->FParentValue = TvpValue(int(form->handle()));
    helper->FProgram = r->script.get();
    helper->SetValue(TvpValue(QStringLiteral("Untouched")));
    // args is in signature order: sender, width, height, resize. fire writes var parameters back
    // into it, so a handler that assigns nothing must leave 320, 240 and true.
    form->fire("OnCanResize", args);
    EXPECT_EQ(args[1].toInt(), 320);
    EXPECT_EQ(args[2].toInt(), 240);
    EXPECT_TRUE(args[3].toBool());
}

TEST(BindForms, ConstantsAndTheApplicationObject)
{
    auto r = runBound(QStringLiteral(R"(begin
  Print(clBtnFace);
  Print(clRed);
  Print(crSize = crSizeAll);
  Print(mrNo);
  Print(VK_F12);
  Print(Application.ExeName);
end.
)"));
    ASSERT_EQ(r->error, QString());
    // Guards the indexing below: one printed line for each Print.
    ASSERT_EQ(r->out.size(), 6);
    // System colours have the top byte 0xFF, so 0xFF00000F read as a signed 32-bit number is
    // -16777201.
    EXPECT_EQ(r->out[0], QStringLiteral("-16777201"));
    // Red sits in the lowest byte, so pure red is 255.
    EXPECT_EQ(r->out[1], QStringLiteral("255"));
    // crSize is a second name for crSizeAll.
    EXPECT_EQ(r->out[2], TvpValue(true).toString());
    EXPECT_EQ(r->out[3], QStringLiteral("7"));
    EXPECT_EQ(r->out[4], QStringLiteral("123"));
    // The folder differs between builds, so just the program name at the end of the path is
    // compared.
    EXPECT_TRUE(r->out[5].endsWith(QStringLiteral("/test_script_bind"))) << r->out[5].toStdString();

    // Every event member, inherited ones included, is served by the adapter of its signature.
    const struct {
        const char *cls, *event;
        TvpEventClass adapter;
    } events[] = {{"TButton", "OnKeyPress", &TvpKeyPressEvent}, {"TForm", "OnClose", &TvpCloseEvent},
                  {"TForm", "OnCloseQuery", &TvpCloseQueryEvent}, {"TEdit", "OnMouseDown", &TvpMouseEvent},
                  {"TComboBox", "OnChange", &TvpNotifyEvent}, {"TLabel", "OnCanResize", &TvpCanResizeEvent}};
    for (const auto &e : events) {
        // The cast gives null for a member that is not an event, and the assertion then names the
        // class and the event.
        auto *h = dynamic_cast<TvpEventHelper *>(r->script->FindClass(QLatin1String(e.cls))->Find(QLatin1String(e.event), false));
        ASSERT_TRUE(h) << e.cls << "." << e.event;
        EXPECT_EQ(h->FEvent, e.adapter) << e.cls << "." << e.event;
    }
}

// The script itself ends cleanly. The division fails later, inside a click, when runBound has
// already returned, so the error has to reach the user through the message service and not through
// r->error.
TEST(BindForms, ErrorInAnEventHandlerIsShownAndTheWindowGoesOn)
{
    tarmin::test::RecordingMessages messages;
    auto r = runBound(QStringLiteral(R"(var F: TForm; B: TButton; Zero, N: Integer;
procedure Fail(Sender: TObject);
begin
  N := 1 div Zero;
end;
begin
  F := TForm.Create(nil);
  B := TButton.Create(F);
  B.Parent := F;
  B.OnClick := 'Fail';
end.
)"));
    ASSERT_EQ(r->error, QString());
    // Zero is not assigned in the script and starts as 0, so this click divides by zero. The error
    // must not escape through click().
    qobject_cast<QPushButton *>(r->object<TvpControl>("B")->widget())->click();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_TRUE(messages.shown[0].text.contains(QStringLiteral("Division by zero"))) << messages.shown[0].text.toStdString();
}

TEST(BindForms, ModalFormReturnsTheModalResultOfItsButton)
{
    // The dialog hook presses the button as a user would.
    const DialogHook previous = setDialogHook([](QDialog &d) {
        // ShowModal hands the form's dialog to the hook, which presses its button instead of
        // waiting for a user.
        for (QPushButton *b : d.findChildren<QPushButton *>())
            b->click();
        // The script prints 6, the value of mrYes, so the result comes from the button's
        // ModalResult and not from this 0.
        return 0;
    });
    auto run = runBound(QStringLiteral(R"(var F: TForm; B: TButton; R: Integer;
begin
  F := TForm.Create(nil);
  B := TButton.Create(F);
  B.Parent := F;
  B.ModalResult := mrYes;
  R := F.ShowModal;
  Print(R);
  F.Free;
end.
)"));
    // Put back before the checks, so that a failed one cannot leave this hook in place.
    setDialogHook(previous);
    EXPECT_EQ(run->error, QString());
    EXPECT_EQ(run->out, QStringList{QStringLiteral("6")});
}

// A modal form given its result by the script closes as a user would close it: its
// OnCloseQuery may keep it open (it then has no result yet), and its OnClose runs once it closes.
TEST(BindForms, AModalResultClosesTheFormThroughItsCloseHandlers)
{
    const DialogHook previous = setDialogHook([](QDialog &d) {
        for (QPushButton *b : d.findChildren<QPushButton *>()) {
            // Two clicks, because the script's Query refuses the first attempt to close and allows
            // the second.
            b->click();
            b->click();
        }
        return 0;
    });
    auto run = runBound(QStringLiteral(R"(var F: TForm; B: TButton; Asked, Closed: Integer;
procedure Query(Sender: TObject; var CanClose: Boolean);
begin
  Asked := Asked + 1;
  CanClose := Asked > 1;
  Print('asked ' + IntToStr(Asked) + ', result ' + IntToStr(F.ModalResult));
end;
procedure Closing(Sender: TObject; var Action: TCloseAction);
begin
  Closed := Closed + 1;
end;
procedure Click(Sender: TObject);
begin
  F.ModalResult := mrOk;
  Print('after ' + IntToStr(F.ModalResult));
end;
begin
  F := TForm.Create(nil);
  F.OnCloseQuery := 'Query';
  F.OnClose := 'Closing';
  B := TButton.Create(F);
  B.Parent := F;
  B.OnClick := 'Click';
  Print(F.ShowModal);
  Print(Closed);
  F.Free;
end.
)"));
    setDialogHook(previous);
    EXPECT_EQ(run->error, QString());
    // Assigning ModalResult asks Query at once, so "asked" comes before "after". The first click
    // sets 1, is refused and falls back to 0. The second sets 1, is allowed and stays at 1. The
    // last two lines are ShowModal's result, mrOk, and the single run of Closing.
    EXPECT_EQ(run->out, (QStringList{QStringLiteral("asked 1, result 1"), QStringLiteral("after 0"), QStringLiteral("asked 2, result 1"),
                                     QStringLiteral("after 1"), QStringLiteral("1"), QStringLiteral("1")}));
}

} // namespace

namespace {

// Items, selection and text are first set by the script and read back. Then the memo is changed
// from the Qt side and read by the script.
TEST(BindForms, ListsOfControlsFollowTheirItems)
{
    auto r = runBound(QStringLiteral(R"(var F: TForm; L: TListBox; C: TComboBox; M: TMemo;
  Index, Count, Picked: Integer; Sel: Boolean; Line: string;
procedure Report;
begin
  Print(M.Lines.Count);
  Print(M.Lines[1]);
end;
begin
  F := TForm.Create(nil);
  L := TListBox.Create(F);
  L.Parent := F;
  L.MultiSelect := True;
  L.Items.Add('one');
  L.Items.Add('two');
  L.Items.Add('three');
  L.ItemIndex := 1;
  L.Selected[2] := True;
  Index := L.ItemIndex;
  Count := L.SelCount;
  Sel := L.Selected[0];
  C := TComboBox.Create(F);
  C.Parent := F;
  C.Style := csDropDownList;
  C.Items.CommaText := 'red,green,blue';
  C.ItemIndex := 2;
  Picked := C.ItemIndex;
  M := TMemo.Create(F);
  M.Parent := F;
  M.Lines.Add('first');
  M.Lines.Add('second');
  Line := M.Text;
end.
)"));
    ASSERT_EQ(r->error, QString());
    auto var = [&](const char *name) { return r->script->Find(QLatin1String(name))->GetValue(); };
    // Selecting item 2 as well does not move ItemIndex away from 1, as the list allows several
    // selections.
    EXPECT_EQ(var("Index").toInt(), 1);
    // Item 1 was selected through ItemIndex and item 2 through Selected, which makes two.
    EXPECT_EQ(var("Count").toInt(), 2);
    EXPECT_FALSE(var("Sel").toBool());
    EXPECT_EQ(var("Picked").toInt(), 2);
    // Text joins the lines with CR LF and adds no line end after the last one.
    EXPECT_EQ(var("Line").toString(), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(r->object<TvpControl>("C")->text(), QStringLiteral("blue"));

    // What the user types into the memo is what the script reads from its lines.
    auto *memo = qobject_cast<QPlainTextEdit *>(r->object<TvpControl>("M")->widget());
    memo->setPlainText(QStringLiteral("typed\nby hand"));
    // Runs a single procedure of the finished script. The main block prints nothing, so r->out
    // holds just what Report prints; Lines[1] is the second line, as the index starts at 0.
    r->script->CallFunction(QStringLiteral("Report"), TvpValue::null(), true);
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("2"), QStringLiteral("by hand")}));
}

// The clear pen leaves the rectangle without an outline, so what is seen is the brush colour.
TEST(BindForms, PaintHandlerDrawsOnTheFormsCanvas)
{
    auto r = runBound(QStringLiteral(R"(var F: TForm;
procedure Paint(Sender: TObject);
begin
  F.Canvas.Brush.Color := clRed;
  F.Canvas.Pen.Style := psClear;
  F.Canvas.Rectangle(0, 0, 50, 50);
end;
begin
  F := TForm.Create(nil);
  F.SetBounds(0, 0, 100, 80);
  F.Color := clWhite;
  F.OnPaint := 'Paint';
end.
)"));
    ASSERT_EQ(r->error, QString());
    // grab() renders the widget and so triggers the paint handler, although the script does not
    // show the form.
    const QImage shot = r->object<TvpForm>("F")->widget()->grab().toImage();
    // The point lies inside the 50 by 50 rectangle. The mask drops the alpha byte, which leaves
    // 0xRRGGBB.
    EXPECT_EQ(shot.pixelColor(10, 10).rgb() & 0xFFFFFF, 0xFF0000u);
    // Outside the rectangle the form's own colour, clWhite, must remain.
    EXPECT_EQ(shot.pixelColor(80, 60).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

// A handler need not have the number of parameters its event passes: OnShow meets a procedure with
// one too many, OnClose one with too few.
TEST(BindForms, HandlersWithOtherParameterCounts)
{
    auto r = runBound(QStringLiteral(R"(var F: TForm; Seen: TObject; Second, Closed: Integer;
procedure TwoParams(Sender: TObject; Extra: Integer);
begin
  Seen := Sender;
  Second := Extra;
end;
procedure OnlySender(Sender: TObject);
begin
  Closed := 1;
end;
begin
  F := TForm.Create(nil);
  F.OnShow := 'TwoParams';
  F.OnClose := 'OnlySender';
  TwoParams(nil, 42);
end.
)"));
    ASSERT_EQ(r->error, QString());
    auto *form = r->object<TvpForm>("F");
    auto var = [&](const char *name) { return r->script->Find(QLatin1String(name))->GetValue().toInt(); };
    // A notify handler with two parameters gets the sender in the first; the second keeps
    // its value.
    form->fire("OnShow");
    // An object variable holds the object's handle as a number. The script's own call set Seen to
    // nil, so this value must come from the event.
    EXPECT_EQ(var("Seen"), form->handle());
    // 42 was left by the script's call TwoParams(nil, 42).
    EXPECT_EQ(var("Second"), 42);
    // A close handler without the Action parameter leaves the host's action: the form hides.
    EXPECT_TRUE(form->queryClose());
    EXPECT_EQ(var("Closed"), 1);
}

} // namespace

namespace {

TEST(BindForms, KeyDownSeesVirtualKeysAndShiftState)
{
    auto r = runBound(QStringLiteral(R"(var F: TForm; E: TEdit; LastKey, LastShift: Integer;
procedure Down(Sender: TObject; var Key: Word; Shift: TShiftState);
begin
  LastKey := Key;
  LastShift := Shift;
end;
begin
  F := TForm.Create(nil);
  E := TEdit.Create(F);
  E.Parent := F;
  E.OnKeyDown := 'Down';
end.
)"));
    ASSERT_EQ(r->error, QString());
    QWidget *edit = r->object<TvpControl>("E")->widget();
    auto var = [&](const char *name) { return r->script->Find(QLatin1String(name))->GetValue().toInt(); };
    // Sent without text, as F2 types no character; the handler must get its key from the key code.
    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::ShiftModifier | Qt::ControlModifier);
    QCoreApplication::sendEvent(edit, &f2);
    // The script sees the platform's virtual key, where F2 is 113, and not Qt's key number.
    EXPECT_EQ(var("LastKey"), 113);
    // Shift state is a set in bits: Shift is 1 and Ctrl is 4.
    EXPECT_EQ(var("LastShift"), 1 | 4);
    QKeyEvent q(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier, QStringLiteral("q"));
    QCoreApplication::sendEvent(edit, &q);
    // A letter key arrives as the code of its capital, even though the text typed is a small 'q'.
    EXPECT_EQ(var("LastKey"), int('Q'));
    // The handler leaves Key unchanged, so the character still reaches the edit.
    EXPECT_EQ(qobject_cast<QLineEdit *>(edit)->text(), QStringLiteral("q"));
}

} // namespace
