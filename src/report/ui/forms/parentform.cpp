/*
 * Keeps one hidden window for widgets that have no dialog to live in, and turns cursor numbers
 * into toolkit cursors. ParentForm and FreeParentForm share the window through a guarded static
 * pointer: the first makes it on demand, the second detaches its children and deletes it, after
 * which another ParentForm call would build a new one. ReportCursor tries the report's own numbers
 * first, then the table of standard shapes.
 */
#include "report/ui/forms/parentform.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <map>

namespace tarmin::report {

namespace {

constexpr int kCrHand = 150;
constexpr int kCrZoom = 151;
constexpr int kCrFormat = 152;
constexpr int kCursorSize = 32;

QPointer<QWidget> &parentForm()
{
    static QPointer<QWidget> form;
    return form;
}

// The standard cursor numbers of report properties and scripts.
const std::map<int, Qt::CursorShape> &standardShapes()
{
    static const std::map<int, Qt::CursorShape> shapes{
        {0, Qt::ArrowCursor},          {-1, Qt::BlankCursor},        {-2, Qt::ArrowCursor},      {-3, Qt::CrossCursor},
        {-4, Qt::IBeamCursor},         {-5, Qt::SizeAllCursor},      {-6, Qt::SizeBDiagCursor},  {-7, Qt::SizeVerCursor},
        {-8, Qt::SizeFDiagCursor},     {-9, Qt::SizeHorCursor},      {-10, Qt::UpArrowCursor},   {-11, Qt::WaitCursor},
        {-12, Qt::DragMoveCursor},     {-13, Qt::ForbiddenCursor},   {-14, Qt::SplitHCursor},    {-15, Qt::SplitVCursor},
        {-16, Qt::DragCopyCursor},     {-17, Qt::WaitCursor},        {-18, Qt::ForbiddenCursor}, {-19, Qt::BusyCursor},
        {-20, Qt::WhatsThisCursor},    {-21, Qt::PointingHandCursor}, {-22, Qt::SizeAllCursor}};
    return shapes;
}

QPixmap blankCursorImage()
{
    QPixmap image(kCursorSize, kCursorSize);
    // A new pixmap has undefined content, so it is cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    return image;
}

// A magnifying glass; the hot spot is the centre of the lens.
QCursor zoomCursor()
{
    QPixmap image = blankCursorImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The wide white strokes go first and the thinner black ones over them, leaving a light rim
    // that shows on dark ground. The handle starts at (18, 18), about 8.5 from the centre (12,
    // 12), just outside the lens of radius 8.
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.setPen(QPen(Qt::black, 2));
    p.drawEllipse(QPointF(12, 12), 8, 8);
    p.setPen(QPen(Qt::black, 3));
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
    p.end();
    return QCursor(image, 12, 12);
}

// A paint brush over an arrow's point: formats are copied where it points.
QCursor formatCursor()
{
    QPixmap image = blankCursorImage();
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({QPointF(1, 1), QPointF(1, 14), QPointF(4, 11), QPointF(7, 16), QPointF(9, 15), QPointF(6, 10), QPointF(10, 10)}));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(14, 8, 14, 6));
    p.drawRect(QRectF(20, 14, 2, 12));
    p.end();
    return QCursor(image, 1, 1);
}

} // namespace

QWidget *ParentForm()
{
    QPointer<QWidget> &form = parentForm();
    if (!form) {
        form = new QWidget(nullptr, Qt::Tool);
        form->setAttribute(Qt::WA_DontShowOnScreen);
        // Asking for the id creates the native window now instead of at a first show.
        form->winId();
    }
    return form;
}

void FreeParentForm()
{
    QPointer<QWidget> &form = parentForm();
    if (!form)
        return;
    // The controls belong to their dialog components, which free them; they only lose
    // their window here.
    for (;;) {
        // The list is fetched anew in each round, so no pointer to a child that went meanwhile is
        // used. Deeper widgets stay with their own parents.
        const QList<QWidget *> children = form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
        if (children.isEmpty())
            break;
        children.first()->setParent(nullptr);
    }
    delete form.data();
}

QCursor ReportCursor(int Id)
{
    switch (Id) {
    case kCrHand: return QCursor(Qt::OpenHandCursor);
    case kCrZoom: {
        // Painted once, on the first request, because a pixmap needs the application object to
        // exist; later calls get copies.
        static const QCursor zoom = zoomCursor();
        return zoom;
    }
    case kCrFormat: {
        static const QCursor format = formatCursor();
        return format;
    }
    default: break;
    }
    const auto shape = standardShapes().find(Id);
    return QCursor(shape == standardShapes().end() ? Qt::ArrowCursor : shape->second);
}

} // namespace tarmin::report
