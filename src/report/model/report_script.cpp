// The report's published properties, its script (registration, compile, the functions it adds)
// and the script events.
#include "common/exception.h"
#include "common/namematch.h"
#include "report/model/reflect.h"
#include "report/base/utils.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "script/vp_binding.h"
#include "script/vp_host.h"

namespace tarmin::report {

using script::TvpCall;
using script::TvpValue;

namespace {

const QStringList kAggregates{QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX"),
                              QStringLiteral("COUNT")};


// How a script error names the object whose event ran.
constexpr const char *kRunFor = "run for ";

// "clScrError" is a format with two %s.
QString scriptErrorText(const QString &Position, const QString &Message)
{
    QString text = ResourceText("clScrError");
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    if (first >= 0)
        text.replace(first, 2, Position);
    const qsizetype second = text.indexOf(QLatin1String("%s"), first < 0 ? 0 : first + Position.size());
    if (second >= 0)
        text.replace(second, 2, Message);
    return text;
}

// The aggregate call's name, when the whole text is one call "NAME(...)".
QString aggregateName(const QString &Text, QString &Inside)
{
    const qsizetype open = Text.indexOf(QLatin1Char('('));
    if (open <= 0 || !Text.endsWith(QLatin1Char(')')))
        return QString();
    const QString name = Text.left(open).trimmed().toUpper();
    if (!kAggregates.contains(name))
        return QString();
    // The first parenthesis must close at the very end.
    qsizetype end = open, start = open;
    ExtractBracketed(Text, QStringLiteral("("), QStringLiteral(")"), Inside, end, start);
    return end == Text.size() - 1 ? name : QString();
}

// A macro function's argument as written; an argument left out holds its declared default,
// which is no text.
QString macroArgument(const TvpCall &Call, int Index)
{
    if (Index >= Call.argCount())
        return QString();
    const TvpValue v = Call.arg(Index);
    return v.isString() ? v.toString().trimmed() : QString();
}

} // namespace

const ClassInfo &TqnvReport::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvReport, TqnvComponent>("TqnvReport", [](PropertyTable<TqnvReport> &t) {
        t.string("Version", &TqnvReport::Version, &TqnvReport::SetVersion);
        t.string("ParentReport", &TqnvReport::ParentReport, &TqnvReport::SetParentReport, QString());
        // Templates name the data set by DataSetName; a DataSet attribute is read all the same.
        t.reference("DataSet", "TqnvDataSet", &TqnvReport::DataSet, &TqnvReport::SetDataSet).storedWhen([](const TqnvReport *) {
            return false;
        });
        t.string("DataSetName", &TqnvReport::DataSetName, &TqnvReport::SetDataSetName, QString());
        t.boolean("DotMatrixReport", &TqnvReport::DotMatrixReport, &TqnvReport::SetDotMatrixReport, false);
        t.owned("EngineOptions", "TqnvEngineOptions", &TqnvReport::EngineOptions);
        t.string("IniFile", &TqnvReport::IniFile, &TqnvReport::SetIniFile, QStringLiteral("\\Software\\Quillon"));
        t.boolean("OldStyleProgress", &TqnvReport::OldStyleProgress, &TqnvReport::SetOldStyleProgress, false);
        t.owned("PreviewOptions", "TqnvPreviewOptions", &TqnvReport::PreviewOptions);
        t.owned("PrintOptions", "TqnvPrintOptions", &TqnvReport::PrintOptions);
        t.owned("ReportOptions", "TqnvReportOptions", &TqnvReport::ReportOptions);
        t.string("ScriptLanguage", &TqnvReport::ScriptLanguage, &TqnvReport::SetScriptLanguage, QStringLiteral("PascalScript"));
        t.owned("ScriptText", "TStrings", &TqnvReport::ScriptText);
        t.boolean("ShowProgress", &TqnvReport::ShowProgress, &TqnvReport::SetShowProgress, true);
        t.boolean("StoreInDFM", &TqnvReport::StoreInDFM, &TqnvReport::SetStoreInDFM, true);
        t.string("OnReportPrint", &TqnvReport::OnReportPrint, &TqnvReport::SetOnReportPrint, QString());
        t.string("OnRunDialogs", &TqnvReport::OnRunDialogs, &TqnvReport::SetOnRunDialogs, QString());
        t.string("OnStartReport", &TqnvReport::OnStartReport, &TqnvReport::SetOnStartReport, QString());
        t.string("OnStopReport", &TqnvReport::OnStopReport, &TqnvReport::SetOnStopReport, QString());
    });
    return info;
}
const ClassInfo &TqnvReport::classInfo() const { return staticClassInfo(); }

