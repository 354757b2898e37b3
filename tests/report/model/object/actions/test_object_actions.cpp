// Preparing, showing, printing and exporting a report through doubles of the engine, the
// preview and printing: the order of events, the template put back after preparation, errors
// shown once, actions queued while another runs, and clear errors while a layer is missing.
#include "../object_support.h"

#include "report/engine/previewpages.h"
#include "report/output/exportfilter.h"
#include "report/output/outputinit.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/output/reporttransport.h"
#include "report/output/printers/printerdevice.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"
#include "support/events.h"

#include <QSettings>

#include <QEventLoop>
#include <QTimer>

namespace tarmin::test {
namespace {

class NullFilter : public TqnvCustomExportFilter {
public:
    NullFilter() : TqnvCustomExportFilter(true) {}
    void ExportObject(TqnvComponent *) override {}
};

// Installs doubles into the runner's slots for one test and empties them afterwards.
class FakeLayers {
public:
    explicit FakeLayers(bool Install = true)
    {
        if (!Install)
            return;
        ReportRunner &r = CurrentReportRunner();
        r.NewPages = [this](TqnvReport &) {
            log << "new pages";
            return std::make_shared<TqnvPreviewPages>();
        };
        r.ClearPages = [this](TqnvPreviewPages &) { log << "clear pages"; };
        r.Prepare = [this](TqnvReport &Report, TqnvPreviewPages &Pages, TqnvComponent *Page, bool RunDialogs) {
            log << (Page ? "prepare " + Page->name() : QStringLiteral("prepare")) + (RunDialogs ? "" : " without dialogs");
            preparedInto = &Pages;
            return engine ? engine(Report) : true;
        };
        r.Show = [this](TqnvReport &Report, const std::shared_ptr<TqnvPreviewPages> &Pages) {
            log << "show";
            shown = Pages;
            if (whileShown)
                whileShown(Report);
        };
        r.Print = [this](TqnvReport &, TqnvPreviewPages &Pages) {
            log << "print";
            printed = &Pages;
            return true;
        };
        r.Export = [this](TqnvReport &, TqnvPreviewPages &, TqnvCustomExportFilter &Filter) {
            log << "export";
            exported = &Filter;
            return true;
        };
    }
    ~FakeLayers() { CurrentReportRunner() = ReportRunner{}; }

