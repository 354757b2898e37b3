/*
 * Implements the window that carries a report's dialog page, and two fixed dialogs, one asking for
 * a password and one about duplicate objects in inherited reports. The page window turns toolkit
 * events into calls on the dialog page, run inside guarded so that a script's exception ends in a
 * message box. Keys take a path of their own: eventFilter gives them to previewKey, where the page
 * may swallow or replace them before the target control sees them. CloseModal, closeEvent and
 * reject all ask FormCloseQuery first. The constructors call AfterConstruction last, as it sets
 * density and texts.
 */
#include "report/ui/forms/dialogforms.h"

#include "report/canvas/reportcolor.h"
#include "report/model/component.h"
#include "report/base/resources.h"
#include "common/exception.h"
#include "common/scopedvalue.h"
#include "common/ui/dialogs.h"
#include "script/forms/vp_iformsrtti.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>

namespace tarmin::report {
namespace {

// Every typed character of the password shows as "*".
class StarStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *ret) const override
    {
        // The toolkit reads this hint's number as the character code of the mask; other hints go
        // on to the proxied style.
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, ret);
    }
};

// The 32 x 32 picture of the conflict window, centred on the box's own colour.
class WarningBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        const QPixmap image = style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32);
        p.drawPixmap((width() - image.width()) / 2, (height() - image.height()) / 2, image);
    }
};

// A script's failure in a window event is shown, and the window goes on.
void guarded(const std::function<void()> &Work)
{
    // Only Exception and its subclasses are caught; any other type passes on to the caller.
    // Results the work stored before it failed stay as they are.
    try {
        Work();
    } catch (const Exception &e) {
        ErrorMessageBox(e.message());
    }
}

// The shift state of a key event as the scripts see it: a small set of shift, alt and ctrl.
int shiftState(Qt::KeyboardModifiers Modifiers)
{
    constexpr int kShift = 1, kAlt = 2, kCtrl = 4;
    // The bits add up, so Ctrl with Shift gives 5.
    int state = 0;
    if (Modifiers & Qt::ShiftModifier)
        state |= kShift;
    if (Modifiers & Qt::AltModifier)
        state |= kAlt;
    if (Modifiers & Qt::ControlModifier)
        state |= kCtrl;
    return state;
}

void mirrorForRightToLeft(QWidget *form)
{
    if (form->layoutDirection() != Qt::RightToLeft)
        return;
    // The distance to the left edge becomes the distance to the right one: in a form 252 wide, a
    // button at 88 with width 75 moves to 252 - 88 - 75 = 89. A second run would move everything
    // back.
    for (QWidget *w : form->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        w->move(form->width() - w->x() - w->width(), w->y());
}

QPushButton *button(QWidget *parent, const char *name, const QRect &at)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(at);
    return b;
}

} // namespace

QFont DialogFont(const TqnvFont &Font)
{
    QFont f(Font.Name());
    // Sized in points, where ToQFont uses pixels. The toolkit rejects a point size of 0 or less,
    // hence the lower bound.
    f.setPointSize(std::max(1, Font.Size()));
    f.setBold(Font.Style() & fsBold);
    f.setItalic(Font.Style() & fsItalic);
    f.setUnderline(Font.Style() & fsUnderline);
    f.setStrikeOut(Font.Style() & fsStrikeOut);
    return f;
}

QString FormText(int Id, const QString &Designed) { return FormText(QString::number(Id), Designed); }

QString FormText(const QString &Key, const QString &Designed)
{
    // Without a text in the packs the key itself shows, unless the window was designed
    // with a text of its own there: a prompt reading "5001" tells the user nothing.
    const QString text = GlobalResources().Get(Key);
    return text == Key && !Designed.isEmpty() ? Designed : text;
}

// ---- dialog page window ----

TqnvDialogForm::TqnvDialogForm(TqnvDialogPage *Page, bool ThreadSafe)
    : TqnvBaseForm(nullptr), FDialogPageControl(Page), FThreadSafe(ThreadSafe)
{
    setWindowTitle(QStringLiteral(" "));
    resize(116, 59);
    // FDialogPageControl must be set by now: this call runs UpdateFormPPI, which already passes
    // the density on to the page.
    AfterConstruction();
}

