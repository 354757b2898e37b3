/*
 * Draws report pages in a scrolling view, full size or as thumbnails, and turns mouse, wheel and
 * drag input into events for the objects on them. The page list holds the layout in its own
 * coordinates; the scroll positions shift it into view, and hit tests run the same shift
 * backwards. Painting copies cached page pictures and lays the find mark and rubber band over
 * them. Input goes through one routing method that finds the page and hands the event on, and its
 * filled-in record decides cursor and handling. Page number and scroll position drive each other,
 * so a flag breaks the loop while one is being set.
 */
#include "report/ui/preview/workspace.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"
#include "report/ui/editors/editorsinit.h"
#include "report/ui/forms/parentform.h"
#include "report/engine/previewpages.h"
#include "report/ui/preview/preview.h"
#include "report/model/pages.h"
#include "report/model/view.h"

#include <QApplication>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>

namespace tarmin::report {

namespace {

constexpr int kSmallChange = 8;
// Pages painted around the first page at the scroll position, whatever the report's length.
constexpr int kPagesBefore = 60;
constexpr int kPagesAfter = 340;
constexpr Color kSelectColor = 12632256;

// The timer starts at the first call and runs on from there, so results only make sense when
// compared with each other.
qint64 clickTicks()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    // Never 0: 0 marks "a double click just ended".
    return timer.elapsed() + 1;
}

// Gives null for a missing store, an index outside 0..Count-1 or a page of another type, so
// callers must test the result. Index counts from 0, while the page numbers used elsewhere count
// from 1.
std::shared_ptr<TqnvReportPage> reportPage(TqnvPreviewPages *Pages, int Index)
{
    if (!Pages || Index < 0 || Index >= Pages->Count())
        return nullptr;
    return std::dynamic_pointer_cast<TqnvReportPage>(Pages->GetPage(Index));
}

} // namespace

TqnvPreviewWorkspace::TqnvPreviewWorkspace(TqnvPreview *Preview, bool Thumbnail, QWidget *Parent)
    : QAbstractScrollArea(Parent), FPreview(Preview), FIsThumbnail(Thumbnail)
{
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    // The viewport is not erased before a paint, so PaintInto has to cover the whole clip itself,
    // pages and background alike.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves would arrive only while a button is held, and objects under a
    // hovering mouse would hear nothing.
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::OpenHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    verticalScrollBar()->setSingleStep(kSmallChange);
    horizontalScrollBar()->setSingleStep(kSmallChange);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // actionTriggered comes after the bar has worked out its slider position but before its value
    // changes, which is the moment when the target can still be altered.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this, [this] { scrollBarAction(horizontalScrollBar(), Qt::Horizontal); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { scrollBarAction(verticalScrollBar(), Qt::Vertical); });
    if (!FIsThumbnail) {
        // The in-place editors' boxes live on the page view.
        RegisterInPlaceEditors();
        FPreview->SetInPlaceEditorsList(GlobalComponentEditors().CreateEditorsInstances(evPreview, viewport()));
        // Drags over the pages go to the object under them; the page view is where they land.
        setAcceptDrops(true);
        // Drag events over the pages arrive at the viewport; the scroll area passes them on to the
        // drag handlers below.
        viewport()->setAcceptDrops(true);
    }
}

int TqnvPreviewWorkspace::contentShift() const
{
    // Right to left, position 0 shows the right edge of the pages (the scroll bar's handle
    // sits at its right end then), and a larger position reveals what lies further left.
    return RTLLanguage ? -HorzPosition() : HorzPosition();
}

// Turns a view x into the page list's x for FindPage. Right to left it is measured from the right
// edge: in a viewport 800 wide, x 10 gives 789 at position 0 and 839 at position 50.
int TqnvPreviewWorkspace::listX(int ViewX) const
{
    return RTLLanguage ? viewport()->width() - 1 - (ViewX + contentShift()) : ViewX + contentShift();
}

// The page's place in viewport pixels for a 0-based index. Painting, hit handling and selection
// all take it from here, so they agree on where a page lies.
Rect TqnvPreviewWorkspace::PageRectInView(int Index) const
{
    Rect r = FPageList.GetPageBounds(Index, viewport()->width(), FZoom, RTLLanguage);
    const int dx = contentShift();
    const int dy = VertPosition();
    return Rect{r.left - dx, r.top - dy, r.right - dx, r.bottom - dy};
}

