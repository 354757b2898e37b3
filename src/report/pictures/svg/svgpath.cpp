/*
 * Turns SVG path text into lines, Béziers and figures on a canvas path, one command at a time.
 * ForEachPathCommand cuts the text at its command letters, collects the numbers between them and
 * has readCommand work out absolute points, which need the previous command and the last move.
 * Each finished command goes to a callback before the next is read: ReadPathData collects them in
 * a vector, while Tel_path::ConstructPath draws them at once through AddPathCommandToPath, where
 * arcs become cubic pieces. Reading stops at the first command short of numbers or when the
 * callback returns false, and what was already delivered stands.
 */
#include "report/pictures/svg/svgelements.h"

#include "common/rounding.h"

#include <cmath>
#include <functional>
#include <vector>

namespace tarmin::report {

namespace {

constexpr double kPi = 3.1415926535897932385;
constexpr double kTwoPi = 6.283185307179586477;
constexpr double kHalfPi = 1.5707963267948966193;
constexpr double kEightThirds = 2.6666666666666666667;

// The letter e is absent, so the exponent in "1e5" stays inside the argument text instead of
// cutting it. A letter added here also needs an entry in argumentCount and a case in readCommand.
bool isCommandLetter(QChar c)
{
    switch (c.unicode()) {
    case 'A': case 'C': case 'H': case 'L': case 'M': case 'Q': case 'S': case 'T': case 'V': case 'Z':
    case 'a': case 'c': case 'h': case 'l': case 'm': case 'q': case 's': case 't': case 'v': case 'z':
        return true;
    default:
        return false;
    }
}

// Numbers in one group of the command. Z gives 0, so a caller must not divide by the result before
// ruling Z out.
int argumentCount(QChar letter)
{
    switch (letter.toUpper().unicode()) {
    case 'A': return 7;
    case 'C': return 6;
    case 'Q': case 'S': return 4;
    case 'L': case 'M': case 'T': return 2;
    case 'H': case 'V': return 1;
    default: return 0;
    }
}

bool isNumberChar(QChar c)
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char('e') || c == QLatin1Char('E');
}

bool isBlank(QChar c)
{
    // Commas are blanks: the data's first step replaces them.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char(',');
}

// The numbers of one command's argument text, each token read as it ends: a path of millions of
// segments is read without a text per number.
void readNumbers(QStringView text, QString &token, std::vector<double> &numbers)
{
    // Both buffers belong to the caller and are reused from command to command, so they must be
    // emptied here.
    numbers.clear();
    token.clear();
    bool hasDot = false;
    const auto end = [&] {
        if (!token.isEmpty())
            numbers.push_back(SVGFloat(token));
        token.clear();
        hasDot = false;
    };
    // Remembers the last character so that a sign after an exponent letter stays in its number:
    // "1e-5" is one number, whereas "10-20" gives 10 and -20.
    QChar previous;
    for (QChar c : text) {
        if (isBlank(c))
            end();
        else if ((c == QLatin1Char('+') || c == QLatin1Char('-')) && previous != QLatin1Char('e') && previous != QLatin1Char('E'))
            end();
        else if (c == QLatin1Char('.') && hasDot)
            end();
        if (isNumberChar(c)) {
            token += c;
            hasDot = hasDot || c == QLatin1Char('.');
        }
        previous = c;
    }
    // The last number has no separator after it and would be lost without this call.
    end();
}

// The numbers of one command, read in order; false once they run out.
class NumberReader {
public:
    // Keeps a reference to the vector, which must outlive the reader and stay unchanged meanwhile.
    // The window may reach past the vector's end; number() checks both limits.
    NumberReader(const std::vector<double> &numbers, size_t from, size_t count) : numbers_(numbers), at_(from), end_(from + count) {}
    bool number(double &v)
    {
        if (at_ >= end_ || at_ >= numbers_.size())
            return false;
        v = numbers_[at_++];
        return true;
    }
    // Reads X before Y. When only one number is left, X is already overwritten although the result
    // is false.
    bool point(TSinglePoint &p) { return number(p.X) && number(p.Y); }

private:
    const std::vector<double> &numbers_;
    size_t at_;
    size_t end_;
};

// Relative coordinates count from the command's start point, also for control points; they don't
// build on one another within a command.
TSinglePoint relative(const TSinglePoint &p, const TSinglePoint &start, bool rel)
{
    return rel ? AddPoints(p, start) : p;
}

// Raises a quadratic curve to the cubic that draws the same shape: each cubic control lies two
// thirds of the way from its end point to FControl0. With X of 0, 3 and 6 for start, control and
// stop, the controls get 2 and 4. FStart, FControl0 and FStop must be set before the call.
void deriveCubicControls(TSVGPathCommand &c)
{
    c.FControl1 = MakePoint(c.FStart.X + 2.0 / 3.0 * (c.FControl0.X - c.FStart.X),
                            c.FStart.Y + 2.0 / 3.0 * (c.FControl0.Y - c.FStart.Y));
    c.FControl2 = MakePoint(c.FStop.X + 2.0 / 3.0 * (c.FControl0.X - c.FStop.X),
                            c.FStop.Y + 2.0 / 3.0 * (c.FControl0.Y - c.FStop.Y));
}

// True for the commands whose FControl2 is filled in, which includes quadratics because
// deriveCubicControls sets it. Null, as for the first command, gives false.
bool isCubic(const TSVGPathCommand *c)
{
    if (!c)
        return false;
    const QChar u = c->Letter.toUpper();
    return u == QLatin1Char('C') || u == QLatin1Char('S') || u == QLatin1Char('Q') || u == QLatin1Char('T');
}

// Only Q and T set FControl0, the point that a following T mirrors, so no other command may pass
// here.
bool isQuadratic(const TSVGPathCommand *c)
{
    return c && (c->Letter.toUpper() == QLatin1Char('Q') || c->Letter.toUpper() == QLatin1Char('T'));
}

// Reads one command's arguments; false when they run out. `lastMove` is the end of the nearest
// move before it, if any.
bool readCommand(TSVGPathCommand &c, NumberReader &in, const TSVGPathCommand *previous, const TSinglePoint *lastMove)
{
    const QChar u = c.Letter.toUpper();
    const bool rel = c.Letter.isLower();
    // Every command starts where the previous one stopped, so FStop must be set in each successful
    // case, even for Z.
    c.FStart = previous ? previous->FStop : TSinglePoint();
    TSinglePoint p;
    double v = 0;
    switch (u.unicode()) {
    case 'M': case 'L':
        if (!in.point(p))
            return false;
        c.FStop = relative(p, c.FStart, rel);
        return true;
    case 'H':
        if (!in.number(v))
            return false;
        c.FStop = MakePoint(rel ? v + c.FStart.X : v, c.FStart.Y);
        return true;
    case 'V':
        if (!in.number(v))
            return false;
        c.FStop = MakePoint(c.FStart.X, rel ? v + c.FStart.Y : v);
        return true;
    case 'C': {
        TSinglePoint p1, p2;
        if (!in.point(p1) || !in.point(p2) || !in.point(p))
            return false;
        c.FControl1 = relative(p1, c.FStart, rel);
        c.FControl2 = relative(p2, c.FStart, rel);
        c.FStop = relative(p, c.FStart, rel);
        return true;
    }
    case 'S': {
        TSinglePoint p2;
        if (!in.point(p2) || !in.point(p))
            return false;
        // The first control mirrors the previous curve's second one about the shared point, which
        // keeps the join smooth: start (10, 0) and previous control (8, 3) give (12, -3). With no
        // curve before it, the control falls on the start point.
        c.FControl1 = c.FStart;
        if (isCubic(previous))
            c.FControl1 = MakePoint(2 * c.FStart.X - previous->FControl2.X, 2 * c.FStart.Y - previous->FControl2.Y);
        c.FControl2 = relative(p2, c.FStart, rel);
        c.FStop = relative(p, c.FStart, rel);
        return true;
    }
    case 'Q': {
        TSinglePoint p0;
        if (!in.point(p0) || !in.point(p))
            return false;
        c.FControl0 = relative(p0, c.FStart, rel);
        c.FStop = relative(p, c.FStart, rel);
        deriveCubicControls(c);
        return true;
    }
    case 'T':
        if (!in.point(p))
            return false;
        // Mirrors the previous quadratic control in the same way. Without one the control is the
        // start point, and the curve runs along a straight line. The mirrored FControl0 is kept,
        // so a chain of T commands continues from it.
        c.FControl0 = c.FStart;
        if (isQuadratic(previous))
            c.FControl0 = MakePoint(2 * c.FStart.X - previous->FControl0.X, 2 * c.FStart.Y - previous->FControl0.Y);
        c.FStop = relative(p, c.FStart, rel);
        deriveCubicControls(c);
        return true;
    case 'A': {
        double large = 0, sweep = 0;
        // The order is fixed: radii, rotation in degrees, the two flags, then the end point. A
        // failure halfway leaves c partly filled, and the caller drops it.
        if (!in.number(c.RX) || !in.number(c.RY) || !in.number(c.FXRot) || !in.number(large) || !in.number(sweep)
            || !in.point(p))
            return false;
        // AddSVGArcToPath compares the flags with each other and with 0 and 1, so they are reduced
        // to exactly those values.
        c.FLarge = roundToInt(large) != 0 ? 1 : 0;
        c.FSweep = roundToInt(sweep) != 0 ? 1 : 0;
        c.RX = std::fabs(c.RX);
        c.RY = std::fabs(c.RY);
        c.FStop = relative(p, c.FStart, rel);
        return true;
    }
    case 'Z':
        // Closing returns to the start of the figure, so a command that follows Z without a new
        // move begins there.
        c.FStop = lastMove ? *lastMove : c.FStart;
        return true;
    default:
        return false;
    }
}

// The counter-clockwise angle from u to v in [0, 2π).
double angleBetween(double ux, double uy, double vx, double vy)
{
    double a = std::atan2(vy, vx) - std::atan2(uy, ux);
    if (a < 0)
        a += kTwoPi;
    return a;
}

} // namespace