    QStringList log;
    std::function<bool(TqnvReport &)> engine;
    std::function<void(TqnvReport &)> whileShown;
    TqnvPreviewPages *preparedInto = nullptr;
    TqnvPreviewPages *printed = nullptr;
    TqnvCustomExportFilter *exported = nullptr;
    std::shared_ptr<TqnvPreviewPages> shown;
};

// Runs the window loop, as a modal preview does, until the delayed preparation has run.
void waitForDelayedPreparation(TqnvReport &Report)
{
    processEventsUntil([&] { return !Report.PrepareTimerActive(); });
}

class ReportActionsTest : public ReportObjectTest {
protected:
    void SetUp() override { report.EngineOptions()->NewSilentMode = simMessageBoxes; }
    RecordingUi ui;
    TqnvReport report;
};

TEST_F(ReportActionsTest, EachActionReportsItsMissingLayerOnce)
{
    FakeLayers none(false);
    NullFilter filter;
    const struct {
        const char *name;
        std::function<bool(TqnvReport &)> act;
        const char *line;
    } cases[] = {
        {"prepare", [](TqnvReport &r) { return r.PrepareReport(); }, "no report engine is installed"},
        {"show", [](TqnvReport &r) { r.ShowReport(); return false; }, "no report preview is installed"},
        {"print", [](TqnvReport &r) { return r.Print(); }, "no printing is installed"},
        {"export", [&filter](TqnvReport &r) { return r.Export(filter); }, "no export is installed"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ui.shown.clear();
        EXPECT_FALSE(c.act(report));
        ASSERT_EQ(ui.shown.size(), 1);
        EXPECT_TRUE(ui.shown[0].startsWith("The following error(s) have occured:\r\n"));
        EXPECT_TRUE(ui.shown[0].contains(c.line)) << ui.shown[0].toStdString();
        EXPECT_FALSE(report.IsReportActionRunning());
    }
    EXPECT_EQ(report.PreviewPages(), nullptr);
}

// The script's changes to the template last only for the preparation: the engine sees them,
// the template afterwards does not, and the password and print settings survive the reload.
TEST_F(ReportActionsTest, PreparationRunsInOrderAndPutsTheTemplateBack)
{
    FakeLayers layers;
    report.Variables()->SetVariables("Title", "'before'");
    report.ScriptText()->setText("begin Set('Title', '''changed'''); end.");
    report.ReportOptions()->Password = "secret";
    report.PrintOptions()->SplicingLine = 7;
    QString seenByEngine;
    report.OnBeginDoc = [&](TqnvReport *) { layers.log << "begin doc"; };
    report.OnAfterScriptCompile = [&](TqnvReport *) { layers.log << "compiled"; };
    report.OnEndDoc = [&](TqnvReport *) { layers.log << "end doc"; };
    layers.engine = [&](TqnvReport &r) {
        EXPECT_TRUE(r.IsReportActionRunning());
        seenByEngine = r.Calc("Title").toString();
        r.PrintOptions()->SplicingLine = 1;
        return true;
    };

    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(layers.log, (QStringList{"new pages", "clear pages", "begin doc", "compiled", "prepare", "end doc"}));
    EXPECT_EQ(seenByEngine, "changed");
    EXPECT_EQ(report.Calc("Title").toString(), "before");
    EXPECT_EQ(report.ReportOptions()->Password, "secret");
    EXPECT_EQ(report.PrintOptions()->SplicingLine, 7);
    EXPECT_EQ(layers.preparedInto, report.PreviewPages().get());
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();
    EXPECT_FALSE(report.IsReportActionRunning());
}

// After the template is loaded back, the script's names reach the new objects, so events
// that run while the pages are previewed see the template as it is now.
TEST_F(ReportActionsTest, ScriptNamesFollowTheReloadedObjects)
{
    FakeLayers layers;
    addPageWithMemo(report, "template");
    report.ScriptText()->setText("function Probe: String; begin Result := Memo1.Text end; begin end.");
    EXPECT_TRUE(report.PrepareReport());
    auto *reloaded = dynamic_cast<TqnvMemoView *>(report.FindObject("Memo1"));
    ASSERT_TRUE(reloaded);
    reloaded->SetText("now");
    EXPECT_EQ(report.Calc("Probe").toString(), "now");
}

TEST_F(ReportActionsTest, TemplateIsPutBackThroughATemporaryFileToo)
{
    FakeLayers layers;
    QTemporaryDir dir;
    report.EngineOptions()->UseFileCache = true;
    report.EngineOptions()->TempDir = dir.path();
    report.Variables()->SetVariables("Title", "'before'");
    layers.engine = [&](TqnvReport &r) {
        r.Variables()->SetVariables("Title", "'changed'");
        return true;
    };
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(report.Calc("Title").toString(), "before");
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());

    // Without a place for the copy nothing is prepared, rather than losing the template.
    report.EngineOptions()->TempDir = dir.filePath("missing");
    layers.log.clear();
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_FALSE(layers.log.contains("prepare"));
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].contains("Cannot create file")) << ui.shown[0].toStdString();
}

