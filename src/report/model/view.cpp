/*
 * Implements what visible report objects share: data binding, fill, frame, hyperlink, drawing, and
 * the data pass of a report run. Draw first works out the pixel box kept in the Drawing record,
 * and the painting steps after it read that box. In a run, BeforePrint saves the tag and link
 * texts, GetData replaces them with evaluated ones, and AfterPrint puts the saved texts back, so
 * the object can be filled again from its own expressions. Rarely used parts are made on first
 * write, so code that only looks should go through read(), made() or FillValues.
 */
#include "report/model/view.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"
#include "report/base/utils.h"
#include "report/model/diffattrs.h"
#include "report/model/reportcontext.h"
#include "report/model/valuetext.h"

#include <QImage>
#include <algorithm>
#include <bit>
#include <cstdint>

namespace tarmin::report {

namespace {

constexpr Color kPreviewHatchColor = 0xF0CAA6;
constexpr Color kSelectionPenColor = 255;
constexpr int kMaxURLValue = 255;

// Each channel raised by 0x20, stopping at 255: added as one number the carry would spill
// into the next channel.
Color lighter(Color c)
{
    const Color rgb = colorToRGB(c);
    int out = 0;
    // Worked through for 0xF0CAA6: A6 becomes C6, CA becomes EA, and F0 + 20 = 110 is held at FF,
    // which gives 0xFFEAC6.
    for (int shift = 0; shift < 24; shift += 8)
        out |= std::min(255, ((rgb >> shift) & 0xFF) + 0x20) << shift;
    return out;
}

// A text value as a string literal of the report's script language, so that the expression a
// hyperlink hands to report variables reads back as the text.
QString quotedForLanguage(const QString &text, const QString &language)
{
    QString s = text;
    // Pascal escapes a quote by doubling it: O'Neil becomes 'O''Neil'. The language name is
    // compared without regard to case.
    if (language.compare(QLatin1String("PascalScript"), Qt::CaseInsensitive) == 0) {
        s.replace(QLatin1Char('\''), QLatin1String("''"));
        return QLatin1Char('\'') + s + QLatin1Char('\'');
    }
    if (language.compare(QLatin1String("BasicScript"), Qt::CaseInsensitive) == 0) {
        s.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + s + QLatin1Char('"');
    }
    // Backslashes must be doubled before quotes are escaped. For a"b this order gives a\"b; the
    // other way round, the backslash added for the quote would be doubled too, and the quote would
    // end the literal early. This branch also serves every language name not matched above.
    s.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    s.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace

// ---- TqnvObjectProcessing

const ClassInfo &TqnvObjectProcessing::staticClassInfo()
{
    using T = TqnvObjectProcessing;
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvObjectProcessing", [](PropertyTable<T> &t) {
        // The names stand in the same order as the values of TqnvProcessAtMode, so a new mode has
        // to be added at the same position in both.
        t.enumeration("ProcessAt", "TqnvProcessAtMode",
                      {"paDefault", "paReportFinished", "paReportPageFinished", "paPageFinished", "paColumnFinished", "paDataFinished",
                       "paGroupFinished", "paCustom"},
                      &T::ProcessAt, &T::SetProcessAt, paDefault)
            .integer("GroupLevel", &T::GroupLevel, &T::SetGroupLevel, 0);
    });
    return info;
}

const ClassInfo &TqnvObjectProcessing::classInfo() const { return staticClassInfo(); }

void TqnvObjectProcessing::assign(const Persistent *Source)
{
    // A null source, or one of another type, leaves both values as they were.
    if (auto *s = dynamic_cast<const TqnvObjectProcessing *>(Source)) {
        FProcessAt = s->FProcessAt;
        FGroupLevel = s->FGroupLevel;
    }
}

// ---- TqnvView

TqnvView::TqnvView()
{
    // Added to the inherited style flags, not put in their place. A derived class can clear it in
    // its own constructor, since that runs after this one.
    SetComponentStyle(ComponentStyle() | csDefaultDiff);
}

TqnvView::~TqnvView() = default;

const ClassInfo &TqnvView::staticClassInfo()
{
    static const ClassInfo info = makeClassInfo<TqnvView, TqnvReportComponent>(
        "TqnvView", [](PropertyTable<TqnvView> &t) { PublishViewCore(t); });
    return info;
}

const ClassInfo &TqnvView::classInfo() const { return staticClassInfo(); }

// Links the data set and stores its current name, so that a name is still there once the link is
// gone. Null clears both the link and the name.
void TqnvDataSetBinding::Set(const TqnvComponent *Owner, TqnvComponent *Value)
{
    dataSet_ = Value;
    if (!Value) {
        name_.clear();
        return;
    }
    // Name reads dataSet_, so the link has to be set before this call; otherwise it would return
    // the old stored name or that of the previous data set.
    name_ = Name(Owner);
}

// A linked data set is asked for its name on each call, so a renamed one shows its new name. The
// user name known to the report comes first, then the component's own name. Without a link, the
// stored text is returned.
QString TqnvDataSetBinding::Name(const TqnvComponent *Owner) const
{
    TqnvComponent *ds = dataSet_.get();
    if (!ds)
        return name_;
    const IqnvReportContext *ctx = ReportContextOf(Owner);
    const QString user = ctx ? ctx->DataSetUserName(ds) : QString();
    return user.isEmpty() ? ds->name() : user;
}

// The text is kept even when no data set of that name is found, so an unresolved name is still
// read back and written out unchanged. Outside a report there is nothing to search, and any
// earlier link is dropped.
void TqnvDataSetBinding::SetName(const TqnvComponent *Owner, const QString &Value)
{
    name_ = Value;
    const IqnvReportContext *ctx = ReportContextOf(Owner);
    dataSet_ = ctx ? ctx->FindDataSet(Value) : nullptr;
}

void TqnvView::SetURL(const QString &Value)
{
    // An empty text leaves an existing link untouched and does not make the hyperlink part.
    if (Value.isEmpty())
        return;
    const QChar first = Value[0];
    if (first == QLatin1Char('@')) {
        hyperlinkPart()->SetKind(hkPageNumber);
        hyperlinkPart()->SetValue(Value.mid(1, kMaxURLValue));
    } else if (first == QLatin1Char('#')) {
        hyperlinkPart()->SetKind(hkAnchor);
        hyperlinkPart()->SetValue(Value.mid(1, kMaxURLValue));
    } else {
        hyperlinkPart()->SetKind(hkURL);
        hyperlinkPart()->SetValue(Value.left(kMaxURLValue + 1));
    }
}

// A value outside ftBrush..ftGlass counts as ftBrush. Asking for the kind already in use keeps the
// fill with its settings; another kind replaces the object, so a pointer taken earlier from Fill
// is then no longer valid.
void TqnvView::SetFillType(int Value)
{
    if (Value < ftBrush || Value > ftGlass)
        Value = ftBrush;
    if (Value != FillType())
        seldom_->fill = MakeFill(Value);
}

// Reading through this method makes a fill for the view, even though it is const. Use FillValues
// where nothing is to be changed.
TqnvCustomFill *TqnvView::Fill() const
{
    std::unique_ptr<TqnvCustomFill> &fill = seldom_->fill;
    if (!fill)
        fill = std::make_unique<TqnvBrushFill>();
    return fill.get();
}

// Views without a fill share one constant default brush. Both tests are needed: the group of rare
// parts may have been made for a text or a link while the fill in it is still null.
const TqnvCustomFill &TqnvView::FillValues() const
{
    static const TqnvBrushFill asMade;
    if (!seldom_.made() || !seldom_.read().fill)
        return asMade;
    return *seldom_.read().fill;
}

void TqnvView::SetFill(const TqnvCustomFill *Value)
{
    if (!Value)
        return;
    // The kind is switched first so that assign copies between fills of the same kind. Null was
    // turned away above and changes nothing.
    SetFillType(Value->FillType());
    Fill()->assign(Value);
}

int TqnvView::Color() const
{
    const TqnvCustomFill *fill = &FillValues();
    if (auto *b = dynamic_cast<const TqnvBrushFill *>(fill))
        return b->BackColor();
    if (auto *g = dynamic_cast<const TqnvGradientFill *>(fill))
        return g->GetColor();
    if (auto *g = dynamic_cast<const TqnvGlassFill *>(fill))
        return g->Color();
    // A fill of any other kind has no single colour to give.
    return clNone;
}

// Works on a brush or a glass fill; a gradient keeps its colours, although Color reads one from
// it. On a view without a fill, Fill makes a brush first.
void TqnvView::SetColor(int Value)
{
    if (auto *b = dynamic_cast<TqnvBrushFill *>(Fill()))
        b->SetBackColor(Value);
    else if (auto *g = dynamic_cast<TqnvGlassFill *>(Fill()))
        g->SetGlassColor(Value);
}

// Fills that are not brushes report bsClear, and SetBrushStyle leaves them unchanged.
int TqnvView::BrushStyle() const
{
    if (auto *b = dynamic_cast<const TqnvBrushFill *>(&FillValues()))
        return b->Style();
    return bsClear;
}

void TqnvView::SetBrushStyle(int Value)
{
    if (auto *b = dynamic_cast<TqnvBrushFill *>(Fill()))
        b->SetStyle(Value);
}

// Turns the view's absolute position into the pixel box FX..FX1, FY..FY1 and records the canvas,
// scale and offset. The painting methods take all of these from the Drawing record, so this must
// run before them, and again for each new canvas or scale.
void TqnvView::ComputePixelBounds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    Drawing &drawn = Drawn();
    drawn.FCanvas = &Canvas;
    drawn.FScaleX = ScaleX;
    drawn.FScaleY = ScaleY;
    drawn.FOffsetX = OffsetX;
    drawn.FOffsetY = OffsetY;
    const double l = AbsLeft();
    const double t = AbsTop();
    drawn.FX = roundToInt(l * ScaleX + OffsetX);
    drawn.FY = roundToInt(t * ScaleY + OffsetY);
    // The far edge is rounded from its own position, not as FX plus a rounded width, so views that
    // share an edge meet on the same pixel. With scale 1 and no offset, left 10.4 and width 10.4
    // give FX = 10 and FX1 = 21: 11 pixels wide, where rounding the width alone would give 10.
    drawn.FX1 = roundToInt((l + Width()) * ScaleX + OffsetX);
    drawn.FY1 = roundToInt((t + Height()) * ScaleY + OffsetY);
    const TqnvFrame &frame = FFrame.read();
    // The shadow lies inside the view's own size, so the box for fill and frame shrinks by its
    // width at the right and bottom. This must come before FDX and FDY are taken from the edges.
    if (frame.DropShadow()) {
        drawn.FX1 -= roundToInt(ScaleX * frame.ShadowWidth());
        drawn.FY1 -= roundToInt(ScaleY * frame.ShadowWidth());
    }
    drawn.FDX = drawn.FX1 - drawn.FX;
    drawn.FDY = drawn.FY1 - drawn.FY;
    drawn.FFrameWidth = roundToInt(frame.Width() * ScaleX);
}