// ---- script

bool TqnvReport::aggregateCall(const QString &Expression, QVariant &Value)
{
    QString inside;
    const QString name = aggregateName(Expression.trimmed(), inside);
    if (name.isEmpty())
        return false;
    const QStringList args = SplitArguments(inside);
    const bool count = name == QLatin1String("COUNT");
    // A call with the wrong number of arguments is left to the compiler, which refuses it.
    if (args.size() > (count ? 2 : 3) || (!count && args.value(0).trimmed().isEmpty()))
        return false;
    const QString expr = count ? QString() : args.value(0);
    const QString bandText = args.value(count ? 0 : 1);
    const QString flagsText = args.value(count ? 1 : 2);
    // Aggregate expressions are cached without a procedure prefix.
    FScript->SetProgName(QString());
    TqnvComponent *band = nullptr;
    if (!bandText.isEmpty()) {
        band = FindObject(bandText);
        if (!band) {
            const QVariant v = Calc(bandText);
            band = v.canConvert<Object *>() ? dynamic_cast<TqnvComponent *>(v.value<Object *>()) : FindObject(v.toString());
        }
    }
    const int flags = flagsText.isEmpty() ? 0 : Calc(flagsText).toInt();
    Value = FAggregates->GetValue(FCurrentBand.get(), FAggregates->CurrentVColumn, name, expr, band, flags);
    return true;
}

void TqnvReport::registerScriptObjects(TqnvReport *Active)
{
    FScript->AddObject(QStringLiteral("Report"), Active);
    if (const auto &engineObjects = CurrentReportRunner().RegisterScriptObjects)
        engineObjects(*Active, *FScript);
}

void TqnvReport::bindScriptFunctions()
{
    script::vpBindFunctions(
        FScript.get(), QString(),
        {{"function Get(Name: String): Variant", [this](const TvpCall &c) { return script::vpFromVariant(scriptGet(c.strArg(0))); }},
         {"procedure Set(Name: String; Value: Variant)",
          [this](const TvpCall &c) { FVariables->SetVariables(c.strArg(0), script::vpToVariant(c.arg(1))); }},
         // A macro function: its arguments arrive as their source text, so only the branch chosen is
         // evaluated and `IIF(x = 0, 0, y / x)` guards the division. A failure in what is
         // evaluated reaches the caller: an empty value without a word would hide it.
         {"macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", [this](const TvpCall &c) {
              const bool yes = Calc(macroArgument(c, 0), true).toBool();
              return script::vpFromVariant(Calc(macroArgument(c, yes ? 1 : 2), true));
          }}});
    for (const QString &fn : kAggregates) {
        const bool count = fn == QLatin1String("COUNT");
        const QString declaration = count ? QStringLiteral("macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant")
                                          : QStringLiteral("macrofunction %1(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant").arg(fn);
        // The call is put back into text so that a script's call and an expression's are one.
        script::vpBindFunction(FScript.get(), declaration, [this, fn, count](const TvpCall &c) {
            QStringList args;
            for (int i = 0; i < (count ? 2 : 3); ++i)
                args << macroArgument(c, i);
            QVariant value;
            aggregateCall(fn + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'), value);
            return script::vpFromVariant(value);
        });
    }
}

bool TqnvReport::PrepareScript(TqnvReport *ActiveReport)
{
    TqnvReport *active = ActiveReport ? ActiveReport : this;
    if (!FSaveParentScriptSet) {
        FSaveParentScript = FScript->FParent;
        FSaveParentScriptSet = true;
    }
    if (TqnvReport *parent = FParentReportObject.get()) {
        if (!parent->FSaveParentScriptSet) {
            parent->FSaveParentScript = FSaveParentScript;
            parent->FSaveParentScriptSet = true;
            parent->FScript->FParent = FSaveParentScript;
        }
        parent->OnUserFunction = OnUserFunction;
        if (!parent->PrepareScript(active)) {
            AddError(scriptErrorText(QStringLiteral("Parent report: ") + FParentReport + QStringLiteral(" Line: ") + parent->FScript->FErrorPos,
                                     parent->FScript->FErrorMsg));
            return false;
        }
        FScript->FParent = parent->FScript.get();
    }
    FExpressionCache->Clear();
    FExpressionCache->ScriptLanguage = FScriptLanguage;
    FScript->ClearItems(&FScriptOwner);
    FScript->FMainProg = true;
    FScript->FAddedBy = &FScriptOwner;
    struct Done {
        script::TvpScript *s;
        ~Done() { s->FAddedBy = nullptr; }
    } done{FScript.get()};

    for (TqnvComponent *c : AllObjects()) {
        TqnvComponent *object = c;
        if (active != this)
            if (TqnvComponent *same = active->FindObject(c->name()))
                object = same;
        object->SetComponentState(object->ComponentState() & ~csQnvDesigning);
        {
            // A parent template prepared for a child lends the child its script while the child's
            // object starts, so the object sees the script it is about to be registered in.
            struct Lend {
                TqnvReport &to;
                script::TvpScript *saved;
                ~Lend() { to.FLentScript = saved; }
            } lend{*active, active->FLentScript};
            if (active != this)
                active->FLentScript = FScript.get();
            object->BeforeStartReport();
        }
        if (!c->IsAncestor() && !c->name().isEmpty()) {
            if (!FScript->FindClass(object->className()))
                FScript->AddClass(object->classInfo(), object->classInfo().ancestor ? object->classInfo().ancestor->name : QString());
            FScript->AddObject(c->name(), object);
        }
    }
    if (!FScript->FindClass(active->className()))
        FScript->AddClass(active->classInfo(), QStringLiteral("TComponent"));
    registerScriptObjects(active);
    FScript->AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), TvpValue::null());
    FScript->AddVariable(QStringLiteral("Self"), QStringLiteral("TqnvView"), script::vpObjectValue(nullptr));

    bindScriptFunctions();

    if (TqnvQV2Events *hook = QV2Events(); hook && hook->OnPrepareScript)
        hook->OnPrepareScript(this);

    FScript->SetLines(FScriptText->strings());
    FScript->FSyntaxType = FScriptLanguage;
    FIsScriptObjectsAdded = FScript->Compile();
    if (!FIsScriptObjectsAdded)
        AddError(ScriptErrorText(FScript->FErrorPos, FScript->FErrorMsg));
    return FIsScriptObjectsAdded;
}

