/*
 * Gives scripts their drawing classes: colours, font, pen, brush, canvas, bitmap, metafile and
 * picture. Script calls arrive through the bindings made in the module's constructor at the end
 * and go to the matching C++ object. Each canvas drawing goes through paint, which gets a painter
 * from beginPaint, sets it up from the canvas's own pen, brush and font, and closes it with
 * endPaint. A bitmap's canvas paints into the bitmap's image, while a metafile canvas records and
 * hands the recording over when it is destroyed. Fields hold the script's ordinals, which index
 * the style tables here.
 */
#include "script/vp_igraphicsrtti.h"

#include "common/applicationondemand.h"
#include "common/colors.h"
#include "common/exception.h"
#include "common/rasterdecode.h"
#include "common/savefile.h"
#include "script/vp_binding.h"
#include "script/vp_host.h"
#include "script/vp_limits.h"

#include <QBuffer>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPalette>

namespace tarmin::script {

// ---- colours ----

const std::vector<TvpColorName> &vpColorNames()
{
    // Red sits in the lowest byte and blue in the third, so rgb(166, 202, 240) is 0x00F0CAA6.
    auto rgb = [](int r, int g, int b) { return int32_t(r | g << 8 | b << 16); };
    // A system colour has 0xFF in its top byte and its index below, so sys(15) is 0xFF00000F;
    // vpColorToQColor takes the index out again.
    auto sys = [](int i) { return int32_t(0xFF000000u + uint32_t(i)); };
    // Built once, on the first call, and shared by reference afterwards. The module's constructor
    // turns every entry into a script constant.
    static const std::vector<TvpColorName> names{
        {"clBlack", rgb(0, 0, 0)},
        {"clMaroon", rgb(128, 0, 0)},
        {"clGreen", rgb(0, 128, 0)},
        {"clOlive", rgb(128, 128, 0)},
        {"clNavy", rgb(0, 0, 128)},
        {"clPurple", rgb(128, 0, 128)},
        {"clTeal", rgb(0, 128, 128)},
        {"clGray", rgb(128, 128, 128)},
        {"clSilver", rgb(192, 192, 192)},
        {"clRed", rgb(255, 0, 0)},
        {"clLime", rgb(0, 255, 0)},
        {"clYellow", rgb(255, 255, 0)},
        {"clBlue", rgb(0, 0, 255)},
        {"clFuchsia", rgb(255, 0, 255)},
        {"clAqua", rgb(0, 255, 255)},
        {"clWhite", rgb(255, 255, 255)},
        {"clMoneyGreen", rgb(192, 220, 192)},
        {"clSkyBlue", rgb(166, 202, 240)},
        {"clCream", rgb(255, 251, 240)},
        {"clMedGray", rgb(160, 160, 164)},
        {"clActiveBorder", sys(10)},
        {"clActiveCaption", sys(2)},
        {"clAppWorkSpace", sys(12)},
        {"clBackground", sys(1)},
        {"clBtnFace", sys(15)},
        {"clBtnHighlight", sys(20)},
        {"clBtnShadow", sys(16)},
        {"clBtnText", sys(18)},
        {"clCaptionText", sys(9)},
        {"clDefault", clDefault},
        {"clGradientActiveCaption", sys(27)},
        {"clGradientInactiveCaption", sys(28)},
        {"clGrayText", sys(17)},
        {"clHighlight", sys(13)},
        {"clHighlightText", sys(14)},
        {"clHotLight", sys(26)},
        {"clInactiveBorder", sys(11)},
        {"clInactiveCaption", sys(3)},
        {"clInactiveCaptionText", sys(19)},
        {"clInfoBk", sys(24)},
        {"clInfoText", sys(23)},
        {"clMenu", sys(4)},
        {"clMenuBar", sys(30)},
        {"clMenuHighlight", sys(29)},
        {"clMenuText", sys(7)},
        {"clNone", clNone},
        {"clScrollBar", sys(0)},
        {"cl3DDkShadow", sys(21)},
        {"cl3DLight", sys(22)},
        {"clWindow", sys(5)},
        {"clWindowFrame", sys(6)},
        {"clWindowText", sys(8)},
    };
    return names;
}

// Resolves a script colour in order: the two special values, then system colours by index, then
// plain colours. The fallback is the caller's choice of what an unset colour means, black for pens
// and text, white for brushes.
QColor vpColorToQColor(int32_t color, const QColor &fallback)
{
    // Callers recognise this result by its zero alpha: pen() and brush() turn it into no pen and
    // no brush.
    if (color == clNone)
        return Qt::transparent;
    if (color == clDefault)
        return fallback;
    if ((uint32_t(color) & 0xFF000000u) == 0xFF000000u) {
        // The system colours by their roles in the application's palette (a plain default
        // until the application is made).
        ensureApplication();
        const QPalette pal = QGuiApplication::palette();
        using R = QPalette::ColorRole;
        static const struct {
            int index;
            QPalette::ColorGroup group;
            R role;
        } map[] = {
            {0, QPalette::Active, R::Button},           {1, QPalette::Active, R::Window},
            {2, QPalette::Active, R::Highlight},        {3, QPalette::Inactive, R::Highlight},
            {4, QPalette::Active, R::Window},           {5, QPalette::Active, R::Base},
            {6, QPalette::Active, R::Shadow},           {7, QPalette::Active, R::WindowText},
            {8, QPalette::Active, R::Text},             {9, QPalette::Active, R::HighlightedText},
            {10, QPalette::Active, R::Window},          {11, QPalette::Inactive, R::Window},
            {12, QPalette::Active, R::Mid},             {13, QPalette::Active, R::Highlight},
            {14, QPalette::Active, R::HighlightedText}, {15, QPalette::Active, R::Button},
            {16, QPalette::Active, R::Dark},            {17, QPalette::Disabled, R::Text},
            {18, QPalette::Active, R::ButtonText},      {19, QPalette::Inactive, R::HighlightedText},
            {20, QPalette::Active, R::Light},           {21, QPalette::Active, R::Shadow},
            {22, QPalette::Active, R::Midlight},        {23, QPalette::Active, R::ToolTipText},
            {24, QPalette::Active, R::ToolTipBase},     {26, QPalette::Active, R::Link},
            {27, QPalette::Active, R::Highlight},       {28, QPalette::Inactive, R::Highlight},
            {29, QPalette::Active, R::Highlight},       {30, QPalette::Active, R::Window},
        };
        // Only the low 24 bits form the index, so 0xFF00000F looks up row 15.
        const int index = int(uint32_t(color) & 0xFFFFFF);
        for (const auto &m : map)
            if (m.index == index)
                return pal.color(m.group, m.role);
        // An index without a row, such as 25 or anything above 30, ends here.
        return fallback;
    }
    return colorFromPlatform(uint32_t(color) & 0xFFFFFF);
}

// ---- class descriptions ----

namespace {

// The variant type is a non-const Object pointer, so the const of the property readers has to be
// cast away; the object itself is not copied.
QVariant objectVariant(const Object *o) { return QVariant::fromValue<Object *>(const_cast<Object *>(o)); }

template <class T>
T *objectOf(const QVariant &v)
{
    // Gives null for an empty variant and for an object of another class. The property writers
    // pass that null on to assign, which refuses it for fonts, pens and brushes, and empties a
    // picture.
    return dynamic_cast<T *>(v.value<Object *>());
}

} // namespace

// Wraps the class-info macro so that the property list, whose commas would otherwise split it into
// arguments, travels as one braced list. An empty factory, as for TGraphic, stands for a class
// that has no creator of its own here.
#define GRAPHICS_CLASS(Cls, Name, Ancestor, Factory, ...) \
    TVP_DEFINE_CLASS_INFO(Cls, Name, Ancestor::staticClassInfo(), Factory, {__VA_ARGS__})

GRAPHICS_CLASS(TvpFont, "TFont", Persistent, [] { return new TvpFont; },
               typedProperty<TvpFont>("Color", PropKind::Integer, "TColor", [](const TvpFont *f) { return QVariant(f->FColor); },
                             [](TvpFont *f, const QVariant &v) { f->setColor(v.toInt()); }),
               typedProperty<TvpFont>("Height", PropKind::Integer, "Integer", [](const TvpFont *f) { return QVariant(f->height()); },
                             [](TvpFont *f, const QVariant &v) { f->setHeight(v.toInt()); }),
               typedProperty<TvpFont>("Name", PropKind::String, "String", [](const TvpFont *f) { return QVariant(f->FName); },
                             [](TvpFont *f, const QVariant &v) { f->setName(v.toString()); }),
               typedProperty<TvpFont>("Pitch", PropKind::Enum, "TFontPitch", [](const TvpFont *f) { return QVariant(f->FPitch); },
                             [](TvpFont *f, const QVariant &v) { f->setPitch(v.toInt()); }),
               typedProperty<TvpFont>("Size", PropKind::Integer, "Integer", [](const TvpFont *f) { return QVariant(f->FSize); },
                             [](TvpFont *f, const QVariant &v) { f->setSize(v.toInt()); }),
               typedProperty<TvpFont>("Style", PropKind::Set, "TFontStyles", [](const TvpFont *f) { return QVariant(f->FStyle); },
                             [](TvpFont *f, const QVariant &v) { f->setStyle(v.toInt()); }))

GRAPHICS_CLASS(TvpPen, "TPen", Persistent, [] { return new TvpPen; },
               typedProperty<TvpPen>("Color", PropKind::Integer, "TColor", [](const TvpPen *p) { return QVariant(p->FColor); },
                            [](TvpPen *p, const QVariant &v) { p->FColor = v.toInt(); }),
               typedProperty<TvpPen>("Mode", PropKind::Enum, "TPenMode", [](const TvpPen *p) { return QVariant(p->FMode); },
                            [](TvpPen *p, const QVariant &v) { p->FMode = std::clamp(v.toInt(), 0, 15); }),
               typedProperty<TvpPen>("Style", PropKind::Enum, "TPenStyle", [](const TvpPen *p) { return QVariant(p->FStyle); },
                            [](TvpPen *p, const QVariant &v) { p->FStyle = std::clamp(v.toInt(), 0, 6); }),
               typedProperty<TvpPen>("Width", PropKind::Integer, "Integer", [](const TvpPen *p) { return QVariant(p->FWidth); },
                            [](TvpPen *p, const QVariant &v) { p->FWidth = std::max(1, v.toInt()); }))

GRAPHICS_CLASS(TvpBrush, "TBrush", Persistent, [] { return new TvpBrush; },
               typedProperty<TvpBrush>("Color", PropKind::Integer, "TColor", [](const TvpBrush *b) { return QVariant(b->FColor); },
                              [](TvpBrush *b, const QVariant &v) { b->FColor = v.toInt(); }),
               typedProperty<TvpBrush>("Style", PropKind::Enum, "TBrushStyle", [](const TvpBrush *b) { return QVariant(b->FStyle); },
                              [](TvpBrush *b, const QVariant &v) { b->FStyle = std::clamp(v.toInt(), 0, 7); }))

GRAPHICS_CLASS(TvpCanvas, "TCanvas", Persistent, [] { return new TvpCanvas; },
               typedProperty<TvpCanvas>("Brush", PropKind::Class, "TBrush", [](const TvpCanvas *c) { return objectVariant(c->FBrush); },
                               [](TvpCanvas *c, const QVariant &v) { c->FBrush->assign(objectOf<TvpBrush>(v)); }),
               typedProperty<TvpCanvas>("Font", PropKind::Class, "TFont", [](const TvpCanvas *c) { return objectVariant(c->FFont); },
                               [](TvpCanvas *c, const QVariant &v) { c->FFont->assign(objectOf<TvpFont>(v)); }),
               typedProperty<TvpCanvas>("Pen", PropKind::Class, "TPen", [](const TvpCanvas *c) { return objectVariant(c->FPen); },
                               [](TvpCanvas *c, const QVariant &v) { c->FPen->assign(objectOf<TvpPen>(v)); }))

GRAPHICS_CLASS(TvpGraphic, "TGraphic", Persistent, {})
GRAPHICS_CLASS(TvpBitmap, "TBitmap", TvpGraphic, [] { return new TvpBitmap; })
GRAPHICS_CLASS(TvpMetafile, "TMetafile", TvpGraphic, [] { return new TvpMetafile; })
GRAPHICS_CLASS(TvpMetafileCanvas, "TMetafileCanvas", TvpCanvas, [] { return new TvpMetafileCanvas; })
GRAPHICS_CLASS(TvpPicture, "TPicture", Persistent, [] { return new TvpPicture; },
               typedProperty<TvpPicture>("Graphic", PropKind::Class, "TGraphic", [](const TvpPicture *p) { return objectVariant(p->FGraphic.get()); },
                                [](TvpPicture *p, const QVariant &v) { p->assign(objectOf<Persistent>(v)); }))

#undef GRAPHICS_CLASS

// ---- font, pen, brush ----

static void refuse(const Persistent *source, const Persistent *target)
{
    // Shared by the assign methods for a source of the wrong class. A null source is reported as
    // nil, and the exception leaves the target as it was.
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2").arg(source ? source->className() : QStringLiteral("nil"), target->className()),
                    QStringLiteral("EConvertError"));
}

