// SVG documents as pictures: recognition, the format's answers, size and the stored "Data",
// painting that leaves the document's frame as it was, and SVG pictures in picture views.
#include "report/pictures/svgpicture/svggraphic.h"
#include "report/pictures/svgpicture/svggraphicformat.h"

#include "common/exception.h"
#include "report/model/serializer.h"
#include "report/pictures/graphic.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/pictures/svg/svgcanvasqt.h"
#include "report/pictures/svg/svgelements.h"
#include "report/model/pictureview.h"
#include "report/model/views/views_support.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace tarmin::report;
using tarmin::Exception;

namespace {

// A 20 x 10 document filled with red, with three bare line feeds. Its stored form has a three-byte
// mark in front and a carriage return before each line feed, so the 129 bytes here become 135.
const QByteArray kSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">\n"
                           "<rect x=\"0\" y=\"0\" width=\"20\" height=\"10\" fill=\"#ff0000\"/>\n</svg>\n";

// Loads the text the way a stream of picture bytes is loaded. The buffer ends with this function,
// so the graphic returned has to stand without its stream.
std::unique_ptr<TqnvSVGGraphic> svgOf(const QByteArray &text)
{
    auto g = std::make_unique<TqnvSVGGraphic>();
    QBuffer in;
    in.setData(text);
    in.open(QIODevice::ReadOnly);
    g->LoadFromStream(in);
    return g;
}

// The bytes as the graphic stores them, the four-byte count included, so two graphics can be
// compared by content.
QByteArray dataOf(const TGraphic &g)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    g.WriteData(out);
    return out.data();
}

// Makes every paint of a document raise, as a failing device would.
class ThrowingCanvasClass : public TSVGCanvasClass {
public:
    // Raises while the canvas is being made, before any shape is drawn. The view tests look for
    // this message in their error lists.
    std::unique_ptr<TSVGCanvas> CreateCanvas(QPainter *) const override { throw Exception(QStringLiteral("Device lost")); }
};

} // namespace

TEST(SvgPicture, RecognisedByItsFirstBytesOnly)
{
    // The mark is optional and the case of the letters does not matter, but nothing else may come
    // before the tag: a line break, blanks or a comment are enough to refuse. Seven bytes are too
    // few even when they begin correctly. The last entry is two-byte text, given with its length
    // because the zeros inside would otherwise end the string.
    struct Case {
        QByteArray bytes;
        bool svg;
    } cases[] = {
        {"\xEF\xBB\xBF<svg a", true},           // the mark, "<svg" and one byte more: 8 bytes
        {"\xEF\xBB\xBF<svg", false},            // 7 bytes
        {"<svg a=", false},                     // 7 bytes
        {"<?XML version=\"1.0\"?><html/>", true}, // a declaration in capitals, whatever the root
        {"<SVG width=\"1\"/>", true},
        {"\r\n<svg width=\"1\"/>", false},
        {"  <svg width=\"1\"/>", false},
        {"<!-- c --><svg/>", false},
        {QByteArray("\xFF\xFE<\0s\0v\0g\0", 10), false},
    };
    for (const Case &c : cases) {
        QBuffer in;
        // Two foreign bytes come first and the stream stands behind them, so a probe that read
        // from the start of the stream instead of its current position would see "xx" and fail.
        in.setData(QByteArray("xx") + c.bytes);
        in.open(QIODevice::ReadOnly);
        in.seek(2);
        EXPECT_EQ(TqnvSVGGraphicFormat::Instance().IsSupportedFormat(in), c.svg) << c.bytes.toHex().toStdString();
        // The probe has to put the position back, accepted or not, since whoever loads the picture
        // next reads from the same place.
        EXPECT_EQ(in.pos(), 2);
    }
}