TEST_F(ReportActionsTest, FailuresEndInOneErrorBoxAndTheTemplateIsStillPutBack)
{
    FakeLayers layers;
    report.Variables()->SetVariables("Title", "'before'");
    TqnvDataSetItem *missing = report.DataSets()->Add();
    missing->SetDataSetName("Gone");
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_FALSE(layers.log.contains("prepare")); // nothing runs without its data sets
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].contains("Gone")) << ui.shown[0].toStdString();
    EXPECT_TRUE(ui.shown[0].contains("does not exist")) << ui.shown[0].toStdString();

    report.DataSets()->clear();
    ui.shown.clear();
    layers.engine = [](TqnvReport &r) {
        r.Variables()->SetVariables("Title", "'changed'");
        throw Exception("engine broke");
        return true;
    };
    EXPECT_FALSE(report.PrepareReport());
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].contains("engine broke"));
    EXPECT_EQ(report.Errors(), QStringList{"engine broke"});
    EXPECT_EQ(report.Calc("Title").toString(), "before");

    // A preparation the user stopped is no success, though no error is shown; the preview
    // that waited for it closes.
    int closed = 0;
    CurrentReportRunner().ClosePreview = [&](TqnvReport &) { ++closed; };
    layers.engine = [](TqnvReport &r) {
        r.SetTerminated(true);
        return true;
    };
    ui.shown.clear();
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(ui.shown.isEmpty()) << ui.shown.join("|").toStdString();

    // A script that does not compile stops before the engine.
    ui.shown.clear();
    layers.log.clear();
    report.ScriptText()->setText("begin x := ; end.");
    EXPECT_FALSE(report.PrepareReport());
    EXPECT_FALSE(layers.log.contains("prepare"));
    EXPECT_EQ(ui.shown.size(), 1);
}

TEST_F(ReportActionsTest, ActionsAskedForDuringAPreparationRunAfterIt)
{
    FakeLayers layers;
    int begun = 0;
    report.OnBeginDoc = [&](TqnvReport *r) {
        if (++begun == 1) {
            EXPECT_FALSE(r->PrepareReport());
            r->ShowReport();
            r->RefreshActivePreviewedReport();
        }
    };
    report.SetOldStyleProgress(true);
    EXPECT_TRUE(report.PrepareReport());
    // The queue runs in the commands' name order: the prepare, then the show (itself
    // preparing first, old-style); the refresh has no preview to reach.
    EXPECT_EQ(layers.log.count("prepare"), 3) << layers.log.join("|").toStdString();
    EXPECT_EQ(layers.log.last(), "show");
    EXPECT_EQ(report.CommandManager()->Count(), 0);
}

// An event run outside a preparation (a click in the preview) may load another template:
// the load waits for the event's end and then runs, rather than after some later preparation.
TEST_F(ReportActionsTest, LoadsAskedForByAnEventRunWhenItEnds)
{
    QTemporaryDir dir;
    const QString other = writeFile(dir, "other.qv3", reportXml("", "<TqnvReportPage Name=\"Other\"/>"));
    report.ScriptText()->setText("procedure Clicked(Sender: TqnvComponent);\r\n"
                                 "begin qnvGlobalVariables['Queued'] := not Report.LoadFromFile('" + other + "') end;\r\n"
                                 "begin end.");
    ASSERT_TRUE(report.PrepareScript());
    report.DoNotifyEvent(&report, "Clicked", true);
    EXPECT_TRUE(GlobalVariables()->Variables("Queued").toBool()); // not loaded under the running event
    EXPECT_TRUE(report.FindObject("Other"));
    EXPECT_EQ(report.CommandManager()->Count(), 0);
}

TEST_F(ReportActionsTest, ShowOpensThePreviewFirstAndPreparesFromItsLoop)
{
    FakeLayers layers;
    bool previewed = false;
    report.OnPreview = [&](TqnvReport *) { previewed = true; };
    layers.whileShown = [&](TqnvReport &r) {
        EXPECT_FALSE(layers.log.contains("prepare"));
        waitForDelayedPreparation(r);
    };
    report.ShowReport();
    EXPECT_TRUE(previewed);
    EXPECT_EQ(layers.log, (QStringList{"new pages", "clear pages", "show", "prepare"}));
    // The pages of the closed preview are the ones a following Print prints.
    EXPECT_TRUE(report.Print());
    EXPECT_EQ(layers.printed, layers.shown.get());
    NullFilter filter;
    EXPECT_TRUE(report.Export(filter));
    EXPECT_EQ(layers.exported, &filter);
}

