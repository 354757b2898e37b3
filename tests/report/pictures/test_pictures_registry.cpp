// The picture-format registry: its order and lookups, format detection by first bytes, the
// geometry of extended drawing, and clip restoration when a format fails.
#include "report/pictures/calllog.h"

#include "report/pictures/formatclasses.h"
#include "report/pictures/gif/gifgraphic.h"
#include "report/pictures/formats/pictureformats.h"

#include <gtest/gtest.h>

#include <QBuffer>

using namespace tarmin::report;
using tarmin::test::CallLogCanvas;

namespace {

class Registry : public ::testing::Test {
protected:
    // Members are initialised in this order, so the formats are registered before r is bound. The
    // registry ends with its last format, so r is valid just as long as this scope lives.
    PictureFormatsScope formats;
    TqnvGraphicFormats &r = GlobalGraphicFormats();
};

// A failed lookup gives null. Turning it into "none" lets found and missing formats be compared as
// plain strings without dereferencing null.
QString nameOf(const TqnvCustomGraphicFormat *f) { return f ? f->GetGraphicName() : QStringLiteral("none"); }

} // namespace

TEST_F(Registry, LookupsFollowTheRegistrationOrder)
{
    EXPECT_EQ(r.BuildFormatsStrings(stName).join(' '), "SVG GIF PNG JPG ICO WMF EMF QVEMF BMP");
    // The metafile classes share a base: the class finds WMF, constant 2 and ".emf" find EMF,
    // and QVEMF is reached by its name only.
    EXPECT_EQ(nameOf(r.FindByGraphic(TqnvMetafile::Class)), "WMF");
    EXPECT_EQ(nameOf(r.FindByConst(2)), "EMF");
    EXPECT_EQ(nameOf(r.FindByExt(".emf")), "EMF");
    EXPECT_EQ(nameOf(r.FindByName("QVEMF")), "QVEMF");
    // The extension is matched without regard to case, while the name on the next line is matched
    // exactly: "png" finds nothing although "PNG" is registered.
    EXPECT_EQ(nameOf(r.FindByExt(".PNG")), "PNG");
    EXPECT_EQ(nameOf(r.FindByName("png")), "none");
    EXPECT_EQ(nameOf(r.FindByGraphic(TPNGObject::Class)), "PNG");
    EXPECT_EQ(nameOf(r.FindByGraphic(TqnvGIFGraphic::Class)), "GIF");
    EXPECT_EQ(nameOf(r.FindByConst(7)), "GIF");
    // The capability set narrows the lookup. ICO is registered for icons, but it lacks
    // gcGetCanvas, so the answer is none rather than a format that can't do the job.
    EXPECT_EQ(nameOf(r.FindByGraphic(TIcon::Class, capsOf({gcGetCanvas}))), "none");
    EXPECT_EQ(r.GetDefault()->GetGraphicConst(), INT_MAX);

    TIcon icon;
    icon.SetSize(16, 16);
    // A format that can't scale its picture answers with null instead of throwing, so callers have
    // to test the result.
    EXPECT_EQ(r.ScaleGraphicToNew(icon, 8, 8), nullptr);

    // The filter drops GIF and ICO, which can't save. Entries aren't merged: EMF and QVEMF share
    // an extension, so "*.emf" stands twice.
    EXPECT_EQ(r.BuildFormatsStrings(stExtension, capsOf({gcSaveTo})).join(' '), "*.svg *.png *.jpg *.wmf *.emf *.emf *.bmp");
    EXPECT_EQ(r.BuildFormatsString(stMime, ",", capsOf({gcLoadFrom})),
              "image/svg+xml,image/gif,image/png,image/jpeg,image/vnd.microsoft.icon,image/metafile,image/metafile,image/metafile,image/bitmap");
    EXPECT_EQ(r.BuildFormatsStrings(stClassName).first(), "TqnvSVGGraphicFormat");
}

TEST_F(Registry, FormatsRecogniseTheirFirstBytesAndLeaveThePosition)
{
    const QByteArray wmfKey("\xD7\xCD\xC6\x9A", 4);
    // The mark sits at offset 40 and the rest stays zero, so acceptance rests on the mark and on
    // the length: 108 bytes pass and 107 don't.
    QByteArray emf(108, '\0');
    emf.replace(40, 4, " EMF");
    // Most formats are tried on both sides of their limit. For BMP, 2 + 13 = 15 bytes are refused
    // and 16 are accepted. Lengths are given explicitly where the bytes contain zeros, since a
    // plain C string would end at the first one.
    struct Case {
        const char *format;
        QByteArray bytes;
        bool accepted;
    } cases[] = {
        {"BMP", QByteArray("BM") + QByteArray(13, '\0'), false},
        {"BMP", QByteArray("BM") + QByteArray(14, '\0'), true},
        {"PNG", QByteArray("\x89PNG\r\n\x1a", 7), false},
        {"PNG", QByteArray("\x89PNG\r\n\x1a\n", 8), true},
        {"WMF", wmfKey + QByteArray(13, '\0'), false},
        {"WMF", wmfKey + QByteArray(14, '\0'), true},
        {"EMF", emf.left(107), false},
        {"EMF", emf, true},
        {"QVEMF", emf, true},
        {"ICO", QByteArray(6, '\0'), true},
        {"ICO", QByteArray("\0\0\1\0\0\0", 6), true},
        {"ICO", QByteArray("\0\0\2\0\0\0", 6), false},
        {"ICO", QByteArray(5, '\0'), false},
        {"JPG", QByteArray("\xFF\xD8", 2), true},
        {"JPG", QByteArray("\xFF", 1), false},
        {"GIF", QByteArray("GIF89a"), true},
    };
    for (const Case &c : cases) {
        // Two foreign bytes come first, so a format that looks from the start of the device
        // instead of the current position sees "xx" and fails.
        QByteArray bytes = QByteArray("xx") + c.bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        buffer.seek(2);
        const TqnvCustomGraphicFormat *f = r.FindByName(c.format);
        ASSERT_NE(f, nullptr) << c.format;
        EXPECT_EQ(f->IsSupportedFormat(buffer), c.accepted) << c.format << " " << c.bytes.size();
        // The position must be put back after a refusal as well as after a match, so that several
        // formats can be asked in turn about one stream.
        EXPECT_EQ(buffer.pos(), 2) << c.format;
    }
}

