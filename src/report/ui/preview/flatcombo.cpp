/*
 * Draws a flat combo box over QComboBox and places its drop-down list itself. Mouse, focus, list
 * and enabled changes request a repaint, and paintEvent derives the colours from CurrentLook.
 * Button and list widths are held in pixels of FCurrentPPI, which DPIChanged rescales when
 * resizeEvent finds another density. Qt's own layout of the line edit is overridden by placeEdit,
 * which therefore has to run after the base handlers.
 */
#include "report/ui/preview/flatcombo.h"

#include "common/rounding.h"
#include "report/base/drawing.h"
#include "report/model/component.h"
#include "report/ui/preview/treepanel.h"

#include <QAbstractItemView>
#include <QEnterEvent>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>

namespace tarmin::report {

namespace {

constexpr int kButtonWidth96 = 11;
// The frame and its two inner rings: the edit part starts inside them.
constexpr int kInset = 3;
constexpr int kEditSpare = 8;
constexpr int kHotBlend = 30;
constexpr int kPressedBlend = 50;

QColor blended(const QColor &C1, const QColor &C2, int A) { return toQColor(Blend(fromQColor(C1), fromQColor(C2), A)); }

// A frame one pixel wide just inside R.
void frameRect(QPainter &P, const QRect &R, const QColor &Colour)
{
    P.setPen(Colour);
    P.setBrush(Qt::NoBrush);
    // A one-pixel pen paints one column and row beyond the rectangle's size, hence the -1 on both.
    P.drawRect(R.adjusted(0, 0, -1, -1));
}

} // namespace

TqnvListPlacement PlaceDropDownList(const QRect &Control, const QRect &Screen, int ListWidth, int ItemHeight, int ItemCount,
                                    int DropDownCount, int FontHeight)
{
    TqnvListPlacement placed;
    const int width = ListWidth > 0 ? ListWidth : Control.width();
    // An empty list or a DropDownCount of 0 still gets one row.
    const int rows = DropDownCount > 0 && ItemCount > 0 ? std::min(DropDownCount, ItemCount) : 1;
    const int height = ItemHeight * rows + 2;
    // The bottom the list would reach below the box's top edge.
    placed.Up = Control.top() + FontHeight + height + 6 > Screen.bottom() + 1;
    // With a box at top 700, font height 16 and eight rows of 16, the height is 130 and the reach
    // 852. On a screen 800 high the list goes up, to top 570.
    const int top = placed.Up ? Control.top() - height : Control.bottom() + 1;
    placed.Rect = QRect(Control.left(), top, width, height);
    return placed;
}

TqnvComboBox::TqnvComboBox(QWidget *Parent)
    : QComboBox(Parent), FButtonWidth(kButtonWidth96), FCurrentPPI(kScreenPPI)
{
    if (const QScreen *s = screen())
        FCurrentPPI = std::max(1, roundToInt(s->logicalDotsPerInch()));
    FButtonWidth = roundToInt(kButtonWidth96 * FCurrentPPI / double(kScreenPPI));
    // The line edit exists only once the box is editable; the code below and the other methods use
    // it unchecked, so the box must stay editable.
    setEditable(true);
    lineEdit()->setFrame(false);
    lineEdit()->installEventFilter(this);
    setMaxVisibleItems(FDropDownCount);
    setAttribute(Qt::WA_Hover);
    resize(100, height());
    QPalette p = palette();
    p.setColor(QPalette::Window, p.color(QPalette::Base));
    setPalette(p);
}

int TqnvComboBox::ListWidth() const { return FListWidth == 0 ? 0 : mulDiv(FListWidth, kScreenPPI, FCurrentPPI); }

// Takes a width at kScreenPPI and stores it in current pixels: at twice that density 200 becomes
// 400, and ListWidth gives 200 back. 0 means as wide as the box.
void TqnvComboBox::SetListWidth(int Value) { FListWidth = mulDiv(std::max(0, Value), FCurrentPPI, kScreenPPI); }

void TqnvComboBox::SetReadOnly(bool Value)
{
    FReadOnly = Value;
    lineEdit()->setReadOnly(Value);
}

void TqnvComboBox::SetDropDownCount(int Value)
{
    FDropDownCount = std::max(0, Value);
    // Qt is given at least 1, while FDropDownCount may stay 0.
    setMaxVisibleItems(std::max(1, FDropDownCount));
}

void TqnvComboBox::SetEditOffset(int Value)
{
    FEditOffset = std::max(0, Value);
    placeEdit();
    update();
}

// The order sets the precedence: disabled beats an open list, which beats hover or focus.
TqnvComboBox::Look TqnvComboBox::CurrentLook() const
{
    if (!isEnabled())
        return Look::Disabled;
    if (FListOpen)
        return Look::Pressed;
    if (FMouseInControl || lineEdit()->hasFocus())
        return Look::Hot;
    return Look::Normal;
}

QRect TqnvComboBox::ButtonRect() const
{
    // Both corners are inclusive, so the button is FButtonWidth + 2 wide and leaves the outer
    // frame free: width 100 and button 11 give columns 86 to 98.
    return QRect(QPoint(width() - FButtonWidth - 3, 1), QPoint(width() - 2, height() - 2));
}

// Returns 0 when the density should be left alone, which resizeEvent checks for.
int TqnvComboBox::windowPPI() const
{
    // While the window changes its density it tells the box itself.
    if (const auto *form = qobject_cast<const TqnvBaseForm *>(window()); form && form->CurrentFormPPI() > 0)
        return form->IsPPIChanging() ? 0 : form->CurrentFormPPI();
    const QScreen *s = screen();
    return s ? roundToInt(s->logicalDotsPerInch()) : 0;
}

void TqnvComboBox::placeEdit()
{
    // With width 100, button 11 and no offset the edit covers columns 3 to 83, short of the button
    // at 86.
    lineEdit()->setGeometry(FEditOffset + kInset, kInset, std::max(0, width() - FButtonWidth - FEditOffset - kEditSpare),
                            std::max(0, height() - 2 * kInset));
}

void TqnvComboBox::resizeEvent(QResizeEvent *Event)
{
    QComboBox::resizeEvent(Event);
    // The window's density is looked at again whenever the box changes size.
    if (const int ppi = windowPPI(); ppi > 0 && ppi != FCurrentPPI)
        DPIChanged(ppi);
    placeEdit();
}

void TqnvComboBox::showEvent(QShowEvent *Event)
{
    QComboBox::showEvent(Event);
    placeEdit();
}

void TqnvComboBox::changeEvent(QEvent *Event)
{
    QComboBox::changeEvent(Event);
    if (Event->type() == QEvent::FontChange || Event->type() == QEvent::StyleChange)
        placeEdit();
    if (Event->type() == QEvent::EnabledChange)
        update();
}

void TqnvComboBox::enterEvent(QEnterEvent *Event)
{
    QComboBox::enterEvent(Event);
    FMouseInControl = true;
    update();
}

void TqnvComboBox::leaveEvent(QEvent *Event)
{
    QComboBox::leaveEvent(Event);
    FMouseInControl = false;
    update();
}

bool TqnvComboBox::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == lineEdit() && (Event->type() == QEvent::FocusIn || Event->type() == QEvent::FocusOut))
        update();
    // Passes the event on, so the line edit still handles its focus change.
    return QComboBox::eventFilter(Watched, Event);
}