void TqnvDialogForm::UpdateFormPPI(int NewPPI)
{
    TqnvBaseForm::UpdateFormPPI(NewPPI);
    if (FDialogPageControl)
        FDialogPageControl->UpdateDialogPPI(NewPPI);
}

void TqnvDialogForm::SetColor(Color Value)
{
    // clNone means no colour of its own, so the window keeps its present palette.
    if (Value == clNone)
        return;
    QPalette p = palette();
    p.setColor(QPalette::Window, toQColor(Value));
    setPalette(p);
    setAutoFillBackground(true);
}

void TqnvDialogForm::SetFont(const TqnvFont &Font) { setFont(DialogFont(Font)); }

void TqnvDialogForm::Initialize(int Position, int WindowState)
{
    if (isVisible())
        hide();
    // Other positions leave the window where it is.
    if (Position == poScreenCenter || Position == poDesktopCenter || Position == poMainFormCenter || Position == poOwnerFormCenter) {
        // Both form-centred positions use the active window; when there is none, the primary
        // screen's available area takes its place.
        const QWidget *owner = Position == poMainFormCenter || Position == poOwnerFormCenter ? QApplication::activeWindow() : nullptr;
        const QScreen *screen = QGuiApplication::primaryScreen();
        const QRect area = owner ? owner->frameGeometry() : screen ? screen->availableGeometry() : QRect();
        // A window 116 wide on an area from 0 to 1919 lands at 959 - 58 = 901. Without a screen
        // the area is invalid and the window is not moved.
        if (area.isValid())
            move(area.center() - QPoint(width() / 2, height() / 2));
    }
    switch (WindowState) {
    case wsMaximized: setWindowState(Qt::WindowMaximized); break;
    case wsMinimized: setWindowState(Qt::WindowMinimized); break;
    default: setWindowState(Qt::WindowNoState);
    }
}

void TqnvDialogForm::SetBorderStyle(int Style)
{
    Qt::WindowFlags flags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    switch (Style) {
    case bsNone: flags = Qt::Dialog | Qt::FramelessWindowHint; break;
    case bsToolWindow:
    case bsSizeToolWin: flags = Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint; break;
    default: break;
    }
    // Changing the flags hides a window that is already visible; it then has to be shown again.
    setWindowFlags(flags);
    // Single and dialog borders cannot be dragged to another size.
    const bool fixed = Style == bsNone || Style == bsSingle || Style == bsDialog || Style == bsToolWindow;
    // Freezes the size the window has at this moment, so the wanted size must be set beforehand. A
    // sizable style lifts the limits again.
    if (fixed)
        setFixedSize(size());
    else
        setMinimumSize(0, 0), setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
}

// The toolkit answers 0 for a window closed without a result; the page reads that as cancel.
int TqnvDialogForm::ShowModal()
{
    setResult(0);
    const int result = execDialog(*this);
    return result == QDialog::Rejected ? kModalCancel : result;
}

bool TqnvDialogForm::CloseModal(int Result)
{
    // A window that is not showing counts as closed, and the page is not asked.
    if (!isVisible())
        return true;
    if (!FormCloseQuery())
        return false;
    // The question was asked above; done() does not go through reject(), which would ask it again.
    done(Result);
    return true;
}

bool TqnvDialogForm::event(QEvent *Event)
{
    // The page hears of the activation before the toolkit's own handling of the event.
    if (FDialogPageControl) {
        if (Event->type() == QEvent::WindowActivate)
            guarded([this] { FDialogPageControl->DoActivate(); });
        else if (Event->type() == QEvent::WindowDeactivate)
            guarded([this] { FDialogPageControl->DoDeactivate(); });
    }
    return TqnvBaseForm::event(Event);
}

bool TqnvDialogForm::eventFilter(QObject *Watched, QEvent *Event)
{
    const QEvent::Type type = Event->type();
    // The replacement key sent by previewKey has to pass untouched; otherwise the page would be
    // asked about its own answer and could replace it without end.
    if (FDialogPageControl && !FReplayingKey && (type == QEvent::KeyPress || type == QEvent::KeyRelease))
        return previewKey(Watched, static_cast<QKeyEvent *>(Event));
    return TqnvBaseForm::eventFilter(Watched, Event);
}