TEST_F(Registry, DrawExtPlacesThePictureByItsProperties)
{
    TBitmap wide(200, 100);
    TBitmap small(10, 10);
    // The expected rectangle is left, top, right, bottom. Keeping the ratio, 200x100 in 100x100
    // scales by 0.5 to 100x50, and centring adds (100 - 50) / 2 = 25 at the top. Without
    // stretching the scale applies: 10x10 at 1.5 from (3,4) ends at (18,19).
    struct Case {
        const TBitmap *picture;
        TqnvGraphicDrawProps props;
        Rect area;
        double scale;
        const char *expected;
    } cases[] = {
        {&wide, propsOf({fgdStretch, fgdKeepAspectRatio}), {0, 0, 100, 100}, 1, "image (0,0,100,50) 200x100"},
        {&wide, propsOf({fgdStretch, fgdKeepAspectRatio, fgdCenter}), {0, 0, 100, 100}, 1, "image (0,25,100,75) 200x100"},
        {&wide, propsOf({fgdStretch}), {0, 0, 100, 100}, 1, "image (0,0,100,100) 200x100"},
        {&small, propsOf({fgdCenter}), {0, 0, 30, 30}, 2, "image (5,5,25,25) 10x10"},
        // A picture larger than the area is centred with a division that truncates toward 0.
        {&small, propsOf({fgdCenter}), {0, 0, 5, 5}, 1, "image (-2,-2,8,8) 10x10"},
        {&small, 0, {3, 4, 100, 100}, 1.5, "image (3,4,18,19) 10x10"},
    };
    for (const Case &c : cases) {
        CallLogCanvas canvas;
        TqnvDrawGraphicExt ext;
        ext.DrawProps = c.props;
        r.DrawExt(ext, canvas, *c.picture, c.area, c.scale, c.scale);
        EXPECT_EQ(canvas.calls.join('|'), c.expected);
    }
}

namespace {

// Replaces just the innermost step, so the inherited DrawExt does its real clipping work before
// the exception passes through it.
class FailingFormat : public TqnvBitmapGraphicFormat {
public:
    void Draw(Canvas &, const TGraphic &, const Rect &, TqnvGraphicQuality) const override
    {
        throw tarmin::Exception(QStringLiteral("draw failed"));
    }
};

} // namespace

TEST_F(Registry, ClippedDrawingRestoresTheClipWhenTheFormatFails)
{
    FailingFormat failing;
    TBitmap picture(10, 10);
    CallLogCanvas canvas;
    TqnvDrawGraphicExt ext;
    ext.DrawProps = propsOf({fgdClip, fgdStretch});
    EXPECT_THROW(failing.DrawExt(ext, canvas, picture, Rect{0, 0, 5, 5}, 1, 1), tarmin::Exception);
    EXPECT_EQ(canvas.clipDepth, 0);
    // The log proves the order: the clip is saved before it is set and restored after the throw.
    // No image entry appears because Draw failed first.
    EXPECT_EQ(canvas.calls.join('|'), "saveClip|clip (0,0,5,5)|restoreClip");
}

TEST_F(Registry, AbstractOperationsNameTheFormat)
{
    try {
        r.GetDefault()->CreateNew(1, 1, TPixelFormat::pf24bit, false, 100);
        // Reached when nothing was thrown; without it the test would pass silently in that case.
        FAIL();
    } catch (const EAbstractGraphicFormatException &e) {
        EXPECT_EQ(e.message(), "Method CreateNew in TqnvDefaultGraphicFormat");
    }
    TqnvGraphicCanvasHelper helper(nullptr, nullptr);
    EXPECT_THROW(helper.GetCanvas(), EAbstractGraphicFormatException);
}

TEST(RegistryLifetime, TheLastUnregisteredFormatEndsTheRegistry)
{
    {
        // The inner block ends the scope, and with it the registry, before the check that follows.
        PictureFormatsScope formats;
        EXPECT_TRUE(GraphicFormatsExist());
        EXPECT_EQ(GlobalGraphicFormats().Count(), 9);
    }
    EXPECT_FALSE(GraphicFormatsExist());
    // A second scope must build the registry afresh, with the same nine formats and no leftovers
    // from the first.
    PictureFormatsScope again;
    EXPECT_EQ(GlobalGraphicFormats().Count(), 9);
}
