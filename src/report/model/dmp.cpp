/*
 * Fits report objects to the character grid of a dot-matrix printer. Memos and commands round
 * their positions to whole cells, lines run through cell middles, and the page cuts its paper to
 * whole cells. Style flags are kept in FontStyle and turned into a fixed font where the class has
 * use for one. A page's new style reaches the objects whose ParentFont is set: the page calls
 * their SetParentFont(true), and memos and lines then climb their parents to the page and copy its
 * style. Command objects turn their text into characters.
 */
#include "report/model/dmp.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "common/strtoint.h"

#include <cmath>

namespace tarmin::report {

namespace {

constexpr const char *kCourierNew = "Courier New";
constexpr int kDMPFontSize = 12;
// Values already on the grid come back from a file as n x cell with the last bit off; cutting
// them to whole cells must not move them one cell down at every load.
constexpr double kCellTolerance = 1e-9;

// Nearest whole cell, ties going to the even one: with a cell of 10, 14 gives 10, 15 gives 20 and
// 25 also gives 20.
double roundCells(double value, double cell) { return roundHalfEven(value / cell) * cell; }

double truncCells(double value, double cell)
{
    // Cuts toward zero, with the tolerance pushing away from zero on either side. With a cell of
    // 10, 29.9 gives 20 and -15 gives -10, but 29.99999999999 counts as three cells and gives 30.
    const double cells = value / cell;
    return std::trunc(cells + (cells < 0 ? -kCellTolerance : kCellTolerance)) * cell;
}

// The nearest such page above the component, or null while it stands on none; callers then keep
// the style they have.
TqnvDMPPage *dmpPageOf(const TqnvComponent *Component)
{
    for (TqnvComponent *p = Component->Parent(); p; p = p->Parent())
        if (auto *page = dynamic_cast<TqnvDMPPage *>(p))
            return page;
    return nullptr;
}

int fontStyleOf(int DMPStyle)
{
    // Only bold, italic and underline pass into the font. The other flags, such as fsxWide, stay
    // in FontStyle alone: fsxBold with fsxWide gives just fsBold.
    int style = 0;
    if (DMPStyle & fsxBold)
        style |= fsBold;
    if (DMPStyle & fsxItalic)
        style |= fsItalic;
    if (DMPStyle & fsxUnderline)
        style |= fsUnderline;
    return style;
}

// The font of a character printer, set without telling the owner: a font change would clear
// its ParentFont.
void resetFont(TqnvFont *Font, int DMPStyle)
{
    // The previous receiver is remembered and put back at the end, so later changes to the font
    // are reported as before.
    TqnvComponent *const notified = Font->Notified();
    Font->SetNotified(nullptr);
    Font->SetName(QLatin1String(kCourierNew));
    Font->SetSize(kDMPFontSize);
    Font->SetStyle(fontStyleOf(DMPStyle));
    Font->SetNotified(notified);
}

// Objects write their style only while it is their own, not the page's.
template <class T>
void publishFontStyle(PropertyTable<T> &t, bool OwnStyleOnly)
{
    t.set("FontStyle", "TqnvDMPFontStyles",
          {"fsxBold", "fsxItalic", "fsxUnderline", "fsxSuperScript", "fsxSubScript", "fsxCondensed", "fsxWide", "fsx12cpi", "fsx15cpi"},
          &T::FontStyle, &T::SetFontStyle, 0);
    if (OwnStyleOnly)
        t.storedWhen([](const T *o) { return !o->ParentFont(); });
}

} // namespace

// ---- memo

TqnvDMPMemoView::TqnvDMPMemoView() { ResetFontOptions(); }

const ClassInfo &TqnvDMPMemoView::staticClassInfo()
{
    using T = TqnvDMPMemoView;
    static const ClassInfo info = makeClassInfo<T, TqnvCustomMemoView>("TqnvDMPMemoView", [](PropertyTable<T> &t) {
        t.boolean("AutoWidth", &T::AutoWidth, &T::SetAutoWidth, false)
            .boolean("AllowExpressions", &T::AllowExpressions, &T::SetAllowExpressions, true);
        PublishViewData(t);
        t.template owned<TqnvFormat, T>("DisplayFormat", "TqnvFormat", &T::DisplayFormat)
            .storedWhen([](const T *o) { return o->FormatCount() == 1; })
            .string("ExpressionDelimiters", &T::ExpressionDelimiters, &T::SetExpressionDelimiters)
            .storedWhen([](const T *o) { return o->ExpressionDelimiters() != QLatin1String("[,]"); })
            .template reference<TqnvCustomMemoView, T>("FlowTo", "TqnvCustomMemoView", &T::FlowTo, &T::SetFlowTo);
        publishFontStyle(t, true);
        t.enumeration("HAlign", "TqnvHAlign", {"haLeft", "haRight", "haCenter", "haBlock"}, &T::HAlign, &T::SetHAlign, haLeft)
            .boolean("HideZeros", &T::HideZeros, &T::SetHideZeros, false)
            .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
            .boolean("RTLReading", &T::RTLReading, &T::SetRTLReading, false)
            .boolean("SuppressRepeated", &T::SuppressRepeated, &T::SetSuppressRepeated, false)
            .boolean("WordWrap", &T::WordWrap, &T::SetWordWrap, true)
            .boolean("TruncOutboundText", &T::TruncOutboundText, &T::SetTruncOutboundText, false)
            .enumeration("VAlign", "TqnvVAlign", {"vaTop", "vaBottom", "vaCenter"}, &T::VAlign, &T::SetVAlign, vaTop);
    });
    return info;
}

const ClassInfo &TqnvDMPMemoView::classInfo() const { return staticClassInfo(); }

void TqnvDMPMemoView::SetLeft(double Value)
{
    // A right-aligned memo is cut rather than rounded, so that it does not move further right:
    // with a cell of 10, 27 becomes 20, otherwise 30.
    TqnvCustomMemoView::SetLeft(Align() == baRight ? truncCells(Value, kDMPCharWidth) : roundCells(Value, kDMPCharWidth));
}

void TqnvDMPMemoView::SetTop(double Value) { TqnvCustomMemoView::SetTop(roundCells(Value, kDMPCharHeight)); }

void TqnvDMPMemoView::SetWidth(double Value) { TqnvCustomMemoView::SetWidth(roundCells(Value, kDMPCharWidth)); }

void TqnvDMPMemoView::SetHeight(double Value) { TqnvCustomMemoView::SetHeight(roundCells(Value, kDMPCharHeight)); }

void TqnvDMPMemoView::SetBoundsDirect(double ALeft, double ATop, double AWidth, double AHeight)
{
    // Calls the base setters by name to pass by the rounding of this class, so the bounds need not
    // lie on the grid.
    TqnvCustomMemoView::SetLeft(ALeft);
    TqnvCustomMemoView::SetTop(ATop);
    TqnvCustomMemoView::SetWidth(AWidth);
    TqnvCustomMemoView::SetHeight(AHeight);
}

void TqnvDMPMemoView::ResetFontOptions()
{
    // Overwrites font name, size, spacing and gaps set earlier; of the look only FFontStyle
    // survives. FFontStyle must therefore hold the new style before this runs.
    resetFont(Font(), FFontStyle);
    SetCharSpacing(0);
    SetLineSpacing(1);
    SetGapX(0);
    SetGapY(0);
}

void TqnvDMPMemoView::SetFontStyle(int Value)
{
    FFontStyle = Value;
    ResetFontOptions();
    // A style set on the memo itself stops following the page. Setting ParentFont to true again
    // brings the page's style back.
    TqnvCustomMemoView::SetParentFont(false);
}

void TqnvDMPMemoView::SetParentFont(bool Value)
{
    // True also serves as a refresh: the page calls this on objects whose ParentFont is already
    // true, so an early return for an unchanged value would keep them on the old style.
    TqnvCustomMemoView::SetParentFont(Value);
    if (!Value)
        return;
    if (const TqnvDMPPage *page = dmpPageOf(this)) {
        FFontStyle = page->FontStyle();
        ResetFontOptions();
    }
}

void TqnvDMPMemoView::DrawFrameAndEditors()
{
    Drawing &drawn = Drawn();
    // Frames run between the cells, half a cell outside the text.
    const int x = drawn.FX, y = drawn.FY, x1 = drawn.FX1, y1 = drawn.FY1;
    const double l = AbsLeft(), t = AbsTop();
    // With a cell width of 10, scale 1 and no offset, a memo at 20 that is 30 wide gets a frame
    // from 15 to 55.
    drawn.FX = roundToInt((l - kDMPCharWidth / 2) * drawn.FScaleX + drawn.FOffsetX);
    drawn.FY = roundToInt((t - kDMPCharHeight / 2) * drawn.FScaleY + drawn.FOffsetY);
    drawn.FX1 = roundToInt((l + Width() + kDMPCharWidth / 2) * drawn.FScaleX + drawn.FOffsetX);
    drawn.FY1 = roundToInt((t + Height() + kDMPCharHeight / 2) * drawn.FScaleY + drawn.FOffsetY);
    TqnvCustomMemoView::DrawFrameAndEditors();
    // The rectangle of the memo proper comes back, so drawing after the frame does not work with
    // the widened one.
    drawn.FX = x;
    drawn.FY = y;
    drawn.FX1 = x1;
    drawn.FY1 = y1;
}

// Rounded as SetHeight rounds, so a height taken from here is stored unchanged.
double TqnvDMPMemoView::CalcHeight() { return roundCells(TqnvCustomMemoView::CalcHeight(), kDMPCharHeight); }

double TqnvDMPMemoView::CalcWidth() { return roundCells(TqnvCustomMemoView::CalcWidth(), kDMPCharWidth); }

QString TqnvDMPMemoView::GetoutBoundText() const
{
    // Rows and columns that the memo's size holds. Negative sizes count as 0, since QString::left
    // with a negative length would return the whole line.
    const qsizetype lineCount = std::max<qsizetype>(0, roundToInt(Height() / kDMPCharHeight));
    const qsizetype charCount = std::max<qsizetype>(0, roundToInt(Width() / kDMPCharWidth));
    const QStringList lines = Lines();
    QString text;
    // Lines past the last row are dropped and longer ones cut: a memo 3 rows high and 10 columns
    // wide yields at most three lines of 10 characters, each ended by CR LF.
    for (qsizetype i = 0; i < std::min(lineCount, lines.size()); ++i)
        text += lines.at(i).left(charCount) + QLatin1String("\r\n");
    return text;
}

// ---- line

const ClassInfo &TqnvDMPLineView::staticClassInfo()
{
    using T = TqnvDMPLineView;
    static const ClassInfo info = makeClassInfo<T, TqnvCustomLineView>("TqnvDMPLineView", [](PropertyTable<T> &t) {
        t.template owned<TqnvFrame, TqnvView>("Frame", "TqnvFrame", &TqnvView::Frame, &TqnvView::FrameValues);
        publishFontStyle(t, true);
        t.boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true);
    });
    return info;
}

