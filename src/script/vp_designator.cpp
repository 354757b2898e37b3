/*
 * Reads and assigns the chains of steps a script writes to reach a variable, member, index or
 * call. Finalize, which needs the items in place, takes the type from the last step and picks a
 * kind with direct references for the plain forms. The general designator walks the steps, handing
 * each value to the next; the variable, string and array ones go straight to those references.
 * Parameters and parent links are stored in the referenced items themselves, so the order of
 * evaluating and storing matters.
 */
#include "script/vp_designator.h"

#include "script/vp_errors.h"
#include "script/vp_ilbuilder.h"
#include "script/vp_script.h"
#include "script/vp_xml.h"

namespace tarmin::script {

TvpDesignator::TvpDesignator(TvpScript *program) : TvpCustomVariable(QString(), fvtVariant, QString()), FProgram(program)
{
    FItemKind = ikDesignator;
    TvpScript *s = program;
    while (s && !s->FMainProg)
        s = s->FParent;
    FMainProg = s ? s : program;
    if (FMainProg && program)
        program->FUseClassLateBinding = FMainProg->FUseClassLateBinding;
}

TvpDesignator::~TvpDesignator() = default;

void TvpDesignator::Finalize()
{
    TvpDesignatorItem *last = LastItem();
    if (!last || !last->FRef)
        return;
    TvpCustomVariable *ref = last->FRef;
    FTyp = ref->FTyp;
    FTypeName = ref->FTypeName;
    if (FTyp == fvtConstructor) {
        FTyp = fvtClass;
        // The result of a constructor is an instance, so the type name comes from the step before
        // it: with two steps, item 0. A constructor standing alone gets an empty name.
        FTypeName = Count() > 1 && GetItem(Count() - 2)->FRef ? GetItem(Count() - 2)->FRef->FTypeName : QString();
    }
    FIsReadOnly = ref->FIsReadOnly;
    TvpCustomVariable *first = GetItem(0)->FRef;
    const bool firstIsVar = first && (first->FItemKind == ikVariable || first->FItemKind == ikStringVariable);
    FKind = dkOther;
    FRefItem = nullptr;
    FRef1 = nullptr;
    FRef2 = nullptr;
    // A parameter read or written by itself is a plain stored value as well.
    if (Count() == 1 && (firstIsVar || (first && first->FItemKind == ikParam))) {
        FKind = dkVariable;
        FRefItem = first;
    } else if (Count() == 2 && first && first->FItemKind == ikStringVariable && GetItem(1)->Count() > 0) {
        FKind = dkStringArray;
        FRefItem = first;
        FRef1 = GetItem(1)->GetItem(0);
    } else if (Count() == 2 && firstIsVar && first->FTyp == fvtArray && first->FRefItem) {
        FKind = dkArray;
        FRefItem = first;
        FRef1 = first->FRefItem;
        // The helper in FRef1 does the access; this step only holds the index expressions for
        // prepare.
        FRef2 = GetItem(1);
    } else if (Count() == 1 && first && first->FItemKind == ikProc) {
        FKind = dkCall;
    }
}

void TvpDesignator::Borrow(TvpDesignator *other)
{
    // FRef1 and FRef2 may point into the steps, so they are valid here only because the steps
    // change owner too.
    SwapChildren(*other);
    FKind = other->FKind;
    FRef1 = other->FRef1;
    FRef2 = other->FRef2;
    FTyp = other->FTyp;
    FTypeName = other->FTypeName;
    FIsReadOnly = other->FIsReadOnly;
    FRefItem = other->FRefItem;
}

void TvpDesignator::bindLate()
{
    // Taken out first, so that later walks skip the building; the local pointer keeps the XML
    // alive while it is read.
    std::shared_ptr<TvpXMLItem> source = std::move(FLateBindingXmlSource);
    FLateBindingXmlSource.reset();
    std::unique_ptr<TvpDesignator> built(TvpILBuilder::BuildDesignator(source.get(), FProgram));
    Clear();
    Borrow(built.get());
}

// Without writeValue every step is read; with it, the last step is assigned and the ones before it
// are still read.
TvpValue TvpDesignator::walk(const TvpValue *writeValue)
{
    if (FLateBindingXmlSource)
        bindLate();
    TvpValue cur = TvpValue::null();
    TvpCustomVariable *prev = nullptr;
    const int n = Count();
    for (int k = 0; k < n; ++k) {
        TvpDesignatorItem *step = GetItem(k);
        TvpCustomVariable *r = step->FRef;
        if (!r)
            throw Exception(QStringLiteral("Invalid designator"));
        const bool last = k == n - 1;
        if (r->FItemKind == ikDesignator) {
            if (last && writeValue)
                r->SetValue(*writeValue);
            else
                cur = r->GetValue();
            prev = r;
            continue;
        }
        auto *proc = r->FItemKind == ikProc ? static_cast<TvpProcVariable *>(r) : nullptr;
        const bool wasExecuting = proc && proc->FExecuting;
        TvpProcVariable::LocalsFrame saved;
        // The routine is already running, so this call is recursive: the outer call's frame is put
        // aside before the arguments are stored in the routine's own parameters.
        if (wasExecuting)
            proc->SaveLocals(saved);
        try {
            const int argc = std::min(step->Count(), r->Count());
            if (argc == 1) {
                TvpCustomExpression *arg = step->GetItem(0);
                if (r->FIsMacro) {
                    auto *expr = dynamic_cast<TvpExpression *>(arg);
                    r->GetParam(0)->SetValue(TvpValue(expr ? expr->FSource : QString()));
                } else {
                    // Arguments are always expressions; their tree is read directly.
                    auto *expr = static_cast<TvpExpression *>(arg);
                    // A parameter stores what it is given; the fresh value is moved in.
                    TvpParamItem *param = r->GetParam(0);
                    // Evaluated even for a read-only parameter, which then keeps its own value.
                    TvpValue v = expr->Evaluate();
                    if (!param->FIsReadOnly)
                        param->FValue = std::move(v);
                }
            } else if (argc > 1) {
                vpPassArguments(step, r, argc);
            }
            if (r->FItemKind == ikHelper) {
                auto *h = static_cast<TvpCustomHelper *>(r);
                // Set after the arguments, since one of them may use the same helper: in
                // A.Items[B.Items[0]] the inner access would otherwise leave B as the parent.
                h->FParentRef = prev;
                h->FParentValue = cur;
                h->FProgram = FProgram;
            }
            prev = r;
            if (last && writeValue) {
                r->SetValue(*writeValue);
            } else {
                // False only for the last step of a designator whose result is not needed; an
                // earlier step's value feeds the next.
                r->FNeedResult = !(last && !FNeedResult);
                cur = r->GetValue();
            }
            // Var parameters are copied back into their argument expressions before the outer
            // call's frame returns.
            if (step->FWriteBack)
                for (int i = 0; i < argc; ++i)
                    if (r->GetParam(i)->FIsVarParam)
                        step->GetItem(i)->SetValue(r->GetParam(i)->FValue);
        } catch (...) {
            if (wasExecuting)
                proc->RestoreLocals(saved, false, step);
            throw;
        }
        if (wasExecuting)
            proc->RestoreLocals(saved, false, step);
    }
    return cur;
}

TvpValue TvpDesignator::GetValue() { return FKind == dkCall ? callRoutine() : walk(nullptr); }

void TvpDesignator::SetValue(const TvpValue &value) { walk(&value); }

TvpValue TvpVariableDesignator::GetValue() { return FRefItem->GetValue(); }

void TvpVariableDesignator::SetValue(const TvpValue &value) { FRefItem->SetValue(value); }

static int stringIndex(const QString &s, const TvpValue &index)
{
    // Script indices start at 1: for a string of 3, index 1 gives 0 and 3 gives 2, while 0 and 4
    // raise. An empty string has no valid index.
    const int i = index.toInt();
    if (i < 1 || i > s.size())
        throw rangeError(QStringLiteral("String index out of bounds (%1)").arg(i));
    return i - 1;
}

TvpValue TvpStringDesignator::GetValue()
{
    auto *sv = static_cast<TvpStringVariable *>(FRefItem);
    const int i = stringIndex(sv->FStr, FRef1->GetValue());
    return TvpValue(QString(sv->FStr.at(i)));
}

void TvpStringDesignator::SetValue(const TvpValue &value)
{
    auto *sv = static_cast<TvpStringVariable *>(FRefItem);
    // Leaves before the index is evaluated, so even a bad index raises nothing here.
    if (sv->FIsReadOnly)
        return;
    const int i = stringIndex(sv->FStr, FRef1->GetValue());
    const QString v = value.toString();
    // Only the first character is used, so the length stays the same; an empty value changes
    // nothing.
    if (!v.isEmpty())
        sv->FStr.setAt(i, v.at(0));
}

void TvpArrayDesignator::prepare()
{
    auto *helper = static_cast<TvpCustomHelper *>(FRef1);
    const int argc = std::min(std::min(FRef2->Count(), helper->Count()), 3);
    // Evaluated in full before any is stored, as an index may use the same helper: in A[1, A[2,
    // 3]] the inner access would replace a 1 already stored with 2.
    TvpValue vals[3];
    for (int i = 0; i < argc; ++i)
        vals[i] = FRef2->GetItem(i)->GetValue();
    for (int i = 0; i < argc; ++i)
        helper->GetParam(i)->SetValue(vals[i]);
    helper->FParentRef = FRefItem;
    helper->FParentValue = TvpValue::null();
    helper->FProgram = FProgram;
}

TvpValue TvpArrayDesignator::GetValue()
{
    prepare();
    return FRef1->GetValue();
}

void TvpArrayDesignator::SetValue(const TvpValue &value)
{
    prepare();
    FRef1->SetValue(value);
}

} // namespace tarmin::script
