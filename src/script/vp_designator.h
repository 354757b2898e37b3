#pragma once
#include "script/vp_expr.h"

#include <memory>

namespace tarmin::script {

class TvpXMLItem;

// One step of a designator; its children are the argument expressions.
class TvpDesignatorItem : public TvpItemList {
public:
    TvpCustomExpression *GetItem(int index) const { return static_cast<TvpCustomExpression *>(FItems[size_t(index)]); }
    bool FFlag = false;
    // Some parameter of FRef is passed by reference (its result goes back to the argument).
    bool FWriteBack = false;
    TvpCustomVariable *FRef = nullptr;
    QString FSourcePos;
};

// dkCall: one step that calls a script routine.
enum TvpDesignatorKind { dkOther, dkVariable, dkStringArray, dkArray, dkCall };

// The compiled form of a name, call, member chain or index; its children are the steps.
class TvpDesignator : public TvpCustomVariable {
public:
    explicit TvpDesignator(TvpScript *program);
    ~TvpDesignator() override;
    TvpDesignatorItem *GetItem(int index) const { return static_cast<TvpDesignatorItem *>(FItems[size_t(index)]); }
    TvpDesignatorItem *LastItem() const { return FItems.empty() ? nullptr : GetItem(Count() - 1); }
    void Finalize();
    void Borrow(TvpDesignator *other);
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;

    TvpDesignatorKind FKind = dkOther;
    TvpScript *FMainProg;
    TvpScript *FProgram;
    TvpCustomVariable *FRef1 = nullptr;
    TvpDesignatorItem *FRef2 = nullptr;
    // IL of a designator whose steps are built at its first use (owned).
    std::shared_ptr<TvpXMLItem> FLateBindingXmlSource;

    // The value of a dkCall designator: the routine called with the step's arguments.
    TvpValue callRoutine()
    {
        TvpDesignatorItem *step = GetItem(0);
        auto *proc = static_cast<TvpProcVariable *>(step->FRef);
        // Results of var parameters and macro arguments go through the general walk.
        if (step->FWriteBack || proc->FIsMacro || FLateBindingXmlSource) [[unlikely]]
            return walk(nullptr);
        return proc->Call(step, FNeedResult);
    }

protected:
    TvpValue walk(const TvpValue *writeValue);
    void bindLate();
};

class TvpVariableDesignator : public TvpDesignator {
public:
    using TvpDesignator::TvpDesignator;
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
};

class TvpStringDesignator : public TvpDesignator {
public:
    using TvpDesignator::TvpDesignator;
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
};

class TvpArrayDesignator : public TvpDesignator {
public:
    using TvpDesignator::TvpDesignator;
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;

private:
    void prepare();
};

} // namespace tarmin::script