void TqnvComboBox::showPopup()
{
    // Qt opens the list first, since its container has to exist before it can be moved.
    QComboBox::showPopup();
    QWidget *container = view()->parentWidget();
    if (!container || !container->isWindow())
        return;
    // sizeHintForRow can answer -1, so the height is kept at 1 or more.
    const int itemHeight = count() > 0 ? std::max(1, view()->sizeHintForRow(0)) : fontMetrics().height();
    const QRect box(mapToGlobal(QPoint(0, 0)), size());
    const QScreen *s = screen();
    const QRect area = s ? s->availableGeometry() : QRect(QPoint(0, 0), QSize(1 << 20, 1 << 20));
    const TqnvListPlacement placed =
        PlaceDropDownList(box, area, FListWidth, itemHeight, count(), FDropDownCount, fontMetrics().height());
    // The list's own frame comes on top of the rows' height.
    const int frame = std::max(0, container->height() - view()->viewport()->height() - 2);
    FUpDropdown = placed.Up;
    // The frame is added on the side away from the box, so the list still touches it: going up
    // with frame 4, top 570 becomes 566 and the bottom stays.
    FListRect = placed.Rect.adjusted(0, placed.Up ? -frame : 0, 0, placed.Up ? 0 : frame);
    container->setGeometry(FListRect);
    FListOpen = true;
    update();
}

void TqnvComboBox::hidePopup()
{
    QComboBox::hidePopup();
    FListOpen = false;
    FListRect = QRect();
    update();
}

void TqnvComboBox::DPIChanged(int NewPPI)
{
    if (NewPPI <= 0 || NewPPI == FCurrentPPI)
        return;
    // The button is 11 pixels at 96 per inch whatever density it had before.
    FButtonWidth = mulDiv(kButtonWidth96, NewPPI, kScreenPPI);
    // Needs the old FCurrentPPI, so it comes before the assignment: 200 at 96 becomes 300 at 144.
    FListWidth = mulDiv(FListWidth, NewPPI, FCurrentPPI);
    FCurrentPPI = NewPPI;
    placeEdit();
    update();
}

void TqnvComboBox::paintEvent(QPaintEvent *Event)
{
    // The base handler is not called; everything visible on the box itself is painted here.
    Q_UNUSED(Event);
    QPainter p(this);
    const QPalette &pal = palette();
    const QColor window = pal.color(QPalette::Base);
    const QColor face = pal.color(QPalette::Button);
    const QColor highlight = pal.color(QPalette::Highlight);
    const QRect all = rect();
    const QRect button = ButtonRect();
    const Look look = CurrentLook();
    if (look == Look::Disabled) {
        p.fillRect(all, face);
        frameRect(p, all, pal.color(QPalette::Dark));
        DrawArrowTriangle(p, button, pal.color(QPalette::Disabled, QPalette::WindowText), false, true);
        return;
    }
    p.fillRect(all, window);
    if (FEditOffset > 0)
        p.fillRect(QRect(QPoint(kInset, kInset), QPoint(FEditOffset + kInset - 1, height() - kInset - 1)), window);
    // Covers the pressed look too, so an open list also gets the highlighted frame.
    const bool hot = look != Look::Normal;
    frameRect(p, all, hot ? highlight : face);
    frameRect(p, all.adjusted(1, 1, -1, -1), window);
    frameRect(p, all.adjusted(2, 2, -(FButtonWidth + 2), -2), window);
    const QColor fill = look == Look::Pressed ? blended(highlight, window, kPressedBlend)
                        : hot                 ? blended(highlight, window, kHotBlend)
                                              : face;
    // Painted after the rings, because the second one runs through the button's area.
    p.fillRect(button, fill);
    if (!hot)
        frameRect(p, button, window);
    p.setPen(hot ? highlight : window);
    p.drawLine(button.topLeft(), button.bottomLeft());
    const QColor arrow = look == Look::Pressed ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::ButtonText);
    // Shifted past the separator line on the button's left edge.
    DrawArrowTriangle(p, button.adjusted(1, 0, 0, 0), arrow, false, true);
}

} // namespace tarmin::report