int TqnvPreviewWorkspace::LayoutWidth() const
{
    // The grid is laid out for the width beside the vertical scroll bar (shown or not), less
    // the frame, so that a scroll bar coming and going does not move the pages.
    return width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) - kZoomFrame;
}

// ---- scrolling

void TqnvPreviewWorkspace::UpdateScrollRanges()
{
    // The layout's extent plus one gap leaves an empty margin after the last page. A range of 1000
    // in a viewport of 800 gives a maximum position of 200.
    const QPoint extent = FPageList.GetMaxBounds();
    FHorzRange = extent.x() + kPageGap;
    FVertRange = extent.y() + kPageGap;
    QScrollBar *h = horizontalScrollBar();
    QScrollBar *v = verticalScrollBar();
    h->setPageStep(viewport()->width());
    v->setPageStep(viewport()->height());
    const int horzMax = FHorzRange - viewport()->width(), vertMax = FVertRange - viewport()->height();
    // Listeners hear of a new maximum before the bars take it, and only when it differs from the
    // present one. When the pages are smaller than the viewport the value is negative: nothing is
    // reported and the bar's maximum becomes 0.
    if (OnScrollMaxChange) {
        if (horzMax >= 0 && horzMax != h->maximum())
            OnScrollMaxChange(Qt::Horizontal, horzMax);
        if (vertMax >= 0 && vertMax != v->maximum())
            OnScrollMaxChange(Qt::Vertical, vertMax);
    }
    h->setRange(0, std::max(0, horzMax));
    v->setRange(0, std::max(0, vertMax));
}

// Each move passes its target through here, whether it comes from the user or from code, so that
// OnScrollPosChange sees it first. Without a handler the value comes back unchanged.
int TqnvPreviewWorkspace::askedPosition(Qt::Orientation Orientation, int Value) const
{
    if (OnScrollPosChange)
        OnScrollPosChange(Orientation, Value);
    return Value;
}

void TqnvPreviewWorkspace::scrollBarAction(QScrollBar *Bar, Qt::Orientation Orientation)
{
    // The bar has computed where the user's action leads; the event may move it elsewhere.
    if (OnScrollPosChange)
        Bar->setSliderPosition(askedPosition(Orientation, Bar->sliderPosition()));
}

int TqnvPreviewWorkspace::HorzPosition() const { return horizontalScrollBar()->value(); }
int TqnvPreviewWorkspace::VertPosition() const { return verticalScrollBar()->value(); }

// The scroll bar clamps the value to its range, so callers may ask for positions below 0 or past
// the end.
void TqnvPreviewWorkspace::SetHorzPosition(int Value) { horizontalScrollBar()->setValue(askedPosition(Qt::Horizontal, Value)); }

void TqnvPreviewWorkspace::SetVertPosition(int Value) { verticalScrollBar()->setValue(askedPosition(Qt::Vertical, Value)); }

// Positive steps reveal what lies further right and down. Right to left a larger position reveals
// what lies further left, hence the turned sign.
void TqnvPreviewWorkspace::ScrollBy(int Dx, int Dy)
{
    SetHorzPosition(HorzPosition() + (RTLLanguage ? -Dx : Dx));
    SetVertPosition(VertPosition() + Dy);
}

// Shifts the pixels already on screen, so that only the uncovered strip needs painting. Dx follows
// the scroll bar; right to left the pages move the other way. While locked the cached picture must
// stay put, and the page number is left alone too.
void TqnvPreviewWorkspace::scrollContentsBy(int Dx, int Dy)
{
    if (FLocked)
        return;
    viewport()->scroll(RTLLanguage ? -Dx : Dx, Dy);
    if (Dy != 0)
        verticalPositionChanged();
}

void TqnvPreviewWorkspace::verticalPositionChanged()
{
    // Thumbnails do not set the current page by scrolling; a click on one does.
    if (LockVScroll || FIsThumbnail || FPageList.Count() == 0)
        return;
    // While the flag is set ScrollToPage returns at once, so setting the page number from a scroll
    // cannot make the view jump to that page's top.
    DisableUpdate = true;
    const int saved = FPreview->SavedPageNo();
    // A saved page number of 0 or more wins over the one worked out from the position. FindPage
    // counts from 0, page numbers from 1.
    FPreview->SetPageNoKeepingView(saved >= 0 ? saved : FPageList.FindPage(VertPosition(), 0) + 1);
    DisableUpdate = false;
}

