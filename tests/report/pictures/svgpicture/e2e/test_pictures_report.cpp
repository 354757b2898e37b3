// A report template with an SVG picture (gradient, path, text) and a transparent GIF picture,
// end to end: loaded, prepared into pages that keep the pictures in their cache, saved as a
// prepared report and read back, drawn and shown in the preview at two zooms against
// rsvg-convert and ImageMagick, printed to PDF with the SVG as vectors, and the template saved
// twice unchanged.
#include "common/exception.h"
#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"
#include "report/engine/previewpages.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/engine/engine.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/workspace.h"
#include "report/model/pictureview.h"
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

QString fixture(const QString &name)
{
    return QStringLiteral(TARMIN_PICTURES_DATA "/") + name;
}

// The picture's own "Data" of a view in a saved template: the record "Data" holds the class
// name as a short string, then a 32-bit count and the bytes.
QByteArray pictureData(const QByteArray &templateXml, const QString &view)
{
    const QRegularExpression re(QStringLiteral("Name=\"%1\"[^>]*Picture\\.PropData=\"([0-9A-Fa-f]*)\"").arg(view));
    const QRegularExpressionMatch m = re.match(QString::fromUtf8(templateXml));
    if (!m.hasMatch())
        return {};
    const QByteArray record = QByteArray::fromHex(m.captured(1).toLatin1());
    if (record.size() < 10 || record.mid(1, 4) != "Data")
        return {};
    const QByteArray payload = record.mid(10);
    const int nameLength = uint8_t(payload[0]);
    return payload.mid(1 + nameLength + 4);
}

// ImageMagick's count of pixels differing by more than 20 %, as a share of all pixels.
double differingShare(const QString &a, const QString &b)
{
    // compare answers 1 when the images differ at all: only a crash or a hang fails it.
    const ProcessResult r = runProcess(QStringLiteral("/usr/bin/compare"), {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"),
                                                                           QStringLiteral("20%"), a, b, QStringLiteral("null:")});
    const QImage image(a);
    bool number = false;
    const double differing = QString::fromLatin1(r.err).section(QLatin1Char(' '), 0, 0).toDouble(&number);
    if (r.code < 0 || !number || image.isNull())
        return 1;
    return differing / (double(image.width()) * image.height());
}

class PicturesInReports : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        report.EngineOptions()->NewSilentMode = simSilent;
        ASSERT_TRUE(report.LoadFromFile(fixture(QStringLiteral("pictures.qv3"))));
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    // The page drawn at a scale on white, and the rectangle of a view on it.
    QImage drawPage(TqnvPreviewPages &pages, double scale)
    {
        const QPoint size = pages.GetPageSize(0);
        QImage image(roundToInt(size.x() * scale), roundToInt(size.y() * scale), QImage::Format_RGB32);
        image.fill(Qt::white);
        PainterCanvas canvas(&image);
        pages.DrawPage(0, canvas, scale, scale, 0, 0);
        return image;
    }
    static QRect viewRect(TqnvComponent &page, const QString &name, double scale)
    {
        for (TqnvComponent *c : page.AllObjects()) {
            if (c->name() == name)
                return QRect(roundToInt(c->AbsLeft() * scale), roundToInt(c->AbsTop() * scale), roundToInt(c->Width() * scale),
                             roundToInt(c->Height() * scale));
        }
        return {};
    }

    // Each picture on an image of the page (its paper corner at `origin`) against the picture
    // rendered alone at the view's rectangle: the SVG by rsvg-convert, the GIF by ImageMagick.
    void expectPicturesAsRenderedAlone(const QImage &drawn, QPoint origin, TqnvComponent &page, double scale, const QString &what)
    {
        const QRect drawing = viewRect(page, QStringLiteral("Drawing"), scale).translated(origin);
        const QRect mark = viewRect(page, QStringLiteral("Mark"), scale).translated(origin);
        ASSERT_EQ(drawing.size(), QSize(roundToInt(200 * scale), roundToInt(120 * scale)));
        const QString tag = what + QString::number(scale);
        const QString ours = path(QStringLiteral("drawing-%1.png").arg(tag)), ref = path(QStringLiteral("drawing-ref-%1.png").arg(tag));
        ASSERT_TRUE(drawn.copy(drawing).save(ours));
        ASSERT_EQ(runProcess(QStringLiteral("/usr/bin/rsvg-convert"),
                        {QStringLiteral("-w"), QString::number(drawing.width()), QStringLiteral("-h"), QString::number(drawing.height()),
                         QStringLiteral("-b"), QStringLiteral("white"), fixture(QStringLiteral("drawing.svg")), QStringLiteral("-o"), ref}).code, 0);
        EXPECT_LE(differingShare(ours, ref), 0.005) << "SVG on the " << what.toStdString() << " at scale " << scale;

        const QString oursGif = path(QStringLiteral("mark-%1.png").arg(tag)), refGif = path(QStringLiteral("mark-ref-%1.png").arg(tag));
        ASSERT_TRUE(drawn.copy(mark).save(oursGif));
        ASSERT_EQ(runProcess(QStringLiteral("/usr/bin/convert"), {fixture(QStringLiteral("mark.gif")), QStringLiteral("-background"),
                                                             QStringLiteral("white"), QStringLiteral("-flatten"), QStringLiteral("-filter"),
                                                             QStringLiteral("Triangle"), QStringLiteral("-resize"),
                                                             QStringLiteral("%1x%2!").arg(mark.width()).arg(mark.height()), refGif}).code, 0);
        EXPECT_LE(differingShare(oursGif, refGif), 0.005) << "GIF on the " << what.toStdString() << " at scale " << scale;
    }

    PictureFormatsScope formats;
    QTemporaryDir dir;
    TqnvReport report;
};

} // namespace

