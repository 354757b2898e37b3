// The text side of the canvases: fonts resolved by name, measuring, glyph outlines and text
// along a guide, all from the font's tables through the per-thread kerning object.
#include "report/pictures/svg/svgcanvas.h"

#include "common/rounding.h"
#include "report/pictures/svg/svgcomponents.h"
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svg/svgparse.h"

namespace tarmin::report {

namespace {

using W = TSVGSpecificWord;

constexpr int kRegularWeight = 400;
constexpr int kBoldWeight = 700;
constexpr int kBoldFrom = 600;
// Kerning and spacing as the font gives them.
constexpr double kPlainFactor = 1;

// Text along the guide of a Qt path. The element's transform reaches it but, as the platform's
// own path text did, is not applied to the glyphs.
class TSVGGDIPGraphicsPathText final : public TSVGCanvasPathText {
public:
    explicit TSVGGDIPGraphicsPathText(const QPainterPath &guide) : GPPathText(&guide) {}
    // The glyphs are collected in a Qt path first, so that AddFigures can hand them to whatever
    // kind of canvas path the caller has.
    double AddPathText(TSVGCanvasPath &path, const QString &text, double indent, const TSVGFontData &font) override
    {
        QPainterPath glyphs;
        const double advance = GPPathText.AddPathText(glyphs, text, indent, GetFontFamily(font.Names), SVGFaceWeight(font.Weight),
                                                      SVGFaceItalic(font), font.Size, kPlainFactor, kPlainFactor);
        path.AddFigures(glyphs);
        return advance;
    }

private:
    TGPPathText GPPathText;
};

} // namespace

// Replays a Qt path through the figure calls of this class, for paths with no faster way. Qt
// stores no close mark, so a figure counts as closed when it has at least one segment and ends
// where it began: (0,0), (10,0), (10,10), (0,0) gets a CloseFigure, a lone move does not.
void TSVGCanvasPath::AddFigures(const QPainterPath &figures)
{
    QPointF figureStart, last;
    int inFigure = 0;
    auto endFigure = [&] {
        if (inFigure > 1 && last == figureStart)
            CloseFigure();
        inFigure = 0;
    };
    for (int i = 0; i < figures.elementCount(); ++i) {
        const QPainterPath::Element e = figures.elementAt(i);
        if (e.isMoveTo()) {
            endFigure();
            StartFigure();
            figureStart = last = e;
            inFigure = 1;
        } else if (e.isLineTo()) {
            AddLine(last.x(), last.y(), e.x, e.y);
            last = e;
            ++inFigure;
        } else if (e.isCurveTo() && i + 2 < figures.elementCount()) {
            // Qt keeps a curve as three elements, the first control point here and two data
            // elements after it, hence the extra step of 2 below.
            const QPainterPath::Element c2 = figures.elementAt(i + 1), end = figures.elementAt(i + 2);
            AddBezier(last.x(), last.y(), e.x, e.y, c2.x, c2.y, end.x, end.y);
            last = end;
            ++inFigure;
            i += 2;
        }
    }
    // No move follows the last figure, so it is ended here; the new figure after it keeps later
    // segments from joining onto it.
    endFigure();
    StartFigure();
}

// The target is a Qt path itself, so the elements are appended as they are, without the replay of
// the base method.
void TSVGGDIGraphicsPath::AddFigures(const QPainterPath &figures)
{
    path_.addPath(figures);
    StartFigure();
}

// Installed names are returned unchanged; otherwise the resolved family is used, with Arial when
// resolving gives nothing.
QString GetFontFamily(const QString &names)
{
    if (SystemFontCatalog().IsFontInstalled(names))
        return names;
    const QString resolved = ResolveFontFamily(names);
    return resolved.isEmpty() ? QStringLiteral("Arial") : resolved;
}

// Only two weights are asked of a font: 500 becomes 400, while 600 and above become 700.
int SVGFaceWeight(int weight)
{
    return weight >= kBoldFrom ? kBoldWeight : kRegularWeight;
}

bool SVGFaceItalic(const TSVGFontData &font)
{
    return font.Style == W::svg_italic || font.Style == W::svg_oblique;
}

std::unique_ptr<TSVGCanvasPathText> TSVGCanvasClass::CreatePathText(const TSVGCanvasPath *guide) const
{
    if (!guide)
        RaiseSVGError(QStringLiteral("Path is invalid"));
    return std::make_unique<TSVGGDIPGraphicsPathText>(guide->PainterPath());
}

double TSVGCanvasClass::GetPathLength(const TSVGCanvasPath &path) const
{
    return TGPPathText::GetPathLength(path.PainterPath());
}

void TSVGCanvasClass::MeasureString(const QString &text, const TSVGFontData &font, double &width, double &fontHeight) const
{
    TGPKerningText &kerning = TGPKerningText::Instance();
    const QString family = GetFontFamily(font.Names);
    // CellAscent below takes no font arguments, so the font must be prepared first, with the same
    // family, weight, slant and size as the measuring call.
    kerning.PrepareFont(family, SVGFaceWeight(font.Weight), SVGFaceItalic(font), font.Size);
    width = kerning.MeasureText(text, family, SVGFaceWeight(font.Weight), SVGFaceItalic(font), font.Size, kPlainFactor, kPlainFactor);
    // This is the ascent alone, without the descent: a cell ascent of 0.9 at size 20 gives 18.
    fontHeight = kerning.CellAscent() * font.Size;
}

void TSVGCanvasClass::AddStringToPath(const QString &text, TSVGCanvasPath &path, const TSVGDecorationPaths &decorations,
                                      const TTextOrigin &origin, const TSVGFontData &font) const
{
    QPainterPath glyphs;
    std::array<QPainterPath, kTextDecorationCount> bars;
    // A null pointer stands for a decoration the caller has no path for. The same index serves
    // both arrays, so each bar ends up in its own decoration path.
    auto bar = [&](TTextDecoration d) { return decorations[size_t(d)] ? &bars[size_t(d)] : nullptr; };
    TGPKerningText::Instance().AddToPath(glyphs, bar(TTextDecoration::tdUnderline), bar(TTextDecoration::tdLineThrow),
                                         bar(TTextDecoration::tdOwerline), text, GetFontFamily(font.Names), SVGFaceWeight(font.Weight),
                                         SVGFaceItalic(font), font.Size, origin, kPlainFactor, kPlainFactor);
    path.AddFigures(glyphs);
    for (size_t i = 0; i < kTextDecorationCount; ++i) {
        if (decorations[i])
            decorations[i]->AddFigures(bars[i]);
    }
}

// On failure the result is false and metrics keeps its old values, because the face is read into a
// local first.
bool TSVGCanvasClass::GetFontMetrics(const TSVGFontData &font, TSVGTextMetrics &metrics) const
{
    TGPKerningText &kerning = TGPKerningText::Instance();
    kerning.PrepareFont(GetFontFamily(font.Names), SVGFaceWeight(font.Weight), SVGFaceItalic(font), font.Size);
    TSVGTextMetrics face;
    if (!kerning.TextMetrics(face))
        return false;
    // The font object is made in whole units, and its metrics are shares of its height.
    const double k = std::max(0, roundToInt(font.Size)) / face.Height;
    metrics.Ascent = face.Ascent * k;
    metrics.Descent = face.Descent * k;
    metrics.InternalLeading = face.InternalLeading * k;
    metrics.ExternalLeading = face.ExternalLeading * k;
    metrics.Height = face.Height * k;
    return true;
}

} // namespace tarmin::report