const ClassInfo &TqnvDMPLineView::classInfo() const { return staticClassInfo(); }

void TqnvDMPLineView::SetLeft(double Value)
{
    // Lines run through the middle of the cells.
    double left;
    // With a cell of 10, 23 gives 25, the middle of its cell, and -23 gives -25, its mirror image.
    // Right-aligned, 23 is rounded to the edge at 20 and goes half a cell back, to 15.
    if (Align() == baRight)
        left = roundCells(Value, kDMPCharWidth) - kDMPCharWidth / 2;
    else if (Value < 0)
        left = truncCells(Value, kDMPCharWidth) - kDMPCharWidth / 2;
    else
        left = truncCells(Value, kDMPCharWidth) + kDMPCharWidth / 2;
    TqnvCustomLineView::SetLeft(left);
}

// Cutting before adding the half keeps a line in the row it was put in: with a cell height of 10,
// both 21 and 29 give 25.
void TqnvDMPLineView::SetTop(double Value) { TqnvCustomLineView::SetTop(truncCells(Value, kDMPCharHeight) + kDMPCharHeight / 2); }

void TqnvDMPLineView::SetWidth(double Value)
{
    // A line as wide as its parent is cut so that it does not grow past the given width: with a
    // cell of 10, 27 gives 20, and 30 for other alignments.
    TqnvCustomLineView::SetWidth(Align() == baWidth ? truncCells(Value, kDMPCharWidth) : roundCells(Value, kDMPCharWidth));
}