TEST(SvgPicture, FormatAnswersAndComesFirstInTheRegistry)
{
    PictureFormatsScope formats;
    const TqnvSVGGraphicFormat &f = TqnvSVGGraphicFormat::Instance();
    EXPECT_EQ(f.GetGraphicConst(), 6);
    EXPECT_EQ(f.GetGraphicName(), "SVG");
    EXPECT_EQ(f.GetGraphicMime(), "image/svg+xml");
    EXPECT_EQ(f.GetFormatCapabilities(), 0x3B);
    EXPECT_TRUE(f.IsVector());
    EXPECT_TRUE(f.IsTranslucent());
    ASSERT_GE(GlobalGraphicFormats().Count(), 1);
    // Compares addresses: the registry holds the shared instance itself, and at index 0.
    EXPECT_EQ(GlobalGraphicFormats().Items(0), &f);
    EXPECT_EQ(TPicture::FindExtension(QStringLiteral("svg")), &TqnvSVGGraphic::Class);

    // A picture file read through the registry becomes an SVG graphic.
    TPicture picture;
    QBuffer in;
    in.setData(kSquare);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(GlobalGraphicFormats().LoadFromStream(picture, in));
    // The stream carries no name or type, so the class of the graphic shows which format the
    // registry picked from the bytes.
    ASSERT_TRUE(dynamic_cast<const TqnvSVGGraphic *>(picture.Graphic()));
    EXPECT_EQ(picture.Width(), 20);
}

TEST(SvgPicture, MetafileRenderSizeMakesTheLongerSide8000)
{
    // The shorter side grows by 8000 / longer side and is rounded: 3 x 2 gives 2 * 8000 / 3 =
    // 5333.3, so 5333, and 7999 x 3 gives 3.0004, so 3. A longer side of exactly 8000 is already
    // large enough and answers false.
    struct Case {
        int w, h;
        bool enlarged;
        int tw, th;
    } cases[] = {
        {200, 100, true, 8000, 4000},
        {100, 200, true, 4000, 8000},
        {9000, 100, false, 0, 0},
        {8000, 10, false, 0, 0},
        {7999, 3, true, 8000, 3},
        {3, 2, true, 8000, 5333},
    };
    for (const Case &c : cases) {
        // The source starts at (5, 5) but the expected target starts at (0, 0): only the size of
        // the source counts, not its place. The target is compared only when the answer is true.
        Rect target{-1, -1, -1, -1};
        EXPECT_EQ(MetafileRenderSize(Rect{5, 5, 5 + c.w, 5 + c.h}, target), c.enlarged) << c.w << "x" << c.h;
        if (c.enlarged) {
            EXPECT_EQ(target, (Rect{0, 0, c.tw, c.th})) << c.w << "x" << c.h;
        }
    }
}

TEST(SvgPicture, SizeIsTheOuterSizeRoundedHalfToEven)
{
    // The two halves together pin the rule: rounding half up would give 11 and 12, cutting off the
    // fraction 10 and 11.
    EXPECT_EQ(svgOf("<svg width=\"10.5\" height=\"11.5\"><rect width=\"1\" height=\"1\"/></svg>")->Width(), 10);
    EXPECT_EQ(svgOf("<svg width=\"10.5\" height=\"11.5\"><rect width=\"1\" height=\"1\"/></svg>")->Height(), 12);
    // An "svg" element with a size but nothing in it is an empty picture.
    EXPECT_TRUE(svgOf("<svg width=\"10\" height=\"10\"></svg>")->Empty());
    // Malformed text loads without raising and leaves nothing to show.
    EXPECT_TRUE(svgOf("<svg><rect</svg>")->Empty());
}

TEST(SvgPicture, DataIsTheCountAndTheSourceWithMarkAndCrLf)
{
    auto g = svgOf(kSquare);
    const QByteArray source = "\xEF\xBB\xBF" + QByteArray(kSquare).replace("\n", "\r\n");
    QByteArray count(4, 0);
    // Writing the lowest byte alone is enough because the source is 135 bytes long, below 256. The
    // count covers the mark and the added carriage returns, not the length of the text as loaded.
    count[0] = char(source.size());
    EXPECT_EQ(dataOf(*g), count + source);

    TqnvSVGGraphic back;
    QBuffer in;
    // The extra bytes stand for whatever follows the picture in a larger record. Reading must stop
    // after the count and its 135 bytes, at position 139, or the next field would be read from the
    // wrong place.
    in.setData(dataOf(*g) + "tail");
    in.open(QIODevice::ReadOnly);
    back.ReadData(in);
    EXPECT_EQ(in.pos(), 4 + source.size());
    EXPECT_EQ(dataOf(back), count + source);
    EXPECT_EQ(back.Width(), 20);

    // Counts beyond the bytes present, or negative, raise before anything is read.
    for (const QByteArray &bad : {QByteArray("\x10\x00\x00\x00<svg", 8), QByteArray("\xFF\xFF\xFF\xFF<svg/>", 10), QByteArray("\x01\x00", 2)}) {
        // The first input claims 16 bytes and has 4, the second claims -1, and the third ends
        // inside the count itself. Each gets a fresh graphic, so no earlier failure can affect the
        // next.
        TqnvSVGGraphic g2;
        QBuffer b;
        b.setData(bad);
        b.open(QIODevice::ReadOnly);
        EXPECT_THROW(g2.ReadData(b), Exception) << bad.toHex().toStdString();
    }
}

