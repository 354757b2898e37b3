/*
 * Turns text into glyph outlines, either along a line or along a guide path. TGPKerningText loads
 * a face at a fixed large pixel size, caches its advances, kerning and outlines, and scales them
 * to the requested size on use; PrepareFont has to select the face and size before widths or
 * glyphs are asked for. TGPPathText cuts its guide into straight segments and names a place on it
 * by a position, the segment index plus the fraction covered. It takes widths and outlines from
 * the calling thread's TGPKerningText, finds where each character's chord ends, and turns the
 * glyph to that chord.
 */
#include "report/pictures/svg/svgkerningtext.h"

#include "common/applicationondemand.h"
#include "common/rounding.h"
#include "report/pictures/svg/svgelements.h"

#include <QFont>
#include <QPainter>
#include <QTransform>

#include <cmath>

namespace tarmin::report {

namespace {

// Pixel size at which faces are loaded, so cached advances are thousandths of the font size: an
// advance of 556 at size 12 is 556 * 12 / 1000 = 6.672.
constexpr int kMetricsEm = 1000;
// Faces kept per thread before their caches are dropped together, and pairs kept per face (a
// text of random characters from a large script would otherwise grow the cache without end).
constexpr size_t kMaxFaces = 64;
constexpr size_t kMaxPairs = size_t(1) << 20;
// Decoration bars: thickness a twentieth of the size, placed at these shares of the em box.
constexpr double kDecorationThickness = 1.0 / 20;
constexpr double kUnderlineFactor = 0.95;
constexpr double kOverlineFactor = 0.05;
constexpr double kLineThroughFactor = 0.55;

// Font tables are big-endian. The casts to uint8_t keep a byte of 0x80 or more from being
// sign-extended where char is signed. The caller checks the table size first.
int be16(const QByteArray &t, qsizetype at) { return (uint8_t(t[at]) << 8) | uint8_t(t[at + 1]); }
// Signed fields need the narrowing to 16 bits: 0xFF38 reads as -200, not 65336.
int be16s(const QByteArray &t, qsizetype at) { return int16_t(be16(t, at)); }

// Offsets in the OS/2 and hhea tables.
constexpr qsizetype kWinAscentAt = 74, kWinDescentAt = 76, kOS2MinSize = 78;
// Each minimum size ends just behind the last field read, here 8 + 2 = 10.
constexpr qsizetype kAscenderAt = 4, kDescenderAt = 6, kLineGapAt = 8, kHheaMinSize = 10;

// Line metrics as the platform's text metrics give them for the face: ascent and descent from
// the Windows fields of OS/2, the external leading what hhea's line gap leaves beyond them.
bool readTextMetrics(const QRawFont &raw, TSVGTextMetrics &m)
{
    const QByteArray os2 = raw.fontTable("OS/2"), hhea = raw.fontTable("hhea");
    const double upem = raw.unitsPerEm();
    // On false the metrics may be partly filled or untouched; loadFace records the result in
    // hasMetrics, and TextMetrics hands nothing out without it.
    if (os2.size() < kOS2MinSize || upem <= 0)
        return false;
    m.Ascent = be16(os2, kWinAscentAt);
    m.Descent = be16(os2, kWinDescentAt);
    m.Height = m.Ascent + m.Descent;
    if (m.Height <= 0)
        return false;
    m.InternalLeading = m.Height - upem;
    m.ExternalLeading = 0;
    if (hhea.size() >= kHheaMinSize) {
        const double hheaHeight = be16s(hhea, kAscenderAt) - be16s(hhea, kDescenderAt);
        // The hhea descender is normally negative, so subtracting it adds its depth. With 1900 and
        // -300 the hhea height is 2200; if Height is 2300 and the line gap 150, the extra 100
        // already lies inside the cell and 50 remains. The result does not go below 0.
        m.ExternalLeading = std::max(0.0, be16s(hhea, kLineGapAt) - (m.Height - hheaHeight));
    }
    return true;
}

// The start is the top left of the text, not its baseline. At size 100 the thickness is 5, so an
// underline runs from 97.5 to 102.5 below the start.
QRectF decorationBar(QPointF start, double size, double factor, double width)
{
    const double t = size * kDecorationThickness;
    return QRectF(start.x(), start.y() + size * factor + t / 2, width, t);
}

} // namespace

TGPKerningText &TGPKerningText::Instance()
{
    // One instance per thread, so the caches and the prepared face need no lock. A font prepared
    // on one thread is not prepared on another.
    thread_local TGPKerningText instance;
    return instance;
}

std::unique_ptr<TGPKerningText::Face> TGPKerningText::loadFace(const QString &family, int weight, bool italic)
{
    // Qt's font classes need an application object, so this precedes the first QFont.
    ensureApplication();
    QFont font(family);
    font.setPixelSize(kMetricsEm);
    font.setWeight(QFont::Weight(std::clamp(weight, 1, 1000)));
    font.setItalic(italic);
    // Hinting would fit outlines and advances to the pixel grid of the load size, and they are
    // scaled to other sizes later.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    auto face = std::make_unique<Face>();
    face->raw = QRawFont::fromFont(font);
    face->hasMetrics = readTextMetrics(face->raw, face->metrics);
    const double upem = face->raw.unitsPerEm();
    // Kept as a share of the font size. The metrics are in font units and are divided by units per
    // em; the fallback is in pixels at the load size and is divided by that instead.
    face->cellAscent = face->hasMetrics && upem > 0 ? face->metrics.Ascent / upem : face->raw.ascent() / kMetricsEm;
    return face;
}

void TGPKerningText::PrepareFont(const QString &family, int weight, bool italic, double size)
{
    // Set before the early return, because the size is not part of the cache key: the same face at
    // a new size changes just these two fields.
    FFontSize = size;
    FFontSizeFactor = size / kMetricsEm;
    if (face_ && family == FLastFont && weight == FLastWeight && int(italic) == FLastStyle)
        return;
    FLastFont = family;
    FLastWeight = weight;
    FLastStyle = int(italic);
    const QString key = family + QLatin1Char('|') + QString::number(weight) + QLatin1Char('|') + QString::number(int(italic));
    auto it = faces_.find(key);
    if (it == faces_.end()) {
        // Dropping the faces leaves face_ pointing at freed memory until it is set again below,
        // and ends the life of any outline reference still held from GlyphOutline.
        if (faces_.size() >= kMaxFaces)
            faces_.clear();
        it = faces_.emplace(key, loadFace(family, weight, italic)).first;
    }
    face_ = it->second.get();
}

bool TGPKerningText::lookUp(QChar first, QChar second, Entry &entry)
{
    if (!face_)
        return false;
    // Packs the pair into 32 bits with the first character on top: A and V give 0x00410056. A
    // second character of 0 stands for no follower, so a character's plain advance is cached under
    // its own key.
    const uint32_t key = uint32_t(first.unicode()) << 16 | second.unicode();
    if (auto it = face_->pairs.find(key); it != face_->pairs.end()) {
        entry = it->second;
        return true;
    }
    const QRawFont &raw = face_->raw;
    if (!raw.isValid())
        return false;
    const QList<quint32> glyphs = raw.glyphIndexesForString(second.unicode() ? QString(first) + second : QString(first));
    if (glyphs.isEmpty())
        return false;
    const QList<QPointF> plain = raw.advancesForGlyphIndexes(glyphs, QRawFont::SeparateAdvances);
    if (plain.isEmpty())
        return false;
    entry.advance = roundToInt(plain[0].x() + plain[0].y());
    entry.kerning = 0;
    if (glyphs.size() > 1) {
        // The font's kerning is what the engine applies between the two glyphs: the first
        // advance with pairs taken into account less the advance alone.
        const QList<QPointF> kerned = raw.advancesForGlyphIndexes(glyphs, QRawFont::KernedAdvances);
        // Usually negative: an advance of 667 alone and 593 within the pair gives -74.
        if (!kerned.isEmpty())
            entry.kerning = roundToInt(kerned[0].x() - plain[0].x());
    }
    // Emptied before the insertion, so the new pair is kept; the caller already has its copy in
    // entry.
    if (face_->pairs.size() >= kMaxPairs)
        face_->pairs.clear();
    face_->pairs.emplace(key, entry);
    return true;
}

// Width from this character to the next one at the prepared size, or -1 if the pair cannot be
// looked up. With advance 667, kerning -74, both factors 1 and size 10 it is 593 * 0.01 = 5.93. A
// kerning factor of 0 turns kerning off.
double TGPKerningText::GetCellWidth(QChar first, QChar second, double spacingFactor, double kerningFactor)
{
    Entry entry;
    if (!lookUp(first, second, entry))
        return -1;
    return (entry.advance * spacingFactor + entry.kerning * kerningFactor) * FFontSizeFactor;
}

double TGPKerningText::MeasureText(const QString &text, const QString &family, int weight, bool italic, double size, double spacingFactor,
                                   double kerningFactor)
{
    if (text.isEmpty())
        return 0;
    // The font stays prepared after the call, and AddToPath builds on that. An empty text returns
    // earlier and leaves the previous font in place.
    PrepareFont(family, weight, italic, size);
    double width = 0;
    for (qsizetype i = 0; i < text.size(); ++i)
        width += GetCellWidth(text[i], i + 1 < text.size() ? text[i + 1] : QChar(0), spacingFactor, kerningFactor);
    return width;
}

// In thousandths of the font size, without the prepared size applied; -1 if the character cannot
// be looked up.
int TGPKerningText::Advance(QChar c)
{
    Entry entry;
    return lookUp(c, QChar(0), entry) ? entry.advance : -1;
}

int TGPKerningText::KerningAmount(QChar first, QChar second)
{
    Entry entry;
    // A failed lookup also gives 0, so it cannot be told from a pair without kerning.
    return lookUp(first, second, entry) ? entry.kerning : 0;
}

// Returns the outline at the load size, with its origin on the baseline. The reference points into
// the face's cache, so copy the path if it has to outlast a later PrepareFont. A character without
// a glyph gets an empty path, cached too, so it is looked up once per face.
const QPainterPath &TGPKerningText::GlyphOutline(QChar c)
{
    static const QPainterPath none;
    if (!face_ || !face_->raw.isValid())
        return none;
    auto it = face_->outlines.find(c.unicode());
    if (it == face_->outlines.end()) {
        const QList<quint32> glyphs = face_->raw.glyphIndexesForString(QString(c));
        it = face_->outlines.emplace(c.unicode(), glyphs.isEmpty() ? QPainterPath() : face_->raw.pathForGlyph(glyphs[0])).first;
    }
    return it->second;
}

double TGPKerningText::CellAscent() const
{
    return face_ ? face_->cellAscent : 0;
}

bool TGPKerningText::TextMetrics(TSVGTextMetrics &metrics) const
{
    if (!face_ || !face_->hasMetrics)
        return false;
    metrics = face_->metrics;
    return true;
}

QPainterPath TGPKerningText::PlacedGlyph(QChar c, QPointF topLeft)
{
    const QPainterPath &outline = GlyphOutline(c);
    if (outline.isEmpty())
        return outline;
    // Scales the outline and moves it down by the ascent, so that topLeft is the top of the cell:
    // at size 20 with an ascent of 0.9, a top at 100 puts the baseline at 118.
    const QTransform place(FFontSizeFactor, 0, 0, FFontSizeFactor, topLeft.x(), topLeft.y() + CellAscent() * FFontSize);
    return place.map(outline);
}

int TGPKerningText::AddToPath(QPainterPath &path, QPainterPath *underline, QPainterPath *lineThrough, QPainterPath *overline,
                              const QString &text, const QString &family, int weight, bool italic, double size,
                              const TTextOrigin &origin, double spacingFactor, double kerningFactor)
{
    if (text.isEmpty())
        return 0;
    auto at = [](const std::vector<double> &list, size_t i, double otherwise) { return i < list.size() ? list[i] : otherwise; };
    // Besides giving the length of the bars, this call prepares the font that PlacedGlyph and
    // GetCellWidth use in the loop below.
    const double width = MeasureText(text, family, weight, italic, size, spacingFactor, kerningFactor);
    const QPointF start(at(origin.X, 0, 0) + at(origin.DX, 0, 0), at(origin.Y, 0, 0) + at(origin.DY, 0, 0));
    auto addBar = [&](QPainterPath *bar, double factor) {
        if (!bar)
            return;
        // With winding fill, bars of several runs that overlap in one path merge instead of
        // cancelling each other out.
        bar->setFillRule(Qt::WindingFill);
        bar->addRect(decorationBar(start, size, factor, width));
    };
    addBar(lineThrough, kLineThroughFactor);
    QPointF p = start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        path.addPath(PlacedGlyph(text[i], p));
        const auto next = size_t(i + 1);
        const double advance = GetCellWidth(text[i], next < size_t(text.size()) ? text[i + 1] : QChar(0), spacingFactor, kerningFactor);
        // An absolute X for the next character replaces the running position, and its DX is added
        // to either. With X = {10, 50}, DX = {0, 5} and an advance of 8, the second glyph lands at
        // 55, not 18. Where both lists have ended, the advance alone moves on, and earlier shifts
        // stay included.
        p.setX(at(origin.X, next, p.x() + advance) + at(origin.DX, next, 0));
        p.setY(at(origin.Y, next, p.y()) + at(origin.DY, next, 0));
    }
    addBar(underline, kUnderlineFactor);
    addBar(overline, kOverlineFactor);
    return 0;
}

