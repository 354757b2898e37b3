/*
 * Turns a drawn page into text records and searches them. PageTextRecords replays the page into a
 * recording canvas, SearchRecords scans the result from a given record on, and TqnvPageTextCache
 * keeps the last page's records between searches.
 */
#include "report/ui/preview/findtext.h"

#include "report/canvas/recordingcanvas.h"
#include "report/engine/previewpages.h"

#include <numeric>

namespace tarmin::report {

TqnvFindState &FindState()
{
    static TqnvFindState state;
    return state;
}

std::vector<TqnvTextRecord> PageTextRecords(TqnvPreviewPages &Pages, int Index)
{
    std::vector<TqnvTextRecord> out;
    if (Index < 0 || Index >= Pages.Count())
        return out;
    RecordingCanvas canvas;
    Pages.DrawPage(Index, canvas, 1, 1, 0, 0);
    out.reserve(canvas.texts().size());
    for (const RecordedText &t : canvas.texts()) {
        // The box the text covers: its advances across, its character cell down.
        canvas.setFont(t.font);
        // Advances, where recorded, replace the measured width: x 10 with advances 6, 6 and 7 ends
        // at 29. Measuring relies on the record's font set just before.
        const int width = t.dx.empty() ? canvas.textWidth(t.text) : std::accumulate(t.dx.begin(), t.dx.end(), 0);
        TqnvTextRecord rec;
        rec.Text = t.text;
        rec.Bounds = Rect{t.x, t.y, t.x + width, t.y + canvas.fontCellHeight()};
        out.push_back(std::move(rec));
    }
    return out;
}

std::vector<TqnvFindHit> SearchRecords(const std::vector<TqnvTextRecord> &Records, const QString &Text, bool CaseSensitive,
                                       bool All, int LastFoundRecord)
{
    std::vector<TqnvFindHit> hits;
    if (Text.isEmpty())
        return hits;
    const Qt::CaseSensitivity cs = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    // LastFoundRecord must be at least -1, which starts at the first record.
    for (int i = LastFoundRecord + 1; i < int(Records.size()); ++i) {
        const TqnvTextRecord &r = Records[size_t(i)];
        const qsizetype p = r.Text.indexOf(Text, 0, cs);
        if (p < 0)
            continue;
        hits.push_back({i, r.Bounds, FindSnippet(r.Text, int(p) + 1, int(Text.size()))});
        if (!All)
            break;
    }
    return hits;
}

QString FindSnippet(const QString &RecordText, int P, int L)
{
    constexpr int kContext = 10;
    const int t = int(RecordText.size());
    const int start = P >= kContext ? P - kContext : 1;
    // Near the end the length is more than what remains, and mid cuts it: with 20 characters, P 15
    // and L 3, it returns characters 5 to 20.
    const int length = t < L + P + kContext ? t : L + kContext + (P < kContext ? P : kContext);
    return RecordText.mid(start - 1, length);
}

const std::vector<TqnvTextRecord> &TqnvPageTextCache::Records(TqnvPreviewPages &Pages, int Index)
{
    // Only the index is compared, so callers must use Forget when the pages change. The returned
    // reference holds one page's records at a time.
    if (Index != FPage) {
        FRecords = PageTextRecords(Pages, Index);
        FPage = Index;
    }
    return FRecords;
}

} // namespace tarmin::report