void TqnvView::PaintBackground()
{
    Drawing &drawn = Drawn();
    // Nothing is painted before a canvas has been set, nor while recording a metafile that was
    // asked for without its background.
    if (!drawn.FCanvas || (drawn.FObjAsMetafile && !drawn.FDrawFillOnMetaFile))
        return;
    // Under the middle of each frame line, so that no gap shows between fill and frame.
    const TqnvFrame &frame = FFrame.read();
    const int wx = roundToInt(frame.Width() * drawn.FScaleX);
    const int wy = roundToInt(frame.Width() * drawn.FScaleY);
    const int hx = roundToInt(frame.Width() * drawn.FScaleX / 2);
    const int hy = roundToInt(frame.Width() * drawn.FScaleY / 2);
    const int typ = frame.Typ();
    const int x = drawn.FX - ((typ & ftLeft) ? hx : 0);
    const int x1 = drawn.FX1 + ((typ & ftRight) ? hx + wx % 2 : 0);
    const int y = drawn.FY - ((typ & ftTop) ? hy : 0);
    const int y1 = drawn.FY1 + ((typ & ftBottom) ? hy + wy % 2 : 0);
    // Read, not made: a page of memos without fills of their own would make one each.
    FillValues().Draw(*drawn.FCanvas, x, y, x1, y1, drawn.FScaleX, drawn.FScaleY);
}