void TqnvDMPLineView::SetFontStyle(int Value)
{
    // Unlike the memo, a line only keeps the flags and sets up no font.
    FFontStyle = Value;
    TqnvCustomLineView::SetParentFont(false);
}

void TqnvDMPLineView::SetParentFont(bool Value)
{
    // As with the memo, a repeated true must still fetch the page's style.
    TqnvCustomLineView::SetParentFont(Value);
    if (!Value)
        return;
    if (const TqnvDMPPage *page = dmpPageOf(this))
        FFontStyle = page->FontStyle();
}

// ---- command

const ClassInfo &TqnvDMPCommand::staticClassInfo()
{
    using T = TqnvDMPCommand;
    static const ClassInfo info = makeClassInfo<T, TqnvView>(
        "TqnvDMPCommand", [](PropertyTable<T> &t) { t.string("Command", &T::Command, &T::SetCommand); });
    return info;
}

const ClassInfo &TqnvDMPCommand::classInfo() const { return staticClassInfo(); }

void TqnvDMPCommand::SetLeft(double Value) { TqnvView::SetLeft(roundCells(Value, kDMPCharWidth)); }

void TqnvDMPCommand::SetTop(double Value) { TqnvView::SetTop(roundCells(Value, kDMPCharHeight)); }

QString TqnvDMPCommand::ToChr() const
{
    const auto code = [](const QString &text) {
        const std::optional<int32_t> value = strToInt(text);
        // Text that is no integer raises an error, so a half-converted command is never returned.
        if (!value)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(text), QStringLiteral("EConvertError"));
        return QChar(char16_t(*value));
    };
    QString result;
    // Two notations: "#27#64" lists the codes one by one, while "1B40" is read in pairs as $1B and
    // $40. Both give the characters 27 and 64.
    if (FCommand.startsWith(QLatin1Char('#'))) {
        const QStringList codes = FCommand.mid(1).split(QLatin1Char('#'));
        for (const QString &c : codes)
            result += code(c);
        return result;
    }
    // Takes full pairs only: a single character left at the end is not used, and an empty command
    // gives an empty text.
    for (qsizetype i = 0; i + 1 < FCommand.size(); i += 2) {
        result += code(QLatin1Char('$') + FCommand.mid(i, 2));
    }
    return result;
}