void TvpFont::assign(const Persistent *source)
{
    // The cast gives null both for a null source and for another class, so one test covers the
    // two.
    auto *f = dynamic_cast<const TvpFont *>(source);
    if (!f)
        return refuse(source, this);
    FName = f->FName;
    FSize = f->FSize;
    FColor = f->FColor;
    FStyle = f->FStyle;
    FPitch = f->FPitch;
    // The fields are copied directly, so the notice goes out once, after all of them hold their
    // new values.
    changed();
}

// Builds a fresh QFont from the fields on each call, so a change to a field shows in the next
// drawing or measurement without a cache to reset.
QFont TvpFont::font() const
{
    // Whatever the font is made for, measuring or drawing, asks the window system's font database.
    ensureApplication();
    QFont f(FName);
    // Qt accepts only point sizes above 0, so a size of 0 or below is drawn as 1; FSize itself
    // keeps its value.
    f.setPointSize(std::max(1, FSize));
    f.setBold(FStyle & fsBold);
    f.setItalic(FStyle & fsItalic);
    f.setUnderline(FStyle & fsUnderline);
    f.setStrikeOut(FStyle & fsStrikeout);
    // 2 is fpFixed, the third name of TFontPitch; the other pitches ask for nothing special.
    if (FPitch == 2)
        f.setFixedPitch(true);
    return f;
}

