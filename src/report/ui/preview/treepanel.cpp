/*
 * Runs a tree with a strip of tool buttons and a filter box beside it. Typing in the box sends the
 * text to the tree, which hides nodes that neither match nor have a matching descendant. A chevron
 * button painted in the tree's corner shows or hides the strip: the tree flips its state and
 * signals, and the panel applies that state to the strip. On a resize or a PPI change the panel
 * fits the filter box into the room the buttons leave, so the buttons must have their sizes first.
 */
#include "report/ui/preview/treepanel.h"

#include "common/rounding.h"
#include "report/base/drawing.h"

#include <QHBoxLayout>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tarmin::report {

namespace {
constexpr int kExpandButton96 = 16;
constexpr int kPPI96 = 96;
// A tool button is its image and this margin square; a drop-down one this much wider.
constexpr int kToolImage96 = 16;
// This margin and the drop-down extra are added unscaled: a button side is 24 at 96 PPI and 32 at
// 144.
constexpr int kToolMargin = 8;
constexpr int kDropDownExtra = 16;
} // namespace

// Mixes each channel with A as the share of C1: in percent below 100, in thousandths from 100 up.
// A = 50 on 255 and 0 gives (12750 + 50) / 100 = 128, while A = 100 means one tenth of C1, not all
// of it.
Color Blend(Color C1, Color C2, int A)
{
    const Color a = colorToRGB(C1);
    const Color b = colorToRGB(C2);
    const int base = A < 100 ? 100 : 1000;
    auto channel = [&](int shift) {
        const int c1 = (a >> shift) & 0xFF;
        const int c2 = (b >> shift) & 0xFF;
        return ((c1 * A + c2 * (base - A) + base / 2) / base) & 0xFF;
    };
    return Color(channel(0) | (channel(8) << 8) | (channel(16) << 16));
}

// Returns the filter box's width in pixels, or -1 when it does not fit and should be hidden. A
// third of the strip's height is kept free. With a panel of 250, buttons of 72 and a strip of 24,
// 250 - 72 - 8 leaves 170; a maximum of 150 cuts that to 150, a minimum of 200 gives -1. With
// qvaWidth the buttons and both limits are ignored.
int FilterPanelWidth(int PanelWidth, int ButtonsWidth, int StripHeight, TqnvFilterAlign Align, int MinWidth, int MaxWidth)
{
    if (Align == TqnvFilterAlign::qvaWidth)
        return PanelWidth - StripHeight / 3;
    const int free = PanelWidth - ButtonsWidth - StripHeight / 3;
    if (free > MaxWidth)
        return MaxWidth;
    if (free < MinWidth)
        return -1;
    return free;
}

TqnvFilterEdit::TqnvFilterEdit(QWidget *Parent)
    : TqnvDPIAwareBasePanel(Parent), FEdit(new QLineEdit(this)), FFilterColor(palette().color(QPalette::Base))
{
    FEdit->setFrame(false);
    QFont f = FEdit->font();
    f.setPointSize(8);
    FEdit->setFont(f);
    // The editor's focus changes arrive through eventFilter and drive the frame's highlight.
    FEdit->installEventFilter(this);
    setAttribute(Qt::WA_Hover);
    SetFilterColor(FFilterColor);
    connect(FEdit, &QLineEdit::textChanged, this, &TqnvFilterEdit::textChanged);
}

QString TqnvFilterEdit::text() const { return FEdit->text(); }
void TqnvFilterEdit::setText(const QString &Text) { FEdit->setText(Text); }
void TqnvFilterEdit::clear() { FEdit->clear(); }

double TqnvFilterEdit::scale() const { return GetScale(); }

// The editor is in no layout, so its geometry is set by hand here, on a resize and when the clear
// mark comes or goes.
void TqnvFilterEdit::UpdatePPI(int NewPPI, int OldPPI)
{
    Q_UNUSED(NewPPI);
    Q_UNUSED(OldPPI);
    FEdit->setGeometry(EditRect());
    update();
}

void TqnvFilterEdit::SetFilterColor(const QColor &Value)
{
    FFilterColor = Value;
    QPalette p = palette();
    p.setColor(QPalette::Window, Value);
    p.setColor(QPalette::Base, Value);
    setPalette(p);
    FEdit->setPalette(p);
    update();
}