// ---- page

TqnvDMPPage::TqnvDMPPage() { ResetFontOptions(); }

const ClassInfo &TqnvDMPPage::staticClassInfo()
{
    using T = TqnvDMPPage;
    static const ClassInfo info = makeClassInfo<T, TqnvReportPage>("TqnvDMPPage", [](PropertyTable<T> &t) {
        publishFontStyle(t, false);
    });
    return info;
}

const ClassInfo &TqnvDMPPage::classInfo() const { return staticClassInfo(); }

void TqnvDMPPage::ResetFontOptions() { resetFont(Font(), FFontStyle); }

void TqnvDMPPage::SetFontStyle(int Value)
{
    FFontStyle = Value;
    ResetFontOptions();
    // Setting ParentFont to true again makes each following object fetch the new style, so
    // FFontStyle must be set before this loop. Objects with a style of their own are left alone.
    for (TqnvComponent *c : AllObjects())
        if (c->ParentFont())
            c->SetParentFont(true);
}

void TqnvDMPPage::snapPaper()
{
    if (FSettingDefaults)
        return;
    // Converts millimetres to units, rounds to whole cells and converts back. The paper setters
    // would call this method again without end, so the dimensions are stored directly.
    StorePaperDimensions(roundCells(PaperWidth() * kUnitsPerMm, kDMPCharWidth) / kUnitsPerMm,
                         roundCells(PaperHeight() * kUnitsPerMm, kDMPCharHeight) / kUnitsPerMm);
}

void TqnvDMPPage::SetPaperWidth(double Value)
{
    // The base setter runs first, as the rounding reads the stored size back; both dimensions are
    // rounded, not just the one set.
    TqnvReportPage::SetPaperWidth(Value);
    snapPaper();
}

void TqnvDMPPage::SetPaperHeight(double Value)
{
    TqnvReportPage::SetPaperHeight(Value);
    snapPaper();
}

void TqnvDMPPage::SetPaperSize(int Value)
{
    TqnvReportPage::SetPaperSize(Value);
    snapPaper();
}

void TqnvDMPPage::SetDefaults()
{
    // The defaults cut the paper down to whole cells; the setters' rounding must not run first.
    FSettingDefaults = true;
    // The base defaults may go through the overridden paper setters, and the flag makes snapPaper
    // do nothing meanwhile.
    TqnvReportPage::SetDefaults();
    FSettingDefaults = false;
    // Margins of exactly one cell on each side keep the printable area on the grid.
    SetLeftMargin(kDMPCharWidth / kUnitsPerMm);
    SetRightMargin(kDMPCharWidth / kUnitsPerMm);
    SetTopMargin(kDMPCharHeight / kUnitsPerMm);
    SetBottomMargin(kDMPCharHeight / kUnitsPerMm);
    // Cut, not rounded, so the page does not outgrow the sheet: paper 20.6 cells wide becomes 20
    // cells, where snapPaper would make it 21.
    StorePaperDimensions(truncCells(PaperWidth() * kUnitsPerMm, kDMPCharWidth) / kUnitsPerMm,
                         truncCells(PaperHeight() * kUnitsPerMm, kDMPCharHeight) / kUnitsPerMm);
}

} // namespace tarmin::report
