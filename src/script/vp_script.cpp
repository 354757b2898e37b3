#include "script/vp_script.h"

#include "script/vp_errors.h"
#include "script/vp_grammar.h"
#include "script/vp_host.h"
#include "script/vp_ilbuilder.h"
#include "script/vp_ilparser.h"
#include "script/vp_messages.h"
#include "script/vp_stmt.h"
#include "script/vp_tools.h"
#include "script/vp_xml.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace tarmin::script {

namespace {
TvpObject g_rttiOwner;
// The order of QString::compare ignoring case, decided here while both names are ASCII: the
// general comparison folds every character through the Unicode tables, which took a tenth of
// a compile in the name table's searches.
int compareNames(QStringView a, QStringView b)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    const qsizetype n = std::min(a.size(), b.size());
    const QChar *p = a.constData(), *q = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = p[i].unicode(), y = q[i].unicode();
        // Names of one table share long beginnings ("Tqnv..."): equal units settle a step
        // whatever their case or kind.
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.compare(b, Qt::CaseInsensitive);
        if (lower(x) != lower(y))
            return int(lower(x)) - int(lower(y));
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// A tier the program keeps out of its scripts until they reach for one of its names.
struct DeferredTier {
    const TvpDeferredModules *modules;
    // Whether the tier was brought into the process: scripts made after that add it at once.
    bool loaded = false;
    // Its names in the order of their ASCII letters ignoring case, kept as the program gave
    // them: making a string of each and sorting those took a thirtieth of the start of a small
    // script.
    std::vector<const char *> names;
};
std::vector<DeferredTier> g_tiers;

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

bool deferredNameLess(const char *a, const char *b)
{
    for (; *a && asciiLower(*a) == asciiLower(*b); ++a, ++b) {
    }
    return static_cast<unsigned char>(asciiLower(*a)) < static_cast<unsigned char>(asciiLower(*b));
}

// The order of deferredNameLess between a listed name and a name of ASCII letters: negative,
// zero or positive as the listed name sorts before, equals or sorts after it.
int compareDeferred(const char *listed, QStringView name)
{
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(asciiLower(listed[i]));
        const auto y = static_cast<unsigned char>(asciiLower(char(name[i].unicode())));
        if (x != y)
            return int(x) - int(y);
    }
    return listed[n] == 0 ? 0 : 1;
}

bool listsName(const std::vector<const char *> &names, QStringView name, bool ascii)
{
    if (!ascii) [[unlikely]] {
        // Letters beyond ASCII may still fold to a listed name's.
        return std::any_of(names.begin(), names.end(), [&](const char *listed) {
            return name.compare(QLatin1String(listed), Qt::CaseInsensitive) == 0;
        });
    }
    const auto at = std::lower_bound(names.begin(), names.end(), name,
                                     [](const char *listed, QStringView n) { return compareDeferred(listed, n) < 0; });
    return at != names.end() && compareDeferred(*at, name) == 0;
}

// One more than the last tier from `from` on that publishes the name; 0 when none does.
size_t deferredTierOf(QStringView name, size_t from)
{
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 0x80 && c.unicode() != 0; });
    for (size_t t = g_tiers.size(); t-- > from;) {
        if (listsName(g_tiers[t].names, name, ascii))
            return t + 1;
    }
    return 0;
}

// A tier is brought in with every tier before it, so the ones loaded are the first ones.
size_t tiersLoaded()
{
    size_t n = 0;
    while (n < g_tiers.size() && g_tiers[n].loaded)
        ++n;
    return n;
}

} // namespace

void vpDeferRTTIModules(const TvpDeferredModules *tiers, size_t count)
{
    g_tiers.clear();
    if (!tiers)
        return;
    // A script keeps the number of its tiers in a byte.
    count = std::min<size_t>(count, std::numeric_limits<uint8_t>::max());
    for (size_t t = 0; t < count; ++t) {
        DeferredTier tier{&tiers[t], false, {tiers[t].names, tiers[t].names + tiers[t].nameCount}};
        // A list kept in order where it is written needs only the check.
        if (!std::is_sorted(tier.names.begin(), tier.names.end(), deferredNameLess))
            std::sort(tier.names.begin(), tier.names.end(), deferredNameLess);
        g_tiers.push_back(std::move(tier));
    }
}