// Takes over name, size and style from a Qt font. Colour and pitch are not read from it and stay
// as they were.
void TvpFont::setFont(const QFont &font)
{
    FName = font.family();
    // A font whose size was set in pixels reports a point size of -1; the old size is kept then.
    if (font.pointSize() > 0)
        FSize = font.pointSize();
    // Rebuilds the whole set, so a style that the new font lacks is cleared: bold and underline
    // give fsBold | fsUnderline.
    FStyle = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0)
             | (font.strikeOut() ? fsStrikeout : 0);
    changed();
}

void TvpPen::assign(const Persistent *source)
{
    // As with fonts, a null source fails the cast and is refused.
    auto *p = dynamic_cast<const TvpPen *>(source);
    if (!p)
        return refuse(source, this);
    FColor = p->FColor;
    FMode = p->FMode;
    FStyle = p->FStyle;
    FWidth = p->FWidth;
    // Sent after the last field, so whoever is told sees a complete pen.
    changed();
}

QPen TvpPen::pen() const
{
    // Indexed by the ordinals of TPenStyle, so the order must follow the names registered in the
    // constructor below. psInsideFrame, ordinal 6, is drawn as a solid line.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    QColor c = vpColorToQColor(FColor, Qt::black);
    // These two modes fix the colour whatever FColor says. They are handled here because the table
    // in setup maps both to plain painting.
    if (FMode == 0) // pmBlack
        c = Qt::black;
    else if (FMode == 1) // pmWhite
        c = Qt::white;
    // The style is limited again here because the field can be set without passing the property
    // writer.
    QPen pen(c, FWidth, styles[std::clamp(FStyle, 0, 6)]);
    // Runs after the colour is settled, so black or white mode still draws when FColor is clNone.
    if (FMode == 2 || c.alpha() == 0) // pmNop, clNone
        pen.setStyle(Qt::NoPen);
    // Set explicitly because Qt's default join is a bevel, which would cut the corners of wide
    // rectangle outlines.
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void TvpBrush::assign(const Persistent *source)
{
    // Null and foreign sources both end in refuse, before a field is touched.
    auto *b = dynamic_cast<const TvpBrush *>(source);
    if (!b)
        return refuse(source, this);
    FColor = b->FColor;
    FStyle = b->FStyle;
    changed();
}

QBrush TvpBrush::brush() const
{
    // Follows the order of TBrushStyle in the constructor: ordinal 1 is bsClear and gives no
    // brush, 2 is bsHorizontal, 7 is bsDiagCross.
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush,   Qt::HorPattern,   Qt::VerPattern,
                                            Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const QColor c = vpColorToQColor(FColor, Qt::white);
    // clNone comes back as a transparent colour and means no fill at all, whatever the style.
    if (c.alpha() == 0)
        return QBrush(Qt::NoBrush);
    return QBrush(c, styles[std::clamp(FStyle, 0, 7)]);
}

// ---- canvas ----

TvpCanvas::TvpCanvas() : FFont(new TvpFont), FPen(new TvpPen), FBrush(new TvpBrush) {}

// The canvas owns the three objects it made in its constructor. References to them, such as one a
// script read from the Font property, end with the canvas.
TvpCanvas::~TvpCanvas()
{
    delete FFont;
    delete FPen;
    delete FBrush;
}

// Returns a new painter that the caller must pass to endPaint, or null when there is nothing to
// paint on. A bitmap with a zero width or height has a null image, so drawing on it does nothing.
QPainter *TvpCanvas::beginPaint()
{
    QImage *img = image();
    if (!img || img->isNull())
        return nullptr;
    return new QPainter(img);
}

void TvpCanvas::endPaint(QPainter *painter)
{
    // Deleting the painter ends the painting, so the image is complete and free before drawn()
    // tells of the change.
    delete painter;
    drawn();
}

// Prepares a painter for one drawing. The outline and fill flags decide whether pen and brush take
// part; the font is set in either case, and the pen's mode applies to fills as well.
void TvpCanvas::setup(QPainter &p, bool outline, bool fill) const
{
    // Indexed by the ordinals of TPenMode. The entries for pmBlack, pmWhite and pmNop only fill
    // their places, since TvpPen::pen() gives those modes their effect.
    static const QPainter::CompositionMode modes[] = {
        QPainter::CompositionMode_SourceOver, QPainter::CompositionMode_SourceOver, // pmBlack, pmWhite
        QPainter::CompositionMode_SourceOver, QPainter::RasterOp_NotDestination,    // pmNop, pmNot
        QPainter::CompositionMode_SourceOver, QPainter::RasterOp_NotSource,         // pmCopy, pmNotCopy
        QPainter::RasterOp_SourceOrNotDestination, QPainter::RasterOp_SourceAndNotDestination,
        QPainter::RasterOp_NotSourceOrDestination, QPainter::RasterOp_NotSourceAndDestination,
        QPainter::RasterOp_SourceOrDestination, QPainter::RasterOp_NotSourceAndNotDestination,
        QPainter::RasterOp_SourceAndDestination, QPainter::RasterOp_NotSourceOrNotDestination,
        QPainter::RasterOp_SourceXorDestination, QPainter::RasterOp_NotSourceXorDestination,
    };
    // Without smoothing, edges fall on whole pixels and keep their exact colour, which a script
    // can read back through Pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(outline ? FPen->pen() : QPen(Qt::NoPen));
    p.setBrush(fill ? FBrush->brush() : QBrush(Qt::NoBrush));
    p.setFont(FFont->font());
    // The raster operations combine the bits of source and target pixels, which takes an image as
    // the target. On other devices, such as a recording, the painter keeps its default mode.
    if (p.device() && p.device()->devType() == QInternal::Image)
        p.setCompositionMode(modes[std::clamp(FPen->FMode, 0, 15)]);
}

// The common frame of the drawing methods: f gets a painter that is already set up and only has to
// draw. Without a painter f is not called, so state that must change anyway, such as the pen
// position, is changed outside f.
template <class F>
void TvpCanvas::paint(bool outline, bool fill, F f)
{
    // Every drawing sets the canvas font on its painter, and a metafile's recording holds it.
    ensureApplication();
    QPainter *p = beginPaint();
    if (!p)
        return;
    setup(*p, outline, fill);
    f(*p);
    endPaint(p);
}

// The shapes cover X1..X2-1 and Y1..Y2-1, outline included.
static QRect shapeRect(int x1, int y1, int x2, int y2)
{
    // Corners may come in either order. The first rectangle holds the covered pixels and the
    // adjustment takes one more off, because Qt draws a one-pixel outline one pixel beyond the
    // width. For X1 = 10 and X2 = 20 it is 10..19, then 10..18 with width 9, and the outline runs
    // from 10 to 19.
    return QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2) - 1, std::max(y1, y2) - 1)).adjusted(0, 0, -1, -1);
}