bool TqnvDialogForm::previewKey(QObject *Target, QKeyEvent *Event)
{
    const int code = script::vpVirtualKey(Event->key(), Event->modifiers());
    // The page's handlers change key, while code keeps the original for comparison.
    int key = code;
    const int shift = shiftState(Event->modifiers());
    bool swallowed = false;
    // A key the script set to 0 is swallowed; one without a code of its own goes on.
    guarded([&] {
        if (Event->type() == QEvent::KeyRelease) {
            FDialogPageControl->DoKeyUp(key, shift);
            swallowed = code != 0 && key == 0;
            return;
        }
        FDialogPageControl->DoKeyDown(key, shift);
        // A key swallowed on its way down does not get as far as DoKeyPress.
        if (code != 0 && key == 0) {
            swallowed = true;
            return;
        }
        // Keys such as the arrows carry no text, and longer text does not fit the single character
        // DoKeyPress takes.
        if (Event->text().size() != 1)
            return;
        const QChar typed = Event->text().at(0);
        QChar k = typed;
        FDialogPageControl->DoKeyPress(k);
        if (k == typed)
            return;
        // The original goes no further in either case. If "a" was turned into "b", a new event
        // with "b" follows; a null character sends nothing.
        swallowed = true;
        // The script typed another character instead.
        if (!k.isNull()) {
            // Only the text matters to the receiving control, so the event names no known key.
            QKeyEvent replaced(QEvent::KeyPress, Qt::Key_unknown, Event->modifiers(), QString(k));
            // sendEvent delivers before it returns, so the flag need only hold for this block.
            const ScopedValue<bool> replaying(FReplayingKey, true);
            QApplication::sendEvent(Target, &replaced);
        }
    });
    // True keeps the event from its target. When a handler fails before anything was swallowed,
    // this is still false and the key goes on as typed.
    return swallowed;
}

void TqnvDialogForm::closeEvent(QCloseEvent *Event)
{
    // A refused close must not reach the base class, which may save the preferences and hides the
    // window.
    if (FormCloseQuery())
        TqnvBaseForm::closeEvent(Event);
    else
        Event->ignore();
}

// Escape closes a dialog only through the page's close question.
void TqnvDialogForm::reject()
{
    if (FormCloseQuery())
        TqnvBaseForm::reject();
}

// Arrow and tab keys belong to the page's controls.
void TqnvDialogForm::keyPressEvent(QKeyEvent *Event)
{
    switch (Event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        Event->ignore();
        return;
    default:
        // Enter and Escape get the toolkit's dialog handling from here; Escape arrives in
        // reject().
        TqnvBaseForm::keyPressEvent(Event);
    }
}

void TqnvDialogForm::modified()
{
    if (OnModify)
        OnModify(this);
}

void TqnvDialogForm::mouseReleaseEvent(QMouseEvent *Event)
{
    TqnvBaseForm::mouseReleaseEvent(Event);
    modified();
    if (FDialogPageControl)
        guarded([this] { FDialogPageControl->DoClick(); });
}

void TqnvDialogForm::resizeEvent(QResizeEvent *Event)
{
    TqnvBaseForm::resizeEvent(Event);
    // Spontaneous events come from the window system, as when the user drags the border; sizes set
    // by the program do not count as a modification.
    if (Event->spontaneous())
        modified();
    // Sizes set while the window is hidden are not reported to the page.
    if (FDialogPageControl && isVisible())
        guarded([this] { FDialogPageControl->DoResize(); });
}

void TqnvDialogForm::showEvent(QShowEvent *Event)
{
    TqnvBaseForm::showEvent(Event);
    // Restoring a minimized window also sends a show event, but a spontaneous one, and the page is
    // not told again. The base class runs first, so preferences and density are settled before the
    // page's handler.
    if (FDialogPageControl && !Event->spontaneous())
        guarded([this] { FDialogPageControl->DoShow(); });
}

void TqnvDialogForm::hideEvent(QHideEvent *Event)
{
    TqnvBaseForm::hideEvent(Event);
    // Minimizing is likewise no hide as far as the page is concerned.
    if (FDialogPageControl && !Event->spontaneous())
        guarded([this] { FDialogPageControl->DoHide(); });
}