TEST_F(ReportActionsTest, OldStyleShowPreparesFirstAndShowsNothingWhenThatFails)
{
    FakeLayers layers;
    report.SetOldStyleProgress(true);
    layers.engine = [](TqnvReport &) { return true; };
    report.ShowReport();
    EXPECT_EQ(layers.log.mid(layers.log.indexOf("prepare")), (QStringList{"prepare", "show"}));

    layers.log.clear();
    layers.engine = [](TqnvReport &r) {
        r.AddError("no rows");
        return false;
    };
    report.ShowReport();
    EXPECT_FALSE(layers.log.contains("show"));
    EXPECT_EQ(ui.shown.size(), 1);
}

// Records what the attached control is told.
class RecordingPreview : public IqnvAttachedPreview {
public:
    bool Init(TqnvReport *, TqnvPreviewPages *Pages) override
    {
        log << "init";
        pages = Pages;
        return true;
    }
    void UnInit(TqnvReport *) override { log << "uninit"; }
    void RefreshReport() override { log << "refresh"; }
    void PreviewPagesChanged() override { log << "changed"; }
    void InternalOnProgressStart(TqnvReport *, TqnvProgressType, int) override { log << "start"; }
    void InternalOnProgress(TqnvReport *, TqnvProgressType, int Page) override { log << QString::number(Page); }
    void InternalOnProgressStop(TqnvReport *, TqnvProgressType, int) override { log << "stop"; }
    QStringList log;
    TqnvPreviewPages *pages = nullptr;
};

TEST_F(ReportActionsTest, AnAttachedPreviewIsInitialisedAndToldTheProgress)
{
    FakeLayers layers;
    RecordingPreview preview;
    report.SetPreview(&preview);
    layers.engine = [](TqnvReport &r) {
        r.InternalOnProgressStart(ptRunning);
        r.InternalOnProgress(ptRunning, 1);
        r.InternalOnProgress(ptPrinting, 2); // not the preview's business
        r.InternalOnProgressStop(ptRunning);
        return true;
    };
    report.ShowReport(); // with a control attached, showing is initialising it
    EXPECT_FALSE(layers.log.contains("show"));
    waitForDelayedPreparation(report);
    EXPECT_EQ(preview.log, (QStringList{"init", "init", "init", "start", "1", "stop"}));
    EXPECT_EQ(preview.pages, report.PreviewPages().get());
    report.RefreshActivePreviewedReport();
    report.SetPreview(nullptr);
    EXPECT_EQ(preview.log.mid(6), (QStringList{"refresh", "uninit"}));
}

class RecordingStatusPreview : public RecordingPreview {
public:
    void ShowStatusText(const QString &Text, bool IsHint) override { status << (IsHint ? "hint " : "message ") + Text; }
    QStringList status;
};

// Progress windows: only for printing and exporting unless the progress is old-style; the
// window's Cancel stops the preparation.
class ProgressUi : public RecordingUi {
public:
    void ProgressStart(const QString &) override { log << "open"; }
    void ProgressStop() override { log << "close"; }
    void ProgressMessage(const QString &Text) override { log << Text; }
    bool ProgressCancelled() override { return cancel; }
    QStringList log;
    bool cancel = false;
};

