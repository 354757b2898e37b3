// prepare: a template prepared over user data sets filled from a JSON object of named row
// lists ({"DataSet1": [{"Field": value, ...}, ...]}); the prepared pages are dumped as text
// and may be saved as a prepared report or written as a PDF.
#include "app/report/configreport.h"
#include "common/exception.h"
#include "dialogpages.h"
#include "interrupt.h"
#include "jsonrows.h"
#include "templatechecks.h"
#include "usage.h"
#include "dumpfile.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/report.h"
#include "report/pictures/formats/pictureformats.h"

#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_prepare_help[] = "TEMPLATE --data JSON [--dump OUT] [--qp3 OUT] [--pdf OUT] [--picture-hash] [--thumbnails "
                                       "none|original|prepare|save|preview] [--thumbnail-reduce PERCENT] [--picture-cache-in-file] "
                                       "[--case-insensitive-expressions]: prepare a report over "
                                       "user data sets filled from a JSON object of named row lists; write the dump of its pages, the prepared "
                                       "report or a PDF (at least one of them); docs/templates.md tells how to write a template";

namespace {

int usage(QTextStream &err, const QString &problem) { return usageError(err, "prepare", cmd_prepare_help, problem); }

// Each error the report lists is written once, however often the list is shown.
void writeNewErrors(const TqnvReport &report, QStringList &written, QTextStream &err)
{
    for (const QString &e : report.Errors())
        if (!written.contains(e)) {
            err << "error: " << e << "\n";
            written << e;
        }
}

// The build types of thumbnails by their option names; -1 for none of them.
int thumbnailBuildType(const QString &name)
{
    const QStringList names{QStringLiteral("none"), QStringLiteral("original"), QStringLiteral("prepare"), QStringLiteral("save"),
                            QStringLiteral("preview")};
    return int(names.indexOf(name));
}

} // namespace

int cmd_prepare(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    QString templ, data, dump, qp3, pdf;
    // How the prepared pages keep their pictures.
    TqnvPictureCacheOptions pictureOptions;
    bool pictureCacheInFile = false;
    bool caseInsensitive = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--data") && hasValue)
            data = args[++i];
        else if (a == QLatin1String("--dump") && hasValue)
            dump = args[++i];
        else if (a == QLatin1String("--qp3") && hasValue)
            qp3 = args[++i];
        else if (a == QLatin1String("--pdf") && hasValue)
            pdf = args[++i];
        else if (a == QLatin1String("--picture-cache-in-file"))
            pictureCacheInFile = true;
        else if (a == QLatin1String("--case-insensitive-expressions"))
            caseInsensitive = true;
        else if (a == QLatin1String("--picture-hash"))
            pictureOptions.SetCalculateHash(true);
        else if (a == QLatin1String("--thumbnails") && hasValue) {
            if (thumbnailBuildType(args[i + 1]) < 0)
                return usage(err, badValue(a, QStringLiteral("none, original, prepare, save or preview"), args[i + 1]));
            pictureOptions.SetCachedImagesBuildType(TqnvThumbnailBuildType(thumbnailBuildType(args[++i])));
        } else if (a == QLatin1String("--thumbnail-reduce") && hasValue) {
            bool number = false;
            const uint percent = args[i + 1].toUInt(&number);
            if (!number || percent > 100)
                return usage(err, badValue(a, QStringLiteral("a percentage from 0 to 100"), args[i + 1]));
            pictureOptions.ThumbnailQualityReducer()->SetReducePercent(int(percent));
            ++i;
        } else if (!a.startsWith(QLatin1String("--")) && templ.isEmpty())
            templ = a;
        else
            return usage(err, unusableArgument(args, i,
                                               {QStringLiteral("--data"), QStringLiteral("--dump"), QStringLiteral("--qp3"),
                                                QStringLiteral("--pdf"), QStringLiteral("--thumbnails"), QStringLiteral("--thumbnail-reduce")},
                                               QStringLiteral("the template ") + templ));
    }
    if (templ.isEmpty())
        return usage(err, QStringLiteral("the TEMPLATE to prepare is missing"));
    if (data.isEmpty())
        return usage(err, QStringLiteral("--data JSON is missing (a file holding {} gives every data set no rows)"));
    if (dump.isEmpty() && qp3.isEmpty() && pdf.isEmpty())
        return usage(err, QStringLiteral("no output named: give --dump, --qp3 or --pdf"));
    QJsonObject rows;
    if (!readJsonRows(data, rows, err))
        return 1;
    // Picture views read and write their pictures through the formats.
    PictureFormatsScope formats;
    TqnvReport report;
    report.EngineOptions()->NewSilentMode = simSilent;
    TqnvPreviewPages pages;
    pages.PictureCache().Options().assign(&pictureOptions);
    // Errors already written, so that a list shown again after the load adds only what is new.
    QStringList written;
    try {
        const bool loaded = report.LoadFromFile(templ);
        // What the load met (a format error, a template cut short): preparing starts a list
        // of its own.
        writeNewErrors(report, written, err);
        if (!loaded) {
            err << "cannot read " << templ << "\n";
            return 1;
        }
        // The program's setting, which a template does not change: pictures go to temporary files.
        if (pictureCacheInFile)
            report.PreviewOptions()->PictureCacheInFile = true;
        // Also the program's choice: expressions that differ only in letter case share a function.
        if (caseInsensitive)
            report.SetCaseSensitiveExpressions(false);
        // A name the template uses without declaring it would print nothing, or fail as an
        // expression that does not say why: the author is told what to add instead.
        if (const QStringList undeclared = undeclaredDataSets(templ, report); !undeclared.isEmpty()) {
            for (const QString &e : undeclared)
                err << "error: " << e << "\n";
            err << "prepare: the template names data sets it does not declare; nothing was prepared\n";
            return 1;
        }
        FillUserDataSets(report, rows);
        watchJsonRows(report, rows, data, err);
        for (const QString &w : onePassTotals(report))
            err << "warning: " << w << "\n";
        // A batch command shows no windows: the report's questions keep their answers.
        noteUnshownDialogs(report, err);
        bool prepared = false;
        {
            const InterruptStopsReport interrupt(report);
            prepared = report.PrepareScript() && PrepareReport(report, pages);
        }
        if (InterruptStopsReport::Interrupted()) {
            err << "stopped: the preparation was interrupted; nothing was written\n";
            return kStoppedExitStatus;
        }
        if (!prepared) {
            writeNewErrors(report, written, err);
            err << "prepare: nothing was prepared\n";
            return 1;
        }
        QString dumpError;
        if (!dump.isEmpty() && !WriteDumpFile(pages, dump, dumpError, &report)) {
            err << "cannot write " << dump << ": " << dumpError << "\n";
            return 1;
        }
        if (!qp3.isEmpty())
            pages.SaveToFile(qp3);
        QString pdfError;
        if (!pdf.isEmpty() && !WritePreparedPagesPdf(pages, pdf, pdfError)) {
            err << pdfError << "\n";
            return 1;
        }
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
        return 1;
    }
    // Errors the preparation reported and went on from still mean the pages are not what the
    // template asks for: a caller that only checks the exit code must not take them as good.
    if (report.Errors().isEmpty() && written.isEmpty())
        return 0;
    writeNewErrors(report, written, err);
    err << "prepare: the report was prepared with " << written.size() << " error(s)\n";
    return 1;
}
