// Views as vector pictures: each kind of view drawn alone into a metafile at its own origin,
// with or without its background, and played back as shapes, lines and text, not pixels.
#include "report/model/views/views_support.h"

#include "report/model/memoview.h"
#include "report/model/pictureview.h"
#include "report/model/reportinit.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/pictures/metafile.h"
#include "report/pictures/svgpicture/svggraphic.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <map>

using namespace tarmin::report;

namespace {

class VectorPictures : public ::testing::Test {
protected:
    void SetUp() override { tarmin::test::initViews(); }
    PictureFormatsScope formats;
};

// How many records of each type the metafile holds.
std::map<uint32_t, int> recordCounts(const TMetafile &m)
{
    // A type that doesn't occur has no key. So count(type) on the result says whether the type is
    // present, 0 or 1, and at(type) gives how many records there are.
    std::map<uint32_t, int> counts;
    for (const MetafileRecord &r : m.Records())
        ++counts[r.type];
    return counts;
}

// Adds up the record types that put pixels into the picture. Zero is the proof the tests use that
// a view stayed vector. The count guard is needed because at throws for a missing type.
int rasterRecords(const std::map<uint32_t, int> &counts)
{
    int n = 0;
    for (uint32_t t : {EMR_BITBLT, EMR_STRETCHBLT, EMR_STRETCHDIBITS, EMR_ALPHABLEND, EMR_SETPIXELV})
        n += counts.count(t) ? counts.at(t) : 0;
    return n;
}

// The picture played onto a white image of its own size.
QImage played(const TMetafile &m)
{
    // The format has no alpha and starts white, so whatever the picture leaves undrawn reads as
    // white and isn't counted as dark.
    QImage image(m.Width(), m.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterCanvas canvas(&image);
    m.Draw(canvas, Rect{0, 0, m.Width(), m.Height()});
    return image;
}

// Dark means a grey value below 128, so pale edge pixels from smoothing are left out.
int darkPixels(const QImage &image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qGray(image.pixel(x, y)) < 128;
    return n;
}

} // namespace

TEST_F(VectorPictures, EachKindOfViewBecomesVectorRecordsAtItsOwnOrigin)
{
    TqnvLineView line;
    // A height of 0 still has to give a picture one pixel high, or the line would have nowhere to
    // show.
    line.SetBounds(40, 30, 100, 0);
    TqnvLineView diagonal;
    diagonal.SetDiagonal(true);
    diagonal.SetBounds(40, 30, 50, 20);
    TqnvShapeView shape;
    shape.SetShape(skEllipse);
    shape.SetBounds(40, 30, 60, 40);
    TqnvMemoView memo;
    memo.SetBounds(40, 30, 120, 20);
    memo.SetMemoText(QStringLiteral("Vector text"));
    // The views are held by reference, so they must be declared before the table and outlive it.
    // The offset (40,30) is deliberate: the line and memo pictures are at most 20 high, so a view
    // drawn at its page position would fall outside them.
    struct Case {
        const char *what;
        TqnvView &view;
        QSize size;
        uint32_t record;
    } cases[] = {
        {"straight line", line, QSize(100, 1), EMR_LINETO},
        {"diagonal line", diagonal, QSize(50, 20), EMR_LINETO},
        {"shape, one pixel more each way", shape, QSize(61, 41), EMR_ELLIPSE},
        {"memo", memo, QSize(120, 20), EMR_EXTTEXTOUTW},
    };
    for (const Case &c : cases) {
        const auto picture = c.view.GetVectorGraphic(true);
        ASSERT_TRUE(picture) << c.what;
        EXPECT_EQ(QSize(picture->Width(), picture->Height()), c.size) << c.what;
        const auto counts = recordCounts(*picture);
        EXPECT_GT(counts.count(c.record), 0u) << c.what;
        EXPECT_EQ(rasterRecords(counts), 0) << c.what;
        // Drawn at its own origin: the view shows inside the picture, not past its edge.
        EXPECT_GT(darkPixels(played(*picture)), 0) << c.what;
    }
}

TEST_F(VectorPictures, TheFillIsLeftOutWhenAskedAndTheScaleSizesThePicture)
{
    TqnvShapeView shape;
    shape.SetShape(skRectangle);
    shape.SetBounds(10, 10, 40, 20);
    const auto withFill = shape.GetVectorGraphic(true, 2, 3);
    // The extra pixel of a shape is added after scaling: 40 * 2 + 1 = 81 and 20 * 3 + 1 = 61.
    // Scaling it as well would give 82 and 63.
    EXPECT_EQ(QSize(withFill->Width(), withFill->Height()), QSize(81, 61));

    TqnvMemoView memo;
    memo.SetBounds(10, 10, 60, 20);
    memo.SetColor(0x0000FF);
    const auto filled = recordCounts(*memo.GetVectorGraphic(true));
    const auto bare = recordCounts(*memo.GetVectorGraphic(false));
    // Adds the records that can paint an area. The two pictures are compared with each other, not
    // with a fixed number, so the test doesn't depend on which of these records the memo uses.
    const auto fills = [](const std::map<uint32_t, int> &c) {
        return (c.count(EMR_RECTANGLE) ? c.at(EMR_RECTANGLE) : 0) + (c.count(EMR_POLYGON16) ? c.at(EMR_POLYGON16) : 0) +
               (c.count(EMR_BITBLT) ? c.at(EMR_BITBLT) : 0);
    };
    EXPECT_GT(fills(filled), fills(bare));
}

// The picture keeps the background a hatch is drawn over: a hatched coloured shape shows its
// colour between the lines when played back, as it does drawn directly.
TEST_F(VectorPictures, AHatchedShapeKeepsItsColourInThePicture)
{
    TqnvShapeView shape;
    shape.SetBounds(10, 10, 40, 30);
    constexpr Color kGreen = 0x00FF00;
    shape.SetColor(kGreen);
    shape.SetBrushStyle(bsDiagCross);
    const QImage image = played(*shape.GetVectorGraphic(true));
    // Both corners belong to the rectangle, so it is 35x25 = 875 pixels. It stays three pixels
    // inside the shape's edge to keep the outline out of the counts.
    const QRect inside(QPoint(3, 3), QPoint(37, 27));
    // No white may show, since white here would be the page seen through gaps in the hatch. The
    // next check wants more than 437 of the 875 pixels green, as the hatch lines take the rest.
    EXPECT_EQ(countPixels(image, px(clWhite), inside), 0);
    EXPECT_GT(countPixels(image, px(kGreen), inside), inside.width() * inside.height() / 2);
}

TEST_F(VectorPictures, ALineDrawnBackwardsIsPicturedAsDrawnForwardsAndKeepsItsPlace)
{
    TqnvLineView forwards;
    forwards.SetDiagonal(true);
    forwards.SetBounds(10, 10, 50, 30);
    TqnvLineView backwards;
    backwards.SetDiagonal(true);
    // Starts at (60,40) and runs by (-50,-30) to (10,10), so it covers the same segment as the
    // forwards line.
    backwards.SetBounds(60, 40, -50, -30);
    const auto a = forwards.GetVectorGraphic(false);
    const auto b = backwards.GetVectorGraphic(false);
    EXPECT_EQ(QSize(b->Width(), b->Height()), QSize(50, 30));
    EXPECT_EQ(played(*a), played(*b));
    // Read after the picture was made: drawing at the origin must not leave the view moved or its
    // negative size turned positive.
    EXPECT_EQ(backwards.Left(), 60);
    EXPECT_EQ(backwards.Top(), 40);
    EXPECT_EQ(backwards.Width(), -50);
    EXPECT_EQ(backwards.Height(), -30);
}

TEST_F(VectorPictures, EmbeddedDocumentsPlayAsVectorsAndBadOnesDrawNothing)
{
    const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">"
                           "<rect width=\"20\" height=\"10\" fill=\"#000000\"/></svg>";
    TqnvPictureView view;
    view.SetBounds(5, 5, 40, 20);
    // QBuffer needs an array it may change, so the constant document is copied first; the copy
    // must outlive the buffer.
    QByteArray bytes = svg;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(view.LoadPictureFromStream(in, true), 0);
    // Stretching makes the 20x10 drawing fill the 40x20 view, which the dark pixel count below
    // relies on.
    view.SetStretched(true);
    const auto picture = view.GetVectorGraphic(true);
    const auto counts = recordCounts(*picture);
    // The document travels inside a comment record. The map's count is 1 when the type is present,
    // so this asks for presence, not for a single record.
    EXPECT_EQ(counts.count(EMR_GDICOMMENT), 1u);
    EXPECT_EQ(rasterRecords(counts), 0);
    // Nine tenths of the 800 pixels, 720, must be dark; the margin allows for softened edges.
    EXPECT_GE(darkPixels(played(*picture)), 40 * 20 * 9 / 10);

    // Unknown kinds, a document too short for its bounds and a malformed document.
    struct Case {
        const char *what;
        QByteArray kind, document;
    } cases[] = {
        {"unknown kind", "XYZ", QByteArray(64, 'x')},
        {"short", kSvgDocumentKind, QByteArray(7, '\0')},
        {"malformed", kSvgDocumentKind, QByteArray(32, '\0') + "<svg><rect"},
    };
    for (const Case &c : cases) {
        TMetafile bad;
        bad.SetSize(20, 10);
        {
            // The inner block destroys the canvas before the metafile is played, so recording is
            // over by then.
            TMetafileCanvas canvas(bad);
            canvas.embedDocument(Rect{0, 0, 20, 10}, c.kind, c.document);
        }
        EXPECT_EQ(darkPixels(played(bad)), 0) << c.what;
    }
}

// A line, a diagonal with an arrow, a shape and an SVG picture, each as a vector picture
// played onto a PDF page: the page holds paths and no image.
TEST_F(VectorPictures, VectorPicturesStayPathsInPdf)
{
    InitReportObject();
    QFile file(tarmin::test::dataPath(QStringLiteral("report/pictures/vector-views.qv3")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList errors;
    // Loading can return a tree and still report errors, so both the tree and the list are
    // checked.
    const std::unique_ptr<TqnvComponent> root = LoadTemplate(file, errors);
    ASSERT_TRUE(root);
    ASSERT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    QTemporaryDir dir;
    // The names are those of objects in the template; renaming one there makes the lookup below
    // fail.
    for (const char *name : {"Rule", "Slash", "Oval", "Drawing"}) {
        SCOPED_TRACE(name);
        auto *view = dynamic_cast<TqnvView *>(root->FindObject(QString::fromLatin1(name)));
        ASSERT_TRUE(view);
        const auto picture = view->GetVectorGraphic(true, 2, 2);
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QLatin1String(name)));
        {
            // The page size is in millimetres: at 96 dots per inch, 96 pixels make 25.4 mm and 192
            // make 50.8. The page then fits the picture exactly.
            PdfCanvas canvas(pdf, QSizeF(picture->Width(), picture->Height()) * 25.4 / 96, 96);
            picture->Draw(canvas, Rect{0, 0, picture->Width(), picture->Height()});
            // The document has to be finished, and the canvas gone, before the outside programs
            // open the file.
            ASSERT_TRUE(canvas.finish());
        }
        const tarmin::test::ProcessResult images = tarmin::test::runProcess(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
        ASSERT_EQ(images.code, 0);
        // Two heading lines and no image.
        EXPECT_EQ(QString::fromLatin1(images.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size(), 2) << images.out.toStdString();
        // Converting the page to SVG turns its content into text that can be searched: vector
        // drawing appears as path elements and a raster as an image element, a second check beside
        // the pdfimages list.
        const QString svg = dir.filePath(QStringLiteral("%1.svg").arg(QLatin1String(name)));
        ASSERT_EQ(tarmin::test::runProcess(QStringLiteral("pdftocairo"), {QStringLiteral("-svg"), pdf, svg}).code, 0);
        QFile page(svg);
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QByteArray content = page.readAll();
        EXPECT_GT(content.count("<path"), 0);
        EXPECT_EQ(content.count("<image"), 0);
    }
}
