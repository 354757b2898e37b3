// Line, picture and signature views: lines made one-dimensional, arrows, hit tests; pictures
// placed by their drawing options, loaded from streams with and without the 8-byte header,
// stored with their class name, and compact attributes; signature fields.
#include "report/pictures/calllog.h"
#include "report/model/views/views_support.h"

#include "report/model/serializer.h"
#include "report/pictures/formatclasses.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/model/pictureview.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace tarmin::report;
using tarmin::test::CallLogCanvas;

namespace {

// googletest builds a new fixture object for each test, so formats is constructed before SetUp
// runs and destroyed once the test body is over. A picture loaded in a test therefore lives inside
// the scope's lifetime.
class PictureViews : public ::testing::Test {
protected:
    void SetUp() override { tarmin::test::initViews(); }
    PictureFormatsScope formats;
};

// A 20 x 10 RGB picture as PNG bytes.
QByteArray pngBytes(int w = 20, int h = 10)
{
    // The default shape, twice as wide as high, matters to the placement test: in a square view a
    // kept and a dropped aspect ratio must give different rectangles.
    TPNGObject png;
    png.CreateBlank(COLOR_RGB, 8, w, h);
    return png.SaveToBytes();
}

// Draws the view on a fresh canvas and returns the first logged call that starts with "image", so
// calls from an earlier drawing cannot be mistaken for this one. A view that draws no picture
// gives an empty string, which fails the comparisons below.
QString imageCall(TqnvView &v)
{
    CallLogCanvas canvas;
    v.Draw(canvas, 1, 1, 0, 0);
    for (const QString &c : canvas.calls)
        if (c.startsWith("image"))
            return c;
    return QString();
}

// Fixing two decimals lets computed coordinates be compared as text: 85.8579 becomes "85.86", and
// the rounding noise of the square roots disappears.
QString pt(const QPointF &p) { return QStringLiteral("%1,%2").arg(p.x(), 0, 'f', 2).arg(p.y(), 0, 'f', 2); }

} // namespace

TEST_F(PictureViews, StraightLinesBecomeOneSideOfTheirFrame)
{
    // The line is not set diagonal, so drawing it changes the view itself: 100 wide against 30
    // high keeps the width and sets the height to 0. Sizes and frame must be read after Draw, not
    // before.
    TqnvLineView line;
    line.SetBounds(0, 0, 100, 30);
    CallLogCanvas canvas;
    line.Draw(canvas, 1, 1, 0, 0);
    EXPECT_EQ(line.Height(), 0);
    EXPECT_EQ(line.Width(), 100);
    EXPECT_EQ(line.Frame()->Typ(), ftTop);
    // Equal sides are the edge case: 30 by 30 counts as upright, so the width becomes 0 and the
    // left side of the frame is used.
    TqnvLineView upright;
    upright.SetBounds(0, 0, 30, 30);
    upright.Draw(canvas, 1, 1, 0, 0);
    EXPECT_EQ(upright.Width(), 0);
    EXPECT_EQ(upright.Frame()->Typ(), ftLeft);
}