void TqnvFilterEdit::SetBitmapActive(const QImage &Value)
{
    FBitmapActive = Value;
    update();
}

void TqnvFilterEdit::SetBitmapUnactive(const QImage &Value)
{
    FBitmapUnactive = Value;
    update();
}

// Leaves a square of the box's height at the right for the symbol and, while there is text,
// another at the left for the clear mark. At 150 by 24 the editor is 126 wide when empty and 102
// wide, starting at 24, with text.
QRect TqnvFilterEdit::EditRect() const
{
    const int a = roundToInt(2 * scale());
    const int h = height();
    return FClearBtnActive ? QRect(h, a, width() - 2 * h, h - 1) : QRect(1, a, width() - h, h - 1);
}

void TqnvFilterEdit::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    FEdit->setGeometry(EditRect());
}

void TqnvFilterEdit::textChanged(const QString &Text)
{
    const bool clearable = !Text.isEmpty();
    // The editor moves only when the text turns from empty to non-empty or back, but FilterChanged
    // goes out for each change.
    if (clearable != FClearBtnActive) {
        FClearBtnActive = clearable;
        FEdit->setGeometry(EditRect());
        update();
    }
    emit FilterChanged(Text);
}

void TqnvFilterEdit::setFrameActive(bool Value)
{
    if (Value == FFrameIsActive)
        return;
    FFrameIsActive = Value;
    update();
}

void TqnvFilterEdit::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const int w = width();
    const int h = height();
    p.fillRect(rect(), FFilterColor);
    if (FClearBtnActive) {
        const int a = roundToInt(4 * scale());
        // The halving and doubling keep the cross's span even: a height of 24 at scale 1 gives a
        // line from 4 to 20, and so does 25.
        const int e = a + 2 * ((h - 2 * a) / 2);
        p.setPen(QPen(Qt::black, std::max(1, roundToInt(scale()))));
        p.drawLine(a, a, e, e);
        p.drawLine(a, e, e, a);
    }
    const QImage &symbol = FFrameIsActive ? FBitmapActive : FBitmapUnactive;
    // Rounds an odd height down to even, 25 to 24.
    const int s = h & ~1;
    if (!symbol.isNull() && s > 1)
        p.drawImage(QRect(QPoint(w - s + 1, 1), QPoint(w, s - 1)), symbol);
    p.setPen(palette().color(FFrameIsActive ? QPalette::Highlight : QPalette::Base));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TqnvFilterEdit::enterEvent(QEnterEvent *Event)
{
    setFrameActive(true);
    QWidget::enterEvent(Event);
}

void TqnvFilterEdit::leaveEvent(QEvent *Event)
{
    // While the editor has focus the frame stays lit after the mouse leaves; losing focus then
    // turns it off.
    if (!FEdit->hasFocus())
        setFrameActive(false);
    QWidget::leaveEvent(Event);
}

void TqnvFilterEdit::mouseReleaseEvent(QMouseEvent *Event)
{
    const int x = Event->position().toPoint().x();
    // Over the clear mark.
    if (x > 1 && x < height())
        FEdit->clear();
    QWidget::mouseReleaseEvent(Event);
}

bool TqnvFilterEdit::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == FEdit) {
        if (Event->type() == QEvent::FocusIn)
            setFrameActive(true);
        else if (Event->type() == QEvent::FocusOut)
            setFrameActive(false);
    }
    return QWidget::eventFilter(Watched, Event);
}

TqnvTreeView::TqnvTreeView(QWidget *Parent) : QTreeWidget(Parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
}

bool TqnvTreeView::filterNode(QTreeWidgetItem *Node, const QString &Upper, const QString &Given)
{
    // Children first: a node stays when one of them does.
    bool childShown = false;
    // The recursive call must come first in the "or": the other way round, one shown child would
    // stop its later siblings from being visited and leave their old hidden state in place.
    for (int i = 0; i < Node->childCount(); ++i)
        childShown = filterNode(Node->child(i), Upper, Given) || childShown;
    // OnFilterCompare, if set, can add matches beyond the node's text and gets the filter as
    // typed, not upper-cased. An empty filter matches every node.
    bool match = Upper.isEmpty() || (OnFilterCompare && OnFilterCompare(Node, Given)) || Node->text(0).toUpper().contains(Upper);
    const bool shown = match || childShown;
    Node->setHidden(!shown);
    return shown;
}

