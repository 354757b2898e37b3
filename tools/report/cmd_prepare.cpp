// prepare: a template prepared over user data sets filled from a JSON object of named row
// lists ({"DataSet1": [{"Field": value, ...}, ...]}); the prepared pages are dumped as text
// and may be saved as a prepared report or written as a PDF. The report prepares itself as in
// the program (its main program, dialogs, password, the program's cache settings); templates
// appended after it continue its pages as one composite report.
#include "app/report/configreport.h"
#include "common/exception.h"
#include "dialogpages.h"
#include "display.h"
#include "dumpfile.h"
#include "interrupt.h"
#include "jsonrows.h"
#include "pagecache.h"
#include "runfiles.h"
#include "templatechecks.h"
#include "usage.h"
#include "windowmodule.h"
#include "report/engine/engine.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"
#include "report/pictures/formats/pictureformats.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <memory>
#include <utility>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_prepare_help[]; // commandhelp.cpp

namespace {

int usage(QTextStream &err, const QString &problem) { return usageError(err, "prepare", cmd_prepare_help, problem); }

// The messages written so far.
struct Written {
    QStringList errors, warnings;
};

// Each error of a list is written once, however often the list is shown.
void writeNewErrors(const QStringList &errors, Written &written, QTextStream &err)
{
    for (const QString &e : errors)
        if (!written.errors.contains(e)) {
            err << "error: " << e << "\n";
            written.errors << e;
        }
}

// So is each warning of the template's load.
void writeNewWarnings(const TqnvReport &report, Written &written, QTextStream &err)
{
    for (const QString &w : report.LoadWarnings())
        if (!written.warnings.contains(w)) {
            err << "warning: " << w << "\n";
            written.warnings << w;
        }
}

// The build types of thumbnails by their option names; -1 for none of them.
int thumbnailBuildType(const QString &name)
{
    const QStringList names{QStringLiteral("none"), QStringLiteral("original"), QStringLiteral("prepare"), QStringLiteral("save"),
                            QStringLiteral("preview")};
    return int(names.indexOf(name));
}

struct PrepareArgs {
    QStringList templates; // the first and the appended ones, in order
    QString data, dump, qp3, pdf;
    TqnvPictureCacheOptions pictureOptions;
    bool pictureCacheInFile = false;
    bool caseInsensitive = false;
    PageCacheSettings pageCache;
};

// The files the run writes.
QList<RunFile> outputsOf(const PrepareArgs &p)
{
    return {{QStringLiteral("--dump"), p.dump}, {QStringLiteral("--qp3"), p.qp3}, {QStringLiteral("--pdf"), p.pdf}};
}

// The files named on the command line that the run reads.
QList<RunFile> inputsOf(const PrepareArgs &p)
{
    QList<RunFile> inputs{{QStringLiteral("the template"), p.templates.value(0)}, {QStringLiteral("the data of --data"), p.data}};
    for (qsizetype i = 1; i < p.templates.size(); ++i)
        inputs.append({QStringLiteral("the template of --append"), p.templates[i]});
    return inputs;
}

// What is wrong with the arguments; empty when they are a prepare command's.
QString parseArgs(const QStringList &args, PrepareArgs &p)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        QString problem;
        if (takePageCacheOption(args, i, p.pageCache, problem)) {
            if (!problem.isEmpty())
                return problem;
            continue;
        }
        if (a == QLatin1String("--data") && hasValue)
            p.data = args[++i];
        else if (a == QLatin1String("--dump") && hasValue)
            p.dump = args[++i];
        else if (a == QLatin1String("--qp3") && hasValue)
            p.qp3 = args[++i];
        else if (a == QLatin1String("--pdf") && hasValue)
            p.pdf = args[++i];
        else if (a == QLatin1String("--append") && hasValue) {
            if (p.templates.isEmpty())
                return QStringLiteral("--append continues a report: give the TEMPLATE it continues first");
            p.templates << args[++i];
        } else if (a == QLatin1String("--picture-cache-in-file"))
            p.pictureCacheInFile = true;
        else if (a == QLatin1String("--case-insensitive-expressions"))
            p.caseInsensitive = true;
        else if (a == QLatin1String("--picture-hash"))
            p.pictureOptions.SetCalculateHash(true);
        else if (a == QLatin1String("--thumbnails") && hasValue) {
            if (thumbnailBuildType(args[i + 1]) < 0)
                return badValue(a, QStringLiteral("none, original, prepare, save or preview"), args[i + 1]);
            p.pictureOptions.SetCachedImagesBuildType(TqnvThumbnailBuildType(thumbnailBuildType(args[++i])));
        } else if (a == QLatin1String("--thumbnail-reduce") && hasValue) {
            bool number = false;
            const uint percent = args[i + 1].toUInt(&number);
            if (!number || percent > 100)
                return badValue(a, QStringLiteral("a percentage from 0 to 100"), args[i + 1]);
            p.pictureOptions.ThumbnailQualityReducer()->SetReducePercent(int(percent));
            ++i;
        } else if (!a.startsWith(QLatin1String("--")) && p.templates.isEmpty())
            p.templates << a;
        else
            return unusableArgument(args, i,
                                    {QStringLiteral("--data"), QStringLiteral("--dump"), QStringLiteral("--qp3"), QStringLiteral("--pdf"),
                                     QStringLiteral("--append"), QStringLiteral("--thumbnails"), QStringLiteral("--thumbnail-reduce")},
                                    QStringLiteral("the template ") + p.templates.value(0));
    }
    if (p.templates.isEmpty())
        return QStringLiteral("the TEMPLATE to prepare is missing");
    if (p.dump.isEmpty() && p.qp3.isEmpty() && p.pdf.isEmpty())
        return QStringLiteral("no output named: give --dump, --qp3 or --pdf");
    return OutputsOverInputs(inputsOf(p), outputsOf(p));
}

