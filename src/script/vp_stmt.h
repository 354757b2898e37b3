#pragma once
#include "common/exception.h"
#include "script/vp_designator.h"
#include "script/vp_script.h"

namespace tarmin::script {

// A statement list and the base of every statement.
class TvpStatement : public TvpItemList {
public:
    TvpStatement(TvpScript *program, const QString &unitName, const QString &sourcePos);
    virtual void Execute();
    // What Execute does for a plain list of statements, without a call of its own.
    void RunList();
    TvpStatement *GetItem(int index) const { return static_cast<TvpStatement *>(FItems[size_t(index)]); }

    TvpScript *FProgram;
    QString FSourcePos;
    QString FUnitName;

protected:
    // The line hook; true when the script was stopped meanwhile.
    bool enter();
    // For a loop's round: true when the loop has no statements and was stopped from the hook.
    bool idleLoopStopped();
};

class TvpAssignmentStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpAssignmentStmt() override;
    void Execute() override;
    void Optimize();
    // Whether the expression's value is a tree that TvpFloatSteps lays out (the statement of a
    // Double tree is built as one of the classes below that start with it).
    static bool LaysSteps(TvpExpression *expression);
    TvpDesignator *FDesignator = nullptr;
    TvpExpression *FExpression = nullptr;
    TvpCustomVariable *FVar = nullptr;
    TvpCustomVariable *FExpr = nullptr;

protected:
    // The right side's value, a tree of Double arithmetic worked out as a double where it can be.
    [[gnu::always_inline]] TvpValue rightValue()
    {
        const double v = FFloatSteps.Run();
        if (!TvpFloatSteps::GeneralWay(v))
            return TvpValue(v);
        return FExpr->GetValue();
    }
    // The right side when it is such a tree.
    TvpFloatSteps FFloatSteps;
    // The tree's Double into a variable that does not keep it as it is, out of line so that the
    // common cases keep few registers.
    [[gnu::noinline]] void assignOther(TvpValue &&value);
    // What follows the tree's result (NaN: the general way) when it is not stored in place.
    [[gnu::noinline]] void assignSteps(double steps);
    void storeSteps();
    // The right side's value by the value rules, into the variable as any value is assigned.
    void assignGeneral();
};

class TvpAssignPlusStmt : public TvpAssignmentStmt {
public:
    using TvpAssignmentStmt::TvpAssignmentStmt;
    void Execute() override;

protected:
    // Everything but a sum of numbers (text appended in place, the value rules' addition), out
    // of line so that the common case keeps few registers.
    [[gnu::noinline]] void addOther(const TvpValue &right);
    bool addDouble(double right);
    // The tree's Double added to anything but a Double variable.
    [[gnu::noinline]] void addValue(const TvpValue &right);
    // What follows the tree's result (NaN: the general way) when it is not added in place.
    [[gnu::noinline]] void addSteps(double steps);
};

// The same statements where the right side is a tree of Double steps: the tree's result goes
// straight to a Double variable, and every other case is left to a call, so that a loop's
// Double statement keeps no registers or frame for the general way.
class TvpFloatAssignmentStmt final : public TvpAssignmentStmt {
public:
    using TvpAssignmentStmt::TvpAssignmentStmt;
    void Execute() override;
};

class TvpFloatAssignPlusStmt final : public TvpAssignPlusStmt {
public:
    using TvpAssignPlusStmt::TvpAssignPlusStmt;
    void Execute() override;
};

class TvpAssignMinusStmt : public TvpAssignmentStmt {
public:
    using TvpAssignmentStmt::TvpAssignmentStmt;
    void Execute() override;
};

class TvpAssignMulStmt : public TvpAssignmentStmt {
public:
    using TvpAssignmentStmt::TvpAssignmentStmt;
    void Execute() override;
};

class TvpAssignDivStmt : public TvpAssignmentStmt {
public:
    using TvpAssignmentStmt::TvpAssignmentStmt;
    void Execute() override;
};

class TvpCallStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpCallStmt() override;
    void Execute() override;
    TvpDesignator *FDesignator = nullptr;
    QString FModificator;
};

class TvpIfStmt : public TvpStatement {
public:
    TvpIfStmt(TvpScript *program, const QString &unitName, const QString &sourcePos);
    ~TvpIfStmt() override;
    void Execute() override;
    TvpExpression *FCondition = nullptr;
    TvpStatement *FElseStmt;
};

class TvpCaseSelector : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpCaseSelector() override;
    bool Check(const TvpValue &value);
    TvpSetExpression *FSetExpression = nullptr;
};

class TvpCaseStmt : public TvpStatement {
public:
    TvpCaseStmt(TvpScript *program, const QString &unitName, const QString &sourcePos);
    ~TvpCaseStmt() override;
    void Execute() override;
    TvpExpression *FCondition = nullptr;
    TvpStatement *FElseStmt;
    // Set for C++Script and JScript, where break ends the switch.
    bool FBreakEndsCase = false;
};

class TvpRepeatStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpRepeatStmt() override;
    void Execute() override;
    TvpExpression *FCondition = nullptr;
    bool FInverseCondition = false;
};

class TvpWhileStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpWhileStmt() override;
    void Execute() override;
    TvpExpression *FCondition = nullptr;
};

class TvpForStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpForStmt() override;
    void Execute() override;
    TvpExpression *FBeginValue = nullptr;
    bool FDown = false;
    TvpExpression *FEndValue = nullptr;
    TvpCustomVariable *FVariable = nullptr;
};

class TvpVbForStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpVbForStmt() override;
    void Execute() override;
    TvpExpression *FBeginValue = nullptr;
    TvpExpression *FEndValue = nullptr;
    TvpExpression *FStep = nullptr;
    TvpCustomVariable *FVariable = nullptr;
};

class TvpCppForStmt : public TvpStatement {
public:
    TvpCppForStmt(TvpScript *program, const QString &unitName, const QString &sourcePos);
    ~TvpCppForStmt() override;
    void Execute() override;
    TvpStatement *FFirstStmt;
    TvpExpression *FExpression = nullptr;
    TvpStatement *FSecondStmt;
};

class TvpTryStmt : public TvpStatement {
public:
    TvpTryStmt(TvpScript *program, const QString &unitName, const QString &sourcePos);
    ~TvpTryStmt() override;
    void Execute() override;
    bool FIsExcept = false;
    TvpStatement *FExceptStmt;
};

class TvpBreakStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    void Execute() override;
};

class TvpContinueStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    void Execute() override;
};

class TvpExitStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    void Execute() override;
};

class TvpWithStmt : public TvpStatement {
public:
    using TvpStatement::TvpStatement;
    ~TvpWithStmt() override;
    void Execute() override;
    TvpDesignator *FDesignator = nullptr;
    TvpCustomVariable *FVariable = nullptr;
};

[[gnu::always_inline]] inline void TvpStatement::RunList()
{
    TvpScript *p = FProgram;
    // The test of clear() without a call: the position is nearly always empty already.
    if (!p->FErrorPos.isNull()) [[unlikely]]
        p->FErrorPos.clear();
    auto it = FItems.begin();
    const auto end = FItems.end();
    if (it == end)
        return;
    // A break, continue or exit matters only before a next statement: after the last one the
    // list ends either way.
    for (;;) {
        if (p->FTerminated)
            break;
        auto *child = static_cast<TvpStatement *>(*it);
        p->FLastStatement = child;
        try {
            child->Execute();
        } catch (const Exception &) {
            if (p->FErrorPos.isEmpty())
                p->FErrorPos = child->FSourcePos;
            throw;
        }
        if (++it == end || p->FBreakCalled || p->FContinueCalled || p->FExitCalled)
            break;
    }
}

} // namespace tarmin::script