int TGPKerningText::AddToGraphics(QPainter &painter, const QString &text, const QString &family, int weight, bool italic, double size,
                                  QPointF origin, const QBrush &brush, double spacingFactor, double kerningFactor)
{
    PrepareFont(family, weight, italic, size);
    QPointF p = origin;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Each glyph is filled on its own, so with a translucent brush overlapping glyphs show
        // through each other.
        painter.fillPath(PlacedGlyph(text[i], p), brush);
        p.rx() += GetCellWidth(text[i], i + 1 < text.size() ? text[i + 1] : QChar(0), spacingFactor, kerningFactor);
    }
    return 0;
}


namespace {

// Largest distance, in units of the guide, that a curve's control points may lie off its chord
// before the curve is halved again.
constexpr double kGuideFlatness = 0.25;
// Measuring a guide's length needs less detail than placing glyphs on it.
constexpr double kLengthFlatness = 2.5;
// Halving depth at which a curve counts as flat whatever its control points say (against
// coordinates that never converge, such as huge or non-finite ones).
constexpr int kMaxCurveDepth = 16;

double length(QPointF v) { return std::hypot(v.x(), v.y()); }

double distanceToChord(QPointF p, QPointF a, QPointF b)
{
    const QPointF m = b - a;
    const double l = length(m);
    // A curve that ends where it starts has no chord direction. Measuring from the point itself
    // still lets such a loop be divided instead of passing as flat.
    if (l == 0)
        return length(p - a);
    return std::abs(m.x() * (p.y() - a.y()) - m.y() * (p.x() - a.x())) / l;
}

void flattenCubic(QPointF p0, QPointF p1, QPointF p2, QPointF p3, double flatness, int depth, std::vector<QPointF> &out)
{
    // Adds just the end point, since the start is already in the list. The depth limit also bounds
    // one curve to 2^16 points.
    if (depth >= kMaxCurveDepth || std::max(distanceToChord(p1, p0, p3), distanceToChord(p2, p0, p3)) <= flatness) {
        out.push_back(p3);
        return;
    }
    // Halves the curve by repeated midpoints: m lies on the curve, ends the first half and starts
    // the second. The first half goes first to keep the points in drawing order.
    const QPointF a = (p0 + p1) / 2, b = (p1 + p2) / 2, c = (p2 + p3) / 2, d = (a + b) / 2, e = (b + c) / 2, m = (d + e) / 2;
    flattenCubic(p0, a, d, m, flatness, depth + 1, out);
    flattenCubic(m, e, c, p3, flatness, depth + 1, out);
}

// The points of every figure of the path in order, curves cut until flat within `flatness`.
std::vector<QPointF> flattenPath(const QPainterPath &path, double flatness)
{
    std::vector<QPointF> points;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isCurveTo() && i + 2 < path.elementCount() && !points.empty()) {
            // A curve takes three path elements: first control point, second control point, end.
            // The start is passed by value, so it survives the growth of the list that the call
            // appends to.
            flattenCubic(points.back(), e, path.elementAt(i + 1), path.elementAt(i + 2), flatness, 0, points);
            i += 2;
        } else {
            points.push_back(e);
        }
    }
    return points;
}