void TvpCanvas::lineTo(int x, int y)
{
    // The start is kept before FPenPos moves. The position moves even when there is nothing to
    // paint on, so the next line starts from the right place.
    const QPoint from = FPenPos;
    FPenPos = QPoint(x, y);
    paint(true, false, [&](QPainter &p) { p.drawLine(from, FPenPos); });
}

void TvpCanvas::rectangle(int x1, int y1, int x2, int y2)
{
    // Pen and brush both take part; a clear brush leaves the inside as it was.
    paint(true, true, [&](QPainter &p) { p.drawRect(shapeRect(x1, y1, x2, y2)); });
}

void TvpCanvas::ellipse(int x1, int y1, int x2, int y2)
{
    // The ellipse fills the same box that rectangle would outline for these corners.
    paint(true, true, [&](QPainter &p) { p.drawEllipse(shapeRect(x1, y1, x2, y2)); });
}

void TvpCanvas::roundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    // X3 and Y3 are the full width and height of the corner ellipse, while Qt wants radii.
    // Dividing by 2.0 keeps odd sizes exact: 5 gives 2.5.
    paint(true, true, [&](QPainter &p) { p.drawRoundedRect(shapeRect(x1, y1, x2, y2), x3 / 2.0, y3 / 2.0); });
}

void TvpCanvas::fillRect(const QRect &rect)
{
    // The rectangle is taken as it is, without the adjustment of shapeRect, because a fill has no
    // outline that would add a pixel.
    paint(false, true, [&](QPainter &p) { p.fillRect(rect, FBrush->brush()); });
}