void TqnvTreeView::Filter(const QString &aFilter)
{
    const QString upper = aFilter.toUpper();
    QTreeWidgetItem *selected = currentItem();
    for (int i = 0; i < topLevelItemCount(); ++i)
        filterNode(topLevelItem(i), upper, aFilter);
    FLastFilter = aFilter;
    // A negative level opens the whole tree so that deep matches are in view; otherwise just the
    // first top-level node is opened.
    if (FExpandLevel < 0)
        expandAll();
    else if (topLevelItemCount() > 0)
        topLevelItem(0)->setExpanded(true);
    // The node's own hidden flag is enough here, because filterNode keeps the ancestors of a shown
    // node shown.
    if (selected && !selected->isHidden())
        setCurrentItem(selected);
}

void TqnvTreeView::SetDrawExpandButton(bool Value)
{
    FDrawExpandButton = Value;
    viewport()->update();
}

void TqnvTreeView::SetExpandButtonState(bool Value)
{
    FExpandButtonState = Value;
    viewport()->update();
}

void TqnvTreeView::SetExpandButtonAlign(TqnvToolAlign Value)
{
    FExpandButtonAlign = Value;
    viewport()->update();
}

void TqnvTreeView::SetExpandButtonPPI(int PPI)
{
    FExpandButtonWidth = mulDiv(kExpandButton96, PPI, kPPI96);
    viewport()->update();
}

// The corners are inclusive, so a width of 16 covers 17 pixels: in a viewport 200 wide the top
// button spans x 180 to 196 and y 2 to 18.
QRect TqnvTreeView::ExpandButtonRect() const
{
    const int w = FExpandButtonWidth;
    const int cw = viewport()->width();
    const int ch = viewport()->height();
    if (FExpandButtonAlign == TqnvToolAlign::ftaTop)
        return QRect(QPoint(cw - w - 4, 2), QPoint(cw - 4, w + 2));
    return QRect(QPoint(cw - w - 4, ch - w - 2), QPoint(cw - 4, ch - 2));
}

void TqnvTreeView::paintEvent(QPaintEvent *Event)
{
    // The rows are painted first, so the button lies over them.
    QTreeWidget::paintEvent(Event);
    if (!FDrawExpandButton)
        return;
    QPainter p(viewport());
    const QRect r = ExpandButtonRect();
    p.fillRect(r, palette().color(QPalette::Base));
    const QColor colour = palette().color(FExpandButtonActive ? QPalette::WindowText : QPalette::Mid);
    // Chevrons towards where the strip goes: away from the tree while it shows.
    const bool up = FExpandButtonState == (FExpandButtonAlign == TqnvToolAlign::ftaTop);
    DrawChevrons(p, r, colour, 2, r.width() / 4, 2, up, true);
}

void TqnvTreeView::mouseMoveEvent(QMouseEvent *Event)
{
    const bool active = FDrawExpandButton && ExpandButtonRect().contains(Event->position().toPoint());
    // Repaints only when the pointer crosses the button's edge, not on each move.
    if (active != FExpandButtonActive) {
        FExpandButtonActive = active;
        viewport()->update(ExpandButtonRect().adjusted(-1, -1, 1, 1));
    }
    QTreeWidget::mouseMoveEvent(Event);
}

void TqnvTreeView::mousePressEvent(QMouseEvent *Event)
{
    if (FDrawExpandButton && ExpandButtonRect().contains(Event->position().toPoint())) {
        FExpandButtonActive = true;
        // The state flips before the signal because the receiver reads it back to decide whether
        // to show the strip. Returning early keeps the click from selecting the row underneath.
        SetExpandButtonState(!FExpandButtonState);
        emit ExpandButtonClick();
        return;
    }
    QTreeWidget::mousePressEvent(Event);
}

