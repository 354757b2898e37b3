#pragma once
// The report object: root of a report's tree (its children are the pages), owner of the data
// set lists, variables, options, the script with its expression cache, the error list and the
// delayed commands; reader and writer of templates, with template inheritance.
#include "common/exception.h"
#include "report/model/component.h"
#include "report/model/options.h"
#include "report/model/styles.h"
#include "report/model/variables.h"
#include "report/model/datasets.h"
#include "report/model/delayed.h"
#include "report/model/previewpageslist.h"
#include "report/model/reportini.h"
#include "report/model/reportrunner.h"
#include "report/model/reportcontext.h"
#include "report/model/templateplaces.h"
#include "script/vp_script.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

class QObject;
class QTimer;

namespace tarmin::report {

class TqnvReport;
class TqnvAggregateList;

// Compiles each distinct expression text once (per script procedure) into functions of a
// script of its own whose parent is the report's script, and evaluates them.
class TqnvExpressionCache {
public:
    explicit TqnvExpressionCache(script::TvpScript *MainScript);
    ~TqnvExpressionCache();
    void Clear();
    // False with Error set when the expression did not compile or raised.
    bool Calc(const QString &Expression, QString &Error, QVariant &Value, script::TvpScript *Script);
    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value);
    QString ScriptLanguage;
    // How many functions were compiled since the last Clear.
    int CompiledCount() const { return FCompiled; }
    // True while one of the cached functions runs: clearing the cache then would free the code
    // being run.
    bool Running() const { return FRunning > 0; }

private:
    QString keyOf(const QString &Text) const { return FCaseSensitive ? Text : Text.toCaseFolded(); }
    script::TvpCustomVariable *compile(const QString &Expression, QString &Error);

    std::map<QString, script::TvpCustomVariable *> FExpressions;
    std::unique_ptr<script::TvpScript> FScript;
    script::TvpScript *FMainScript;
    bool FCaseSensitive = true;
    int FCompiled = 0;
    int FRunning = 0;
};

// The values the engine supplies for the system variables (tests and the tool set them).
struct TqnvSystemValues {
    double StartDate = 0;
    double StartTime = 0;
    int Page = 1;         // logical page number
    int PageIndex = 0;    // current prepared page, from 0
    int TotalPages = 0;   // logical total
    int TotalPagesN = 0;  // engine's total count
    int Line = 0;
    int LineN = 0;
    int TableRow = 0;
    int TableColumn = 0;
};

class TqnvReport : public TqnvComponent, public IqnvReportContext {
public:
    TqnvReport();
    ~TqnvReport() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    bool IsReport() const override { return true; }
    IqnvReportContext *ReportContext() override { return this; }

    void Clear() override;

    // Lists and options.
    TqnvReportDataSets *DataSets() const { return FDataSets.get(); }
    TqnvReportDataSets *EnabledDataSets() const { return FEnabledDataSets.get(); }
    TqnvVariables *Variables() const { return FVariables.get(); }
    TqnvStyles *Styles() const { return FStyles.get(); }
    TqnvEngineOptions *EngineOptions() const { return FEngineOptions.get(); }
    TqnvPreviewOptions *PreviewOptions() const { return FPreviewOptions.get(); }
    TqnvPrintOptions *PrintOptions() const { return FPrintOptions.get(); }
    TqnvReportOptions *ReportOptions() const { return FReportOptions.get(); }
    const QStringList &Errors() const { return FErrors; }
    // The failure that stopped the last preparation before its end (the disk of the page file
    // full, an error nothing went past), as listed; empty when it ran to its end, whatever
    // errors it went past. Pages prepared up to such a failure are not the report.
    const QString &PreparationStop() const { return FPreparationStop; }
    // The drill-down groups the user expanded, by their drill names; the preview toggles them.
    QStringList &DrillState() { return FDrillState; }
    // Adds a line to the sorted error list (each line once).
    void AddError(const QString &Line) override;
    // Where an object stands, for a message that its reader acts on: "line 12: Amount
    // (TqnvMemoView)" when the template's file names it on that line, "Amount (TqnvMemoView)"
    // otherwise; a name that no object has stays as it is.
    QString ObjectPlace(const QString &Name) const;
    // The line of the template that holds the object; 0 when unknown.
    int ObjectLine(const TqnvComponent &Object) const;
    QString ObjectPlace(const TqnvComponent *Object) const;
    QString PlaceOf(const TqnvComponent *Object) const override { return ObjectPlace(Object); }
    // A script error as the report lists it: the template's line of the script's line first
    // (when the file is known), then "Script error at LINE:COLUMN", the routine holding that
    // line, Context (what ran it, when not empty), and the message.
    QString ScriptErrorText(const QString &Position, const QString &Message, const QString &Context = QString()) const;
    void ClearErrors() { FErrors.clear(); }
    QStringList SysVariables() const { return FSysVariables; }
    TqnvSystemValues &SystemValues() { return FSystemValues; }
    TqnvAggregateList *Aggregates() const { return FAggregates.get(); }
    // The band being printed: aggregate calls read the items of this container.
    TqnvComponent *CurrentBand() const { return FCurrentBand.get(); }
    void SetCurrentBand(TqnvComponent *Value) { FCurrentBand = Value; }

