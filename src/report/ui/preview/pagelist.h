#pragma once
// Where the pages of a preview lie: rows of pages 10 pixels apart, centred in the width the
// view gives, hit tests by a halving search, and the zoom rules of the preview. None of it
// needs a window, so the numbers are checked without one.
#include "report/canvas/canvas.h"

#include <QPoint>
#include <vector>

namespace tarmin::report {

// One page of the grid in workspace pixels at the zoom it was added with.
struct TqnvPageItem {
    int Height = 0;
    int Width = 0;
    int OffsetX = 0;
    int OffsetY = 0;
};

class TqnvPageList {
public:
    void Clear() { FItems.clear(); FMaxWidth = 0; }
    // The page size in page pixels (96 per inch) times the zoom, each to the nearest integer.
    void AddPage(int AWidth, int AHeight, double Zoom);
    // Lays the pages out in rows for the width available for them.
    void CalcBounds(int ClientWidth);
    // The last page whose top is at most OffsetY (plus a fifth of its height for a purely
    // vertical query); with OffsetX the page whose rectangle holds the point, when one near
    // it does. -1 above the first page or without pages.
    int FindPage(int OffsetY, int OffsetX = 0) const;
    // The page's rectangle; outside the list an A4 placeholder at the scale.
    Rect GetPageBounds(int Index, int ClientWidth, double Scale, bool RTL) const;
    // The extent of the grid: widest row and bottom of the last page; (0, 0) without pages.
    QPoint GetMaxBounds() const;
    int Count() const { return int(FItems.size()); }
    const TqnvPageItem &Items(int Index) const { return FItems.at(size_t(Index)); }
    int MaxWidth() const { return FMaxWidth; }

private:
    std::vector<TqnvPageItem> FItems;
    int FMaxWidth = 0;
};

// Gaps and margins of the grid, in pixels.
constexpr int kPageGap = 10;
// What the zoom rules keep free around a page: scroll bar aside, 13 pixels on either side.
constexpr int kZoomFrame = 26;
// The A4 placeholder in page pixels.
constexpr int kPlaceholderWidth = 794;
constexpr int kPlaceholderHeight = 1123;

// The zoom range. Below the smallest zoom pages become unreadable; above the largest one
// a page's pixel size would no longer fit the grid's integers (a typed "99999%").
constexpr double kMinZoom = 0.25;
constexpr double kMaxZoom = 10.0;
// The floor of zooming by Ctrl+wheel and its step.
constexpr double kWheelZoomFloor = 0.3;
constexpr double kWheelZoomStep = 0.1;

double ClampZoom(double Zoom);
// The zoom that shows the whole current page in the view; the scroll bar counts only when
// there is more than one page.
double WholePageZoom(int ViewWidth, int ViewHeight, int ScrollBarWidth, int PageCount, int PageWidth, int PageHeight);
// The zoom that fits the page's width into the view.
double PageWidthZoom(int ViewWidth, int ScrollBarWidth, int PageWidth);
// Ctrl+wheel: a tenth more or less by the sign of the delta, never below the wheel floor.
double WheelZoom(double Zoom, int Delta);

} // namespace tarmin::report