TEST(SvgPicture, ConvertFromCopiesSvgAndStartsEmptyFromRaster)
{
    const TqnvSVGGraphicFormat &f = TqnvSVGGraphicFormat::Instance();
    TBitmap bitmap(7, 5);
    auto fromBitmap = f.ConvertFrom(bitmap, TPixelFormat::pf24bit, 100);
    // A bitmap cannot become shapes, so the result has the right class but no content, and its 7 x
    // 5 size is not turned into a document.
    ASSERT_TRUE(dynamic_cast<TqnvSVGGraphic *>(fromBitmap.get()));
    EXPECT_TRUE(fromBitmap->Empty());

    auto source = svgOf(kSquare);
    auto copy = f.ConvertFrom(*source, TPixelFormat::pfDevice, 100);
    EXPECT_EQ(dataOf(*copy), dataOf(*source));
    // Changing the source after the copy shows that the two share no document: the copy stays 20
    // wide while the source becomes 3.
    source->LoadFromText(QStringLiteral("<svg width=\"3\" height=\"3\"><rect width=\"3\" height=\"3\"/></svg>"));
    EXPECT_EQ(copy->Width(), 20);
    EXPECT_EQ(source->Width(), 3);
}

TEST(SvgPicture, SetWidthWithTheCurrentValueKeepsTheDocumentPrepared)
{
    auto g = svgOf(kSquare);
    g->SetWidth(40);
    // Taken after the first change of width, so whatever that change prepared is not counted
    // against the repeated call.
    const int prepares = g->Root().PrepareCount();
    g->SetWidth(40);
    EXPECT_EQ(g->Root().PrepareCount(), prepares);
    // The width set on the graphic ends up as the width of the root's external bounds.
    EXPECT_DOUBLE_EQ(g->Root().ExternalBounds().Width, 40);
}

TEST(SvgPicture, DrawingAgainIntoTheSameRectangleDoesNotPrepareAgain)
{
    // With and without a declared size: an outer size of the children's bounds is read from
    // the preparation for the frame in force.
    for (const QByteArray &text : {kSquare, QByteArray("<svg><rect width=\"20\" height=\"10\" fill=\"#ff0000\"/></svg>")}) {
        auto g = svgOf(text);
        QImage image(60, 30, QImage::Format_ARGB32);
        PainterCanvas canvas(&image);
        TqnvDrawGraphicExt ext;
        ext.DrawProps = propsOf({fgdStretch, fgdKeepAspectRatio});
        // Whitens the image before each draw, so a pixel left from an earlier draw cannot satisfy
        // the checks below.
        auto draw = [&](const Rect &r) {
            image.fill(Qt::white);
            TqnvSVGGraphicFormat::Instance().DrawExt(ext, canvas, *g, r, 1, 1);
        };
        // The first draw leaves the scale it found in the document's settings; from then on
        // the size queries and the paint find their preparations.
        draw(Rect{0, 0, 60, 30});
        draw(Rect{0, 0, 60, 30});
        // The count is read only after two draws, once the settings have settled. Ten more draws
        // into the same rectangle must then leave it unchanged.
        const int prepares = g->Root().PrepareCount();
        for (int i = 0; i < 10; ++i)
            draw(Rect{0, 0, 60, 30});
        EXPECT_EQ(g->Root().PrepareCount(), prepares) << text.toStdString();
        if (text != kSquare)
            continue;
        // 20 x 10 fits 60 x 30 exactly at scale 3, so keeping the aspect ratio leaves no margin
        // and red reaches almost to the corner.
        EXPECT_EQ(image.pixel(58, 28), qRgb(255, 0, 0));
        // Another rectangle prepares for it, and draws there.
        draw(Rect{0, 0, 30, 15});
        // At 30 x 15 the scale is 1.5. The point (28, 13) lies just inside and (32, 17) just
        // outside, so a frame kept from the larger rectangle would show as red in the second
        // check.
        EXPECT_EQ(image.pixel(28, 13), qRgb(255, 0, 0));
        EXPECT_EQ(image.pixel(32, 17), qRgb(255, 255, 255));
    }
}