// Hands each command to `take` as soon as it is read, so no list is held. The reference is to a
// local, valid only during the call; a callback that needs the command later must copy it. False
// from `take` ends the whole reading.
void ForEachPathCommand(QStringView text, const std::function<bool(const TSVGPathCommand &)> &take)
{
    std::vector<double> numbers;
    QString token;
    TSVGPathCommand previous;
    bool hasPrevious = false;
    TSinglePoint lastMove;
    bool hasMove = false;
    qsizetype i = 0;
    // Text before the first command letter is skipped.
    while (i < text.size() && !isCommandLetter(text[i]))
        ++i;
    while (i < text.size()) {
        const QChar letter = text[i];
        qsizetype j = i + 1;
        while (j < text.size() && !isCommandLetter(text[j]))
            ++j;
        const bool close = letter.toUpper() == QLatin1Char('Z');
        if (close)
            numbers.clear();
        else
            readNumbers(text.mid(i + 1, j - i - 1), token, numbers);
        i = j;
        // The letter stands for every further complete group of its numbers, unless they are
        // one group, one number more than whole groups, or fewer than two groups; what is left
        // after the groups is skipped.
        const size_t n = size_t(argumentCount(letter)), k = numbers.size();
        // Z must be tested first, since its n is 0 and k % n would divide by zero. L with 4
        // numbers gives two lines, with 5 only one; C with 14 gives two curves and skips two
        // numbers; H with 3 gives three. No numbers still make one group, which then fails in
        // readCommand and ends the reading.
        const size_t groups = close || k == n || k % n == 1 || k < 2 * n ? 1 : k / n;
        QChar repeated = letter;
        // Further pairs after a move are lines, so "M0 0 10 0" moves once and then draws. This
        // also keeps lastMove at the first pair, where Z must return.
        if (letter == QLatin1Char('M'))
            repeated = QLatin1Char('L');
        else if (letter == QLatin1Char('m'))
            repeated = QLatin1Char('l');
        for (size_t g = 0; g < groups; ++g) {
            TSVGPathCommand c;
            c.Letter = g == 0 ? letter : repeated;
            NumberReader in(numbers, g * n, n);
            if (!readCommand(c, in, hasPrevious ? &previous : nullptr, hasMove ? &lastMove : nullptr))
                return;
            if (!take(c))
                return;
            // Updated only after the command was read and taken, so readCommand sees the state
            // left by the commands before it.
            if (c.Letter.toUpper() == QLatin1Char('M')) {
                lastMove = c.FStop;
                hasMove = true;
            }
            previous = c;
            hasPrevious = true;
        }
    }
}

