/*
 * Works out how much of the running page is left for bands, by taking the footers and the cursor's
 * position off the body height. That body size is captured by TakePageSize, which dereferences the
 * page, so SetPage must come first and a changed page needs a new capture. Band heights and the
 * cursor are read afresh at each call, so the answers follow the flow as it moves.
 */
#include "report/engine/pagespace.h"

#include "report/engine/pagecursor.h"
#include "report/model/band.h"
#include "report/model/pages.h"

#include <algorithm>

namespace tarmin::report {

namespace {

// A child chain longer than this points back into itself.
constexpr int kMaxChildChain = 1000;
// The free space of a page that grows with its content.
constexpr double kEndlessFreeSpace = 1000000;

double chainHeight(const TqnvBand *Band)
{
    double height = 0;
    for (int depth = 0; Band && depth < kMaxChildChain; ++depth, Band = Band->Child())
        height += Band->Height();
    return height;
}

} // namespace

void TqnvPageSpace::TakePageSize()
{
    FPageHeight = (FPage->PaperHeight() - FPage->TopMargin() - FPage->BottomMargin()) * kUnitsPerMm;
    FPageWidth = (FPage->PaperWidth() - FPage->LeftMargin() - FPage->RightMargin()) * kUnitsPerMm;
}

double TqnvPageSpace::PageHeight() const { return FPage && FPage->EndlessHeight() ? FooterHeight() + cursor_.Y() : FPageHeight; }

double TqnvPageSpace::HeaderHeight(bool AddReprintOnNewPage) const
{
    double height = chainHeight(PageBand(TqnvColumnHeader::staticClassInfo())) + chainHeight(PageBand(TqnvPageHeader::staticClassInfo()));
    if (AddReprintOnNewPage)
        for (int i = 0; i < cursor_.Headers().Count(); ++i) {
            const TqnvBand *band = cursor_.Headers().Items(i).Band.get();
            // Page and column headers were counted through their chains above; counting them again
            // here would reserve their height twice.
            if (band && !dynamic_cast<const TqnvPageHeader *>(band) && !dynamic_cast<const TqnvColumnHeader *>(band))
                height += band->Height();
        }
    return height;
}

double TqnvPageSpace::FooterHeight() const
{
    double height = 0;
    for (const ClassInfo *kind : {&TqnvColumnFooter::staticClassInfo(), &TqnvPageFooter::staticClassInfo()})
        if (const TqnvBand *band = PageBand(*kind))
            height += band->Height();
    return height;
}

bool TqnvPageSpace::PageEnds() const { return !(FPage && FPage->EndlessHeight()); }

double TqnvPageSpace::FreeSpace(double Shifted) const
{
    if (!PageEnds())
        return kEndlessFreeSpace;
    // A previous footer height other than zero stands in for this page's own footers. With a body
    // of 1000, a previous footer of 80, the cursor at 600 and Shifted 50, 270 is left. The result
    // goes negative once the cursor has passed the footers.
    if (cursor_.PrevFooterHeight() != 0)
        return PageHeight() - cursor_.PrevFooterHeight() - cursor_.Y() - Shifted;
    return PageHeight() - FooterHeight() - cursor_.Y() - Shifted;
}

double TqnvPageSpace::EndlessPageWidth(std::optional<double> Right) const { return Right ? std::max(FPageWidth, *Right) : FPageWidth; }

TqnvBand *TqnvPageSpace::PageBand(const ClassInfo &BandClass) const { return FPage ? FPage->FindBand(BandClass) : nullptr; }

} // namespace tarmin::report