    // Data sets.
    TqnvDataSet *DataSet() const { return FDataSet.get(); }
    void SetDataSet(TqnvDataSet *Value);
    QString DataSetName() const;
    void SetDataSetName(const QString &Value);
    TqnvDataSet *GetDataset(const QString &Alias) const;
    QString GetAlias(const TqnvDataSet *DataSet) const;
    void GetDatasetAndField(const QString &ComplexName, TqnvDataSet *&DataSet, QString &Field) const;
    // Whether the whole text is one alias."field" name, not an expression that merely starts like one.
    static bool IsDataFieldName(const QString &Name);
    void GetDataSetList(QStringList &List, bool OnlyDB = false) const;
    void GetActiveDataSetList(QStringList &List) const;

    // Published settings.
    QString Version() const { return QStringLiteral("2023.1.3"); }
    void SetVersion(const QString &) {}
    QString ParentReport() const { return FParentReport; }
    // Loads the parent template into the report and keeps a copy of it (see report.cpp).
    void SetParentReport(const QString &Value);
    TqnvReport *ParentReportObject() const { return FParentReportObject.get(); }
    // Makes the report inherit from a template it did not inherit from: the template is
    // loaded and the report's own objects merged on top. Mode 0 asks the user when names
    // clash, 1 deletes the report's clashing objects, other values rename them. False when
    // the template is the report's own file, could not be loaded, or the user cancelled.
    bool InheritFromTemplate(const QString &TemplateName, int Mode = 0);
    bool DotMatrixReport() const { return FDotMatrixReport; }
    void SetDotMatrixReport(bool Value) { FDotMatrixReport = Value; }
    QString IniFile() const { return FIniFile; }
    void SetIniFile(const QString &Value) { FIniFile = Value; }
    // The settings store IniFile names (the user's settings for "\Software\..." names).
    std::unique_ptr<CustomIniFile> GetIniFile() const;
    // Makes the printer PrintOptions.Printer names the current one, when the printer list has it.
    void SelectPrinter();
    bool OldStyleProgress() const { return FOldStyleProgress; }
    void SetOldStyleProgress(bool Value) { FOldStyleProgress = Value; }
    bool ShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool Value) { FShowProgress = Value; }
    bool StoreInDFM() const { return FStoreInDFM; }
    void SetStoreInDFM(bool Value) { FStoreInDFM = Value; }
    QString ScriptLanguage() const override { return FScriptLanguage; }
    void SetScriptLanguage(const QString &Value) { FScriptLanguage = Value; }
    StringList *ScriptText() const { return FScriptText.get(); }
    QString OnRunDialogs() const { return FOnRunDialogs; }
    void SetOnRunDialogs(const QString &Value) { FOnRunDialogs = Value; }
    QString OnStartReport() const { return FOnStartReport; }
    void SetOnStartReport(const QString &Value) { FOnStartReport = Value; }
    QString OnStopReport() const { return FOnStopReport; }
    void SetOnStopReport(const QString &Value) { FOnStopReport = Value; }
    QString OnReportPrint() const { return FOnReportPrint; }
    void SetOnReportPrint(const QString &Value) { FOnReportPrint = Value; }
    QString FileName() const { return FFileName; }
    QString TemplateFileName() const override { return FFileName; }
    void SetFileName(const QString &Value) { FFileName = Value; }
    bool StreamLoaded() const { return FStreamLoaded; }
    // The page file cache as the last template loaded asks for it (its EngineOptions.UseFileCache,
    // the program's setting where it says nothing). The load keeps the program's setting; a
    // caller that lets templates choose takes this one.
    bool TemplateUseFileCache() const { return FTemplateUseFileCache; }

    // Templates. Loads are queued while a report action runs (and then answer false).
    bool LoadFromFile(const QString &FileName, bool ExceptionIfNotFound = false);
    void SaveToFile(const QString &FileName);
    void LoadFromStream(QIODevice &Stream);
    void SaveToStream(QIODevice &Stream, bool SaveChildren = true, bool SaveDefaultValues = false);
    // Before the report is written to FileName: an absolute parent template name becomes
    // relative to that file's folder.
    void MakeParentReportRelative(const QString &FileName);
    // Once FileName names the file being written: a relative parent template name that the
    // program's folder does not hold is made relative to the new folder, from the folder it
    // was relative to, so that the written template finds its parent again.
    void RebaseParentReport();
    // Makes sure the first page is a data page holding the report's data sets (when the
    // data-page class is registered).
    void CheckDataPage();
    TqnvComponent *FindObject(const QString &Name) const override;
    void WriteNestedProperties(TqnvXMLItem *Item, TqnvComponent *Ancestor) override;
    bool ReadNestedProperty(TqnvXMLItem *Item) override;
    bool TakesNestedElement(const QString &Name) const override;
    void Notification(TqnvComponent *Component, bool Removing) override;

    // Report actions and delayed commands.
    bool IsReportActionRunning() const { return FPreparing || FActionDepth > 0 || FEngineRunning || ScriptRunning(); }
    void SetPreparing(bool Value) { FPreparing = Value; }
    // The report's script is running a procedure (an event, the main program, a Calc).
    bool ScriptRunning() const;
    // Set by the engine while it runs, and in its last pass (for the progress texts).
    void SetEngineRunning(bool Value) { FEngineRunning = Value; }
    bool EngineRunning() const { return FEngineRunning; }
    void SetEngineFinalPass(bool Value) { FEngineFinalPass = Value; }

    // Preparing, showing, printing, exporting (through the runner the upper layers install).
    // The current prepared pages: made on first use; null while no pages layer is installed.
    std::shared_ptr<TqnvPreviewPages> PreviewPages() { return FPreviewPagesList->Current(); }
    void SetPreviewPages(const std::shared_ptr<TqnvPreviewPages> &Pages) { FPreviewPagesList->SetCurrent(Pages); }
    std::shared_ptr<TqnvPreviewPages> MainPreviewPages() { return FPreviewPagesList->Main(); }
    // The picture-cache options of the current set; a set made later starts with the main set's.
    // Null without prepared pages.
    TqnvPictureCacheOptions *PictureCacheOptions();
    void SetMainPreviewPages(const std::shared_ptr<TqnvPreviewPages> &Pages) { FPreviewPagesList->SetMain(Pages); }
    TqnvPreviewPagesList *PreviewPagesList() const { return FPreviewPagesList.get(); }
    // Another set became current: the script and the attached preview are told.
    void CurrentPreviewPagesChanged();
    // Runs the script and the engine into the current pages; false with the errors reported.
    bool PrepareReport(bool ClearLastReport = true);
    // Shows the preview at once and prepares 50 ms later (old-style progress: prepares first).
    void ShowReport(bool ClearLastReport = true);
    void ShowPreparedReport();
    // Prepares one page into the current pages, without dialogs.
    bool PreparePage(TqnvComponent *Page);
    bool Print();
    bool Export(TqnvCustomExportFilter &Filter);
    void RefreshActivePreviewedReport();
    // The attached preview control (not owned).
    IqnvAttachedPreview *Preview() const { return FPreview; }
    void SetPreview(IqnvAttachedPreview *Value);
    // Progress of the engine, the printing and the exporting.
    void InternalOnProgressStart(TqnvProgressType ProgressType);
    void InternalOnProgress(TqnvProgressType ProgressType, int Progress);
    void InternalOnProgressStop(TqnvProgressType ProgressType);
    void SetProgressMessage(const QString &Text, bool IsHint = false, bool ProcessMessages = false);
    // Whether the 50 ms preparation of ShowReport waits to start.
    bool PrepareTimerActive() const;
    TqnvDelayedCommandManager *CommandManager() const { return FCommandManager.get(); }
    void RunDelayedCommands() { FCommandManager->RunAll(); }

    // Expressions and the script.
    // FromScript: called by the report's running script (errors then name the expression).
    QVariant Calc(const QString &Expression, bool FromScript);
    // The views' report context.
    QVariant Calc(const QString &Expression) override { return Calc(Expression, false); }
    void SetCurrentObject(TqnvComponent *Object) override;
    TqnvVariables *ReportVariables() override { return FVariables.get(); }
    const TqnvStyleItem *FindStyle(const QString &Name) const override { return FStyles->Find(Name); }
    TqnvComponent *FindDataSet(const QString &Name) const override;
    QString DataSetUserName(const TqnvComponent *DataSet) const override;
    // The name lookup of Calc and Get: true when Name resolved without compiling.
    bool LookupValue(const QString &Name, QVariant &Value);
    bool PrepareScript(TqnvReport *ActiveReport = nullptr);
    // One line per event of the report and its objects that names a routine its compiled script
    // lacks (the event would run nothing), with the object's place, the event, the name and the
    // routine it most likely misspells. Empty while the script is not compiled.
    QStringList EventsNamingNoRoutine() const;
    script::TvpScript *Script() const { return FLentScript ? FLentScript : FScript.get(); }
    TqnvExpressionCache *ExpressionCache() const { return FExpressionCache.get(); }
    // Whether expressions that differ only in letter case are compiled apart (the default:
    // 'abc' and 'ABC' are two texts).
    bool CaseSensitiveExpressions() const { return FExpressionCache->CaseSensitive(); }
    void SetCaseSensitiveExpressions(bool Value) { FExpressionCache->SetCaseSensitive(Value); }
    void SetCurrentObjectName(const QString &Value) { FCurObject = Value; }
    QString CurrentObjectName() const { return FCurObject; }
    QVariant Value() const;
    void SetValue(const QVariant &Value) override;
    // Through the data-link protocols of the report environment.
    bool LoadDataLink(const QString &Link, IqnvDataLinkObject *Object) override;
    TqnvComponent *Self() const;
    void SetSelf(TqnvComponent *Value);
    bool Terminated() const { return FTerminated; }
    void SetTerminated(bool Value);
    // A program function for scripts; calls reach OnUserFunction.
    void AddFunction(const QString &Declaration, const QString &Category = QString(), const QString &Description = QString());
    // Script events: RunAlways also outside a preparation.
    void DoNotifyEvent(TqnvComponent *Object, const QString &EventName, bool RunAlways = false);
    void NotifyEvent(TqnvComponent *Object, const QString &EventName) override { DoNotifyEvent(Object, EventName); }
    void DoParamEvent(const QString &EventName, QVariantList &Params, bool RunAlways = false);
    // The program's event first, then the object's script event.
    void DoBeforePrint(TqnvReportComponent *Object);
    void DoAfterPrint(TqnvReportComponent *Object);

    // Program events.
    std::function<void(const QString &Name, QVariant &Value)> OnGetValue;
    std::function<void(TqnvReport *Sender, const QString &Name, QVariant &Value)> OnNewGetValue;
    std::function<QVariant(const QString &Name, const QVariantList &Params)> OnUserFunction;
    std::function<void(TqnvReportComponent *Object)> OnBeforePrint;
    std::function<void(TqnvReportComponent *Object)> OnAfterPrint;
    // Program events of preparing and of progress.
    std::function<void(TqnvReport *Sender)> OnBeginDoc;
    std::function<void(TqnvReport *Sender)> OnAfterScriptCompile;
    std::function<void(TqnvReport *Sender)> OnEndDoc;
    std::function<void(TqnvReport *Sender)> OnPreview;
    // The preview window (a widget, given as its object) closes.
    std::function<void(TqnvReport *Sender, QObject *PreviewForm)> OnClosePreview;
    std::function<void(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress)> OnProgressStart;
    std::function<void(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress)> OnProgress;
    std::function<void(TqnvReport *Sender, TqnvProgressType ProgressType, int Progress)> OnProgressStop;
    // Loads a parent template into the report instead of the file lookup.
    std::function<bool(TqnvReport *Report, const QString &TemplateName)> OnLoadTemplate;
    // Loads the template of a detail report (a detail-report link in the preview) into
    // Detail instead of the file lookup; true when it did.
    std::function<bool(TqnvReport *Detail, const QString &TemplateName)> OnLoadDetailTemplate;
    // A template name as the report looks it up: a relative one beside the report's own file,
    // else beside the program.
    QString resolveTemplateName(const QString &Name) const;
    // Program events of the mouse over objects in the preview. Button: 0 left, 1 right, 2
    // middle; a click handler may mark the object changed.
    std::function<void(TqnvComponent *Object, int Button, bool &Modified, unsigned Shift)> OnClickObject;
    std::function<void(TqnvComponent *Object, int Button, bool &Modified, unsigned Shift)> OnDblClickObject;
    std::function<void(TqnvComponent *Object)> OnMouseEnter;
    std::function<void(TqnvComponent *Object)> OnMouseLeave;
    // The program's own data in a template (its "QnvCustomData" element): filled when the
    // report is saved, handed over when one is loaded.
    std::function<void(TqnvReport *Sender, TqnvXMLItem *Item)> OnSaveCustomData;
    std::function<void(TqnvReport *Sender, TqnvXMLItem *Item)> OnGetCustomData;
    void ConnectCustomData(TqnvXMLSerializer &Serializer) override;
    bool ThreadSafe() const override { return FEngineOptions->EnableThreadSafe; }

