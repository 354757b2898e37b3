#pragma once
// The page flow of a preparation: where the next band goes, the column it is in, where the
// page's body and its first column start, the room the footers take, and the bands printed
// again at the top of every new page and column.
#include "report/model/component.h"

#include <vector>

namespace tarmin::report {

class TqnvBand;

// Bands printed again at the start of every new page and column, at the X they were shown at.
class TqnvHeaderList {
public:
    struct Item {
        TqnvGuard<TqnvBand> Band;
        double Left = 0;
        bool IsInKeepList = false;
    };
    void Clear() { FItems.clear(); }
    // Duplicates are allowed: a band added twice is printed twice.
    void AddItem(TqnvBand *Band, double Left, bool InKeepList);
    // Removes the first item of that band; nothing when there is none.
    void RemoveItem(TqnvBand *Band);
    int Count() const { return int(FItems.size()); }
    Item &Items(int Index) { return FItems[size_t(Index)]; }
    const Item &Items(int Index) const { return FItems[size_t(Index)]; }

private:
    std::vector<Item> FItems;
};

// Columns count from 1; the body starts below the bands that open the page, and a new page or
// column starts its flow at the top again. A position taken with Save comes back whole with
// Restore: the headers to print again and the left of the page's columns are not part of it.
class TqnvPageCursor {
public:
    struct Position {
        double X = 0, Y = 0;
        // Where the body starts below the bands that open the page, and where a column after
        // the first starts (below the page header).
        double BodyTop = 0, FirstColumnY = 0;
        // The room the footers take under the body when it is not the page's own footers'
        // (the last page's footer, the footers cut away under repeated rows); 0 otherwise.
        double PrevFooterHeight = 0;
        int Column = 1;
        bool FirstPage = false, LastPage = false;
    };

    double X() const { return pos_.X; }
    double Y() const { return pos_.Y; }
    void SetX(double Value) { pos_.X = Value; }
    void SetY(double Value) { pos_.Y = Value; }
    void MoveDown(double Distance) { pos_.Y += Distance; }
    void MoveRight(double Distance) { pos_.X += Distance; }
    // The left of the page's first column: subreports run their pages shifted by their place.
    double PageX() const { return pageX_; }
    void SetPageX(double Value) { pageX_ = Value; }
    double BodyTop() const { return pos_.BodyTop; }
    void SetBodyTop(double Value) { pos_.BodyTop = Value; }
    double FirstColumnY() const { return pos_.FirstColumnY; }
    void SetFirstColumnY(double Value) { pos_.FirstColumnY = Value; }
    double PrevFooterHeight() const { return pos_.PrevFooterHeight; }
    void SetPrevFooterHeight(double Value) { pos_.PrevFooterHeight = Value; }
    int Column() const { return pos_.Column; }
    void SetColumn(int Value) { pos_.Column = Value; }
    bool FirstPage() const { return pos_.FirstPage; }
    void SetFirstPage(bool Value) { pos_.FirstPage = Value; }
    bool LastPage() const { return pos_.LastPage; }
    void SetLastPage(bool Value) { pos_.LastPage = Value; }
    TqnvHeaderList &Headers() { return headers_; }
    const TqnvHeaderList &Headers() const { return headers_; }

    // A report page starts at the top left of its first page, in its first column.
    void StartReportPage();
    // A new page's flow starts at its top, with no footer room kept from the page before.
    void StartPage();
    // The next page starts again in the first column.
    void BackToFirstColumn();
    Position Save() const { return pos_; }
    void Restore(const Position &Saved) { pos_ = Saved; }

private:
    Position pos_;
    double pageX_ = 0;
    TqnvHeaderList headers_;
};

} // namespace tarmin::report