// The parameter in [0, 1] where segment A-B crosses the circle of squared radius r2 around C,
// or -1.
double circleCrossing(QPointF A, QPointF B, QPointF C, double r2)
{
    const double a = QPointF::dotProduct(A - C, A - C), b = QPointF::dotProduct(B - C, B - C);
    // Goes on only if the squared radius lies between the squared distances of the two ends, that
    // is, if one end is inside and the other outside or on the circle. Written as a negation so
    // that NaN also returns -1.
    if (!((r2 >= a || r2 >= b) && (r2 <= a || r2 <= b)))
        return -1;
    const QPointF m = B - A;
    // Coefficients of alpha * t^2 + beta * t + gamma = 0 for the point A + t * m at the given
    // distance from C. From (0, 0) to (10, 0) around A with r2 = 25 they are 100, 0 and -25, which
    // gives t = 0.5.
    const double alpha = QPointF::dotProduct(m, m), beta = 2 * QPointF::dotProduct(m, A - C), gamma = a - r2;
    if (alpha == 0)
        return -1;
    const double delta = beta * beta - 4 * alpha * gamma;
    auto in01 = [](double t) { return t >= 0 && t <= 1; };
    if (delta == 0)
        return -beta / (2 * alpha);
    if (delta < 0)
        return -1;
    // As alpha is positive, t1 is the larger root. The smaller one is preferred if it is above 0,
    // being the crossing met first on the way from A.
    const double t1 = (std::sqrt(delta) - beta) / (2 * alpha), t2 = (-beta - std::sqrt(delta)) / (2 * alpha);
    if (in01(t1) && t2 <= 0)
        return t1;
    if (in01(t1))
        return std::min(t1, t2);
    if (in01(t2))
        return t2;
    return -1;
}

} // namespace

