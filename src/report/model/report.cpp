/*
 * Carries a report through loading and saving its template, inheriting from a parent template, and
 * giving values to names and expressions. A load unpacks the stream, reads the component tree,
 * puts the program's own settings back and then checks the password. Naming a parent reads that
 * template into the same report and keeps a copy of it, so that a later save can write just the
 * differences. An expression is tried as a plain name, then as an aggregate, and last as a script
 * function compiled and cached. Loads asked for while a report action runs are queued as commands.
 */
#include "report/model/report.h"

#include "report/model/datalinkprotocols.h"
#include "report/base/utils.h"

#include "common/boundedread.h"
#include "common/exception.h"
#include "common/namematch.h"
#include "common/valuekinds.h"
#include "report/model/reflect.h"
#include "report/model/registry.h"
#include "report/base/resources.h"
#include "report/model/serializer.h"
#include "report/base/xml.h"
#include "report/model/aggregates.h"
#include "report/model/reportui.h"
#include "report/model/band.h"
#include "report/model/pages.h"
#include "report/base/papersizes.h"
#include "script/vp_host.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "common/savefile.h"
#include "common/scopedvalue.h"
#include <unordered_map>
#include <utility>

namespace tarmin::report {

using script::TvpCustomVariable;
using script::TvpScript;
using script::TvpValue;

namespace {

// Deeper chains of parent templates than this are refused: real templates inherit once or twice.
constexpr int kMaxParentDepth = 16;
constexpr int kPasswordShift = 10;
// LookupValue switches on the position in this list, Date being 0 and TableColumn 10. Moving or
// inserting a name here means renumbering the cases there.
const QStringList kSystemVariables{QStringLiteral("Date"),       QStringLiteral("Time"),        QStringLiteral("Page"),
                                   QStringLiteral("Page#"),      QStringLiteral("TotalPages"),  QStringLiteral("TotalPages#"),
                                   QStringLiteral("Line"),       QStringLiteral("Line#"),       QStringLiteral("CopyName#"),
                                   QStringLiteral("TableRow"),   QStringLiteral("TableColumn")};
const QStringList kDefaultScript{QStringLiteral("begin"), QString(), QStringLiteral("end.")};
// TqnvReport::Calc recognises a division by zero by comparing the error text with this one,
// character for character, so it has to equal the message the failed expression brings.
const QString kZeroDivide = QStringLiteral("Floating point division by zero");

// The advice for an expression that failed with a field written as in a text,
// Ship."Weight" * 2: inside a calculation a field stands between angle brackets. Empty when
// every field reference of the expression has its brackets.
QString fieldWithoutBrackets(const QString &Expression)
{
    // The look-behind keeps a match from starting after an opening bracket, a quote, a dot or in
    // the middle of a word, and the look-ahead refuses one followed by a closing bracket. In
    // Ship."Weight" * 2 the capture is Ship."Weight"; in <Ship."Weight"> * 2 there is none.
    static const QRegularExpression bare(QStringLiteral("(?<![<\\w.\"'])(\\w+\\.\"[^\"]*\")(?!>)"),
                                         QRegularExpression::UseUnicodePropertiesOption);
    const QString trimmed = Expression.trimmed();
    const QRegularExpressionMatch match = bare.match(trimmed);
    // A field alone is read as a field; only one within a calculation needs the brackets.
    if (!match.hasMatch() || match.captured(1) == trimmed)
        return QString();
    return QStringLiteral("; inside a calculation write a field between angle brackets: <%1>").arg(QuotedText(match.captured(1)));
}

// The class is looked up by name at each call, so as long as no TqnvDataPage is registered no
// component counts as a data page.
bool isDataPage(const TqnvComponent *c)
{
    const ClassInfo *cls = FindClass(QStringLiteral("TqnvDataPage"));
    return cls && c->inheritsFrom(*cls);
}

} // namespace

TqnvQV2Events *QV2Events() { return ReportEnvironment::current().find<TqnvQV2Events>(); }

std::recursive_mutex &TemplateLock()
{
    // Made at the first call and shared by the whole process. Being recursive, it can be taken
    // again by a thread that holds it already, as a load does for the whole of its read.
    static std::recursive_mutex lock;
    return lock;
}

// Each UTF-16 unit is lowered by 10, so abc (97, 98, 99) becomes WXY (87, 88, 89). The cast wraps
// units below 10 round to the top of the range, and the addition in UnscramblePassword wraps them
// back, so the pair gives back the same text for every input. writeTemplate and LoadFromStream
// have to use the two under matching conditions.
QString ScramblePassword(const QString &Password)
{
    QString out = Password;
    for (QChar &c : out)
        c = QChar(char16_t(c.unicode() - kPasswordShift));
    return out;
}

QString UnscramblePassword(const QString &Stored)
{
    QString out = Stored;
    for (QChar &c : out)
        c = QChar(char16_t(c.unicode() + kPasswordShift));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Expression cache

TqnvExpressionCache::TqnvExpressionCache(TvpScript *MainScript) : FScript(std::make_unique<TvpScript>()), FMainScript(MainScript)
{
    FScript->FExtendedCharset = true;
}

TqnvExpressionCache::~TqnvExpressionCache() = default;

// The table's entries point at functions compiled into FScript, so both go together: a table kept
// beyond its script would hand out pointers to functions of the old one.
void TqnvExpressionCache::Clear()
{
    FExpressions.clear();
    FScript = std::make_unique<TvpScript>();
    FScript->FExtendedCharset = true;
    FCompiled = 0;
}

void TqnvExpressionCache::SetCaseSensitive(bool Value)
{
    if (Value == FCaseSensitive)
        return;
    FCaseSensitive = Value;
    // Only the table is emptied. The script with the functions compiled so far stays, and so does
    // the count of compilations; an expression used again is compiled into a new function.
    FExpressions.clear();
}

TvpCustomVariable *TqnvExpressionCache::compile(const QString &Expression, QString &Error)
{
    // The number is the script's present item count: with 5 items in it, the new function is
    // called qv3f5.
    const QString name = QStringLiteral("qv3f") + QString::number(FScript->Count());
    QString text;
    // The expression becomes the body of a function without parameters in the report's script
    // language. In PascalScript, 1 + 2 gives: function qv3f5: Variant; begin Result := 1 + 2 end;
    // begin end. For a language that matches none of the four the text stays empty, which is the
    // sign tested below.
    if (SameText(ScriptLanguage, QLatin1String("PascalScript")))
        text = QStringLiteral("function ") + name + QStringLiteral(": Variant; begin Result := ") + Expression + QStringLiteral(" end; begin end.");
    else if (SameText(ScriptLanguage, QLatin1String("C++Script")))
        text = QStringLiteral("Variant ") + name + QStringLiteral("() { return ") + Expression + QStringLiteral("; } {}");
    else if (SameText(ScriptLanguage, QLatin1String("JScript")))
        text = QStringLiteral("function ") + name + QStringLiteral("() { return ") + Expression + QStringLiteral("; }");
    else if (SameText(ScriptLanguage, QLatin1String("BasicScript")))
        text = QStringLiteral("function ") + name + QStringLiteral("\r\nreturn ") + Expression + QStringLiteral("\r\nend function");
    const QString prefix = ResourceText("clExprError") + QStringLiteral(" '") + QuotedText(Expression) + QStringLiteral("': ");
    if (text.isEmpty()) {
        // A language the cache cannot write functions in: never evaluated.
        Error = prefix + QStringLiteral("Language '%1' not found").arg(ScriptLanguage);
        return nullptr;
    }
    FScript->FSyntaxType = ScriptLanguage;
    FScript->SetText(text);
    const bool ok = FScript->Compile();
    TvpCustomVariable *func = FScript->FindLocal(name);
    if (!ok || !func) {
        // A failed compilation may still have entered the function in the script. It is taken out
        // before it is deleted, so that the script keeps no pointer to it and no later search by
        // name finds a half-made function.
        if (func) {
            FScript->Remove(func);
            delete func;
        }
        Error = prefix + FScript->FErrorMsg;
        return nullptr;
    }
    ++FCompiled;
    return func;
}

// Compiles an expression at its first use and calls the kept function from then on. A compile
// error gives a null Value and caches nothing, so the next call tries again. An exception while
// running gives false as well, but leaves the function cached and Value as the caller passed it
// in.
bool TqnvExpressionCache::Calc(const QString &Expression, QString &Error, QVariant &Value, TvpScript *Script)
{
    Error.clear();
    QString key = keyOf(Expression);
    // While the main script is running, the name of its current program part goes in front of the
    // key. The same expression text asked for in two of them thus gets two functions, rather than
    // the second reusing what was compiled for the first.
    if (FMainScript && FMainScript->FProgRunning)
        key = FMainScript->ProgName() + QLatin1Char('.') + key;
    // Set anew on every call, before compiling as well as before running, because the script to
    // work under comes from the caller.
    FScript->FParent = Script;
    TvpCustomVariable *func = nullptr;
    if (auto it = FExpressions.find(key); it != FExpressions.end()) {
        func = it->second;
    } else {
        func = compile(Expression, Error);
        if (!func) {
            Value = NullValue();
            return false;
        }
        FExpressions.emplace(key, func);
    }
    try {
        // A count rather than a flag, since an expression may calculate others while it runs.
        // TqnvReport::Calc reads it through Running and leaves queued commands alone until the
        // outermost expression is done.
        ScopedValue<int> running(FRunning, FRunning + 1);
        FScript->FMainProg = true;
        const TvpValue v = func->GetValue();
        FScript->FMainProg = false;
        Value = script::vpToVariant(v);
        if (v.isNull())
            Value = NullValue();
    } catch (const Exception &e) {
        FScript->FMainProg = false;
        Error = e.message();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The report

TqnvReport::TqnvReport()
    : FDataSets(std::make_unique<TqnvReportDataSets>(this)), FEnabledDataSets(std::make_unique<TqnvReportDataSets>(this)),
      FEngineOptions(std::make_unique<TqnvEngineOptions>()), FPreviewOptions(std::make_unique<TqnvPreviewOptions>()),
      FPrintOptions(std::make_unique<TqnvPrintOptions>()), FReportOptions(std::make_unique<TqnvReportOptions>()),
      FIniFile(QStringLiteral("\\Software\\Quillon")), FScript(std::make_unique<TvpScript>()),
      FScriptText(std::make_unique<StringList>()), FVariables(std::make_unique<TqnvVariables>()),
      FCommandManager(std::make_unique<TqnvDelayedCommandManager>()), FAggregates(std::make_unique<TqnvAggregateList>(this)),
      FPreviewPagesList(std::make_unique<TqnvPreviewPagesList>(this))
{
    FScript->FExtendedCharset = true;
    FScript->AddRTTI();
    FExpressionCache = std::make_unique<TqnvExpressionCache>(FScript.get());
    FStyles = std::make_unique<TqnvStyles>(this);
    SetComponentStyle(ComponentStyle() | csHandlesNestedProperties);
    // Comes last because Clear works on the objects made above, FStyles among them, and fills in
    // the default script, language and system variable names that a new report starts with.
    Clear();
}

// FPreview is emptied before the preview is told, so whatever UnInit calls back on the report
// finds no preview there any more.
TqnvReport::~TqnvReport()
{
    // A preview still showing the report closes its tabs rather than keep a report that is gone.
    if (IqnvAttachedPreview *preview = std::exchange(FPreview, nullptr))
        preview->UnInit(this);
    // Everything the report owns goes now: no name of it needs taking out one by one (a large
    // template's million names would each be looked up again).
    releaseOwnedNames();
    // Children go first: their free notifications still reach a whole report.
    TqnvComponent::Clear();
    FParentReportObject.reset();
}

// Brings the report back to an empty template with the default Pascal script. The file name, the
// error list and the enabled data sets stay: LoadFromFile decides about the name itself, and
// LoadFromStream empties the errors when it starts and consults the enabled data sets once the
// tree is read.
void TqnvReport::Clear()
{
    TqnvComponent::Clear();
    FIsScriptObjectsAdded = false;
    FDataSets->clear();
    FVariables->clear();
    FStyles->clear();
    FEngineOptions->Clear();
    FPreviewOptions->Clear();
    FPrintOptions->Clear();
    FReportOptions->Clear();
    FDataSet.reset();
    FDataSetName.clear();
    FDotMatrixReport = false;
    FParentReport.clear();
    FParentReportObject.reset();
    // A script parent that was put aside is put back here, now that the parent template is gone.
    if (FSaveParentScriptSet)
        FScript->FParent = FSaveParentScript;
    FScriptLanguage = QStringLiteral("PascalScript");
    FScriptText->setStrings(kDefaultScript);
    FSysVariables = kSystemVariables;
    FOnRunDialogs.clear();
    FOnStartReport.clear();
    FOnStopReport.clear();
}

const TqnvTemplatePlaces *TqnvReport::places() const
{
    if (FFileName.isEmpty())
        return nullptr;
    // The index of the template's lines is built at the first question and kept. LoadFromStream
    // drops it, because lines found in the former text would be wrong for the new one.
    if (!FPlaces)
        FPlaces = std::make_unique<TqnvTemplatePlaces>(FFileName);
    return FPlaces.get();
}

int TqnvReport::ObjectLine(const TqnvComponent &Object) const
{
    // An object that kept the line it was read from needs no second reading of the file.
    if (const int kept = Object.SourceLine(); kept > 0)
        return kept;
    const TqnvTemplatePlaces *lines = places();
    // 0 means that no line is known; ObjectPlace then leaves the line out of its text.
    return lines ? lines->LineOf(Object.name()) : 0;
}

QString TqnvReport::ObjectPlace(const TqnvComponent *Object) const
{
    if (!Object)
        return QString();
    const QString place = QStringLiteral("%1 (%2)").arg(Object->name(), Object->className());
    const int line = ObjectLine(*Object);
    return line > 0 ? QStringLiteral("line %1: ").arg(line) + place : place;
}

QString TqnvReport::ObjectPlace(const QString &Name) const
{
    // A name that belongs to no object is returned unchanged, so an error text can still tell what
    // was meant.
    const TqnvComponent *object = Name.isEmpty() ? nullptr : FindObject(Name);
    return object ? ObjectPlace(object) : Name;
}

void TqnvReport::AddError(const QString &Line)
{
    // A line already in the list is not added twice, as the same expression may fail for every
    // record. Repeats are compared with case while the sort ignores it, and the sorted list no
    // longer tells which error came first.
    for (const QString &e : FErrors)
        if (e == Line)
            return;
    FErrors << Line;
    FErrors.sort(Qt::CaseInsensitive);
}

// ---- data sets

void TqnvReport::SetDataSet(TqnvDataSet *Value)
{
    // The pointer and the name are kept side by side: Notification resets the pointer when the
    // data set goes, and DataSetName then answers with the name stored here.
    FDataSet = Value;
    FDataSetName = Value ? Value->UserName() : QString();
}

QString TqnvReport::DataSetName() const
{
    if (TqnvDataSet *ds = FDataSet.get())
        return ds->UserName();
    return FDataSetName;
}

void TqnvReport::SetDataSetName(const QString &Value)
{
    // The name is stored whether or not a data set is found for it, so a link to one that is
    // absent at present keeps its name.
    FDataSetName = Value;
    FDataSet = report::FindDataSet(this, FDataSet.get(), Value);
}

TqnvDataSet *TqnvReport::GetDataset(const QString &Alias) const { return FDataSets->FindDataSet(Alias); }

// The alias and the field of a whole alias."field" name; false for any other text.
// Asked for every value a memo looks up: the first `."` is sought by hand, as the search for a
// two-character text costs a short name more than the rest of the lookup.
static bool splitDataFieldName(QStringView Name, QStringView &Alias, QStringView &Field)
{
    qsizetype pair = -1;
    for (qsizetype i = 0; i + 1 < Name.size(); ++i)
        if (Name[i] == u'.' && Name[i + 1] == u'"') {
            pair = i;
            break;
        }
    // The position must be above 0, which refuses an empty alias as well as a text without the
    // pair. The length test makes sure that the closing quote is another one than the opening: A."
    // fails with 3 characters where 4 are needed.
    if (pair <= 0 || Name.size() < pair + 3 || !Name.endsWith(u'"'))
        return false;
    // For Ship."Weight" the pair is at 4 and the length is 13, so the field is the 6 characters
    // from position 6, Weight, and the alias the first 4, Ship. Both are views into Name and last
    // no longer than its text.
    Field = Name.mid(pair + 2, Name.size() - pair - 3);
    Alias = Name.left(pair);
    // A further quote means more than one name: A."X" + B."Y" begins and ends like a field name
    // but is a calculation.
    return !Field.contains(u'"');
}

QString TqnvReport::GetAlias(const TqnvDataSet *DataSet) const
{
    if (!DataSet)
        return QString();
    // For a data set outside the report's list the result is a message from the resources, not an
    // alias, so it must not be used to look anything up.
    TqnvDataSetItem *item = FDataSets->Find(DataSet);
    return item ? DataSet->UserName() : ResourceText("clDSNotIncl");
}

// Expects a whole alias."field" name: the last character is dropped as the closing quote without
// being looked at. An unknown alias gives a null DataSet although Field is filled, and a text
// without the pair leaves both empty.
void TqnvReport::GetDatasetAndField(const QString &ComplexName, TqnvDataSet *&DataSet, QString &Field) const
{
    DataSet = nullptr;
    Field.clear();
    const qsizetype pair = ComplexName.indexOf(QLatin1String(".\""));
    if (pair < 0)
        return;
    DataSet = GetDataset(ComplexName.left(pair));
    Field = ComplexName.mid(pair + 2, ComplexName.size() - pair - 3);
}

bool TqnvReport::IsDataFieldName(const QString &Name)
{
    QStringView alias, field;
    return splitDataFieldName(Name, alias, field);
}

void TqnvReport::GetDataSetList(QStringList &List, bool OnlyDB) const
{
    List.clear();
    for (int i = 0; i < FDataSets->count(); ++i) {
        TqnvDataSet *ds = FDataSets->Items(i)->DataSet();
        // An item whose data set is gone is passed over, and with OnlyDB so are the user data
        // sets, which are told apart by their type.
        if (ds && !(OnlyDB && dynamic_cast<TqnvUserDataSet *>(ds)))
            List << ds->UserName();
    }
}

void TqnvReport::GetActiveDataSetList(QStringList &List) const
{
    List.clear();
    // One option decides between two sources: the data sets enabled for this report, or the global
    // list. From the global one only enabled data sets that have a user name are taken.
    if (!FEngineOptions->UseGlobalDataSetList) {
        for (int i = 0; i < FEnabledDataSets->count(); ++i)
            if (TqnvDataSet *ds = FEnabledDataSets->Items(i)->DataSet())
                List << ds->UserName();
        return;
    }
    TqnvGlobalDataSetList *global = GlobalDataSetList();
    if (!global)
        return;
    // The global list lies outside this report, so it is held locked for the whole walk. Lock and
    // Unlock are plain calls: a return added between them would leave the list locked.
    global->Lock();
    for (TqnvDataSet *ds : global->Items())
        if (!ds->UserName().isEmpty() && ds->Enabled())
            List << ds->UserName();
    global->Unlock();
}

void TqnvReport::SetCurrentObject(TqnvComponent *Object)
{
    // Set three or four times for each object a band puts out: taking the same name again would
    // only count its reference up and down, which costs a memo more than the rest of this.
    static const QString kNone;
    const QString &name = Object ? Object->name() : kNone;
    // The same address and length mean that FCurObject already shares this very string. Equal text
    // held in another buffer is simply assigned again, which costs a little but does no harm.
    if (FCurObject.constData() != name.constData() || FCurObject.size() != name.size())
        FCurObject = name;
    SetSelf(Object);
}

TqnvComponent *TqnvReport::FindDataSet(const QString &Name) const { return report::FindDataSet(this, nullptr, Name); }

QString TqnvReport::DataSetUserName(const TqnvComponent *DataSet) const
{
    const auto *ds = dynamic_cast<const TqnvDataSet *>(DataSet);
    return ds ? ds->UserName() : QString();
}

void TqnvReport::Notification(TqnvComponent *Component, bool Removing)
{
    // When a data set goes, its item in the report's list and the report's pointer to it must go
    // too, or both would be left pointing at a dead object. FDataSetName is kept.
    if (!Removing)
        return;
    if (auto *ds = dynamic_cast<TqnvDataSet *>(Component)) {
        if (TqnvDataSetItem *item = FDataSets->Find(ds))
            delete item;
        if (FDataSet.get() == ds)
            FDataSet.reset();
    }
}

TqnvComponent *TqnvReport::FindObject(const QString &Name) const
{
    TqnvComponent *found = TqnvComponent::FindObject(Name);
    // The second search applies only while a template is being read, when this report has data
    // sets enabled for itself. It lets a reference in the template find a data set that lives
    // outside the component tree.
    if (found || !IsLoading() || FEngineOptions->UseGlobalDataSetList || FEnabledDataSets->count() == 0)
        return found;
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    // Just the part after the last dot is searched for: Module.Orders finds the data set Orders.
    // Without a dot the whole name is used.
    TqnvDataSetItem *item = FEnabledDataSets->Find(dot < 0 ? Name : Name.mid(dot + 1));
    return item ? item->DataSet() : nullptr;
}

// ---- templates

bool TqnvReport::LoadFromFile(const QString &FileName, bool ExceptionIfNotFound)
{
    // A load would pull the objects away from under the running action, so it is queued. The
    // result is false then too, meaning not loaded yet rather than failed.
    if (IsReportActionRunning()) {
        FCommandManager->AddCommand(std::make_unique<TqnvLoadFromFileCommand>(this, FileName, ExceptionIfNotFound));
        return false;
    }
    Clear();
    // Once Clear has run, the old content is lost whatever happens next. Dropping a different
    // file's name here keeps a missing file from leaving an empty report that still carries the
    // former name.
    if (FileName != FFileName)
        FFileName.clear();
    if (!QFileInfo::exists(FileName) && !ExceptionIfNotFound)
        return false;
    const QString key = QFileInfo(FileName).absoluteFilePath();
    // The path heads the chain while the file is read, which is how loadParentTemplate notices a
    // parent that leads back to it. Pop takes it off again on an exception as well.
    FLoadingChain.prepend(key);
    struct Pop {
        QStringList &chain;
        ~Pop() { chain.removeFirst(); }
    } pop{FLoadingChain};
    bool loaded = false;
    if (const auto &load = CurrentReportRunner().LoadTemplateFile) {
        loaded = load(*this, FileName);
    } else {
        QFile f;
        OpenFileForReading(FileName, f);
        // Has to be set before the read, as a relative parent template name met on the way is
        // resolved against this file's folder. FStreamLoaded gives the outcome, because
        // LoadFromStream catches read errors itself.
        FFileName = FileName;
        LoadFromStream(f);
        loaded = FStreamLoaded;
    }
    // The name as the caller gave it, whatever path the transport opened.
    FFileName = FileName;
    return loaded;
}

void TqnvReport::SaveToFile(const QString &FileName)
{
    // Must run before anything is written, since the parent's name is part of the template.
    MakeParentReportRelative(FileName);
    if (const auto &save = CurrentReportRunner().SaveTemplateFile) {
        save(*this, FileName);
        FFileName = FileName;
        return;
    }
    tarmin::SaveFile f(FileName);
    if (!f.open(QIODevice::WriteOnly))
        throw Exception(f.failureMessage(), QStringLiteral("EFCreateError"));
    // The new name comes first because RebaseParentReport counts from its folder, and the re-based
    // parent name must be in place before SaveToStream writes it.
    FFileName = FileName;
    RebaseParentReport();
    SaveToStream(f);
    if (!f.commit())
        throw Exception(f.failureMessage(), QStringLiteral("EFCreateError"));
}

void TqnvReport::MakeParentReportRelative(const QString &FileName)
{
    const QString parent = QDir::fromNativeSeparators(FParentReport);
    // Just an absolute parent name is changed. Saving to /r/new/a with the parent /r/base/p stores
    // ../base/p.
    if (parent.isEmpty() || !QDir::isAbsolutePath(parent))
        return;
    FParentReport = QFileInfo(FileName).absoluteDir().relativeFilePath(parent);
    // Relative to the new folder now, which the re-basing of the write must know.
    if (FParentReportObject)
        FParentReportObject->FFileName = FileName;
}

// Keeps a relative parent name pointing at the same file when the report moves to another folder.
// The parent copy's FFileName remembers which folder the name counts from. With the copy at /r/a/x
// and the parent ../base/p, saving to /r/b/c/y first finds /r/base/p and then stores ../../base/p.
void TqnvReport::RebaseParentReport()
{
    TqnvReport *copy = FParentReportObject.get();
    const QString parent = QDir::fromNativeSeparators(FParentReport);
    if (!copy || parent.isEmpty() || QDir::isAbsolutePath(parent) || copy->FFileName.isEmpty() || FFileName.isEmpty())
        return;
    // A parent found in the program's folder is left as it is: resolveTemplateName falls back on
    // that folder wherever the report itself lies.
    if (QFileInfo::exists(QDir(ModuleFolder()).filePath(parent)))
        return;
    const QString target = QFileInfo(copy->FFileName).absoluteDir().absoluteFilePath(parent);
    FParentReport = QFileInfo(FFileName).absoluteDir().relativeFilePath(target);
    // The name is relative to this folder now: a later save re-bases from here.
    copy->FFileName = FFileName;
}

void TqnvReport::LoadFromStream(QIODevice &Stream)
{
    if (IsReportActionRunning()) {
        FCommandManager->AddCommand(std::make_unique<TqnvLoadFromStreamCommand>(this, Stream));
        return;
    }
    FErrors.clear();
    FPlaces.reset();
    // The unpack function is handed this report, so the hidden password has to stand in Password
    // before it is called.
    FReportOptions->Password = FReportOptions->HiddenPassword;
    TqnvUnpackedTemplate unpacked;
    if (const auto &unpack = CurrentReportRunner().UnpackTemplate)
        unpacked = unpack(*this, Stream);
    // A refusal at this stage ends the load before the tree is touched: the report keeps its
    // objects, and FStreamLoaded tells the caller.
    if (!unpacked.ErrorKey.isEmpty()) {
        FStreamLoaded = false;
        AddError(GlobalResources().Get(unpacked.ErrorKey));
        reportErrors();
        return;
    }
    QIODevice &source = unpacked.Stream ? *unpacked.Stream : Stream;
    // The program's settings that a template must not change.
    TqnvEngineOptions engine;
    // Reading the tree writes the template's options into the live objects, so the program's
    // values are copied first and put back after the read, apart from those a template may decide.
    engine.assign(FEngineOptions.get());
    engine.AssignThreadProps(FEngineOptions.get());
    engine.PrintIfEmpty = true;
    TqnvPreviewOptions preview;
    preview.assign(FPreviewOptions.get());
    const QString iniFile = FIniFile;
    const bool oldStyleProgress = FOldStyleProgress, showProgress = FShowProgress, storeInDfm = FStoreInDFM;
    FStreamLoaded = true;
    // Counts the read as an action in progress for as long as it lasts.
    ++FActionDepth;
    try {
        // The lock is made without being taken and is locked just in thread-safe mode. It covers
        // the read alone and is released at the end of the block, before data sets are bound or
        // errors are shown.
        std::unique_lock<std::recursive_mutex> lock(TemplateLock(), std::defer_lock);
        if (FEngineOptions->EnableThreadSafe)
            lock.lock();
        // A hook that returns true has read the stream itself; otherwise the component reads it.
        if (TqnvQV2Events *hook = QV2Events(); !(hook && hook->OnLoad && hook->OnLoad(this, source)))
            TqnvComponent::LoadFromStream(source);
        for (const QString &e : LoadErrors())
            AddError(e);
    } catch (const Exception &e) {
        FStreamLoaded = false;
        for (const QString &l : LoadErrors())
            AddError(l);
        // Bytes a crypter turned into no document were decrypted with another password.
        const bool wrongKey = unpacked.Decrypted && e.className() == QLatin1String("TqnvInvalidXMLException");
        AddError(wrongKey ? ResourceText("Invalid password") : e.message());
    }
    --FActionDepth;
    CheckDataPage();
    // Has to come before rebuildDataSets, which passes over items that have no data set: one bound
    // later would miss being exchanged for the enabled data set of its name.
    bindDataSetsByName();
    rebuildDataSets();
    {
        TqnvEngineOptions loaded;
        loaded.assign(FEngineOptions.get());
        FEngineOptions->assign(&engine);
        FEngineOptions->AssignThreadProps(&engine);
        // These options are the template's to decide; the others have just gone back to the
        // program's values. An engine option added to templates must be copied here too, or it is
        // lost after each load. UseFileCache is kept apart in FTemplateUseFileCache and does not
        // change the program's own setting.
        FEngineOptions->ConvertNulls = loaded.ConvertNulls;
        FEngineOptions->IgnoreDevByZero = loaded.IgnoreDevByZero;
        FEngineOptions->IgnoreExprError = loaded.IgnoreExprError;
        FEngineOptions->DoublePass = loaded.DoublePass;
        FEngineOptions->PrintIfEmpty = loaded.PrintIfEmpty;
        FTemplateUseFileCache = loaded.UseFileCache;
    }
    {
        const TqnvPreviewOptions &p = *FPreviewOptions;
        // The template's values are taken out before assign overwrites them, and then laid over
        // the program's preview settings.
        const bool outlineVisible = p.OutlineVisible, outlineExpand = p.OutlineExpand, thumbnail = p.ThumbnailVisible;
        const int outlineWidth = p.OutlineWidth, pagesInCache = p.PagesInCache;
        FPreviewOptions->assign(&preview);
        FPreviewOptions->OutlineVisible = outlineVisible;
        FPreviewOptions->OutlineExpand = outlineExpand;
        FPreviewOptions->ThumbnailVisible = thumbnail;
        FPreviewOptions->OutlineWidth = outlineWidth;
        FPreviewOptions->PagesInCache = pagesInCache;
    }
    FIniFile = iniFile;
    FOldStyleProgress = oldStyleProgress;
    FShowProgress = showProgress;
    FStoreInDFM = storeInDfm;
    // Mirrors writeTemplate, which scrambles the password unless the packer encrypts. Unscrambling
    // one from a decrypted template would shift a plain password by 10.
    if (!unpacked.Decrypted)
        FReportOptions->Password = UnscramblePassword(FReportOptions->Password);

    const auto ask = [](QString &entered) { return CurrentReportUi().AskPassword(entered); };
    bool clear = FReportOptions->Info;
    // The password is asked for only by the outermost template of a loading chain, and not in a
    // reload or in thread-safe mode. A decrypted template has already proved its password by being
    // readable.
    if (!clear && !FReloading && !FEngineOptions->EnableThreadSafe && !unpacked.Decrypted && FLoadingChain.size() <= 1) {
        clear = !FReportOptions->CheckPassword(ask, FErrors, simSilent);
        // A template refused for its password is not loaded, whatever the file held.
        if (clear)
            FStreamLoaded = false;
    }
    if (clear) {
        // Clear resets the report options as well, so the flag is carried across it. With Info set
        // the report ends up empty and the errors are left unshown in the list.
        const bool info = FReportOptions->Info;
        Clear();
        FReportOptions->Info = info;
        if (!info)
            reportErrors();
        return;
    }
    if (!FErrors.isEmpty())
        reportErrors();
}

void TqnvReport::reportErrors()
{
    // The whole list goes into one message. In silent mode the caller finds the errors in FErrors
    // alone; in the rethrowing mode this does not return, so what has to be done after a failed
    // load must be done before the call.
    const QString message = ResourceText("clErrors") + QStringLiteral("\r\n") + FErrors.join(QStringLiteral("\r\n"));
    switch (FEngineOptions->NewSilentMode) {
    case simMessageBoxes: CurrentReportUi().ShowErrors(message); break;
    case simSilent: break;
    case simReThrow: throw Exception(message);
    }
}

void TqnvReport::SaveToStream(QIODevice &Stream, bool SaveChildren, bool SaveDefaultValues)
{
    writeTemplate(Stream, SaveChildren, SaveDefaultValues, true);
}

// Writes the report for files and for the internal snapshots. With Pack false the runner's packer
// is passed over and the stream gets plain XML, which the snapshots need since they are read back
// by TqnvComponent directly.
void TqnvReport::writeTemplate(QIODevice &Stream, bool SaveChildren, bool SaveDefaultValues, bool Pack)
{
    std::unique_ptr<IqnvTemplatePacker> packer;
    if (const auto &pack = CurrentReportRunner().PackTemplate; pack && Pack)
        packer = pack(*this, Stream);
    QIODevice &target = packer ? packer->Plain() : Stream;
    const QString password = FReportOptions->Password;
    FReportOptions->PrevPassword = password;
    // The serializer reads the password from the options, so the scrambled form stands there while
    // writing. Restore puts the plain one back even when writing throws; otherwise a second save
    // would scramble it twice.
    if (!(packer && packer->Encrypts()))
        FReportOptions->Password = ScramblePassword(password);
    struct Restore {
        TqnvReportOptions *options;
        QString password;
        ~Restore() { options->Password = password; }
    } restore{FReportOptions.get(), password};
    {
        // The inner block ends the serializer's life before Finish is called, so nothing can be
        // written to the packer's stream after it was closed off.
        TqnvXMLSerializer serializer(&target);
        serializer.SetOwner(this);
        serializer.SerializeDefaultValues = SaveDefaultValues;
        serializer.HandleNestedProperties = true;
        if (TqnvReport *parent = FParentReportObject.get()) {
            // Objects inherited from the parent template are written only where they differ.
            serializer.OnGetAncestor = [this, parent](const QString &name, Persistent *&ancestor) {
                // The root is not among the parent's own children, so the report's name is
                // answered with the parent report itself and other names are searched for inside
                // it. A null ancestor means that the object is this report's own.
                ancestor = SameText(name, this->name()) ? static_cast<Persistent *>(parent) : parent->FindObject(name);
            };
        }
        ConnectCustomData(serializer);
        serializer.WriteRootComponent(this, SaveChildren);
    }
    if (packer)
        packer->Finish();
}

// Replaces the data sets a template brought by those enabled for this report, matched by user name
// first and then by component name. One with no match stays if it belongs to a report; otherwise
// its item is removed.
void TqnvReport::rebuildDataSets()
{
    if (FEngineOptions->UseGlobalDataSetList || FEnabledDataSets->count() == 0)
        return;
    // Goes from the end, because deleting an item shifts those behind it, and these have been
    // dealt with already.
    for (int i = FDataSets->count() - 1; i >= 0; --i) {
        TqnvDataSetItem *item = FDataSets->Items(i);
        TqnvDataSet *ds = item->DataSet();
        if (!ds)
            continue;
        TqnvDataSetItem *enabled = FEnabledDataSets->Find(ds->UserName());
        if (!enabled || !enabled->DataSet())
            enabled = FEnabledDataSets->Find(ds->name());
        if (enabled && enabled->DataSet())
            item->SetDataSet(enabled->DataSet());
        else if (!ds->Report() && !dynamic_cast<const TqnvReport *>(ds->owner()))
            delete item;
    }
}

// Makes sure that the report has a data page, as an older template may come without one. The list
// taken first also serves the last loop, and does not contain the new page.
void TqnvReport::CheckDataPage()
{
    const std::vector<TqnvComponent *> all = AllObjects();
    for (TqnvComponent *c : all)
        if (isDataPage(c))
            return;
    const ClassInfo *cls = FindClass(QStringLiteral("TqnvDataPage"));
    if (!cls || !cls->factory)
        return;
    std::unique_ptr<Object> made(cls->factory());
    auto *page = dynamic_cast<TqnvComponent *>(made.get());
    if (!page)
        return;
    // From here on the report owns the page through create, so the smart pointer must let go or
    // the page would be freed twice.
    made.release();
    page->create(this);
    if (FindObject(QStringLiteral("Data")))
        page->CreateUniqueName(this);
    else
        page->SetName(QStringLiteral("Data"));
    // First among the children: detach the others and attach them again after it.
    std::vector<TqnvComponent *> others;
    // The list is copied out first, because SetParent changes the children being walked. Attaching
    // in the same order keeps the order of the other objects.
    for (TqnvComponent *c : Objects())
        if (c != page)
            others.push_back(c);
    for (TqnvComponent *c : others)
        c->SetParent(nullptr);
    for (TqnvComponent *c : others)
        c->SetParent(this);
    // Dialog components move onto the new page in a row at top 20, with left at 60, 124, 188 and
    // so on.
    double left = 60;
    for (TqnvComponent *c : all)
        if (dynamic_cast<TqnvDialogComponent *>(c)) {
            c->SetParent(page);
            c->SetTop(20);
            c->SetLeft(left);
            left += 64;
        }
}

// ---- nested collections

void TqnvReport::ConnectCustomData(TqnvXMLSerializer &Serializer)
{
    // The connection is made only when the report has a handler. The function holds this report's
    // pointer, so the serializer must not outlive the report.
    if (OnSaveCustomData)
        Serializer.OnSaveCustomDataEvent = [this](TqnvXMLItem *Item) { OnSaveCustomData(this, Item); };
    if (OnGetCustomData)
        Serializer.OnGetCustomDataEvent = [this](TqnvXMLItem *Item) { OnGetCustomData(this, Item); };
}

void TqnvReport::bindDataSetsByName()
{
    // A template whose data-set links come before its pages (as an earlier writer put them)
    // names data sets that were not read yet when the links were.
    for (int i = 0; i < FDataSets->count(); ++i) {
        TqnvDataSetItem *item = FDataSets->Items(i);
        // Setting the same name again repeats the search, which can succeed now that the whole
        // tree has been read.
        if (!item->DataSet() && !item->DataSetName().isEmpty())
            item->SetDataSetName(item->DataSetName());
    }
}

void TqnvReport::WriteNestedProperties(TqnvXMLItem *Item, TqnvComponent *Ancestor)
{
    TqnvXMLSerializer serializer;
    serializer.SetOwner(this);
    // Data sets are written in full, one item each, without regard to the ancestor.
    // ReadNestedProperty relies on this when it throws away the parent's list. An empty collection
    // writes no element.
    if (FDataSets->count() > 0) {
        TqnvXMLItem *element = Item->Add();
        element->SetName(QStringLiteral("Datasets"));
        for (int i = 0; i < FDataSets->count(); ++i) {
            TqnvXMLItem *it = element->Add();
            it->SetName(QStringLiteral("item"));
            it->SetText(serializer.ObjToXML(FDataSets->Items(i)).trimmed());
        }
    }
    // An ancestor that is no report, or none, gives null here, and the collections are then
    // written without a parent to compare them with.
    auto *parent = dynamic_cast<TqnvReport *>(Ancestor);
    if (FVariables->count() > 0)
        WriteCollectionXML(serializer, FVariables.get(), QStringLiteral("Variables"), Item, parent ? parent->Variables() : nullptr);
    if (FStyles->count() > 0)
        WriteCollectionXML(serializer, FStyles.get(), QStringLiteral("Styles"), Item, parent ? parent->Styles() : nullptr);
}

bool TqnvReport::TakesNestedElement(const QString &Name) const
{
    return SameText(Name, QLatin1String("Datasets")) || SameText(Name, QLatin1String("Variables")) || SameText(Name, QLatin1String("Styles"));
}

bool TqnvReport::ReadNestedProperty(TqnvXMLItem *Item)
{
    if (!TakesNestedElement(Item->Name()))
        return false;
    // Inside a template's read the items' failures join its list, with their lines, and their
    // references are resolved with the tree's.
    TqnvXMLSerializer own;
    own.SetOwner(this);
    TqnvXMLSerializer *running = TqnvXMLSerializer::RunningRead();
    TqnvXMLSerializer &serializer = running ? *running : own;
    if (SameText(Item->Name(), QLatin1String("Datasets"))) {
        // The list in the template is complete, so what the parent template brought is dropped
        // first; otherwise data sets named in both would be listed twice.
        if (FParentReportObject)
            FDataSets->clear();
        for (int i = 0; i < Item->Count(); ++i)
            serializer.ElementToObj(Item->Items(i), FDataSets->Add());
        // Without a running read nobody else would finish the work of the local serializer, so its
        // references are resolved and its errors collected here. Within a read the outer one does
        // both.
        if (!running) {
            own.FixupReferences();
            for (const QString &e : own.Errors())
                AddError(e);
        }
        return true;
    }
    // An inheriting report stores its parent's items by name: they are matched, not added
    // again on every load.
    if (SameText(Item->Name(), QLatin1String("Variables"))) {
        ReadCollectionXML(serializer, FVariables.get(), Item, IsAncestor());
        return true;
    }
    if (SameText(Item->Name(), QLatin1String("Styles"))) {
        ReadCollectionXML(serializer, FStyles.get(), Item, IsAncestor());
        return true;
    }
    return false;
}

// ---- parent templates

QString TqnvReport::resolveTemplateName(const QString &Name) const
{
    // Finds the file a parent name stands for. With the report in /r/a, the name base.x is tried
    // as /r/base.x and then in the program's folder. A name with a colon in second place counts as
    // absolute on every platform and is not searched for.
    QString path = Name;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool absolute = QDir::isAbsolutePath(path) || (path.size() > 1 && path[1] == QLatin1Char(':'));
    if (path.size() > 1 && !absolute && !FFileName.isEmpty())
        path = QFileInfo(FFileName).absoluteDir().filePath(path);
    if (!QFileInfo::exists(path) && !absolute)
        path = QDir(ModuleFolder()).filePath(Name);
    // The cleaned absolute form matters to the loading chain, which compares paths as text:
    // /r/x/../p and /r/p must come out the same for a circle to be noticed.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

void TqnvReport::SetParentReport(const QString &Value)
{
    FParentReport = Value;
    // The former parent copy goes first, so that after a failed load FParentReportObject is empty.
    // InheritFromTemplate tells success from failure by this alone.
    FParentReportObject.reset();
    if (FSaveParentScriptSet)
        FScript->FParent = FSaveParentScript;
    // Without a parent the inherited objects stay, but lose their mark: they count as the report's
    // own from now on and are written in full.
    if (Value.isEmpty()) {
        SetAncestor(false);
        for (TqnvComponent *c : AllObjects())
            c->SetAncestor(false);
        return;
    }
    loadParentTemplate(Value);
}

// Reads the parent template into this report, takes a copy of the result for later comparison, and
// marks what came in as inherited. It runs when the parent's name is set, in a load before the
// template's own objects are read, so those come in on top. Failures go to the error list and
// leave no parent copy.
void TqnvReport::loadParentTemplate(const QString &Name)
{
    const QString path = resolveTemplateName(Name);
    // The chain holds the files being loaded at this moment. If a names b as its parent and b
    // names a, then a is still in the chain when it comes up again, and the load stops with an
    // error instead of going round forever.
    for (const QString &loading : FLoadingChain)
        if (QString::compare(loading, path, Qt::CaseSensitive) == 0) {
            AddError(QStringLiteral("Parent template \"%1\" refers back to a template that is loading").arg(Name));
            return;
        }
    if (FLoadingChain.size() >= kMaxParentDepth) {
        AddError(QStringLiteral("Parent template \"%1\" is nested too deeply").arg(Name));
        return;
    }
    // Reading another template into this report can change its file name and loading state, and
    // OnLoadTemplate may do so too. Both are put back afterwards, so that the read in progress
    // goes on as before.
    const QString ownFile = FFileName;
    const bool loading = IsLoading();
    FLoadingChain.prepend(path);
    {
        struct Pop {
            QStringList &chain;
            ~Pop() { chain.removeFirst(); }
        } pop{FLoadingChain};
        bool handled = false;
        // A handler that returns true has dealt with the parent itself, and no file is opened.
        if (OnLoadTemplate)
            handled = OnLoadTemplate(this, Name);
        if (!handled) {
            QFile f;
            if (openRegularFile(path, f) != BoundedRead::Ok) {
                AddError(QStringLiteral("Cannot open file \"%1\".").arg(Name));
                return;
            }
            // A parent template saved compressed or encrypted is read as the report reads one.
            TqnvUnpackedTemplate unpacked;
            if (const auto &unpack = CurrentReportRunner().UnpackTemplate)
                unpacked = unpack(*this, f);
            if (!unpacked.ErrorKey.isEmpty()) {
                AddError(GlobalResources().Get(unpacked.ErrorKey));
                return;
            }
            // The parent may name a parent of its own, and reading it overwrites the field. The
            // name is put back so that this report goes on naming its direct parent.
            const QString keep = FParentReport;
            TqnvComponent::LoadFromStream(unpacked.Stream ? *unpacked.Stream : f);
            for (const QString &e : LoadErrors())
                AddError(e);
            // The parent's warnings join those of the read that named it.
            if (TqnvXMLSerializer *running = TqnvXMLSerializer::RunningRead()) {
                for (const QString &w : LoadWarnings())
                    running->AddWarning(w);
                running->NoteRefusedPlacing(LoadRefusedPlacing());
            }
            FParentReport = keep;
        }
    }
    FFileName = ownFile;
    SetIsLoading(loading);

    // The copy that inherited objects are compared with when the report is saved.
    auto copy = std::make_unique<TqnvReport>();
    // The copy gets what it needs before it reads: thread settings, the file name for relative
    // paths, and the loader for templates.
    copy->FEngineOptions->AssignThreadProps(FEngineOptions.get());
    copy->FFileName = FFileName;
    copy->OnLoadTemplate = OnLoadTemplate;
    {
        QBuffer buf;
        buf.open(QIODevice::ReadWrite);
        const QString keep = FParentReport;
        // The parent's name is left out of the snapshot, or the copy would load that parent once
        // more while reading it.
        FParentReport.clear();
        // Moved aside so that the writer has nothing to compare with and writes every object
        // whole. The copy has to be complete in itself, including what came from a grandparent.
        std::unique_ptr<TqnvReport> nested = std::move(FParentReportObject);
        writeTemplate(buf, true, true, false);
        FParentReportObject = std::move(nested);
        FParentReport = keep;
        buf.seek(0);
        copy->TqnvComponent::LoadFromStream(buf);
        // A grandparent's copy passes to the new copy, so the chain of parents stays linked and
        // this report holds its direct parent alone.
        copy->FParentReportObject = std::move(FParentReportObject);
    }
    // The copy's pages keep their stored sizes as a custom paper, so that the report writes its
    // own pages' paper sizes whatever they are.
    for (TqnvComponent *c : copy->AllObjects())
        if (auto *page = dynamic_cast<TqnvReportPage *>(c))
            page->SetPaperSize(kPaperCustom);
    // At this point the report holds nothing but the parent's content, so whatever is in the lists
    // is inherited. Run any later, the marking would catch the report's own items too.
    for (int i = 0; i < FVariables->count(); ++i)
        FVariables->Items(i)->SetIsInherited(true);
    for (int i = 0; i < FStyles->count(); ++i)
        FStyles->Items(i)->SetIsInherited(true);
    SetAncestor(true);
    for (TqnvComponent *c : AllObjects()) {
        c->SetAncestor(true);
        // Its line is one of the parent's file; this template's element, where it has one, tells its own.
        c->SetSourceLine(0);
    }
    FParentReportObject = std::move(copy);
}

// ---- inheriting afterwards

// The report's own objects are written by a serializer that knows them (their references by
// name) and read into the report by one that resolves names there.
struct TqnvReport::MergeState {
    bool DeleteDuplicates = false;
    TqnvXMLSerializer Writer;
    TqnvXMLSerializer Reader;
    // The report's own objects merged under a new name, and what each own object became.
    std::unordered_map<const Object *, TqnvComponent *> Renamed;
    std::vector<std::pair<TqnvComponent *, TqnvComponent *>> Merged;
};

// Moves the children of From into the report below Into. Pages of the same name are merged by
// going down into them; other objects are made anew, filled from the source and followed by their
// own children.
void TqnvReport::mergeObjects(TqnvComponent *From, TqnvComponent *Into, MergeState &State)
{
    const std::vector<TqnvComponent *> children = From->Objects();
    for (TqnvComponent *source : children) {
        TqnvComponent *existing = source->name().isEmpty() ? nullptr : FindObject(source->name());
        // A subreport's page gets a page of its own, never the template's page of that name.
        const auto *host = dynamic_cast<const IqnvSubreportHost *>(source);
        const bool subreportPage = host && host->SubReport();
        if (existing && existing->IsPage() && source->IsPage() && !subreportPage) {
            mergeObjects(source, existing, State);
            continue;
        }
        // The template's object wins and the own one is left out, together with its children,
        // since the walk does not go down into it.
        if (existing && State.DeleteDuplicates && !subreportPage)
            continue;
        // An object whose class is not registered, or has no factory, cannot be made again and is
        // skipped with its children.
        const ClassInfo *cls = FindClass(source->className());
        std::unique_ptr<Object> made(cls && cls->factory ? cls->factory() : nullptr);
        auto *target = dynamic_cast<TqnvComponent *>(made.get());
        if (!target)
            continue;
        made.release();
        target->create(Into);
        if (existing || source->name().isEmpty())
            target->CreateUniqueName(this);
        else
            target->SetName(source->name());
        // The name is noted before the properties are read, because the source's text carries the
        // old name and would bring it back. It is set once more after the read.
        const QString name = target->name();
        if (existing)
            State.Renamed[source] = target;
        State.Merged.emplace_back(source, target);
        State.Reader.XMLToObj(State.Writer.ObjToXML(source), target);
        target->SetName(name);
        // A data set is known to expressions by its user name, so a merged one takes its new
        // component name for that as well and joins the report's list.
        if (auto *ds = dynamic_cast<TqnvDataSet *>(target)) {
            ds->SetUserName(name);
            FDataSets->Add(ds);
        }
        mergeObjects(source, target, State);
    }
}

// Makes an existing report inherit from a template: snapshot the report, load the template in its
// place, then merge the old objects back in. Mode 1 leaves out own objects whose names the
// template has, 0 asks when there are such names, and other values rename them. It gives false
// with the report put back when the template does not load or the user declines, and at once when
// the template is the report's own file.
bool TqnvReport::InheritFromTemplate(const QString &TemplateName, int Mode)
{
    const QString templatePath = QFileInfo(TemplateName).absoluteFilePath();
    if (!FFileName.isEmpty() && QFileInfo(FFileName).absoluteFilePath() == templatePath)
        return false;
    QBuffer snapshot;
    snapshot.open(QIODevice::ReadWrite);
    writeTemplate(snapshot, true, true, false);
    const auto restore = [&] {
        SetParentReport(QString()); // inherited objects are only cleared, not freed, while marked
        snapshot.seek(0);
        TqnvComponent::LoadFromStream(snapshot);
    };
    auto copy = std::make_unique<TqnvReport>();
    // The handler claims to have loaded the parent, so reading the snapshot does not fetch a
    // former parent template into the copy.
    copy->OnLoadTemplate = [](TqnvReport *, const QString &) { return true; };
    snapshot.seek(0);
    copy->TqnvComponent::LoadFromStream(snapshot);
    // Taken before SetParentReport, which replaces the script text by the template's.
    const QStringList ownScript = FScriptText->strings();

    const QString relative =
        FFileName.isEmpty() ? TemplateName : QFileInfo(FFileName).absoluteDir().relativeFilePath(templatePath);
    SetParentReport(relative);
    // SetParentReport returns nothing; a missing parent copy is the sign that the template could
    // not be loaded.
    if (!FParentReportObject) {
        restore();
        return false;
    }
    bool conflict = false;
    // Pages are left out of the test, as two pages of one name are merged rather than in conflict.
    // Unnamed objects are given a name of their own later.
    for (TqnvComponent *c : copy->AllObjects())
        if (!c->IsPage() && !c->name().isEmpty() && FindObject(c->name()))
            conflict = true;
    bool deleteDuplicates = Mode == 1;
    if (conflict && Mode == 0) {
        const int answer = CurrentReportUi().AskInheritanceConflict();
        // The answer 0 calls the whole thing off, 1 leaves out the duplicates, and another one
        // renames them.
        if (answer == 0) {
            restore();
            return false;
        }
        deleteDuplicates = answer == 1;
    }

    MergeState merge;
    merge.DeleteDuplicates = deleteDuplicates;
    merge.Writer.SetOwner(copy.get());
    merge.Reader.SetOwner(this);
    mergeObjects(copy.get(), this, merge);
    // Waits until the objects are all there, since a reference may name one that was merged after
    // the object holding it.
    merge.Reader.FixupReferences();
    // A reference by name finds the template's object of the old name: references of the
    // report's own objects to an object merged under a new name follow it.
    for (const auto &[source, target] : merge.Merged)
        for (const PropInfo *p : target->classInfo().allProperties()) {
            // Only settable references to other objects matter here; a sub-object belongs to its
            // owner and was copied with it.
            if (p->kind != PropKind::Class || p->subObject || !p->get || !p->set)
                continue;
            // The reference is read from the source, which still points at objects of the copy,
            // and those are the keys of Renamed. In the target it may already have been resolved
            // to the template's object.
            const auto renamed = merge.Renamed.find(p->get(source).value<Object *>());
            if (renamed != merge.Renamed.end())
                p->set(target, QVariant::fromValue<Object *>(renamed->second));
        }
    for (int i = 0; i < copy->DataSets()->count(); ++i) {
        const QString name = copy->DataSets()->Items(i)->DataSetName();
        if (FDataSets->Find(name))
            continue;
        // Merged data sets were listed by mergeObjects. This adds those that live outside the
        // template and are found by name; one that cannot be found is left out.
        if (TqnvDataSet *ds = report::FindDataSet(this, nullptr, name))
            FDataSets->Add(ds);
    }
    // The report's own variables and styles join the template's; a name the template has
    // already is skipped or renamed. A renamed name that is taken too is renamed again, since
    // two styles of one name cannot exist.
    const auto mergedName = [deleteDuplicates](QString Name, const std::function<bool(const QString &)> &Taken) {
        // An empty result tells the caller to skip the item. With Total taken the name becomes
        // Total_renamed, and if that is taken too, Total_renamed_renamed.
        if (!Taken(Name))
            return Name;
        if (deleteDuplicates)
            return QString();
        do
            Name += QStringLiteral("_renamed");
        while (Taken(Name));
        return Name;
    };
    for (int i = 0; i < copy->Variables()->count(); ++i) {
        const TqnvVariable *v = copy->Variables()->Items(i);
        const QString name = mergedName(v->Name(), [this](const QString &n) { return FVariables->IndexOf(n) >= 0; });
        if (name.isEmpty())
            continue;
        TqnvVariable *added = FVariables->Add();
        added->SetName(name);
        added->SetValue(v->Value());
    }
    for (int i = 0; i < copy->Styles()->count(); ++i) {
        const TqnvStyleItem *style = copy->Styles()->Items(i);
        const QString name = mergedName(style->Name(), [this](const QString &n) { return FStyles->Find(n) != nullptr; });
        if (name.isEmpty())
            continue;
        TqnvStyleItem *added = FStyles->Add();
        added->assign(style);
        added->SetName(name);
        // assign may bring the mark along with the other values, and this style belongs to the
        // report itself.
        added->SetIsInherited(false);
    }

    // The template's script is kept as a comment below the report's own.
    QString open = QStringLiteral("{"), close = QStringLiteral("}");
    // The comment marks have to fit the script language, or the template's script would be
    // compiled along with the report's own. Braces serve PascalScript and any language not named
    // here.
    if (SameText(FScriptLanguage, QLatin1String("C++Script")) || SameText(FScriptLanguage, QLatin1String("JScript"))) {
        open = QStringLiteral("/*");
        close = QStringLiteral("*/");
    } else if (SameText(FScriptLanguage, QLatin1String("BasicScript"))) {
        open = close = QStringLiteral("/\\");
    }
    QStringList script = ownScript;
    script << open << QStringLiteral("**********Script from parent report**********") << FScriptText->strings() << close;
    FScriptText->setStrings(script);
    // Data sets that were merged or listed in the meantime can answer to their names now, so open
    // items are bound once more.
    for (int i = 0; i < FDataSets->count(); ++i)
        if (!FDataSets->Items(i)->DataSet())
            FDataSets->Items(i)->SetDataSetName(FDataSets->Items(i)->DataSetName());
    return true;
}

// ---- expressions

QVariant TqnvReport::Value() const { return script::vpToVariant(FScript->GetVariables(FValueName)); }
void TqnvReport::SetValue(const QVariant &Value) { FScript->SetVariables(FValueName, script::vpFromVariant(Value)); }

bool TqnvReport::LoadDataLink(const QString &Link, IqnvDataLinkObject *Object)
{
    // The protocols work on a local copy, so the caller's link stays as it was.
    QString link = Link;
    return GlobalDataLinkProtocols().LoadToObject(link, Object);
}

TqnvComponent *TqnvReport::Self() const
{
    const TvpValue v = FScript->GetVariables(FSelfName);
    // The script variable holds the object as a 32-bit number, which is turned back into a
    // component here. A variable that holds no number gives null.
    return v.isOrdinal() ? objectAs<TqnvComponent>(int32_t(v.rawInt())) : nullptr;
}

void TqnvReport::SetSelf(TqnvComponent *Value)
{
    FScript->SetVariables(FSelfName, script::vpObjectValue(Value));
}

void TqnvReport::SetTerminated(bool Value)
{
    FTerminated = Value;
    // Raising the flag also stops a running script; lowering it just clears the flag.
    if (Value)
        FScript->Terminate();
}

namespace {

// The most variables one expansion may expand below itself. Far above what real variables
// reach (each refers to a few others), far below what a chain that refers to the level below
// twice at every level asks for (2^40 expansions for 40 levels).
constexpr int kMaxVariableExpansions = 1 << 16;
// Variable expansions in progress on this thread (of any report) and those made below the
// outermost one.
thread_local int t_expanding = 0;
thread_local int t_expansions = 0;

void countExpansion(const QString &Name)
{
    // The outermost expansion sets the count back to 0 and is not counted itself. With a limit of
    // 65536, the 65537th expansion below it throws. The counters belong to the thread, so
    // variables of different reports that refer to each other share one budget.
    if (t_expanding == 0)
        t_expansions = 0;
    else if (++t_expansions > kMaxVariableExpansions)
        throw Exception(QStringLiteral("Variable \"%1\" needs more than %2 expansions of variables").arg(Name).arg(kMaxVariableExpansions));
}

} // namespace

// Tries the sources in a fixed order and stops at the first that knows the name: global hook, data
// field, system variable, the report's events, its variables, the global variables, script
// variables. A system name such as Page therefore hides a report variable of that name. False
// means that the text is no plain name, and Calc goes on to treat it as an expression.
bool TqnvReport::LookupValue(const QString &Name, QVariant &Value)
{
    Value = NullValue();
    if (TqnvQV2Events *hook = QV2Events(); hook && hook->OnGetValue) {
        const QVariant v = hook->OnGetValue(Name);
        if (v.isValid()) {
            Value = v;
            return true;
        }
    }
    TqnvDataSet *ds = nullptr;
    QStringView alias, fieldName;
    // "D."X" * 2" starts like a field name; read as one it would ask for the field `X" * `.
    if (splitDataFieldName(Name, alias, fieldName))
        ds = FDataSets->FindDataSet(alias);
    if (ds) {
        const QString field = fieldName.toString();
        Value = ds->GetValue(field);
        // With ConvertNulls a null field becomes the empty value of its type, so that a
        // calculation can go on: an empty string, false or 0. Other field types keep their null.
        if (IsNullValue(Value) && FEngineOptions->ConvertNulls) {
            switch (ds->GetFieldType(field)) {
            case fftString: Value = QString(); break;
            case fftBoolean: Value = false; break;
            case fftNumeric:
            case fftDateTime: Value = 0; break;
            }
        }
        return true;
    }
    for (int i = 0; i < FSysVariables.size(); ++i) {
        if (!SameText(FSysVariables[i], Name))
            continue;
        const TqnvSystemValues &s = FSystemValues;
        // The cases follow the order of kSystemVariables. A name is counted as found even if its
        // value is null.
        switch (i) {
        // Dates and times, not their serial numbers: they print as the short date and the time.
        case 0: Value = dateVariant(s.StartDate); break;
        case 1: Value = dateVariant(s.StartTime); break;
        case 2: Value = s.Page; break;
        case 3: Value = s.PageIndex + 1; break;
        case 4: Value = s.TotalPages; break;
        case 5: Value = s.TotalPagesN; break;
        case 6: Value = s.Line; break;
        case 7: Value = s.LineN; break;
        case 8: Value = GlobalVariables() ? GlobalVariables()->Variables(QStringLiteral("CopyName0")) : NullValue(); break;
        case 9: Value = s.TableRow; break;
        case 10: Value = s.TableColumn; break;
        }
        return true;
    }
    if (OnGetValue || OnNewGetValue) {
        // Both handlers work on the same variant, so the second sees the first one's answer and
        // may replace it. A variant left invalid means that neither knows the name.
        QVariant v;
        if (OnGetValue)
            OnGetValue(Name, v);
        if (OnNewGetValue)
            OnNewGetValue(this, Name, v);
        if (v.isValid()) {
            Value = v;
            return true;
        }
    }
    if (const int index = FVariables->IndexOf(Name); index >= 0) {
        const QVariant v = FVariables->Items(index)->Value();
        // A one-line string is an expression and is calculated: a variable holding 2 * 3 gives 6.
        // A string with a line break is taken as plain text, and other types are returned as they
        // are.
        if (v.typeId() == QMetaType::QString && !v.toString().contains(QLatin1Char('\r')) && !v.toString().contains(QLatin1Char('\n'))) {
            // A variable that names itself on the way would expand forever.
            for (const QString &e : FExpanding)
                if (SameText(e, Name))
                    throw Exception(QStringLiteral("Variable \"%1\" refers to itself").arg(Name));
            countExpansion(Name);
            FExpanding << Name;
            // Raised only after countExpansion has looked at it, as the outermost expansion is
            // recognised by a count of 0. Pop lowers it again when the calculation throws, or the
            // next expansion would not start a new count.
            ++t_expanding;
            struct Pop {
                QStringList &l;
                ~Pop()
                {
                    l.removeLast();
                    --t_expanding;
                }
            } pop{FExpanding};
            Value = Calc(v.toString());
        } else {
            Value = v;
        }
        return true;
    }
    if (TqnvVariables *global = GlobalVariables(); global && global->IndexOf(Name) >= 0) {
        // Unlike the report's own variables, a global one is returned without being calculated
        // here.
        Value = global->Variables(Name);
        return true;
    }
    // When the hook supplies script values, the name is left to it and the script's variables are
    // not searched here.
    if (TqnvQV2Events *hook = QV2Events(); hook && hook->OnGetScriptValue)
        return false;
    if (TvpCustomVariable *v = FScript->FindLocal(Name)) {
        // A procedure or method is not a value. Such a name is refused here and goes through the
        // expression cache, which calls it.
        if (!dynamic_cast<script::TvpProcVariable *>(v) && !dynamic_cast<script::TvpMethodHelper *>(v)) {
            Value = script::vpToVariant(v->GetValue());
            return true;
        }
    }
    return false;
}

// Takes the cheap ways first, a name and then an aggregate, and compiles only what is left. An
// expression that fails ends in one of four ways: the null value, its own text, an exception for a
// calling script, or an entry in the error list together with an exception.
QVariant TqnvReport::Calc(const QString &Expression, bool FromScript)
{
    QVariant value;
    if (LookupValue(Expression, value))
        return value;
    if (aggregateCall(Expression, value))
        return value;
    QString error;
    // The cache writes its functions in this language, and a template or a user of the report may
    // have changed it since the last call.
    FExpressionCache->ScriptLanguage = FScriptLanguage;
    const bool done = FExpressionCache->Calc(Expression, error, value, FScript.get());
    // What the expression asked for that could not run under its feet (preparing the report)
    // runs now, unless an action or an outer expression is still running.
    if (!FExpressionCache->Running())
        runQueuedAfterEvent();
    if (done)
        return value;
    // The cache leaves value alone when running fails, so a division by zero gives the null that
    // LookupValue put there.
    if (error == kZeroDivide && FEngineOptions->IgnoreDevByZero)
        return value;
    if (FEngineOptions->IgnoreExprError)
        return Expression;
    // An error raised on behalf of a script is thrown without being listed here, as the script may
    // handle it. Otherwise the text gains the advice about brackets and the place of the current
    // object before it is listed.
    if (FromScript)
        throw Exception(ResourceText("clErrorInExp") + error);
    error += fieldWithoutBrackets(Expression);
    if (!FCurObject.isEmpty())
        error = ObjectPlace(FCurObject) + QStringLiteral(": ") + error;
    AddError(error);
    throw Exception(error);
}

} // namespace tarmin::report
