/*
 * Shows the state of long work in a small frameless window and takes the user's wish to stop.
 * Execute resets the state and shows the window; SetPosition and Tick then move the bar and let
 * waiting events run, so a click on Cancel gets through while the work holds the thread. The click
 * only sets a flag and closes the window: the work must ask Terminated and stop by itself.
 */
#include "report/ui/forms/progress.h"

#include "report/base/messagepump.h"
#include "report/base/resources.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace tarmin::report {
namespace {

// The label is 20 high: at 15 it ends at 35, just above the bar at 37; at 35 it takes the hidden
// bar's place.
constexpr int kLabelTopWithBar = 15;
constexpr int kLabelTopWithoutBar = 35;

} // namespace

TqnvProgress::TqnvProgress(QWidget *Parent) : TqnvBaseForm(Parent, Qt::FramelessWindowHint | Qt::Dialog)
{
    setFixedSize(271, 101);
    auto *panel = new QFrame(this);
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    panel->setGeometry(0, 0, 271, 101);
    LMessage = new QLabel(panel);
    LMessage->setObjectName(QStringLiteral("LMessage"));
    LMessage->setGeometry(16, 11, 237, 20);
    LMessage->setAlignment(Qt::AlignCenter);
    Bar = new QProgressBar(panel);
    Bar->setObjectName(QStringLiteral("Bar"));
    Bar->setGeometry(16, 37, 237, 17);
    Bar->setTextVisible(false);
    Bar->setRange(0, 100);
    Bar->setValue(0);
    CancelB = new QPushButton(panel);
    CancelB->setObjectName(QStringLiteral("CancelB"));
    CancelB->setGeometry(100, 64, 75, 25);
    connect(CancelB, &QPushButton::clicked, this, [this] { SetTerminated(true); });
    // The window that started the work waits, disabled, until the progress window goes.
    FActiveForm = QApplication::activeWindow();
    if (FActiveForm == this)
        FActiveForm = nullptr;
    if (FActiveForm)
        FActiveForm->setEnabled(false);
    AfterConstruction();
}

// Needed when the window is destroyed while showing, since the base destructors no longer reach
// this class's hideEvent.
TqnvProgress::~TqnvProgress() { enableActiveForm(); }

void TqnvProgress::UpdateResouces() { CancelB->setText(GlobalResources().Get(QStringLiteral("2"))); }

void TqnvProgress::enableActiveForm()
{
    if (FActiveForm)
        FActiveForm->setEnabled(true);
}

void TqnvProgress::Execute(int MaxValue, const QString &Msg, bool Canceled, bool Progress)
{
    FTerminated = false;
    CancelB->setVisible(Canceled);
    SetShowProgress(Progress);
    Bar->setRange(0, MaxValue);
    FPosition = 0;
    Bar->setValue(0);
    SetMessage(Msg);
    // Hiding after an earlier run enabled that window, so a repeated Execute has to disable it
    // again.
    if (FActiveForm)
        FActiveForm->setEnabled(false);
    show();
    place();
    ProcessPendingMessages();
}

void TqnvProgress::SetPosition(int Value)
{
    FPosition = Value;
    Bar->setValue(Value);
    raise();
    ProcessPendingMessages();
}

void TqnvProgress::Tick()
{
    // With a range of 0 to 3, three ticks give 1, 2 and 3 and a fourth does nothing. With a
    // maximum of 0 the position stays put.
    if (FPosition >= Bar->minimum() && FPosition < Bar->maximum())
        SetPosition(FPosition + 1);
}

void TqnvProgress::SetMessage(const QString &Value)
{
    FMessage = Value;
    LMessage->setText(Value);
    // Draws at once, without waiting for the event loop.
    LMessage->repaint();
}

void TqnvProgress::SetShowProgress(bool Value)
{
    FProgress = Value;
    Bar->setVisible(Value);
    LMessage->move(LMessage->x(), Value ? kLabelTopWithBar : kLabelTopWithoutBar);
}

void TqnvProgress::SetTerminated(bool Value)
{
    FTerminated = Value;
    // Closing hides the window, and hideEvent then enables the one that waits. False just clears
    // the flag and shows nothing.
    if (Value)
        close();
}

void TqnvProgress::hideEvent(QHideEvent *Event)
{
    enableActiveForm();
    TqnvBaseForm::hideEvent(Event);
}

// The borderless window is dragged by its client area.
void TqnvProgress::mousePressEvent(QMouseEvent *Event)
{
    if (Event->button() == Qt::LeftButton && windowHandle())
        windowHandle()->startSystemMove();
    TqnvBaseForm::mousePressEvent(Event);
}

void TqnvProgress::place()
{
    QRect area;
    // A single screen is used whole. With several, the window that waits decides, then the screen
    // of some other visible window, and at last the primary one.
    if (QGuiApplication::screens().size() < 2) {
        if (QScreen *s = QGuiApplication::primaryScreen())
            area = s->geometry();
    } else if (FActiveForm) {
        area = FActiveForm->frameGeometry();
    } else {
        QScreen *s = QGuiApplication::primaryScreen();
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != this && w->isVisible() && w->screen()) {
                s = w->screen();
                break;
            }
        if (s)
            area = s->availableGeometry();
    }
    // No screen leaves the rectangle invalid and the window where it is. On a 1920 by 1080 screen
    // at the origin the centre is (959, 539), less (135, 50) gives (824, 489).
    if (area.isValid())
        move(area.center() - QPoint(width() / 2, height() / 2));
}

} // namespace tarmin::report