TEST_F(ReportActionsTest, ProgressWindowsFollowTheKindOfWork)
{
    ProgressUi progress;
    QStringList events;
    report.OnProgress = [&](TqnvReport *, TqnvProgressType, int Page) { events << QString::number(Page); };
    const auto run = [&](TqnvProgressType type) {
        report.InternalOnProgressStart(type);
        report.InternalOnProgress(type, 3);
        report.InternalOnProgressStop(type);
    };
    run(ptRunning);
    EXPECT_TRUE(progress.log.isEmpty());
    run(ptPrinting);
    run(ptExporting);
    report.SetOldStyleProgress(true);
    report.SetEngineFinalPass(false);
    run(ptRunning);
    EXPECT_EQ(progress.log, (QStringList{"open", "Printing page 3", "close", "open", "Exporting page 3", "close", "open",
                                         "First pass: page 3", "close"}));
    EXPECT_EQ(events.size(), 4);
    EXPECT_FALSE(report.Terminated());
    progress.cancel = true;
    run(ptPrinting);
    EXPECT_TRUE(report.Terminated());

    // Messages reach an old-style window only while the engine runs, and the attached
    // preview's status line as hint or message.
    RecordingStatusPreview preview;
    report.SetPreview(&preview);
    progress.log.clear();
    report.InternalOnProgressStart(ptRunning);
    report.SetProgressMessage("idle");
    report.SetEngineRunning(true);
    report.SetProgressMessage("busy", true);
    report.SetEngineRunning(false);
    EXPECT_EQ(progress.log, (QStringList{"open", "busy"}));
    EXPECT_EQ(preview.status, (QStringList{"message idle", "hint busy"}));
    report.InternalOnProgressStop(ptRunning);
    report.SetPreview(nullptr);

    progress.log.clear();
    report.EngineOptions()->EnableThreadSafe = true;
    run(ptPrinting);
    report.SetProgressMessage("never");
    EXPECT_TRUE(progress.log.isEmpty());
    EXPECT_EQ(events.size(), 6); // the program's events still come
}

TEST_F(ReportActionsTest, PreparingOnePageRegistersTheScriptObjects)
{
    FakeLayers layers;
    auto *page = new TTestBand;
    page->create(&report);
    page->setName("Page1");
    EXPECT_TRUE(report.PreparePage(page));
    // A page prepared alone asks no dialogs; a whole report asks them (above).
    EXPECT_EQ(layers.log.last(), "prepare Page1 without dialogs");
    EXPECT_TRUE(report.Script()->FindLocal("Page1"));
    EXPECT_TRUE(report.Script()->FindLocal("Report"));
}

// Drill-down sets: the engine writes into the current one, the main one is never removed,
// and the attached preview hears of every change of the current set.
TEST_F(ReportActionsTest, PreparedPageSetsKeepOneCurrentAndTheMainOne)
{
    FakeLayers layers;
    RecordingPreview preview;
    report.SetPreview(&preview);
    TqnvPreviewPagesList &list = *report.PreviewPagesList();
    const std::shared_ptr<TqnvPreviewPages> main = report.MainPreviewPages();
    ASSERT_TRUE(main);
    list.Delete(0); // the only set stays
    EXPECT_EQ(list.Count(), 1);

    const std::shared_ptr<TqnvPreviewPages> second = list.AddAsCurrent();
    const std::shared_ptr<TqnvPreviewPages> third = list.Add();
    EXPECT_EQ(report.PreviewPages(), second);
    // The engine's script names follow the current set.
    int registered = 0;
    CurrentReportRunner().RegisterScriptObjects = [&](TqnvReport &r, script::TvpScript &s) {
        ++registered;
        EXPECT_EQ(&s, r.Script());
    };
    EXPECT_TRUE(report.PrepareReport());
    EXPECT_EQ(layers.preparedInto, second.get());
    EXPECT_EQ(registered, 1);

    preview.log.clear();
    list.Delete(main.get()); // not current: the current set stays current
    EXPECT_EQ(report.PreviewPages(), second);
    EXPECT_EQ(report.MainPreviewPages(), second);
    EXPECT_TRUE(preview.log.isEmpty());
    report.SetMainPreviewPages(main);
    EXPECT_EQ(list.IndexOf(main.get()), 0);
    EXPECT_EQ(report.PreviewPages(), second);

    list.Delete(second.get()); // current: the last set takes over, and the preview hears of it
    EXPECT_EQ(report.PreviewPages(), third);
    EXPECT_EQ(preview.log, QStringList{"changed"});
    EXPECT_EQ(registered, 2);
    report.SetPreviewPages(second); // a set from elsewhere is appended
    EXPECT_EQ(list.Count(), 3);
    list.Clear();
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(report.PreviewPages(), main);
    EXPECT_EQ(second.use_count(), 1); // only this test holds it now
    report.SetPreview(nullptr);
}

