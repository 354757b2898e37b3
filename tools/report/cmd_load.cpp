// load: a prepared report (qp3) read back, its pages dumped as text or one page drawn.
#include "common/exception.h"
#include "dumpfile.h"
#include "pngfile.h"
#include "report/engine/previewpages.h"
#include "report/pictures/formats/pictureformats.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

// Parses the options by hand, loads the prepared pages once, then feeds the same pages to the text
// dump and to the drawing of one page. The two outputs are independent: a failure in one is noted
// in the exit status and the other is still tried. Status 2 means unusable arguments, 1 a failed
// load, output or page, 0 success.
extern const char cmd_load_help[]; // commandhelp.cpp

namespace {

int usage(QTextStream &err)
{
    err << "usage: tarmin-report load " << cmd_load_help << "\n";
    return 2;
}

} // namespace

int cmd_load(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    QString qp3, dump, png;
    int page = 0;
    double scale = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        // An option given last without its value fails every test here, as it starts with "--",
        // and ends in the usage text.
        if (a == QLatin1String("--dump") && hasValue)
            dump = args[++i];
        else if (a == QLatin1String("--png") && hasValue)
            png = args[++i];
        else if (a == QLatin1String("--page") && hasValue)
            page = args[++i].toInt(&ok);
        else if (a == QLatin1String("--scale") && hasValue)
            scale = args[++i].toDouble(&ok);
        else if (!a.startsWith(QLatin1String("--")) && qp3.isEmpty())
            qp3 = a;
        else
            return usage(err);
        if (!ok)
            return usage(err);
    }
    // --png and --page must come together; page 0 counts as not given, so "--png x.png --page 0"
    // is refused.
    if (qp3.isEmpty() || (dump.isEmpty() && png.isEmpty()) || (png.isEmpty() != (page == 0)))
        return usage(err);
    if (!(scale > 0 && scale <= 16)) {
        err << "the scale must lie above 0 and at most 16\n";
        return 2;
    }
    // Picture views on the pages read their pictures through the formats.
    PictureFormatsScope formats;
    TqnvPreviewPages pages;
    try {
        pages.LoadFromFile(qp3, true);
    } catch (const Exception &e) {
        err << qp3 << ": " << e.message() << "\n";
        return 1;
    }
    int rc = 0;
    QString error;
    if (!dump.isEmpty() && !WriteDumpFile(pages, dump, error)) {
        err << "cannot write " << dump << ": " << error << "\n";
        rc = 1;
    }
    if (!png.isEmpty()) {
        // The upper bound is known only after loading; negative numbers also get this far. Users
        // count from 1, the renderer from 0: page 3 is drawn as index 2.
        if (page < 1 || page > pages.Count()) {
            err << "the prepared report has " << pages.Count() << " page(s); there is no page " << page << "\n";
            rc = 1;
        } else {
            const QImage image = RenderPreparedPage(pages, page - 1, scale);
            if (image.isNull() || !WritePngFile(image, png, error)) {
                err << "cannot draw page " << page << " into " << png << ": " << error << "\n";
                rc = 1;
            }
        }
    }
    // What could be read is written all the same; the status says that something was not.
    for (const QString &e : pages.Errors())
        err << "error: " << e << "\n";
    return pages.Errors().isEmpty() ? rc : 1;
}