void TqnvView::DrawFrameAndEditors()
{
    Drawing &drawn = Drawn();
    // Editors are left out of a metafile together with the frame. Otherwise they are drawn after
    // the frame, so they lie on top of it.
    if (!drawn.FCanvas || drawn.FObjAsMetafile)
        return;
    FFrame.read().Draw(*drawn.FCanvas, drawn.FX, drawn.FY, drawn.FX1, drawn.FY1, drawn.FScaleX, drawn.FScaleY);
    if (IqnvObjectEditors *editors = ComponentEditors())
        editors->DrawEditors(*drawn.FCanvas, drawn.FX, drawn.FY, drawn.FX1, drawn.FY1);
}

void TqnvView::DrawDesignCorners()
{
    Drawing &drawn = Drawn();
    // With all four frame lines shown, the outline is already visible in the designer and needs no
    // corner marks.
    if (!drawn.FCanvas || !IsDesigning() || FFrame.read().Typ() == (ftLeft | ftRight | ftTop | ftBottom))
        return;
    if (Parent() && Parent()->className() == QLatin1String("TqnvDataPage"))
        return;
    Pen pen;
    pen.color = clBlack;
    drawn.FCanvas->setPen(pen);
    Canvas &c = *drawn.FCanvas;
    // dx and dy are 1 or -1 and point the two arms into the box. The vertical arm starts one pixel
    // further in, as the horizontal one already begins at the corner: for corner 10,20 with 1,1
    // the arms run from 10,20 to 14,20 and from 10,21 to 10,24.
    const auto corner = [&c](int x, int y, int dx, int dy) {
        c.moveTo(x, y);
        c.lineTo(x + 4 * dx, y);
        c.moveTo(x, y + dy);
        c.lineTo(x, y + 4 * dy);
    };
    corner(drawn.FX, drawn.FY, 1, 1);
    // FX1 and FY1 are the edges just past the box, so the right and bottom corners step back one
    // pixel to stay inside.
    corner(drawn.FX1 - 1, drawn.FY, -1, 1);
    corner(drawn.FX, drawn.FY1 - 1, 1, -1);
    corner(drawn.FX1 - 1, drawn.FY1 - 1, -1, -1);
}

