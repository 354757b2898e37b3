// The report's actions: preparing, showing, printing and exporting, each reaching its layer
// through the runner, and the progress of long work.
#include "common/applicationondemand.h"
#include "common/exception.h"
#include "report/base/messagepump.h"
#include "report/base/resources.h"
#include "report/model/printerchoice.h"
#include "report/model/report.h"
#include "report/model/responsive.h"

#include "common/scopedvalue.h"
#include "report/model/reportui.h"
#include "script/vp_stmt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryFile>
#include <QTimer>

namespace tarmin::report {

namespace {

// ShowReport opens the preview first and prepares this much later, from the window's loop.
constexpr int kPrepareDelayMs = 50;

const char kNoEngine[] = "Reports cannot be prepared: no report engine is installed";
const char kNoPreview[] = "Reports cannot be shown: no report preview is installed";
const char kNoPrinting[] = "Reports cannot be printed: no printing is installed";
const char kNoExport[] = "Reports cannot be exported: no export is installed";

// The template lines of the objects that keep theirs, by name: the copy a preparation loads
// back was written by the program, and its lines are not those of the file the user wrote.
std::vector<std::pair<QString, int>> sourceLinesOf(TqnvReport &Report)
{
    std::vector<std::pair<QString, int>> lines;
    for (TqnvComponent *c : Report.AllObjects())
        if ((c->ComponentStyle() & csKeepsSourceLine) && !c->name().isEmpty())
            lines.emplace_back(c->name(), c->SourceLine());
    return lines;
}

void restoreSourceLines(TqnvReport &Report, const std::vector<std::pair<QString, int>> &Lines)
{
    for (const auto &[name, line] : Lines)
        if (TqnvComponent *c = Report.FindObject(name))
            c->SetSourceLine(line);
}
const char kRebuildFromScript[] = "Rebuild itself from the script is not allowed!";


// A resource format with one %s or %d filled.
QString formatRes(const char *name, const QString &Value)
{
    QString text = ResourceText(name);
    for (const char *mark : {"%s", "%d"}) {
        const qsizetype at = text.indexOf(QLatin1String(mark));
        if (at >= 0)
            return text.replace(at, 2, Value);
    }
    return text;
}

// The script's main program runs before the engine shows any progress; the window that can
// stop it must be up meanwhile (the engine then shows its own).
void runMainProgram(TqnvReport &Report)
{
    const bool window = !Report.EngineOptions()->EnableThreadSafe && Report.ShowProgress() && Report.OldStyleProgress();
    if (window)
        CurrentReportUi().ProgressStart(QString());
    IqnvAttachedPreview *preview = Report.Preview();
    if (preview)
        preview->InternalOnProgressStart(&Report, ptRunning, 0);
    const auto finish = [&] {
        if (preview && preview == Report.Preview())
            preview->InternalOnProgressStop(&Report, ptRunning, 0);
        if (window)
            CurrentReportUi().ProgressStop();
    };
    try {
        Report.Script()->Execute();
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

} // namespace

bool TqnvReport::ScriptRunning() const { return FScript->FIsRunning || FScript->FProgRunning != nullptr; }

bool TqnvReport::reportMissingLayer(const QString &Line)
{
    FErrors.clear();
    AddError(Line);
    reportErrors();
    return false;
}

// ---- prepared pages

TqnvPictureCacheOptions *TqnvReport::PictureCacheOptions()
{
    const auto &options = CurrentReportRunner().PictureCacheOptions;
    const std::shared_ptr<TqnvPreviewPages> pages = PreviewPages();
    return options && pages ? options(*pages) : nullptr;
}

void TqnvReport::CurrentPreviewPagesChanged()
{
    if (FIsScriptObjectsAdded)
        registerScriptObjects(this);
    if (FPreview)
        FPreview->PreviewPagesChanged();
}

void TqnvReport::SetPreview(IqnvAttachedPreview *Value)
{
    if (Value == FPreview)
        return;
    if (FPreview)
        FPreview->UnInit(this);
    FPreview = Value;
    if (FPreview)
        FPreview->Init(this, PreviewPages().get());
}

// ---- preparing

// Preparing, printing and exporting measure and draw text, and between pages hand the
// application its events: a program that makes its application on first need makes it first.
bool TqnvReport::PrepareReport(bool ClearLastReport)
{
    ensureApplication();
    // Asked for by an expression being worked out, preparing would clear the expression cache
    // and with it the code that asked: it waits until the expression is done.
    if (IsReportActionRunning() || FExpressionCache->Running()) {
        FCommandManager->AddCommand(std::make_unique<TqnvPrepareReportCommand>(this, ClearLastReport));
        return false;
    }
    bool prepared = false;
    {
        ScopedValue<bool> preparing(FPreparing, true);
        std::shared_ptr<TqnvPreviewPages> pages = PreviewPages();
        const ReportRunner &runner = CurrentReportRunner();
        if (ClearLastReport && pages && runner.ClearPages)
            runner.ClearPages(*pages);
        if (FPreview)
            FPreview->Init(this, pages.get());
        FErrors.clear();
        FPreparationStop.clear();
        FTerminated = false;
        for (int i = 0; i < FDataSets->count(); ++i)
            if (!FDataSets->Items(i)->DataSet())
                AddError(formatRes("clDSNotExist", FDataSets->Items(i)->DataSetName()));
        // A position or size the load refused leaves its object, and with a band all that follows
        // it, where the template never put it: the pages would print over one another.
        for (const QString &e : LoadRefusedPlacing())
            AddError(e);
        if (!pages || !runner.Prepare)
            AddError(QLatin1String(kNoEngine));
        if (FErrors.isEmpty())
            prepared = runPreparation(*pages);
    }
    // A preparation the user cancelled made no report, although nothing went wrong.
    const bool ok = prepared && FErrors.isEmpty();
    if (!FErrors.isEmpty())
        reportErrors();
    RunDelayedCommands();
    return ok;
}

bool TqnvReport::runPreparation(TqnvPreviewPages &Pages)
{
    // The script may change the template's objects while it runs; a copy taken now is loaded
    // back afterwards, so that only the prepared pages keep those changes.
    const bool keepTemplate = FEngineOptions->DestroyForms;
    std::unique_ptr<QIODevice> saved;
    const QString password = FReportOptions->Password;
    const int splicingLine = FPrintOptions->SplicingLine;
    if (keepTemplate) {
        if (FEngineOptions->UseFileCache) {
            const QString dir = FEngineOptions->TempDir.isEmpty() ? QDir::tempPath() : FEngineOptions->TempDir;
            auto file = std::make_unique<QTemporaryFile>(QDir(dir).filePath(QStringLiteral("qnvXXXXXX.tmp")));
            if (!file->open()) {
                AddError(QStringLiteral("Cannot create file \"%1\".").arg(file->fileTemplate()));
                return false;
            }
            saved = std::move(file);
        } else {
            auto buffer = std::make_unique<QBuffer>();
            buffer->open(QIODevice::ReadWrite);
            saved = std::move(buffer);
        }
        FReportOptions->Password.clear();
        SaveToStream(*saved);
        FReportOptions->Password = password;
    }

    bool prepared = false;
    const TqnvResponsiveRun responsive(*this);
    try {
        if (OnBeginDoc)
            OnBeginDoc(this);
        if (PrepareScript()) {
            if (OnAfterScriptCompile)
                OnAfterScriptCompile(this);
            if (FScript->Statement() && FScript->Statement()->Count() > 0)
                runMainProgram(*this);
            bool done = false;
            if (!FTerminated)
                done = CurrentReportRunner().Prepare(*this, Pages, nullptr, true);
            if (done && !FTerminated) {
                if (OnEndDoc)
                    OnEndDoc(this);
                prepared = true;
            } else if (const auto &close = CurrentReportRunner().ClosePreview) {
                close(*this);
            }
        }
    } catch (const Exception &e) {
        // The main program's statement that raised, when it was one.
        const QString position = FScript->FErrorPos;
        FPreparationStop = position.isEmpty() ? e.message() : ScriptErrorText(position, e.message());
        AddError(FPreparationStop);
    }

    if (saved) {
        const QStringList errors = FErrors;
        const QString fileName = FFileName;
        const bool streamLoaded = FStreamLoaded;
        const TqnvDuplexMode duplex = FPrintOptions->Duplex;
        const bool scriptObjectsAdded = FIsScriptObjectsAdded;
        const std::vector<std::pair<QString, int>> lines = sourceLinesOf(*this);
        {
            ScopedValue<bool> reloading(FReloading, true);
            ScopedValue<bool> preparing(FPreparing, false);
            saved->seek(0);
            LoadFromStream(*saved);
        }
        restoreSourceLines(*this, lines);
        const QStringList reloadErrors = FErrors;
        FErrors = errors;
        for (const QString &e : reloadErrors)
            AddError(e);
        FFileName = fileName;
        FStreamLoaded = streamLoaded;
        FReportOptions->Password = password;
        FPrintOptions->SplicingLine = splicingLine;
        FPrintOptions->Duplex = duplex;
        // Scripts run after the preparation too (preview events): their object names now
        // reach the reloaded objects.
        repointScriptObjects(false);
        FIsScriptObjectsAdded = scriptObjectsAdded;
    }
    return prepared;
}

void TqnvReport::repointScriptObjects(bool AddMissing)
{
    for (TqnvComponent *c : AllObjects()) {
        if (c->IsAncestor() || c->name().isEmpty())
            continue;
        if (script::TvpCustomVariable *v = FScript->FindLocal(c->name()))
            v->SetValue(script::TvpValue(int(handleOf(c))));
        else if (AddMissing)
            FScript->AddObject(c->name(), c);
    }
}

bool TqnvReport::PreparePage(TqnvComponent *Page)
{
    ensureApplication();
    std::shared_ptr<TqnvPreviewPages> pages = PreviewPages();
    const ReportRunner &runner = CurrentReportRunner();
    if (!pages || !runner.Prepare)
        return reportMissingLayer(QLatin1String(kNoEngine));
    bool ok = false;
    {
        ScopedValue<bool> preparing(FPreparing, true);
        FErrors.clear();
        for (TqnvComponent *c : AllObjects())
            c->BeforeStartReport();
        if (!FIsScriptObjectsAdded) {
            repointScriptObjects(true);
            registerScriptObjects(this);
        }
        ok = runner.Prepare(*this, *pages, Page, false);
    }
    RunDelayedCommands();
    return ok;
}

// ---- showing

void TqnvReport::ShowReport(bool ClearLastReport)
{
    if (IsReportActionRunning()) {
        FCommandManager->AddCommand(std::make_unique<TqnvShowReportCommand>(this, ClearLastReport));
        return;
    }
    if (FOldStyleProgress && ScriptRunning())
        throw Exception(QLatin1String(kRebuildFromScript));
    if (!FPreview && !CurrentReportRunner().Show) {
        reportMissingLayer(QLatin1String(kNoPreview));
        return;
    }
    std::shared_ptr<TqnvPreviewPages> pages = PreviewPages();
    if (ClearLastReport && pages)
        if (const auto &clear = CurrentReportRunner().ClearPages)
            clear(*pages);
    if (FOldStyleProgress) {
        if (PrepareReport(false))
            ShowPreparedReport();
        return;
    }
    if (!FTimer) {
        // A timer runs on the application's events.
        ensureApplication();
        FTimer = std::make_unique<QTimer>();
        FTimer->setInterval(kPrepareDelayMs);
        QObject::connect(FTimer.get(), &QTimer::timeout, [this] { onPrepareTimer(); });
    }
    FTimer->start();
    ShowPreparedReport();
}

void TqnvReport::onPrepareTimer()
{
    // A script procedure that runs now would be interrupted; the next tick tries again.
    if (ScriptRunning())
        return;
    FTimer->stop();
    PrepareReport(false);
}

bool TqnvReport::PrepareTimerActive() const { return FTimer && FTimer->isActive(); }

void TqnvReport::ShowPreparedReport()
{
    if (FPreview) {
        FPreview->Init(this, PreviewPages().get());
        return;
    }
    const auto &show = CurrentReportRunner().Show;
    if (!show) {
        reportMissingLayer(QLatin1String(kNoPreview));
        return;
    }
    if (OnPreview)
        OnPreview(this);
    show(*this, PreviewPages());
}

void TqnvReport::RefreshActivePreviewedReport()
{
    if (IsReportActionRunning()) {
        FCommandManager->AddCommand(std::make_unique<TqnvRefreshReportCommand>(this, false));
        return;
    }
    if (FPreview)
        FPreview->RefreshReport();
}

// ---- printing and exporting

bool TqnvReport::Print()
{
    ensureApplication();
    const auto &print = CurrentReportRunner().Print;
    if (!print)
        return reportMissingLayer(QLatin1String(kNoPrinting));
    std::shared_ptr<TqnvPreviewPages> pages = PreviewPages();
    if (!pages)
        return reportMissingLayer(QLatin1String(kNoEngine));
    return print(*this, *pages);
}

bool TqnvReport::Export(TqnvCustomExportFilter &Filter)
{
    ensureApplication();
    const auto &exportPages = CurrentReportRunner().Export;
    if (!exportPages)
        return reportMissingLayer(QLatin1String(kNoExport));
    std::shared_ptr<TqnvPreviewPages> pages = PreviewPages();
    if (!pages)
        return reportMissingLayer(QLatin1String(kNoEngine));
    return exportPages(*this, *pages, Filter);
}

// ---- settings and printer

std::unique_ptr<CustomIniFile> TqnvReport::GetIniFile() const { return MakeReportIniFile(FIniFile); }

void TqnvReport::SelectPrinter()
{
    if (PrinterChoice *choice = ReportEnvironment::current().printerChoice())
        choice->Select(FPrintOptions->Printer);
}

// ---- progress

bool TqnvReport::progressWindowWanted(TqnvProgressType ProgressType) const
{
    return FShowProgress && (FOldStyleProgress || ProgressType != ptRunning);
}

void TqnvReport::InternalOnProgressStart(TqnvProgressType ProgressType)
{
    if (OnProgressStart)
        OnProgressStart(this, ProgressType, 0);
    if (FEngineOptions->EnableThreadSafe)
        return;
    if (progressWindowWanted(ProgressType)) {
        if (FProgressShown)
            CurrentReportUi().ProgressStop();
        CurrentReportUi().ProgressStart(QString());
        FProgressShown = true;
    }
    if (FPreview && ProgressType == ptRunning)
        FPreview->InternalOnProgressStart(this, ProgressType, 0);
    ProcessPendingMessages();
}

void TqnvReport::InternalOnProgress(TqnvProgressType ProgressType, int Progress)
{
    if (OnProgress)
        OnProgress(this, ProgressType, Progress);
    if (FEngineOptions->EnableThreadSafe)
        return;
    if (progressWindowWanted(ProgressType) && FProgressShown) {
        const char *name = ProgressType == ptExporting ? "prExporting"
                           : ProgressType == ptPrinting ? "prPrinting"
                           : FEngineFinalPass          ? "prRunning"
                                                       : "prRunningFirst";
        ReportUi &ui = CurrentReportUi();
        ui.ProgressMessage(formatRes(name, QString::number(Progress)));
        ui.Progress(Progress);
        if (ui.ProgressCancelled())
            SetTerminated(true);
    }
    if (FPreview && ProgressType == ptRunning)
        FPreview->InternalOnProgress(this, ProgressType, Progress);
    ProcessPendingMessages();
}

void TqnvReport::InternalOnProgressStop(TqnvProgressType ProgressType)
{
    if (OnProgressStop)
        OnProgressStop(this, ProgressType, 0);
    if (FEngineOptions->EnableThreadSafe)
        return;
    if (progressWindowWanted(ProgressType) && FProgressShown) {
        CurrentReportUi().ProgressStop();
        FProgressShown = false;
    }
    if (FPreview && ProgressType == ptRunning)
        FPreview->InternalOnProgressStop(this, ProgressType, 0);
    ProcessPendingMessages();
}

void TqnvReport::SetProgressMessage(const QString &Text, bool IsHint, bool ProcessMessages)
{
    if (FEngineOptions->EnableThreadSafe)
        return;
    if (FOldStyleProgress && FEngineRunning && FShowProgress && FProgressShown)
        CurrentReportUi().ProgressMessage(Text);
    if (FPreview)
        FPreview->ShowStatusText(Text, IsHint);
    if (ProcessMessages)
        ProcessPendingMessages();
}

} // namespace tarmin::report
