#pragma once
#include "script/vp_value.h"

#include <QString>
#include <functional>
#include <vector>

namespace tarmin::script {

class TvpExpression;
class TvpScript;

// Base of everything a script's name table can hold (items, binding modules, adapters).
class TvpObject {
public:
    virtual ~TvpObject() = default;
};

// Static classification of an item.
enum TvpVarType {
    fvtInt = 0,
    fvtBool = 1,
    fvtFloat = 2,
    fvtChar = 3,
    fvtString = 4,
    fvtClass = 5,
    fvtArray = 6,
    fvtVariant = 7,
    fvtEnum = 8,
    fvtConstructor = 9,
    fvtInt64 = 10,
};

struct TvpTypeRec {
    TvpVarType Typ = fvtVariant;
    QString TypeName;
};

// Value hook of variables: an answer other than Null replaces the stored value.
using TvpGetVariableValueEvent = std::function<TvpValue(const QString &varName, TvpVarType varTyp, const TvpValue &oldValue)>;

// Owned list of child objects: base of items, expressions and statements.
class TvpItemList : public TvpObject {
public:
    TvpItemList() = default;
    TvpItemList(const TvpItemList &) = delete;
    TvpItemList &operator=(const TvpItemList &) = delete;
    ~TvpItemList() override;
    virtual void Clear();
    void Add(TvpItemList *item) { FItems.push_back(item); }
    void Insert(int index, TvpItemList *item) { FItems.insert(FItems.begin() + index, item); }
    void Remove(TvpItemList *item);
    int Count() const { return int(FItems.size()); }
    TvpItemList *Child(int index) const { return FItems[size_t(index)]; }
    // Swaps the children with another list (used to hand steps from one designator to another).
    void SwapChildren(TvpItemList &other) { FItems.swap(other.FItems); }

protected:
    std::vector<TvpItemList *> FItems;
};

class TvpParamItem;

// A named item.
class TvpCustomVariable : public TvpItemList {
public:
    TvpCustomVariable(const QString &name, TvpVarType typ, const QString &typeName);

    virtual TvpValue GetValue();
    virtual void SetValue(const TvpValue &value);
    TvpValue *PValue() { return &FValue; }

    TvpParamItem *GetParam(int index) const;
    int ParamCount() const { return Count(); }
    int GetNumberOfRequiredParams() const;
    QString GetFullTypeName() const;
    TvpTypeRec TypeRec() const { return {FTyp, FTypeName}; }

    const QString &Name() const { return FName; }
    void SetName(const QString &name);

    // What the runtime needs to tell apart quickly, without a cast.
    enum Kind : uint8_t { ikPlain, ikVariable, ikStringVariable, ikParam, ikProc, ikHelper, ikDesignator, ikClass };
    // The kind, the flags and the type lie together: a program's start makes some thousand
    // items, each padded around every small field when they stood apart.
    Kind FItemKind = ikPlain;
    bool FIsMacro = false;
    bool FIsReadOnly = false;
    bool FNeedResult = true;
    // A host function known by its name only: its type and parameters are read from its
    // declaration when the script's table first hands it out (TvpMethodHelper::MakeDeclaration).
    bool FDeclarationPending = false;
    TvpVarType FTyp;
    TvpObject *FAddedBy = nullptr;
    TvpCustomVariable *FRefItem = nullptr;
    QString FSourcePos;
    QString FSourceUnit;
    QString FTypeName;
    TvpValue FValue;
    TvpGetVariableValueEvent FOnGetVarValue;

protected:
    QString FName;
};

// A name in capitals, as host handlers are handed the names of members.
QString vpUpperName(const QString &name);

// Parameters of r given the first argc argument expressions of a designator step: all
// arguments are worked out before any parameter is assigned.
void vpPassArguments(TvpItemList *args, TvpCustomVariable *r, int argc);

// Full type name of a static type.
QString vpFullTypeName(TvpVarType typ, const QString &typeName);

// Script variable or constant: stores values converted by its declared type.
class TvpVariable : public TvpCustomVariable {
public:
    TvpVariable(const QString &name, TvpVarType typ, const QString &typeName) : TvpCustomVariable(name, typ, typeName)
    {
        FItemKind = ikVariable;
    }
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
    // SetValue with a value the caller gives up.
    void Store(TvpValue &&value)
    {
        if (FIsReadOnly)
            return;
        if (storesAsIs(FTyp, value.type())) [[likely]]
            FValue = std::move(value);
        else
            SetValue(value);
    }
    // A value of kind t is kept as it is by a variable of type typ (others are converted).
    static bool storesAsIs(TvpVarType typ, uint16_t t)
    {
        switch (typ) {
        case fvtInt: return t == varInteger;
        case fvtFloat: return t == varDouble || t == varDate;
        case fvtString: return t == varUString;
        case fvtBool: return t == varBoolean;
        case fvtInt64: return t == varInt64;
        default: return true;
        }
    }

private:
    [[gnu::noinline]] TvpValue hookedValue();
};

// Variable declared as String or Char: keeps its text so single characters change in place.
class TvpStringVariable : public TvpVariable {
public:
    TvpStringVariable(const QString &name, TvpVarType typ, const QString &typeName) : TvpVariable(name, typ, typeName)
    {
        FItemKind = ikStringVariable;
    }
    TvpValue GetValue() override;
    void SetValue(const TvpValue &value) override;
    TvpHeldText FStr;
};

// A type name standing for a static type.
class TvpTypeVariable : public TvpCustomVariable {
public:
    using TvpCustomVariable::TvpCustomVariable;
};

class TvpParamItem : public TvpCustomVariable {
public:
    TvpParamItem(const QString &name, TvpVarType typ, const QString &typeName, bool isOptional, bool isVarParam);
    TvpValue FDefValue = TvpValue::null();
    bool FIsOptional;
    bool FIsVarParam;
};

inline TvpParamItem *TvpCustomVariable::GetParam(int index) const { return static_cast<TvpParamItem *>(FItems[size_t(index)]); }

class TvpStatement;

// A script procedure or function with its own child script.
class TvpProcVariable : public TvpCustomVariable {
public:
    TvpProcVariable(const QString &name, TvpVarType typ, const QString &typeName, TvpScript *parent, bool isFunc);
    ~TvpProcVariable() override;