// Loads a template as the program does and gives its data sets the rows. What the load met (a
// bad attribute, an unknown class, a template cut short) is written as errors, each once: the
// rest is prepared, as the program prepares it, but the template is not what its author meant.
// False when nothing usable was read.
bool loadTemplate(TqnvReport &report, const QString &file, const QJsonObject &rows, ProgramDataSets &programSets,
                  Written &written, QTextStream &err)
{
    const bool loaded = loadTemplateOverRows(report, file, rows, programSets);
    writeNewErrors(report.Errors(), written, err);
    writeNewWarnings(report, written, err);
    // A reader that gave up, or a password refused (the report is cleared), leaves nothing to
    // prepare; the errors just written say why, unless the file was not there to read.
    if (!loaded || !report.StreamLoaded() || (report.Objects().empty() && !report.Errors().isEmpty())) {
        if (report.Errors().isEmpty() || !QFileInfo::exists(file))
            err << "cannot read " << file << "\n";
        return false;
    }
    return true;
}

// A name the template uses without declaring it would print nothing, or fail as an expression
// that does not say why: the author is told what to add instead. False when there was one.
bool checkDeclarations(const QString &file, const TqnvReport &report, QTextStream &err)
{
    const DataSetNames names = undeclaredDataSets(file, report);
    for (const QString &e : names.messages)
        err << "error: " << e << "\n";
    if (!names.undeclared && !names.unlisted)
        return true;
    err << "prepare: the template ";
    if (names.undeclared)
        err << "names data sets it does not declare" << (names.unlisted ? ", and " : "");
    if (names.unlisted)
        err << "reads fields of data sets that its <Datasets> does not list";
    err << "; nothing was prepared\n";
    return false;
}

// The data sets of a loaded template that rows could fill: its user data sets and those it lists.
QStringList dataSetNames(const TqnvReport &report)
{
    QStringList names;
    for (TqnvComponent *c : report.AllObjects())
        if (const auto *ds = dynamic_cast<const TqnvUserDataSet *>(c))
            names << ds->UserName();
    for (int i = 0; i < report.DataSets()->count(); ++i)
        if (!names.contains(report.DataSets()->Items(i)->DataSetName()))
            names << report.DataSets()->Items(i)->DataSetName();
    return names;
}

// Refused: the arguments do not fit the templates read (a usage error).
enum class Outcome { Prepared, Failed, Unreadable, Refused };

