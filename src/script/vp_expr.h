#pragma once
#include "script/vp_items.h"

#include <cmath>
#include <limits>

namespace tarmin::script {

class TvpDesignator;
class TvpDesignatorItem;
class TvpScript;
class TvpSetExpression;

enum TvpOperatorType {
    opNone, opGreat, opLess, opLessEq, opGreatEq, opNonEq, opEq, opPlus, opMinus, opOr, opXor,
    opMul, opDivFloat, opDivInt, opMod, opAnd, opShl, opShr, opLeftBracket, opRightBracket,
    opNot, opUnMinus, opIn, opIs,
};

// Base of expressions.
class TvpCustomExpression : public TvpCustomVariable {
public:
    TvpCustomExpression() : TvpCustomVariable(QString(), fvtVariant, QString()) {}
};

class TvpExpressionNode : public TvpCustomVariable {
public:
    TvpExpressionNode() : TvpCustomVariable(QString(), fvtVariant, QString()) {}
    ~TvpExpressionNode() override;
    virtual int Priority() const = 0;
    // The value read as a condition.
    virtual bool GetBool() { return GetValue().toBool(); }
    void SetLeft(TvpExpressionNode *n);
    void SetRight(TvpExpressionNode *n);
    TvpExpressionNode *FLeft = nullptr;
    TvpExpressionNode *FRight = nullptr;
    TvpExpressionNode *FParent = nullptr;
    // Set by operator nodes: the walks over a tree follow their left children in a loop.
    bool FIsOperator = false;
    // Set by designator nodes: a compile asks this of every expression and assignment, and a
    // class check through the hierarchy each time was a visible share of the compile.
    bool FIsDesignator = false;

    // The stored value that reading this node gives when the reading has no effect of its own
    // (a constant, a parameter, a variable without a value hook); null otherwise.
    const TvpValue *Peek() const
    {
        if (FStored)
            return FStored;
        if (FPlain && !FPlain->FOnGetVarValue)
            return &FPlain->FValue;
        return nullptr;
    }

    // Where Peek looks: the value reading always finds, and the variable whose value it finds
    // while the variable has no value hook.
    const TvpValue *StoredSource() const { return FStored; }
    TvpCustomVariable *PlainSource() const { return FPlain; }

protected:
    // Where reading this node always finds its value (a constant's, a parameter's).
    const TvpValue *FStored = nullptr;
    // A variable whose value is read where it is stored while it has no value hook.
    TvpCustomVariable *FPlain = nullptr;
};

// A constant.
class TvpOperandNode : public TvpExpressionNode {
public:
    explicit TvpOperandNode(const TvpValue &value);
    int Priority() const override { return 0; }
};

// Reads a designator.
class TvpDesignatorNode : public TvpOperandNode {
public:
    // The node as a designator node, or null.
    static TvpDesignatorNode *of(TvpExpressionNode *node)
    {
        return node && node->FIsDesignator ? static_cast<TvpDesignatorNode *>(node) : nullptr;
    }
    explicit TvpDesignatorNode(TvpDesignator *designator);
    ~TvpDesignatorNode() override;
    TvpValue GetValue() override;
    TvpDesignator *FDesignator;
    TvpCustomVariable *FVar;

private:
    // A call of a script routine that takes the plain way: the routine and the step with the
    // arguments, kept here so that a call does not first go from pointer to pointer through the
    // designator to find them.
    TvpProcVariable *FCallee = nullptr;
    TvpDesignatorItem *FCallStep = nullptr;
    TvpExpression *FCallOnly = nullptr;
};

class TvpSetNode : public TvpOperandNode {
public:
    explicit TvpSetNode(TvpSetExpression *set);
    ~TvpSetNode() override;
    TvpValue GetValue() override;
    TvpSetExpression *FSetExpression;
};

class TvpOperatorNode : public TvpExpressionNode {
public:
    TvpOperatorNode(TvpOperatorType op, bool strCat = false);
    int Priority() const override;
    TvpValue GetValue() override;
    TvpOperatorType FOp;
    bool FStrCat;
    // The binary operator on worked-out operands.
    TvpValue apply(const TvpValue &l, const TvpValue &r) const;
    TvpValue applyFast(const TvpValue &l, const TvpValue &r) const;
    // The operator's value once its left operand is worked out.
    TvpValue withLeft(TvpValue l);
    // The same for a node up a chain of left operands (kinds of operators may do it faster).
    virtual TvpValue chainStep(TvpValue l) { return withLeft(std::move(l)); }
    bool FOptimizeBool = false;
    // Takes the operands' sources of Peek once the tree is final, so that reading an operand
    // goes to its value without passing through the operand's node. An operand that is
    // worked out (or an operator not yet sealed) has neither.
    void Seal();
    const TvpValue *FLeftStored = nullptr;
    const TvpValue *FRightStored = nullptr;
    TvpCustomVariable *FLeftPlain = nullptr;
    TvpCustomVariable *FRightPlain = nullptr;

private:
    // An operator whose left operand is an operator: the chain below it, bottom-up.
    TvpValue chainValue();
};

// A tree of +, -, * and / on Doubles whose operands are all read where they are stored (with
// constant Integers beside them), laid out once as nodes that each know the kinds of their two
// operands: its value comes without making a value of each step or testing the operator.
// Run gives NaN where an operand read is not a Double (an Integer variable, a variable with a
// value hook, another kind) or a step is not finite (a division by 0, an overflow): the general
// way then works the tree out again, which operands read where they are stored allow, and gives
// its own result or error. The steps hand their results on in registers, NaN passing up through
// every step above, so that a loop's chain of steps never waits on a store and a load.
class TvpFloatSteps {
public:
    TvpFloatSteps() = default;
    TvpFloatSteps(const TvpFloatSteps &) = delete;
    TvpFloatSteps &operator=(const TvpFloatSteps &) = delete;