    TvpValue GetValue() override;
    void SetValue(const TvpValue &) override {}
    // A call with the argument expressions of a designator step that passes none by reference;
    // a call while the routine runs keeps the running call's locals aside meanwhile.
    // `only` is the one argument expression when the step has exactly one (null otherwise).
    TvpValue Call(TvpItemList *args, bool needResult, TvpExpression *only = nullptr)
    {
        // Recursion of a routine with a few plain locals goes straight to its own way.
        if (FExecuting && FFrameLocals) [[likely]]
            return callNestedPlain(args, needResult, only);
        return callGeneral(args, needResult, only);
    }

    bool Executing() const { return FExecuting; }
    bool IsFunc() const { return FIsFunc; }
    TvpScript *Prog() const { return FProgram; }

    int SaveLocalVariables();
    // Restores a saved set; with argument expressions, var-parameter results reach them after
    // the restore.
    void RestoreLocalVariables(int stackIndex, bool skipVarParams, TvpItemList *stepArgs);

    // The locals of a routine kept aside while a nested call of it runs. A small routine
    // without var parameters keeps them in the caller's frame; others use the routine's stack.
    class LocalsFrame {
    public:
        static constexpr int kInline = 6;
        LocalsFrame() = default;
        LocalsFrame(const LocalsFrame &) = delete;
        LocalsFrame &operator=(const LocalsFrame &) = delete;
        ~LocalsFrame()
        {
            for (int i = 0; i < FCount; ++i)
                value(i)->~TvpValue();
        }

    private:
        friend class TvpProcVariable;
        TvpValue *value(int i) { return reinterpret_cast<TvpValue *>(FStorage) + i; }
        int FCount = -1;
        int FStackIndex = -1;
        bool FRestored = false;
        // Every saved local is a plain stored value (no text variable among them).
        bool FPlain = false;
        TvpCustomVariable *FVars[kInline];
        alignas(TvpValue) unsigned char FStorage[kInline * sizeof(TvpValue)];
    };
    void SaveLocals(LocalsFrame &frame);
    void RestoreLocals(LocalsFrame &frame, bool skipVarParams, TvpItemList *stepArgs);

    bool FIsFunc;
    TvpScript *FProgram;
    bool FExecuting = false;

private:
    struct Saved {
        TvpCustomVariable *var;
        TvpValue value;
    };
    const std::vector<TvpCustomVariable *> &locals();
    void saveLocalsOther(LocalsFrame &frame);
    void saveFrame(LocalsFrame &frame);
    void restoreFrame(LocalsFrame &frame, bool skipVarParams, TvpItemList *stepArgs);
    // Nested: a call while the routine runs already, whose locals the caller keeps aside and
    // puts back at once (so the result may leave the Result variable rather than be copied).
    template <bool Nested>
    TvpValue run();
    template <bool Nested>
    TvpValue resultValue();
    // A nested call of a routine whose locals fit a frame of plain values.
    TvpValue callNestedPlain(TvpItemList *args, bool needResult, TvpExpression *only);
    TvpValue callGeneral(TvpItemList *args, bool needResult, TvpExpression *only);
    // The arguments' values to the parameters.
    void passArguments(TvpItemList *args, TvpExpression *only);
    // The saved sets one after another; FSetStarts holds where each set begins.
    std::vector<Saved> FVarsStack;
    std::vector<size_t> FSetStarts;
    bool FHasVarParams = false;
    // No var parameter, no text variable and few enough locals: a nested call keeps them
    // in the caller's frame and moves them back as they are.
    bool FFrameLocals = false;
    // What the Result variable holds after Empty is assigned to it (fixed by its type).
    TvpValue FResultInit;
    bool FResultInitKnown = false;
    std::vector<TvpCustomVariable *> FLocals;
    quint64 FLocalsVersion = ~quint64(0);
};

} // namespace tarmin::script