void TqnvTreeView::leaveEvent(QEvent *Event)
{
    if (FExpandButtonActive) {
        FExpandButtonActive = false;
        viewport()->update();
    }
    QTreeWidget::leaveEvent(Event);
}

// Does nothing to the nodes when no filter was applied, so the user's expanded and collapsed nodes
// stay as they are.
void TqnvTreeView::ResetFilter()
{
    if (!FLastFilter.isEmpty())
        Filter(QString());
    FLastFilter.clear();
}

TqnvToolPanel::TqnvToolPanel(QWidget *Parent) : TqnvDPIAwareBasePanel(Parent), FLayout(new QHBoxLayout(this))
{
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FLayout->addStretch(1);
}

// A Group of 0 or more makes the button checkable even when Check is false; a negative one means
// no group. Tag is kept as a property for listeners of BtnClick.
QToolButton *TqnvToolPanel::AddButton(const QIcon &Icon, const QString &HintText, int Tag, bool Check, int Group)
{
    auto *b = new QToolButton(this);
    b->setIcon(Icon);
    b->setAutoRaise(true);
    b->setCheckable(Check || Group >= 0);
    if (!HintText.isEmpty())
        b->setToolTip(HintText);
    b->setProperty("tag", Tag);
    b->setProperty("group", Group);
    sizeButton(b);
    // The index is the number of buttons so far, which places the new one after them and before
    // the stretch.
    FLayout->insertWidget(FButtons.size(), b);
    FButtons.append(b);
    // Unchecks the group's other buttons on press, so this is already done when BtnClick goes out.
    // Nothing keeps one button checked: clicking the checked one again leaves the group with none.
    connect(b, &QToolButton::pressed, this, [this, b, Group] {
        if (Group < 0)
            return;
        for (QToolButton *other : FButtons)
            if (other != b && other->property("group").toInt() == Group)
                other->setChecked(false);
    });
    connect(b, &QToolButton::clicked, this, [this, b] { emit BtnClick(b); });
    return b;
}

QToolButton *TqnvToolPanel::AddDropDownButton(const QIcon &Icon, const QString &HintText, int Tag, QMenu *Menu)
{
    QToolButton *b = AddButton(Icon, HintText, Tag);
    b->setMenu(Menu);
    b->setPopupMode(QToolButton::InstantPopup);
    // AddButton sized it before it had a menu; sizing again adds the arrow's room, 24 to 40 wide
    // at 96 PPI.
    sizeButton(b);
    return b;
}

int TqnvToolPanel::ButtonSide() const { return mulDiv(kToolImage96, CurrentPPI(), kPPI96) + kToolMargin; }

void TqnvToolPanel::sizeButton(QToolButton *Button) const
{
    const int side = ButtonSide();
    const int image = side - kToolMargin;
    Button->setIconSize(QSize(image, image));
    // Room for the arrow beside the square image.
    Button->setFixedSize(Button->menu() ? side + kDropDownExtra : side, side);
}

void TqnvToolPanel::UpdatePPI(int NewPPI, int OldPPI)
{
    Q_UNUSED(NewPPI);
    Q_UNUSED(OldPPI);
    for (QToolButton *b : FButtons)
        sizeButton(b);
}

// Counts the buttons whether or not they are visible.
int TqnvToolPanel::TotalButtonWidth() const
{
    int w = 0;
    for (const QToolButton *b : FButtons)
        w += b->width();
    return w;
}

// The filter box is a child of the strip, so the strip must be created first, and hiding the strip
// hides the box too.
TqnvTreePanel::TqnvTreePanel(QWidget *Parent)
    : TqnvDPIAwareBasePanel(Parent), FToolPanel(new TqnvToolPanel(this)), FFilter(new TqnvFilterEdit(FToolPanel)),
      FTreeView(new TqnvTreeView(this))
{
    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(0, 0, 0, 0);
    FLayout->setSpacing(0);
    FLayout->addWidget(FToolPanel);
    FLayout->addWidget(FTreeView, 1);
    FToolPanel->setFixedHeight(FToolPanel->ButtonSide());
    // Added after the strip's stretch, which pushes the box to the right end while buttons fill
    // the left.
    static_cast<QHBoxLayout *>(FToolPanel->layout())->addWidget(FFilter);
    connect(FFilter, &TqnvFilterEdit::FilterChanged, FTreeView, &TqnvTreeView::Filter);
    // Must agree with the strip, which starts out visible; from false, the first click would only
    // ask to show it again.
    FTreeView->SetExpandButtonState(true);
    connect(FTreeView, &TqnvTreeView::ExpandButtonClick, this, [this] { SetToolVisible(FTreeView->ExpandButtonState()); });
}