TvpObject *const TvpScript::RTTIOwner = &g_rttiOwner;

TvpScript::TvpScript(TvpScript *owner) : FStatement(nullptr)
{
    Q_UNUSED(owner);
    FStatement = new TvpStatement(this, QString(), QString());
}

TvpScript::~TvpScript()
{
    SetOnRunLine(nullptr);
    Clear();
    ClearRTTI();
    delete FStatement;
    // Whatever is left (items of other owners) goes with the script.
    std::vector<Entry> items;
    items.swap(FItems);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete it->object;
}

void TvpScript::callRunLineHook(const QString &unitName, const QString &sourcePos)
{
    for (TvpScript *s = this; s; s = s->FParent) {
        if (s->FOnRunLine) {
            s->FOnRunLine(this, unitName, sourcePos);
            return;
        }
    }
}

void TvpScript::SetOnRunLine(TvpRunLineEvent hook)
{
    const bool had = bool(FOnRunLine);
    FOnRunLine = std::move(hook);
    const bool has = bool(FOnRunLine);
    if (has != had)
        sRunLineHooks.fetch_add(has ? 1 : -1, std::memory_order_relaxed);
}

// ---- name table ----

size_t TvpScript::lowerBound(QStringView name) const
{
    size_t lo = 0, hi = FItems.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (compareNames(FItems[mid].name, name) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

void TvpScript::Add(const QString &name, TvpObject *item)
{
    // The entries the tiers left out make of this name are older than the one added now.
    const bool deferring = FTiersMade != FTiersEnd;
    if (deferring) [[unlikely]] {
        if (const size_t tier = deferredTierOf(name, FTiersMade))
            addDeferredModules(tier);
    }
    const size_t at = lowerBound(name);
    auto *v = dynamic_cast<TvpCustomVariable *>(item);
    insertEntry(at, Entry{name, item, deferring, 0, v != nullptr, FNextSerial++});
    if (v)
        v->FAddedBy = FAddedBy;
    tableChanged();
}

void TvpScript::insertEntry(size_t at, Entry &&entry)
{
    // The entries after the place move up as bytes: a name is relocatable, and moving each of
    // them on its own (a move assignment apiece) was a fifth of making a report's table.
    static_assert(QTypeInfo<QString>::isRelocatable);
    FItems.emplace_back();
    Entry *items = FItems.data();
    const size_t last = FItems.size() - 1;
    // The empty entry just made at the end holds nothing to free; its bytes are overwritten.
    std::memmove(static_cast<void *>(items + at + 1), static_cast<const void *>(items + at), (last - at) * sizeof(Entry));
    new (items + at) Entry(std::move(entry));
}

void TvpScript::tableChanged()
{
    static std::atomic<quint64> versions{0};
    FTableVersion = versions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TvpScript::Remove(TvpObject *item)
{
    for (size_t i = 0; i < FItems.size(); ++i) {
        if (FItems[i].object == item) {
            FItems.erase(FItems.begin() + ptrdiff_t(i));
            tableChanged();
            return;
        }
    }
}

TvpCustomVariable *TvpScript::findAsOf(QStringView name) const
{
    // Of one name the newest entry comes first.
    for (size_t at = lowerBound(name); at < FItems.size() && compareNames(FItems[at].name, name) == 0; ++at) {
        if (FItems[at].serial < FAsOf)
            return declared(FItems[at].variable());
    }
    return nullptr;
}

TvpCustomVariable *TvpScript::FindLocal(QStringView name) const
{
    if (FAsOf != kNow) [[unlikely]]
        return findAsOf(name);
    size_t at = lowerBound(name);
    bool found = at < FItems.size() && compareNames(FItems[at].name, name) == 0;
    // Until the tiers left out are in, an entry found may be one they would hide, and a name
    // missed may be one of theirs.
    if (FTiersMade != FTiersEnd) [[unlikely]] {
        const size_t tier = found ? FItems[at].deferredTier : deferredTierOf(name, FTiersMade);
        if (tier > FTiersMade) {
            const_cast<TvpScript *>(this)->addDeferredModules(tier);
            at = lowerBound(name);
            found = at < FItems.size() && compareNames(FItems[at].name, name) == 0;
        }
    }
    return found ? declared(FItems[at].variable()) : nullptr;
}

TvpCustomVariable *TvpScript::Find(TvpNameCache &cache) const
{
    if (cache.script == this && cache.version == FTableVersion)
        return cache.found;
    // A name found only further up the chain is looked up each time: the chain and the
    // tables on it may change without this table knowing.
    TvpCustomVariable *local = FindLocal(cache.name);
    if (!local)
        return Find(cache.name);
    cache.script = this;
    cache.version = FTableVersion;
    cache.found = local;
    return local;
}

TvpCustomVariable *TvpScript::Find(QStringView name) const
{
    if (FAsOf != kNow) [[unlikely]]
        return findAsOf(name);
    const TvpScript *s = this;
    for (int depth = 0; s && depth < 10000; ++depth) {
        if (TvpCustomVariable *v = s->FindLocal(name))
            return v;
        s = s->FParent;
    }
    return nullptr;
}

TvpClassVariable *TvpScript::FindClass(const QString &name) const
{
    TvpCustomVariable *v = Find(name);
    return v && v->FItemKind == TvpCustomVariable::ikClass ? static_cast<TvpClassVariable *>(v) : nullptr;
}

void TvpScript::clearStatementsAndLines()
{
    FLastStatement = nullptr;
    FStatement->Clear();
    FUnitLines.clear();
    FCodeLines = nullptr;
}

// An entry's object is a variable or else, most often, a module: the kind of object is asked
// only of the few that are no variable (a class check of every entry took a third of freeing a
// script).
bool TvpScript::isModule(const Entry &e) { return !e.isVariable && dynamic_cast<TvpRTTIModule *>(e.object) != nullptr; }

void TvpScript::Clear()
{
    // The list of what goes is sized once, before the statements go: growing it step by step
    // among the freed statements made the allocator merge its free chunks at every step. What
    // stays is moved up in place: a second table as large as the host names was the largest
    // block a small report's start made.
    std::vector<TvpObject *> drop;
    drop.reserve(FItems.size());
    clearStatementsAndLines();
    size_t kept = 0;
    for (Entry &e : FItems) {
        TvpCustomVariable *v = e.variable();
        if (isModule(e) || (v && v->FAddedBy == RTTIOwner)) {
            if (&FItems[kept] != &e)
                FItems[kept] = std::move(e);
            ++kept;
        } else {
            drop.push_back(e.object);
        }
    }
    FItems.erase(FItems.begin() + qsizetype(kept), FItems.end());
    tableChanged();
    for (auto it = drop.rbegin(); it != drop.rend(); ++it)
        delete *it;
    FErrorMsg.clear();
    FErrorPos.clear();
    FErrorUnit.clear();
}

void TvpScript::RemoveItems(TvpObject *owner)
{
    if (owner == RTTIOwner && FTiersMade != FTiersEnd)
        addDeferredModules(FTiersEnd);
    for (size_t i = FItems.size(); i-- > 0;) {
        TvpCustomVariable *v = FItems[i].variable();
        if (v && v->FAddedBy == owner) {
            FItems.erase(FItems.begin() + ptrdiff_t(i));
            tableChanged();
            delete v;
        }
    }
}

void TvpScript::ClearItems(TvpObject *owner)
{
    clearStatementsAndLines();
    RemoveItems(owner);
}

TvpValue TvpScript::GetVariables(const QString &name) const
{
    TvpCustomVariable *v = Find(name);
    return v ? v->GetValue() : TvpValue::null();
}

void TvpScript::SetVariables(const QString &name, const TvpValue &value)
{
    if (TvpCustomVariable *v = Find(name))
        v->SetValue(value);
    else
        AddVariable(name, QStringLiteral("Variant"), value);
}

TvpValue TvpScript::GetVariables(TvpNameCache &cache) const
{
    TvpCustomVariable *v = Find(cache);
    return v ? v->GetValue() : TvpValue::null();
}

void TvpScript::SetVariables(TvpNameCache &cache, const TvpValue &value)
{
    if (TvpCustomVariable *v = Find(cache))
        v->SetValue(value);
    else
        AddVariable(cache.name, QStringLiteral("Variant"), value);
}

QString TvpScript::ProgName() const
{
    if (FProgRunning && FProgRunning != this)
        return FProgRunning->ProgName();
    if (FProgName.isEmpty() && FRoutineName)
        return *FRoutineName;
    return FProgName;
}

void TvpScript::SetProgName(const QString &name)
{
    if (FProgRunning && FProgRunning != this)
        FProgRunning->SetProgName(name);
    else
        FProgName = name;
}

QString TvpScript::LastSourcePos() const { return FLastStatement ? FLastStatement->FSourcePos : QString(); }

QStringList &TvpScript::Lines()
{
    if (FHasText) {
        FLines = FText.chopped(2).split(QStringLiteral("\r\n"));
        FText.clear();
        FHasText = false;
    }
    return FLines;
}

void TvpScript::SetLines(const QStringList &lines)
{
    FLines = lines;
    FText.clear();
    FHasText = false;
}

void TvpScript::SetText(const QString &text)
{
    FLines.clear();
    FText = text + QLatin1String("\r\n");
    FHasText = true;
}

QString TvpScript::LinesText() const
{
    if (FHasText)
        return FText;
    QString text;
    for (const QString &line : FLines) {
        text += line;
        text += QLatin1String("\r\n");
    }
    return text;
}

// ---- running ----

bool TvpScript::translate(QIODevice *ilOut)
{
    FErrorMsg.clear();
    FErrorPos.clear();
    FErrorUnit.clear();
    TvpILContext context;
    context.ExtendedCharset = FExtendedCharset;
    context.IncludePath = FIncludePath;
    if (FOnGetUnit)
        context.OnGetUnit = [this](const QString &unitName, QString &unitText) { FOnGetUnit(this, unitName, unitText); };
    TvpILParser parser(context);
    parser.SelectLanguage(FSyntaxType);
    const QString text = LinesText();
    const bool made = parser.MakeILScript(text);
    FErrorMsg = context.ErrorMsg;
    FErrorPos = context.ErrorPos;
    FErrorUnit = context.ErrorUnit;
    if (made && FErrorMsg.isEmpty()) {
        if (ilOut) {
            parser.ILScript()->SaveToStream(*ilOut);
        } else {
            TvpILBuilder builder(this);
            builder.FNeedDeclareVars = parser.NeedDeclareVars();
            builder.FLangName = parser.LangName();
            builder.FGrammarTypes = parser.Grammar() ? parser.Grammar()->Types() : nullptr;
            builder.FSourceText = text;
            builder.ParseILScript(parser.ILScript()->Root());
        }
    }
    if (FErrorMsg.isEmpty()) {
        FErrorPos.clear();
        return true;
    }
    return false;
}

bool TvpScript::Compile() { return translate(nullptr); }

bool TvpScript::GetILCode(QIODevice &stream) { return translate(&stream); }

bool TvpScript::SetILCode(QIODevice &stream)
{
    FErrorMsg.clear();
    FErrorPos.clear();
    FErrorUnit.clear();
    const std::shared_ptr<const TvpGrammar> grammar = TvpGrammar::ForLanguage(FSyntaxType);
    TvpXMLDocument il;
    il.LoadFromStream(stream);
    TvpILBuilder builder(this);
    builder.FLangName = FSyntaxType;
    builder.FNeedDeclareVars = grammar->DeclareVars();
    builder.FGrammarTypes = grammar->Types();
    builder.ParseILScript(il.Root());
    if (FErrorMsg.isEmpty()) {
        FErrorPos.clear();
        return true;
    }
    return false;
}

bool TvpScript::Run()
{
    if (!Compile())
        return false;
    Execute();
    return true;
}

void TvpScript::Execute()
{
    FExitCalled = FTerminated = FBreakCalled = FContinueCalled = false;
    FIsRunning = true;
    FMainProg = true;
    try {
        FStatement->Execute();
    } catch (...) {
        FExitCalled = FTerminated = FBreakCalled = FContinueCalled = false;
        FIsRunning = false;
        throw;
    }
    FExitCalled = FTerminated = FBreakCalled = FContinueCalled = false;
    FIsRunning = false;
}

void TvpScript::Terminate()
{
    FExitCalled = true;
    FTerminated = true;
    for (const Entry &e : FItems) {
        TvpCustomVariable *v = e.variable();
        if (v && v->FItemKind == TvpCustomVariable::ikProc)
            static_cast<TvpProcVariable *>(v)->FProgram->Terminate();
    }
}

QStringList TvpScript::RoutineNames() const
{
    QStringList names;
    for (const Entry &e : FItems) {
        const TvpCustomVariable *v = e.variable();
        if (v && v->FItemKind == TvpCustomVariable::ikProc && !e.name.isEmpty())
            names << e.name;
    }
    return names;
}

static TvpProcVariable *asRoutine(TvpCustomVariable *v)
{
    return v && v->FItemKind == TvpCustomVariable::ikProc ? static_cast<TvpProcVariable *>(v) : nullptr;
}

static TvpValue callRoutine(TvpProcVariable *proc, TvpValue *params, bool writeBack)
{
    if (!proc)
        return TvpValue::null();
    int count = 0;
    if (params && params->isArray()) {
        if (params->dimCount() != 1)
            throw Exception(STooManyParams());
        count = params->highBound(1) + 1;
        if (count > proc->ParamCount())
            throw Exception(STooManyParams());
    }
    const bool executing = proc->FExecuting;
    const int saved = executing ? proc->SaveLocalVariables() : -1;
    TvpValue result;
    try {
        for (int i = 0; i < count; ++i)
            if (i >= params->lowBound(1))
                proc->GetParam(i)->SetValue(params->element(&i, 1));
        result = proc->GetValue();
        if (writeBack) {
            for (int i = 0; i < count; ++i)
                if (i >= params->lowBound(1))
                    params->elementRef(&i, 1) = proc->GetParam(i)->FValue;
        }
    } catch (...) {
        if (executing)
            proc->RestoreLocalVariables(saved, true, nullptr);
        throw;
    }
    if (executing)
        proc->RestoreLocalVariables(saved, true, nullptr);
    return result;
}

TvpValue TvpScript::CallFunction(const QString &name, const TvpValue &params, bool sGlobal)
{
    TvpValue copy = params;
    return callRoutine(asRoutine(sGlobal ? Find(name) : FindLocal(name)), &copy, false);
}

TvpValue TvpScript::CallFunction1(const QString &name, TvpValue &params, bool sGlobal)
{
    return callRoutine(asRoutine(sGlobal ? Find(name) : FindLocal(name)), &params, true);
}

TvpValue TvpScript::CallFunction2(TvpProcVariable *func, const TvpValue &params)
{
    TvpValue copy = params;
    return callRoutine(func, &copy, false);
}

TvpValue TvpScript::Evaluate(const QString &expression)
{
    FEvaluteRiseError = false;
    TvpValue result = TvpValue::null();
    TvpScript *context = FProgRunning ? FProgRunning : this;
    auto child = std::make_unique<TvpScript>(nullptr);
    if (!context->FRTTIAdded)
        child->AddRTTI();
    child->FParent = context;
    child->FOnGetVarValue = context->FOnGetVarValue;
    TvpRunLineEvent savedRunLine = FOnRunLine;
    SetOnRunLine(nullptr);
    try {
        child->FSyntaxType = FSyntaxType;
        QString text;
        if (FSyntaxType.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0)
            text = QStringLiteral("function vpEvaluateFUNC: Variant; begin Result := ") + expression + QStringLiteral(" end; begin end.");
        else if (FSyntaxType.compare(QLatin1String("C++Script"), Qt::CaseInsensitive) == 0)
            text = QStringLiteral("Variant vpEvaluateFUNC() { return ") + expression + QStringLiteral("; } {}");
        else if (FSyntaxType.compare(QLatin1String("BasicScript"), Qt::CaseInsensitive) == 0)
            text = QStringLiteral("function vpEvaluateFUNC\r\nreturn ") + expression + QStringLiteral("\r\nend function");
        else if (FSyntaxType.compare(QLatin1String("JScript"), Qt::CaseInsensitive) == 0)
            text = QStringLiteral("function vpEvaluateFUNC() { return (") + expression + QStringLiteral("); }");
        child->SetText(text);
        if (child->Compile()) {
            TvpCustomVariable *f = child->FindLocal(QStringLiteral("vpEvaluateFUNC"));
            result = f ? f->GetValue() : TvpValue::null();
        } else {
            result = TvpValue(child->FErrorMsg);
            FEvaluteRiseError = true;
        }
    } catch (...) {
        SetOnRunLine(savedRunLine);
        throw;
    }
    SetOnRunLine(savedRunLine);
    return result;
}

void TvpScript::AddCodeLine(const QString &unitName, const QString &pos)
{
    const QStringView text(pos);
    const qsizetype colon = SourcePosColon(text);
    bool ok = false;
    const int line = (colon < 0 ? text : text.first(colon)).toInt(&ok);
    if (!ok)
        return;
    // Statements are made unit by unit and line by line: the unit's lines are found once for a
    // run of them, and each line goes in at their end.
    if (!FCodeLines || unitName != FCodeLinesUnit) {
        FCodeLines = &FUnitLines[unitName.toUpper()];
        FCodeLinesUnit = unitName;
    }
    FCodeLines->insert(FCodeLines->end(), line);
}

bool TvpScript::IsExecutableLine(int lineN, const QString &unitName) const
{
    auto it = FUnitLines.find(unitName.toUpper());
    return it != FUnitLines.end() && it->second.count(lineN) > 0;
}

// ---- registration ----

// A class registered again gives its entry; a name taken by another kind of item gives nil.
static TvpClassVariable *knownClass(const TvpScript *script, const QString &className, bool &taken)
{
    TvpCustomVariable *found = script->Find(className);
    taken = found != nullptr;
    return found && found->FItemKind == TvpCustomVariable::ikClass ? static_cast<TvpClassVariable *>(found) : nullptr;
}

TvpClassVariable *TvpScript::AddClass(const ClassInfo &classRef, const QString &ancestor)
{
    bool taken = false;
    if (TvpClassVariable *known = knownClass(this, classRef.name, taken); taken)
        return known;
    auto *cls = new TvpClassVariable(&classRef, ancestor);
    cls->FProgram = this;
    if (TvpClassVariable *base = FindClass(ancestor))
        cls->FDefProperty = base->DefProperty();
    Add(classRef.name, cls);
    return cls;
}

void TvpScript::AddObject(const QString &name, Object *obj)
{
    AddObject(name, obj ? obj->className() : QStringLiteral("TObject"), handleOf(obj));
}

void TvpScript::AddComponent(Component *form)
{
    if (!form)
        return;
    TvpClassVariable *cls = FindClass(form->className());
    if (!cls) {
        QString ancestor;
        for (const ClassInfo *c = form->classInfo().ancestor; c && ancestor.isEmpty(); c = c->ancestor)
            for (const char *kind : {"TForm", "TDataModule", "TFrame"})
                if (c->name == QLatin1String(kind))
                    ancestor = c->name;
        if (ancestor.isEmpty())
            return;
        cls = AddClass(form->classInfo(), ancestor);
        if (!cls)
            return;
    }
    for (int i = 0; i < form->componentCount(); ++i) {
        const Component *c = form->component(i);
        if (!c->name().isEmpty())
            cls->AddComponent(c->name(), c->className());
    }
    AddObject(form->name(), form);
}

TvpClassVariable *TvpScript::AddClass(const QString &className, const QString &ancestor)
{
    bool taken = false;
    if (TvpClassVariable *known = knownClass(this, className, taken); taken)
        return known;
    auto *cls = new TvpClassVariable(className, ancestor);
    cls->FProgram = this;
    if (TvpClassVariable *base = FindClass(ancestor))
        cls->FDefProperty = base->DefProperty();
    Add(className, cls);
    return cls;
}

void TvpScript::AddConst(const QString &name, const QString &typ, const TvpValue &value)
{
    if (Find(name))
        return;
    auto *v = new TvpVariable(name, VarTypeOfTypeName(typ, this), typ);
    v->SetValue(value);
    v->FIsReadOnly = true;
    Add(name, v);
}

static QStringList commaNames(const QString &names)
{
    QStringList out;
    QString cur;
    bool quoted = false;
    // Runs of plain characters are taken whole: one character at a time, the names of a
    // module's enumerations cost more than the entries made of them.
    const qsizetype n = names.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = names.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (!quoted && (c == QLatin1Char(',') || c.unicode() <= ' ')) {
            if (!cur.isEmpty())
                out << cur;
            cur.clear();
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < n && names.at(end) != QLatin1Char('"') && (quoted || (names.at(end) != QLatin1Char(',') && names.at(end).unicode() > ' ')))
            ++end;
        if (cur.isEmpty())
            cur = names.sliced(i, end - i);
        else
            cur += QStringView(names).sliced(i, end - i);
        i = end;
    }
    if (!cur.isEmpty())
        out << cur;
    return out;
}

void TvpScript::AddEnum(const QString &typ, const QString &names)
{
    Add(typ, new TvpVariable(typ, fvtEnum, typ));
    int value = 0;
    for (const QString &n : commaNames(names)) {
        auto *v = new TvpVariable(n.trimmed(), fvtEnum, typ);
        v->FValue = TvpValue(value++);
        v->FIsReadOnly = true;
        Add(n.trimmed(), v);
    }
}

void TvpScript::AddEnumSet(const QString &typ, const QString &names)
{
    Add(typ, new TvpVariable(typ, fvtEnum, typ));
    int64_t value = 1;
    for (const QString &n : commaNames(names)) {
        auto *v = new TvpVariable(n.trimmed(), fvtEnum, typ);
        v->FValue = TvpValue(int(value));
        value <<= 1;
        v->FIsReadOnly = true;
        Add(n.trimmed(), v);
    }
}

TvpMethodHelper *TvpScript::AddMethod(const QString &syntax, TvpCallMethodNewEvent callEvent, const QString &category,
                                      const QString &description)
{
    // Made at once, the declaration would see the entries there are now.
    auto *m = FBindsLazily ? TvpMethodHelper::Declared(syntax, this, FNextSerial) : new TvpMethodHelper(syntax, this);
    m->FOnCallNew = std::move(callEvent);
    m->FCategory = category;
    m->FDescription = description.isEmpty() ? m->Name() : description;
    Add(m->Name(), m);
    return m;
}

void TvpScript::AddObject(const QString &name, const QString &className, int32_t handle)
{
    AddVariable(name, className, TvpValue(int(handle)));
}

void TvpScript::AddVariable(const QString &name, const QString &typ, const TvpValue &value)
{
    if (Find(name))
        return;
    const TvpVarType t = VarTypeOfTypeName(typ, this);
    TvpVariable *v = (t == fvtString || t == fvtChar) ? new TvpStringVariable(name, t, typ) : new TvpVariable(name, t, typ);
    v->SetValue(value);
    v->FOnGetVarValue = FOnGetVarValue;
    Add(name, v);
}

void TvpScript::AddType(const QString &typeName, TvpVarType parentType)
{
    if (Find(typeName))
        return;
    Add(typeName, new TvpTypeVariable(typeName, parentType, typeName));
}

void TvpScript::AddRTTI()
{
    if (FRTTIAdded)
        return;
    const std::vector<TvpRTTIModuleFactory> &modules = RTTIModuleClasses();
    // A script inside another sees the other's table while its modules are made: it takes
    // every module at once, as the table it would see later may have changed.
    const size_t firstLeftOut = FParent ? g_tiers.size() : tiersLoaded();
    const size_t eager =
        firstLeftOut < g_tiers.size() ? std::min(g_tiers[firstLeftOut].modules->firstModule, modules.size()) : modules.size();
    TvpObject *savedOwner = FAddedBy;
    FAddedBy = RTTIOwner;
    // Every entry is then the modules' own, and none goes before the script does: a class's
    // members made late find the types its binding saw.
    FBindsLazily = FItems.empty() && !FParent;
    try {
        for (size_t i = 0; i < eager; ++i)
            Add(QString(), modules[i](this));
    } catch (...) {
        FBindsLazily = false;
        FAddedBy = savedOwner;
        throw;
    }
    FBindsLazily = false;
    FAddedBy = nullptr;
    FRTTIAdded = true;
    if (firstLeftOut < g_tiers.size()) {
        FTiersMade = uint8_t(firstLeftOut);
        FTiersEnd = uint8_t(g_tiers.size());
        for (Entry &e : FItems)
            e.later = false;
        markDeferredNames();
        for (size_t t = firstLeftOut; t < g_tiers.size(); ++t) {
            if (g_tiers[t].modules->deferring)
                g_tiers[t].modules->deferring();
        }
    }
}

void TvpScript::markDeferredNames()
{
    for (Entry &e : FItems)
        e.deferredTier = uint8_t(deferredTierOf(e.name, FTiersMade));
}

void TvpScript::addDeferredModules(size_t tiersEnd)
{
    const size_t from = FTiersMade, end = FTiersEnd;
    tiersEnd = std::min(tiersEnd, end);
    if (from >= tiersEnd)
        return;
    // While the tiers are made the table is the one of a script that never left them out.
    FTiersMade = FTiersEnd = uint8_t(tiersEnd);
    for (size_t t = from; t < tiersEnd; ++t) {
        if (!g_tiers[t].loaded) {
            g_tiers[t].loaded = true;
            if (g_tiers[t].modules->load)
                g_tiers[t].modules->load();
        }
    }
    // The modules are made on the table as it stood when the ones before them were added; what
    // came after is set aside and merged back in as newer than their entries.
    std::vector<Entry> earlier, later;
    earlier.reserve(FItems.size());
    for (Entry &e : FItems)
        (e.later ? later : earlier).push_back(std::move(e));
    FItems.swap(earlier);
    TvpScript *parent = std::exchange(FParent, nullptr);
    TvpObject *owner = std::exchange(FAddedBy, RTTIOwner);
    auto restore = [&] {
        std::vector<Entry> merged;
        merged.reserve(FItems.size() + later.size());
        std::merge(std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()),
                   std::make_move_iterator(FItems.begin()), std::make_move_iterator(FItems.end()), std::back_inserter(merged),
                   [](const Entry &a, const Entry &b) { return compareNames(a.name, b.name) < 0; });
        FItems.swap(merged);
        FParent = parent;
        FAddedBy = owner;
        FTiersEnd = uint8_t(end);
        // The entries just made may bear names a tier still left out publishes too.
        if (FTiersMade != FTiersEnd)
            markDeferredNames();
    };
    try {
        const std::vector<TvpRTTIModuleFactory> &modules = RTTIModuleClasses();
        const size_t first = g_tiers[from].modules->firstModule;
        const size_t last = tiersEnd < g_tiers.size() ? g_tiers[tiersEnd].modules->firstModule : modules.size();
        for (size_t i = first; i < std::min(last, modules.size()); ++i)
            Add(QString(), modules[i](this));
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TvpScript::ClearRTTI()
{
    // Modules never made have nothing to take out.
    FTiersMade = FTiersEnd = 0;
    std::vector<Entry> keep;
    std::vector<TvpObject *> modules, items;
    for (const Entry &e : FItems) {
        TvpCustomVariable *v = e.variable();
        if (isModule(e))
            modules.push_back(e.object);
        else if (v && v->FAddedBy == RTTIOwner)
            items.push_back(e.object);
        else
            keep.push_back(e);
    }
    FItems.swap(keep);
    tableChanged();
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        delete *it;
    for (TvpObject *m : modules)
        delete m;
    FRTTIAdded = false;
}

} // namespace tarmin::script
