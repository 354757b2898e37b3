#include "script/vp_expr.h"

#include "script/vp_arith.h"
#include "script/vp_designator.h"
#include "script/vp_errors.h"
#include "script/vp_limits.h"
#include "script/vp_messages.h"
#include "script/vp_script.h"
#include "script/vp_tools.h"

#include <cmath>
#include <typeinfo>
#include <string_view>
#include <utility>

namespace tarmin::script {

TvpExpressionNode::~TvpExpressionNode()
{
    // Freed with a list of its own rather than by recursion: a tree read from a broken form
    // may be far deeper than the stack.
    if (!FLeft && !FRight)
        return;
    std::vector<TvpExpressionNode *> pending{FLeft, FRight};
    while (!pending.empty()) {
        TvpExpressionNode *n = pending.back();
        pending.pop_back();
        if (!n)
            continue;
        pending.push_back(n->FLeft);
        pending.push_back(n->FRight);
        n->FLeft = n->FRight = nullptr;
        delete n;
    }
}

void TvpExpressionNode::SetLeft(TvpExpressionNode *n)
{
    FLeft = n;
    if (n)
        n->FParent = this;
}

void TvpExpressionNode::SetRight(TvpExpressionNode *n)
{
    FRight = n;
    if (n)
        n->FParent = this;
}

TvpOperandNode::TvpOperandNode(const TvpValue &value)
{
    FValue = value;
    FStored = &FValue;
    switch (value.type()) {
    case varBoolean: FTyp = fvtBool; break;
    case varSingle: case varDouble: case varCurrency: FTyp = fvtFloat; break;
    case varInt64: FTyp = fvtInt64; break;
    case varOleStr: case varString: case varUString: FTyp = fvtString; break;
    default: FTyp = fvtInt; break;
    }
}

TvpDesignatorNode::TvpDesignatorNode(TvpDesignator *designator) : TvpOperandNode(TvpValue::null()), FDesignator(designator)
{
    FIsDesignator = true;
    FTyp = designator->FTyp;
    FTypeName = designator->FTypeName;
    FVar = designator->FKind == dkVariable && designator->FRefItem ? designator->FRefItem : designator;
    FStored = FVar->FItemKind == ikParam ? &FVar->FValue : nullptr;
    if (FVar->FItemKind == ikVariable)
        FPlain = FVar;
    // The designator is final here; only one whose steps are made at its first use changes.
    if (designator->FKind == dkCall && !designator->FLateBindingXmlSource) {
        TvpDesignatorItem *step = designator->GetItem(0);
        if (step->FRef->FItemKind == ikProc && !step->FWriteBack && !step->FRef->FIsMacro) {
            FCallee = static_cast<TvpProcVariable *>(step->FRef);
            FCallStep = step;
            // Arguments are always expressions.
            if (step->Count() == 1)
                FCallOnly = static_cast<TvpExpression *>(step->Child(0));
        }
    }
}

TvpDesignatorNode::~TvpDesignatorNode() { delete FDesignator; }

TvpValue TvpDesignatorNode::GetValue()
{
    if (FCallee)
        return FCallee->Call(FCallStep, FDesignator->FNeedResult, FCallOnly);
    // A call of a script routine goes to it without passing through the designator.
    if (FVar == FDesignator && FDesignator->FKind == dkCall)
        return FDesignator->callRoutine();
    return FVar->GetValue();
}

TvpSetNode::TvpSetNode(TvpSetExpression *set) : TvpOperandNode(TvpValue::null()), FSetExpression(set)
{
    FTyp = fvtVariant;
    FStored = nullptr;
}

TvpSetNode::~TvpSetNode() { delete FSetExpression; }

TvpValue TvpSetNode::GetValue() { return FSetExpression->GetValue(); }

TvpOperatorNode::TvpOperatorNode(TvpOperatorType op, bool strCat) : FOp(op), FStrCat(strCat) { FIsOperator = true; }

void TvpOperatorNode::Seal()
{
    if (FLeft && !FLeft->FIsOperator) {
        FLeftStored = FLeft->StoredSource();
        FLeftPlain = FLeft->PlainSource();
    }
    if (FRight && !FRight->FIsOperator) {
        FRightStored = FRight->StoredSource();
        FRightPlain = FRight->PlainSource();
    }
}

int TvpOperatorNode::Priority() const
{
    switch (FOp) {
    case opNone: return 7;
    case opLeftBracket: return 6;
    case opRightBracket: return 5;
    case opGreat: case opLess: case opLessEq: case opGreatEq: case opNonEq: case opEq: case opIn: case opIs: return 4;
    case opPlus: case opMinus: case opOr: case opXor: return 3;
    case opMul: case opDivFloat: case opDivInt: case opMod: case opAnd: case opShl: case opShr: return 2;
    case opNot: case opUnMinus: return 1;
    }
    return 7;
}

static TvpValue inArray(const TvpValue &v, const TvpValue &set)
{
    // A set read from a host property travels as the sum of its members (1, 2, 4, ...), so
    // membership there is a test of the member's bits.
    if (set.isOrdinal() && !set.isBool() && v.isOrdinal() && !v.isBool()) {
        const int64_t member = v.toInt64();
        return TvpValue(member != 0 && (set.toInt64() & member) == member);
    }
    if (!set.isArray() || set.dimCount() != 1)
        throw variantError(QStringLiteral("Invalid variant type cast"));
    const int low = set.lowBound(1), high = set.highBound(1);
    for (int i = low; i <= high; ++i) {
        bool result = vpCompare(TvpCmpOp::Eq, v, set.element(&i, 1));
        const int next = i + 1;
        if (!result && i < high - 1 && set.element(&next, 1).isNull()) {
            const int last = i + 2;
            result = vpCompare(TvpCmpOp::GreatEq, v, set.element(&i, 1)) && vpCompare(TvpCmpOp::LessEq, v, set.element(&last, 1));
            i += 2;
        }
        if (result)
            return TvpValue(true);
    }
    return TvpValue(false);
}

namespace {

// Both operands worked out and handed to apply (right is not null). Operands whose reading has
// no effect are used where they are stored; the left one only when the right one is such as
// well, so that the right side cannot change it meanwhile.
template <class Apply>
[[gnu::always_inline]] inline TvpValue withOperands(TvpExpressionNode *left, TvpExpressionNode *right, Apply apply)
{
    if (const TvpValue *pr = right->Peek()) {
        if (const TvpValue *pl = left->Peek())
            return apply(*pl, *pr);
        const TvpValue l = left->GetValue();
        return apply(l, *pr);
    }
    const TvpValue l = left->GetValue();
    const TvpValue r = right->GetValue();
    return apply(l, r);
}

// The right operand (not null) worked out the same way and handed to apply after the left value.
template <class Apply>
[[gnu::always_inline]] inline TvpValue withRight(const TvpValue &l, TvpExpressionNode *right, Apply apply)
{
    if (const TvpValue *pr = right->Peek())
        return apply(l, *pr);
    const TvpValue r = right->GetValue();
    return apply(l, r);
}

} // namespace

TvpValue TvpOperatorNode::GetValue()
{
    if (FLeft && FLeft->FIsOperator)
        return chainValue();
    switch (FOp) {
    case opAnd:
    case opOr:
        if (!FOptimizeBool)
            break;
        [[fallthrough]];
    case opNone:
    case opNot:
    case opUnMinus:
    case opIn:
    case opIs:
        return withLeft(FLeft ? FLeft->GetValue() : TvpValue::null());
    default: break;
    }
    if (!FRight)
        return applyFast(FLeft->GetValue(), TvpValue());
    return withOperands(FLeft, FRight, [this](const TvpValue &l, const TvpValue &r) __attribute__((always_inline)) { return applyFast(l, r); });
}

TvpValue TvpOperatorNode::chainValue()
{
    // Finalize made sure that every parent on the way back up is an operator.
    TvpExpressionNode *n = this;
    while (n->FLeft && n->FLeft->FIsOperator)
        n = n->FLeft;
    TvpValue v = n->GetValue();
    while (n != this) {
        n = n->FParent;
        v = static_cast<TvpOperatorNode *>(n)->chainStep(std::move(v));
    }
    return v;
}

TvpValue TvpOperatorNode::withLeft(TvpValue l)
{
    switch (FOp) {
    case opNone: return l;
    case opNot: return vpNot(l);
    case opUnMinus: return vpNeg(l);
    case opAnd:
        if (FOptimizeBool)
            return l.type() == varBoolean && !l.rawInt() ? l : FRight->GetValue();
        break;
    case opOr:
        if (FOptimizeBool)
            return l.type() == varBoolean && l.rawInt() ? l : FRight->GetValue();
        break;
    case opIn: {
        if (auto *set = dynamic_cast<TvpSetNode *>(FRight))
            return TvpValue(set->FSetExpression->Check(l));
        return inArray(l, FRight->GetValue());
    }
    case opIs: {
        auto *dn = TvpDesignatorNode::of(FRight);
        TvpClassVariable *cls = nullptr;
        if (dn && dn->FDesignator->Count() > 0 && dn->FDesignator->GetItem(0)->FRef
            && dn->FDesignator->GetItem(0)->FRef->FItemKind == ikClass)
            cls = static_cast<TvpClassVariable *>(dn->FDesignator->GetItem(0)->FRef);
        if (!cls)
            throw Exception(SClassRequired());
        const int32_t handle = l.isNull() || l.isEmpty() ? 0 : l.toInt();
        return TvpValue(handle != 0 && vpInstanceOf && vpInstanceOf(handle, cls));
    }
    case opPlus:
        // Text joined to the text a chain has made so far goes to its end in place, so that
        // a long chain of joins stays linear.
        if (l.type() == varUString) {
            TvpValue r = FRight->GetValue();
            if (!FStrCat && !r.isString())
                return applyFast(l, r);
            l.appendText(r.isString() ? r.rawString() : r.toString());
            return l;
        }
        break;
    default: break;
    }
    if (!FRight)
        return applyFast(l, TvpValue());
    return withRight(l, FRight, [this](const TvpValue &x, const TvpValue &y) __attribute__((always_inline)) { return applyFast(x, y); });
}

namespace {

// A float result the language accepts: infinity overflows, an undefined result is invalid.
inline TvpValue checkedFloat(double v)
{
    if (std::isinf(v)) [[unlikely]]
        throw overflowError();
    if (std::isnan(v)) [[unlikely]]
        throw invalidOpError();
    return TvpValue(v);
}

inline TvpValue floatDivision(double x, double y)
{
    if (y == 0) [[unlikely]] {
        if (x == 0 || std::isnan(x))
            throw invalidOpError();
        throw zeroDivideError();
    }
    return checkedFloat(x / y);
}

} // namespace

// Two Integers, or a Double with a Double or an Integer, give the same results as the value
// rules (sums past 32 bits become Int64; comparisons treat an undefined float as equal, as
// they do) without their general dispatch; anything else goes through them.
[[gnu::always_inline]] inline TvpValue TvpOperatorNode::applyFast(const TvpValue &l, const TvpValue &r) const
{
    double fx, fy;
    if (floatOperands(l, r, fx, fy)) {
        switch (FOp) {
        case opLess: return TvpValue(fx < fy);
        case opLessEq: return TvpValue(!(fx > fy));
        case opGreat: return TvpValue(fx > fy);
        case opGreatEq: return TvpValue(!(fx < fy));
        case opEq: return TvpValue(!(fx < fy) && !(fx > fy));
        case opNonEq: return TvpValue(fx < fy || fx > fy);
        case opPlus:
            if (FStrCat)
                break;
            return checkedFloat(fx + fy);
        case opMinus: return checkedFloat(fx - fy);
        case opMul: return checkedFloat(fx * fy);
        case opDivFloat: return floatDivision(fx, fy);
        default: break;
        }
        return apply(l, r);
    }
    if (l.type() == varInteger && r.type() == varInteger) {
        const int64_t x = l.rawInt(), y = r.rawInt();
        int64_t v;
        switch (FOp) {
        case opLess: return TvpValue(x < y);
        case opLessEq: return TvpValue(x <= y);
        case opGreat: return TvpValue(x > y);
        case opGreatEq: return TvpValue(x >= y);
        case opEq: return TvpValue(x == y);
        case opNonEq: return TvpValue(x != y);
        case opPlus: v = x + y; break;
        case opMinus: v = x - y; break;
        case opMul: v = x * y; break;
        case opDivFloat: return floatDivision(double(x), double(y));
        default: return apply(l, r);
        }
        if (v >= INT32_MIN && v <= INT32_MAX)
            return TvpValue(int(v));
        return TvpValue(v);
    }
    return apply(l, r);
}

TvpValue TvpOperatorNode::apply(const TvpValue &l, const TvpValue &r) const
{
    switch (FOp) {
    case opGreat: return TvpValue(vpCompare(TvpCmpOp::Great, l, r));
    case opLess: return TvpValue(vpCompare(TvpCmpOp::Less, l, r));
    case opLessEq: return TvpValue(vpCompare(TvpCmpOp::LessEq, l, r));
    case opGreatEq: return TvpValue(vpCompare(TvpCmpOp::GreatEq, l, r));
    case opNonEq: return TvpValue(vpCompare(TvpCmpOp::NonEq, l, r));
    case opEq: return TvpValue(vpCompare(TvpCmpOp::Eq, l, r));
    case opPlus: return FStrCat ? vpConcat(l, r) : vpBinary(TvpBinOp::Add, l, r);
    case opMinus: return vpBinary(TvpBinOp::Sub, l, r);
    case opOr: return vpBinary(TvpBinOp::Or, l, r);
    case opXor: return vpBinary(TvpBinOp::Xor, l, r);
    case opMul: return vpBinary(TvpBinOp::Mul, l, r);
    case opDivFloat: return vpBinary(TvpBinOp::DivFloat, l, r);
    case opDivInt: return vpBinary(TvpBinOp::DivInt, l, r);
    case opMod: return vpBinary(TvpBinOp::Mod, l, r);
    case opAnd: return vpBinary(TvpBinOp::And, l, r);
    case opShl: return vpBinary(TvpBinOp::Shl, l, r);
    case opShr: return vpBinary(TvpBinOp::Shr, l, r);
    default: return TvpValue::null();
    }
}

// ---- Double arithmetic as steps ----

namespace {

using FloatNode = TvpFloatSteps::Node;
using FloatOperand = TvpFloatSteps::Operand;
using FloatKind = TvpFloatSteps::Kind;

bool floatStep(TvpOperatorType op) { return op == opPlus || op == opMinus || op == opMul || op == opDivFloat; }

constexpr double kGeneralWay = std::numeric_limits<double>::quiet_NaN();

// An operand's value, NaN where it is not a Double; a step's NaN passes up by itself, as
// every step of NaN gives NaN.
template <FloatKind K>
[[gnu::always_inline]] inline double floatOperand(const FloatOperand &o)
{
    if constexpr (K == TvpFloatSteps::kConstant) {
        return o.constant;
    } else if constexpr (K == TvpFloatSteps::kStored) {
        return o.stored->type() == varDouble ? o.stored->rawDouble() : kGeneralWay;
    } else if constexpr (K == TvpFloatSteps::kPlain) {
        return !o.plain->FOnGetVarValue && o.plain->FValue.type() == varDouble ? o.plain->FValue.rawDouble() : kGeneralWay;
    } else {
        return o.node->eval(*o.node);
    }
}

template <TvpOperatorType Op, FloatKind L, FloatKind R>
double evalFloat(const FloatNode &n)
{
    const double x = floatOperand<L>(n.left);
    const double y = floatOperand<R>(n.right);
    double v;
    if constexpr (Op == opPlus)
        v = x + y;
    else if constexpr (Op == opMinus)
        v = x - y;
    else if constexpr (Op == opMul)
        v = x * y;
    else {
        // A constant divisor is never 0 here: Build leaves that to the general way.
        if (R != TvpFloatSteps::kConstant && y == 0)
            return kGeneralWay;
        v = x / y;
    }
    // An infinite step (an overflow, a NaN or infinity read) takes the general way and its error.
    return std::isfinite(v) ? v : kGeneralWay;
}

using FloatEval = double (*)(const FloatNode &);

template <TvpOperatorType Op, FloatKind L>
FloatEval floatEvalRight(FloatKind r)
{
    switch (r) {
    case TvpFloatSteps::kConstant: return &evalFloat<Op, L, TvpFloatSteps::kConstant>;
    case TvpFloatSteps::kStored: return &evalFloat<Op, L, TvpFloatSteps::kStored>;
    case TvpFloatSteps::kPlain: return &evalFloat<Op, L, TvpFloatSteps::kPlain>;
    default: return &evalFloat<Op, L, TvpFloatSteps::kNode>;
    }
}

template <TvpOperatorType Op>
FloatEval floatEvalOf(FloatKind l, FloatKind r)
{
    switch (l) {
    case TvpFloatSteps::kConstant: return floatEvalRight<Op, TvpFloatSteps::kConstant>(r);
    case TvpFloatSteps::kStored: return floatEvalRight<Op, TvpFloatSteps::kStored>(r);
    case TvpFloatSteps::kPlain: return floatEvalRight<Op, TvpFloatSteps::kPlain>(r);
    default: return floatEvalRight<Op, TvpFloatSteps::kNode>(r);
    }
}

FloatEval floatEval(TvpOperatorType op, FloatKind l, FloatKind r)
{
    switch (op) {
    case opPlus: return floatEvalOf<opPlus>(l, r);
    case opMinus: return floatEvalOf<opMinus>(l, r);
    case opMul: return floatEvalOf<opMul>(l, r);
    default: return floatEvalOf<opDivFloat>(l, r);
    }
}

} // namespace

bool TvpFloatSteps::Build(const TvpExpressionNode *top)
{
    FNodes.clear();
    const int nodes = top && top->FIsOperator ? count(top, 0) : 0;
    if (nodes <= 0)
        return false;
    // The nodes point at each other: room for all of them first, so that none moves.
    FNodes.reserve(size_t(nodes));
    FNodes.emplace_back();
    if (!lay(top, FNodes.front()))
        FNodes.clear();
    return !FNodes.empty();
}

// The operators of a tree that fits, or 0.
int TvpFloatSteps::count(const TvpExpressionNode *n, int depth) const
{
    if (!n->FIsOperator)
        return n->StoredSource() || n->PlainSource() ? 0 : -1;
    const auto *op = static_cast<const TvpOperatorNode *>(n);
    if (depth >= kMaxDepth || !floatStep(op->FOp) || op->FStrCat || !op->FLeft || !op->FRight)
        return -1;
    const int l = count(op->FLeft, depth + 1);
    const int r = l < 0 ? -1 : count(op->FRight, depth + 1);
    return r < 0 ? -1 : l + r + 1;
}

bool TvpFloatSteps::lay(const TvpExpressionNode *n, Node &into)
{
    const auto *op = static_cast<const TvpOperatorNode *>(n);
    Kind l, r;
    if (!operand(op->FLeft, into.left, l) || !operand(op->FRight, into.right, r))
        return false;
    // Two constants keep the general way, which gives an Integer for two Integers; so does a
    // division by a constant 0, for its error.
    if ((l == kConstant && r == kConstant) || (op->FOp == opDivFloat && r == kConstant && into.right.constant == 0))
        return false;
    into.eval = floatEval(op->FOp, l, r);
    return true;
}

bool TvpFloatSteps::operand(const TvpExpressionNode *n, Operand &o, Kind &kind)
{
    if (n->FIsOperator) {
        FNodes.emplace_back();
        Node &node = FNodes.back();
        o.node = &node;
        kind = kNode;
        return lay(n, node);
    }
    const auto *constant = dynamic_cast<const TvpOperandNode *>(n);
    if (constant && typeid(*constant) == typeid(TvpOperandNode) && n->StoredSource() == &constant->FValue) {
        // A constant's value never changes: it is converted here once.
        const TvpValue &v = constant->FValue;
        if (v.type() != varDouble && v.type() != varInteger)
            return false;
        o.constant = v.toDouble();
        kind = kConstant;
        return true;
    }
    if ((o.stored = n->StoredSource())) {
        kind = kStored;
        return true;
    }
    o.plain = n->PlainSource();
    kind = kPlain;
    return o.plain != nullptr;
}

// ---- building ----

TvpExpression::TvpExpression(TvpScript *script) : FScript(script)
{
    FRoot = new TvpOperatorNode(opNone);
    FNode = FRoot;
    FCurNode = FRoot;
}

TvpExpression::~TvpExpression() { delete FNode; }

TvpExpressionNode *TvpExpression::unsettledTop() const
{
    TvpExpressionNode *n = FNode;
    if (n && n->FIsOperator && n->FLeft && static_cast<TvpOperatorNode *>(n)->FOp == opNone)
        n = n->FLeft;
    return n;
}

void TvpExpression::settle() { FTop = unsettledTop(); }

void TvpExpression::attach(TvpExpressionNode *node)
{
    FTop = nullptr;
    if (!FCurNode->FLeft)
        FCurNode->SetLeft(node);
    else if (!FCurNode->FRight)
        FCurNode->SetRight(node);
    else {
        delete node;
        throw Exception(SIncompatibleTypes());
    }
    FCurNode = node;
}

void TvpExpression::AddConst(const TvpValue &value)
{
    auto *node = new TvpOperandNode(value);
    node->FSourcePos = FSourcePos;
    attach(node);
}

void TvpExpression::AddConstWithType(const TvpValue &value, TvpVarType typ)
{
    AddConst(value);
    if (typ == fvtClass)
        FCurNode->FTyp = fvtVariant;
}

void TvpExpression::AddDesignator(TvpDesignator *designator)
{
    auto *node = new TvpDesignatorNode(designator);
    node->FSourcePos = FSourcePos;
    attach(node);
}

void TvpExpression::AddSet(TvpSetExpression *set)
{
    auto *node = new TvpSetNode(set);
    node->FSourcePos = FSourcePos;
    attach(node);
}

namespace {

// An arithmetic or comparison operator whose kind is fixed when it is made: the operands'
// common kinds are tested first, without the general operator's dispatch on its kind.
template <TvpOperatorType Op>
class TvpBinaryNode final : public TvpOperatorNode {
public:
    TvpBinaryNode() : TvpOperatorNode(Op) {}

