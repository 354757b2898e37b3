// Every value parser of SVG attributes and styles on the same text: none may throw, and no
// number that leaves one may be infinite or undefined.
#include "report/pictures/svg/cssstyle.h"
#include "report/pictures/svg/csstransform.h"
#include "report/pictures/svg/svgcolor.h"
#include "report/pictures/svg/svgparse.h"
#include "report/pictures/svg/svgxml.h"

#include <QBuffer>
#include <cmath>
#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

namespace {

void finite(double v)
{
    // Aborting rather than throwing ends the process at once, with the failing parser still on the
    // stack.
    if (!std::isfinite(v))
        std::abort();
}

void finite(const TSinglePoint &p)
{
    finite(p.X);
    finite(p.Y);
}

// Exactly one family counts as installed, so the lookup can go either way and does not depend on
// the machine's fonts.
class NoFonts final : public TFontCatalog {
public:
    bool IsFontInstalled(const QString &family) const override { return family == QLatin1String("DejaVu Sans"); }
};

void parseAll(const QString &text)
{
    // Return values are ignored throughout, so the checks also cover refused text: whatever a
    // parser leaves in its output must be finite, here this 0 if it is untouched.
    double d = 0;
    ParseSVGFloat(text, d);
    finite(d);
    finite(SVGFloat(SpaceNumberSigns(text)));

    TSVGPaint paint;
    ParseSVGPaint(text, paint);
    finite(paint.Alpha);
    TSVGColorSW color;
    ParseSVGColor(text, TSVGSpecificWord::svg_currentcolor, color);
    finite(color.Alpha);

    for (TSVGLengthMode mode : {TSVGLengthMode::lmGeneral, TSVGLengthMode::lmPercentage}) {
        TSVGLength l;
        ParseSVGLength(text, l, mode);
        finite(l.Value);
    }
    TSVGLengthArraySW list;
    ParseLengthListOrNone(text, list);
    for (const TSVGLength &l : list.Arr)
        finite(l.Value);
    TSVGLengthSW lsw;
    ParseLengthOrKeyword(text, TSVGSpecificWord::svg_auto, lsw);
    finite(lsw.Value);
    TNumberSW n;
    ParseNumberOrInherit(text, n);
    finite(n.Value);
    double opacity = 1;
    ParseOpacity(text, opacity);
    finite(opacity);
    std::vector<TSinglePoint> points;
    ParseSVGPoints(text, points);
    for (const TSinglePoint &p : points)
        finite(p);
    TSingleBounds box;
    ParseViewBox(text, box);
    finite(box.X);
    finite(box.Y);
    finite(box.Width);
    finite(box.Height);
    TSVGPreserveAspectRatio aspect;
    ParsePreserveAspectRatio(text, aspect);
    // The box is used even if its text was refused or its width is 0, where a plain 200 / 0 would
    // give infinity and abort at the next check.
    const TSinglePoint scale = AspectRatioScale(box, aspect, 200, 100);
    finite(scale);
    finite(AspectRatioOffset(scale, box, aspect, 200, 100));
    QString id;
    ParseURLReference(text, id);
    TNumberSW weight;
    ParseFontWeight(text, weight);
    finite(weight.Value);
    // Takes the word and number just parsed, in whatever pairing the text produced.
    finite(RelativeFontWeight(weight.SW, weight.Value));
    TSVGWordSet words;
    ParseTextDecoration(text, words);
    ResolveFontFamily(text, NoFonts());

    TqnvCSSStyle style;
    style.SetValuesFromText(text);
    // The text was first read as whole declarations; now it becomes the value of font alone, so
    // that the shorthand step gets it raw.
    style.SetStyle(QStringLiteral("font"), text);
    ClarifyShorthand(style, TSVGSpecificWord::css_font);
    style.Text(true);
    TqnvCSSList sheet;
    sheet.AddText(text);
    // The sheet owns a heap copy, because style itself lives on the stack.
    sheet.AddStyle(std::make_unique<TqnvCSSStyle>(style));
    TqnvCSSList copy;
    // Saving the copy walks the assigned entries, and both lists are destroyed on return, so an
    // entry owned by both would be freed twice.
    copy.Assign(sheet);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    copy.Save(out, true);

    TCSSSVGTransformList transforms(text);
    std::vector<TSVGLength> raw;
    std::vector<TSVGDirection> directions;
    transforms.GetRawData(raw, directions);
    // The two lists run in parallel, one direction for each length.
    if (raw.size() != directions.size())
        std::abort();
    for (int i = 0; i < transforms.Count(); ++i) {
        for (double v : transforms.Item(i).Data())
            finite(v);
    }
    // Finite items do not ensure a finite matrix: factors of 1e200 and 1e200 multiply to infinity
    // even in double, so the combined result is checked separately.
    const TSVGTransform m = transforms.GetMatrix();
    for (double v : {m.a, m.b, m.c, m.d, m.e, m.f})
        finite(v);

    DecodeSVGEntities(text);
    TqnvSVGAttributeNodes nodes(NormalizeAttributeQuotes(text));
    for (int i = 0; i < nodes.GetCount(); ++i)
        nodes.FindNode(nodes.GetName(i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 turns into replacement characters, and zero bytes stay in the text because the
    // size is passed.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        parseAll(text);
    } catch (...) {
        // Catches every type, so even a library exception such as bad_alloc counts as a failure.
        std::abort();
    }
    return 0;
}