// Draws the text with its top left corner at X, Y and moves the pen position to the right end of
// the text, so that further output can follow on.
void TvpCanvas::textOut(int x, int y, const QString &text)
{
    // Measured outside the painting, because the width is needed for the pen position even when
    // nothing is painted.
    const QFontMetrics m(FFont->font());
    const int w = m.horizontalAdvance(text);
    paint(false, true, [&](QPainter &p) {
        // The text's cell is filled with the brush unless the brush is clear.
        if (FBrush->FStyle != TvpBrush::bsClear)
            p.fillRect(QRect(x, y, w, m.height()), FBrush->brush());
        // paint was asked for no outline, so the painter has no pen yet, and Qt draws text with
        // the pen's colour.
        p.setPen(vpColorToQColor(FFont->FColor, Qt::black));
        // Qt places text by its baseline. With Y = 5 and an ascent of 12 the baseline is at 17 and
        // the top of the cell at 5.
        p.drawText(x, y + m.ascent(), text);
    });
    FPenPos = QPoint(x + w, y);
}

// Uses the same font and measure as textOut, so the result is the distance by which textOut moves
// the pen position.
int TvpCanvas::textWidth(const QString &text) const { return QFontMetrics(FFont->font()).horizontalAdvance(text); }
// The height of one line of the font. The text plays no part, so an empty string has the same
// height as any other.
int TvpCanvas::textHeight(const QString &) const { return QFontMetrics(FFont->font()).height(); }

// Draws at the graphic's own size by handing stretchDraw a rectangle of that size, so the scale is
// 1.
void TvpCanvas::draw(int x, int y, TvpGraphic *graphic)
{
    if (graphic && !graphic->empty())
        stretchDraw(QRect(x, y, graphic->width(), graphic->height()), graphic);
}

void TvpCanvas::stretchDraw(const QRect &rect, TvpGraphic *graphic)
{
    // Null is accepted and draws nothing, as does an empty graphic.
    if (!graphic || graphic->empty())
        return;
    paint(false, false, [&](QPainter &p) {
        // setup has just applied the pen's mode, which would combine the picture with what lies
        // below it; a pen in pmXor must not change how a graphic is copied.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        graphic->drawOn(p, rect);
    });
}

// Reads one pixel from the image. A canvas without an image and a place outside it both answer -1.
int32_t TvpCanvas::pixel(int x, int y)
{
    const QImage *img = image();
    if (!img || !img->valid(x, y))
        return -1; // no colour there
    return int32_t(colorToPlatform(img->pixelColor(x, y)));
}

// Writes one pixel without a painter, so the pen's mode has no influence. Places outside the image
// are ignored.
void TvpCanvas::setPixel(int x, int y, int32_t color)
{
    QImage *img = image();
    if (!img || !img->valid(x, y))
        return;
    img->setPixelColor(x, y, vpColorToQColor(color, Qt::black));
    // This write does not pass through endPaint, so it has to give the notice itself.
    drawn();
}

// ---- bitmap ----

namespace {

// A bitmap's pixels are 32-bit.
constexpr qint64 kPixelBytes = 4;

// The canvas of one bitmap. It keeps a plain pointer back, which holds because the bitmap owns the
// canvas through FCanvas.
class BitmapCanvas : public TvpCanvas {
public:
    explicit BitmapCanvas(TvpBitmap *bitmap) : FBitmap(bitmap) {}
    // Asked for anew at each drawing. The address is that of the member, so it stays right when
    // resize or a load puts another image into it.
    QImage *image() override { return &FBitmap->FImage; }

private:
    TvpBitmap *FBitmap;
};

// A picture file is replaced only once all of it is written.
void saveGraphicFile(const QString &fileName, const QByteArray &bytes)
{
    // Filled by SaveBytes when it fails and used as the text of the exception.
    QString error;
    if (!SaveBytes(fileName, bytes, &error))
        throw Exception(error, QStringLiteral("EFCreateError"));
}
} // namespace

TvpBitmap::TvpBitmap() = default;
TvpBitmap::~TvpBitmap() = default;

// Made on first use and kept, so later calls return the same canvas with the pen, brush and font a
// script has set on it.
TvpCanvas *TvpBitmap::canvas()
{
    if (!FCanvas)
        FCanvas = std::make_unique<BitmapCanvas>(this);
    return FCanvas.get();
}

void TvpBitmap::assign(const Persistent *source)
{
    auto *b = dynamic_cast<const TvpBitmap *>(source);
    if (!b)
        return refuse(source, this);
    // The pixels are counted for this bitmap too, since it gets its own copy of them.
    FHeld.set(b->FHeld.bytes());
    // A deep copy: a plain assignment would share the pixels between the two images until one of
    // them is written.
    FImage = b->FImage.copy();
    FWidth = b->FWidth;
    FHeight = b->FHeight;
}

// Puts in a new image together with its count of held bytes, so the two cannot drift apart. FWidth
// and FHeight are left to the caller.
void TvpBitmap::keep(QImage image)
{
    // Read before the move, which leaves the parameter empty. A null image counts 0 bytes.
    FHeld.set(image.sizeInBytes());
    FImage = std::move(image);
}

// Changes the size and keeps the old pixels from the top left corner; what no longer fits is cut
// off. A script sets Width and Height one after the other, so a size like 100 by 0 is kept as
// numbers without an image, and the image appears once both are above 0.
void TvpBitmap::resize(int w, int h)
{
    // Negative sizes count as 0, and a size of 0 in either direction drops the pixels.
    w = std::max(0, w);
    h = std::max(0, h);
    if (w == FWidth && h == FHeight)
        return;
    // The new image's pixels are counted before they are made, beside the old ones it is drawn
    // from: a bitmap past what scripts may hold is refused as it stands.
    const qint64 pixels = w > 0 && h > 0 ? qint64(w) * qint64(h) : 0;
    // Stands before the first change of a field, so a refusal leaves size and image together as
    // they were. For 200 by 100 it asks for 20000 * 4 = 80000 bytes.
    checkHeldRoom(pixels * kPixelBytes);
    FWidth = w;
    FHeight = h;
    QImage next;
    if (pixels > 0) {
        // Room that a bitmap gains is white; what it had stays in place.
        next = QImage(w, h, QImage::Format_RGB32);
        // A new QImage holds undefined pixels until it is filled.
        next.fill(Qt::white);
        if (!FImage.isNull()) {
            // The painter lives in this inner block, so it has ended before the image is moved on.
            QPainter p(&next);
            p.drawImage(0, 0, FImage);
        }
    }
    // Also reached with a null image, which releases the old pixels and sets the count to 0.
    keep(std::move(next));
}