TEST(SvgPicture, PaintFillsTheRectangleAndRestoresTheFrame)
{
    auto g = svgOf(kSquare);
    // These bounds have nothing to do with the rectangle painted below, so a paint that left its
    // own frame behind would be noticed.
    g->Root().SetExternalBounds(MakeBounds(1, 2, 30, 40));
    QImage image(60, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(&image);
        // The square is scaled by 2 and covers x from 10 to 50 and y from 5 to 25. The four points
        // checked lie two pixels or more from the left and right edges, clear of any blended
        // border.
        g->Draw(canvas, Rect{10, 5, 50, 25});
    }
    EXPECT_EQ(image.pixel(12, 7), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(48, 23), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(8, 7), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(52, 23), qRgb(255, 255, 255));
    EXPECT_TRUE(SameBounds(g->Root().ExternalBounds(), MakeBounds(1, 2, 30, 40)));

    // The same graphic now fails in the middle of a paint. Its frame has to come back on the way
    // out of the exception too, or the next size query would answer for the wrong rectangle.
    g->Root().SetCanvasClass(std::make_shared<ThrowingCanvasClass>());
    PainterCanvas canvas(&image);
    EXPECT_THROW(g->Draw(canvas, Rect{0, 0, 60, 30}), Exception);
    EXPECT_TRUE(SameBounds(g->Root().ExternalBounds(), MakeBounds(1, 2, 30, 40)));
}

TEST(SvgPicture, RootOfZeroSizeDrawsNothing)
{
    // Each side is zero once while the other is 10, and the 5 x 5 child would paint black if the
    // root's size were ignored.
    for (const char *text : {"<svg width=\"0\" height=\"10\"><rect width=\"5\" height=\"5\"/></svg>",
                             "<svg width=\"10\" height=\"0\"><rect width=\"5\" height=\"5\"/></svg>"}) {
        auto g = svgOf(text);
        QImage image(20, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        PainterCanvas canvas(&image);
        g->Draw(canvas, Rect{0, 0, 20, 20});
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 255, 255)) << text;
    }
}

TEST(SvgPicture, PercentSizedDocumentFillsTheWholeArea)
{
    // Taken literally, 50% would cover only 20 of the 40 columns, so both column 1 and column 38
    // being painted shows that the document gets the whole area.
    auto g = svgOf("<svg width=\"50%\" height=\"100%\" viewBox=\"0 0 10 10\" preserveAspectRatio=\"none\">"
                   "<rect width=\"10\" height=\"10\" fill=\"#0000ff\"/></svg>");
    QImage image(40, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(&image);
        TqnvDrawGraphicExt ext;
        ext.DrawProps = propsOf({fgdStretch, fgdKeepAspectRatio});
        TqnvSVGGraphicFormat::Instance().DrawExt(ext, canvas, *g, Rect{0, 0, 40, 20}, 1, 1);
    }
    // Aspect fitting would have left the sides of the 40 x 20 area white.
    EXPECT_NE(image.pixel(1, 10), qRgb(255, 255, 255));
    // Asks only for a colour other than white, so smoothing near the edge does not matter.
    EXPECT_NE(image.pixel(38, 10), qRgb(255, 255, 255));
}

// --- picture views ---------------------------------------------------------------------------

namespace {

// A named picture view inside a report. The formats are declared before the report and so outlive
// it. The view is tied to the report through create, and no test deletes it or the copies made the
// same way.
struct ViewFixture {
    ViewFixture()
    {
        tarmin::test::initViews();
        view = new TqnvPictureView;
        view->create(&report);
        view->SetName(QStringLiteral("Drawing"));
    }
    // Uses a new serializer for each call, so no errors or state pass from one save to the next.
    QString xmlOf(TqnvPictureView *v)
    {
        TqnvXMLSerializer s;
        s.SetOwner(&report);
        return s.ObjToXML(v);
    }
    PictureFormatsScope formats;
    tarmin::test::TFakeReport report;
    TqnvPictureView *view = nullptr;
};

// Returns the decoded bytes of the first picture record in the XML, or nothing if there is none.
// The 18 is the length of the searched text, including its opening quote, so the hex digits run
// from there to the next quote.
QByteArray propDataOf(const QString &xml)
{
    const qsizetype at = xml.indexOf("Picture.PropData=\"");
    if (at < 0)
        return {};
    return QByteArray::fromHex(xml.mid(at + 18, xml.indexOf('"', at + 18) - at - 18).toLatin1());
}

} // namespace

