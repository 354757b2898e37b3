#include "script/vp_stmt.h"

#include "script/vp_arith.h"
#include "script/vp_errors.h"
#include "script/vp_limits.h"
#include "script/vp_poll.h"
#include "script/vp_script.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <typeinfo>
#include <utility>
#include <vector>

namespace tarmin::script {

namespace {

// Statements the thread still runs before its poll is due: one decrement per statement. The
// poll clock's thread zeroes it from outside, so it is atomic; its relaxed loads and stores
// cost what a plain integer's do.
thread_local std::atomic<int> t_statementsToPoll TARMIN_SCRIPT_TLS{kVpStatementsPerPoll};

// A thread that has a poll, as the clock sees it: its countdown, and the count of its polls at
// the clock's last look (none yet: the thread's poll came with it, so its first look counts
// from there).
struct ClockedThread {
    std::atomic<int> *countdown;
    const std::atomic<unsigned> *polls;
    unsigned pollsSeen = 0;
    bool seen = false;
};

// Makes the polls of threads whose statements are slow due. Its thread starts with the first
// poll installed, sleeps while no thread has one, and lives to the end of the process, so the
// clock is never freed.
class PollClock {
public:
    void add(std::atomic<int> *countdown, const std::atomic<unsigned> *polls)
    {
        const std::lock_guard lock(mutex_);
        const bool asleep = threads_.empty();
        threads_.push_back({countdown, polls});
        if (!started_) {
            try {
                std::thread([this] { run(); }).detach();
                started_ = true;
            } catch (const std::system_error &) {
                // No thread to be had now: polls come by the count alone until one is.
            }
        }
        if (asleep)
            wake_.notify_one();
    }
    void remove(const std::atomic<int> *countdown)
    {
        const std::lock_guard lock(mutex_);
        std::erase_if(threads_, [countdown](const ClockedThread &t) { return t.countdown == countdown; });
    }
    void tick()
    {
        const std::lock_guard lock(mutex_);
        for (ClockedThread &t : threads_) {
            const unsigned polls = t.polls->load(std::memory_order_relaxed);
            if (t.seen && polls == t.pollsSeen)
                t.countdown->store(0, std::memory_order_relaxed);
            t.pollsSeen = polls;
            t.seen = true;
        }
    }

private:
    void run()
    {
        for (;;) {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return !threads_.empty(); });
            wake_.wait_for(lock, kVpPollInterval);
            lock.unlock();
            tick();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<ClockedThread> threads_;
    bool started_ = false;
};

PollClock &pollClock()
{
    static PollClock *const clock = new PollClock;
    return *clock;
}

// The thread's poll; the clock forgets the thread when it ends.
struct ThreadPoll {
    TvpPollEvent poll;
    std::atomic<unsigned> polls{0};
    bool clocked = false;
    ~ThreadPoll()
    {
        if (clocked)
            pollClock().remove(&t_statementsToPoll);
    }
};

ThreadPoll &threadPoll()
{
    thread_local ThreadPoll poll;
    return poll;
}

[[gnu::noinline]] void runPoll()
{
    t_statementsToPoll.store(kVpStatementsPerPoll, std::memory_order_relaxed);
    ThreadPoll &own = threadPoll();
    own.polls.fetch_add(1, std::memory_order_relaxed);
    // A copy: the poll may install another one while it runs.
    if (const TvpPollEvent poll = own.poll)
        poll();
    // Texts come and go without a check each: a loop that keeps making short ones stops here.
    // The thread's own part goes to the shared count first, where the other threads see it and
    // where it stays when the thread ends.
    tarmin::detail::sendHeld();
    checkHeldRoom(0);
}

} // namespace

TvpPollEvent vpSetPoll(TvpPollEvent poll)
{
    t_statementsToPoll.store(kVpStatementsPerPoll, std::memory_order_relaxed);
    ThreadPoll &own = threadPoll();
    const bool clocked = bool(poll);
    if (clocked != own.clocked) {
        if (clocked)
            pollClock().add(&t_statementsToPoll, &own.polls);
        else
            pollClock().remove(&t_statementsToPoll);
        own.clocked = clocked;
    }
    return std::exchange(own.poll, std::move(poll));
}

void vpPollClockTick() { pollClock().tick(); }

TvpStatement::TvpStatement(TvpScript *program, const QString &unitName, const QString &sourcePos)
    : FProgram(program), FSourcePos(sourcePos), FUnitName(unitName)
{
}

// Inline: it runs before every statement.
inline bool TvpStatement::enter()
{
    FProgram->NotifyRunLine(FUnitName, FSourcePos);
    const int toPoll = t_statementsToPoll.load(std::memory_order_relaxed) - 1;
    t_statementsToPoll.store(toPoll, std::memory_order_relaxed);
    if (toPoll <= 0)
        runPoll();
    return FProgram->FTerminated;
}

void TvpStatement::Execute() { RunList(); }

// After a pass of a loop body: true when the loop ends (break or exit); a continue is spent.
static bool passEnds(TvpScript *p)
{
    if (p->FBreakCalled || p->FExitCalled)
        return true;
    p->FContinueCalled = false;
    return false;
}

// The list a loop runs on every round: a body that is one plain block (begin ... end) runs
// that block's own list, as the block would, without a call and a pass over a list of one more
// on every round (a seventh of a plain loop's round).
static TvpStatement *innerList(TvpStatement *body)
{
    while (body->Count() == 1) {
        TvpStatement *only = body->GetItem(0);
        // The descriptions' addresses: comparing the types themselves may compare their names
        // as text. A block whose description lives in another module merely runs the longer way.
        if (&typeid(*only) != &typeid(TvpStatement))
            break;
        body = only;
    }
    return body;
}

// A loop without statements of its own would never reach the line hook, so nothing could
// stop it: it passes its own line again on every round instead.
// Inline: it runs after every round of every loop.
[[gnu::always_inline]] inline bool TvpStatement::idleLoopStopped() { return Count() == 0 && enter(); }

// ---- assignments ----

namespace {

// A variable whose reading is its stored value.
bool readsStored(const TvpCustomVariable *v) { return v->FItemKind == TvpCustomVariable::ikVariable && !v->FOnGetVarValue; }

// An assigned value stored without a call where the variable keeps it as it is: an Integer in
// an Integer, a Double in a Double, anything in a Variant, the usual cases of a loop. Store
// takes the rest (its test of the kinds became a jump through a table at every assignment).
[[gnu::always_inline]] inline void storeAssigned(TvpVariable *var, TvpValue &&value)
{
    const uint16_t kind = value.type();
    const TvpVarType typ = var->FTyp;
    if (!var->FIsReadOnly && (typ == fvtVariant || (typ == fvtInt && kind == varInteger) || (typ == fvtFloat && kind == varDouble))) [[likely]]
        var->FValue = std::move(value);
    else
        var->Store(std::move(value));
}

// A variable that keeps a Double assigned to it as it is, where it is.
[[gnu::always_inline]] inline bool keepsDouble(const TvpVariable *var)
{
    return !var->FIsReadOnly && (var->FTyp == fvtFloat || var->FTyp == fvtVariant);
}

// A compound assignment of Integers or Doubles to such a variable, stored without the value
// rules' dispatch; false (nothing done) for everything else, errors included.
template <TvpOperatorType Op>
[[gnu::always_inline]] inline bool storePlain(TvpCustomVariable *var, const TvpValue &left, const TvpValue &right)
{
    TvpValue out;
    if (!readsStored(var) || !plainResult<Op>(left, right, out))
        return false;
    storeAssigned(static_cast<TvpVariable *>(var), std::move(out));
    return true;
}

} // namespace

TvpAssignmentStmt::~TvpAssignmentStmt()
{
    delete FDesignator;
    delete FExpression;
}

void TvpAssignmentStmt::Optimize()
{
    FVar = FDesignator->FKind == dkVariable && FDesignator->FRefItem ? FDesignator->FRefItem : FDesignator;
    // The tree's top node is read straight: one call less for every assignment.
    FExpr = FExpression->Reader();
    if (auto *top = FExpression->ReaderOperator())
        FFloatSteps.Build(top);
}

bool TvpAssignmentStmt::LaysSteps(TvpExpression *expression)
{
    auto *top = expression->ReaderOperator();
    TvpFloatSteps steps;
    return top && steps.Build(top);
}

// The tree's result stored in place where the variable keeps Doubles; every other case, the
// general way included, is left to a call.
[[gnu::always_inline]] inline void TvpAssignmentStmt::storeSteps()
{
    const double v = FFloatSteps.Run();
    if (!TvpFloatSteps::GeneralWay(v) && FVar->FItemKind == TvpCustomVariable::ikVariable
        && keepsDouble(static_cast<TvpVariable *>(FVar))) {
        FVar->FValue.setDouble(v);
        return;
    }
    assignSteps(v);
}

[[gnu::always_inline]] inline void TvpAssignmentStmt::assignGeneral()
{
    if (FVar->FItemKind == TvpCustomVariable::ikVariable)
        storeAssigned(static_cast<TvpVariable *>(FVar), FExpr->GetValue());
    else
        FVar->SetValue(FExpr->GetValue());
}

void TvpAssignmentStmt::Execute()
{
    if (enter())
        return;
    if (FFloatSteps.Laid())
        storeSteps();
    else
        assignGeneral();
}

void TvpAssignmentStmt::assignOther(TvpValue &&value)
{
    if (FVar->FItemKind == TvpCustomVariable::ikVariable)
        static_cast<TvpVariable *>(FVar)->Store(std::move(value));
    else
        FVar->SetValue(value);
}

void TvpAssignmentStmt::assignSteps(double steps)
{
    if (!TvpFloatSteps::GeneralWay(steps))
        assignOther(TvpValue(steps));
    else
        assignGeneral();
}

void TvpFloatAssignmentStmt::Execute()
{
    if (enter())
        return;
    storeSteps();
}

// A Double added to a Double variable that keeps it: the sum stays a double to its store.
// False, nothing done, where it is not (the value rules then decide, an overflow's error too).
[[gnu::always_inline]] inline bool TvpAssignPlusStmt::addDouble(double right)
{
    if (!readsStored(FVar) || FVar->FValue.type() != varDouble || !keepsDouble(static_cast<TvpVariable *>(FVar)))
        return false;
    const double sum = FVar->FValue.rawDouble() + right;
    if (!std::isfinite(sum))
        return false;
    FVar->FValue.setDouble(sum);
    return true;
}

// In-place "+": a text variable that already holds text takes a text right side by appending
// to its own storage, so that a loop of appends stays linear.
void TvpAssignPlusStmt::Execute()
{
    if (enter())
        return;
    if (FFloatSteps.Laid()) {
        const double v = FFloatSteps.Run();
        if (!TvpFloatSteps::GeneralWay(v)) {
            if (!addDouble(v))
                addValue(TvpValue(v));
            return;
        }
    }
    const TvpValue right = FExpr->GetValue();
    if (!storePlain<opPlus>(FVar, FVar->FValue, right))
        addOther(right);
}

void TvpAssignPlusStmt::addValue(const TvpValue &right)
{
    if (!storePlain<opPlus>(FVar, FVar->FValue, right))
        addOther(right);
}

void TvpAssignPlusStmt::addSteps(double steps)
{
    addValue(TvpFloatSteps::GeneralWay(steps) ? FExpr->GetValue() : TvpValue(steps));
}

void TvpFloatAssignPlusStmt::Execute()
{
    if (enter())
        return;
    const double v = FFloatSteps.Run();
    if (!TvpFloatSteps::GeneralWay(v) && addDouble(v))
        return;
    addSteps(v);
}

void TvpAssignPlusStmt::addOther(const TvpValue &right)
{
    if (right.isString() && !FVar->FOnGetVarValue && !FVar->FIsReadOnly) {
        if (FVar->FItemKind == TvpCustomVariable::ikStringVariable) {
            static_cast<TvpStringVariable *>(FVar)->FStr.append(right.rawString());
            return;
        }
        if ((FVar->FItemKind == TvpCustomVariable::ikVariable) && FVar->FValue.type() == varUString
            && (FVar->FTyp == fvtString || FVar->FTyp == fvtVariant)) {
            QString text = FVar->FValue.rawString();
            vpCheckAppend(text.size(), right.rawString().size());
            FVar->FValue = TvpValue();
            text.append(right.rawString());
            FVar->FValue = TvpValue(text);
            return;
        }
    }
    FVar->SetValue(vpBinary(TvpBinOp::Add, FVar->GetValue(), right));
}

void TvpAssignMinusStmt::Execute()
{
    if (enter())
        return;
    const TvpValue left = FVar->GetValue();
    const TvpValue right = rightValue();
    if (storePlain<opMinus>(FVar, left, right))
        return;
    FVar->SetValue(vpBinary(TvpBinOp::Sub, left, right));
}

void TvpAssignMulStmt::Execute()
{
    if (enter())
        return;
    const TvpValue left = FVar->GetValue();
    const TvpValue right = rightValue();
    if (storePlain<opMul>(FVar, left, right))
        return;
    FVar->SetValue(vpBinary(TvpBinOp::Mul, left, right));
}

void TvpAssignDivStmt::Execute()
{
    if (enter())
        return;
    const TvpValue left = FVar->GetValue();
    const TvpValue right = rightValue();
    if (storePlain<opDivFloat>(FVar, left, right))
        return;
    FVar->SetValue(vpBinary(TvpBinOp::DivFloat, left, right));
}

// ---- calls ----

TvpCallStmt::~TvpCallStmt() { delete FDesignator; }

void TvpCallStmt::Execute()
{
    if (enter())
        return;
    if (FModificator.isEmpty()) {
        FDesignator->FNeedResult = false;
        FDesignator->GetValue();
        return;
    }
    const TvpValue v = FDesignator->GetValue();
    FDesignator->SetValue(vpBinary(FModificator == QLatin1String("-") ? TvpBinOp::Sub : TvpBinOp::Add, v, TvpValue(1)));
}

// ---- conditions ----

TvpIfStmt::TvpIfStmt(TvpScript *program, const QString &unitName, const QString &sourcePos)
    : TvpStatement(program, unitName, sourcePos), FElseStmt(new TvpStatement(program, unitName, sourcePos))
{
}

TvpIfStmt::~TvpIfStmt()
{
    delete FCondition;
    delete FElseStmt;
}

void TvpIfStmt::Execute()
{
    if (enter())
        return;
    // Both branches are plain lists.
    if (FCondition->Test())
        RunList();
    else
        FElseStmt->RunList();
}

TvpCaseSelector::~TvpCaseSelector() { delete FSetExpression; }

bool TvpCaseSelector::Check(const TvpValue &value) { return FSetExpression && FSetExpression->Check(value); }

TvpCaseStmt::TvpCaseStmt(TvpScript *program, const QString &unitName, const QString &sourcePos)
    : TvpStatement(program, unitName, sourcePos), FElseStmt(new TvpStatement(program, unitName, sourcePos))
{
}

TvpCaseStmt::~TvpCaseStmt()
{
    delete FCondition;
    delete FElseStmt;
}

void TvpCaseStmt::Execute()
{
    const TvpValue value = FCondition->Evaluate();
    if (enter())
        return;
    bool done = false;
    for (TvpItemList *item : FItems) {
        auto *selector = static_cast<TvpCaseSelector *>(item);
        if (selector->Check(value)) {
            selector->Execute();
            done = true;
            break;
        }
    }
    if (!done)
        FElseStmt->Execute();
    // A break inside a switch of C++Script or JScript ends the switch.
    if (FBreakEndsCase)
        FProgram->FBreakCalled = false;
}

// ---- loops ----

TvpRepeatStmt::~TvpRepeatStmt() { delete FCondition; }

void TvpRepeatStmt::Execute()
{
    if (enter())
        return;
    TvpStatement *const body = innerList(this);
    for (;;) {
        body->RunList();
        if (passEnds(FProgram) || idleLoopStopped())
            break;
        const bool c = FCondition->Test();
        if (FInverseCondition ? !c : c)
            break;
    }
    FProgram->FBreakCalled = false;
}

TvpWhileStmt::~TvpWhileStmt() { delete FCondition; }

void TvpWhileStmt::Execute()
{
    if (enter())
        return;
    TvpStatement *const body = innerList(this);
    for (;;) {
        if (!FCondition->Test())
            break;
        body->RunList();
        if (passEnds(FProgram) || idleLoopStopped())
            break;
    }
    FProgram->FBreakCalled = false;
}

TvpForStmt::~TvpForStmt()
{
    delete FBeginValue;
    delete FEndValue;
}

void TvpForStmt::Execute()
{
    int64_t first, last;
    try {
        first = FBeginValue->Evaluate().toInt();
        last = FEndValue->Evaluate().toInt();
    } catch (...) {
        enter();
        throw;
    }
    if (enter())
        return;
    TvpStatement *const body = innerList(this);
    // A compiled loop's statements stay as they are: whether it has none is asked once.
    const bool idle = Count() == 0;
    if (!FDown) {
        for (int64_t i = first; i <= last; ++i) {
            FVariable->FValue.setInt(int(i));
            body->RunList();
            if (passEnds(FProgram) || (idle && enter()))
                break;
        }
    } else {
        for (int64_t i = first; i >= last; --i) {
            FVariable->FValue.setInt(int(i));
            body->RunList();
            if (passEnds(FProgram) || (idle && enter()))
                break;
        }
    }
    FProgram->FBreakCalled = false;
}

TvpVbForStmt::~TvpVbForStmt()
{
    delete FBeginValue;
    delete FEndValue;
    delete FStep;
}

void TvpVbForStmt::Execute()
{
    TvpValue counter = FBeginValue->Evaluate();
    const TvpValue last = FEndValue->Evaluate();
    const TvpValue step = FStep ? FStep->GetValue() : TvpValue(1);
    if (enter())
        return;
    const bool down = vpCompare(TvpCmpOp::Less, step, TvpValue(0));
    while (down ? vpCompare(TvpCmpOp::GreatEq, counter, last) : vpCompare(TvpCmpOp::LessEq, counter, last)) {
        FVariable->FValue = counter;
        TvpStatement::Execute();
        if (passEnds(FProgram) || idleLoopStopped())
            break;
        counter = vpBinary(TvpBinOp::Add, counter, step);
    }
    FProgram->FBreakCalled = false;
}

TvpCppForStmt::TvpCppForStmt(TvpScript *program, const QString &unitName, const QString &sourcePos)
    : TvpStatement(program, unitName, sourcePos), FFirstStmt(new TvpStatement(program, unitName, sourcePos)),
      FSecondStmt(new TvpStatement(program, unitName, sourcePos))
{
}

TvpCppForStmt::~TvpCppForStmt()
{
    delete FFirstStmt;
    delete FExpression;
    delete FSecondStmt;
}

void TvpCppForStmt::Execute()
{
    if (enter())
        return;
    FFirstStmt->Execute();
    if (FProgram->FTerminated)
        return;
    for (;;) {
        if (FExpression && !FExpression->Test())
            break;
        TvpStatement::Execute();
        if (passEnds(FProgram))
            break;
        FSecondStmt->Execute();
        if (FProgram->FTerminated || (FSecondStmt->Count() == 0 && idleLoopStopped()))
            break;
    }
    FProgram->FBreakCalled = false;
}

// ---- try ----

TvpTryStmt::TvpTryStmt(TvpScript *program, const QString &unitName, const QString &sourcePos)
    : TvpStatement(program, unitName, sourcePos), FExceptStmt(new TvpStatement(program, unitName, sourcePos))
{
}

TvpTryStmt::~TvpTryStmt() { delete FExceptStmt; }

// The finally part runs whole: the exit, break and continue requests of the protected part
// are held back while it runs and come back afterwards.
static void runFinally(TvpScript *p, TvpStatement *finallyPart)
{
    const bool exitCalled = p->FExitCalled, breakCalled = p->FBreakCalled, continueCalled = p->FContinueCalled;
    p->FExitCalled = p->FBreakCalled = p->FContinueCalled = false;
    finallyPart->Execute();
    p->FExitCalled = p->FExitCalled || exitCalled;
    p->FBreakCalled = p->FBreakCalled || breakCalled;
    p->FContinueCalled = p->FContinueCalled || continueCalled;
}

void TvpTryStmt::Execute()
{
    if (enter())
        return;
    if (FIsExcept) {
        try {
            TvpStatement::Execute();
        } catch (const Exception &e) {
            FProgram->SetVariables(QStringLiteral("ExceptionClassName"), TvpValue(e.className()));
            FProgram->SetVariables(QStringLiteral("ExceptionMessage"), TvpValue(e.message()));
            FProgram->FErrorPos = FProgram->LastSourcePos();
            FExceptStmt->Execute();
        }
        return;
    }
    try {
        TvpStatement::Execute();
    } catch (...) {
        runFinally(FProgram, FExceptStmt);
        throw;
    }
    runFinally(FProgram, FExceptStmt);
}

void TvpBreakStmt::Execute() { FProgram->FBreakCalled = true; }

void TvpContinueStmt::Execute() { FProgram->FContinueCalled = true; }

void TvpExitStmt::Execute()
{
    if (enter())
        return;
    FProgram->FExitCalled = true;
}

TvpWithStmt::~TvpWithStmt() { delete FDesignator; }

void TvpWithStmt::Execute()
{
    TvpStatement::Execute();
    FVariable->SetValue(FDesignator->GetValue());
}

} // namespace tarmin::script