void TvpBitmap::loadFromFile(const QString &fileName)
{
    // A file that is there is read within the script's limits; a FIFO or a device raises at once.
    // Its pixels are decoded within the limits every picture of the program keeps.
    QImage img;
    // A missing file leaves img null and gets the general message below.
    if (QFileInfo::exists(fileName)) {
        try {
            img = decodeRaster(vpReadFile(fileName));
        } catch (const Exception &e) {
            // Adds the file name to the text but keeps the class name of the exception, so a
            // script can still tell the causes apart.
            throw Exception(QStringLiteral("Unable to load the image \"%1\": %2").arg(fileName, e.message()), e.className());
        }
    }
    if (img.isNull())
        throw Exception(QStringLiteral("Unable to load the image \"%1\": the file is missing or its format is not known").arg(fileName),
                        QStringLiteral("EInvalidGraphic"));
    // Brings each loaded picture to the format that resize makes, four bytes a pixel and no alpha.
    // The bitmap changes only from here on, so a failed load keeps the old picture.
    keep(img.convertToFormat(QImage::Format_RGB32));
    // The size comes from FImage, because img is only the source of the conversion.
    FWidth = FImage.width();
    FHeight = FImage.height();
}

void TvpBitmap::saveToFile(const QString &fileName) const
{
    // The file name's ending alone chooses the format, in any case: PHOTO.JPG is written as JPG,
    // and a name with an unknown ending or none as BMP.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    const char *format = suffix == QLatin1String("png") ? "PNG" : suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") ? "JPG" : "BMP";
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The picture is encoded in memory first, so a failure here has not touched an existing file.
    // A bitmap without pixels is refused too.
    if (FImage.isNull() || !buffer.open(QIODevice::WriteOnly) || !FImage.save(&buffer, format))
        throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(fileName), QStringLiteral("EFCreateError"));
    saveGraphicFile(fileName, bytes);
}

// Scales the image to the rectangle; at the bitmap's own size it is a plain copy.
void TvpBitmap::drawOn(QPainter &painter, const QRect &rect) const { painter.drawImage(rect, FImage); }

// ---- metafile ----

void TvpMetafile::assign(const Persistent *source)
{
    // A bitmap is refused here as well; pixels are not turned into a recording.
    auto *m = dynamic_cast<const TvpMetafile *>(source);
    if (!m)
        return refuse(source, this);
    // QPicture shares its data until one side changes, so this copies no drawing commands.
    FPicture = m->FPicture;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
}

void TvpMetafile::loadFromFile(const QString &fileName)
{
    // A recording's texts are the window system's fonts.
    ensureApplication();
    // A missing file and an empty one both give no bytes and raise the same error.
    QByteArray bytes = QFileInfo::exists(fileName) ? vpReadFile(fileName) : QByteArray();
    QBuffer buffer(&bytes);
    QPicture pic;
    if (bytes.isEmpty() || !buffer.open(QIODevice::ReadOnly) || !pic.load(&buffer))
        throw Exception(QStringLiteral("Unable to load the metafile \"%1\"").arg(fileName), QStringLiteral("EInvalidGraphic"));
    // Only a recording that was read completely replaces the present one.
    FPicture = pic;
    const QRect r = pic.boundingRect();
    // The size is measured from the origin, not from the left edge of the drawing, since playback
    // starts at the origin too. right() is the last column inside, so a drawing over columns
    // 10..109 gives a width of 110.
    FWidth = std::max(0, r.right() + 1);
    FHeight = std::max(0, r.bottom() + 1);
}

void TvpMetafile::saveToFile(const QString &fileName) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QPicture's save is not a const method, though this one is, hence the cast.
    if (!buffer.open(QIODevice::WriteOnly) || !const_cast<QPicture &>(FPicture).save(&buffer))
        throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(fileName), QStringLiteral("EFCreateError"));
    saveGraphicFile(fileName, bytes);
}

// Plays the recording back so that its full size fills the rectangle.
void TvpMetafile::drawOn(QPainter &painter, const QRect &rect) const
{
    // Played back, the recording's texts are drawn with the window system's fonts.
    ensureApplication();
    // The caller's position and scale are saved, because both are changed here and the caller may
    // go on drawing.
    painter.save();
    painter.translate(rect.topLeft());
    // A metafile 100 wide in a rectangle 200 wide is scaled by 2. The lower limit of 1 avoids a
    // division by zero when the size is not set.
    painter.scale(double(rect.width()) / std::max(1, FWidth), double(rect.height()) / std::max(1, FHeight));
    painter.drawPicture(0, 0, FPicture);
    painter.restore();
}

// Keeps a handle and not a pointer, because a script may free the metafile before the canvas; the
// destructor looks the object up again.
void TvpMetafileCanvas::create(TvpMetafile *metafile) { FMetafile = handleOf(metafile); }

QPainter *TvpMetafileCanvas::beginPaint()
{
    // Before create has named a metafile, drawings are dropped.
    if (!FMetafile)
        return nullptr;
    // One painter records the whole drawing; the metafile gets it when the canvas goes.
    if (!FPainter)
        FPainter = std::make_unique<QPainter>(&FRecording);
    return FPainter.get();
}