    // Stored Integers and Doubles give a plain result here; everything else (and every error)
    // goes on in a function of its own, so that this one keeps no values and saves no registers.
    TvpValue GetValue() override
    {
        if (const auto [pl, pr] = storedOperands(); pl) {
            TvpValue out;
            if (plainResult<Op>(*pl, *pr, out))
                return out;
        }
        return computedValue();
    }

    bool GetBool() override
    {
        if constexpr (Op >= opGreat && Op <= opEq) {
            // A comparison of two Integers gives its answer without making a value of it.
            if (const auto [pl, pr] = storedOperands(); pl && pl->type() == varInteger && pr->type() == varInteger)
                return compare(pl->rawInt(), pr->rawInt());
        }
        return generalBool();
    }

    TvpValue chainStep(TvpValue l) override
    {
        // Text joined in place keeps its own way.
        if (!FRight || (Op == opPlus && l.type() == varUString)) [[unlikely]]
            return withLeft(std::move(l));
        return withRight(l, FRight, [this](const TvpValue &x, const TvpValue &y) __attribute__((always_inline)) { return eval(x, y); });
    }

private:
    // A left operand that is an operator on operands that are not: an expression such as
    // a * b + c, whose chain below is one node.
    [[gnu::always_inline]] bool shallowLeft() const
    {
        return FLeft->FIsOperator && FRight && FLeft->FLeft && !FLeft->FLeft->FIsOperator;
    }