TGPPathText::TGPPathText(const QPainterPath *guide)
{
    // The line after this dereferences the guide, so it depends on RaiseSVGError not returning.
    // The guide is read only during construction; the points are kept as copies.
    if (!guide)
        RaiseSVGError(QStringLiteral("Path is invalid"));
    FPoints = flattenPath(*guide, kGuideFlatness);
}

double TGPPathText::GetPathLength(const QPainterPath &path)
{
    const std::vector<QPointF> points = flattenPath(path, kLengthFlatness);
    double sum = 0;
    for (size_t i = 1; i < points.size(); ++i)
        sum += length(points[i] - points[i - 1]);
    return sum;
}

bool TGPPathText::onGuide(double position) const
{
    // With 5 points the valid positions run from 0 up to but not including 4, so that point k + 1
    // exists. The subtraction is done in double because an unsigned size of 0 would wrap around.
    return position >= 0 && std::floor(position) < double(FPoints.size()) - 1;
}

double TGPPathText::IndexAt(double distance) const
{
    if (FPoints.size() < 2 || !std::isfinite(distance))
        return -1;
    double rest = distance;
    for (size_t k = 0; k + 1 < FPoints.size(); ++k) {
        // The strict comparison passes over segments of no length, which would divide by zero, and
        // moves an exact end on to the next segment. With lengths 10 and 20, a distance of 15
        // leaves 5 and gives 1.25. A distance equal to the whole length or beyond gives -1, and a
        // negative one gives a negative position.
        const double l = length(FPoints[k + 1] - FPoints[k]);
        if (l > rest)
            return double(k) + rest / l;
        rest -= l;
    }
    return -1;
}