// The bounds come first because every later step reads them, and the frame comes after the
// background so that its lines cover the edge of the fill.
void TqnvView::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    PaintBackground();
    DrawDesignCorners();
    DrawFrameAndEditors();
}

void TqnvView::DrawHighlight(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY,
                             report::Color HighlightColor)
{
    ComputePixelBounds(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    // A highlight of a colour of its own marks the object for the preview (its editable
    // objects); without one it is the selection's mark.
    if (HighlightColor != kNoHighlightColor) {
        Highlighting(Canvas, HighlightColor);
        return;
    }
    Pen pen;
    pen.color = kSelectionPenColor;
    pen.style = PenStyle::Dash;
    Canvas.setPen(pen);
    // The background mode is put back after the hatch is filled. The pen and brush are not
    // restored: the dashed pen stays set and the brush is left clear.
    const BkMode mode = Canvas.bkMode();
    Canvas.setBkMode(BkMode::Transparent);
    Canvas.setBrush({kPreviewHatchColor, report::BrushStyle::Dense50});
    Canvas.fillRect({drawn_->FX + 1, drawn_->FY + 1, drawn_->FX1 - 1, drawn_->FY1 - 1});
    Canvas.setBkMode(mode);
    Canvas.setBrush({clWhite, report::BrushStyle::Clear});
}

// Uses the pixel box of the last ComputePixelBounds, so the caller must have run that for the same
// canvas and scale.
void TqnvView::Highlighting(Canvas &Canvas, report::Color HighlightColor)
{
    Drawing &drawn = Drawn();
    TqnvFrame frame;
    frame.SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    frame.SetColor(lighter(HighlightColor));
    // Drawn at scale 1 whatever the view's own scale is, so the outline does not grow thicker with
    // the zoom.
    frame.Draw(Canvas, drawn.FX, drawn.FY, drawn.FX1, drawn.FY1, 1, 1);
    const BkMode mode = Canvas.bkMode();
    Canvas.setBkMode(BkMode::Transparent);
    Canvas.setBrush({HighlightColor, report::BrushStyle::Dense50});
    Canvas.fillRect({drawn.FX, drawn.FY, drawn.FX1 + 1, drawn.FY1 + 1});
    Canvas.setBkMode(mode);
}

void TqnvView::MirrorContent(int Modes)
{
    TqnvReportComponent::MirrorContent(Modes);
    // A frame as made has its sides alike and none shown: mirrored, it stays as it is.
    if (!FFrame.made())
        return;
    const auto swapSides = [this](int a, int b, TqnvFrameLine *la, TqnvFrameLine *lb) {
        int typ = FFrame->Typ();
        // Flipping both bits swaps the sides when just one is shown: left alone becomes right
        // alone. When both or neither are shown, the swap changes nothing, so the bits stay.
        if (bool(typ & a) != bool(typ & b))
            typ ^= a | b;
        FFrame->SetTyp(typ);
        // The lines' own settings are exchanged through a copy, because the frame keeps its line
        // objects and only their contents can move.
        TqnvFrameLine keep;
        keep.assign(la);
        la->assign(lb);
        lb->assign(&keep);
    };
    if (Modes & mcmRTLAppearance)
        swapSides(ftLeft, ftRight, FFrame->LeftLine(), FFrame->RightLine());
    if (Modes & mcmBTTAppearance)
        swapSides(ftTop, ftBottom, FFrame->TopLine(), FFrame->BottomLine());
}

void TqnvView::Notification(TqnvComponent *Component, bool Removing)
{
    TqnvReportComponent::Notification(Component, Removing);
    // Tested for made first, so that a removal elsewhere does not make a data part for each view.
    // Only the link is dropped; the stored name stays, and DataSetName still returns it.
    if (Removing && Component && dataPart().made() && Component == dataPart().read().FDataSet.Get())
        dataPart()->FDataSet.Reset();
}

TqnvRect TqnvView::GetExportBounds() const
{
    return MakeQnvRect(AbsLeft(), AbsTop(), AbsLeft() + Width(), AbsTop() + Height());
}

// The model has no screen of its own: pictures are measured at 96 pixels per inch, where the
// screen's density factors (capped at 1) are 1.
QSize TqnvView::VectorGraphicSize(double ScaleX, double ScaleY) const
{
    const int margin = VectorGraphicMargin();
    // At least one pixel each way, so a line of zero width or height still gets a picture. A width
    // of 100.4 at scale 2 gives 201 pixels, plus the margin.
    return QSize(std::max(1, roundToInt(Width() * ScaleX) + margin), std::max(1, roundToInt(Height() * ScaleY) + margin));
}

// Passes on to the scaled overload, so a class that overrides that one changes both.
std::unique_ptr<TqnvMetafile> TqnvView::GetVectorGraphic(bool DrawFill) { return GetVectorGraphic(DrawFill, 1, 1); }

std::unique_ptr<TqnvMetafile> TqnvView::GetVectorGraphic(bool DrawFill, double ScaleX, double ScaleY)
{
    auto result = std::make_unique<TqnvMetafile>();
    const QSize size = VectorGraphicSize(ScaleX, ScaleY);
    result->SetSize(size.width(), size.height());
    // Clears the marks on every way out, an exception included. If they stayed set, later drawing
    // on screen would leave out the frame.
    struct Marks {
        TqnvView &view;
        ~Marks() { view.SetDrawingToMetafile(false, false); }
    } marks{*this};
    SetDrawingToMetafile(true, DrawFill);
    TMetafileCanvas canvas(*result);
    // The offset cancels the view's own position, which puts its top left corner at 0,0: a left of
    // 50 at scale 2 is drawn at 100 - 100 = 0.
    DrawClipped(canvas, ScaleX, ScaleY, -AbsLeft() * ScaleX, -AbsTop() * ScaleY);
    canvas.finish();
    return result;
}

// Runs a normal Draw on a temporary white image while VC() points to the recording canvas. The
// image is only something to draw on and is thrown away; the recording is what the caller gets.
std::unique_ptr<TVectorCanvas> TqnvView::GetVectorCanvas()
{
    auto vc = std::make_unique<TVectorCanvas>();
    const QSize size = VectorGraphicSize(1, 1);
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::white);
    // Resets the pointer when the method ends, also on an exception, so VC() never outlives this
    // call and points to a canvas that now belongs to the caller or is gone. Being declared after
    // vc, it is destroyed before it.
    struct Attach {
        TVectorCanvas *&slot;
        ~Attach() { slot = nullptr; }
    } attach{drawn_->FVC};
    drawn_->FVC = vc.get();
    PainterCanvas canvas(&image);
    Draw(canvas, 1, 1, -AbsLeft(), -AbsTop());
    return vc;
}