// Hands the recording to the metafile. Until then the metafile keeps its former content, so a
// script must free the canvas before it draws or saves the metafile.
TvpMetafileCanvas::~TvpMetafileCanvas()
{
    // Nothing was drawn, so the metafile keeps the recording it has.
    if (!FPainter)
        return;
    // The recording is complete only when its painter has ended, so this comes before the copy and
    // before the measuring.
    FPainter->end();
    if (auto *m = objectAs<TvpMetafile>(FMetafile)) {
        m->FPicture = FRecording;
        // A metafile without a size takes the size of what was drawn.
        const QRect r = FRecording.boundingRect();
        // Width and height are checked apart: a script that set only the width keeps it and gets
        // the height from the drawing.
        if (m->FWidth == 0)
            m->FWidth = std::max(0, r.right() + 1);
        if (m->FHeight == 0)
            m->FHeight = std::max(0, r.bottom() + 1);
    }
}

// ---- picture ----

void TvpPicture::assign(const Persistent *source)
{
    // Assigning nil empties the picture; unlike a font or a pen, it does not raise.
    if (!source) {
        FGraphic.reset();
        return;
    }
    // Another picture stands for the graphic it holds, which may be none; the second test then
    // empties this picture as well.
    if (auto *p = dynamic_cast<const TvpPicture *>(source))
        source = p->FGraphic.get();
    if (!source) {
        FGraphic.reset();
        return;
    }
    // The copy is made in a new object of the source's class and put in place last. A failure on
    // the way keeps the old graphic, and a picture can be assigned to itself.
    std::unique_ptr<TvpGraphic> g;
    if (dynamic_cast<const TvpBitmap *>(source))
        g = std::make_unique<TvpBitmap>();
    else if (dynamic_cast<const TvpMetafile *>(source))
        g = std::make_unique<TvpMetafile>();
    else
        return refuse(source, this);
    g->assign(source);
    FGraphic = std::move(g);
}

void TvpPicture::loadFromFile(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    std::unique_ptr<TvpGraphic> g;
    // The ending chooses the class, not the content. Files with these three endings are read by
    // TvpMetafile, which expects a QPicture recording; all others go to the bitmap's decoder.
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf") || suffix == QLatin1String("pic"))
        g = std::make_unique<TvpMetafile>();
    else
        g = std::make_unique<TvpBitmap>();
    // Loaded before it is put in place, so a file that raises leaves the picture as it was.
    g->loadFromFile(fileName);
    FGraphic = std::move(g);
}

void TvpPicture::saveToFile(const QString &fileName) const
{
    // An empty picture has no class that could choose a format, so it raises.
    if (!FGraphic)
        throw Exception(QStringLiteral("The picture is empty"), QStringLiteral("EInvalidGraphic"));
    FGraphic->saveToFile(fileName);
}

// Answers the picture's bitmap and makes an empty one when it holds none. A metafile held until
// then is destroyed, and the returned pointer is valid only while the picture keeps this graphic.
TvpBitmap *TvpPicture::bitmap()
{
    auto *b = dynamic_cast<TvpBitmap *>(FGraphic.get());
    if (!b) {
        FGraphic = std::make_unique<TvpBitmap>();
        b = static_cast<TvpBitmap *>(FGraphic.get());
    }
    return b;
}

// ---- the bound classes ----

namespace {

// A constructor with nothing to do but answer its instance: the instance was made for the
// class the script named (a TBitmap.Create makes a bitmap, a TMetafile.Create a metafile).
const auto noInit = [](const TvpCall &) {};

// Short forms for the bindings below, which cast the script's instance or argument to the class
// they need.
TvpCanvas *canvas(const TvpCall &c) { return c.self<TvpCanvas>(); }
TvpGraphic *graphicArg(const TvpCall &c, int i) { return c.objArg<TvpGraphic>(i, "TGraphic", true); }

} // namespace