QPointF TGPPathText::PointAt(double position) const
{
    // The origin is also a possible point of the guide, so callers check the position first.
    if (!onGuide(position))
        return QPointF(0, 0);
    const auto k = size_t(position);
    const double f = position - double(k);
    return FPoints[k] + (FPoints[k + 1] - FPoints[k]) * f;
}

// Finds where the guide is `width` away from the position in a straight line, not along the curve,
// because a glyph is rigid and spans a chord. Returns -1 if the rest of the guide stays too near.
double TGPPathText::ChordEnd(double width, double position) const
{
    if (!onGuide(position))
        return -1;
    const QPointF p = PointAt(position);
    const auto k = size_t(position);
    const double d = length(FPoints[k + 1] - p);
    // The end lies on the same segment, whose full length is the divisor. On a segment of length
    // 20, position 1.25 leaves d = 15; a width of 5 gives 2 - 10 / 20 = 1.5.
    if (d > width)
        return double(k) + 1 - (d - width) / (d + length(p - FPoints[k]));
    for (size_t q = k + 1; q + 1 < FPoints.size(); ++q) {
        const double t = circleCrossing(FPoints[q], FPoints[q + 1], p, width * width);
        if (t >= 0)
            return double(q) + t;
    }
    return -1;
}

// The reverse of IndexAt: with segments of 10 and 20, position 1.25 gives 10 + 0.25 * 20 = 15.
double TGPPathText::DistanceAt(double position) const
{
    if (!onGuide(position))
        return 0;
    const auto k = size_t(position);
    double sum = 0;
    for (size_t i = 0; i < k; ++i)
        sum += length(FPoints[i + 1] - FPoints[i]);
    return sum + (position - double(k)) * length(FPoints[k + 1] - FPoints[k]);
}

