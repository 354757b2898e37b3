#pragma once
// A place in the store of prepared pages from which what was put out after it can be taken out
// and put back elsewhere: a block kept together that moves to the next page or column, rows
// repeated under the last row of a data band that go below its footers.
namespace tarmin::report {

class TqnvPreviewPages;
class TqnvXMLItem;

class TqnvStoreMark {
public:
    // Marks where the store stands now; a Position other than 0 is an object position taken
    // earlier (a kept block that starts with bands already out).
    void Set(TqnvPreviewPages &Pages, int Position = 0);
    // The page the mark was set on.
    int Page() const { return page_; }
    // Takes the objects put out since the mark out of the store.
    void Cut(TqnvPreviewPages &Pages) const;
    // Puts what was cut at (X, Y); the outline entries and anchors made since the mark move
    // with it to Y.
    void Paste(TqnvPreviewPages &Pages, double X, double Y) const;

private:
    int position_ = 0;
    int page_ = -1;
    int anchor_ = 0;
    TqnvXMLItem *outline_ = nullptr;
};

} // namespace tarmin::report