TEST_F(PictureViews, ArrowsFollowTheirLine)
{
    // The point (x1, y1) is the tip, and the arrow's base lies 20 back towards (x2, y2), with a
    // wing 5 to either side. In the first row the tip is at y 110, so the base is at 90. At 45
    // degrees the base moves 20 / 1.4142 = 14.14 on both axes, 100 to 85.86, and the wings a
    // further 3.54 each way.
    struct Case {
        double x1, y1, x2, y2;
        const char *base, *wing1, *wing2;
    } cases[] = {
        {10, 110, 10, 10, "10.00,90.00", "5.00,90.00", "15.00,90.00"},     // end of a vertical line
        {10, 10, 10, 110, "10.00,30.00", "5.00,30.00", "15.00,30.00"},     // its start
        {110, 10, 10, 10, "90.00,10.00", "90.00,5.00", "90.00,15.00"},     // end of a horizontal line
        {10, 10, 110, 10, "30.00,10.00", "30.00,5.00", "30.00,15.00"},     // its start
        {100, 100, 0, 0, "85.86,85.86", "89.39,82.32", "82.32,89.39"},     // 45 degrees: symmetric
    };
    for (const Case &c : cases) {
        QPointF base, w1, w2;
        ASSERT_TRUE(ArrowGeometry(c.x1, c.y1, c.x2, c.y2, 5, 20, base, w1, w2));
        EXPECT_EQ(pt(base), c.base);
        EXPECT_EQ(pt(w1), c.wing1);
        EXPECT_EQ(pt(w2), c.wing2);
    }
    // A line whose ends coincide gives no arrow rather than numbers that are not numbers.
    QPointF base, w1, w2;
    // Coincident ends are still expected to return true. The result is false when a size passed in
    // is not a number, here the length.
    EXPECT_TRUE(ArrowGeometry(10, 10, 10, 10, 5, 20, base, w1, w2));
    EXPECT_FALSE(ArrowGeometry(10, 10, 30, 10, 5, std::nan(""), base, w1, w2));

    // No arrow size is set, so the expected points rest on the view's defaults, which match the 5
    // and 20 passed above: the line ends at 10 + 100 = 110 and the arrow's base is at 90.
    TqnvLineView line;
    line.SetBounds(10, 10, 0, 100);
    line.Frame()->SetTyp(ftLeft);
    line.SetArrowEnd(true);
    CallLogCanvas canvas;
    line.Draw(canvas, 1, 1, 0, 0);
    EXPECT_TRUE(canvas.calls.join('|').contains("polyline 5,90 10,110 15,90")) << canvas.calls.join('|').toStdString();
}

TEST_F(PictureViews, LinesAreHitNearThem)
{
    // The pair brackets the tolerance: the line stands at x 10, so 13.9 is 3.9 away and hits while
    // 14.1 is 4.1 away and misses.
    TqnvLineView vertical;
    vertical.SetBounds(10, 10, 0, 100);
    EXPECT_TRUE(vertical.IsContain(13.9, 50));
    EXPECT_FALSE(vertical.IsContain(14.1, 50));
    TqnvLineView diagonal;
    diagonal.SetDiagonal(true);
    diagonal.SetBounds(0, 0, 100, 100);
    EXPECT_TRUE(diagonal.IsContain(50, 50));
    EXPECT_TRUE(diagonal.IsContain(-3, -1));  // 1.4 from the line, 3 outside
    EXPECT_FALSE(diagonal.IsContain(-3, -10)); // 4.9 from the line but 10 outside
    EXPECT_FALSE(diagonal.IsContain(-4, 4.5)); // 5.9 from the line
    // This rectangle lies inside the line's bounds, yet the line has x equal to y and the
    // rectangle has x from 60 and y up to 30, so they never meet. Comparing bounds alone would
    // wrongly accept it.
    EXPECT_FALSE(diagonal.IsInRect(MakeQnvRect(60, 0, 100, 30)));
    EXPECT_TRUE(diagonal.IsInRect(MakeQnvRect(40, 40, 60, 60)));

    TqnvLineView tool;
    tool.DesignCreate(4);
    EXPECT_TRUE(tool.Diagonal() && tool.ArrowStart() && tool.ArrowEnd());
    // The same view is set up a second time, so this call must also clear the start arrow that the
    // value 4 switched on.
    tool.DesignCreate(2);
    EXPECT_TRUE(tool.ArrowEnd() && !tool.ArrowStart());
}