std::vector<TSVGPathCommand> ReadPathData(const QString &text)
{
    std::vector<TSVGPathCommand> commands;
    ForEachPathCommand(text, [&commands](const TSVGPathCommand &c) {
        commands.push_back(c);
        return true;
    });
    return commands;
}

// Converts the arc from end points to centre, start angle and sweep, then draws it as cubic
// pieces. Equal ends add nothing, while a zero radius or a result that can't be computed gives a
// straight line. Radii must not be negative; readCommand has already made them absolute.
void AddSVGArcToPath(TSinglePoint p1, TSinglePoint p2, double rx, double ry, double xRotation, int large, int sweep,
                     TSVGCanvasPath &path)
{
    if (SamePoint(p1, p2))
        return;
    if (rx == 0 || ry == 0) {
        path.AddLine(p1, p2);
        return;
    }
    const double phi = xRotation * kPi / 180;
    const double sinPhi = std::sin(phi), cosPhi = std::cos(phi);
    // Half the chord, turned into the ellipse's own axes, so that the centre can be found without
    // the rotation.
    const double dx = (p1.X - p2.X) / 2, dy = (p1.Y - p2.Y) / 2;
    const double x1 = cosPhi * dx + sinPhi * dy;
    const double y1 = -sinPhi * dx + cosPhi * dy;
    const double rx2 = rx * rx, ry2 = ry * ry;
    // Negative when the ellipse is too small to reach both ends. Ends (0, 0) and (10, 0) with
    // radii 3 give 81 - 225 = -144.
    const double t = rx2 * ry2 - rx2 * y1 * y1 - ry2 * x1 * x1;
    double c = 0;
    if (t >= 0) {
        const double denominator = rx2 * y1 * y1 + ry2 * x1 * x1;
        c = denominator > 0 ? std::sqrt(t / denominator) : 0;
        // Two ellipses fit the ends, and the flags choose the centre. For ends (0, 0) and (6, 0)
        // with radii 5, c is 4/3: equal flags put the centre at (3, -4), different ones at (3, 4).
        if (large == sweep)
            c = -c;
    } else {
        // Enlarges both radii just enough to span the ends: with t = -144 and radii 3, s is 5/3
        // and the radii become 5. As c stays 0, the centre is the middle of the chord.
        const double s = std::sqrt(1 - t / (rx2 * ry2));
        rx *= s;
        ry *= s;
    }
    // Huge radii overflow in the squares, t is then no number and the branch above passes that on
    // to the radii. The divisions below also need them to be non-zero.
    if (!std::isfinite(rx) || !std::isfinite(ry) || rx == 0 || ry == 0) {
        path.AddLine(p1, p2);
        return;
    }
    const double cxp = c * rx * y1 / ry, cyp = -c * ry * x1 / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (p1.X + p2.X) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (p1.Y + p2.Y) / 2;
    // Vectors from the centre to the start and the end, scaled to the unit circle, where their
    // angles are the ellipse's parameters.
    const double ux = (x1 - cxp) / rx, uy = (y1 - cyp) / ry;
    const double vx = (-x1 - cxp) / rx, vy = (-y1 - cyp) / ry;
    const double theta1 = angleBetween(1, 0, ux, uy);
    double delta = angleBetween(ux, uy, vx, vy);
    // The delta comes in as [0, 2π), so a sweep flag of 0 takes the other way round with a
    // negative angle: 90° becomes -270°.
    if (sweep == 0 && delta > 0)
        delta -= kTwoPi;
    else if (sweep == 1 && delta < 0)
        delta += kTwoPi;
    // A sweep of zero (both ends on one side of a degenerate ellipse) would divide by zero, and
    // one that is no number (coordinates near the ends of the doubles) counts no pieces.
    const int n = std::isfinite(delta) ? int(std::ceil(std::fabs(delta) / kHalfPi)) : 0;
    if (n <= 0) {
        path.AddLine(p1, p2);
        return;
    }
    // No piece exceeds a quarter turn, which keeps the cubics close to the ellipse: 200° becomes
    // three pieces of about 66.7°. The step keeps the sign of delta.
    const double step = delta / n;
    // Handle length relative to the ellipse's tangent, equal to 4/3 · tan(step / 4), about 0.552
    // for a quarter turn. It is negative for a negative step, which turns the handles to the
    // direction of travel.
    const double k = kEightThirds * std::sin(step / 4) * std::sin(step / 4) / std::sin(step / 2);
    TSinglePoint q = p1;
    double theta = theta1;
    for (int i = 0; i < n; ++i) {
        const double next = theta + step;
        const TSinglePoint e = MakePoint(cosPhi * rx * std::cos(next) - sinPhi * ry * std::sin(next) + cx,
                                         sinPhi * rx * std::cos(next) + cosPhi * ry * std::sin(next) + cy);
        const TSinglePoint c1 = MakePoint(q.X + k * (-cosPhi * rx * std::sin(theta) - sinPhi * ry * std::cos(theta)),
                                          q.Y + k * (-sinPhi * rx * std::sin(theta) + cosPhi * ry * std::cos(theta)));
        const TSinglePoint c2 = MakePoint(e.X + k * (cosPhi * rx * std::sin(next) + sinPhi * ry * std::cos(next)),
                                          e.Y + k * (sinPhi * rx * std::sin(next) - cosPhi * ry * std::cos(next)));
        // The next piece starts at this very end point, so no gap can open between pieces.
        path.AddBezier(q, c1, c2, e);
        theta = next;
        q = e;
    }
}