TEST(SvgPictureView, DataIsByteExactThroughSaveLoadSave)
{
    ViewFixture f;
    QBuffer in;
    in.setData(kSquare);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(f.view->LoadPictureFromStream(in, true), 0);
    const QString xml = f.xmlOf(f.view);
    const QByteArray data = propDataOf(xml);
    const QByteArray source = "\xEF\xBB\xBF" + QByteArray(kSquare).replace("\n", "\r\n");
    QByteArray count(4, 0);
    count[0] = char(source.size());
    // The class name is preceded by its length, 0x0E for 14 letters, and followed by the count and
    // the source. The record has framing of its own around this, hence the search instead of a
    // comparison of the whole.
    EXPECT_TRUE(data.contains("\x0ETqnvSVGGraphic" + count + source)) << data.toHex().toStdString();

    auto *copy = new TqnvPictureView;
    copy->create(&f.report);
    TqnvXMLSerializer s;
    s.SetOwner(&f.report);
    s.XMLToObj(xml, copy);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join('\n').toStdString();
    ASSERT_TRUE(dynamic_cast<const TqnvSVGGraphic *>(copy->Picture().Graphic()));
    // Comparing the whole XML covers the view's other saved properties as well as the picture
    // bytes.
    EXPECT_EQ(f.xmlOf(copy), xml);
}

TEST(SvgPictureView, UnreadableDataIsKeptListedAndWrittenBack)
{
    ViewFixture f;
    QBuffer in;
    in.setData(kSquare);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(f.view->LoadPictureFromStream(in, true), 0);
    QString xml = f.xmlOf(f.view);
    // The count now claims more bytes than follow; the record framing stays intact.
    QByteArray data = propDataOf(xml);
    // Steps over the 14 letters of the class name to the first byte of the count. A name not found
    // gives 13 here, which the next check rejects.
    const qsizetype at = data.indexOf("TqnvSVGGraphic") + 14;
    ASSERT_GT(at, 14);
    // The count is stored lowest byte first, so this changes 135 (0x0087) to 0x7F87, which is
    // 32647, far beyond the 135 bytes that follow.
    data[at + 1] = char(0x7F);
    const QString oldHex = QString::fromLatin1(propDataOf(xml).toHex().toUpper());
    // The XML holds its hex in capitals. Without this check a replacement that found nothing would
    // leave the data intact, and the test would no longer damage anything.
    ASSERT_TRUE(xml.contains(oldHex));
    xml.replace(oldHex, QString::fromLatin1(data.toHex().toUpper()));

    auto *copy = new TqnvPictureView;
    copy->create(&f.report);
    TqnvXMLSerializer s;
    s.SetOwner(&f.report);
    s.XMLToObj(xml, copy);
    EXPECT_EQ(s.Errors().size(), 1) << s.Errors().join('\n').toStdString();
    EXPECT_EQ(copy->Picture().Graphic(), nullptr);
    // The view has no graphic, yet it writes back the damaged bytes exactly, so saving a template
    // does not lose a picture that could not be read.
    EXPECT_EQ(propDataOf(f.xmlOf(copy)), data);

    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterCanvas canvas(&image);
    // A view that holds only unread data must still draw without raising.
    EXPECT_NO_THROW(copy->Draw(canvas, 1, 1, 0, 0));
}

