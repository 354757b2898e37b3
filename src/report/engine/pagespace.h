#pragma once
// The room of the report page being run: the size of its body, the heights of the bands that
// stand at its top and bottom, and what is left below the cursor. The engine says which page
// runs and where its flow stands; this keeps no other state.
#include "report/model/component.h"

#include <optional>

namespace tarmin::report {

class TqnvBand;
class TqnvPageCursor;
class TqnvReportPage;

class TqnvPageSpace {
public:
    explicit TqnvPageSpace(const TqnvPageCursor &Cursor) : cursor_(Cursor) {}

    TqnvReportPage *Page() const { return FPage; }
    void SetPage(TqnvReportPage *Page) { FPage = Page; }
    // An instance of the page begins: its size inside the margins is taken now.
    void TakePageSize();

    // The body's height above the margins; a page of endless height ends below the cursor
    // with its footers.
    double PageHeight() const;
    double PageWidth() const { return FPageWidth; }
    // The page and column headers (and their children); with AddReprintOnNewPage the other
    // bands printed again on a new page as well.
    double HeaderHeight(bool AddReprintOnNewPage) const;
    double FooterHeight() const;
    // The room below the cursor above the footers, less Shifted (kept for rows that stand
    // lower on the pages their vertical bands ran onto).
    double FreeSpace(double Shifted) const;
    // A page of endless height never ends: its room is always more than any band takes.
    bool PageEnds() const;
    // The width a page of endless width takes: its body, or Right where its content reached
    // further.
    double EndlessPageWidth(std::optional<double> Right) const;
    // The page's band of that class (a page header, a summary, ...); none without a page.
    TqnvBand *PageBand(const ClassInfo &BandClass) const;

private:
    const TqnvPageCursor &cursor_;
    TqnvReportPage *FPage = nullptr;
    double FPageHeight = 0, FPageWidth = 0;
};

} // namespace tarmin::report