private:
    void reportErrors();
    // The lines of the template's file, read when a message first asks for one.
    const TqnvTemplatePlaces *places() const;
    // The report's template; copies the report makes of itself are not Packed (compressed or
    // encrypted), as they are read back as they were written.
    void writeTemplate(QIODevice &Stream, bool SaveChildren, bool SaveDefaultValues, bool Pack);
    // With the global data-set list off, the DataSets list names the program's enabled sets.
    void rebuildDataSets();
    // Data-set links that a load could not resolve are looked up again by their names.
    void bindDataSetsByName();
    // A report action whose layer is not installed: the line reported as an error.
    bool reportMissingLayer(const QString &Line);
    // True when the engine made the report (not cancelled, no error raised).
    bool runPreparation(TqnvPreviewPages &Pages);
    // The script's object variables name the report's objects as they are now (after the
    // template was loaded back); AddMissing registers the names the script lacks.
    void repointScriptObjects(bool AddMissing);
    void onPrepareTimer();
    bool progressWindowWanted(TqnvProgressType ProgressType) const;
    void runQueuedAfterEvent();
    QString eventErrorText(const TqnvComponent *Object, const QString &EventName, const Exception &Error) const;
    QVariant scriptGet(const QString &Name);
    // A whole expression that is one aggregate call: true with Value set.
    bool aggregateCall(const QString &Expression, QVariant &Value);
    void loadParentTemplate(const QString &Name);
    void registerScriptObjects(TqnvReport *Active);
    // Get, Set, IIF and the aggregates, which every report script may call.
    void bindScriptFunctions();
    struct MergeState;
    void mergeObjects(TqnvComponent *From, TqnvComponent *Into, MergeState &State);

    QString FCurObject;
    TqnvGuard<TqnvDataSet> FDataSet;
    QString FDataSetName;
    std::unique_ptr<TqnvReportDataSets> FDataSets;
    std::unique_ptr<TqnvReportDataSets> FEnabledDataSets;
    bool FDotMatrixReport = false;
    std::unique_ptr<TqnvEngineOptions> FEngineOptions;
    std::unique_ptr<TqnvPreviewOptions> FPreviewOptions;
    std::unique_ptr<TqnvPrintOptions> FPrintOptions;
    std::unique_ptr<TqnvReportOptions> FReportOptions;
    QStringList FErrors;
    QString FPreparationStop;
    QStringList FDrillState;
    QString FFileName;
    mutable std::unique_ptr<TqnvTemplatePlaces> FPlaces;
    QString FIniFile;
    bool FOldStyleProgress = false;
    QString FParentReport;
    std::unique_ptr<TqnvReport> FParentReportObject;
    bool FReloading = false;
    std::unique_ptr<script::TvpScript> FScript;
    // Self is set for every object printed and Value for every expression: found in the table
    // without a search while the table stays.
    mutable script::TvpNameCache FSelfName{QStringLiteral("Self")};
    mutable script::TvpNameCache FValueName{QStringLiteral("Value")};
    // Set while a parent template prepares its script for this report: the objects' start-of-report
    // step then sees the script that registers them.
    script::TvpScript *FLentScript = nullptr;
    script::TvpScript *FSaveParentScript = nullptr;
    bool FSaveParentScriptSet = false;
    std::unique_ptr<TqnvExpressionCache> FExpressionCache;
    QString FScriptLanguage;
    std::unique_ptr<StringList> FScriptText;
    bool FShowProgress = true;
    bool FStoreInDFM = true;
    QStringList FSysVariables;
    bool FTerminated = false;
    std::unique_ptr<TqnvVariables> FVariables;
    std::unique_ptr<TqnvStyles> FStyles;
    bool FStreamLoaded = false;
    bool FTemplateUseFileCache = false;
    bool FIsScriptObjectsAdded = false;
    std::unique_ptr<TqnvDelayedCommandManager> FCommandManager;
    std::unique_ptr<TqnvAggregateList> FAggregates;
    bool FPreparing = false;
    int FActionDepth = 0;
    bool FEngineRunning = false;
    bool FEngineFinalPass = true;
    std::unique_ptr<TqnvPreviewPagesList> FPreviewPagesList;
    IqnvAttachedPreview *FPreview = nullptr;
    std::unique_ptr<QTimer> FTimer;
    bool FProgressShown = false;
    QString FOnRunDialogs, FOnStartReport, FOnStopReport, FOnReportPrint;
    TqnvSystemValues FSystemValues;
    TqnvGuard<TqnvComponent> FCurrentBand;
    // Names of variables being expanded by Calc, so that one referring to itself stops.
    QStringList FExpanding;
    // Templates being loaded as parents along this chain, so that a cycle stops.
    QStringList FLoadingChain;
    script::TvpObject FScriptOwner;
};

// The hook object of the older template generation. Nothing in this program assigns its
// events; every path that asks it goes on as usual when they are empty.
struct TqnvQV2Events {
    // A value for a name, asked before anything else (an invalid QVariant: none).
    std::function<QVariant(const QString &Name)> OnGetValue;
    // Called at the end of registering a report's script.
    std::function<void(TqnvReport *Report)> OnPrepareScript;
    // Asked to load a template stream before the normal reader; true when it did.
    std::function<bool(TqnvReport *Report, QIODevice &Stream)> OnLoad;
    // Answers the names scripts ask for that nothing else resolves.
    std::function<QVariant(const QString &Name)> OnGetScriptValue;
    QString Filter;
};

// Made and freed by the report object's init (null outside it).
TqnvQV2Events *QV2Events();
// Held by template reading while a report's EnableThreadSafe is set.
std::recursive_mutex &TemplateLock();

// Scrambling of template passwords written without a crypter (each UTF-16 unit minus 10).
QString ScramblePassword(const QString &Password);
QString UnscramblePassword(const QString &Stored);

} // namespace tarmin::report