// The parent templates that the loads of a run read, each found as the report finds it.
class ParentTemplates {
public:
    explicit ParentTemplates(TqnvReport &Report) : report_(Report)
    {
        report_.OnLoadTemplate = [this](TqnvReport *Loading, const QString &Name) {
            files_.append({QStringLiteral("the parent template"), Loading->resolveTemplateName(Name)});
            // Read as the report reads it.
            return false;
        };
    }
    ~ParentTemplates() { report_.OnLoadTemplate = nullptr; }
    ParentTemplates(const ParentTemplates &) = delete;
    ParentTemplates &operator=(const ParentTemplates &) = delete;

    // Those read since the last call.
    QList<RunFile> take() { return std::exchange(files_, {}); }

private:
    TqnvReport &report_;
    QList<RunFile> files_;
};

// Every template in turn into the report's pages, the first clearing them; stops at the first
// that cannot be read, names data sets it does not declare, or fails to prepare (a dialog
// cancelled too).
Outcome prepareAll(TqnvReport &report, const PrepareArgs &p, const QJsonObject &rows, ProgramDataSets &programSets,
                   Written &written, QTextStream &err)
{
    const bool windows = displayAvailable();
    // A list of rows is one template's or another's: only one that none of them takes is unknown.
    const bool composite = p.templates.size() > 1;
    QStringList fed;
    ParentTemplates parents(report);
    for (int i = 0; i < p.templates.size(); ++i) {
        const QString &file = p.templates[i];
        // The command line's page file cache, which the template may turn on.
        report.EngineOptions()->UseFileCache = p.pageCache.useFileCache;
        if (!loadTemplate(report, file, rows, programSets, written, err))
            return Outcome::Unreadable;
        // An output over a parent template would replace it, as over the template itself.
        if (const QString clash = OutputsOverInputs(parents.take(), outputsOf(p)); !clash.isEmpty()) {
            usage(err, clash);
            return Outcome::Refused;
        }
        if (!checkDeclarations(file, report, err))
            return Outcome::Unreadable;
        report.EngineOptions()->UseFileCache = p.pageCache.useFileCache || report.TemplateUseFileCache();
        // A template without data sets needs no data; one with them is not prepared empty by
        // an option left out.
        if (p.data.isEmpty()) {
            if (const QStringList names = dataSetNames(report); !names.isEmpty()) {
                usage(err, QStringLiteral("--data JSON is missing: %1 has the data sets %2 (a file holding {} gives them no rows)")
                               .arg(file, names.join(QStringLiteral(", "))));
                return Outcome::Refused;
            }
        } else {
            watchJsonRows(report, rows, p.data, err, composite ? &fed : nullptr);
        }
        if (composite && i + 1 == p.templates.size() && !p.data.isEmpty())
            warnOfUnknownLists(fed, rows, p.data, err);
        for (const QString &w : onePassTotals(report) + missingPictureFiles(report) + textsTallerThanTheirPage(report))
            err << "warning: " << w << "\n";
        // Without windows the report's questions keep their answers.
        if (!windows)
            noteUnshownDialogs(report, err);
        const bool prepared = report.PrepareReport(i == 0);
        // Known once the script is compiled: an event naming a routine it lacks ran nothing.
        for (const QString &w : report.EventsNamingNoRoutine())
            err << "warning: " << w << "\n";
        if (!prepared)
            return Outcome::Failed;
    }
    return Outcome::Prepared;
}

// The outputs asked for, replaced together and only when every one is whole; false, with the
// reason on err, when one cannot be written.
bool writeOutputs(TqnvReport &report, const PrepareArgs &p, QTextStream &err)
{
    QString error;
    if (WriteRunOutputs(*report.PreviewPages(), RunOutputs{p.dump, p.qp3, p.pdf}, error, &report))
        return true;
    err << error << "\n";
    return false;
}

// A script that waited for the user's answer where there is no one to ask ends the run: its
// errors, the refusal among them (also when the script caught it), and nothing written.
int reportUnasked(const TqnvReport &report, const QStringList &refusals, Written &written, QTextStream &err)
{
    writeNewErrors(report.Errors(), written, err);
    writeRefusals(refusals, written.errors, err);
    err << "prepare: the report's script asks the user, which needs a display; nothing was written\n";
    return 1;
}

} // namespace

