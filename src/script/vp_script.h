#pragma once
#include "script/vp_helpers.h"
#include "script/vp_items.h"

#include <QIODevice>
#include <QStringList>
#include <atomic>
#include <limits>
#include <map>
#include <set>

namespace tarmin::script {

class TvpStatement;
class TvpScript;
class TvpXMLDocument;

// What a name was found as in one script's own table, kept by a caller that asks for the same
// name again and again (the report's Self for every object it prints).
struct TvpNameCache {
    explicit TvpNameCache(QString name) : name(std::move(name)) {}
    const QString name;
    const TvpScript *script = nullptr;
    quint64 version = 0;
    TvpCustomVariable *found = nullptr;
};

using TvpGetUnitEvent = std::function<void(TvpScript *sender, const QString &unitName, QString &unitText)>;
using TvpRunLineEvent = std::function<void(TvpScript *sender, const QString &unitName, const QString &sourcePos)>;

// A binding module: publishes host names into one script (made by AddRTTI).
class TvpRTTIModule : public TvpObject {
public:
    explicit TvpRTTIModule(TvpScript *script) : FScript(script) {}
    TvpScript *FScript;
};

using TvpRTTIModuleFactory = TvpRTTIModule *(*)(TvpScript *script);
// The process-wide ordered list of binding modules; entry 0 registers the built-in names.
std::vector<TvpRTTIModuleFactory> &RTTIModuleClasses();

// A program that keeps the modules of a tier out of its scripts until one of them reaches for a
// name the tier publishes (or lists the whole table): a command-line run that never reads an ini
// file, makes a list or draws does without registering those modules or loading the window
// system. The table a script sees is the one it would have had with every module added at AddRTTI.
struct TvpDeferredModules {
    // The tier is the modules from this one up to the next tier's first (the last tier: to the end).
    size_t firstModule;
    // Every name the tier's modules put in a script's table (any order, any case).
    const char *const *names;
    size_t nameCount;
    // Called once (when set), before the tier's first module is made: brings its modules into
    // RTTIModuleClasses() after those of the tiers before it. It does not return when it fails.
    void (*load)();
    // Called (when set) whenever a script leaves the tier out: the program keeps what its modules
    // would have taken at that moment, such as the handles of the objects they publish.
    void (*deferring)();
};
// The tiers in the order of their modules; a tier is made with every tier before it, as its
// modules may build on theirs. nullptr or none: every module is added at AddRTTI (the default).
void vpDeferRTTIModules(const TvpDeferredModules *tiers, size_t count = 1);

// One compiled program with its name table: compiles its Lines, runs them, calls its routines
// by name, evaluates expressions and takes the host's registrations.
class TvpScript {
public:
    explicit TvpScript(TvpScript *owner = nullptr);
    TvpScript(const TvpScript &) = delete;
    TvpScript &operator=(const TvpScript &) = delete;
    virtual ~TvpScript();

    // Name table.
    void Add(const QString &name, TvpObject *item);
    void Remove(TvpObject *item);
    int Count() const { return int(wholeTable().size()); }
    TvpObject *GetItem(int index) const
    {
        const Entry &e = wholeTable()[size_t(index)];
        declared(e.variable());
        return e.object;
    }
    const QString &GetItemName(int index) const { return wholeTable()[size_t(index)].name; }
    TvpCustomVariable *Find(QStringView name) const;
    TvpCustomVariable *FindLocal(QStringView name) const;
    TvpCustomVariable *Find(const QString &name) const { return Find(QStringView(name)); }
    TvpCustomVariable *FindLocal(const QString &name) const { return FindLocal(QStringView(name)); }
    // Find(cache.name), without a search while this script's table is the one the cache saw
    // the name in.
    TvpCustomVariable *Find(TvpNameCache &cache) const;
    TvpClassVariable *FindClass(const QString &name) const;
    // Changes whenever an entry is added or removed, to a number no other table of the process
    // had: a table freed and another made at its address never look alike.
    quint64 TableVersion() const { return FTableVersion; }

    void Clear();
    void RemoveItems(TvpObject *owner);
    void ClearItems(TvpObject *owner);
    TvpValue GetVariables(const QString &name) const;
    void SetVariables(const QString &name, const TvpValue &value);
    TvpValue GetVariables(TvpNameCache &cache) const;
    void SetVariables(TvpNameCache &cache, const TvpValue &value);
    QString ProgName() const;
    void SetProgName(const QString &name);