// ---- password window ----

TqnvPasswordForm::TqnvPasswordForm(QWidget *Parent) : TqnvBaseForm(Parent), FStarStyle(std::make_unique<StarStyle>())
{
    setFixedSize(252, 92);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 43, 48);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    PasswordL = new QLabel(this);
    PasswordL->setObjectName(QStringLiteral("PasswordL"));
    PasswordL->setGeometry(88, 8, 157, 16);
    PasswordE = new QLineEdit(this);
    PasswordE->setObjectName(QStringLiteral("PasswordE"));
    PasswordE->setGeometry(88, 28, 157, 21);
    // setStyle() takes no ownership. As a member, FStarStyle would go before the toolkit deletes
    // the child widgets, which is why the destructor removes the field by hand.
    PasswordE->setStyle(FStarStyle.get());
    PasswordE->setEchoMode(QLineEdit::Password);
    OkB = button(this, "OkB", QRect(88, 60, 75, 25));
    OkB->setDefault(true);
    CancelB = button(this, "CancelB", QRect(168, 60, 75, 25));
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    setTabOrder(PasswordE, OkB);
    setTabOrder(OkB, CancelB);
    PasswordE->setFocus();
    // Works on the final geometry, so it has to follow the last control placed.
    mirrorForRightToLeft(this);
    // UpdateResouces, called from here, writes to the label and the buttons, so they must all
    // exist.
    AfterConstruction();
}

// The edit field uses the style; it goes before the style does.
TqnvPasswordForm::~TqnvPasswordForm() { delete PasswordE; }

// The fallback texts show when the string table has none for the number; the conflict window uses
// the same numbers 1 and 2 for its buttons.
void TqnvPasswordForm::UpdateResouces()
{
    setWindowTitle(FormText(5000, QStringLiteral("Password")));
    PasswordL->setText(FormText(5001, QStringLiteral("Enter the password:")));
    OkB->setText(FormText(1, QStringLiteral("OK")));
    CancelB->setText(FormText(2, QStringLiteral("Cancel")));
}

// ---- inheritance conflict window ----

TqnvInheritErrorForm::TqnvInheritErrorForm(QWidget *Parent) : TqnvBaseForm(Parent)
{
    setFixedSize(256, 152);
    MessageL = new QLabel(this);
    MessageL->setObjectName(QStringLiteral("MessageL"));
    MessageL->setGeometry(60, 16, 185, 41);
    MessageL->setWordWrap(true);
    PaintBox1 = new WarningBox(this);
    PaintBox1->setObjectName(QStringLiteral("PaintBox1"));
    PaintBox1->setGeometry(12, 16, 32, 32);
    DeleteRB = new QRadioButton(this);
    DeleteRB->setObjectName(QStringLiteral("DeleteRB"));
    DeleteRB->setGeometry(12, 68, 232, 17);
    // Both radio buttons have the form as parent, so the toolkit lets one exclude the other;
    // checking this one from the start means there is a choice even if the user touches neither.
    DeleteRB->setChecked(true);
    RenameRB = new QRadioButton(this);
    RenameRB->setObjectName(QStringLiteral("RenameRB"));
    RenameRB->setGeometry(12, 88, 232, 17);
    OkB = button(this, "OkB", QRect(48, 120, 75, 25));
    OkB->setDefault(true);
    CancelB = button(this, "CancelB", QRect(128, 120, 75, 25));
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);
    // Placement, mirroring, then AfterConstruction: the same order as in the password window, for
    // the same reasons.
    mirrorForRightToLeft(this);
    AfterConstruction();
}

void TqnvInheritErrorForm::UpdateResouces()
{
    setWindowTitle(FormText(6000, QStringLiteral("Error")));
    OkB->setText(FormText(1, QStringLiteral("OK")));
    CancelB->setText(FormText(2, QStringLiteral("Cancel")));
    MessageL->setText(FormText(6001, QStringLiteral("Base and inherited reports have duplicate objects. What should we do?")));
    DeleteRB->setText(FormText(6002, QStringLiteral("Delete duplicates")));
    RenameRB->setText(FormText(6003, QStringLiteral("Rename duplicates")));
}

} // namespace tarmin::report