TEST_F(PictureViews, PicturesArePlacedByTheirOptions)
{
    TqnvPictureView v;
    v.SetBounds(0, 0, 40, 40);
    // Asserted rather than expected because the rectangles below start from these three options,
    // and each later step changes the options left by the step before it.
    ASSERT_EQ(v.GraphicProps(), propsOf({fgdKeepAspectRatio, fgdStretch, fgdClip}));
    QByteArray bytes = pngBytes();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(v.LoadPictureFromStream(in, true), 0);
    // Stretching 20 x 10 into 40 x 40 with its ratio kept scales by 2, to 40 x 20 at the top.
    // Centred, the spare height of 20 is halved, giving 10 to 30. Unstretched and centred, the
    // margins are (40 - 20) / 2 = 10 and (40 - 10) / 2 = 15.
    EXPECT_EQ(imageCall(v), "image (0,0,40,20) 20x10");
    v.SetCenter(true);
    EXPECT_EQ(imageCall(v), "image (0,10,40,30) 20x10");
    v.SetStretched(false);
    EXPECT_EQ(v.GraphicProps(), propsOf({fgdKeepAspectRatio, fgdClip, fgdCenter}));
    EXPECT_EQ(imageCall(v), "image (10,15,30,25) 20x10");
    v.SetCenter(false);
    EXPECT_EQ(imageCall(v), "image (0,0,20,10) 20x10");
    v.SetStretched(true);
    v.SetKeepAspectRatio(false);
    EXPECT_EQ(imageCall(v), "image (0,0,40,40) 20x10");
    v.SetAutoSize(true);
    EXPECT_EQ(v.Width(), 20);
    EXPECT_EQ(v.Height(), 10);
}

TEST_F(PictureViews, StreamsLoadWithOrWithoutTheirHeader)
{
    const QByteArray png = pngBytes();
    auto header = [](uint32_t length) {
        // The explicit length 4 is needed because the literal holds zero bytes; without it the
        // array would end after the first byte. The loop then appends the length lowest byte
        // first: 300, which is 0x012C, becomes 2C 01 00 00.
        QByteArray h("\x01\x00\x00\x01", 4);
        for (int k = 0; k < 4; ++k)
            h.append(char(length >> (8 * k)));
        return h;
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        int32_t result;
    } cases[] = {
        {"plain", png, 0},
        {"with its header", header(uint32_t(png.size())) + png, 0},
        {"header with a wrong length", header(uint32_t(png.size()) + 1) + png, kLoadPictureFailed},
        {"empty", QByteArray(), kLoadPictureFailed},
        {"damaged", png.left(40), kLoadPictureFailed},
    };
    for (const Case &c : cases) {
        TqnvPictureView v;
        // QBuffer takes a pointer to a byte array it can modify and does not own it, so the const
        // case is copied into a local that outlives the buffer.
        QByteArray bytes = c.bytes;
        QBuffer in(&bytes);
        in.open(QIODevice::ReadOnly);
        // The stream is left in its middle on purpose: the plain picture must still load, so the
        // loader may not depend on the position it is handed.
        in.seek(bytes.size() / 2);
        EXPECT_EQ(v.LoadPictureFromStream(in, true), c.result) << c.what;
        EXPECT_EQ(v.IsEmpty(), c.result != 0) << c.what;
    }
}

// A linked file that cannot be read leaves the view empty, whatever it showed before, and the
// report is told which view (with its template line when it has one) could not read which file;
// the view, and the report, go on. A file that is not there only empties the view.
TEST_F(PictureViews, LinkedFilesThatCannotBeReadLeaveTheViewEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file object closes when the lambda returns, so the bytes are written out before a view
    // opens the path.
    const auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return path;
    };
    const QString good = file("good.png", pngBytes());
    struct Case {
        QString path;
        int line;
        QString error;
    };
    // The first 40 bytes hold the 8-byte PNG signature and the 25-byte header chunk and then break
    // off, so the file is recognised as PNG before it proves truncated. PNG bytes named .jpg show
    // that the extension picks the reader.
    const QString misnamed = file("png.jpg", pngBytes()), cut = file("cut.png", pngBytes().left(40)), text = file("notes.txt", "notes");
    const Case cases[] = {
        {good, 0, QString()},
        {misnamed, 0, QStringLiteral("Logo: the picture \"%1\" cannot be read: Not a JPEG file: starts with 0x89 0x50").arg(misnamed)},
        {cut, 12, QStringLiteral("line 12: Logo: the picture \"%1\" cannot be read: PNG image is not valid: the file is truncated").arg(cut)},
        {text, 0, QStringLiteral("Logo: the picture \"%1\" cannot be read: Unknown picture file extension (.txt)").arg(text)},
        {dir.filePath(QStringLiteral("missing.png")), 0, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        tarmin::test::TFakeReport report;
        auto *v = new TqnvPictureView;
        v->create(&report);
        v->SetName(QStringLiteral("Logo"));
        v->SetSourceLine(c.line);
        // A readable picture is loaded first, so that an empty view afterwards shows that the
        // failed load cleared it.
        v->SetFileLink(good);
        v->GetData();
        ASSERT_FALSE(v->IsEmpty());
        v->SetFileLink(c.path);
        EXPECT_NO_THROW(v->GetData());
        EXPECT_EQ(v->IsEmpty(), c.path != good);
        EXPECT_EQ(report.errors, c.error.isEmpty() ? QStringList() : QStringList{c.error});
    }
}