double TGPPathText::AddPathText(QPainterPath &path, const QString &text, double indent, const QString &family, int weight, bool italic,
                                double size, double spacingFactor, double kerningFactor)
{
    path.setFillRule(Qt::WindingFill);
    const double start = IndexAt(indent);
    // PlaceGlyph reads these fields and the prepared font, so they are set before the loop.
    FSize = size;
    FDistanceFactor = spacingFactor;
    FKerningFactor = kerningFactor;
    TGPKerningText::Instance().PrepareFont(family, weight, italic, size);
    double position = start, last = -1;
    // The text ends at the first character that cannot be placed. The position is then -1, so
    // `last` keeps the end of the final placed one. An indent off the guide skips the loop and
    // gives 0.
    for (qsizetype i = 0; i < text.size() && position >= 0; ++i) {
        position = PlaceGlyph(path, text[i], i + 1 < text.size() ? text[i + 1] : QChar(0), position);
        if (position >= 0)
            last = position;
    }
    // What the characters cover of the guide, so that the next run follows on from there: the
    // difference of the two distances, not the distance at the difference of the positions,
    // which differs wherever the guide's segments are of unequal length.
    return last < 0 ? 0 : DistanceAt(last) - DistanceAt(start);
}

double TGPPathText::PlaceGlyph(QPainterPath &path, QChar c, QChar next, double position)
{
    TGPKerningText &kerning = TGPKerningText::Instance();
    const double w = kerning.GetCellWidth(c, next, FDistanceFactor, FKerningFactor);
    // A character without width (or without metrics) ends the text: a chord of no length has
    // no direction to turn the glyph to.
    if (!(w > 0))
        return -1;
    const double end = ChordEnd(w, position);
    if (end < 0)
        return -1;
    const QPointF p0 = PointAt(position), p1 = PointAt(end);
    // ChordEnd made the chord w long, so dividing by w gives the cosine and sine of its direction.
    const double cs = (p1.x() - p0.x()) / w, sn = (p1.y() - p0.y()) / w;
    // The cell top goes one font size above the guide, which puts the baseline at the ascent's
    // share below that: at size 20 with an ascent of 0.9 it is 2 above the guide.
    const QPainterPath glyph = kerning.PlacedGlyph(c, QPointF(0, -FSize));
    // FRotation blends the upright axis: at 1 the matrix is a full turn, at 0 the verticals stay
    // upright and the glyph is sheared along the chord.
    const QTransform turn(cs, sn, -FRotation * sn, (cs - 1) * FRotation + 1, p0.x(), p0.y());
    path.addPath(turn.map(glyph));
    return end;
}

} // namespace tarmin::report