    // False, with nothing laid out, for a tree of another shape, one too deep, or one whose
    // operands are all constants.
    bool Build(const TvpExpressionNode *top);
    bool Laid() const { return !FNodes.empty(); }
    double Run() const { return FNodes.empty() ? std::numeric_limits<double>::quiet_NaN() : FNodes.front().eval(FNodes.front()); }
    // Whether a result of Run stands for the general way.
    static bool GeneralWay(double v) { return std::isnan(v); }

    // Deeper trees take the general way; it bounds the recursion of Run.
    static constexpr int kMaxDepth = 16;

    enum Kind : uint8_t { kConstant, kStored, kPlain, kNode };
    struct Node;
    struct Operand {
        double constant = 0;
        const TvpValue *stored = nullptr;
        const TvpCustomVariable *plain = nullptr;
        const Node *node = nullptr;
    };
    struct Node {
        double (*eval)(const Node &);
        Operand left, right;
    };

private:
    int count(const TvpExpressionNode *n, int depth) const;
    bool lay(const TvpExpressionNode *n, Node &into);
    bool operand(const TvpExpressionNode *n, Operand &o, Kind &kind);
    std::vector<Node> FNodes;
};

// A compiled expression: a tree placed by operator priorities while the builder feeds it.
class TvpExpression : public TvpCustomExpression {
public:
    explicit TvpExpression(TvpScript *script);
    ~TvpExpression() override;
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;

    void AddConst(const TvpValue &value);
    void AddConstWithType(const TvpValue &value, TvpVarType typ);
    void AddDesignator(TvpDesignator *designator);
    void AddSet(TvpSetExpression *set);
    // Raises a script error for a text that is no operator.
    void AddOperator(QStringView text);
    // Type-checks the tree; returns the position of the first operator whose operands do not
    // fit (empty when they all do). Raises "Expression expected" for a tree that misses an
    // operand and "Expression too complex" for one nested past kVpMaxExpressionDepth.
    QString Finalize();
    QString Optimize(TvpDesignator *designator);
    TvpCustomVariable *SingleItem();
    // What gives the expression's value when asked for it: its single item, the top node of
    // its tree, or the expression itself while it has no tree.
    TvpCustomVariable *Reader();
    // What Reader gives when that is an operator node, else null.
    TvpOperatorNode *ReaderOperator();

    // The value of the tree; the root that only hands its operand on is passed by.
    TvpValue Evaluate() const;
    // The same read as a condition.
    bool Test() const;

    QString FSource;
    TvpExpressionNode *FNode;
    TvpExpressionNode *FCurNode;
    TvpScript *FScript;

private:
    void attach(TvpExpressionNode *node);
    // The node Evaluate reads once the tree is final (null before and for an empty tree).
    void settle();
    [[gnu::noinline]] TvpExpressionNode *unsettledTop() const;
    TvpExpressionNode *FRoot;
    TvpExpressionNode *FTop = nullptr;
};

// A set constructor; a null child marks a range between its neighbours.
class TvpSetExpression : public TvpCustomVariable {
public:
    TvpSetExpression() : TvpCustomVariable(QString(), fvtVariant, QString()) {}
    void AddItem(TvpCustomExpression *expr) { FItems.push_back(expr); }
    TvpCustomExpression *GetItem(int index) const { return static_cast<TvpCustomExpression *>(FItems[size_t(index)]); }
    bool Check(const TvpValue &value);
    TvpValue GetValue() override;
};

inline TvpValue TvpExpression::Evaluate() const
{
    TvpExpressionNode *n = FTop ? FTop : unsettledTop();
    return n ? n->GetValue() : TvpValue::null();
}

inline bool TvpExpression::Test() const
{
    TvpExpressionNode *n = FTop ? FTop : unsettledTop();
    return n ? n->GetBool() : TvpValue::null().toBool();
}

} // namespace tarmin::script
