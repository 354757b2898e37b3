// preview: a template prepared over user data sets in the preview window, for trying the
// preview by hand. The window opens at once; the pages appear when they are prepared.
#include "usage.h"
#include "common/exception.h"
#include "windows/reportwindows.h"
#include "display.h"
#include "jsonrows.h"
#include "pagecache.h"
#include "templatefile.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/ui/preview/previewform.h"
#include "report/model/report.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_preview_help[];

namespace {

int usage(QTextStream &err, const QString &problem) { return usageError(err, "preview", cmd_preview_help, problem); }

} // namespace

int runPreview(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    QString templ, data;
    PageCacheSettings pageCache;
    QString problem;
    for (int i = 0; i < args.size() && problem.isEmpty(); ++i) {
        const QString &a = args[i];
        if (takePageCacheOption(args, i, pageCache, problem))
            continue;
        if (a == QLatin1String("--data") && i + 1 < args.size())
            data = args[++i];
        else if (!a.startsWith(QLatin1String("--")) && templ.isEmpty())
            templ = a;
        else
            return usage(err, unusableArgument(args, i, {QStringLiteral("--data")}, QStringLiteral("the template ") + templ));
    }
    if (!problem.isEmpty())
        return usage(err, problem);
    if (templ.isEmpty())
        return usage(err, QStringLiteral("the TEMPLATE to show is missing"));
    if (data.isEmpty())
        return usage(err, QStringLiteral("--data JSON is missing (a file holding {} gives every data set no rows)"));
    if (!checkPageCacheSettings(pageCache, err) || !displayAvailableFor("preview", err))
        return 2;
    // The program's windows: the password is asked while the template loads, the errors are
    // shown in boxes, the dialog pages before the report is prepared.
    installReportWindows();
    QJsonObject rows;
    if (!readJsonRows(data, rows, err))
        return 1;
    // Templates and prepared pages carry pictures, read through the picture formats.
    PictureFormatsScope formats;
    ProgramDataSets programSets;
    TqnvReport report;
    applyPageCacheSettings(pageCache, *report.EngineOptions());
    try {
        bool loaded = false;
        bool passwordCancelled = false;
        {
            const PasswordWindow password;
            loaded = loadTemplateOverRows(report, templ, rows, programSets);
            passwordCancelled = password.Cancelled();
        }
        // The report showed what its load met in a box; the command says it once more here,
        // where a cancelled password window is told from a wrong password.
        if (!loaded && passwordCancelled) {
            err << "cancelled: the template's password window was cancelled; nothing was shown\n";
            return kDialogCancelledStatus;
        }
        if (!loaded) {
            writeLoadFailure(err, report, templ);
            return 1;
        }
        watchJsonRows(report, rows, data, err);
        // The rows are given to the template's own data sets: the template stays as prepared,
        // so that a preparation again (a drill-down group opened in the preview) still has them.
        report.EngineOptions()->DestroyForms = false;
        // A detail report opened from a link in the preview reads the same rows.
        report.OnLoadDetailTemplate = [&report, rows](TqnvReport *Detail, const QString &Name) {
            if (!Detail->LoadFromFile(report.resolveTemplateName(Name)))
                return false;
            FillUserDataSets(*Detail, rows);
            Detail->EngineOptions()->DestroyForms = false;
            return true;
        };
        // The program's own road: the report asks its dialog pages in windows, opens the
        // preview at once and prepares itself in it, the pages appearing as they are made.
        const ShownDialogs dialogs;
        InstallPreparer();
        InstallPreview();
        report.ShowReport();
        UninstallPreview();
        UninstallPreparer();
        if (dialogs.Cancelled()) {
            err << "cancelled: the report's dialog was cancelled; nothing was prepared\n";
            return kDialogCancelledStatus;
        }
    } catch (const Exception &e) {
        err << "error: " << e.message() << "\n";
        return 1;
    }
    for (const QString &e : report.Errors())
        err << "error: " << e << "\n";
    for (const QString &w : report.LoadWarnings())
        err << "warning: " << w << "\n";
    return 0;
}