QString TqnvReport::ScriptErrorText(const QString &Position, const QString &Message, const QString &Context) const
{
    // The position is "line:column" within the script.
    const int scriptLine = Position.section(QLatin1Char(':'), 0, 0).toInt();
    QString at = Position;
    if (const QString routine = ScriptRoutineAt(FScriptText->strings(), FScriptLanguage, scriptLine); !routine.isEmpty())
        at += QStringLiteral(" in ") + routine;
    if (!Context.isEmpty())
        at += QStringLiteral(", ") + Context;
    QString text = scriptErrorText(at, Message);
    if (const TqnvTemplatePlaces *lines = places())
        if (const int line = lines->ScriptLine(scriptLine); line > 0)
            text = QStringLiteral("line %1: ").arg(line) + text;
    return text;
}

QVariant TqnvReport::scriptGet(const QString &Name)
{
    QVariant value;
    if (LookupValue(Name, value))
        return value;
    QString inside;
    if (!aggregateName(Name.trimmed(), inside).isEmpty())
        return Calc(Name, true);
    if (TqnvQV2Events *hook = QV2Events(); hook && hook->OnGetScriptValue)
        return hook->OnGetScriptValue(Name);
    if (FEngineOptions->IgnoreExprError)
        return Name;
    AddError(ResourceText("clUnknownVar") + QLatin1Char(' ') + QuotedText(Name));
    return NullValue();
}

void TqnvReport::AddFunction(const QString &Declaration, const QString &Category, const QString &Description)
{
    script::vpBindFunction(
        FScript.get(), Declaration,
        [this](const TvpCall &c) {
            if (!OnUserFunction)
                return TvpValue::null();
            QVariantList args;
            for (int i = 0; i < c.argCount(); ++i)
                args << script::vpToVariant(c.arg(i));
            return script::vpFromVariant(OnUserFunction(c.name(), args));
        },
        Category, Description);
}

namespace {

// An event of a report object: a text property whose name starts "On" and a capital, holding the
// name of the script routine that runs.
bool isEventProperty(const PropInfo &Prop)
{
    return Prop.kind == PropKind::String && Prop.name.size() > 2 && Prop.name.startsWith(QLatin1String("On")) && Prop.name.at(2).isUpper();
}

} // namespace

