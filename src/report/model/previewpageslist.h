#pragma once
// The report's prepared-page sets: the main set and, for drill-down and detail reports opened
// in further preview tabs, more sets, one of which is current. The engine writes into the
// current set. Sets are shared: a preview that still shows a set removed here keeps it alive.
#include <memory>
#include <vector>

namespace tarmin::report {

class TqnvPreviewPages;
class TqnvReport;

class TqnvPreviewPagesList {
public:
    explicit TqnvPreviewPagesList(TqnvReport *Report) : FReport(Report) {}
    TqnvPreviewPagesList(const TqnvPreviewPagesList &) = delete;
    TqnvPreviewPagesList &operator=(const TqnvPreviewPagesList &) = delete;

    // The main set is made on first use, once a pages layer is installed; until then every
    // set reads as null and Count is 0.
    std::shared_ptr<TqnvPreviewPages> Add();
    // Whether the main set exists yet (asking for it makes it).
    bool HasMain() const { return !FList.empty(); }
    std::shared_ptr<TqnvPreviewPages> AddAsCurrent();
    int Count();
    std::shared_ptr<TqnvPreviewPages> Items(int Index);
    int IndexOf(const TqnvPreviewPages *Pages) const;
    std::shared_ptr<TqnvPreviewPages> Current();
    int CurrentIndex() const { return FCurrentIndex; }
    // A set not in the list is appended; then it becomes current.
    void SetCurrent(const std::shared_ptr<TqnvPreviewPages> &Pages);
    std::shared_ptr<TqnvPreviewPages> Main();
    // The set moves to (or is inserted at) the first place; the current set stays current.
    void SetMain(const std::shared_ptr<TqnvPreviewPages> &Pages);
    // Nothing when only one set is left. Removing the current set makes the last one current.
    void Delete(const TqnvPreviewPages *Pages);
    void Delete(int Index);
    // Every set but the main one goes; the main set becomes current.
    void Clear();

private:
    bool ensureMain();
    void makeCurrent(int Index);

    TqnvReport *FReport;
    std::vector<std::shared_ptr<TqnvPreviewPages>> FList;
    int FCurrentIndex = 0;
};

} // namespace tarmin::report