TEST_F(PicturesInReports, TemplateLoadsAndSavesTwiceUnchanged)
{
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join('\n').toStdString();
    report.SaveToFile(path(QStringLiteral("first.qv3")));
    TqnvReport again;
    ASSERT_TRUE(again.LoadFromFile(path(QStringLiteral("first.qv3"))));
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join('\n').toStdString();
    again.SaveToFile(path(QStringLiteral("second.qv3")));

    const QByteArray input = readFileBytes(fixture(QStringLiteral("pictures.qv3")));
    const QByteArray first = readFileBytes(path(QStringLiteral("first.qv3"))), second = readFileBytes(path(QStringLiteral("second.qv3")));
    const QByteArray svg = pictureData(input, QStringLiteral("Drawing"));
    ASSERT_FALSE(svg.isEmpty());
    EXPECT_EQ(pictureData(first, QStringLiteral("Drawing")), svg);
    EXPECT_EQ(pictureData(second, QStringLiteral("Drawing")), svg);

    // The GIF is written as our codec writes it: the same in both saves, with the rasters of
    // the file it came from.
    const QByteArray gif = pictureData(first, QStringLiteral("Mark"));
    ASSERT_FALSE(gif.isEmpty());
    EXPECT_EQ(pictureData(second, QStringLiteral("Mark")), gif);
    ASSERT_TRUE(writeFileBytes(path(QStringLiteral("saved.gif")), gif));
    const ProcessResult saved = runProcess(QStringLiteral("giftext"), {QStringLiteral("-r"), path(QStringLiteral("saved.gif"))});
    const ProcessResult original = runProcess(QStringLiteral("giftext"), {QStringLiteral("-r"), fixture(QStringLiteral("mark.gif"))});
    ASSERT_TRUE(saved.code == 0 && original.code == 0) << saved.err.toStdString();
    EXPECT_EQ(saved.out, original.out);
    EXPECT_EQ(saved.out.size(), 40 * 30);
}

TEST_F(PicturesInReports, PreparedPagesDrawEachPictureAsItsOwnRendererDoes)
{
    TqnvPreviewPages prepared;
    ASSERT_TRUE(PrepareReport(report, prepared)) << report.Errors().join('\n').toStdString();
    ASSERT_EQ(prepared.Count(), 1);
    // The pictures live in the prepared report's cache and come back from its file.
    EXPECT_EQ(prepared.PictureCache().Count(), 2);
    prepared.SaveToFile(path(QStringLiteral("pages.qp3")));
    TqnvPreviewPages pages;
    ASSERT_TRUE(pages.LoadFromFile(path(QStringLiteral("pages.qp3")), true));
    ASSERT_EQ(pages.Count(), 1);
    std::shared_ptr<TqnvComponent> page = pages.GetPage(0);
    ASSERT_TRUE(page);

    for (double scale : {1.0, 2.0})
        expectPicturesAsRenderedAlone(drawPage(pages, scale), QPoint(0, 0), *page, scale, QStringLiteral("page"));
    EXPECT_TRUE(pages.Errors().isEmpty()) << pages.Errors().join('\n').toStdString();
}