QStringList TqnvReport::EventsNamingNoRoutine() const
{
    const script::TvpScript *script = FScript.get();
    if (!FIsScriptObjectsAdded || !script)
        return {};
    // The routines an event may call, up the chain of scripts as the call looks for them.
    QStringList routines;
    for (const script::TvpScript *s = script; s; s = s->FParent)
        routines += s->RoutineNames();
    QStringList lines;
    const auto check = [&](const TqnvComponent *Object) {
        for (const PropInfo *p : Object->classInfo().allProperties()) {
            if (!isEventProperty(*p) || !p->get)
                continue;
            const QString routine = p->get(Object).toString().trimmed();
            if (routine.isEmpty())
                continue;
            const script::TvpCustomVariable *found = script->Find(routine);
            if (found && found->FItemKind == script::TvpCustomVariable::ikProc)
                continue;
            QString problem = QStringLiteral("the script has no procedure %1").arg(routine);
            if (const QString near = NearestName(routine, routines); !near.isEmpty())
                problem += QStringLiteral("; did you mean %1?").arg(near);
            const QString place = Object == this && name().isEmpty() ? QStringLiteral("the report (TqnvReport)") : ObjectPlace(Object);
            lines << QStringLiteral("%1 %2=\"%3\": %4 (the event runs nothing)").arg(place, p->name, routine, problem);
        }
    };
    check(this);
    for (const TqnvComponent *c : AllObjects())
        check(c);
    return lines;
}

void TqnvReport::DoNotifyEvent(TqnvComponent *Object, const QString &EventName, bool RunAlways)
{
    if (EventName.isEmpty() || !(FPreparing || RunAlways))
        return;
    TvpValue params = TvpValue::array({{0, 0}});
    const int i = 0;
    params.elementRef(&i, 1) = script::vpObjectValue(Object);
    try {
        FScript->CallFunction(EventName, params, true);
    } catch (const Exception &e) {
        throw Exception(eventErrorText(Object, EventName, e), e.className());
    }
    runQueuedAfterEvent();
}

void TqnvReport::DoParamEvent(const QString &EventName, QVariantList &Params, bool RunAlways)
{
    if (EventName.isEmpty() || !(FPreparing || RunAlways))
        return;
    TvpValue params = TvpValue::array({{0, int(Params.size()) - 1}});
    for (int i = 0; i < Params.size(); ++i)
        params.elementRef(&i, 1) = script::vpFromVariant(Params[i]);
    try {
        FScript->CallFunction1(EventName, params, true);
    } catch (const Exception &e) {
        throw Exception(eventErrorText(nullptr, EventName, e), e.className());
    }
    for (int i = 0; i < Params.size(); ++i)
        Params[i] = script::vpToVariant(params.element(&i, 1));
    runQueuedAfterEvent();
}

// An event's routine that raised: the error names the statement that raised it (a call of
// another routine, when the error came from there), the routine and the object whose event ran.
QString TqnvReport::eventErrorText(const TqnvComponent *Object, const QString &EventName, const Exception &Error) const
{
    const script::TvpCustomVariable *routine = FScript->Find(EventName);
    const auto *proc = routine && routine->FItemKind == script::TvpCustomVariable::ikProc
                           ? static_cast<const script::TvpProcVariable *>(routine)
                           : nullptr;
    const QString position = proc && proc->Prog() ? proc->Prog()->FErrorPos : QString();
    // An event called from within another one already names its place.
    if (position.isEmpty() || Error.message().contains(QLatin1String(kRunFor)))
        return Error.message();
    QString runFor;
    if (Object) {
        runFor = QLatin1String(kRunFor) + Object->name();
        if (const int line = ObjectLine(*Object); line > 0)
            runFor += QStringLiteral(" (line %1)").arg(line);
    }
    return ScriptErrorText(position, Error.message(), runFor);
}

void TqnvReport::runQueuedAfterEvent()
{
    // An event run outside a preparation (a click in the preview) queued what its script
    // asked for; nothing else would run it until the next preparation, which it might undo.
    if (!IsReportActionRunning())
        RunDelayedCommands();
}

void TqnvReport::DoBeforePrint(TqnvReportComponent *Object)
{
    if (OnBeforePrint)
        OnBeforePrint(Object);
    DoNotifyEvent(Object, Object->OnBeforePrint());
}

void TqnvReport::DoAfterPrint(TqnvReportComponent *Object)
{
    if (OnAfterPrint)
        OnAfterPrint(Object);
    DoNotifyEvent(Object, Object->OnAfterPrint());
}

} // namespace tarmin::report