    // Both operands read where they are stored; nulls when either needs working out.
    [[gnu::always_inline]] std::pair<const TvpValue *, const TvpValue *> storedOperands() const
    {
        const TvpValue *pr = peekOperand(FRightStored, FRightPlain);
        const TvpValue *pl = pr ? peekOperand(FLeftStored, FLeftPlain) : nullptr;
        return {pl, pr};
    }

    // What Peek gives for an operand whose sources Seal took.
    [[gnu::always_inline]] static const TvpValue *peekOperand(const TvpValue *stored, TvpCustomVariable *plain)
    {
        if (stored)
            return stored;
        if (plain && !plain->FOnGetVarValue)
            return &plain->FValue;
        return nullptr;
    }

    [[gnu::noinline]] TvpValue computedValue()
    {
        if (shallowLeft()) {
            // The left operator is worked out by its own node: one level deeper, never more.
            TvpValue l = FLeft->GetValue();
            if (const TvpValue *pr = FRight->Peek()) {
                TvpValue out;
                if (plainResult<Op>(l, *pr, out))
                    return out;
            }
            return chainStep(std::move(l));
        }
        return generalValue();
    }

    [[gnu::always_inline]] TvpValue generalValue()
    {
        if (FLeft->FIsOperator || !FRight) [[unlikely]]
            return TvpOperatorNode::GetValue();
        return withOperands(FLeft, FRight, [this](const TvpValue &l, const TvpValue &r) __attribute__((always_inline)) { return eval(l, r); });
    }