// ---- output protocol

void TqnvView::BeforePrint()
{
    TqnvReportComponent::BeforePrint();
    // Has to happen before GetData, which overwrites the tag and the link value with their
    // results. Without the saved text, a tag such as [Name] would keep the first record's value
    // for all later ones.
    keepTextsForPrint();
    TqnvDataLink::SaveState(DataLinkObject());
    if (IqnvReportContext *ctx = ReportContextOf(this))
        ctx->SetCurrentObject(this);
}

void TqnvView::AfterPrint()
{
    TqnvReportComponent::AfterPrint();
    restoreTextsAfterPrint();
    TqnvDataLink::RestoreState(DataLinkObject());
}

// Saves the tag and the link value as they stand before evaluation. restoreTextsAfterPrint relies
// on the skipped case below meaning that both were empty.
void TqnvView::keepTextsForPrint()
{
    const QString &link = hyperlinkPart().read().Value();
    // With no texts made and no link value there is nothing to put back but empty texts.
    if (!textsPart().made() && link.isEmpty())
        return;
    textsPart()->tempTag = textsPart()->tagStr;
    textsPart()->tempHyperlink = link;
}

void TqnvView::restoreTextsAfterPrint()
{
    // Texts made after BeforePrint hold empty saved values: the tag and link were empty then.
    if (textsPart().made())
        textsPart()->tagStr = textsPart()->tempTag;
    // A link value can come from the hyperlink's expression alone, with no texts part ever made.
    // The value before the run was empty then, so it is emptied again.
    if (hyperlinkPart().made())
        hyperlinkPart()->SetValue(textsPart().made() ? textsPart()->tempHyperlink : QString());
}

