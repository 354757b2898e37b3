#pragma once
// Moving the objects of a container below the ones that grew or shrank while it was
// stretched. Which object lies below which is worked out once per container from the design
// positions and kept for the whole run: as a list in top order (linear) or as a tree of the
// objects directly below each other (tree), so that an object below two side-by-side growers
// ends below the lower of them rather than below their sum.
#include "report/model/reportcomponent.h"

#include <memory>
#include <vector>

namespace tarmin::report {

class TqnvShiftEngine;

class TqnvShiftItem : public IqnvShiftNode {
public:
    explicit TqnvShiftItem(TqnvReportComponent *Object) : FReportObject(Object) {}
    void ComponentDestroyed(TqnvReportComponent *Component) override;
    // Appends an existing item to the children; it counts one more parent.
    void AddExist(TqnvShiftItem *Item)
    {
        FShiftChildren.push_back(Item);
        ++Item->FRefCount;
    }
    int Count() const { return int(FShiftChildren.size()); }
    TqnvShiftItem *Items(int Index) const { return FShiftChildren[size_t(Index)]; }
    TqnvReportComponent *ReportObject() const { return FReportObject; }

    double FShiftAmount = 0;
    double FShiftedTo = 0;
    double FMinDist = 0;
    std::vector<TqnvShiftItem *> FShiftChildren;
    bool FShifted = false;
    TqnvReportComponent *FReportObject;
    int FRefCount = 0;
};

// The structure of one container: the items it owns, in top order, and for a tree the root
// standing for a strip just above the container.
class TqnvShiftStructure : public IqnvShiftNode {
public:
    void ComponentDestroyed(TqnvReportComponent *Component) override;
    TqnvReportComponent *Container = nullptr;
    bool Linear = false;
    std::vector<std::unique_ptr<TqnvShiftItem>> Items;
    std::unique_ptr<TqnvShiftItem> Root;
    TqnvShiftEngine *Engine = nullptr;
    // Detaches every living object from its item.
    void Detach();
};

class TqnvShiftEngine {
public:
    TqnvShiftEngine() = default;
    ~TqnvShiftEngine();
    TqnvShiftEngine(const TqnvShiftEngine &) = delete;
    TqnvShiftEngine &operator=(const TqnvShiftEngine &) = delete;

    // Frees every structure.
    void Clear();
    void ClearDestroyQueue();
    // Builds the structure of a container unless it has one or is a band that never shifts.
    void PrepareShiftTree(TqnvReportComponent *Container);
    // Resets an object's move state before and after its height is recalculated.
    static void InitShiftAmount(TqnvReportComponent *Object, double ShiftAmount);
    void ShiftObjects(TqnvReportComponent *Container);
    // A container went away: its structure waits in the destroy queue.
    void ContainerToDestroyQueue(TqnvShiftStructure *Structure);
    int ContainerCount() const { return int(FContainers.size()); }

private:
    void BuildTree(TqnvShiftStructure &Structure, std::vector<std::unique_ptr<TqnvShiftItem>> &List);
    void ShiftTree(TqnvShiftItem *Node, double X, bool IsRoot);
    static void ShiftLinear(TqnvShiftStructure &Structure);

    std::vector<std::unique_ptr<TqnvShiftStructure>> FContainers;
    std::vector<std::unique_ptr<TqnvShiftStructure>> FDestroyQueue;
};

} // namespace tarmin::report