    [[gnu::noinline]] bool generalBool() { return GetValue().toBool(); }

    static bool compare(int64_t x, int64_t y)
    {
        switch (Op) {
        case opLess: return x < y;
        case opLessEq: return x <= y;
        case opGreat: return x > y;
        case opGreatEq: return x >= y;
        case opEq: return x == y;
        default: return x != y;
        }
    }

    [[gnu::always_inline]] TvpValue eval(const TvpValue &l, const TvpValue &r) const
    {
        if (l.type() == varInteger && r.type() == varInteger) {
            TvpValue out;
            if (integerResult<Op>(l.rawInt(), r.rawInt(), out))
                return out;
        }
        return applyFast(l, r);
    }
};

TvpOperatorNode *binaryNode(TvpOperatorType op)
{
    switch (op) {
    case opGreat: return new TvpBinaryNode<opGreat>;
    case opLess: return new TvpBinaryNode<opLess>;
    case opLessEq: return new TvpBinaryNode<opLessEq>;
    case opGreatEq: return new TvpBinaryNode<opGreatEq>;
    case opNonEq: return new TvpBinaryNode<opNonEq>;
    case opEq: return new TvpBinaryNode<opEq>;
    case opPlus: return new TvpBinaryNode<opPlus>;
    case opMinus: return new TvpBinaryNode<opMinus>;
    case opMul: return new TvpBinaryNode<opMul>;
    case opDivFloat: return new TvpBinaryNode<opDivFloat>;
    case opDivInt: return new TvpBinaryNode<opDivInt>;
    case opMod: return new TvpBinaryNode<opMod>;
    default: return new TvpOperatorNode(op);
    }
}

} // namespace

namespace {

struct OperatorName {
    std::string_view text;
    TvpOperatorType op;
};

constexpr OperatorName kOperatorNames[] = {
    {" ", opNone}, {">", opGreat}, {"<", opLess}, {"<=", opLessEq}, {">=", opGreatEq}, {"<>", opNonEq},
    {"=", opEq}, {"+", opPlus}, {"-", opMinus}, {"OR", opOr}, {"XOR", opXor}, {"*", opMul},
    {"/", opDivFloat}, {"DIV", opDivInt}, {"MOD", opMod}, {"AND", opAnd}, {"SHL", opShl}, {"SHR", opShr},
    {"(", opLeftBracket}, {")", opRightBracket}, {"NOT", opNot}, {"UNMINUS", opUnMinus}, {"IN", opIn}, {"IS", opIs},
};
// Longer than any operator's name (and the concatenation's).
constexpr qsizetype kOperatorRoom = 8;

// The operator an ASCII text names in any case, worked out on the stack: every operator of every
// expression is looked up. Null for a text that names none (or is not short ASCII), which the
// general lookup then decides.
const OperatorName *asciiOperator(QStringView text)
{
    if (text.size() > kOperatorRoom)
        return nullptr;
    char up[kOperatorRoom];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return nullptr;
        up[i] = char(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
    }
    const std::string_view name(up, size_t(text.size()));
    for (const OperatorName &e : kOperatorNames)
        if (e.text == name)
            return &e;
    return nullptr;
}

} // namespace

static TvpOperatorNode *createOperatorNode(QStringView text)
{
    if (const OperatorName *known = asciiOperator(text); known && known->op != opNone)
        return binaryNode(known->op);
    const QString up = text.toString().toUpper();
    // The blank operator is the root of every tree; a form that names it is broken.
    if (up == QLatin1String(" "))
        throw Exception(QStringLiteral("Unknown operator: '%1'").arg(text));
    if (up == QLatin1String("STRCAT"))
        return new TvpOperatorNode(opPlus, true);
    for (const OperatorName &e : kOperatorNames)
        if (up == QLatin1String(e.text.data(), qsizetype(e.text.size())))
            return binaryNode(e.op);
    throw Exception(QStringLiteral("Unknown operator: '%1'").arg(text));
}

void TvpExpression::AddOperator(QStringView text)
{
    FTop = nullptr;
    TvpOperatorNode *node = createOperatorNode(text);
    node->FSourcePos = FSourcePos;
    if (node->FOp == opLeftBracket || node->FOp == opUnMinus || node->FOp == opNot) {
        attach(node);
        return;
    }
    if (node->FOp == opRightBracket) {
        delete node;
        TvpExpressionNode *cur = FCurNode;
        while (cur && cur->Priority() <= 5)
            cur = cur->FParent;
        if (!cur || cur->Priority() != 6)
            throw Exception(SIncompatibleTypes());
        TvpExpressionNode *parent = cur->FParent;
        TvpExpressionNode *contents = cur->FLeft;
        cur->FLeft = nullptr;
        if (parent->FLeft == cur)
            parent->SetLeft(contents);
        else
            parent->SetRight(contents);
        delete cur;
        FCurNode = contents ? contents : parent;
        return;
    }
    if (FCurNode == FRoot) {
        attach(node);
        return;
    }
    TvpExpressionNode *c = FCurNode;
    TvpExpressionNode *p = c->FParent;
    if (c->Priority() == 6) {
        p = c;
        c = nullptr;
    }
    const int priority = node->Priority();
    while (p->Priority() <= priority) {
        c = p;
        p = p->FParent;
    }
    if (c) {
        if (p->FRight == c)
            p->SetRight(node);
        else
            p->SetLeft(node);
        node->SetLeft(c);
    } else {
        if (!p->FLeft)
            p->SetLeft(node);
        else
            p->SetRight(node);
    }
    FCurNode = node;
}

namespace {

struct TypeChecker {
    TvpScript *script;
    QString errorPos;