// With the global list off, the template's data-set list names the program's enabled sets.
TEST_F(ReportActionsTest, DataSetListIsRebuiltFromTheEnabledSets)
{
    TqnvUserDataSet program;
    program.setName("Orders");
    report.EngineOptions()->UseGlobalDataSetList = false;
    report.EnabledDataSets()->Add(&program);
    loadReport(report, reportXml("", "<TqnvDataPage Name=\"Data\"><TqnvUserDataSet Name=\"Orders\"/>"
                                     "<TqnvUserDataSet Name=\"Lines\"/></TqnvDataPage>"
                                     "<Datasets><item DataSet=\"Orders\"/><item DataSet=\"Lines\"/></Datasets>"));
    ASSERT_EQ(report.DataSets()->count(), 2);
    EXPECT_EQ(report.DataSets()->Items(0)->DataSet(), &program);
    EXPECT_EQ(report.DataSets()->Items(1)->DataSet(), report.FindObject("Lines"));
}

// Templates through a transport: read and written under the transport's name, the transport
// closed either way, and a load asked for during a preparation run afterwards with a
// transport of its own.
TEST_F(ReportActionsTest, TemplatesLoadAndSaveThroughATransport)
{
    QTemporaryDir dir;
    report.Variables()->SetVariables("Title", "'saved'");
    TqnvIOTransportFile transport(true);
    transport.BasePath = dir.path();
    ASSERT_TRUE(SaveToFilter(report, transport, "one.qv3"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("one.qv3")));
    EXPECT_EQ(transport.Report, nullptr);

    TqnvReport loaded;
    EXPECT_TRUE(LoadFromFilter(loaded, transport, "one.qv3"));
    EXPECT_EQ(loaded.Calc("Title").toString(), "saved");
    EXPECT_EQ(loaded.FileName(), "one.qv3");

    FakeLayers layers;
    auto queued = std::make_unique<TqnvIOTransportFile>(true);
    queued->BasePath = dir.path();
    report.OnBeginDoc = [&](TqnvReport *r) {
        EXPECT_FALSE(LoadFromFilter(*r, *queued, "one.qv3"));
        queued.reset(); // the caller's transport may go at once
    };
    report.Variables()->SetVariables("Title", "'other'");
    report.PrepareReport();
    EXPECT_EQ(report.Calc("Title").toString(), "saved");
    report.OnBeginDoc = nullptr;

    TqnvReport missing;
    EXPECT_THROW(LoadFromFilter(missing, transport, "none/../../x.qv3"), Exception);
    EXPECT_EQ(transport.Report, nullptr);
}

// A compressor that packs with zlib behind a mark, and a crypter that turns every byte with its
// key behind a mark of its own: a template passes through them on its way to the file and back.
const QByteArray kPackMark = "PACK";
const QByteArray kCryptMark = "XOR:";

class PackCompressor : public TqnvCustomCompressor {
public:
    PackCompressor() : TqnvCustomCompressor([] { return std::make_unique<PackCompressor>(); }) {}
    bool Decompress(QIODevice *Source) override
    {
        const QByteArray all = Source->readAll();
        if (!all.startsWith(kPackMark))
            return false;
        const QByteArray plain = qUncompress(all.mid(kPackMark.size()));
        if (plain.isEmpty())
            throw Exception(QStringLiteral("corrupt data"));
        Stream()->write(plain);
        return true;
    }
    void Compress(QIODevice *Dest) override { Dest->write(kPackMark + qCompress(Stream()->readAll())); }
};