void TqnvPreviewWorkspace::ScrollToPage(int PageNo)
{
    if (DisableUpdate || PageNo < 1 || PageNo > FPageList.Count())
        return;
    // Stops one gap above the page, so its top edge and frame stay in view.
    SetVertPosition(FPageList.Items(PageNo - 1).OffsetY - kPageGap);
}

// Top is measured in page units from below the top margin, and 0 means the very top of the sheet.
// With a margin of 40 units, zoom 0.5 and Top 100, the view goes (40 + 100) * 0.5 = 70 pixels into
// the page.
void TqnvPreviewWorkspace::SetPosition(int PageN, int Top)
{
    if (PageN < 1 || PageN > FPageList.Count())
        return;
    const auto page = reportPage(FPreview->PreviewPages(), PageN - 1);
    if (!page)
        return;
    const int d = Top != 0 ? roundToInt((page->TopMargin() * kUnitsPerMm + Top) * FZoom) : 0;
    SetVertPosition(FPageList.Items(PageN - 1).OffsetY + d - kPageGap);
}

// The reverse of SetPosition for the current page: 70 pixels in at zoom 0.5 with a margin of 40
// units gives 70 / 0.5 - 40 = 100. At the top of the sheet it gives -40, which SetPosition turns
// back into the same place.
int TqnvPreviewWorkspace::GetTopPosition() const
{
    if (FPageNo < 1 || FPageNo > FPageList.Count())
        return 0;
    const auto page = reportPage(FPreview->PreviewPages(), FPageNo - 1);
    if (!page)
        return 0;
    return roundToInt((VertPosition() - FPageList.Items(FPageNo - 1).OffsetY + kPageGap) / FZoom - page->TopMargin() * kUnitsPerMm);
}

// Moves the frame around the active page by repainting; it does not scroll.
void TqnvPreviewWorkspace::SetPageNo(int Value)
{
    if (Value == FPageNo)
        return;
    FPageNo = Value;
    viewport()->update();
}

void TqnvPreviewWorkspace::SetLocked(bool Value)
{
    if (Value == FLocked)
        return;
    if (Value) {
        // The grab must come before the flag is set: it paints through PaintInto, which draws the
        // cached picture instead of the pages once the view is locked.
        FCachedView = viewport()->grab();
        FLocked = true;
    } else {
        FLocked = false;
        FCachedView = QPixmap();
        // Scrolling while locked moved no pixels, so the whole viewport has to be painted afresh.
        viewport()->update();
    }
}

void TqnvPreviewWorkspace::resizeEvent(QResizeEvent *Event)
{
    QAbstractScrollArea::resizeEvent(Event);
    // Page steps and maxima depend on the viewport's size.
    UpdateScrollRanges();
}

// ---- painting

