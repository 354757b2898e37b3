/*
 * Lays pages out in centred rows, finds the page at a position and works out zoom factors. Pages
 * are added with their size already scaled, CalcBounds then gives them their offsets, and
 * FindPage, GetPageBounds and GetMaxBounds read those. A change of zoom therefore means clearing
 * the list, adding the pages again and calculating again.
 */
#include "report/ui/preview/pagelist.h"

#include "common/rounding.h"

#include <algorithm>

namespace tarmin::report {

void TqnvPageList::AddPage(int AWidth, int AHeight, double Zoom)
{
    TqnvPageItem item;
    item.Width = roundToInt(AWidth * Zoom);
    item.Height = roundToInt(AHeight * Zoom);
    FItems.push_back(item);
}

void TqnvPageList::CalcBounds(int ClientWidth)
{
    FMaxWidth = 0;
    int y = kPageGap;
    size_t i = 0;
    while (i < FItems.size()) {
        const size_t rowStart = i;
        int x = 0;
        int rowHeight = 0;
        // The first page of a row is taken whatever its width; without the x == 0 test a page
        // wider than the view would never be placed and the outer loop would not end.
        while (i < FItems.size() && (x == 0 || x + FItems[i].Width <= ClientWidth)) {
            FItems[i].OffsetX = x;
            FItems[i].OffsetY = y;
            x += FItems[i].Width + kPageGap;
            rowHeight = std::max(rowHeight, FItems[i].Height);
            ++i;
        }
        FMaxWidth = std::max(FMaxWidth, x);
        // x holds one gap too many, which is added back before halving. Two pages of 200 in a
        // width of 500 give x = 420 and a shift of 45 + 10 = 55.
        const int shift = std::max(0, (ClientWidth - x + kPageGap) / 2) + kPageGap;
        for (size_t k = rowStart; k < i; ++k)
            FItems[k].OffsetX += shift;
        y += rowHeight + kPageGap;
    }
}

int TqnvPageList::FindPage(int OffsetY, int OffsetX) const
{
    int lo = 0;
    int hi = Count() - 1;
    while (hi >= lo) {
        const int mid = (lo + hi) / 2;
        // Pages 1123 high with tops at 10 and 1143 have a bias of 225, so a purely vertical query
        // finds the second one from offset 918 on.
        const int bias = OffsetX != 0 ? 0 : roundToInt(FItems[size_t(mid)].Height / 5.0);
        if (FItems[size_t(mid)].OffsetY > OffsetY + bias)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    if (OffsetX == 0 || hi < 0)
        return hi;
    // Rows of several pages: the halving search finds the row, the point test the page.
    constexpr int kNeighbours = 20;
    for (int k = std::max(0, hi - kNeighbours); k <= std::min(Count() - 1, hi + kNeighbours); ++k) {
        const TqnvPageItem &p = FItems[size_t(k)];
        if (OffsetX >= p.OffsetX && OffsetX <= p.OffsetX + p.Width && OffsetY >= p.OffsetY && OffsetY <= p.OffsetY + p.Height)
            return k;
    }
    return hi;
}

Rect TqnvPageList::GetPageBounds(int Index, int ClientWidth, double Scale, bool RTL) const
{
    if (Index < 0 || Index >= Count()) {
        const double w = Scale * kPlaceholderWidth;
        Rect r;
        r.left = ClientWidth >= w ? roundToInt((ClientWidth - w) / 2) : kPageGap;
        r.top = roundToInt(Scale * kPageGap);
        r.right = roundToInt(r.left + w);
        r.bottom = roundToInt(r.top + Scale * kPlaceholderHeight);
        return r;
    }
    const TqnvPageItem &p = FItems[size_t(Index)];
    Rect r;
    // Mirrors the row: a page 200 wide at offset 55 in a width of 500 starts at 245.
    r.left = RTL ? ClientWidth - p.Width - p.OffsetX : p.OffsetX;
    r.top = p.OffsetY;
    r.right = r.left + p.Width;
    r.bottom = r.top + p.Height;
    return r;
}

QPoint TqnvPageList::GetMaxBounds() const
{
    if (FItems.empty())
        return QPoint(0, 0);
    const TqnvPageItem &last = FItems.back();
    return QPoint(FMaxWidth, last.OffsetY + last.Height);
}

double ClampZoom(double Zoom)
{
    if (!(Zoom >= kMinZoom)) // NaN too
        return kMinZoom;
    return std::min(Zoom, kMaxZoom);
}

double WholePageZoom(int ViewWidth, int ViewHeight, int ScrollBarWidth, int PageCount, int PageWidth, int PageHeight)
{
    const int w = std::max(1, ViewWidth - (PageCount > 1 ? ScrollBarWidth : 0) - kZoomFrame);
    const int h = std::max(1, ViewHeight - kZoomFrame);
    return std::min(double(w) / std::max(1, PageWidth), double(h) / std::max(1, PageHeight));
}

double PageWidthZoom(int ViewWidth, int ScrollBarWidth, int PageWidth)
{
    // Negative when the view is narrower than the scroll bar and the frame; UpdatePages clamps the
    // result.
    return double(ViewWidth - ScrollBarWidth - kZoomFrame) / std::max(1, PageWidth);
}

double WheelZoom(double Zoom, int Delta)
{
    if (Delta == 0)
        return Zoom;
    const double z = Zoom + (Delta > 0 ? kWheelZoomStep : -kWheelZoomStep);
    // Only the floor is kept here: 0.35 goes down to 0.3, not 0.25. The upper limit comes from
    // ClampZoom in SetZoom.
    return std::max(z, kWheelZoomFloor);
}

} // namespace tarmin::report