int cmd_prepare(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    PrepareArgs p;
    if (const QString problem = parseArgs(args, p); !problem.isEmpty())
        return usage(err, problem);
    if (!checkPageCacheSettings(p.pageCache, err))
        return 2;
    // Picture views read and write their pictures through the formats.
    PictureFormatsScope formats;
    ProgramDataSets programSets;
    TqnvReport report;
    // The program's settings, which a template does not change: errors are the command's to
    // print, pages and pictures go to files as asked.
    report.EngineOptions()->NewSilentMode = simSilent;
    applyPageCacheSettings(p.pageCache, *report.EngineOptions());
    report.PreviewOptions()->PictureCacheInFile = p.pictureCacheInFile;
    // Also the program's choice: expressions that differ only in letter case share a function.
    if (p.caseInsensitive)
        report.SetCaseSensitiveExpressions(false);
    report.MainPreviewPages()->PictureCache().Options().assign(&p.pictureOptions);
    // Each template is prepared once: restoring it after its run would only read it again (and
    // report again what its load met).
    report.EngineOptions()->DestroyForms = false;
    // With a display the report's dialog pages and questions come up as in the program, and so
    // do its script's messages and dialogs; without one they cannot be asked, and the first
    // that would wait for an answer ends the run.
    std::unique_ptr<ReportQuestions> questions;
    std::unique_ptr<HeadlessMessages> headless;
    if (displayAvailable()) {
        questions.reset(reportWindows("prepare").showReportQuestions());
    } else {
        QList<MsgResult> answers;
        if (testAnswersGiven() && !readTestAnswers(answers, err))
            return 2;
        headless = std::make_unique<HeadlessMessages>(answers);
        headless->onRefused = [&report](const QString &) { report.SetTerminated(true); };
    }
    // Messages already written, so that a list shown again adds only what is new.
    Written written;
    try {
        Outcome outcome = Outcome::Failed;
        bool rowsRead = false;
        {
            // Many rows take a while to read and look through before the report starts: Ctrl+C
            // stops the command there too.
            const InterruptStopsReport interrupt(report);
            QJsonObject rows;
            rowsRead = p.data.isEmpty() || readJsonRows(p.data, rows, err);
            if (rowsRead)
                outcome = prepareAll(report, p, rows, programSets, written, err);
        }
        if (InterruptStopsReport::Interrupted()) {
            err << "stopped: the preparation was interrupted; nothing was written\n";
            return kStoppedExitStatus;
        }
        if (!rowsRead)
            return 1;
        if (questions && questions->Cancelled()) {
            err << "cancelled: the report's dialog was cancelled; nothing was written\n";
            return kDialogCancelledStatus;
        }
        if (headless && !headless->refusals().isEmpty())
            return reportUnasked(report, headless->refusals(), written, err);
        if (outcome == Outcome::Unreadable)
            return 1;
        if (outcome == Outcome::Refused)
            return 2;
        const bool preparedCleanly = report.Errors().isEmpty();
        if (outcome == Outcome::Failed && report.PreviewPages()->Count() == 0) {
            writeNewErrors(report.Errors(), written, err);
            err << "prepare: nothing was prepared\n";
            return 1;
        }
        // A preparation that an error stopped (the disk of the page file among them) made only
        // part of the report: the files of an earlier run stay as they were.
        if (!report.PreparationStop().isEmpty()) {
            writeNewErrors(report.Errors(), written, err);
            err << "prepare: the preparation stopped at this error; nothing was written\n";
            return 1;
        }
        // Its script may end a report early (Terminated): the pages so far are its output.
        if (outcome == Outcome::Failed && preparedCleanly)
            err << "note: the report stopped before its end\n";
        // Pages prepared with errors are written too, as the preview shows them; the exit
        // status still says that they are not what the template asks for.
        if (!writeOutputs(report, p, err))
            return 1;
        // Pictures are decoded when the PDF draws them: one that cannot be is listed by the
        // pages, as printing lists it.
        writeNewErrors(report.PreviewPages()->Errors(), written, err);
        if (preparedCleanly && written.errors.isEmpty())
            return 0;
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
        return 1;
    }
    // Errors the preparation reported and went on from still mean the pages are not what the
    // template asks for: a caller that only checks the exit code must not take them as good.
    writeNewErrors(report.Errors(), written, err);
    err << "prepare: the report was prepared with " << written.errors.size() << " error(s)\n";
    return 1;
}
