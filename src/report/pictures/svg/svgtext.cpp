// Text elements: where each run starts, its anchoring and baseline, its glyphs and decoration
// bars, and runs laid along a path.
#include "report/pictures/svg/svgelements.h"

#include "common/rounding.h"

namespace tarmin::report {

namespace {

using A = TSVGAttribute;
using E = TSVGElement;
using W = TSVGSpecificWord;

// Lists with no entry start the run at 0, as an element without the attribute does.
void zeroWhenEmpty(std::vector<double> &list)
{
    if (list.empty())
        list.push_back(0);
}

// The cast gives null both for a null argument and for an element that is no text, so callers need
// just one test on the result.
TSVGCustomText *asText(TSVGElementObj *e)
{
    return dynamic_cast<TSVGCustomText *>(e);
}

} // namespace

void TSVGCustomText::AssignTo(TSVGElementObj &dest) const
{
    TSVGBaseObj::AssignTo(dest);
    if (auto *text = asText(&dest)) {
        text->FText = FText;
        text->FTextWidth = FTextWidth;
        text->FTextOrigin = FTextOrigin;
        text->FFontHeight = FFontHeight;
    }
}

// Measuring, drawing and layout along a path each call this, so the widths used for placement come
// from the same attributes as the glyphs.
TSVGFontData TSVGCustomText::GetFontData()
{
    TSVGFontData font;
    font.Names = atStringInherit(A::at_font_family);
    font.Size = atLengthInherit(A::at_font_size);
    font.Style = atSpecificWord(A::at_font_style);
    font.Weight = roundToInt(atFontWeight(A::at_font_weight));
    font.Decoration = atSpecificWordSet(A::at_text_decoration);
    return font;
}

// The walk starts at the parent and goes up to the root, so a run nested several levels below a
// text path is found too, while the text path element does not count itself.
bool TSVGCustomText::IsInsideTextPath() const
{
    for (const TSVGElementObj *e = FParent; e; e = e->Parent()) {
        if (e->Element() == E::el_textPath)
            return true;
    }
    return false;
}

void TSVGCustomText::FreeDecorations()
{
    for (auto &d : FDecorations)
        d.reset();
}

// Adds the widths of nested runs at any depth to the element's own: 30 with children of 10 and 5
// gives 45. The widths come from CalcTextLayout, so the runs must be laid out before this is
// asked.
double TSVGCustomText::Advance() const
{
    double advance = FTextWidth;
    for (const auto &child : FItems) {
        if (const auto *text = dynamic_cast<const TSVGCustomText *>(child.get()))
            advance += text->Advance();
    }
    return advance;
}

void TSVGCustomText::JoinLines()
{
    static const QString kLineBreak = QStringLiteral("\r\n");
    // Each pass removes the first pair left, so the loop ends. "Hello", a break and an indented
    // "world" become "Hello world"; a break before "Hello" just disappears.
    for (qsizetype at = FText.indexOf(kLineBreak); at >= 0; at = FText.indexOf(kLineBreak)) {
        const QString before = TrimBlanks(FText.left(at)), after = TrimBlanks(FText.mid(at + kLineBreak.size()));
        // An indented document breaks the line before the first word and after the last: a
        // blank there would shift the run by a space, so only two words are joined by one.
        FText = before.isEmpty() || after.isEmpty() ? before + after : before + QLatin1Char(' ') + after;
    }
}

// Reads the element's own lists, then fills those whose attribute is not set from the previous
// sibling, or from the parent for a first child. That source must have been laid out already. With
// a sibling at x 10 that advances by 40, this run starts at x 50.
void TSVGCustomText::TakeOverOrigin()
{
    FTextOrigin.X = atLengthList(A::at_x);
    FTextOrigin.Y = atLengthList(A::at_y);
    FTextOrigin.DX = atLengthList(A::at_dx);
    FTextOrigin.DY = atLengthList(A::at_dy);
    if (asText(FParent)) {
        const int index = SerialNumber();
        const TSVGCustomText *from = index > 0 ? asText(FParent->GetItem(index - 1)) : asText(FParent);
        if (from) {
            // Each list is decided by its own attribute, so a run that sets x but not y moves
            // sideways and stays on the line it continues.
            if (!IsAttrSet(A::at_x)) {
                FTextOrigin.X = from->FTextOrigin.X;
                if (index > 0) {
                    const double advance = from->Advance();
                    for (double &x : FTextOrigin.X)
                        x += advance;
                }
            }
            if (!IsAttrSet(A::at_y))
                FTextOrigin.Y = from->FTextOrigin.Y;
            if (!IsAttrSet(A::at_dx))
                FTextOrigin.DX = from->FTextOrigin.DX;
            if (!IsAttrSet(A::at_dy))
                FTextOrigin.DY = from->FTextOrigin.DY;
        }
    }
    // A text path keeps no origin lists of its own: what follows it starts from 0.
    zeroWhenEmpty(FTextOrigin.X);
    zeroWhenEmpty(FTextOrigin.Y);
    // AdjustBaseline writes to entry 0 of DX and DY, so neither list may stay empty.
    zeroWhenEmpty(FTextOrigin.DX);
    zeroWhenEmpty(FTextOrigin.DY);
}

// Turns anchor and baseline into shifts of the first DX and DY entries. A run 80 wide moves left
// by 80 for an end anchor and by 40 for a middle one.
void TSVGCustomText::AdjustBaseline(const TSVGFontData &font)
{
    const W anchor = atSpecificWord(A::at_text_anchor);
    if (anchor == W::svg_end)
        FTextOrigin.DX[0] -= FTextWidth;
    else if (anchor == W::svg_middle)
        FTextOrigin.DX[0] -= FTextWidth / 2;

    const W baseline = atSpecificWord(A::at_dominant_baseline);
    static const std::array kAdjusted{W::svg_central, W::svg_middle, W::svg_hanging, W::svg_mathematical,
                                      W::svg_ideographic, W::svg_text_after_edge, W::svg_text_before_edge};
    if (std::find(kAdjusted.begin(), kAdjusted.end(), baseline) == kAdjusted.end())
        return;
    TSVGTextMetrics m;
    if (!CanvasClass().GetFontMetrics(font, m))
        return;
    // With an ascent of 18 and an internal leading of 3 this is 15, so a central baseline moves
    // the run by 7.5 and a middle one by 5.
    const double emAscent = m.Ascent - m.InternalLeading;
    double &dy = FTextOrigin.DY[0];
    switch (baseline) {
    case W::svg_central: dy += emAscent / 2; break;
    case W::svg_middle: dy += emAscent / 3; break;
    case W::svg_hanging: dy += emAscent + m.ExternalLeading; break;
    case W::svg_mathematical: dy += m.Ascent / 2; break;
    case W::svg_ideographic: case W::svg_text_after_edge: dy -= m.Descent; break;
    case W::svg_text_before_edge: dy += m.Ascent + m.Descent / 2; break;
    default: break;
    }
}

// The order matters: the anchor shift needs the measured width, and TakeOverOrigin overwrites the
// lists that AdjustBaseline then changes.
void TSVGCustomText::CalcTextLayout()
{
    const TSVGFontData font = GetFontData();
    CanvasClass().MeasureString(FText, font, FTextWidth, FFontHeight);
    TakeOverOrigin();
    AdjustBaseline(font);
}

void TSVGCustomText::ConstructPath()
{
    // Inside a text path the path has built this element's glyphs already.
    const bool alongPath = IsInsideTextPath();
    if (!alongPath) {
        FPath.reset();
        FreeDecorations();
    }
    JoinLines();
    CalcTextLayout();
    // An empty run has still been laid out above, because its children and the sibling after it
    // may take their origin from it.
    if (alongPath || FText.isEmpty()) {
        FObjBounds = FPath ? FPath->Bounds() : TSingleBounds();
        return;
    }
    NewPath();
    const TSVGFontData font = GetFontData();
    static const std::array<std::pair<TTextDecoration, W>, kTextDecorationCount> kBars{
        {{TTextDecoration::tdUnderline, W::svg_underline},
         {TTextDecoration::tdLineThrow, W::svg_line_through},
         {TTextDecoration::tdOwerline, W::svg_overline}}};
    // FDecorations owns the paths and this array just points to them. An entry left null stands
    // for a bar the font does not ask for.
    TSVGDecorationPaths bars{};
    for (const auto &[decoration, word] : kBars) {
        if (font.Decoration.Contains(word)) {
            FDecorations[size_t(decoration)] = CanvasClass().CreatePath();
            bars[size_t(decoration)] = FDecorations[size_t(decoration)].get();
        }
    }
    // The glyphs are placed by the top of their em box; the origin lists hold baselines.
    TTextOrigin origin = FTextOrigin;
    // The shift is made on a copy, since later runs read baselines from FTextOrigin. A baseline at
    // 100 with a font height of 20 gives a top of 80.
    for (double &y : origin.Y)
        y -= FFontHeight;
    CanvasClass().AddStringToPath(FText, *FPath, bars, origin, font);
    FObjBounds = FPath->Bounds();
}

// The order of the calls is the stacking order: underline and overline lie beneath the glyphs, the
// line through lies above them.
void TSVGCustomText::PaintGeometry(TSVGCanvas &canvas)
{
    const W rule = atSpecificWord(A::at_fill_rule);
    canvas.PaintPath(FDecorations[size_t(TTextDecoration::tdUnderline)].get(), rule);
    canvas.PaintPath(FDecorations[size_t(TTextDecoration::tdOwerline)].get(), rule);
    canvas.PaintPath(FPath.get(), rule);
    canvas.PaintPath(FDecorations[size_t(TTextDecoration::tdLineThrow)].get(), rule);
}

// Builds the glyphs of this element and of the runs nested in it. When those runs construct
// themselves later, they find that they are inside a text path and keep what was built here.
void Tel_textPath::ConstructPath()
{
    const QString href = atString(A::at_href);
    if (!href.startsWith(QLatin1Char('#')) || !FRoot)
        return;
    auto *guide = dynamic_cast<Tel_path *>(FRoot->FindByID(href.mid(1)));
    if (!guide)
        return;
    // A path later in the document has no geometry yet on the first preparation.
    if (!guide->Path())
        guide->ConstructPath();
    std::unique_ptr<TSVGCanvasPathText> pathText = CanvasClass().CreatePathText(guide->Path());
    const double startOffset = atLength(A::at_startOffset, CanvasClass().GetPathLength(*guide->Path()));
    double offset = 0;
    LayOut(*this, *pathText, startOffset, offset);
}

// Lays the element's own text first, then its children depth first. The offset is shared by
// reference through the recursion, so after a run that advanced by 30 the next one starts at
// startOffset + 30.
void Tel_textPath::LayOut(TSVGCustomText &text, TSVGCanvasPathText &pathText, double startOffset, double &offset)
{
    // No decoration is drawn along a path.
    text.FreeDecorations();
    text.FPath.reset();
    if (!text.FText.isEmpty()) {
        const TSVGFontData font = text.GetFontData();
        // One path text object serves the whole recursion, so the matrix is set anew for each run
        // that has text.
        pathText.FAdditionalMatrix = text.atMatrix(A::at_transform);
        text.FPath = CanvasClass().CreatePath();
        offset += pathText.AddPathText(*text.FPath, TrimBlanks(text.FText), startOffset + offset, font);
    }
    text.FObjBounds = text.FPath ? text.FPath->Bounds() : TSingleBounds();
    for (auto &child : text.FItems) {
        if (auto *inner = asText(child.get()))
            LayOut(*inner, pathText, startOffset, offset);
    }
}

} // namespace tarmin::report
