/*
 * Binds report views to data fields, either from a drop-down list or by dropping nodes of a data
 * tree on them. The choice base owns the popup's life: a press on the button creates the form and
 * list, the derived editor supplies button size, bounds and rows, and the form's OnDestroy
 * callback ends the edit. FLocked is true while the popup is open, and FModified carries a pick
 * over to that callback. The band editor accepts drops on its caption strip and passes each node
 * on to the matching child objects, through the editors registered for them.
 */
#include "report/ui/editors/choiceeditors.h"

#include "common/rounding.h"
#include "report/canvas/canvas.h"
#include "report/base/resources.h"
#include "report/ui/editors/popupform.h"
#include "report/model/datasets.h"
#include "report/model/band.h"
#include "report/model/memoview.h"

#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace tarmin::report {

namespace {

constexpr Color kDragFrameColor = 8421504;
constexpr int kDragMarkImage = 111;
constexpr int kBandDragMarkImage = 112;
constexpr int kFieldImage = 54;
constexpr int kItemHeight = 16;
constexpr int kPopupWidth = 140;
constexpr int kPopupHeight = 162;

// Main-button images are not carried by this program unless a strip was given; without one
// the marks are drawn without their picture.
const QImage *MainButtonImage(int Index)
{
    // Runs while painting, so an exception from the resources counts as "no picture", like an
    // index past the end of the strip. Only the upper end is checked: Index must not be negative.
    try {
        const QList<QImage> &images = GlobalResources().MainButtonImages();
        return Index < images.size() ? &images.at(Index) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

void DrawImage(Canvas &C, int X, int Y, int Index)
{
    if (const QImage *image = MainButtonImage(Index))
        C.stretchDraw({X, Y, X + image->width(), Y + image->height()}, *image);
}

void DashedFrame(Canvas &C, const Rect &R)
{
    Pen pen;
    pen.color = kDragFrameColor;
    pen.style = PenStyle::Dash;
    C.setPen(pen);
    // The clear brush keeps the component's content visible inside the frame.
    C.setBrush({clWhite, BrushStyle::Clear});
    C.rectangle(R);
}

// The cast from void * is unchecked, so the pointer must have been stored as a TqnvDragSource *; a
// pointer to a derived class may have another address. The callers then find the real kind of
// source with dynamic_cast.
TqnvDragSource *DragSourceOf(void *Source) { return static_cast<TqnvDragSource *>(Source); }

// Paints list rows through the editor.
class ChoiceDelegate : public QStyledItemDelegate {
public:
    ChoiceDelegate(TqnvInPlaceBaseChoiceEditor *Editor, QObject *Parent) : QStyledItemDelegate(Parent), FEditor(Editor) {}
    void paint(QPainter *Painter, const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        // The highlight comes first because DrawListItem adds just the picture and text on top of
        // it.
        if (Option.state & QStyle::State_Selected)
            Painter->fillRect(Option.rect, Option.palette.highlight());
        FEditor->DrawListItem(*Painter, Option.rect, Index.row());
    }
    QSize sizeHint(const QStyleOptionViewItem &Option, const QModelIndex &Index) const override
    {
        return {QStyledItemDelegate::sizeHint(Option, Index).width(), kItemHeight};
    }

private:
    // Not owned. The delegate belongs to the list, which goes with the popup form, and the
    // editor's destructor deletes that form.
    TqnvInPlaceBaseChoiceEditor *FEditor;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// The choice base

TqnvInPlaceBaseChoiceEditor::~TqnvInPlaceBaseChoiceEditor()
{
    // The callback is cleared before the delete; otherwise the dying form would call
    // PopupDestroyed and finish an edit on a half-destroyed editor.
    if (FPopupForm) {
        FPopupForm->OnDestroy = nullptr;
        delete FPopupForm.data();
    }
}

TRect TqnvInPlaceBaseChoiceEditor::GetActiveRect() const
{
    if (FPopUpRect.isEmpty())
        return {};
    // QRect's right() and bottom() name the last pixel inside, while the result ends one past it:
    // a popup 140 wide at 0 has right() 139 and yields 140.
    return {FPopUpRect.left(), FPopUpRect.top(), FPopUpRect.right() + 1, FPopUpRect.bottom() + 1};
}

void TqnvInPlaceBaseChoiceEditor::UpdateRect()
{
    const TqnvComponent *c = Component();
    if (const auto *view = dynamic_cast<const TqnvView *>(c)) {
        // A view remembers where it was last drawn, so its pixels are taken as they are; other
        // components are computed from page units below.
        const TqnvView::Drawing &drawn = view->Drawn();
        FRect = QRect(QPoint(drawn.FX, drawn.FY), QPoint(drawn.FX1 - 1, drawn.FY1 - 1));
        return;
    }
    if (!c) {
        FRect = {};
        return;
    }
    const double s = FScale;
    // Both edges are rounded from absolute positions, not from a rounded width, so neighbours
    // sharing an edge meet without a gap. Left 10, width 20, scale 2 and offset 5 give pixels 25
    // to 64.
    FRect = QRect(QPoint(roundToInt(c->AbsLeft() * s + FOffsetX), roundToInt(c->AbsTop() * s + FOffsetY)),
                  QPoint(roundToInt((c->AbsLeft() + c->Width()) * s + FOffsetX) - 1,
                         roundToInt((c->AbsTop() + c->Height()) * s + FOffsetY) - 1));
}

bool TqnvInPlaceBaseChoiceEditor::DoMouseDown(int X, int Y, TqnvMouseButton, TqnvShiftState,
                                              TqnvInteractiveEventsParams &EventParams)
{
    // ShowPopup tests the press against FRect, so the rectangle has to be current first.
    UpdateRect();
    if (!FLocked) {
        TakeFinishCallback(EventParams);
        // Events come relative to the page's corner, the rectangle in the host's pixels.
        ShowPopup(HostWidget(), {}, X + roundToInt(FOffsetX), Y + roundToInt(FOffsetY));
    }
    // True when this press opened the popup, and also while an earlier popup is still open.
    return FLocked;
}

void TqnvInPlaceBaseChoiceEditor::CreateListBox()
{
    FListBox = new QListWidget(FPopupForm);
    auto *layout = new QVBoxLayout(FPopupForm);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FListBox);
    FListBox->setItemDelegate(new ChoiceDelegate(this, FListBox));
    FListBox->setUniformItemSizes(true);
    QObject::connect(FListBox, &QListWidget::itemClicked, FListBox,
                     [this](QListWidgetItem *Item) { ItemClick(FListBox->row(Item)); });
}

bool TqnvInPlaceBaseChoiceEditor::ShowPopup(QWidget *aParent, const TRect &, int X, int Y)
{
    const int size = ButtonSize();
    // The press area is as wide as the button but as high as the whole component. With FRect from
    // 100 to 199 and a size of 16 it covers x from 184 to 199.
    const QRect button(FRect.right() + 1 - size, FRect.top(), size, FRect.height());
    if (!button.contains(X, Y))
        return false;
    FPopupForm = new TqnvPopupForm(aParent);
    FPopupForm->OnDestroy = [this] { PopupDestroyed(); };
    // The list must exist before FillList, which adds its rows to it.
    CreateListBox();
    QPoint pos;
    int width = 0, height = 0;
    GetPopupBounds(pos, width, height);
    FPopUpRect = QRect(0, 0, width, height);
    FPopupForm->setGeometry(QRect(aParent ? aParent->mapToGlobal(pos) : pos, QSize(width, height)));
    if (!FillList()) {
        // A list that cannot be filled is dropped without a word, and ends no choice.
        FPopupForm->OnDestroy = nullptr;
        delete FPopupForm.data();
        FPopUpRect = {};
        return false;
    }
    FPopupForm->show();
    // Set only once the popup is shown. While it holds, DoMouseDown opens no second popup and
    // FinalizeUI leaves the button drawn.
    FLocked = true;
    FDrawDropDown = true;
    return true;
}

void TqnvInPlaceBaseChoiceEditor::ClosePopup()
{
    // No state is reset here; that waits for the form's OnDestroy, so every way of closing the
    // form takes the same path.
    if (FPopupForm)
        FPopupForm->close();
}

void TqnvInPlaceBaseChoiceEditor::PopupDestroyed()
{
    // The lock is released before the finish callback runs, so the host finds the editor free.
    // FModified tells it whether ItemClick changed anything.
    FLocked = false;
    DoFinishInPlace(Component(), true, FModified);
    FDrawDropDown = false;
    FPopUpRect = {};
}

void TqnvInPlaceBaseChoiceEditor::DrawCustomEditor(Canvas *aCanvas, const TRect &)
{
    // Done before the canvas check, so FRect is refreshed even when there is nothing to draw on.
    UpdateRect();
    if (!aCanvas)
        return;
    Canvas &c = *aCanvas;
    if (FDrawDragDrop) {
        DrawImage(c, FRect.left() - 10, FRect.top() + (FRect.height() - 5) / 2, kDragMarkImage);
        DashedFrame(c, {FRect.left() + 1, FRect.top() + 1, FRect.right(), FRect.bottom()});
    }
    if (FDrawButton) {
        const int size = ButtonSize();
        const Rect button{FRect.right() + 1 - size, FRect.top() + 2, FRect.right() + 1, FRect.top() + 2 + size};
        Pen pen;
        pen.color = FDrawDropDown ? Color(0x808080) : clBlack;
        c.setPen(pen);
        c.setBrush({FDrawDropDown ? Color(0xC0C0C0) : clBtnFace, BrushStyle::Solid});
        c.rectangle(button);
        const int cx = (button.left + button.right) / 2, cy = (button.top + button.bottom) / 2;
        c.setBrush({clBlack, BrushStyle::Solid});
        // A small triangle pointing down, six pixels wide and three high, around the button's
        // centre.
        c.polygon(QPolygon({QPoint(cx - 3, cy - 1), QPoint(cx + 3, cy - 1), QPoint(cx, cy + 2)}));
    }
}

// ---------------------------------------------------------------------------------------------
// Data fields

TqnvComponent *TqnvInPlaceDataFiledEditor::DataSet() const
{
    // The search starts at the parent and stops at the nearest data band, even if that band has no
    // data set; outer bands are then not asked.
    for (const TqnvComponent *p = Component() ? Component()->Parent() : nullptr; p; p = p->Parent())
        if (const auto *band = dynamic_cast<const TqnvDataBand *>(p))
            return band->DataSet();
    return nullptr;
}

int TqnvInPlaceDataFiledEditor::ButtonSize() const
{
    // 16 pixels at 96 per inch, 24 at 144. A larger button shrinks to a lower component, and the
    // result is made even: at 144 with a height of 19 it becomes 18.
    int size = roundToInt(16.0 * FDevicePPI / 96);
    if (FRect.height() < size && size > 16)
        size = FRect.height();
    return size - size % 2;
}

void TqnvInPlaceDataFiledEditor::GetPopupBounds(QPoint &Pos, int &Width, int &Height)
{
    const int width = roundToInt(double(kPopupWidth) * FDevicePPI / 96);
    // The popup's right edge lines up with the component's, just below the button, but never
    // starts left of the host: at 96 per inch a right() of 199 gives 60, and one of 99 gives 0.
    Pos = QPoint(std::max(0, FRect.right() + 1 - width), FRect.top() + ButtonSize() + 2);
    // Our widgets measure in device-independent pixels, which are the 96-per-inch units.
    Width = kPopupWidth;
    Height = kPopupHeight;
}

bool TqnvInPlaceDataFiledEditor::FillList()
{
    auto *dataSet = dynamic_cast<TqnvDataSet *>(DataSet());
    if (!dataSet || !FListBox)
        return false;
    QStringList fields;
    dataSet->GetFieldList(fields);
    FListBox->addItems(fields);
    // A field missing from the list gives -1, which leaves no row current.
    if (const auto *view = dynamic_cast<const TqnvView *>(Component()))
        FListBox->setCurrentRow(int(fields.indexOf(view->DataField())));
    return true;
}

void TqnvInPlaceDataFiledEditor::DrawListItem(QPainter &Painter, const QRect &Rect, int Index)
{
    if (!FListBox || Index < 0 || Index >= FListBox->count())
        return;
    int x = Rect.left();
    if (const QImage *image = MainButtonImage(kFieldImage)) {
        Painter.drawImage(QPoint(x, Rect.top()), *image);
        x += image->width();
    }
    Painter.drawText(QRect(x + 2, Rect.top() + 1, Rect.right() - x - 2, Rect.height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                     FListBox->item(Index)->text());
}

void TqnvInPlaceDataFiledEditor::ItemClick(int Index)
{
    auto *view = dynamic_cast<TqnvView *>(Component());
    if (!view || !FListBox || Index < 0 || Index >= FListBox->count())
        return;
    TqnvComponent *dataSet = DataSet();
    const QString field = FListBox->item(Index)->text();
    std::vector<TqnvView *> targets{view};
    // The rest of the selection follows if it is of exactly the same class, which also makes the
    // static_cast valid. The clicked view is already in the list and is left out here.
    if (FComponents)
        for (TqnvComponent *c : *FComponents)
            if (c != view && &c->classInfo() == &view->classInfo())
                targets.push_back(static_cast<TqnvView *>(c));
    for (TqnvView *t : targets) {
        t->SetDataSet(dataSet);
        t->SetDataField(field);
    }
    // Must precede ClosePopup, since PopupDestroyed passes the flag on.
    FModified = true;
    ClosePopup();
}

void TqnvInPlaceDataFiledEditor::InitializeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceBaseChoiceEditor::InitializeUI(EventParams);
    FModified = false;
    FDrawDragDrop = false;
    // The button appears only inside a data band with a data set, as there are no fields to list
    // otherwise.
    FDrawButton = DataSet() != nullptr;
    UpdateRect();
}

void TqnvInPlaceDataFiledEditor::FinalizeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceBaseChoiceEditor::FinalizeUI(EventParams);
    // With the popup open the button stays, because the edit goes on after the pointer has left.
    if (!FLocked)
        FDrawButton = false;
    FDrawDragDrop = false;
}

bool TqnvInPlaceDataFiledEditor::DoCustomDragOver(void *Source, int, int, TqnvDragState, bool &Accept,
                                                  TqnvInteractiveEventsParams &EventParams)
{
    if (!dynamic_cast<IqnvDataTreeSource *>(DragSourceOf(Source)) || !dynamic_cast<TqnvView *>(Component()))
        return false;
    Accept = true;
    FDrawDragDrop = true;
    EventParams.Refresh = true;
    return true;
}

namespace {

QString FieldReference(const TqnvDataNode &Node)
{
    // Alias Orders and text Total give [Orders."Total"]; without an alias it is [Total].
    if (Node.Alias.isEmpty())
        return QLatin1Char('[') + Node.Text + QLatin1Char(']');
    return QLatin1Char('[') + Node.Alias + QStringLiteral(".\"") + Node.Text + QStringLiteral("\"]");
}

void SetField(TqnvView &View, const TqnvDataNode &Node)
{
    View.SetDataSet(Node.DataSet);
    // A data set node binds the set alone and clears the field.
    View.SetDataField(Node.IsDataSet ? QString() : Node.Text);
}

} // namespace

bool TqnvInPlaceDataFiledEditor::DoCustomDragDrop(void *Source, int, int, TqnvInteractiveEventsParams &EventParams)
{
    auto *view = dynamic_cast<TqnvView *>(Component());
    TqnvDragSource *source = DragSourceOf(Source);
    std::vector<TqnvDataNode> nodes;
    if (auto *tree = dynamic_cast<IqnvDataTreeSource *>(source)) {
        nodes = tree->SelectedNodes();
        // Each node but the first is appended to the memo's text: selecting A, then B, of alias D
        // yields [D."B"][D."A"].
        std::reverse(nodes.begin(), nodes.end()); // the last selected first
    } else if (auto *one = dynamic_cast<TqnvDragEventObject *>(source); one && one->Tree()) {
        // The form in which the band editor hands a single node to a child.
        nodes.push_back(one->Tree()->Node(one->NodeIndex()));
    }
    if (!view || nodes.empty())
        return false;
    auto *memo = dynamic_cast<TqnvCustomMemoView *>(view);
    bool dropped = false;
    for (size_t i = 0; i < nodes.size(); ++i) {
        const TqnvDataNode &node = nodes[i];
        EventParams.Refresh = true;
        EventParams.Modified = true;
        // A whole node becomes the view's binding and ends the loop; the remaining case, several
        // nodes on a memo, writes references into the text.
        const bool whole = (node.IsDataSet && !node.Alias.isEmpty()) || nodes.size() == 1 || !memo;
        if (whole) {
            // Views without text take the first node that names a data set; the others are
            // nothing to them.
            if (!memo && node.Alias.isEmpty() && !node.IsDataSet)
                continue;
            SetField(*view, node);
            return true;
        }
        // The text now carries the references, so the memo's own binding is removed.
        memo->SetDataSet(nullptr);
        memo->SetDataField(QString());
        memo->SetText((i == 0 ? QString() : memo->Text()) + FieldReference(node));
        dropped = true;
    }
    return dropped;
}

// ---------------------------------------------------------------------------------------------
// Master data band

bool TqnvInPlaceBandEditor::DoCustomDragOver(void *Source, int X, int Y, TqnvDragState, bool &Accept,
                                             TqnvInteractiveEventsParams &EventParams)
{
    const auto *band = dynamic_cast<const TqnvBand *>(Component());
    if (!band || !dynamic_cast<IqnvDataTreeSource *>(DragSourceOf(Source)))
        return false;
    const double s = FScale;
    const double left = band->AbsLeft() * s, right = (band->AbsLeft() + band->Width()) * s;
    const double top = band->AbsTop() * s, captionTop = (band->AbsTop() - band->BandDesignHeader()) * s;
    // Only the caption strip above the band takes a drop. With a top of 100, a header of 20 and
    // scale 2, Y must lie from 160 to 200.
    Accept = X > left && X < right && Y >= captionTop && Y <= top;
    FDrawDragDrop = Accept;
    // Also set on refusal, so that a mark drawn earlier disappears.
    EventParams.Refresh = true;
    return Accept;
}

bool TqnvInPlaceBandEditor::DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams)
{
    auto *tree = dynamic_cast<IqnvDataTreeSource *>(DragSourceOf(Source));
    const TqnvComponent *band = Component();
    if (!tree || !band)
        return false;
    std::vector<TqnvDataNode> nodes = tree->SelectedNodes();
    bool any = false;
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        // The result depends on the nodes' aliases alone, not on what the children return.
        any = any || !node->Alias.isEmpty();
        TqnvDragEventObject drop(tree, node->Index);
        for (TqnvComponent *child : band->Objects()) {
            // Tags are one above node indexes: node 4 goes to the children tagged 5.
            if (child->IndexTag() != node->Index + 1)
                continue;
            // The cast to the base comes before the conversion to void *, as DragSourceOf expects.
            // The drop object lives on the stack, for this node only.
            if (TqnvComponentEditorsManager *manager = FindComponentEditors(FEditors, child))
                manager->DoCustomDragDrop(static_cast<TqnvDragSource *>(&drop), X, Y, EventParams);
        }
    }
    return any;
}

void TqnvInPlaceBandEditor::DrawCustomEditor(Canvas *aCanvas, const TRect &aRect)
{
    const auto *band = dynamic_cast<const TqnvBand *>(Component());
    if (!FDrawDragDrop || !aCanvas || !band)
        return;
    // The strip lies above aRect, its height scaled like the band: a header of 20 at scale 1.5
    // takes 30 pixels.
    const int strip = roundToInt(band->BandDesignHeader() * FScale);
    DrawImage(*aCanvas, (aRect.Left + aRect.Right) / 2 - 8, aRect.Top - strip, kBandDragMarkImage);
    DashedFrame(*aCanvas, {aRect.Left, aRect.Top - strip, aRect.Right, aRect.Top});
}

void TqnvInPlaceBandEditor::FinalizeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceEditor::FinalizeUI(EventParams);
    // Read before the flag is cleared below, so the mark gets erased; a refresh already requested
    // is kept.
    EventParams.Refresh = EventParams.Refresh || FDrawDragDrop;
    FDrawDragDrop = false;
}

} // namespace tarmin::report
