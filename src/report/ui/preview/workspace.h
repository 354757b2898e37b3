#pragma once
// The page view of a preview: the prepared pages laid out in rows at a zoom, painted through
// the prepared pages' own drawing, scrolled, dragged with the mouse, and, in thumbnail mode,
// a narrow strip of small numbered pages that only picks the current page.
#include "report/canvas/canvas.h"
#include "report/engine/pagemouse.h"
#include "report/ui/preview/pagelist.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QPixmap>
#include <QImage>
#include <QPoint>
#include <functional>
#include <list>

namespace tarmin::report {

class TqnvPreview;
class TqnvReportPage;

class TqnvPreviewWorkspace : public QAbstractScrollArea {
    Q_OBJECT
public:
    TqnvPreviewWorkspace(TqnvPreview *Preview, bool Thumbnail, QWidget *Parent = nullptr);

    // Grid.
    void ClearPageList()
    {
        FPageList.Clear();
        FPagePictures.clear();
    }
    // A page of the given size in page pixels, at the workspace's zoom.
    void AddPage(int AWidth, int AHeight) { FPageList.AddPage(AWidth, AHeight, FZoom); }
    void CalcPageBounds(int ClientWidth) { FPageList.CalcBounds(ClientWidth); }
    const TqnvPageList &PageList() const { return FPageList; }
    // The rectangle of a page in view coordinates (scrolled).
    Rect PageRectInView(int Index) const;

    // Scrolling: ranges are the grid's extent plus a gap; positions are clamped to them.
    // ScrollBy moves the view over the pages (a positive Dx shows what lies to the right),
    // whichever way the pages are laid out.
    void UpdateScrollRanges();
    int HorzPosition() const;
    int VertPosition() const;
    void SetHorzPosition(int Value);
    void SetVertPosition(int Value);
    void ScrollBy(int Dx, int Dy);
    // The scroll events: a position about to be taken may be changed (the user's scrolling
    // and the program's alike); a new range is told as the largest position, range minus page.
    std::function<void(Qt::Orientation Orientation, int &Value)> OnScrollPosChange;
    std::function<void(Qt::Orientation Orientation, int Value)> OnScrollMaxChange;
    int VertRange() const { return FVertRange; }
    int HorzRange() const { return FHorzRange; }
    void ScrollToPage(int PageNo);
    // Scrolls to a position on a page: Top in page pixels below the page's top margin (0 for
    // the page's top edge).
    void SetPosition(int PageN, int Top);
    int GetTopPosition() const;

    double Zoom() const { return FZoom; }
    void SetZoom(double Value)
    {
        if (Value != FZoom)
            FPagePictures.clear();
        FZoom = Value;
    }
    int PageNo() const { return FPageNo; }
    // Stores the current page; a change repaints (the frames move).
    void SetPageNo(int Value);
    bool IsThumbnail() const { return FIsThumbnail; }

    // While locked the view shows a picture of itself taken when it was locked.
    void SetLocked(bool Value);
    bool Locked() const { return FLocked; }

    bool DisableUpdate = false;
    bool LockVScroll = false;
    bool RTLLanguage = false;
    bool HighlightEditable = false;
    Color ActiveFrameColor = 3983359;
    Color BackColor = 8421504;
    Color FrameColor = 6316128;
    // The page where the search continues or found text, 0-based.
    int LastFoundPage = 0;

    // Paints the view into a painter the size of the viewport (the paint event and grabs).
    void PaintInto(QPainter &Painter, const QRect &Clip);
    // The grid width the pages are laid out for: the view's width less the frame the zoom
    // rules keep.
    int LayoutWidth() const;

    // Pages are painted from pictures kept for the pages last shown; anything that changes
    // what a page shows (zoom, pages, an edited object) forgets them.
    void ForgetPagePictures() { FPagePictures.clear(); }

    // The in-place editors of the object under the mouse (none in thumbnail mode).

    // The rubber band of a Shift+drag, in view coordinates.
    QRect SelectRect() const { return FSelectRect; }

protected:
    void paintEvent(QPaintEvent *Event) override;
    void resizeEvent(QResizeEvent *Event) override;
    void scrollContentsBy(int Dx, int Dy) override;
    void mousePressEvent(QMouseEvent *Event) override;
    void mouseMoveEvent(QMouseEvent *Event) override;
    void mouseReleaseEvent(QMouseEvent *Event) override;
    void mouseDoubleClickEvent(QMouseEvent *Event) override;
    void leaveEvent(QEvent *Event) override;
    void wheelEvent(QWheelEvent *Event) override;
    void keyPressEvent(QKeyEvent *Event) override;
    // Something dragged over the pages goes to the object under it, which may accept a drop.
    void dragEnterEvent(QDragEnterEvent *Event) override;
    void dragMoveEvent(QDragMoveEvent *Event) override;
    void dragLeaveEvent(QDragLeaveEvent *Event) override;
    void dropEvent(QDropEvent *Event) override;

private:
    // How far the pages are shifted left by the horizontal scroll position.
    int contentShift() const;
    // A horizontal view coordinate in the page list's own coordinates (before mirroring).
    int listX(int ViewX) const;
    // A position as the scroll-position event leaves it.
    int askedPosition(Qt::Orientation Orientation, int Value) const;
    void scrollBarAction(QScrollBar *Bar, Qt::Orientation Orientation);
    void paintPage(QPainter &Painter, Canvas &Canvas, int Index, const Rect &R);
    void paintFound(QPainter &Painter, const Rect &PageRect, const QImage &Picture);
    const QImage &pagePicture(int Index, int Width, int Height, qreal Ratio);
    void finishSelection(int Page);
    void verticalPositionChanged();
    // The page's printable origin in view coordinates.
    QPointF pageOrigin(int Page, const TqnvReportPage &PageObject) const;
    // Hands a mouse event to the prepared pages, which route it to the object under it; the
    // record comes back with the cursor and whether an object took the event.
    TqnvPreviewIntEventParams sendToPages(TqnvMouseIntEvents Kind, QPoint At, Qt::MouseButton Button,
                                          Qt::KeyboardModifiers Modifiers, int WheelDelta = 0);
    // A drag over the pages (State) or its drop, from Source: answers whether the object under
    // the point accepts it.
    bool sendDragToPages(TqnvMouseIntEvents Kind, QPoint At, TqnvDragState State, QObject *Source, Qt::KeyboardModifiers Modifiers);
    // The record of an event as the pages receive it.
    TqnvPreviewIntEventParams eventRecord(TqnvMouseIntEvents Kind, QPoint At, int WheelDelta) const;
    // Hands a filled record to the pages.
    void routeToPages(TqnvPreviewIntEventParams &Params, QPoint At, Qt::MouseButton Button, Qt::KeyboardModifiers Modifiers);

    TqnvPreview *FPreview;
    TqnvPageList FPageList;
    bool FIsThumbnail;
    double FZoom = 1.0;
    int FPageNo = 1;
    int FHorzRange = 0;
    int FVertRange = 0;
    bool FDown = false;
    QPoint FLastPoint;
    QPoint FPressPoint;
    QRect FSelectRect;
    bool FLocked = false;
    QPixmap FCachedView;
    struct PagePicture {
        int Index;
        QImage Image;
    };
    // A screenful of pages at the smallest zoom and a few more.
    static constexpr size_t kPagePictures = 24;
    std::list<PagePicture> FPagePictures;
    QString FPaintError;
    qint64 FTimeOffset = 0;
};

} // namespace tarmin::report
