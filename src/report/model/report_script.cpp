// The report's published properties, its script (registration, compile, the functions it adds)
// and the script events.
#include "common/exception.h"
#include "report/model/reflect.h"
#include "report/base/utils.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "script/vp_host.h"

namespace tarmin::report {

using script::TvpClassVariable;
using script::TvpValue;

namespace {

const QStringList kAggregates{QStringLiteral("SUM"), QStringLiteral("AVG"), QStringLiteral("MIN"), QStringLiteral("MAX"),
                              QStringLiteral("COUNT")};

QString res(const char *name) { return GlobalResources().Get(QLatin1String(name)); }

// "clScrError" is a format with two %s.
QString scriptErrorText(const QString &Position, const QString &Message)
{
    QString text = res("clScrError");
    const qsizetype first = text.indexOf(QLatin1String("%s"));
    if (first >= 0)
        text.replace(first, 2, Position);
    const qsizetype second = text.indexOf(QLatin1String("%s"), first < 0 ? 0 : first + Position.size());
    if (second >= 0)
        text.replace(second, 2, Message);
    return text;
}

TvpValue param(const TvpValue &params, int index)
{
    if (!params.isArray() || index < params.lowBound(1) || index > params.highBound(1))
        return TvpValue::null();
    const int i = index;
    return params.element(&i, 1);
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

} // namespace

const ClassInfo &TqnvReport::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvReport, TqnvComponent>("TqnvReport", [](PropertyTable<TqnvReport> &t) {
        t.string("Version", &TqnvReport::Version, &TqnvReport::SetVersion);
        t.string("ParentReport", &TqnvReport::ParentReport, &TqnvReport::SetParentReport, QString());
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
    FScript->AddVariable(QStringLiteral("Self"), QStringLiteral("TqnvView"), TvpValue::dispatch(0));

    FScript->AddMethod(QStringLiteral("function Get(Name: String): Variant"),
                       script::TvpCallMethodEvent([this](int32_t, TvpClassVariable *, const QString &, TvpValue &params) {
                           return script::vpFromVariant(scriptGet(param(params, 0).toString()));
                       }));
    FScript->AddMethod(QStringLiteral("procedure Set(Name: String; Value: Variant)"),
                       script::TvpCallMethodEvent([this](int32_t, TvpClassVariable *, const QString &, TvpValue &params) {
                           FVariables->SetVariables(param(params, 0).toString(), script::vpToVariant(param(params, 1)));
                           return TvpValue();
                       }));
    // The interpreter passes arguments evaluated: a condition given as text is evaluated here.
    FScript->AddMethod(QStringLiteral("function IIF(Expr: Variant; TrueValue, FalseValue: Variant): Variant"),
                       script::TvpCallMethodEvent([this](int32_t, TvpClassVariable *, const QString &, TvpValue &params) {
                           try {
                               const TvpValue cond = param(params, 0);
                               const bool yes = cond.isString() ? Calc(cond.toString(), true).toBool() : cond.toBool();
                               return param(params, yes ? 1 : 2);
                           } catch (const Exception &) {
                               return TvpValue();
                           }
                       }));
    for (const QString &fn : kAggregates) {
        const QString decl = fn == QLatin1String("COUNT")
                                 ? QStringLiteral("function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant")
                                 : QStringLiteral("function %1(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant").arg(fn);
        FScript->AddMethod(decl, script::TvpCallMethodEvent([this, fn](int32_t, TvpClassVariable *, const QString &, TvpValue &params) {
                               const bool count = fn == QLatin1String("COUNT");
                               QStringList args;
                               for (int i = 0; i < (count ? 2 : 3); ++i) {
                                   const TvpValue v = param(params, i);
                                   args << (v.isNull() || v.isEmpty() ? QString() : v.toString());
                               }
                               QVariant value;
                               aggregateCall(fn + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')'), value);
                               return script::vpFromVariant(value);
                           }));
    }

    if (TqnvQV2Events *hook = QV2Events(); hook && hook->OnPrepareScript)
        hook->OnPrepareScript(this);

    FScript->SetLines(FScriptText->strings());
    FScript->FSyntaxType = FScriptLanguage;
    FIsScriptObjectsAdded = FScript->Compile();
    if (!FIsScriptObjectsAdded)
        AddError(scriptErrorText(FScript->FErrorPos, FScript->FErrorMsg));
    return FIsScriptObjectsAdded;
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
    AddError(res("clUnknownVar") + QLatin1Char(' ') + Name);
    return NullValue();
}

void TqnvReport::AddFunction(const QString &Declaration, const QString &Category, const QString &Description)
{
    FScript->AddMethod(Declaration,
                       script::TvpCallMethodEvent([this](int32_t, TvpClassVariable *, const QString &name, TvpValue &params) {
                           if (!OnUserFunction)
                               return TvpValue::null();
                           QVariantList args;
                           if (params.isArray())
                               for (int i = params.lowBound(1); i <= params.highBound(1); ++i)
                                   args << script::vpToVariant(params.element(&i, 1));
                           return script::vpFromVariant(OnUserFunction(name, args));
                       }),
                       Category, Description);
}

void TqnvReport::DoNotifyEvent(TqnvComponent *Object, const QString &EventName, bool RunAlways)
{
    if (EventName.isEmpty() || !(FPreparing || RunAlways))
        return;
    TvpValue params = TvpValue::array({{0, 0}});
    const int i = 0;
    params.elementRef(&i, 1) = TvpValue::dispatch(handleOf(Object));
    FScript->CallFunction(EventName, params, true);
    runQueuedAfterEvent();
}

void TqnvReport::DoParamEvent(const QString &EventName, QVariantList &Params, bool RunAlways)
{
    if (EventName.isEmpty() || !(FPreparing || RunAlways))
        return;
    TvpValue params = TvpValue::array({{0, int(Params.size()) - 1}});
    for (int i = 0; i < Params.size(); ++i)
        params.elementRef(&i, 1) = script::vpFromVariant(Params[i]);
    FScript->CallFunction1(EventName, params, true);
    for (int i = 0; i < Params.size(); ++i)
        Params[i] = script::vpToVariant(params.element(&i, 1));
    runQueuedAfterEvent();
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
