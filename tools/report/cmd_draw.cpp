// draw: the objects of one template page drawn as they stand (no preparation) into a PNG, or
// one object of it alone as a vector picture: a metafile, or a PDF page that plays it.
#include "pngfile.h"
#include "report/canvas/paintercanvas.h"
#include "report/canvas/vectorcanvas.h"
#include "report/model/serializer.h"
#include "templatefile.h"
#include "report/model/pagedraw.h"
#include "report/model/datasets.h"
#include "report/model/pages.h"
#include "report/model/view.h"
#include "report/pictures/formats/pictureformats.h"

#include <QFile>
#include "common/savefile.h"
#include <QStringList>
#include <QTextStream>

using namespace tarmin;
using namespace tarmin::report;

// Loads a template and produces one output from it: a whole page as a PNG, or a single named view
// as an EMF, a PDF or a text listing of its drawing records. Giving --object selects the second
// path, and the argument checks hold the output options to the matching kind. Messages from
// loading are written out, but do not by themselves stop the drawing. The status is 0 on success,
// 1 when loading, finding or writing fails, and 2 for bad arguments.
extern const char cmd_draw_help[]; // commandhelp.cpp

namespace {

int usage(QTextStream &err)
{
    err << "usage: tarmin-report draw " << cmd_draw_help << "\n";
    return 2;
}

// At 96 pixels to the inch of 25.4 mm, 480 pixels are 127 mm. The picture resolution below must
// stay at the same 96, or page size and drawing would no longer agree.
constexpr double kMillimetresPerPixel = 25.4 / 96;
constexpr int kPictureResolution = 96;

bool writeVectorPicture(const TMetafile &picture, const QString &emf, const QString &pdf, QTextStream &err)
{
    // The caller makes sure that exactly one of the two paths is set, and that choice also selects
    // the format.
    const QString target = emf.isEmpty() ? pdf : emf;
    tarmin::SaveFile file(target);
    if (!file.open(QIODevice::WriteOnly)) {
        err << "cannot write " << target << ": " << file.errorString() << "\n";
        return false;
    }
    if (!emf.isEmpty()) {
        picture.SaveToStream(file);
    } else {
        // The page takes the picture's own size, so a picture of 480 by 960 pixels gives a page of
        // 127 by 254 mm.
        PdfCanvas canvas(&file, QSizeF(picture.Width(), picture.Height()) * kMillimetresPerPixel, kPictureResolution);
        picture.Draw(canvas, Rect{0, 0, picture.Width(), picture.Height()});
        // The PDF has to be finished before the commit below; on failure the function leaves
        // without committing.
        if (!canvas.finish()) {
            err << "cannot write " << target << "\n";
            return false;
        }
    }
    if (!file.commit()) {
        err << "cannot write " << target << ": " << file.errorString() << "\n";
        return false;
    }
    return true;
}

// The pages that --page counts: a template's data page holds its data sets and nothing to draw,
// so page 1 is the first page the report prints, as its author counts them.
std::vector<TqnvComponent *> drawnPages(TqnvComponent *Root)
{
    std::vector<TqnvComponent *> pages;
    for (TqnvComponent *page : TemplatePages(Root)) {
        const std::vector<TqnvComponent *> objects = page->AllObjects();
        const bool dataSets = std::any_of(objects.begin(), objects.end(), [](TqnvComponent *c) { return dynamic_cast<TqnvDataSet *>(c); });
        const bool views = std::any_of(objects.begin(), objects.end(), [](TqnvComponent *c) { return dynamic_cast<TqnvView *>(c); });
        // A page is also left out if it holds data sets but no view. One with both is kept, and so
        // is an empty page, which has no data sets. The pointers belong to the tree under Root and
        // must not outlive it.
        if (!dynamic_cast<TqnvDataPage *>(page) && !(dataSets && !views))
            pages.push_back(page);
    }
    return pages;
}

} // namespace

int cmd_draw(const QStringList &args, QTextStream &out, QTextStream &err)
{
    QString templ, png, object, emf, pdf;
    int page = 1;
    double scale = 1;
    bool withFill = true;
    bool text = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        // An option that lacks its value matches no branch and ends in the usage message, as does
        // a second template name.
        const bool hasValue = i + 1 < args.size();
        bool ok = true;
        if (a == QLatin1String("--page") && hasValue)
            page = args[++i].toInt(&ok);
        else if (a == QLatin1String("--scale") && hasValue)
            scale = args[++i].toDouble(&ok);
        else if (a == QLatin1String("--png") && hasValue)
            png = args[++i];
        else if (a == QLatin1String("--object") && hasValue)
            object = args[++i];
        else if (a == QLatin1String("--emf") && hasValue)
            emf = args[++i];
        else if (a == QLatin1String("--pdf") && hasValue)
            pdf = args[++i];
        else if (a == QLatin1String("--no-fill"))
            withFill = false;
        else if (a == QLatin1String("--text"))
            text = true;
        else if (!a.startsWith(QLatin1String("--")) && templ.isEmpty())
            templ = a;
        else
            return usage(err);
        if (!ok)
            return usage(err);
    }
    const bool asVector = !object.isEmpty();
    const int outputs = int(!png.isEmpty()) + int(!emf.isEmpty()) + int(!pdf.isEmpty()) + int(text);
    // Exactly one output is allowed, and --png excludes --object while the others require it: both
    // "--object A --png x" and "--emf x" without an object are refused.
    if (templ.isEmpty() || outputs != 1 || asVector == !png.isEmpty())
        return usage(err);
    if (!(scale > 0 && scale <= 16)) {
        err << "the scale must lie above 0 and at most 16\n";
        return 2;
    }
    QFile in(templ);
    if (!openTemplateFile(in, err))
        return 1;
    QStringList errors, warnings;
    // Picture views read and write their pictures through the formats.
    PictureFormatsScope formats;
    // The formats are declared before the tree, so they are still there when its picture views are
    // destroyed.
    const std::unique_ptr<TqnvComponent> root = readTemplateFile(in, errors, warnings);
    writeLoadMessages(err, errors, warnings);
    if (asVector) {
        // A missing object and one that is not a view both give null here and share one message.
        auto *view = dynamic_cast<TqnvView *>(root ? root->FindObject(object) : nullptr);
        if (!view) {
            err << "the template has no view named " << object << "\n";
            return 1;
        }
        // The listing ignores --scale and --no-fill, which act only on the metafile made below.
        if (text) {
            const std::unique_ptr<TVectorCanvas> records = view->GetVectorCanvas();
            for (int i = 0; i < records->Count(); ++i)
                out << records->Items(i).AsString() << "\n";
            return 0;
        }
        const std::unique_ptr<TqnvMetafile> picture = view->GetVectorGraphic(withFill, scale, scale);
        return writeVectorPicture(*picture, emf, pdf, err) ? 0 : 1;
    }
    const std::vector<TqnvComponent *> pages = drawnPages(root.get());
    // Pages count from 1, so the test must come before the conversion to an index: page 1 is
    // element 0, and page 0 would wrap to a huge one.
    if (page < 1 || page > int(pages.size())) {
        err << "the template has " << pages.size() << " page(s) to draw (its data page is not one); there is no page " << page << "\n";
        return 1;
    }
    const QImage image = DrawPageObjects(pages[size_t(page - 1)], scale);
    QString error;
    if (!WritePngFile(image, png, error)) {
        err << "cannot write " << png << ": " << error << "\n";
        return 1;
    }
    return 0;
}
