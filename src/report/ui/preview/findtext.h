#pragma once
// Finding text on prepared pages. A page is drawn once into a recording canvas at zoom 1 and
// its text-output records are scanned in order; the record index is the unit a search
// continues from, so a second hit inside the record of the last one is not found by F3. The
// find state is shared by every preview of the program, as the find panel's text is.
#include "report/canvas/canvas.h"

#include <QString>
#include <memory>
#include <vector>

namespace tarmin::report {

class TqnvPreviewPages;

struct TqnvFindState {
    QString Text;
    bool CaseSensitive = false;
    bool FindAll = false;
    bool FromBeginning = false;
    bool Found = false;
    // Page pixels at zoom 1.
    Rect FoundRect;
    int LastFoundRecord = -1;
};

TqnvFindState &FindState();

// One text-output record of a page drawn at zoom 1: its text and the box it covers.
struct TqnvTextRecord {
    QString Text;
    Rect Bounds;
};

// The records of one page, in drawing order; none for a page that is not there.
std::vector<TqnvTextRecord> PageTextRecords(TqnvPreviewPages &Pages, int Index);

// A hit: the record's index and box, and the text around the hit for the result list.
struct TqnvFindHit {
    int Record = -1;
    Rect Bounds;
    QString Snippet;
};

// The first hit after record LastFoundRecord, or every hit after it when All.
std::vector<TqnvFindHit> SearchRecords(const std::vector<TqnvTextRecord> &Records, const QString &Text, bool CaseSensitive,
                                       bool All, int LastFoundRecord);

// The text around a hit at 1-based position P of a search text of length L: ten characters
// before it when there are, the hit and ten after it, never past the record's end.
QString FindSnippet(const QString &RecordText, int P, int L);

// The page's records for the search, kept for the last page asked for: F3 within a page
// scans the kept records instead of drawing the page again.
class TqnvPageTextCache {
public:
    const std::vector<TqnvTextRecord> &Records(TqnvPreviewPages &Pages, int Index);
    void Forget() { FPage = -1; FRecords.clear(); }
    int Page() const { return FPage; }

private:
    int FPage = -1;
    std::vector<TqnvTextRecord> FRecords;
};

} // namespace tarmin::report
