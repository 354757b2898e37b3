// config-report: the configuration report of a block model (from JSON, or from a design-system
// export through the program's importer) prepared over MBrep.qv3 and written as a PDF.
#include "app/core/catalogue.h"
#include "app/core/configdecode.h"
#include "app/core/mainmodel.h"
#include "app/report/configreport.h"
#include "app/report/reportmodel.h"
#include "common/exception.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "display.h"
#include "dumpfile.h"
#include "pagecache.h"
#include "usage.h"
#include "editor/importsession.h"
#include "report/engine/previewpages.h"
#include "report/pictures/formats/pictureformats.h"

#include <QFile>
#include "common/savefile.h"
#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_config_report_help[];

namespace {

int usage(QTextStream &err, const QString &problem) { return usageError(err, "config-report", cmd_config_report_help, problem); }

bool readModelFile(const QString &fileName, ReportModel &model, QTextStream &err)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        err << "cannot read " << fileName << "\n";
        return false;
    }
    QString error;
    if (!ReadReportModel(file.readAll(), model, error)) {
        err << fileName << ": " << error << "\n";
        return false;
    }
    return true;
}

// The model as the command-line mode builds it: the import committed, then the configuration
// image decoded against the device catalogue beside the program.
bool importModel(const QString &fileName, ReportModel &model, QTextStream &err)
{
    auto import = std::make_unique<ImportSession>();
    if (!import->run(fileName)) {
        err << fileName << ": " << import->errorText() << "\n";
        return false;
    }
    if (import->configLength() == 0) {
        err << fileName << ": the export holds no configuration\n";
        return false;
    }
    auto main = std::make_unique<MainModel>();
    ImportTarget target = ImportTarget::of(*main);
    target.logicBlocks = nullptr;
    target.logicBlockCount = nullptr;
    import->commit(target);
    main->noDeviceData = 1;
    DeviceCatalogue catalogue;
    if (BuildDeviceModel(*main, catalogue, nullptr) != 1) {
        err << fileName << ": the configuration could not be decoded\n";
        return false;
    }
    model.nodes = main->nodes;
    model.headerTexts = main->headerTexts;
    return true;
}

bool writeModel(const ReportModel &model, const QString &fileName, QTextStream &err)
{
    tarmin::SaveFile file(fileName);
    const QByteArray bytes = WriteReportModel(model);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "cannot write " << fileName << ": " << file.errorString() << "\n";
        return false;
    }
    return true;
}

} // namespace

int runConfigReport(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString modelFile, exportFile, pdf, dump, modelOut;
    const QString templ = reportTemplatePath();
    PageCacheSettings pageCache;
    QString problem;
    for (int i = 0; i < args.size() && problem.isEmpty(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (takePageCacheOption(args, i, pageCache, problem))
            continue;
        if (a == QLatin1String("--model") && hasValue)
            modelFile = args[++i];
        else if (a == QLatin1String("--export") && hasValue)
            exportFile = args[++i];
        else if (a == QLatin1String("--pdf") && hasValue)
            pdf = args[++i];
        else if (a == QLatin1String("--dump") && hasValue)
            dump = args[++i];
        else if (a == QLatin1String("--model-out") && hasValue)
            modelOut = args[++i];
        else
            return usage(err, unusableArgument(args, i,
                                               {QStringLiteral("--model"), QStringLiteral("--export"), QStringLiteral("--pdf"),
                                                QStringLiteral("--dump"), QStringLiteral("--model-out")},
                                               QStringLiteral("no operands")));
    }
    if (!problem.isEmpty())
        return usage(err, problem);
    if (modelFile.isEmpty() && exportFile.isEmpty())
        return usage(err, QStringLiteral("name the block model: --model JSON or --export XML"));
    if (!modelFile.isEmpty() && !exportFile.isEmpty())
        return usage(err, QStringLiteral("--model and --export both name a block model; give one of them"));
    if (pdf.isEmpty())
        return usage(err, QStringLiteral("--pdf OUT is missing"));
    if (!checkPageCacheSettings(pageCache, err))
        return 2;
    // The report is laid out by its template alone: without it there is nothing to make.
    if (!QFile::exists(templ)) {
        err << "error: no template " << templ << ": the configuration report is laid out by MBrep.qv3 beside the program "
            << "(the build copies it there from src/app/report/MBrep.qv3)\n";
        return 1;
    }
    // The title picture of the template needs the picture formats while the report is made.
    report::PictureFormatsScope formats;
    auto model = std::make_unique<ReportModel>();
    if (!(modelFile.isEmpty() ? importModel(exportFile, *model, err) : readModelFile(modelFile, *model, err)))
        return 1;
    if (!modelOut.isEmpty() && !writeModel(*model, modelOut, err))
        return 1;
    ConfigReport report;
    report.qnvReport2.EngineOptions()->NewSilentMode = report::simSilent;
    // The command line's settings over the program's.
    if (pageCache.useFileCache || pageCache.maxMemSize != PageCacheSettings::kDefaultMaxMem || !pageCache.tempDir.isEmpty())
        applyPageCacheSettings(pageCache, *report.qnvReport2.EngineOptions());
    report.data.nodes = &model->nodes;
    report.data.headerTexts = model->headerTexts;
    // A script of the template asks the user in windows where there is a display; where there
    // is none it cannot ask, and a question ends the run.
    std::unique_ptr<HeadlessMessages> headless;
    if (displayAvailable())
        installDesktopMessages();
    else
        headless = std::make_unique<HeadlessMessages>();
    try {
        const bool prepared = report.Prepare(templ);
        // The template's errors may stand in the report's list as well: each is written once.
        QStringList errors = report.templateErrors + report.qnvReport2.Errors();
        errors.removeDuplicates();
        for (const QString &e : errors)
            err << "error: " << e << "\n";
        for (const QString &w : report.templateWarnings)
            err << "warning: " << w << "\n";
        if (headless && !headless->refusals().isEmpty()) {
            writeRefusals(headless->refusals(), errors, err);
            return 1;
        }
        if (!prepared)
            return 1;
        QString error;
        if (!WriteRunOutputs(report.Pages(), RunOutputs{dump, QString(), pdf}, error, &report.qnvReport2)) {
            err << error << "\n";
            return 1;
        }
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
        return 1;
    }
    out << report.Pages().Count() << " page(s)\n";
    return 0;
}
