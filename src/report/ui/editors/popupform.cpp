/*
 * Runs a frameless pop-up window through to its own deletion. Losing activation notes the time and
 * closes it, and a close without a result schedules the deletion, so OnDestroy then runs from the
 * destructor after the close has returned. When the window is resizable, a press on its right or
 * bottom edge starts a drag that the moves follow and the release ends.
 */
#include "report/ui/editors/popupform.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLayout>
#include <QMouseEvent>

namespace tarmin::report {

namespace {

constexpr int kEdge = 4;

QElapsedTimer &Clock()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock;
}

qint64 gLastCloseTick = 0;

} // namespace

TqnvPopupForm::TqnvPopupForm(QWidget *Parent)
    : TqnvBaseForm(Parent, Qt::Popup | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setAttribute(Qt::WA_DeleteOnClose, false);
    AfterConstruction();
}

TqnvPopupForm::~TqnvPopupForm()
{
    if (OnDestroy)
        OnDestroy();
}

qint64 TqnvPopupForm::LastCloseTick() { return gLastCloseTick; }

TqnvPopupForm::HitArea TqnvPopupForm::HitTest(QPoint Pos) const
{
    if (!FResizable)
        return htClient;
    // In a window 200 wide, x from 196 up counts as the right edge.
    const bool right = Pos.x() >= width() - kEdge;
    const bool bottom = Pos.y() >= height() - kEdge;
    if (right && bottom)
        return htBottomRight;
    if (right)
        return htRight;
    return bottom ? htBottom : htClient;
}

void TqnvPopupForm::SetResizable(bool Value)
{
    FResizable = Value;
    if (layout())
        layout()->invalidate();
    updateGeometry();
}

void TqnvPopupForm::changeEvent(QEvent *Event)
{
    TqnvBaseForm::changeEvent(Event);
    if (Event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) {
        // The clock starts at its first use, so the first reading can be 0; the added 1 keeps it
        // apart from the 0 that means no pop-up has closed yet.
        gLastCloseTick = Clock().elapsed() + 1;
        close();
    }
}

void TqnvPopupForm::closeEvent(QCloseEvent *Event)
{
    TqnvBaseForm::closeEvent(Event);
    // Deletion is deferred because the window is still handling its own close event. One closed
    // with a result stays alive.
    if (Event->isAccepted() && result() == 0)
        deleteLater();
}

void TqnvPopupForm::mousePressEvent(QMouseEvent *Event)
{
    FDragging = HitTest(Event->position().toPoint());
    FDragFrom = Event->globalPosition().toPoint();
    FSizeFrom = size();
    TqnvBaseForm::mousePressEvent(Event);
}

void TqnvPopupForm::mouseMoveEvent(QMouseEvent *Event)
{
    if (FDragging == htClient) {
        switch (HitTest(Event->position().toPoint())) {
        case htRight: setCursor(Qt::SizeHorCursor); break;
        case htBottom: setCursor(Qt::SizeVerCursor); break;
        case htBottomRight: setCursor(Qt::SizeFDiagCursor); break;
        case htClient: unsetCursor(); break;
        }
        TqnvBaseForm::mouseMoveEvent(Event);
        return;
    }
    const QPoint d = Event->globalPosition().toPoint() - FDragFrom;
    // Each move starts from the size at the press, so overshooting the minimum does not add up: a
    // width of 200 dragged 250 to the left gives 8, and back at 100 to the left it is 100.
    QSize s = FSizeFrom;
    if (FDragging != htBottom)
        s.setWidth(std::max(kEdge * 2, FSizeFrom.width() + d.x()));
    if (FDragging != htRight)
        s.setHeight(std::max(kEdge * 2, FSizeFrom.height() + d.y()));
    resize(s);
}

void TqnvPopupForm::mouseReleaseEvent(QMouseEvent *Event)
{
    FDragging = htClient;
    TqnvBaseForm::mouseReleaseEvent(Event);
}

} // namespace tarmin::report