void TqnvPreviewWorkspace::paintEvent(QPaintEvent *Event)
{
    QPainter painter(viewport());
    // A page that cannot be drawn is reported once, after the paint; the view carries on
    // with the background in its place.
    QString error;
    try {
        PaintInto(painter, Event->rect());
        FPaintError.clear();
        return;
    } catch (const Exception &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Covers whatever was drawn before the exception, pages included.
    painter.fillRect(Event->rect(), toQColor(BackColor));
    // The same message is not shown again on every repaint. A paint that succeeds clears it, so a
    // later failure is reported anew.
    if (error == FPaintError)
        return;
    FPaintError = error;
    QMetaObject::invokeMethod(this, [this, error] { FPreview->ShowError(error); }, Qt::QueuedConnection);
}

void TqnvPreviewWorkspace::PaintInto(QPainter &Painter, const QRect &Clip)
{
    const QRect client = viewport()->rect();
    TqnvPreviewPages *pages = FPreview->PreviewPages();
    // A locked view shows the picture taken when it was locked; without one, or without pages,
    // there is just background.
    if (FLocked || FPageList.Count() == 0 || !pages) {
        if (FLocked && !FCachedView.isNull() && FPageList.Count() > 0)
            Painter.drawPixmap(0, 0, FCachedView);
        else
            Painter.fillRect(client, toQColor(BackColor));
        return;
    }
    // The pages near the scroll position that the clip meets.
    const int n = FPageList.FindPage(VertPosition(), 0);
    std::vector<std::pair<int, Rect>> visible;
    // With page 100 at the scroll position, pages 40 to 440 are tested. The window bounds the work
    // per paint in a long report; the test below then drops those outside the view or the clip.
    const int last = std::min(FPageList.Count() - 1, n + kPagesAfter);
    for (int i = std::max(0, n - kPagesBefore); i <= last; ++i) {
        const Rect r = PageRectInView(i);
        if (r.top <= client.height() && r.bottom >= 0 && r.toQRect().adjusted(0, 0, 0, 1).intersects(Clip))
            visible.emplace_back(i, r);
    }
    // Background around the pages only, so that pages never flash grey.
    QRegion background(client);
    for (const auto &v : visible)
        background -= QRegion(v.second.toQRect());
    Painter.save();
    Painter.setClipRegion(background.intersected(QRegion(Clip)));
    Painter.fillRect(client, toQColor(BackColor));
    Painter.restore();

    PainterCanvas canvas(&Painter, DeviceKind::Screen);
    if (FPageNo >= 1 && FPageNo <= FPageList.Count()) {
        // The frame runs one pixel outside the page and is drawn before the pages, whose pictures
        // cover any part of the line that falls inside them.
        const Rect r = PageRectInView(FPageNo - 1);
        Pen pen;
        pen.color = ActiveFrameColor;
        pen.width = 2;
        canvas.setPen(pen);
        canvas.polyline(QPolygon({QPoint(r.left - 1, r.top - 1), QPoint(r.right + 1, r.top - 1), QPoint(r.right + 1, r.bottom + 1),
                                  QPoint(r.left - 1, r.bottom + 1), QPoint(r.left - 1, r.top - 2)}));
    }
    for (const auto &[index, r] : visible)
        paintPage(Painter, canvas, index, r);

    // The rubber band is drawn last, over the pages, and only while the button is down and the
    // selection tool is there. A band without width or height is not drawn.
    if (!FIsThumbnail && FDown && FPreview->HasButton(pbSelection) && FSelectRect.width() != 0 && FSelectRect.height() != 0) {
        Pen pen;
        pen.color = kSelectColor;
        pen.style = PenStyle::Dot;
        pen.mode = PenMode::Xor;
        canvas.setPen(pen);
        canvas.setBrush(Brush{clWhite, BrushStyle::Clear});
        // A drag up or to the left gives a negative size, which normalizing turns round.
        const QRect s = FSelectRect.normalized();
        canvas.rectangle(Rect{s.left(), s.top(), s.left() + s.width(), s.top() + s.height()});
    }
}

// Gives a page's picture from a short list kept in order of last use, or draws it and puts it in
// front. The width is compared in device pixels: 200 wide at ratio 1.5 looks for 300. The
// reference points into the list, so use it before further calls can push that picture out.
const QImage &TqnvPreviewWorkspace::pagePicture(int Index, int Width, int Height, qreal Ratio)
{
    for (auto it = FPagePictures.begin(); it != FPagePictures.end(); ++it)
        if (it->Index == Index && it->Image.width() == roundToInt(Width * Ratio) && it->Image.devicePixelRatioF() == Ratio) {
            // Moves the entry to the front without copying its image.
            FPagePictures.splice(FPagePictures.begin(), FPagePictures, it);
            return FPagePictures.front().Image;
        }
    // At least one pixel each way, since a painter cannot work on an empty image. With the ratio
    // set, drawing below still uses logical coordinates.
    QImage image(std::max(1, roundToInt(Width * Ratio)), std::max(1, roundToInt(Height * Ratio)), QImage::Format_RGB32);
    image.setDevicePixelRatio(Ratio);
    {
        // The inner block ends the painter before the image is moved into the list.
        QPainter painter(&image);
        PainterCanvas canvas(&painter, DeviceKind::Screen);
        Pen pen;
        pen.color = FrameColor;
        canvas.setPen(pen);
        canvas.setBrush(Brush{clWhite, BrushStyle::Solid});
        // The white sheet and its border go down first; the page's objects are drawn over them.
        canvas.rectangle(Rect{0, 0, Width, Height});
        // Pages are shared: one evicted from the store's cache while it is drawn stays alive.
        FPreview->PreviewPages()->DrawPage(Index, canvas, FZoom, FZoom, 0, 0, HighlightEditable && !FIsThumbnail);
    }
    FPagePictures.push_front({Index, std::move(image)});
    if (FPagePictures.size() > kPagePictures)
        FPagePictures.pop_back();
    return FPagePictures.front().Image;
}

void TqnvPreviewWorkspace::paintPage(QPainter &Painter, Canvas &Canvas, int Index, const Rect &R)
{
    Q_UNUSED(Canvas);
    const QImage &picture = pagePicture(Index, R.width(), R.height(), Painter.device()->devicePixelRatioF());
    Painter.drawImage(QPoint(R.left, R.top), picture);
    // Thumbnails carry their page number, counted from 1, in a small box at the top left corner.
    if (FIsThumbnail) {
        Painter.save();
        QFont font(QStringLiteral("Arial"));
        font.setPointSize(8);
        Painter.setFont(font);
        const QString label = QStringLiteral(" %1 ").arg(Index + 1);
        const QFontMetrics fm(font);
        const QRect box(R.left + 1, R.top + 1, fm.horizontalAdvance(label), fm.height());
        Painter.fillRect(box, toQColor(BackColor));
        Painter.setPen(Qt::white);
        Painter.drawText(box, Qt::AlignLeft | Qt::AlignTop, label);
        Painter.restore();
    }
    const TqnvFindState &find = FindState();
    // LastFoundPage counts from 0 like Index. The mark is laid over the picture at each paint and
    // never stored in it, so a new search result needs no redrawn page.
    if (find.Found && Index == LastFoundPage)
        paintFound(Painter, R, picture);
}

void TqnvPreviewWorkspace::paintFound(QPainter &Painter, const Rect &PageRect, const QImage &Picture)
{
    const Rect &f = FindState().FoundRect;
    const int left = roundToInt(f.left * FZoom);
    const int top = roundToInt(f.top * FZoom);
    const int right = roundToInt(f.right * FZoom);
    const int bottom = roundToInt(f.bottom * FZoom);
    // The rows of the found text inverted, from a pixel before its left edge to one after
    // its right edge. Inverted from the page's picture: raster operations on the window
    // itself do not reach the screen on every window system.
    const QRect area = QRect(QPoint(left - 1, top), QPoint(right, bottom)).intersected(QRect(0, 0, PageRect.width(), PageRect.height()));
    if (area.isEmpty())
        return;
    const qreal ratio = Picture.devicePixelRatioF();
    // copy() counts in device pixels, so the area is scaled by the ratio; setting the ratio on the
    // part afterwards brings it back to its logical size.
    QImage part = Picture.copy(QRect(roundToInt(area.left() * ratio), roundToInt(area.top() * ratio), roundToInt(area.width() * ratio),
                                     roundToInt(area.height() * ratio)));
    part.invertPixels();
    part.setDevicePixelRatio(ratio);
    Painter.drawImage(QPoint(PageRect.left + area.left(), PageRect.top + area.top()), part);
}

// ---- mouse and keys

void TqnvPreviewWorkspace::mousePressEvent(QMouseEvent *Event)
{
    setFocus();
    if (Event->button() == Qt::RightButton || FPageList.Count() == 0 || FLocked)
        return;
    // A Shift press starts a rubber band; it reaches no object.
    const bool selecting = !FIsThumbnail && (Event->modifiers() & Qt::ShiftModifier);
    // A press without Shift lets the selection go (the right button keeps it for the menu).
    if (!FIsThumbnail && !selecting && !FPreview->SelectionList().empty())
        FPreview->ClearSelection();
    // An object that handles the press keeps it: FDown is not set, so the following moves do not
    // drag the view.
    if (!FIsThumbnail && !selecting && sendToPages(meMouseDown, Event->position().toPoint(), Event->button(), Event->modifiers()).RetResult)
        return;
    // Other buttons reach the objects but start neither a drag nor a band.
    if (Event->button() != Qt::LeftButton)
        return;
    FDown = true;
    FLastPoint = Event->position().toPoint();
    // FLastPoint follows the mouse from move to move, while FPressPoint stays, so that the release
    // can tell a click from a drag.
    FPressPoint = FLastPoint;
    // The band starts at size 0 by 0; if the mouse does not move it stays so, and finishSelection
    // treats it as a single point.
    FSelectRect = selecting ? QRect(FLastPoint, QSize(0, 0)) : QRect();
    if (!FIsThumbnail && !selecting)
        viewport()->setCursor(Qt::ClosedHandCursor);
}

void TqnvPreviewWorkspace::mouseMoveEvent(QMouseEvent *Event)
{
    if (FIsThumbnail)
        return;
    const QPoint p = Event->position().toPoint();
    // With no press of its own to follow, the view passes the move to the objects and takes the
    // cursor they ask for.
    if (!FDown) {
        const TqnvPreviewIntEventParams params = sendToPages(meMouseMove, p, Qt::LeftButton, Event->modifiers());
        viewport()->setCursor(ReportCursor(params.Cursor));
        return;
    }
    if (Event->modifiers() & Qt::ShiftModifier) {
        FSelectRect.setBottomRight(p);
        viewport()->update();
    } else {
        // The pages follow the hand: 10 pixels to the right scrolls by -10.
        ScrollBy(-(p.x() - FLastPoint.x()), -(p.y() - FLastPoint.y()));
    }
    FLastPoint = p;
}

void TqnvPreviewWorkspace::mouseReleaseEvent(QMouseEvent *Event)
{
    if (!FIsThumbnail)
        FPreview->WorkspaceClicked();
    const bool wasDown = FDown;
    // Cleared before any early return, so that no drag outlives its button.
    FDown = false;
    if (FPageList.Count() == 0 || FLocked)
        return;
    const QPoint p = Event->position().toPoint();
    const int page = FPageList.FindPage(p.y() + VertPosition(), listX(p.x()));
    if (page >= 0) {
        // Keeps this view from scrolling to the page that was just clicked.
        DisableUpdate = true;
        if (FIsThumbnail)
            FPreview->SetPageNo(page + 1);
        else
            FPreview->SetPageNoKeepingView(page + 1);
        DisableUpdate = false;
    }
    if (FIsThumbnail || Event->button() == Qt::RightButton || page < 0)
        return;
    if (wasDown && (Event->modifiers() & Qt::ShiftModifier)) {
        finishSelection(page);
        return;
    }
    // A press that dragged the view is no click.
    if (wasDown && (p - FPressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        // The closed hand was set at the press, so the objects are asked again which cursor
        // belongs here.
        viewport()->setCursor(ReportCursor(sendToPages(meMouseMove, p, Qt::LeftButton, Event->modifiers()).Cursor));
        return;
    }
    sendToPages(meMouseUp, p, Event->button(), Event->modifiers());
    const qint64 now = clickTicks();
    // The second click in time becomes a double click instead of a click, and the stored time goes
    // back to 0 so that a third starts over. With an interval of 400, clicks at 1000, 1300 and
    // 1500 give click, double click, click.
    const bool doubleClick = FTimeOffset != 0 && now - FTimeOffset <= QGuiApplication::styleHints()->mouseDoubleClickInterval();
    FTimeOffset = doubleClick ? 0 : now;
    const TqnvPreviewIntEventParams params = sendToPages(doubleClick ? meDbClick : meClick, p, Event->button(), Event->modifiers());
    viewport()->setCursor(ReportCursor(params.Cursor));
}

// Where the area inside the margins starts, in viewport pixels. With mirrored margins, pages at
// odd indexes (the second, the fourth) swap sides: margins of 20 left and 10 right put their
// origin 10 from the left edge.
QPointF TqnvPreviewWorkspace::pageOrigin(int Page, const TqnvReportPage &PageObject) const
{
    const Rect r = PageRectInView(Page);
    const bool swap = PageObject.MirrorMargins() && Page % 2 == 1;
    return {r.left + (swap ? PageObject.RightMargin() : PageObject.LeftMargin()) * kUnitsPerMm * FZoom,
            r.top + PageObject.TopMargin() * kUnitsPerMm * FZoom};
}

// The defaults an event carries before any object sees it. An event that reaches no object returns
// with these, which is why the cursor falls back to the hand.
TqnvPreviewIntEventParams TqnvPreviewWorkspace::eventRecord(TqnvMouseIntEvents Kind, QPoint At, int WheelDelta) const
{
    TqnvPreviewIntEventParams params;
    params.MouseEventType = Kind;
    params.Cursor = crHand;
    params.EditMode = HighlightEditable ? dtEditor : dtHand;
    params.WheelDelta = WheelDelta;
    params.MousePos = At;
    return params;
}

TqnvPreviewIntEventParams TqnvPreviewWorkspace::sendToPages(TqnvMouseIntEvents Kind, QPoint At, Qt::MouseButton Button,
                                                              Qt::KeyboardModifiers Modifiers, int WheelDelta)
{
    TqnvPreviewIntEventParams params = eventRecord(Kind, At, WheelDelta);
    routeToPages(params, At, Button, Modifiers);
    return params;
}

bool TqnvPreviewWorkspace::sendDragToPages(TqnvMouseIntEvents Kind, QPoint At, TqnvDragState State, QObject *Source,
                                          Qt::KeyboardModifiers Modifiers)
{
    TqnvPreviewIntEventParams params = eventRecord(Kind, At, 0);
    params.State = State;
    params.Sender = Source;
    routeToPages(params, At, Qt::LeftButton, Modifiers);
    // Only a drag over the pages asks for consent; a drop has no answer to give.
    return Kind == meDragOver ? params.Accept : true;
}

// The common way to the objects for mouse, wheel and drag events. Params is changed in place and
// carries the answer back; thumbnails, a locked view and an empty list leave it as it was.
void TqnvPreviewWorkspace::routeToPages(TqnvPreviewIntEventParams &Params, QPoint At, Qt::MouseButton Button,
                                        Qt::KeyboardModifiers Modifiers)
{
    TqnvPreviewPages *pages = FPreview->PreviewPages();
    if (FIsThumbnail || FLocked || FPageList.Count() == 0 || !pages)
        return;
    const int page = FPageList.FindPage(At.y() + VertPosition(), listX(At.x()));
    // Highlighted editable objects open their editors on a click, as with Alt held.
    TqnvShiftState shift = 0;
    if (HighlightEditable || (Modifiers & Qt::AltModifier))
        shift |= ssAlt;
    if (Modifiers & Qt::ShiftModifier)
        shift |= ssShift;
    if (Modifiers & Qt::ControlModifier)
        shift |= ssCtrl;
    // Any button other than right or middle counts as left, including the missing button of a
    // wheel event.
    const TqnvMouseButton button = Button == Qt::RightButton ? mbRight : Button == Qt::MiddleButton ? mbMiddle : mbLeft;
    // Scripts run from here: what they raise is shown, and the view carries on.
    try {
        // A point beside the pages counts as the mouse leaving, so the object last under it is not
        // left waiting.
        if (page < 0 || page >= pages->Count()) {
            pages->FireMouseLeave(FPreview);
            return;
        }
        const Rect r = PageRectInView(page);
        // The point stays in viewport pixels; the page's corner and the zoom go with it so that it
        // can be related to the objects.
        pages->ObjectOver(*FPreview, page, At.x(), At.y(), button, shift, FZoom, r.left, r.top, Params);
    } catch (const Exception &e) {
        FPreview->ShowError(e.message());
    } catch (const std::exception &e) {
        FPreview->ShowError(QString::fromLocal8Bit(e.what()));
    }
}

void TqnvPreviewWorkspace::finishSelection(int Page)
{
    TqnvPreviewPages *pages = FPreview->PreviewPages();
    const auto pageObj = reportPage(pages, Page);
    // The band is copied and cleared before the checks, so it disappears from the screen even when
    // nothing gets selected.
    const QRect sel = FSelectRect.normalized();
    FSelectRect = QRect();
    viewport()->update();
    if (!pageObj || !FPreview->HasButton(pbSelection))
        return;
    const QPointF origin = pageOrigin(Page, *pageObj);
    const double originX = origin.x(), originY = origin.y();
    TqnvRect area;
    // Back from pixels to page units inside the margins: with the origin at 60 and zoom 0.5, a
    // band starting at 110 begins at (110 - 60) / 0.5 = 100.
    area.Left = (sel.left() - originX) / FZoom;
    area.Top = (sel.top() - originY) / FZoom;
    area.Right = (sel.left() + sel.width() - originX) / FZoom;
    area.Bottom = (sel.top() + sel.height() - originY) / FZoom;
    // The last argument tells a Shift click without movement from a real band.
    FPreview->SelectViews(Page, area, sel.width() == 0 && sel.height() == 0);
}

// The objects' own double click does not come from here but from the timing in mouseReleaseEvent,
// which needs this second press to be recorded like the first.
void TqnvPreviewWorkspace::mouseDoubleClickEvent(QMouseEvent *Event)
{
    // The toolkit turns the second press into this event: it presses as well.
    mousePressEvent(Event);
    if (!FIsThumbnail)
        FPreview->WorkspaceDoubleClicked();
}

void TqnvPreviewWorkspace::leaveEvent(QEvent *Event)
{
    QAbstractScrollArea::leaveEvent(Event);
    // An open edit box keeps its object: the mouse may have moved onto the box itself.
    TqnvPreviewPages *pages = FPreview->PreviewPages();
    // A drag in progress or an open popup also holds the leave back, since the mouse is then
    // expected to come back to the pages.
    if (!FIsThumbnail && pages && !FDown && !QApplication::activePopupWidget() && !viewport()->underMouse())
        pages->FireMouseLeave(FPreview);
}

void TqnvPreviewWorkspace::wheelEvent(QWheelEvent *Event)
{
    if (FIsThumbnail) {
        QAbstractScrollArea::wheelEvent(Event);
        return;
    }
    const QPoint delta = Event->angleDelta();
    // Sideways only when there is no vertical part: (120, 0) scrolls horizontally, (120, 120)
    // vertically.
    const bool horz = delta.y() == 0 && delta.x() != 0;
    // An open edit box keeps the page still under it.
    if (sendToPages(meMouseWheel, Event->position().toPoint(), Qt::NoButton, Event->modifiers(), horz ? delta.x() : delta.y()).RetResult) {
        Event->accept();
        return;
    }
    // No object took the wheel, so the preview decides what it does, given the modifiers and the
    // mouse position.
    FPreview->MouseWheelScroll(horz ? delta.x() : delta.y(), Event->modifiers(), Event->position().toPoint(), horz);
    Event->accept();
}

void TqnvPreviewWorkspace::dragEnterEvent(QDragEnterEvent *Event)
{
    // The answer is not used here; the call lets the object under the entry point know of the
    // drag.
    sendDragToPages(meDragOver, Event->position().toPoint(), dsDragEnter, Event->source(), Event->modifiers());
    // The view takes the drag whatever lies under its first point: each move asks the object
    // under the mouse whether a drop is welcome there.
    Event->setAccepted(!FIsThumbnail);
}

void TqnvPreviewWorkspace::dragMoveEvent(QDragMoveEvent *Event)
{
    Event->setAccepted(sendDragToPages(meDragOver, Event->position().toPoint(), dsDragMove, Event->source(), Event->modifiers()));
}

void TqnvPreviewWorkspace::dragLeaveEvent(QDragLeaveEvent *Event)
{
    QAbstractScrollArea::dragLeaveEvent(Event);
    // Objects get no separate event for a drag that leaves; for them it is the mouse leaving.
    if (TqnvPreviewPages *pages = FPreview->PreviewPages(); pages && !FIsThumbnail)
        pages->FireMouseLeave(FPreview);
}

void TqnvPreviewWorkspace::dropEvent(QDropEvent *Event)
{
    sendDragToPages(meDragDrop, Event->position().toPoint(), dsDragMove, Event->source(), Event->modifiers());
    Event->acceptProposedAction();
}

// The base class is not called, as it would move the scroll bars. An ignored event travels on to
// the parent widget, where the keys can be handled.
void TqnvPreviewWorkspace::keyPressEvent(QKeyEvent *Event)
{
    // The control's keys: arrows, pages, Home and End are its own, not the scroll bars'.
    Event->ignore();
}

} // namespace tarmin::report
