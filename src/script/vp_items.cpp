#include "script/vp_items.h"

#include "script/vp_errors.h"
#include "script/vp_limits.h"
#include "script/vp_script.h"
#include "script/vp_stmt.h"

#include <algorithm>
#include <new>

namespace tarmin::script {

TvpItemList::~TvpItemList() { TvpItemList::Clear(); }

void TvpItemList::Clear()
{
    std::vector<TvpItemList *> items;
    items.swap(FItems);
    for (TvpItemList *item : items)
        delete item;
}

void TvpItemList::Remove(TvpItemList *item)
{
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it != FItems.end())
        FItems.erase(it);
}

// The class library's hundreds of names, made at every start, are plain ASCII and many are
// written in capitals already: such a name is shared as it is or changed in place, where the
// general mapping looked every character up in the Unicode tables.
QString vpUpperName(const QString &name)
{
    const qsizetype n = name.size();
    const char16_t *from = reinterpret_cast<const char16_t *>(name.constData());
    qsizetype first = 0;
    while (first < n && from[first] < 0x80 && !(from[first] >= u'a' && from[first] <= u'z'))
        ++first;
    if (first == n)
        return name;
    // Written once from the first small letter on, rather than copied and then changed.
    QString upper(n, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(upper.data());
    std::copy(from, from + first, to);
    for (qsizetype i = first; i < n; ++i) {
        const char16_t u = from[i];
        if (u >= 0x80)
            return name.toUpper();
        to[i] = u >= u'a' && u <= u'z' ? char16_t(u - (u'a' - u'A')) : u;
    }
    return upper;
}

TvpCustomVariable::TvpCustomVariable(const QString &name, TvpVarType typ, const QString &typeName)
    : FTyp(typ), FTypeName(typeName), FValue(TvpValue::null()), FName(name)
{
}

void TvpCustomVariable::SetName(const QString &name) { FName = name; }

TvpValue TvpCustomVariable::GetValue() { return FValue; }

void TvpCustomVariable::SetValue(const TvpValue &value)
{
    if (!FIsReadOnly)
        FValue = value;
}

int TvpCustomVariable::GetNumberOfRequiredParams() const
{
    int n = 0;
    for (int i = 0; i < Count(); ++i)
        if (!GetParam(i)->FIsOptional)
            ++n;
    return n;
}

QString vpFullTypeName(TvpVarType typ, const QString &typeName)
{
    switch (typ) {
    case fvtInt: return QStringLiteral("Integer");
    case fvtBool: return QStringLiteral("Boolean");
    case fvtFloat: return QStringLiteral("Extended");
    case fvtChar: return QStringLiteral("Char");
    case fvtString: return QStringLiteral("String");
    case fvtClass: return typeName;
    case fvtArray: return QStringLiteral("Array");
    case fvtVariant: return QStringLiteral("Variant");
    case fvtEnum: return typeName;
    case fvtConstructor: return QStringLiteral("Variant");
    case fvtInt64: return QStringLiteral("Int64");
    }
    return QString();
}

QString TvpCustomVariable::GetFullTypeName() const { return vpFullTypeName(FTyp, FTypeName); }

// Conversion of a stored value by the declared type.
static TvpValue convertByType(TvpVarType typ, const TvpValue &value)
{
    switch (typ) {
    case fvtInt:
        return value.type() == varInteger ? value : TvpValue(int(value.toInt()));
    case fvtBool:
        return value.type() == varBoolean ? value : TvpValue(value.toBool());
    case fvtFloat:
        if (value.type() == varDate || value.type() == varDouble)
            return value;
        return TvpValue(value.toDouble());
    case fvtString:
        return value.type() == varUString ? value : TvpValue(value.toString());
    case fvtInt64:
        return value.type() == varInt64 ? value : TvpValue(int64_t(value.toInt64()));
    default:
        return value;
    }
}

TvpValue TvpVariable::GetValue()
{
    if (!FOnGetVarValue) [[likely]]
        return FValue;
    return hookedValue();
}

TvpValue TvpVariable::hookedValue()
{
    TvpValue answer = FOnGetVarValue(FName, FTyp, FValue);
    return answer.isNull() ? FValue : answer;
}

void TvpVariable::SetValue(const TvpValue &value)
{
    if (FIsReadOnly)
        return;
    if (storesAsIs(FTyp, value.type()))
        FValue = value;
    else
        FValue = convertByType(FTyp, value);
}

TvpValue TvpStringVariable::GetValue()
{
    if (!FOnGetVarValue)
        return TvpValue(FStr);
    TvpValue answer = FOnGetVarValue(FName, FTyp, TvpValue(FStr));
    return answer.isNull() ? TvpValue(FStr) : answer;
}

void TvpStringVariable::SetValue(const TvpValue &value)
{
    if (FIsReadOnly)
        return;
    FStr = value.toString();
}

TvpParamItem::TvpParamItem(const QString &name, TvpVarType typ, const QString &typeName, bool isOptional, bool isVarParam)
    : TvpCustomVariable(name, typ, typeName), FIsOptional(isOptional), FIsVarParam(isVarParam)
{
    FItemKind = ikParam;
}

// ---- script routines ----

// The call depth is per thread (detail::t_run): scripts may run on several threads at once.

TvpProcVariable::TvpProcVariable(const QString &name, TvpVarType typ, const QString &typeName, TvpScript *parent, bool isFunc)
    : TvpCustomVariable(name, typ, typeName), FIsFunc(isFunc), FProgram(new TvpScript(nullptr))
{
    FItemKind = ikProc;
    FIsReadOnly = true;
    FProgram->FParent = parent;
    if (parent)
        FProgram->FUseClassLateBinding = parent->FUseClassLateBinding;
    if (isFunc) {
        auto *result = new TvpVariable(QStringLiteral("Result"), typ, typeName);
        FProgram->Add(QStringLiteral("Result"), result);
        FRefItem = result;
    }
}

TvpProcVariable::~TvpProcVariable()
{
    for (int i = 0; i < Count(); ++i)
        FProgram->Remove(GetParam(i));
    delete FProgram;
}

const std::vector<TvpCustomVariable *> &TvpProcVariable::locals()
{
    if (FLocalsVersion != FProgram->TableVersion()) {
        FLocals.clear();
        for (int i = 0; i < FProgram->Count(); ++i) {
            auto *v = dynamic_cast<TvpCustomVariable *>(FProgram->GetItem(i));
            if (v && (dynamic_cast<TvpVariable *>(v) || v->FItemKind == ikParam))
                FLocals.push_back(v);
        }
        FLocalsVersion = FProgram->TableVersion();
        FHasVarParams = false;
        for (int i = 0; i < Count(); ++i)
            FHasVarParams = FHasVarParams || GetParam(i)->FIsVarParam;
        FFrameLocals = !FHasVarParams && FLocals.size() <= size_t(LocalsFrame::kInline)
                    && std::none_of(FLocals.begin(), FLocals.end(),
                                    [](const TvpCustomVariable *v) { return v->FItemKind == ikStringVariable; });
    }
    return FLocals;
}

int TvpProcVariable::SaveLocalVariables()
{
    const auto &vars = locals();
    FSetStarts.push_back(FVarsStack.size());
    for (TvpCustomVariable *v : vars) {
        if (v->FItemKind == ikStringVariable)
            FVarsStack.push_back({v, TvpValue(static_cast<TvpStringVariable *>(v)->FStr)});
        else
            FVarsStack.push_back({v, v->FValue});
    }
    return int(FSetStarts.size()) - 1;
}

[[gnu::always_inline]] inline void TvpProcVariable::saveFrame(LocalsFrame &frame)
{
    if (FLocalsVersion != FProgram->TableVersion()) [[unlikely]]
        locals();
    if (!FFrameLocals) [[unlikely]] {
        saveLocalsOther(frame);
        return;
    }
    const int n = int(FLocals.size());
    TvpCustomVariable *const *vars = FLocals.data();
    for (int i = 0; i < n; ++i) {
        frame.FVars[i] = vars[i];
        new (frame.value(i)) TvpValue(vars[i]->FValue);
    }
    frame.FCount = n;
    frame.FPlain = true;
}

void TvpProcVariable::saveLocalsOther(LocalsFrame &frame)
{
    const auto &vars = FLocals;
    if (FHasVarParams || vars.size() > size_t(LocalsFrame::kInline)) {
        frame.FStackIndex = SaveLocalVariables();
        return;
    }
    const int n = int(vars.size());
    for (int i = 0; i < n; ++i) {
        TvpCustomVariable *v = vars[size_t(i)];
        frame.FVars[i] = v;
        if (v->FItemKind == ikStringVariable)
            new (frame.value(i)) TvpValue(static_cast<TvpStringVariable *>(v)->FStr);
        else
            new (frame.value(i)) TvpValue(v->FValue);
        frame.FCount = i + 1;
    }
    if (frame.FCount < 0)
        frame.FCount = 0;
}

[[gnu::always_inline]] inline void TvpProcVariable::restoreFrame(LocalsFrame &frame, bool skipVarParams, TvpItemList *stepArgs)
{
    if (frame.FRestored)
        return;
    frame.FRestored = true;
    if (frame.FCount < 0) {
        const int index = frame.FStackIndex;
        frame.FStackIndex = -1;
        RestoreLocalVariables(index, skipVarParams, stepArgs);
        return;
    }
    // No var parameters here, so nothing is skipped and nothing goes back to the arguments.
    const int n = frame.FCount;
    if (frame.FPlain) {
        for (int i = 0; i < n; ++i)
            frame.FVars[i]->FValue = std::move(*frame.value(i));
        // What is left in the frame holds nothing.
        frame.FCount = 0;
        return;
    }
    for (int i = 0; i < n; ++i) {
        TvpCustomVariable *v = frame.FVars[i];
        if (v->FItemKind == ikStringVariable)
            static_cast<TvpStringVariable *>(v)->FStr = frame.value(i)->toString();
        else
            v->FValue = std::move(*frame.value(i));
    }
}

void TvpProcVariable::SaveLocals(LocalsFrame &frame) { saveFrame(frame); }

void TvpProcVariable::RestoreLocals(LocalsFrame &frame, bool skipVarParams, TvpItemList *stepArgs)
{
    restoreFrame(frame, skipVarParams, stepArgs);
}

void TvpProcVariable::RestoreLocalVariables(int stackIndex, bool skipVarParams, TvpItemList *stepArgs)
{
    if (stackIndex < 0 || stackIndex >= int(FSetStarts.size()))
        return;
    // Sets are restored innermost first, so the one asked for is the last one.
    const bool collect = stepArgs && FHasVarParams;
    std::vector<TvpValue> results;
    if (collect) {
        for (int i = 0; i < Count(); ++i)
            results.push_back(GetParam(i)->FIsVarParam ? GetParam(i)->FValue : TvpValue());
    }
    const size_t begin = FSetStarts[size_t(stackIndex)];
    const bool innermost = size_t(stackIndex) + 1 == FSetStarts.size();
    const size_t end = innermost ? FVarsStack.size() : FSetStarts[size_t(stackIndex) + 1];
    for (size_t k = begin; k < end; ++k) {
        Saved &saved = FVarsStack[k];
        TvpCustomVariable *v = saved.var;
        if (skipVarParams && v->FItemKind == ikParam && static_cast<TvpParamItem *>(v)->FIsVarParam)
            continue;
        // The saved values were stored by these variables already, so they go back as they are.
        if (v->FItemKind == ikStringVariable)
            static_cast<TvpStringVariable *>(v)->FStr = saved.value.toString();
        else
            v->FValue = std::move(saved.value);
    }
    if (innermost) {
        // The usual case (calls nest): the set is the top of the stack.
        FVarsStack.resize(begin);
        FSetStarts.pop_back();
    } else {
        FVarsStack.erase(FVarsStack.begin() + ptrdiff_t(begin), FVarsStack.begin() + ptrdiff_t(end));
        FSetStarts.erase(FSetStarts.begin() + stackIndex);
        for (size_t k = size_t(stackIndex); k < FSetStarts.size(); ++k)
            FSetStarts[k] -= end - begin;
    }
    if (collect) {
        for (int i = 0; i < Count() && i < stepArgs->Count(); ++i)
            if (GetParam(i)->FIsVarParam)
                static_cast<TvpCustomVariable *>(stepArgs->Child(i))->SetValue(results[size_t(i)]);
    }
}

void vpPassArguments(TvpItemList *args, TvpCustomVariable *r, int argc)
{
    // Few arguments are kept on the stack.
    constexpr int kInlineArgs = 4;
    TvpValue inlineVals[kInlineArgs];
    std::vector<TvpValue> heapVals;
    TvpValue *vals = inlineVals;
    if (argc > kInlineArgs) {
        heapVals.resize(size_t(argc));
        vals = heapVals.data();
    }
    for (int i = 0; i < argc; ++i) {
        auto *arg = static_cast<TvpCustomVariable *>(args->Child(i));
        if (r->FIsMacro) {
            auto *expr = dynamic_cast<TvpExpression *>(arg);
            vals[i] = TvpValue(expr ? expr->FSource : QString());
        } else {
            vals[i] = arg->GetValue();
        }
    }
    for (int i = 0; i < argc; ++i)
        r->GetParam(i)->SetValue(vals[i]);
}

inline void TvpProcVariable::passArguments(TvpItemList *args, TvpExpression *only)
{
    const int argc = only ? std::min(1, Count()) : std::min(args->Count(), Count());
    if (argc == 1) {
        // A parameter stores what it is given; the fresh value is moved in.
        TvpParamItem *param = GetParam(0);
        TvpValue v = (only ? only : static_cast<TvpExpression *>(args->Child(0)))->Evaluate();
        if (!param->FIsReadOnly)
            param->FValue = std::move(v);
    } else if (argc > 1) {
        vpPassArguments(args, this, argc);
    }
}

// The frame puts the caller's Result back right after the call, so the call's result is taken
// out of it rather than copied; a call that is not nested leaves it in place.
template <bool Nested>
[[gnu::always_inline]] inline TvpValue TvpProcVariable::resultValue()
{
    if constexpr (Nested)
        return std::move(FRefItem->FValue);
    else
        return FRefItem->FValue;
}

// The work of a call once its arguments are in place.
template <bool Nested>
[[gnu::always_inline]] inline TvpValue TvpProcVariable::run()
{
    detail::TvpThreadRun &thread = detail::t_run;
    int &callDepth = thread.callDepth;
    if (callDepth >= kMaxScriptCallDepth)
        throw Exception(QStringLiteral("Too many nested calls (more than %1)").arg(kMaxScriptCallDepth),
                        QStringLiteral("EStackOverflow"));
    // A thread with a small stack reaches its end before the count does.
    if (vpStackLow(kVpStackReserve, thread))
        throw Exception(QStringLiteral("Stack overflow"), QStringLiteral("EStackOverflow"));
    // A nested call finds the routine running: its arguments' calls of it have ended.
    const bool wasExecuting = Nested || FExecuting;
    if constexpr (!Nested)
        FExecuting = true;
    TvpScript *mainProg = FProgram->FParent;
    while (mainProg && !mainProg->FMainProg)
        mainProg = mainProg->FParent;
    TvpScript *savedRunning = mainProg ? mainProg->FProgRunning : nullptr;
    ++callDepth;
    auto restore = [&]() __attribute__((always_inline)) {
        --callDepth;
        // A stop requested while a nested call of this routine ran must still stop the
        // outer call, which shares the same local scope.
        const bool stopped = FProgram->FTerminated;
        FProgram->FExitCalled = wasExecuting && stopped;
        FProgram->FTerminated = wasExecuting && stopped;
        // An outer call of the routine goes on running under its name.
        if (!wasExecuting) {
            FProgram->FIsRunning = false;
            FProgram->FRoutineName = nullptr;
        }
        if (!FProgram->FProgName.isEmpty())
            FProgram->FProgName.clear();
        if (mainProg)
            mainProg->FProgRunning = savedRunning;
        if constexpr (!Nested)
            FExecuting = wasExecuting;
    };
    try {
        if (FIsFunc) {
            // Known only for a Result that is a plain variable, which stores it as it is.
            if (FResultInitKnown && !FRefItem->FIsReadOnly) {
                FRefItem->FValue = FResultInit;
            } else {
                FRefItem->SetValue(TvpValue());
                FResultInit = FRefItem->FValue;
                FResultInitKnown = FRefItem->FItemKind == ikVariable;
            }
        }
        if (mainProg)
            mainProg->FProgRunning = FProgram;
        // A stop asked for while the program runs holds for every call that is still to come in
        // that run (the rest of an expression may call again); a call the host starts afresh
        // is not held back by an earlier stop.
        const bool stopAsked = mainProg && mainProg->FTerminated && (mainProg->FIsRunning || callDepth > 1);
        FProgram->FExitCalled = stopAsked;
        FProgram->FTerminated = stopAsked;
        // A nested call finds them so already, from the outer call.
        if constexpr (!Nested) {
            FProgram->FIsRunning = true;
            FProgram->FRoutineName = &FName;
        }
        FProgram->Statement()->RunList();
    } catch (...) {
        restore();
        throw;
    }
    TvpValue result = !FIsFunc                                                        ? TvpValue::null()
                    : FRefItem->FItemKind == ikVariable && !FRefItem->FOnGetVarValue ? resultValue<Nested>()
                                                                                      : FRefItem->GetValue();
    restore();
    if (mainProg && mainProg->FClearLocalVars) {
        for (TvpCustomVariable *v : locals()) {
            if (v == FRefItem || v->FItemKind == ikParam)
                continue;
            if (v->FItemKind == ikStringVariable) {
                static_cast<TvpStringVariable *>(v)->FStr.clear();
                continue;
            }
            if (v->FValue.isEmpty())
                continue;
            switch (v->FTyp) {
            case fvtInt: case fvtFloat: case fvtChar: v->FValue = TvpValue(0); break;
            case fvtString: v->FValue = TvpValue(QString()); break;
            case fvtVariant: v->FValue = TvpValue::null(); break;
            default: break;
            }
        }
    }
    return result;
}

TvpValue TvpProcVariable::GetValue() { return run<false>(); }

TvpValue TvpProcVariable::callGeneral(TvpItemList *args, bool needResult, TvpExpression *only)
{
    if (!FExecuting) {
        passArguments(args, only);
        FNeedResult = needResult;
        return run<false>();
    }
    LocalsFrame saved;
    saveFrame(saved);
    try {
        passArguments(args, only);
        FNeedResult = needResult;
        TvpValue result = run<false>();
        restoreFrame(saved, false, args);
        return result;
    } catch (...) {
        restoreFrame(saved, false, args);
        throw;
    }
}

namespace {

// The locals of a routine kept in the frame of a nested call of it: the variables as they were
// when it began (the table may be rebuilt meanwhile) and their values, put back when the call
// ends in any way.
class PlainFrame {
public:
    static constexpr int kInline = TvpProcVariable::LocalsFrame::kInline;
    PlainFrame(const std::vector<TvpCustomVariable *> &vars) : FCount(int(vars.size()))
    {
        TvpCustomVariable *const *v = vars.data();
        for (int i = 0; i < FCount; ++i) {
            FVars[i] = v[i];
            new (value(i)) TvpValue(v[i]->FValue);
        }
    }
    PlainFrame(const PlainFrame &) = delete;
    PlainFrame &operator=(const PlainFrame &) = delete;
    ~PlainFrame()
    {
        for (int i = 0; i < FCount; ++i) {
            FVars[i]->FValue = std::move(*value(i));
            value(i)->~TvpValue();
        }
    }

private:
    TvpValue *value(int i) { return reinterpret_cast<TvpValue *>(FStorage) + i; }
    int FCount;
    TvpCustomVariable *FVars[kInline];
    alignas(TvpValue) unsigned char FStorage[kInline * sizeof(TvpValue)];
};

} // namespace

TvpValue TvpProcVariable::callNestedPlain(TvpItemList *args, bool needResult, TvpExpression *only)
{
    // The locals are those of the table as it is now.
    if (FLocalsVersion != FProgram->TableVersion()) [[unlikely]]
        return callGeneral(args, needResult, only);
    PlainFrame saved(FLocals);
    passArguments(args, only);
    FNeedResult = needResult;
    return run<true>();
}

} // namespace tarmin::script