QString TqnvView::ExpandBrackets(const QString &Text, const std::function<QString(const QString &)> &Value)
{
    static const QString open = QStringLiteral("[");
    static const QString close = QStringLiteral("]");
    QString out = Text;
    qsizetype i = 0;
    while ((i = out.indexOf(QLatin1Char('['), i)) >= 0) {
        QString inner;
        qsizetype start = i;
        qsizetype end = i;
        ExtractBracketed(out, open, close, inner, end, start);
        // Without its "]" the rest stays as written: evaluating a cut-off text would only
        // give a wrong value or an error.
        if (end - start + 1 != inner.size() + 2)
            break;
        const QString value = Value(inner);
        out.replace(start, end - start + 1, value);
        // The search goes on behind the inserted value, so brackets inside a value are not
        // evaluated and the loop cannot feed on its own output.
        i = start + value.size();
    }
    return out;
}

QString TqnvView::ExpandBrackets(const QString &Text) const
{
    IqnvReportContext *ctx = ReportContextOf(this);
    if (!ctx || !Text.contains(QLatin1Char('[')))
        return Text;
    return ExpandBrackets(Text, [this, ctx](const QString &expr) {
        const std::optional<QVariant> value = ExpressionValue(*ctx, expr);
        // An expression that failed leaves an empty text here; the error itself was recorded by
        // ExpressionValue.
        return value ? ValueToText(*value) : QString();
    });
}

std::optional<QVariant> TqnvView::ExpressionValue(IqnvReportContext &Context, const QString &Expression) const
{
    try {
        return Context.Calc(Expression);
    } catch (const Exception &e) {
        Context.AddError(ObjectErrorText(Context.PlaceOf(this), e.message()));
        return std::nullopt;
    }
}