TEST(SvgPictureView, DrawingErrorStaysInsideTheViewAndIsListed)
{
    ViewFixture f;
    f.view->SetBounds(0, 0, 40, 20);
    QBuffer in;
    in.setData(kSquare);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(f.view->LoadPictureFromStream(in, true), 0);
    auto *svg = dynamic_cast<TqnvSVGGraphic *>(f.view->Picture().Graphic());
    ASSERT_TRUE(svg);
    // Set on the graphic the view itself holds, so the exception starts inside the view's own Draw
    // and has to be caught there and passed to the report.
    svg->Root().SetCanvasClass(std::make_shared<ThrowingCanvasClass>());
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    PainterCanvas canvas(&image);
    EXPECT_NO_THROW(f.view->Draw(canvas, 1, 1, 0, 0));
    ASSERT_EQ(f.report.errors.size(), 1);
    EXPECT_TRUE(f.report.errors[0].contains("Device lost")) << f.report.errors[0].toStdString();
}

// A prepared page drawn for output stands in no report: the error goes to whoever draws it.
TEST(SvgPictureView, DrawingErrorOutsideAReportGoesToTheDrawer)
{
    tarmin::test::initViews();
    PictureFormatsScope formats;
    TqnvPictureView view;
    view.SetBounds(0, 0, 40, 20);
    view.SetName(QStringLiteral("Alone"));
    QBuffer in;
    in.setData(kSquare);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(view.LoadPictureFromStream(in, true), 0);
    // The cast to a reference raises if the graphic is not an SVG, so no separate null check is
    // needed.
    dynamic_cast<TqnvSVGGraphic &>(*view.Picture().Graphic()).Root().SetCanvasClass(std::make_shared<ThrowingCanvasClass>());
    QImage image(60, 60, QImage::Format_RGB32);
    PainterCanvas canvas(&image);
    QStringList listed;
    {
        // Listens only while it exists. The block ends it before the last draw, which therefore
        // runs with no listener.
        const PictureDrawErrors drawer([&listed](const QString &line) { listed << line; });
        EXPECT_NO_THROW(view.Draw(canvas, 1, 1, 0, 0));
    }
    // The line consists of the view's name, a colon and the message of the exception.
    EXPECT_EQ(listed, QStringList{QStringLiteral("Alone: Device lost")});
    // Without a drawer listening the error is dropped, as before.
    EXPECT_NO_THROW(view.Draw(canvas, 1, 1, 0, 0));
    EXPECT_EQ(listed.size(), 1);
}

// A picture file opened by its name, as a picture view's file link opens it: an SVG shows the
// files beside it and keeps them in its stored data; a FIFO or a device named as a picture is
// refused at once, without waiting for a writer or reading without end.
TEST(SvgPicture, AFileOpenedByNameKeepsTheFilesItShows)
{
    PictureFormatsScope formats;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir.filePath(QStringLiteral("red.png"))));
    QFile file(dir.filePath(QStringLiteral("p.svg")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\"><image id=\"i\" href=\"red.png\"/></svg>");
    file.close();
    // Gives null when the graphic is not an SVG or has no image element with this id, so one
    // comparison with null covers those cases too.
    const auto imageOf = [](const TGraphic *g) {
        const auto *svg = dynamic_cast<const TqnvSVGGraphic *>(g);
        auto *image = svg ? dynamic_cast<Tel_image *>(svg->Root().FindByID(QStringLiteral("i"))) : nullptr;
        return image ? image->Image() : nullptr;
    };
    TPicture picture;
    picture.LoadFromFile(file.fileName());
    ASSERT_NE(imageOf(picture.Graphic()), nullptr);
    // This graphic receives only the stored bytes and no file name, so it cannot find red.png by
    // its relative link. The width of 4 shows that the picture travelled inside the data.
    TqnvSVGGraphic stored;
    QBuffer data;
    data.setData(dataOf(*picture.Graphic()));
    data.open(QIODevice::ReadOnly);
    stored.ReadData(data);
    ASSERT_NE(imageOf(&stored), nullptr);
    EXPECT_EQ(imageOf(&stored)->GetWidth(), 4);

    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never ends.
    // Both names carry a picture extension, so the refusal has to rest on the kind of file, and
    // for the link on what it points to.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo.svg"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), dir.filePath(QStringLiteral("zero.bmp"))));
    for (const char *name : {"fifo.svg", "zero.bmp"}) {
        try {
            picture.LoadFromFile(dir.filePath(QLatin1String(name)));
            // Reached only if the load returned without raising, which counts as a failure.
            ADD_FAILURE() << name;
        } catch (const Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EFOpenError")) << name;
            EXPECT_TRUE(e.message().contains(QStringLiteral("Not a regular file"))) << e.message().toStdString();
        }
    }
}