QByteArray turned(QByteArray Bytes, const QByteArray &Key)
{
    for (qsizetype i = 0; i < Bytes.size() && !Key.isEmpty(); ++i)
        Bytes[i] = char(Bytes[i] ^ Key[i % Key.size()]);
    return Bytes;
}

class TurnCrypter : public TqnvCustomCrypter {
public:
    TurnCrypter() : TqnvCustomCrypter([] { return std::make_unique<TurnCrypter>(); }) {}
    bool Decrypt(QIODevice *Source, const QByteArray &Key) override
    {
        const QByteArray all = Source->readAll();
        if (!all.startsWith(kCryptMark))
            return false;
        Stream()->write(turned(all.mid(kCryptMark.size()), Key));
        return true;
    }
    void Crypt(QIODevice *Dest, const QByteArray &Key) override { Dest->write(kCryptMark + turned(Stream()->readAll(), Key)); }
};

// Templates load and save through the file transport and the registered compressor and crypter:
// a compressed template reads back, a broken one is "clDecompressError" and no load; an
// encrypted one opens with the program's password without asking and, with another, is the
// "Invalid password" of a document that does not read.
TEST_F(ReportActionsTest, TemplatesPassThroughTheCompressorAndTheCrypter)
{
    FakeLayers none(false);
    InstallTemplateTransports(CurrentReportRunner());
    report.EngineOptions()->NewSilentMode = simSilent;
    QTemporaryDir dir;
    const QString file = dir.filePath("packed.qv3");
    report.Variables()->SetVariables("Title", "'packed'");
    {
        PackCompressor compressor;
        report.ReportOptions()->Compressed = true;
        report.SaveToFile(file);
        EXPECT_TRUE(readFileBytes(file).startsWith(kPackMark));
        TqnvReport back;
        EXPECT_TRUE(back.LoadFromFile(file));
        EXPECT_EQ(back.Calc("Title").toString(), "packed");
        EXPECT_EQ(back.FileName(), file);
        // A report over the compressed template reads its parent through the compressor too.
        const QString child = dir.filePath("child.qv3");
        writeFileBytes(child, "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqnvReport ParentReport=\"packed.qv3\"/>");
        TqnvReport over;
        EXPECT_TRUE(over.LoadFromFile(child));
        EXPECT_EQ(over.Errors(), QStringList());
        EXPECT_EQ(over.Calc("Title").toString(), "packed");
        // Its own copies are not packed: saving it again keeps the parent's objects apart.
        over.SaveToFile(dir.filePath("child2.qv3"));
        TqnvReport again;
        EXPECT_TRUE(again.LoadFromFile(dir.filePath("child2.qv3")));
        EXPECT_EQ(again.Calc("Title").toString(), "packed");

        writeFileBytes(file, kPackMark + "not zlib");
        back.EngineOptions()->NewSilentMode = simSilent;
        EXPECT_FALSE(back.LoadFromFile(file));
        EXPECT_EQ(back.Errors(), QStringList{"Stream decompress error"});
    }
    EXPECT_FALSE(CompressorClass());

    report.ReportOptions()->Compressed = false;
    report.ReportOptions()->Password = "key";
    {
        TurnCrypter crypter;
        report.SaveToFile(file);
        const QByteArray bytes = readFileBytes(file);
        EXPECT_TRUE(bytes.startsWith(kCryptMark));
        EXPECT_FALSE(bytes.contains("packed"));
        TqnvReport right;
        right.ReportOptions()->HiddenPassword = "key";
        EXPECT_TRUE(right.LoadFromFile(file));
        EXPECT_EQ(right.Calc("Title").toString(), "packed");
        EXPECT_EQ(right.ReportOptions()->Password, "key");
        EXPECT_EQ(ui.asked, 0);
        TqnvReport wrong;
        wrong.EngineOptions()->NewSilentMode = simSilent;
        wrong.ReportOptions()->HiddenPassword = "lock";
        EXPECT_FALSE(wrong.LoadFromFile(file));
        EXPECT_TRUE(wrong.Errors().contains("Invalid password")) << wrong.Errors().join("|").toStdString();
    }
    // A crypter stays registered once made.
    CrypterClass() = nullptr;
}