TEST_F(PicturesInReports, PreviewShowsThePicturesAtEveryZoom)
{
    auto pages = std::make_shared<TqnvPreviewPages>();
    ASSERT_TRUE(PrepareReport(report, *pages)) << report.Errors().join('\n').toStdString();
    std::shared_ptr<TqnvComponent> page = pages->GetPage(0);
    ASSERT_TRUE(page);
    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&report, pages);
    preview.show();
    QApplication::processEvents();
    preview.UpdatePages();
    for (double zoom : {1.0, 2.0}) {
        preview.SetZoom(zoom);
        preview.SetPageNo(1);
        QApplication::processEvents();
        const QImage shot = preview.Workspace()->viewport()->grab().toImage();
        const Rect paper = preview.Workspace()->PageRectInView(0);
        ASSERT_EQ(paper.width(), roundToInt(pages->GetPageSize(0).x() * zoom));
        expectPicturesAsRenderedAlone(shot, QPoint(paper.left, paper.top), *page, zoom, QStringLiteral("preview"));
    }
    EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join('\n').toStdString();
}

TEST_F(PicturesInReports, PrintedToPdfTheSvgStaysVectors)
{
    TqnvPreviewPages pages;
    ASSERT_TRUE(PrepareReport(report, pages)) << report.Errors().join('\n').toStdString();
    const QString pdf = path(QStringLiteral("pictures.pdf"));
    {
        PdfCanvas canvas(pdf, QSizeF(210, 297), 96);
        pages.DrawPage(0, canvas, 1, 1, 0, 0);
        ASSERT_TRUE(canvas.finish());
    }
    // Only the GIF is an image, with its transparency as a mask.
    const ProcessResult images = runProcess(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    ASSERT_EQ(images.code, 0) << images.err.toStdString();
    QStringList kinds;
    for (const QString &line : QString::fromLatin1(images.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2))
        kinds << line.simplified().section(QLatin1Char(' '), 2, 2);
    ASSERT_EQ(kinds.size(), 2) << images.out.toStdString();
    EXPECT_EQ(kinds[0], QStringLiteral("image"));
    EXPECT_TRUE(kinds[1] == QLatin1String("mask") || kinds[1] == QLatin1String("smask")) << images.out.toStdString();

    // The SVG's shapes and the outlines of its text are paths on the page; its text is no text.
    const QString svg = path(QStringLiteral("page.svg"));
    ASSERT_EQ(runProcess(QStringLiteral("pdftocairo"), {QStringLiteral("-svg"), pdf, svg}).code, 0);
    const QString page = QString::fromUtf8(readFileBytes(svg));
    // The sky, the hill filled and stroked, the sun, the text filled and stroked.
    EXPECT_GE(page.count(QStringLiteral("<path")), 6);
    const ProcessResult text = runProcess(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_EQ(text.code, 0);
    EXPECT_FALSE(QString::fromUtf8(text.out).contains(QLatin1String("AVATAR")));

    // The page drawn from the PDF matches the page drawn on screen.
    ASSERT_EQ(runProcess(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("96"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                 pdf, path(QStringLiteral("pdfpage"))}).code, 0);
    const QImage fromPdf(path(QStringLiteral("pdfpage.png")));
    ASSERT_FALSE(fromPdf.isNull());
    std::shared_ptr<TqnvComponent> pageObject = pages.GetPage(0);
    const QRect drawing = viewRect(*pageObject, QStringLiteral("Drawing"), 1);
    ASSERT_TRUE(fromPdf.copy(drawing).save(path(QStringLiteral("pdf-drawing.png"))));
    ASSERT_TRUE(drawPage(pages, 1).copy(drawing).save(path(QStringLiteral("screen-drawing.png"))));
    EXPECT_LE(differingShare(path(QStringLiteral("pdf-drawing.png")), path(QStringLiteral("screen-drawing.png"))), 0.005);
}
