// draw: the objects of one template page drawn as they stand (no preparation) into a PNG.
#include "report/model/serializer.h"
#include "report/model/pagedraw.h"
#include "report/pictures/formats/pictureformats.h"

#include <QFile>
#include <QImageWriter>
#include "common/savefile.h"
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

extern const char cmd_draw_help[] = "TEMPLATE [--page N] [--scale S] --png OUT: draw the objects of template page N (from 1) "
                                    "at scale S onto a white image";

namespace {

int usage(QTextStream &err)
{
    err << "usage: tarmin-report draw " << cmd_draw_help << "\n";
    return 2;
}

} // namespace

int cmd_draw(const QStringList &args, QTextStream &out, QTextStream &err)
{
    Q_UNUSED(out);
    QString templ, png;
    int page = 1;
    double scale = 1;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--page") && hasValue)
            page = args[++i].toInt(&ok);
        else if (a == QLatin1String("--scale") && hasValue)
            scale = args[++i].toDouble(&ok);
        else if (a == QLatin1String("--png") && hasValue)
            png = args[++i];
        else if (!a.startsWith(QLatin1String("--")) && templ.isEmpty())
            templ = a;
        else
            return usage(err);
        if (!ok)
            return usage(err);
    }
    if (templ.isEmpty() || png.isEmpty())
        return usage(err);
    if (!(scale > 0 && scale <= 16)) {
        err << "the scale must lie above 0 and at most 16\n";
        return 2;
    }
    QFile in(templ);
    if (!in.open(QIODevice::ReadOnly)) {
        err << "cannot read " << templ << "\n";
        return 1;
    }
    QStringList errors;
    // Picture views read and write their pictures through the formats.
    PictureFormatsScope formats;
    const std::unique_ptr<TqnvComponent> root = LoadTemplate(in, errors);
    for (const QString &e : errors)
        err << "error: " << e << "\n";
    const std::vector<TqnvComponent *> pages = TemplatePages(root.get());
    if (page < 1 || page > int(pages.size())) {
        err << "the template has " << pages.size() << " page(s); there is no page " << page << "\n";
        return 1;
    }
    const QImage image = DrawPageObjects(pages[size_t(page - 1)], scale);
    tarmin::SaveFile target(png);
    if (!target.open(QIODevice::WriteOnly)) {
        err << "cannot write " << png << ": " << target.errorString() << "\n";
        return 1;
    }
    QImageWriter writer(&target, "png");
    if (!writer.write(image) || !target.commit()) {
        err << "cannot write " << png << ": " << target.errorString() << "\n";
        return 1;
    }
    return 0;
}