// Expects the absolute points that readCommand worked out. A move only opens a figure, because
// each segment brings its own start point; quadratics are drawn through their derived cubic
// controls.
void AddPathCommandToPath(const TSVGPathCommand &c, TSVGCanvasPath &path)
{
    switch (c.Letter.toUpper().unicode()) {
    case 'M': path.StartFigure(); break;
    case 'L': case 'H': case 'V': path.AddLine(c.FStart, c.FStop); break;
    case 'C': case 'S': case 'Q': case 'T': path.AddBezier(c.FStart, c.FControl1, c.FControl2, c.FStop); break;
    case 'A': AddSVGArcToPath(c.FStart, c.FStop, c.RX, c.RY, c.FXRot, c.FLarge, c.FSweep, path); break;
    case 'Z': path.CloseFigure(); break;
    default: break;
    }
}

void Tel_path::ConstructPath()
{
    NewPath();
    // The data is read straight into the geometry each time it is built: the element keeps its
    // text and its path, never a list of commands beside them.
    const QString data = GetAttrObj(TSVGAttribute::at_d).GetPathData();
    // Starts again from zero because the path may be built repeatedly; it counts the commands
    // added, moves and closes included.
    commandCount_ = 0;
    ForEachPathCommand(data, [this](const TSVGPathCommand &c) {
        // The root can refuse further commands, which ends the reading and keeps the geometry
        // built so far. An element without a root has no such limit.
        if (FRoot && !FRoot->TakePathCommand())
            return false;
        AddPathCommandToPath(c, *FPath);
        ++commandCount_;
        return true;
    });
}

} // namespace tarmin::report