    // Compiling and running.
    bool Compile();
    bool GetILCode(QIODevice &stream);
    bool SetILCode(QIODevice &stream);
    bool Run();
    void Execute();
    void Terminate();
    TvpValue CallFunction(const QString &name, const TvpValue &params, bool sGlobal);
    TvpValue CallFunction1(const QString &name, TvpValue &params, bool sGlobal);
    TvpValue CallFunction2(TvpProcVariable *func, const TvpValue &params);
    // The names of the routines this script's own table holds (its compiled procedures and
    // functions), for a message about a routine that a caller names and the script lacks.
    QStringList RoutineNames() const;
    TvpValue Evaluate(const QString &expression);
    void AddCodeLine(const QString &unitName, const QString &pos);
    bool IsExecutableLine(int lineN, const QString &unitName) const;
    // Calls the line hook of the nearest script up the chain that has one. While no script
    // has a hook the walk up the chain is skipped: it runs before every statement.
    void NotifyRunLine(const QString &unitName, const QString &sourcePos)
    {
        if (sRunLineHooks.load(std::memory_order_relaxed) != 0) [[unlikely]]
            callRunLineHook(unitName, sourcePos);
    }

    // Registration.
    virtual TvpClassVariable *AddClass(const QString &className, const QString &ancestor);
    virtual void AddConst(const QString &name, const QString &typ, const TvpValue &value);
    virtual void AddEnum(const QString &typ, const QString &names);
    virtual void AddEnumSet(const QString &typ, const QString &names);
    virtual TvpMethodHelper *AddMethod(const QString &syntax, TvpCallMethodNewEvent callEvent,
                                       const QString &category = QString(), const QString &description = QString());
    virtual void AddObject(const QString &name, const QString &className, int32_t handle);
    // A host class with its description (published properties become members).
    TvpClassVariable *AddClass(const ClassInfo &classRef, const QString &ancestor);
    // A host object under its class name; nil gives a variable of type TObject holding 0.
    void AddObject(const QString &name, Object *obj);
    // A form, data module or frame: its class (when new) with the components it owns as
    // members, and the object under its name. Other components are ignored.
    virtual void AddComponent(Component *form);
    void AddForm(Component *form) { AddComponent(form); }
    virtual void AddVariable(const QString &name, const QString &typ, const TvpValue &value);
    virtual void AddType(const QString &typeName, TvpVarType parentType);
    void AddRTTI();
    void ClearRTTI();
    // Whether the modules of AddRTTI are being made on an empty table of a script on its own:
    // the members of a class bound now may then be made when it is first looked into, their
    // types found as the table had them at this moment (see TvpTableAsOf).
    bool BindsLazily() const { return FBindsLazily; }
    // Orders the entries by when they were added: the next entry added gets this one.
    quint32 NextSerial() const { return FNextSerial; }

    TvpStatement *Statement() const { return FStatement; }
    QStringList &Lines();
    void SetLines(const QStringList &lines);
    // The lines as one text, taken apart at each CR LF. It is kept whole until Lines is asked
    // for: a compile reads the text, and taking a large script apart only to join it again cost
    // a fortieth of its compile.
    void SetText(const QString &text);
    // The whole text of Lines, each line ended by CR LF.
    QString LinesText() const;

    TvpObject *FAddedBy = nullptr;
    bool FBreakCalled = false;
    bool FContinueCalled = false;
    bool FExitCalled = false;
    QString FErrorMsg;
    QString FErrorPos;
    QString FErrorUnit;
    bool FExtendedCharset = false;
    bool FIsRunning = false;
    QStringList FMacros;
    bool FMainProg = false;
    TvpGetUnitEvent FOnGetILUnit;
    TvpGetUnitEvent FOnGetUnit;
    const TvpRunLineEvent &OnRunLine() const { return FOnRunLine; }
    void SetOnRunLine(TvpRunLineEvent hook);
    TvpGetVariableValueEvent FOnGetVarValue;
    TvpScript *FParent = nullptr;
    TvpScript *FProgRunning = nullptr;
    bool FRTTIAdded = false;
    QString FSyntaxType = QStringLiteral("PascalScript");
    bool FTerminated = false;
    QStringList FIncludePath{QString()};
    bool FUseClassLateBinding = false;
    bool FEvaluteRiseError = false;
    bool FClearLocalVars = false;
    // The statement being executed (its position is the last source position).
    const TvpStatement *FLastStatement = nullptr;
    QString LastSourcePos() const;
    QString FProgName;
    // The name of the routine this script belongs to while it runs (set without copying).
    const QString *FRoutineName = nullptr;