    TvpTypeRec check(TvpExpressionNode *node)
    {
        if (!node)
            return {fvtVariant, QString()};
        if (!node->FIsOperator)
            return {node->FTyp, node->FTypeName};
        // Down the chain of left operands, then back up in a loop: only right operands recurse.
        TvpExpressionNode *n = node;
        while (n->FLeft && n->FLeft->FIsOperator)
            n = n->FLeft;
        TvpTypeRec l = check(n->FLeft);
        for (;;) {
            auto *op = static_cast<TvpOperatorNode *>(n);
            l = combine(op, l, check(op->FRight));
            if (n == node)
                return l;
            n = n->FParent;
        }
    }

    TvpTypeRec combine(TvpOperatorNode *op, const TvpTypeRec &l, const TvpTypeRec &r)
    {
        // The tree is final by now: every operator is passed here once.
        op->Seal();
        if (l.Typ == fvtBool && r.Typ == fvtBool)
            op->FOptimizeBool = true;
        const TvpOperatorType o = op->FOp;
        bool fits;
        if (o == opIs && l.Typ == fvtClass && r.Typ == fvtClass)
            fits = true;
        else if (!TypeRecsCompatible(l, r, script))
            fits = false;
        else {
            switch (l.Typ) {
            case fvtBool: fits = o == opNonEq || o == opEq || o == opOr || o == opXor || o == opAnd || o == opNot; break;
            case fvtChar:
            case fvtString: fits = (o >= opGreat && o <= opPlus) || o == opIn; break;
            case fvtClass:
            case fvtArray: fits = o == opEq || o == opNonEq; break;
            default: fits = true; break;
            }
        }
        if (!fits) {
            if (errorPos.isEmpty())
                errorPos = op->FSourcePos.isEmpty() ? QStringLiteral("0:0") : op->FSourcePos;
            op->FTyp = l.Typ;
            op->FTypeName = l.TypeName;
            return l;
        }
        TvpTypeRec t = l;
        auto isWhole = [](TvpVarType x) { return x == fvtInt || x == fvtInt64; };
        if ((l.Typ == fvtInt && r.Typ == fvtFloat) || (l.Typ == fvtFloat && r.Typ == fvtInt)
            || (l.Typ == fvtFloat && r.Typ == fvtInt64) || (l.Typ == fvtInt64 && r.Typ == fvtFloat))
            t = {fvtFloat, QString()};
        if (o == opDivFloat && isWhole(l.Typ) && isWhole(r.Typ))
            t = {fvtFloat, QString()};
        if ((o >= opGreat && o <= opEq) || o == opIn || o == opIs)
            t = {fvtBool, QString()};
        op->FTyp = t.Typ;
        op->FTypeName = t.TypeName;
        return t;
    }
};

bool isUnary(TvpOperatorType o) { return o == opNot || o == opUnMinus; }

// Every operator has its operands and nothing else does, and the recursion that the walks of
// the tree make (one level per right operand or operand of an operand; none along a chain of
// left operands) stays within kVpMaxExpressionDepth. Looked at with a stack of its own, as
// the tree may be as deep as the form it was built from.
void checkShape(TvpExpressionNode *root)
{
    std::vector<std::pair<TvpExpressionNode *, int>> pending{{root, 0}};
    while (!pending.empty()) {
        const auto [n, depth] = pending.back();
        pending.pop_back();
        if (depth > kVpMaxExpressionDepth)
            throw Exception(QStringLiteral("Expression too complex"));
        const bool op = n->FIsOperator;
        // A bracket still in the tree was never closed.
        if (op && static_cast<TvpOperatorNode *>(n)->FOp == opLeftBracket)
            throw Exception(QStringLiteral("Expression expected"));
        const bool needsLeft = op;
        const bool needsRight = op && !isUnary(static_cast<TvpOperatorNode *>(n)->FOp);
        if (bool(n->FLeft) != needsLeft || bool(n->FRight) != needsRight)
            throw Exception(QStringLiteral("Expression expected"));
        if (n->FLeft)
            pending.push_back({n->FLeft, n->FLeft->FIsOperator ? depth : depth + 1});
        if (n->FRight)
            pending.push_back({n->FRight, depth + 1});
    }
}

} // namespace

QString TvpExpression::Finalize()
{
    if (FNode == FRoot) {
        TvpExpressionNode *left = FRoot->FLeft;
        FRoot->FLeft = nullptr;
        delete FRoot;
        FRoot = nullptr;
        FNode = left;
        if (FNode)
            FNode->FParent = nullptr;
        FCurNode = FNode;
    }
    settle();
    if (!FNode) {
        FIsReadOnly = true;
        return FSourcePos.isEmpty() ? QStringLiteral("0:0") : FSourcePos;
    }
    checkShape(FNode);
    TypeChecker checker{FScript, QString()};
    const TvpTypeRec t = checker.check(FNode);
    FTyp = t.Typ;
    FTypeName = t.TypeName;
    auto *dn = TvpDesignatorNode::of(FNode);
    FIsReadOnly = !(dn && !dn->FDesignator->FIsReadOnly);
    return checker.errorPos;
}

static bool readsVariable(TvpExpressionNode *node, TvpCustomVariable *var)
{
    auto *dn = TvpDesignatorNode::of(node);
    return dn && dn->FDesignator->FKind == dkVariable && dn->FDesignator->FRefItem == var;
}

QString TvpExpression::Optimize(TvpDesignator *designator)
{
    // Parameters keep the plain assignment and its order of evaluation.
    if (!designator || designator->FKind != dkVariable || !designator->FRefItem
        || designator->FRefItem->FItemKind == ikParam)
        return QStringLiteral(" ");
    auto *root = FNode && FNode->FIsOperator ? static_cast<TvpOperatorNode *>(FNode) : nullptr;
    // Concatenation keeps its own meaning: it never becomes an in-place addition.
    if (!root || root->FStrCat)
        return QStringLiteral(" ");
    const TvpOperatorType o = root->FOp;
    if (o != opPlus && o != opMinus && o != opMul && o != opDivFloat)
        return QStringLiteral(" ");
    TvpCustomVariable *var = designator->FRefItem;
    const QString result = o == opPlus ? QStringLiteral("+") : o == opMinus ? QStringLiteral("-") : o == opMul ? QStringLiteral("*") : QStringLiteral("/");
    if (readsVariable(root->FLeft, var)) {
        TvpExpressionNode *right = root->FRight;
        root->FRight = nullptr;
        delete root;
        FNode = right;
        if (FNode)
            FNode->FParent = nullptr;
        settle();
        return result;
    }
    if (readsVariable(root->FRight, var) && (o == opPlus || o == opMul) && var->FTyp != fvtString && var->FTyp != fvtVariant) {
        TvpExpressionNode *left = root->FLeft;
        root->FLeft = nullptr;
        delete root;
        FNode = left;
        if (FNode)
            FNode->FParent = nullptr;
        settle();
        return result;
    }
    return QStringLiteral(" ");
}

TvpCustomVariable *TvpExpression::SingleItem()
{
    if (auto *dn = TvpDesignatorNode::of(FNode))
        return dn->FVar;
    if (FNode && FNode->FIsOperator)
        return nullptr;
    return FNode;
}

TvpCustomVariable *TvpExpression::Reader()
{
    if (TvpCustomVariable *single = SingleItem())
        return single;
    TvpExpressionNode *n = FNode;
    if (!n)
        return this;
    if (n->FIsOperator && n->FLeft && static_cast<TvpOperatorNode *>(n)->FOp == opNone)
        n = n->FLeft;
    return n;
}

TvpOperatorNode *TvpExpression::ReaderOperator()
{
    // Reader's own walk, without asking its result for its class: a single item is a variable
    // or an operand.
    if (SingleItem() || !FNode)
        return nullptr;
    TvpExpressionNode *n = FNode;
    if (n->FIsOperator && n->FLeft && static_cast<TvpOperatorNode *>(n)->FOp == opNone)
        n = n->FLeft;
    return n->FIsOperator ? static_cast<TvpOperatorNode *>(n) : nullptr;
}

TvpValue TvpExpression::GetValue() { return Evaluate(); }

void TvpExpression::SetValue(const TvpValue &value)
{
    if (FIsReadOnly)
        return;
    if (auto *dn = TvpDesignatorNode::of(FNode))
        dn->FDesignator->SetValue(value);
}

// ---- sets ----

TvpValue TvpSetExpression::GetValue()
{
    if (Count() == 0)
        return TvpValue::array({{0, -1}});
    TvpValue v = TvpValue::array({{0, Count() - 1}});
    for (int i = 0; i < Count(); ++i)
        v.elementRef(&i, 1) = FItems[size_t(i)] ? GetItem(i)->GetValue() : TvpValue::null();
    return v;
}

bool TvpSetExpression::Check(const TvpValue &value)
{
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        if (!FItems[size_t(i)])
            continue;
        bool result;
        if (i < n - 2 && !FItems[size_t(i + 1)] && FItems[size_t(i + 2)]) {
            result = vpCompare(TvpCmpOp::GreatEq, value, GetItem(i)->GetValue())
                  && vpCompare(TvpCmpOp::LessEq, value, GetItem(i + 2)->GetValue());
            i += 2;
        } else {
            result = vpCompare(TvpCmpOp::Eq, value, GetItem(i)->GetValue());
        }
        if (result)
            return true;
    }
    return false;
}

} // namespace tarmin::script