// Registers constants, enumerations and classes with the script. Ancestors come before their
// descendants: TGraphic before TBitmap and TMetafile, TCanvas before TMetafileCanvas.
vp_igraphicsrtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    const TvpGuiBindings gui;
    for (const TvpColorName &c : vpColorNames())
        script->AddConst(QLatin1String(c.name), QStringLiteral("Integer"), TvpValue(int(c.value)));
    script->AddEnumSet(QStringLiteral("TFontStyles"), QStringLiteral("fsBold, fsItalic, fsUnderline, fsStrikeout"));
    // The order of the names gives their ordinals, so fpFixed is 2, the value TvpFont::font()
    // tests for.
    script->AddEnum(QStringLiteral("TFontPitch"), QStringLiteral("fpDefault, fpVariable, fpFixed"));
    // Seven names for the seven entries of the style table in TvpPen::pen(); a change here needs
    // the same change there and in the limits of 0..6.
    script->AddEnum(QStringLiteral("TPenStyle"), QStringLiteral("psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame"));
    // Sixteen names in the order of the mode table in TvpCanvas::setup. pen() also tests the first
    // three by number.
    script->AddEnum(QStringLiteral("TPenMode"),
                    QStringLiteral("pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen, "
                                   "pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor"));
    // Eight names in the order of the style table in TvpBrush::brush().
    script->AddEnum(QStringLiteral("TBrushStyle"),
                    QStringLiteral("bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross"));

    vpBindClass(script, {.info = TvpFont::staticClassInfo(), .ancestor = "TPersistent", .constructors = {{"constructor Create", noInit}}});
    vpBindClass(script, {.info = TvpPen::staticClassInfo(), .ancestor = "TPersistent", .constructors = {{"constructor Create", noInit}}});
    vpBindClass(script, {.info = TvpBrush::staticClassInfo(), .ancestor = "TPersistent", .constructors = {{"constructor Create", noInit}}});
    vpBindClass(
        script,
        {.info = TvpCanvas::staticClassInfo(),
         .ancestor = "TPersistent",
         .constructors = {{"constructor Create", noInit}},
         .methods = {{"procedure Draw(X, Y: Integer; Graphic: TGraphic)",
                      [](const TvpCall &c) { canvas(c)->draw(c.intArg(0), c.intArg(1), graphicArg(c, 2)); }},
                     {"procedure Ellipse(X1, Y1, X2, Y2: Integer)",
                      [](const TvpCall &c) { canvas(c)->ellipse(c.intArg(0), c.intArg(1), c.intArg(2), c.intArg(3)); }},
                     {"procedure LineTo(X, Y: Integer)", [](const TvpCall &c) { canvas(c)->lineTo(c.intArg(0), c.intArg(1)); }},
                     {"procedure MoveTo(X, Y: Integer)", [](const TvpCall &c) { canvas(c)->moveTo(c.intArg(0), c.intArg(1)); }},
                     {"procedure Rectangle(X1, Y1, X2, Y2: Integer)",
                      [](const TvpCall &c) { canvas(c)->rectangle(c.intArg(0), c.intArg(1), c.intArg(2), c.intArg(3)); }},
                     {"procedure RoundRect(X1, Y1, X2, Y2, X3, Y3: Integer)",
                      [](const TvpCall &c) {
                          canvas(c)->roundRect(c.intArg(0), c.intArg(1), c.intArg(2), c.intArg(3), c.intArg(4), c.intArg(5));
                      }},
                     {"procedure StretchDraw(X1, Y1, X2, Y2: Integer; Graphic: TGraphic)",
                      [](const TvpCall &c) {
                          // The script gives two corners and the far one is left out: X1 = 10 and
                          // X2 = 30 make a width of 20, columns 10..29. A QRect made from the two
                          // points would include the second and be one wider.
                          const QPoint a(c.intArg(0), c.intArg(1)), b(c.intArg(2), c.intArg(3));
                          canvas(c)->stretchDraw(QRect(a, QSize(b.x() - a.x(), b.y() - a.y())), graphicArg(c, 4));
                      }},
                     {"function TextHeight(const Text: string): Integer", [](const TvpCall &c) { return canvas(c)->textHeight(c.strArg(0)); }},
                     {"procedure TextOut(X, Y: Integer; const Text: string)",
                      [](const TvpCall &c) { canvas(c)->textOut(c.intArg(0), c.intArg(1), c.strArg(2)); }},
                     {"function TextWidth(const Text: string): Integer", [](const TvpCall &c) { return canvas(c)->textWidth(c.strArg(0)); }}},
         .indexProperties = {{"Pixels", "Integer, Integer", "TColor",
                              [](const TvpCall &c) { return int(canvas(c)->pixel(c.intArg(0), c.intArg(1))); },
                              [](const TvpCall &c) { canvas(c)->setPixel(c.intArg(0), c.intArg(1), c.intArg(2)); }}}});
    // Bound once for all graphics. The calls go through TvpGraphic, so a bitmap or a metafile runs
    // its own loading, saving and sizing.
    vpBindClass(script, {.info = TvpGraphic::staticClassInfo(),
                         .ancestor = "TPersistent",
                         .constructors = {{"constructor Create", noInit}},
                         .methods = {{"procedure LoadFromFile(const Filename: string)",
                                      [](const TvpCall &c) { c.self<TvpGraphic>()->loadFromFile(c.strArg(0)); }},
                                     {"procedure SaveToFile(const Filename: string)",
                                      [](const TvpCall &c) { c.self<TvpGraphic>()->saveToFile(c.strArg(0)); }}},
                         .properties = {{"Height", "Integer", [](const TvpCall &c) { return c.self<TvpGraphic>()->height(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TvpGraphic>()->setHeight(v.toInt()); }},
                                        {"Width", "Integer", [](const TvpCall &c) { return c.self<TvpGraphic>()->width(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TvpGraphic>()->setWidth(v.toInt()); }}}});
    // Width and Height have no writer here, so a script can only read them from a picture.
    vpBindClass(script, {.info = TvpPicture::staticClassInfo(),
                         .ancestor = "TPersistent",
                         .methods = {{"procedure LoadFromFile(const Filename: string)",
                                      [](const TvpCall &c) { c.self<TvpPicture>()->loadFromFile(c.strArg(0)); }},
                                     {"procedure SaveToFile(const Filename: string)",
                                      [](const TvpCall &c) { c.self<TvpPicture>()->saveToFile(c.strArg(0)); }}},
                         .properties = {{"Height", "Integer",
                                         [](const TvpCall &c) {
                                             auto *p = c.self<TvpPicture>();
                                             // A picture without a graphic has size 0 and does not
                                             // raise.
                                             return p->FGraphic ? p->FGraphic->height() : 0;
                                         }},
                                        {"Width", "Integer", [](const TvpCall &c) {
                                             auto *p = c.self<TvpPicture>();
                                             return p->FGraphic ? p->FGraphic->width() : 0;
                                         }}}});
    vpBindClass(script, {.info = TvpMetafile::staticClassInfo(), .ancestor = "TGraphic"});
    vpBindClass(script, {.info = TvpMetafileCanvas::staticClassInfo(),
                         .ancestor = "TCanvas",
                         .constructors = {{"constructor Create(AMetafile: TMetafile; ReferenceDevice: Integer)", [](const TvpCall &c) {
                                               // Only the first argument is read; the reference
                                               // device has no influence on the recording.
                                               c.self<TvpMetafileCanvas>()->create(c.objArg<TvpMetafile>(0, "TMetafile"));
                                           }}}});
    // The Canvas property can only be read. It gives the canvas that the bitmap owns, so a
    // script's reference to it is good no longer than the bitmap.
    vpBindClass(script, {.info = TvpBitmap::staticClassInfo(),
                         .ancestor = "TGraphic",
                         .properties = {{"Canvas", "TCanvas", [](const TvpCall &c) { return vpObjectValue(c.self<TvpBitmap>()->canvas()); }}}});
}

} // namespace tarmin::script