void TqnvTreePanel::SetToolPanelAlign(TqnvToolAlign Value)
{
    FToolPanelAlign = Value;
    FLayout->removeWidget(FToolPanel);
    // With the strip taken out the tree is the layout's only item, so 0 puts the strip above it
    // and 1 below.
    FLayout->insertWidget(Value == TqnvToolAlign::ftaTop ? 0 : 1, FToolPanel);
    FTreeView->SetExpandButtonAlign(Value);
}

// Leaves the filter text alone: the tree stays filtered while the strip is hidden.
void TqnvTreePanel::SetToolVisible(bool Value)
{
    FToolPanel->setVisible(Value);
    FTreeView->SetExpandButtonState(Value);
}

void TqnvTreePanel::SetToolImageList(const QList<QImage> &Images)
{
    FToolImages = Images;
    drawFilterSymbols();
}

void TqnvTreePanel::SetFilterActiveImageIndex(int Index)
{
    FFilterActiveIndex = Index;
    drawFilterSymbols();
}

void TqnvTreePanel::SetFilterUnactiveImageIndex(int Index)
{
    FFilterUnactiveIndex = Index;
    drawFilterSymbols();
}

void TqnvTreePanel::SetFilterColor(const QColor &Value)
{
    // The colour has to be set first, since drawFilterSymbols reads it back from the filter box.
    FFilter->SetFilterColor(Value);
    drawFilterSymbols();
}

// The symbols are made with the filter colour, so a change of images, index or colour has to
// rebuild them.
void TqnvTreePanel::drawFilterSymbols()
{
    // Without images the symbols stay empty; an index outside the list leaves the colour alone.
    auto symbol = [this](int Index) {
        QImage bitmap;
        if (!FToolImages.isEmpty() && Index >= 0)
            ImageListItemToBitmap(FToolImages, bitmap, Index, FFilter->FilterColor());
        return bitmap;
    };
    FFilter->SetBitmapActive(symbol(FFilterActiveIndex));
    FFilter->SetBitmapUnactive(symbol(FFilterUnactiveIndex));
}

void TqnvTreePanel::resizeEvent(QResizeEvent *Event)
{
    QWidget::resizeEvent(Event);
    layoutFilter();
}

void TqnvTreePanel::UpdatePPI(int NewPPI, int OldPPI)
{
    // The strip's buttons first: the filter box takes the room they leave.
    FToolPanel->ScaleForPPI(NewPPI);
    FFilter->ScaleForPPI(NewPPI);
    FToolPanel->setFixedHeight(FToolPanel->ButtonSide());
    // Both limits are rescaled from their current values, so 100 going from 96 to 144 PPI becomes
    // 150. Button sizes are instead worked out afresh from their 96 PPI size.
    FileterMinWidth = mulDiv(FileterMinWidth, NewPPI, OldPPI);
    FileterMaxWidth = mulDiv(FileterMaxWidth, NewPPI, OldPPI);
    FTreeView->SetExpandButtonPPI(NewPPI);
    // Called directly because a PPI change need not resize the panel.
    layoutFilter();
}

void TqnvTreePanel::layoutFilter()
{
    const int w = FilterPanelWidth(width(), FToolPanel->TotalButtonWidth(), FToolPanel->height(), FilterAlign, FileterMinWidth,
                                   FileterMaxWidth);
    // Besides the -1 for too little room, a very narrow panel with qvaWidth can give zero or less,
    // which hides the box as well.
    FFilter->setVisible(w > 0);
    if (w > 0)
        FFilter->setFixedWidth(w);
}

} // namespace tarmin::report