TEST_F(PictureViews, PicturesAreStoredWithTheirClassName)
{
    tarmin::test::TFakeReport report;
    auto *v = new TqnvPictureView;
    v->create(&report);
    v->SetName(QStringLiteral("Logo"));
    QByteArray bytes = pngBytes(3, 2);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(v->LoadPictureFromStream(in, true), 0);
    v->SetTransparent(true);
    TqnvXMLSerializer s;
    s.SetOwner(&report);
    const QString xml = s.ObjToXML(v);
    // The prefix searched for is 18 characters long, which is why the hex text starts at at + 18
    // and runs to the next quote.
    const qsizetype at = xml.indexOf("Picture.PropData=\"");
    ASSERT_GE(at, 0) << xml.toStdString();
    // The record "Data" holds the class name, then the file.
    const QByteArray data = QByteArray::fromHex(xml.mid(at + 18, xml.indexOf('"', at + 18) - at - 18).toLatin1());
    // The byte 0x09 is the length of the name TPngImage, and 0x89 is the first byte of the PNG
    // signature, which follows without a gap.
    EXPECT_TRUE(data.contains("\x09TPngImage\x89PNG")) << data.toHex().toStdString();

    auto *copy = new TqnvPictureView;
    copy->create(&report);
    s.XMLToObj(xml, copy);
    EXPECT_TRUE(s.Errors().isEmpty()) << s.Errors().join('\n').toStdString();
    ASSERT_FALSE(copy->IsEmpty());
    EXPECT_EQ(copy->Picture().Graphic()->ClassName(), "TPngImage");
    EXPECT_EQ(copy->GraphicWidth(), 3);
    EXPECT_TRUE(copy->Transparent());
    EXPECT_EQ(copy->GraphicFormat()->GetGraphicName(), "PNG");
    EXPECT_TRUE(copy->GraphicTransparency());

    TqnvPictureView plain;
    // The view is compared with itself, so no attribute can appear because it differs. What is
    // still written, the image index and later the transparency set on it, does not depend on the
    // other view. The colour 0x00FF00 is written in decimal, 65280.
    EXPECT_EQ(plain.Diff(&plain), " ImageIndex=\"0\"");
    plain.SetTransparent(true);
    plain.SetTransparentColor(0x00FF00);
    EXPECT_EQ(plain.Diff(&plain), " ImageIndex=\"0\" Transparent=\"1\" TransparentColor=\"65280\"");
}

TEST_F(PictureViews, InvisibleSignatureFieldsDrawNothing)
{
    TqnvDigitalSignatureView v;
    v.SetBounds(0, 0, 20, 10);
    QByteArray bytes = pngBytes();
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    ASSERT_EQ(v.LoadPictureFromStream(in, true), 0);
    CallLogCanvas canvas;
    v.Draw(canvas, 1, 1, 0, 0);
    // The picture has loaded, so an empty call list is due to the field's default kind and not to
    // a missing image. With skVisible the same view draws it.
    EXPECT_TRUE(canvas.calls.isEmpty());
    v.SetKind(skVisible);
    EXPECT_EQ(imageCall(v), "image (0,0,20,10) 20x10");
}