    // The marker for items made by the binding modules.
    static TvpObject *const RTTIOwner;

private:
    friend class TvpTableAsOf;
    TvpRunLineEvent FOnRunLine;
    // How many scripts of the process have a line hook set.
    static inline std::atomic<int> sRunLineHooks{0};
    // The walk up the chain, out of line: a statement's own code then keeps no registers for it.
    [[gnu::noinline]] void callRunLineHook(const QString &unitName, const QString &sourcePos);
    struct Entry {
        QString name;
        TvpObject *object;
        // Whether the entry came after the modules of AddRTTI while a tier was left out, and one
        // more than the last tier left out that publishes the name too (0: none).
        bool later = false;
        uint8_t deferredTier = 0;
        // Whether the object is a variable, not a binding module: a lookup needs no cast, and
        // the flag lies in the entry's padding where a second pointer made every entry a fifth
        // larger.
        bool isVariable = false;
        quint32 serial = 0;
        TvpCustomVariable *variable() const { return isVariable ? static_cast<TvpCustomVariable *>(object) : nullptr; }
    };
    size_t lowerBound(QStringView name) const;
    // The entry's variable as a compile may use it: a host function's declaration read.
    static TvpCustomVariable *declared(TvpCustomVariable *v)
    {
        if (v && v->FDeclarationPending) [[unlikely]]
            static_cast<TvpMethodHelper *>(v)->MakeDeclaration();
        return v;
    }
    static bool isModule(const Entry &e);
    void insertEntry(size_t at, Entry &&entry);
    const std::vector<Entry> &wholeTable() const
    {
        if (FTiersMade != FTiersEnd) [[unlikely]]
            const_cast<TvpScript *>(this)->addDeferredModules(FTiersEnd);
        return FItems;
    }
    // Makes the tiers left out up to (not including) the tier of this number.
    void addDeferredModules(size_t tiersEnd);
    void markDeferredNames();
    void tableChanged();
    bool translate(QIODevice *ilOut);
    void clearStatementsAndLines();

    // While set (not kNow), names are found in this table alone and among the entries added
    // before the one of this serial.
    static constexpr quint32 kNow = std::numeric_limits<quint32>::max();
    TvpCustomVariable *findAsOf(QStringView name) const;

    std::vector<Entry> FItems;
    quint64 FTableVersion = 0;
    quint32 FNextSerial = 0;
    quint32 FAsOf = kNow;
    bool FBindsLazily = false;
    // The tiers from FTiersMade up to FTiersEnd are left out of the table (none when equal).
    uint8_t FTiersMade = 0;
    uint8_t FTiersEnd = 0;
    QStringList FLines;
    // The text SetText was given, every line ended by CR LF, while FLines is not yet made of it.
    QString FText;
    bool FHasText = false;
    TvpStatement *FStatement;
    std::map<QString, std::set<int>> FUnitLines;
    // The lines of the unit AddCodeLine added to last (null when none).
    std::set<int> *FCodeLines = nullptr;
    QString FCodeLinesUnit;
};

// While one lives, the script's names are found as its own table had them when the entry of
// that serial was about to be added: the types of members made late are the ones they would
// have had when their class was bound.
class TvpTableAsOf {
public:
    TvpTableAsOf(TvpScript *script, quint32 serial) : FScript(script), FWas(std::exchange(script->FAsOf, serial)) {}
    ~TvpTableAsOf() { FScript->FAsOf = FWas; }
    TvpTableAsOf(const TvpTableAsOf &) = delete;
    TvpTableAsOf &operator=(const TvpTableAsOf &) = delete;

private:
    TvpScript *FScript;
    quint32 FWas;
};

// The limit of nested script routine calls; deeper calls raise a script error.
constexpr int kMaxScriptCallDepth = 1000;

} // namespace tarmin::script
