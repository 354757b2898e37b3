/*
 * Writes each canvas operation as a line of text instead of drawing it. The canvases made by one
 * TSVGRecordingCanvasClass share its log, so the lines of nested and successive canvases land
 * there in call order and outlive the canvas that wrote them. The public setters log their own
 * arguments, while the protected paint methods read the paint data kept per draw type in the base
 * class. LinesOf then picks the lines of one operation out of the log.
 */
#include "report/pictures/svg/svgrecordingcanvas.h"

#include "common/floatformat.h"

namespace tarmin::report {

namespace {

QString num(double v)
{
    return floatToStr(v);
}

QString drawTypeText(TSVGDrawType t)
{
    return t == TSVGDrawType::dtFill ? QStringLiteral("fill") : QStringLiteral("stroke");
}

QString boundsText(const TSingleBounds &b)
{
    return num(b.X) + QLatin1Char(' ') + num(b.Y) + QLatin1Char(' ') + num(b.Width) + QLatin1Char(' ') + num(b.Height);
}

class RecordingCanvas final : public TSVGCanvas {
public:
    explicit RecordingCanvas(std::shared_ptr<QStringList> log) : log_(std::move(log)) { add(QStringLiteral("Create")); }
    // The end of a canvas is logged too, so the log shows whether one canvas was gone before the
    // next was created.
    ~RecordingCanvas() override { add(QStringLiteral("Destroy")); }

    void SetTransform(const TSVGTransform &matrix) override
    {
        // The matrix replaces the former one without being multiplied into it, and the copy is
        // kept so that GetTransform answers as a drawing canvas would.
        transform_ = matrix;
        add(QStringLiteral("SetTransform ") + SVGTransformText(matrix));
    }
    TSVGTransform GetTransform() const override { return transform_; }
    void ResetTransform() override
    {
        transform_ = IdentityTransform();
        add(QStringLiteral("ResetTransform"));
    }
    void SetClip(const TSVGCanvasPath &path) override { add(QStringLiteral("SetClip ") + path.Log()); }
    void IntersectClip(const TSVGCanvasPath &path) override { add(QStringLiteral("IntersectClip ") + path.Log()); }
    void ResetClip() override { add(QStringLiteral("ResetClip")); }
    void SetStroke(const TSVGStrokeData &s) override
    {
        // Each dash brings its own leading blank, which is why %5 and %6 stand together below:
        // offset 0 with dashes 3 and 1 ends the line in "0 3 1", and an empty list adds nothing.
        QString dashes;
        for (double d : s.Dash.Arr)
            dashes += QLatin1Char(' ') + num(d);
        add(QStringLiteral("SetStroke %1 %2 %3 %4 %5%6")
                .arg(num(s.Width), num(s.Miterlimit), SVGSpecificWordText(s.LineCap), SVGSpecificWordText(s.LineJoin),
                     num(s.Dash.Offset), dashes));
    }
    void DrawImage(const TSVGCanvasImage &image, const TSingleBounds &bounds, double opacity) override
    {
        add(QStringLiteral("DrawImage %1 %2 %3 %4")
                .arg(image.GetWidth())
                .arg(image.GetHeight())
                .arg(boundsText(bounds), num(opacity)));
    }

protected:
    void ApplySolidColor(TSVGDrawType t) override
    {
        add(QStringLiteral("ApplySolidColor ") + drawTypeText(t) + QLatin1Char(' ')
            + SVGColorText(FSolidColorData[size_t(t)]));
    }
    void ApplyLinearGradient(TSVGDrawType t) override { add(QStringLiteral("ApplyLinearGradient ") + gradientText(t)); }
    void ApplyRadialGradient(TSVGDrawType t) override { add(QStringLiteral("ApplyRadialGradient ") + gradientText(t)); }
    void ApplyPattern(TSVGDrawType t) override
    {
        const TSVGPatternData &p = FPatternData[size_t(t)];
        // A pattern may come without a bitmap, and the size then reads "none", so the number of
        // fields stays the same.
        const QString size = p.Bitmap ? QStringLiteral("%1x%2").arg(p.Bitmap->width()).arg(p.Bitmap->height())
                                      : QStringLiteral("none");
        add(QStringLiteral("ApplyPattern %1 %2 %3 %4 %5 %6 %7 | %8")
                .arg(drawTypeText(t), size, num(p.Factor), num(p.Offset.X), num(p.Offset.Y), num(p.Width),
                     num(p.Height), SVGTransformText(p.Matrix)));
    }
    void StrokePath(const TSVGCanvasPath &path) override { add(QStringLiteral("StrokePath ") + path.Log()); }
    void FillPath(const TSVGCanvasPath &path) override
    {
        // The fill rule is logged here and not for strokes, since it only decides what counts as
        // inside.
        add(QStringLiteral("FillPath ") + SVGSpecificWordText(path.FFillRule) + QLatin1Char(' ') + path.Log());
    }

private:
    QString gradientText(TSVGDrawType t) const
    {
        const TSVGGradientData &g = FGradientData[size_t(t)];
        QString text = drawTypeText(t) + QLatin1Char(' ') + SVGSpecificWordText(g.gradientUnits) + QLatin1Char(' ')
            + SVGSpecificWordText(g.spreadMethod) + QStringLiteral(" | ") + boundsText(g.UserBounds) + QStringLiteral(" |");
        // A linear gradient has two points, so four numbers; otherwise six are written.
        const size_t coordinates = g.FillerType == TSVGFillerType::ftLinearGradient ? 4 : 6;
        for (size_t i = 0; i < coordinates; ++i)
            text += QLatin1Char(' ') + num(g.C[i]);
        text += QStringLiteral(" | ") + SVGTransformText(g.gradientTransform) + QStringLiteral(" |");
        // The blanks in a colour become commas so that a stop stays one word: offset 1 in opaque
        // red gives "1:255,0,0,1".
        for (const TSVGGradientStopData &s : g.GradientArray)
            text += QLatin1Char(' ') + num(s.Offset) + QLatin1Char(':') + SVGColorText(s.SVGColor).replace(QLatin1Char(' '), QLatin1Char(','));
        return text;
    }
    void add(const QString &line) { log_->append(line); }

    std::shared_ptr<QStringList> log_;
    TSVGTransform transform_;
};

} // namespace

QString SVGColorText(const TSVGColor &c)
{
    return QStringLiteral("%1 %2 %3 %4").arg(c.R).arg(c.G).arg(c.B).arg(num(c.Alpha));
}

QString SVGTransformText(const TSVGTransform &t)
{
    return QStringList{num(t.a), num(t.b), num(t.c), num(t.d), num(t.e), num(t.f)}.join(QLatin1Char(' '));
}

std::unique_ptr<TSVGCanvas> TSVGRecordingCanvasClass::CreateCanvas(QPainter *) const
{
    // The painter is ignored, so a null one serves as well.
    return std::make_unique<RecordingCanvas>(log_);
}

QStringList TSVGRecordingCanvasClass::LinesOf(const QString &operation) const
{
    QStringList lines;
    for (const QString &line : *log_) {
        // Equality catches operations logged without arguments, such as ResetClip; the added blank
        // keeps a name from matching a longer one that starts with the same letters.
        if (line == operation || line.startsWith(operation + QLatin1Char(' ')))
            lines.append(line);
    }
    return lines;
}

} // namespace tarmin::report