// Evaluates the tag, the link value, the link expression and the data link, in that order. Outside
// a report it does nothing. Parts are checked through read() first, so views without such texts
// make none.
void TqnvView::GetData()
{
    IqnvReportContext *ctx = ReportContextOf(this);
    if (!ctx)
        return;
    // Set again here because other objects may have become the current one since BeforePrint.
    ctx->SetCurrentObject(this);
    if (textsPart().read().tagStr.contains(QLatin1Char('[')))
        textsPart()->tagStr = ExpandBrackets(textsPart()->tagStr);

    const QChar sep = hyperlinkPart().read().SeparatorChar();
    const QString value = hyperlinkPart().read().Value();
    if (value.contains(QLatin1Char('['))) {
        QStringList pieces;
        SplitValues(pieces, value, sep);
        // When the split yields no pieces, the whole value is expanded as one text.
        if (pieces.isEmpty()) {
            hyperlinkPart()->SetValue(ExpandBrackets(value));
        } else {
            for (QString &p : pieces)
                p = ExpandBrackets(p);
            hyperlinkPart()->SetValue(pieces.join(sep));
        }
    }
    // Runs after the value has been expanded and overwrites it: where both are set, the expression
    // wins.
    if (!hyperlinkPart().read().Expression().isEmpty()) {
        QStringList pieces;
        SplitValues(pieces, hyperlinkPart()->Expression(), sep);
        if (pieces.isEmpty())
            pieces << hyperlinkPart()->Expression();
        QStringList values;
        for (const QString &p : pieces) {
            // A failed expression gives a null value that still takes its place in the list, so
            // the values after it do not move up to the wrong position.
            const QVariant v = ExpressionValue(*ctx, p).value_or(QVariant());
            QString text = ValueToText(v);
            // Only text values are quoted; numbers and dates go in as ValueToText writes them. A
            // URL takes its text bare, since quotes would become part of the address.
            if (v.typeId() == QMetaType::QString && hyperlinkPart()->Kind() != hkURL)
                text = quotedForLanguage(text, ctx->ScriptLanguage());
            values << text;
        }
        hyperlinkPart()->SetValue(values.join(sep));
    }

    if (IqnvDataLinkObject *target = DataLinkTarget()) {
        TqnvDataLink *link = DataLinkObject();
        QString text = target->LinkFor(dlmOnGetData);
        if (TqnvDataLink::IsExpressionLink(link)) {
            text = ExpandBrackets(text);
            link->SetLink(text);
        }
        // An empty link loads nothing.
        if (!text.isEmpty())
            ctx->LoadDataLink(text, target);
    }
}

// Appends to the base class's text the properties that differ from the reference. Without a usable
// TqnvView as reference, a view with default settings takes its place. Everything is read without
// making parts, so saving a report does not enlarge its views.
QString TqnvView::Diff(const TqnvComponent *Reference) const
{
    static const TqnvView defaults;
    const auto *ref = ClassCast<const TqnvView>(Reference);
    if (!ref)
        ref = &defaults;
    QString out = TqnvReportComponent::Diff(Reference);
    DiffInt(out, QStringLiteral("Align"), FAlign, ref->FAlign);
    out += FFrame.read().Diff(&ref->FFrame.read());
    DiffInt(out, QStringLiteral("Cursor"), FCursor, ref->FCursor);
    DiffInt(out, QStringLiteral("Visibility"), FVisibility, ref->FVisibility);
    DiffText(out, QStringLiteral("TagStr"), textsPart().read().tagStr, ref->textsPart().read().tagStr);
    const TqnvCustomFill &fill = FillValues();
    const TqnvCustomFill &refFill = ref->FillValues();
    const bool sameKind = fill.FillType() == refFill.FillType();
    DiffInt(out, QStringLiteral("FillType"), fill.FillType(), refFill.FillType());
    // Fills of different kinds have no properties to compare one by one, so the fill is then
    // written without a reference. FillType goes out before it, so that a reader has the right
    // kind before its properties arrive.
    out += fill.Diff(sameKind ? &refFill : nullptr, QStringLiteral("Fill"));
    out += hyperlinkPart().read().Diff(&ref->hyperlinkPart().read(), QStringLiteral("Hyperlink"));
    DiffInt(out, QStringLiteral("Editable"), Editable(), ref->Editable());
    return out;
}

// ---- TqnvStretcheable

const ClassInfo &TqnvStretcheable::staticClassInfo()
{
    using T = TqnvStretcheable;
    static const ClassInfo info = makeClassInfo<T, TqnvView>(
        "TqnvStretcheable",
        [](PropertyTable<T> &t) {
            t.boolean("CanShrink", &T::CanShrink, &T::SetCanShrink, false)
                .enumeration("StretchMode", "TqnvStretchMode", {"smDontStretch", "smActualHeight", "smMaxHeight", "smPartMaxHeight"},
                             &T::StretchMode, &T::SetStretchMode, smDontStretch);
        },
        false);
    return info;
}

const ClassInfo &TqnvStretcheable::classInfo() const { return staticClassInfo(); }

void TqnvStretcheable::setParting(double Parting::*Field, double Value)
{
    // Once the part is made, each value is stored, so a saved height can go back to 0. Before
    // that, 0.0 makes nothing, while -0.0 equals it as a number but has other bits and is
    // therefore kept.
    if (parting_.made() || std::bit_cast<uint64_t>(Value) != std::bit_cast<uint64_t>(parting_.read().*Field))
        parting_.get()->*Field = Value;
}

} // namespace tarmin::report