TEST_F(ReportActionsTest, SelectPrinterPicksTheNamedPrinterWhenItExists)
{
    TqnvRecordingPrinterBackend backend;
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter("First"));
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter("Second"));
    backend.SetDefault("First");
    TqnvPrinterBackend *previous = SetPrinterBackend(&backend);
    FreeGlobalPrinters();
    // The model reaches the printer list through the choice the output layer installs.
    InstallPrinterChoice(ReportEnvironment::current());
    const int first = GlobalPrinters().PrinterIndex();
    report.PrintOptions()->Printer = "Nowhere";
    report.SelectPrinter();
    EXPECT_EQ(GlobalPrinters().PrinterIndex(), first);
    report.PrintOptions()->Printer = "Second";
    report.SelectPrinter();
    EXPECT_EQ(GlobalPrinters().PrinterIndex(), GlobalPrinters().IndexOf("Second"));
    FreeGlobalPrinters();
    SetPrinterBackend(previous);
}

// A new page set to its defaults takes the paper the selected printer starts with.
TEST_F(ReportActionsTest, PageDefaultsComeFromTheSelectedPrinter)
{
    TqnvRecordingPrinterBackend backend;
    TqnvFakePrinter letter = TqnvRecordingPrinterBackend::PdfPrinter("Letter");
    letter.Defaults.PaperSize = 1;
    letter.Defaults.Orientation = DMORIENT_LANDSCAPE;
    backend.Add(letter);
    backend.SetDefault("Letter");
    TqnvPrinterBackend *previous = SetPrinterBackend(&backend);
    FreeGlobalPrinters();
    InstallPrinterChoice(ReportEnvironment::current());
    TqnvReportPage page;
    page.SetDefaults();
    EXPECT_EQ(page.PaperSize(), 1);
    EXPECT_EQ(page.Orientation(), poLandscape);
    EXPECT_DOUBLE_EQ(page.PaperWidth(), 279.4);
    EXPECT_DOUBLE_EQ(page.PaperHeight(), 215.9);
    EXPECT_EQ(page.LeftMargin(), 10);
    FreeGlobalPrinters();
    SetPrinterBackend(previous);
}

TEST_F(ReportActionsTest, IniFileNamesTheUsersSettingsOrAFile)
{
    QTemporaryDir dir;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    report.SetIniFile("\\Software\\TarminTest\\Report");
    {
        std::unique_ptr<CustomIniFile> ini = report.GetIniFile();
        ASSERT_TRUE(ini->writeString("Preview/Window", "Left", "12"));
        EXPECT_EQ(ini->readString("Preview/Window", "Left", ""), "12");
        EXPECT_EQ(ini->readSections(), QStringList{"Preview\\Window"});
        EXPECT_EQ(ini->readSectionValues("Preview/Window"), QStringList{"Left=12"});
        ASSERT_TRUE(ini->deleteKey("Preview/Window", "Left"));
        EXPECT_FALSE(ini->valueExists("Preview/Window", "Left"));
    }
    const QString file = dir.filePath("report.ini");
    report.SetIniFile(file);
    {
        std::unique_ptr<CustomIniFile> ini = report.GetIniFile();
        ASSERT_TRUE(ini->writeString("Preview", "Top", "3"));
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Top=3"));
}

} // namespace
} // namespace tarmin::test
