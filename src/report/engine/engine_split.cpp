// Splitting: a band that does not fit is cut at the free space into parts, put out one a page
// or column until its objects are all out.
#include "report/engine/engine.h"

#include "report/engine/bandparts.h"
#include "report/model/band.h"

namespace tarmin::report {

namespace {

// The body is empty while the cursor stands no further than this below its top.
constexpr double kEmptyBodyTolerance = 0.0001;

} // namespace

bool TqnvEngine::ShouldSplit(TqnvBand *Band) const
{
    // A band whose objects repeat under vertical bands is output whole, slice by slice.
    if (Band->Objects().empty() || vbands_.IsVerticalMaster(Band))
        return false;
    const double height = Band->Height();
    if (Band->AllowSplit()) {
        // A kept block that still fits a page with this band moves instead.
        const bool blockFits = kept_.Active() && cursor_.Y() - kept_.StartY() + height <= space_.PageHeight() - space_.FooterHeight() - space_.HeaderHeight(false);
        if (!blockFits)
            return true;
    }
    return height > space_.PageHeight() - space_.FooterHeight() && !Band->HasVBands();
}

void TqnvEngine::SplitBand(TqnvBand *Band, TqnvOutputPhase Phase)
{
    TqnvBandParts parts(*Band);
    while (!parts.Done()) {
        PumpMessages();
        if (FReport.Terminated())
            break;
        const double freeSpace = FreeSpace();
        const bool emptyBody = cursor_.Y() <= cursor_.BodyTop() + kEmptyBodyTolerance;
        const bool crossing = parts.Crossing(freeSpace);
        const bool placed = parts.TakePart(freeSpace, space_.PageHeight() - space_.FooterHeight());
        // Nothing fits even an empty page: the rest goes out whole, cut at the page end.
        if (emptyBody && !parts.Done() && ((!placed && crossing) || freeSpace <= kEmptyBodyTolerance))
            parts.TakeRest(freeSpace);
        PlaceBand(Band, cursor_.X(), cursor_.Y());
        cursor_.MoveDown(Band->Height());
        FCurBand = Band;
        if (!parts.Done()) {
            columns_.NewColumn(Phase);
            parts.NextPart(freeSpace);
        }
    }
    parts.GiveBack();
}

} // namespace tarmin::report
