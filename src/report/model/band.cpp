/*
 * Publishes the properties of the report's bands and holds the behaviour they share: kinds, child
 * links, fill, hit test and design drawing. For a band kind, bandClass hands describeBand to the
 * property list, which publishes the properties chosen by bits and then those special to the
 * class. On a dot matrix page the setters for left, top and height round to character cells.
 * CreateFillMemo turns fill and frame into a child object, which DisposeFillMemo or the destructor
 * removes. A subreport and its page point at each other, and the subreport's destructor clears the
 * page's side.
 */
#include "report/model/band.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/base/resources.h"
#include "report/model/diffattrs.h"
#include "report/model/dmp.h"
#include "report/model/reportcontext.h"

#include <algorithm>

namespace tarmin::report {

namespace {

constexpr Color kDesignOutline = 0x808080;

// Only the direct parent is looked at, so a band that has no parent yet, or lies on something
// other than the page, keeps the exact values it is given.
bool onDotMatrixPage(const TqnvComponent *band)
{
    return band->Parent() && band->Parent()->className() == QLatin1String("TqnvDMPPage");
}

// Halves go to the even cell: with a cell of 4, the value 10 is 2.5 cells and becomes 8, while 14
// is 3.5 cells and becomes 16.
double snap(double value, double cell) { return roundHalfEven(value / cell) * cell; }

// ---- publishing

template <class T>
void publishEveryBand(PropertyTable<T> &t)
{
    // Properties are bound to the ordinary getters and setters, so a value set by name passes the
    // same checks as a call in code, such as the range check in SetFillType. The font is stored
    // only for a band that does not take its parent's.
    t.boolean("AllowMirrorMode", &TqnvComponent::AllowMirrorMode, &TqnvComponent::SetAllowMirrorMode, false)
        .enumeration("FillType", "TqnvFillType", {"ftBrush", "ftGradient", "ftGlass"}, &TqnvBand::FillType, &TqnvBand::SetFillType)
        .template owned<TqnvCustomFill, TqnvBand>("Fill", "TqnvCustomFill", &TqnvBand::Fill)
        .template owned<TqnvFillGaps, TqnvBand>("FillGap", "TqnvFillGaps", &TqnvBand::FillGap)
        .template owned<TqnvFrame, TqnvBand>("Frame", "TqnvFrame", &TqnvBand::Frame)
        .owned("Font", "TFont", &TqnvComponent::Font, &TqnvComponent::FontValues)
        .storedWhen([](const T *o) { return !o->ParentFont(); })
        .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight)
        .number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
        .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
        .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
        .boolean("ParentFont", &TqnvComponent::ParentFont, &TqnvComponent::SetParentFont, true)
        .set("Restrictions", "TqnvRestrictions",
             {"rfDontModify", "rfDontSize", "rfDontMove", "rfDontDelete", "rfDontEdit", "rfDontEditInPreview", "rfDontCopy"},
             &TqnvComponent::Restrictions, &TqnvComponent::SetRestrictions, 0)
        .boolean("Vertical", &TqnvBand::Vertical, &TqnvBand::SetVertical, false)
        .boolean("Visible", &TqnvComponent::Visible, &TqnvComponent::SetVisible, true)
        .string("OnAfterCalcHeight", &TqnvBand::OnAfterCalcHeight, &TqnvBand::SetOnAfterCalcHeight)
        .string("OnAfterPrint", &TqnvReportComponent::OnAfterPrint, &TqnvReportComponent::SetOnAfterPrint)
        .string("OnBeforePrint", &TqnvReportComponent::OnBeforePrint, &TqnvReportComponent::SetOnBeforePrint);
}

// Properties a band kind may publish, in the order templates carry them.
enum BandProp : unsigned {
    // Each property has its own bit, so a selection can be joined with | and passed as a template
    // argument. The value of a bit has no influence on the order of publishing.
    pAllowSplit = 1u << 0,
    pChild = 1u << 1,
    pKeepChild = 1u << 2,
    pPrintChildIfInvisible = 1u << 3,
    pStartNewPage = 1u << 4,
    pStretched = 1u << 5,
    pShiftEngine = 1u << 6,
    pOutlineText = 1u << 7,
};

template <class T>
void publishBandProps(PropertyTable<T> &t, unsigned props)
{
    // The order of these tests is the order of publishing, so a new property has to be put in its
    // place here: OutlineText has the highest bit and still comes before PrintChildIfInvisible.
    if (props & pAllowSplit)
        t.boolean("AllowSplit", &TqnvBand::AllowSplit, &TqnvBand::SetAllowSplit, false);
    if (props & pChild)
        t.template reference<TqnvChild, TqnvBand>("Child", "TqnvChild", &TqnvBand::Child, &TqnvBand::SetChild);
    if (props & pKeepChild)
        t.boolean("KeepChild", &TqnvBand::KeepChild, &TqnvBand::SetKeepChild, false);
    if (props & pOutlineText)
        t.string("OutlineText", &TqnvBand::OutlineText, &TqnvBand::SetOutlineText);
    if (props & pPrintChildIfInvisible)
        t.boolean("PrintChildIfInvisible", &TqnvBand::PrintChildIfInvisible, &TqnvBand::SetPrintChildIfInvisible, false);
    if (props & pStartNewPage)
        t.boolean("StartNewPage", &TqnvBand::StartNewPage, &TqnvBand::SetStartNewPage, false);
    if (props & pStretched)
        t.boolean("Stretched", &TqnvBand::Stretched, &TqnvBand::SetStretched, false);
    if (props & pShiftEngine)
        t.enumeration("ShiftEngine", "TqnvShiftEngineKind", {"seLinear", "seTree", "seDontShift"}, &TqnvBand::ShiftEngine,
                      &TqnvBand::SetShiftEngine, seTree);
}

// OutlineText is not among them; a kind that wants it adds the bit itself, as TqnvGroupHeader
// does.
constexpr unsigned kUsualBandProps = pAllowSplit | pChild | pKeepChild | pPrintChildIfInvisible | pStartNewPage | pStretched | pShiftEngine;

// The band properties Props selects, then those `more` (the context, or null) adds.
template <class T, unsigned Props>
void describeBand(std::vector<PropInfo> &list, const void *more)
{
    PropertyTable<T> table(list);
    publishBandProps(table, Props);
    // The context was a function pointer of exactly this type before bandClass turned it into a
    // plain pointer, and it may be called only after a cast back to the same type. T must
    // therefore be the same in both templates. Null means that the class adds nothing of its own.
    if (more)
        reinterpret_cast<void (*)(PropertyTable<T> &)>(const_cast<void *>(more))(table);
}

template <class T, class A, unsigned Props>
ClassInfo bandClass(const char *name, void (*more)(PropertyTable<T> &) = nullptr)
{
    // No publisher is passed here, because describeBand takes that part, with `more` as its
    // context. As `more` is a bare function pointer, a lambda given for it must not capture
    // anything.
    ClassInfo c = makeClassInfo<T, A>(name, nullptr);
    c.properties.makeLater(&describeBand<T, Props>, reinterpret_cast<const void *>(more));
    return c;
}

} // namespace

// ---- TqnvFillGaps

const ClassInfo &TqnvFillGaps::staticClassInfo()
{
    using T = TqnvFillGaps;
    // The static is built on the first call and lives until the program ends, so a reference to it
    // can be handed out.
    static const ClassInfo info = makeClassInfo<T, Persistent>("TqnvFillGaps", [](PropertyTable<T> &t) {
        t.integer("Top", &T::Top, &T::SetTop)
            .integer("Left", &T::Left, &T::SetLeft)
            .integer("Bottom", &T::Bottom, &T::SetBottom)
            .integer("Right", &T::Right, &T::SetRight);
    });
    return info;
}

const ClassInfo &TqnvFillGaps::classInfo() const { return staticClassInfo(); }

void TqnvFillGaps::assign(const Persistent *Source)
{
    // A null source or one of another class fails the cast and leaves the gaps as they are,
    // without an error.
    if (auto *s = dynamic_cast<const TqnvFillGaps *>(Source)) {
        FTop = s->FTop;
        FLeft = s->FLeft;
        FBottom = s->FBottom;
        FRight = s->FRight;
    }
}

// ---- TqnvBand

TqnvBand::TqnvBand()
    : FFill(MakeFill(ftBrush))
{
    // The flag is added to the style the base class has set and does not replace it.
    SetComponentStyle(ComponentStyle() | csAcceptsQnvComponents);
}

// The memo is deleted while the band's members still exist, before the base class destructor runs.
TqnvBand::~TqnvBand() { DisposeFillMemo(); }

const ClassInfo &TqnvBand::staticClassInfo()
{
    // The properties common to all bands are registered once, on this base class; the kinds below
    // pass bandClass only what they add.
    static const ClassInfo info =
        makeClassInfo<TqnvBand, TqnvReportComponent>("TqnvBand", [](PropertyTable<TqnvBand> &t) { publishEveryBand(t); }, false);
    return info;
}

const ClassInfo &TqnvBand::classInfo() const { return staticClassInfo(); }

TqnvBandKind TqnvBand::BandKind() const
{
    // An entry's place is its number in TqnvBandKind, so both lists must have the same order.
    static const ClassInfo *const kinds[] = {
        &TqnvReportTitle::staticClassInfo(),  &TqnvReportSummary::staticClassInfo(), &TqnvPageHeader::staticClassInfo(),
        &TqnvPageFooter::staticClassInfo(),   &TqnvHeader::staticClassInfo(),        &TqnvFooter::staticClassInfo(),
        &TqnvMasterData::staticClassInfo(),   &TqnvDetailData::staticClassInfo(),    &TqnvSubdetailData::staticClassInfo(),
        &TqnvDataBand4::staticClassInfo(),    &TqnvDataBand5::staticClassInfo(),     &TqnvDataBand6::staticClassInfo(),
        &TqnvGroupHeader::staticClassInfo(),  &TqnvGroupFooter::staticClassInfo(),   &TqnvChild::staticClassInfo(),
        &TqnvColumnHeader::staticClassInfo(), &TqnvColumnFooter::staticClassInfo(),  &TqnvOverlay::staticClassInfo(),
    };
    // Catches a kind added to only one of the two lists, but not a difference in their order.
    static_assert(std::size(kinds) == size_t(TqnvBandKind::Overlay) + 1);
    int number = 0;
    // A class derived from a listed kind counts as that kind, and the last match wins. A band that
    // fits no entry, such as TqnvNullBand, gets 0, the number of the first entry.
    for (int i = 0; i < int(std::size(kinds)); ++i)
        if (classInfo().inheritsFrom(kinds[i]))
            number = i;
    return TqnvBandKind(number);
}

QString TqnvBand::BandKindName() const
{
    // TqnvMasterData gives MasterData and TqnvDataBand4 gives Data4. Draw looks up the caption
    // under this name, so a renamed class needs a resource to match.
    QString name = className();
    if (name.startsWith(QLatin1String("Tqnv")))
        name.remove(0, 4);
    const qsizetype at = name.indexOf(QLatin1String("Band"));
    if (at >= 0)
        name.remove(at, 4);
    return name;
}

TqnvChild *TqnvBand::Child() const { return dynamic_cast<TqnvChild *>(FChild.get()); }

void TqnvBand::SetChild(TqnvChild *Value)
{
    // Walks down from the new child; meeting this band would close a ring, and a walk like this
    // one would never leave it. If A has the child B, giving B the child A reaches B at the second
    // step and throws, with FChild still unchanged. Null skips the loop and removes the child.
    for (const TqnvBand *b = Value; b; b = b->Child())
        if (b == this)
            throw Exception(GlobalResources().Get(QStringLiteral("clCirRefNotAllow")));
    FChild = Value;
}

void TqnvBand::SetFillType(int Value)
{
    // A number outside the range of fill types becomes a brush instead of raising an error.
    if (Value < ftBrush || Value > ftGlass)
        Value = ftBrush;
    // An unchanged type keeps the present fill with its settings. Another type puts a new object
    // in its place, and the old settings are not carried over.
    if (Value != FFill->FillType())
        FFill = MakeFill(Value);
}

void TqnvBand::SetFill(const TqnvCustomFill *Value)
{
    if (!Value)
        return;
    // The type is set first, so that FFill is already of the source's kind when assign copies the
    // settings.
    SetFillType(Value->FillType());
    FFill->assign(Value);
}

// The value is rounded on its way into the base setter, so what is stored already lies on the
// grid. Left goes by the width of a character cell, top and height by its height.
void TqnvBand::SetLeft(double Value) { TqnvReportComponent::SetLeft(onDotMatrixPage(this) ? snap(Value, kDMPCharWidth) : Value); }

void TqnvBand::SetTop(double Value) { TqnvReportComponent::SetTop(onDotMatrixPage(this) ? snap(Value, kDMPCharHeight) : Value); }

void TqnvBand::SetHeight(double Value)
{
    // With the height rounded too, the lower edge of a band whose top is on the grid falls on the
    // grid as well.
    TqnvReportComponent::SetHeight(onDotMatrixPage(this) ? snap(Value, kDMPCharHeight) : Value);
}

bool TqnvBand::IsContain(double X, double Y) const
{
    // Margins around the band within which a point still counts as a hit. A band without width or
    // height gets 4 on both sides, or there would be hardly anything to click on.
    double left = 0, right = 2, top = 0, bottom = 0;
    if (Width() == 0) {
        left = right = 4;
    } else if (Height() == 0) {
        top = bottom = 4;
    }
    // The header strip lies outside the band's own area, left of a vertical band and above a
    // horizontal one, yet belongs to the hit area. With a strip of 20, a top of 100 and a height
    // of 50, Y hits from 80 to 151. This replaces the margin chosen above for that side.
    if (FVertical)
        left = FBandDesignHeader;
    else
        top = FBandDesignHeader;
    return AbsLeft() - left <= X && X <= AbsLeft() + Width() + right && AbsTop() - top <= Y && Y <= AbsTop() + Height() + bottom + 1;
}

void TqnvBand::CreateFillMemo()
{
    if (IsNullBand())
        return;
    const auto *brush = dynamic_cast<const TqnvBrushFill *>(FFill.get());
    // With a brush like this and no frame lines there is nothing to show, so no memo is made. For
    // a fill that is not a brush the cast gives null, and the memo is made even without a frame.
    const bool nothingToPaint = brush && brush->BackColor() == clNone && brush->ForeColor() == 0 && brush->Style() == bsSolid;
    if (nothingToPaint && FFrame->Typ() == 0)
        return;
    // A later call takes the same memo again and only brings it up to date, so a band does not
    // collect several.
    if (!FFillMemo) {
        auto *memo = new TqnvMemoView;
        memo->create(this);
        memo->SetAlign(baHidden);
        FFillMemo = memo;
    }
    TqnvMemoView *memo = FFillMemo.get();
    memo->SetFill(FFill.get());
    memo->SetFrame(FFrame.get());
    // The position counts from the band's own corner. With a width of 700 and gaps of 10 on the
    // left and 20 on the right, the memo starts at 10 and is 670 wide.
    memo->SetBounds(FFillGap->Left(), FFillGap->Top(), Width() - FFillGap->Left() - FFillGap->Right(),
                    Height() - FFillGap->Top() - FFillGap->Bottom());
    // First among the children, so that it is drawn before every other object.
    std::vector<TqnvComponent *> others;
    // The children are gathered in a separate list first, because SetParent changes the one being
    // walked.
    for (TqnvComponent *c : Objects())
        if (c != memo)
            others.push_back(c);
    // Taking off all the others and adding them again in the same order leaves the memo in front
    // and their order among themselves unchanged.
    for (TqnvComponent *c : others)
        c->SetParent(nullptr);
    for (TqnvComponent *c : others)
        c->SetParent(this);
}

void TqnvBand::DisposeFillMemo()
{
    // Deleting null does nothing, so this may be called when no memo was made. Clearing the
    // pointer lets CreateFillMemo make a new one afterwards.
    delete FFillMemo.get();
    FFillMemo.reset();
}

void TqnvBand::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    // Outside the designer a band paints nothing here; its background then comes from the fill
    // memo.
    if (!IsDesigning())
        return;
    // Each edge is rounded from its absolute position and not from a rounded size, so that bands
    // that touch share an edge. At scale 1 without offset, a top of 10.4 and a height of 10.2 put
    // the lower edge at 20.6, which becomes 21, and the top of the next band falls there too.
    const Rect r{roundToInt(AbsLeft() * ScaleX + OffsetX), roundToInt(AbsTop() * ScaleY + OffsetY),
                 roundToInt((AbsLeft() + Width()) * ScaleX + OffsetX), roundToInt((AbsTop() + Height()) * ScaleY + OffsetY)};
    FFill->Draw(Canvas, r.left, r.top, r.right, r.bottom, ScaleX, ScaleY);
    // Starting from the band's rectangle makes the strip as long as the band; only the two edges
    // across it are moved.
    Rect strip = r;
    if (FVertical) {
        strip.right = r.left;
        strip.left = r.left - roundToInt(FBandDesignHeader * ScaleX);
    } else {
        strip.bottom = r.top;
        strip.top = r.top - roundToInt(FBandDesignHeader * ScaleY);
    }
    if (FBandDesignHeader != 0) {
        Canvas.setBrush({DesignHeaderColor(), report::BrushStyle::Solid});
        Canvas.fillRect(strip);
    }
    Pen pen;
    pen.color = kDesignOutline;
    Canvas.setPen(pen);
    // The clear brush keeps the outline from covering the fill and the strip painted before it.
    // The rectangle takes in both.
    Canvas.setBrush({clWhite, report::BrushStyle::Clear});
    Canvas.rectangle({std::min(r.left, strip.left), std::min(r.top, strip.top), r.right, r.bottom});
    if (FBandDesignHeader != 0) {
        CanvasFont font;
        font.name = QStringLiteral("Tahoma");
        // The scale is left out, so the caption keeps its size at every zoom: 8 points at 96
        // pixels per inch are 10.67, rounded to 11.
        font.height = roundToInt(8.0 * Canvas.ppiY() / 72);
        font.style = fsBold;
        font.orientation = FVertical ? 900 : 0;
        Canvas.setFont(font);
        Canvas.setBkMode(BkMode::Transparent);
        const QString kind = GlobalResources().Get(BandKindName());
        // The caption of a vertical band is turned, so it begins at the lower end of the strip and
        // not at the upper one.
        Canvas.textOut(strip.left + 2, FVertical ? strip.bottom - 2 : strip.top + 1, kind + QLatin1String(": ") + name());
    }
}

// ---- TqnvDataBand

const ClassInfo &TqnvDataBand::staticClassInfo()
{
    using T = TqnvDataBand;
    static const ClassInfo info = [] {
        // The bits in the template are 0 because the shared properties are published inside the
        // lambda, some before and some after the data band's own, which keeps them in their order.
        ClassInfo c = bandClass<T, TqnvBand, 0>("TqnvDataBand", [](PropertyTable<T> &t) {
            publishBandProps(t, pAllowSplit | pChild);
            // DataSet can be set by name but is not stored; a template carries the link as
            // DataSetName.
            t.integer("Columns", &T::Columns, &T::SetColumns, 0)
                .number("ColumnWidth", &T::ColumnWidth, &T::SetColumnWidth)
                .number("ColumnGap", &T::ColumnGap, &T::SetColumnGap)
                .template reference<TqnvComponent, T>("DataSet", "TqnvDataSet", &T::DataSet, &T::SetDataSet)
                .storedWhen([](const T *) { return false; })
                .string("DataSetName", &T::DataSetName, &T::SetDataSetName)
                .boolean("FooterAfterEach", &T::FooterAfterEach, &T::SetFooterAfterEach, false)
                .string("Filter", &T::Filter, &T::SetFilter)
                .boolean("KeepChild", &TqnvBand::KeepChild, &TqnvBand::SetKeepChild, false)
                .boolean("KeepFooter", &T::KeepFooter, &T::SetKeepFooter, false)
                .boolean("KeepHeader", &T::KeepHeader, &T::SetKeepHeader, false)
                .boolean("KeepTogether", &T::KeepTogether, &T::SetKeepTogether, false)
                .string("OutlineText", &TqnvBand::OutlineText, &TqnvBand::SetOutlineText)
                .boolean("PrintChildIfInvisible", &TqnvBand::PrintChildIfInvisible, &TqnvBand::SetPrintChildIfInvisible, false)
                .boolean("PrintIfDetailEmpty", &T::PrintIfDetailEmpty, &T::SetPrintIfDetailEmpty, false)
                .integer("RowCount", &T::RowCount, &T::SetRowCount)
                .boolean("StartNewPage", &TqnvBand::StartNewPage, &TqnvBand::SetStartNewPage, false)
                .boolean("Stretched", &TqnvBand::Stretched, &TqnvBand::SetStretched, false);
            publishBandProps(t, pShiftEngine);
            t.string("OnMasterDetail", &T::OnMasterDetail, &T::SetOnMasterDetail);
        });
        return c;
    }();
    return info;
}

const ClassInfo &TqnvDataBand::classInfo() const { return staticClassInfo(); }

void TqnvDataBand::SetCurColumn(int Value)
{
    // Stepping past the last column wraps to the first: with 3 columns, 4 becomes 1. With FColumns
    // at 0, 1 stays 1.
    if (Value > FColumns)
        Value = 1;
    FCurColumn = Value;
    // FMaxY is cleared only on entering column 1, so its value carries over from one column to the
    // next until the wrap.
    if (Value == 1)
        FMaxY = 0;
    // A width of 100 and a gap of 10 put column 1 at 0 and column 3 at 220. Going through SetLeft
    // keeps the rounding on a dot matrix page.
    SetLeft((FColumnWidth + FColumnGap) * (FCurColumn - 1));
}

// ---- the band classes

#define TQNV_BAND_INFO(Name, Base, Props, ...)                                                                                \
    const ClassInfo &Name::staticClassInfo()                                                                                    \
    {                                                                                                                           \
        static const ClassInfo info = bandClass<Name, Base, (Props)>(#Name __VA_OPT__(, ) __VA_ARGS__);                        \
        return info;                                                                                                            \
    }                                                                                                                           \
    const ClassInfo &Name::classInfo() const { return staticClassInfo(); }

// Each use defines both class info methods of a kind. The published class name is the C++ name
// itself, so renaming a class changes the published name too. The bits select shared band
// properties, and a trailing lambda adds the kind's own.
TQNV_BAND_INFO(TqnvReportTitle, TqnvBand, kUsualBandProps)
TQNV_BAND_INFO(TqnvReportSummary, TqnvBand, kUsualBandProps, [](PropertyTable<TqnvReportSummary> &t) {
    t.boolean("PrintAtBottom", &TqnvReportSummary::PrintAtBottom, &TqnvReportSummary::SetPrintAtBottom, false);
})
TQNV_BAND_INFO(TqnvPageHeader, TqnvBand, pChild | pPrintChildIfInvisible | pStretched | pShiftEngine,
               [](PropertyTable<TqnvPageHeader> &t) {
                   t.boolean("PrintOnFirstPage", &TqnvPageHeader::PrintOnFirstPage, &TqnvPageHeader::SetPrintOnFirstPage, true);
               })
TQNV_BAND_INFO(TqnvPageFooter, TqnvBand, 0, [](PropertyTable<TqnvPageFooter> &t) {
    // With 0 for the bits this kind publishes none of the selectable properties, such as Child or
    // Stretched.
    t.boolean("PrintOnFirstPage", &TqnvPageFooter::PrintOnFirstPage, &TqnvPageFooter::SetPrintOnFirstPage, true)
        .boolean("PrintOnLastPage", &TqnvPageFooter::PrintOnLastPage, &TqnvPageFooter::SetPrintOnLastPage, true)
        .boolean("PrintOnSinglePage", &TqnvPageFooter::PrintOnSinglePage, &TqnvPageFooter::SetPrintOnSinglePage, false);
})
TQNV_BAND_INFO(TqnvHeader, TqnvBand, kUsualBandProps, [](PropertyTable<TqnvHeader> &t) {
    t.boolean("ReprintOnNewPage", &TqnvHeader::ReprintOnNewPage, &TqnvHeader::SetReprintOnNewPage, false);
})
TQNV_BAND_INFO(TqnvFooter, TqnvBand, pAllowSplit | pChild | pKeepChild | pPrintChildIfInvisible | pStretched | pShiftEngine)
TQNV_BAND_INFO(TqnvMasterData, TqnvDataBand, 0)
TQNV_BAND_INFO(TqnvDetailData, TqnvDataBand, 0)
TQNV_BAND_INFO(TqnvSubdetailData, TqnvDataBand, 0)
TQNV_BAND_INFO(TqnvDataBand4, TqnvDataBand, 0)
TQNV_BAND_INFO(TqnvDataBand5, TqnvDataBand, 0)
TQNV_BAND_INFO(TqnvDataBand6, TqnvDataBand, 0)
TQNV_BAND_INFO(TqnvGroupHeader, TqnvBand, kUsualBandProps | pOutlineText, [](PropertyTable<TqnvGroupHeader> &t) {
    using T = TqnvGroupHeader;
    // describeBand publishes the selected bits first, so OutlineText comes before Condition.
    t.string("Condition", &T::Condition, &T::SetCondition)
        .boolean("DrillDown", &T::DrillDown, &T::SetDrillDown, false)
        .boolean("ExpandDrillDown", &T::ExpandDrillDown, &T::SetExpandDrillDown, false)
        .boolean("KeepTogether", &T::KeepTogether, &T::SetKeepTogether, false)
        .boolean("ReprintOnNewPage", &T::ReprintOnNewPage, &T::SetReprintOnNewPage, false)
        .boolean("ResetPageNumbers", &T::ResetPageNumbers, &T::SetResetPageNumbers, false)
        .boolean("ShowFooterIfDrillDown", &T::ShowFooterIfDrillDown, &T::SetShowFooterIfDrillDown, false)
        .boolean("ShowChildIfDrillDown", &T::ShowChildIfDrillDown, &T::SetShowChildIfDrillDown, false)
        .string("DrillName", &T::DrillName, &T::SetDrillName);
})
TQNV_BAND_INFO(TqnvGroupFooter, TqnvBand, pAllowSplit | pChild | pKeepChild | pPrintChildIfInvisible | pStretched | pShiftEngine,
               [](PropertyTable<TqnvGroupFooter> &t) {
                   // Unlike the group header, this kind publishes neither StartNewPage nor
                   // OutlineText.
                   t.boolean("HideIfSingleDataRecord", &TqnvGroupFooter::HideIfSingleDataRecord,
                             &TqnvGroupFooter::SetHideIfSingleDataRecord, false);
               })
TQNV_BAND_INFO(TqnvChild, TqnvBand, kUsualBandProps, [](PropertyTable<TqnvChild> &t) {
    t.integer("ToNRows", &TqnvChild::ToNRows, &TqnvChild::SetToNRows)
        .enumeration("ToNRowsMode", "TqnvToNRowsMode", {"rmCount", "rmAddToCount", "rmTillPageEnds"}, &TqnvChild::ToNRowsMode,
                     &TqnvChild::SetToNRowsMode);
})
TQNV_BAND_INFO(TqnvColumnHeader, TqnvBand, pChild | pStretched | pShiftEngine)
TQNV_BAND_INFO(TqnvColumnFooter, TqnvBand, 0)
TQNV_BAND_INFO(TqnvOverlay, TqnvBand, 0, [](PropertyTable<TqnvOverlay> &t) {
    t.boolean("PrintOnTop", &TqnvOverlay::PrintOnTop, &TqnvOverlay::SetPrintOnTop, false);
})
TQNV_BAND_INFO(TqnvNullBand, TqnvBand, 0)

#undef TQNV_BAND_INFO

QString TqnvGroupHeader::Diff(const TqnvComponent *Reference) const
{
    // The drill name is added whenever the group drills down, without a comparison with Reference,
    // so it is written even where both have the same one.
    QString out = TqnvBand::Diff(Reference);
    if (FDrillDown)
        AddDiffAttr(out, QStringLiteral("DrillName"), FDrillName);
    return out;
}

// ---- TqnvSubreport

namespace {
constexpr Color kSubreportColor = 0xC0C0C0;
constexpr int kSubreportFontSize = 8;
} // namespace

TqnvSubreport::TqnvSubreport()
{
    // Only this one flag is taken away; the rest of the inherited style stays.
    SetComponentStyle(ComponentStyle() & ~csPreviewVisible);
    Frame()->SetTyp(ftLeft | ftRight | ftTop | ftBottom);
    // Draw reads this font again for the name it writes into the box.
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(kSubreportFontSize);
    SetColor(kSubreportColor);
}

TqnvSubreport::~TqnvSubreport()
{
    // The page may have been given to another subreport since, so its link is cleared only if it
    // still points here. Without this, a page that outlives the subreport would keep a pointer to
    // a deleted object. A missing page, or one that is no host, fails the cast and needs nothing.
    if (auto *host = dynamic_cast<IqnvSubreportHost *>(FPage.get()))
        if (host->SubReport() == this)
            host->SetSubReport(nullptr);
}

const ClassInfo &TqnvSubreport::staticClassInfo()
{
    using T = TqnvSubreport;
    static const ClassInfo info = makeClassInfo<T, TqnvView>("TqnvSubreport", [](PropertyTable<T> &t) {
        t.template reference<TqnvComponent, T>("Page", "TqnvReportPage", &T::Page, &T::SetPage)
            .boolean("PrintOnParent", &T::PrintOnParent, &T::SetPrintOnParent, false);
    });
    return info;
}

const ClassInfo &TqnvSubreport::classInfo() const { return staticClassInfo(); }

void TqnvSubreport::SetPage(TqnvComponent *Value)
{
    FPage = Value;
    // A page that is a host learns which subreport uses it; another component is kept as the page
    // without being told.
    if (auto *host = dynamic_cast<IqnvSubreportHost *>(Value))
        host->SetSubReport(this);
}

void TqnvSubreport::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    // The base class paints first, so that the name lies on top of the box.
    TqnvView::Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    CanvasFont font;
    const TqnvFont &own = FontValues();
    font.name = own.Name();
    // The sign is turned and the zoom applied, so a font height of -11 at scale 2 gives 22. The
    // name grows with the box, unlike the caption of a band.
    font.height = roundToInt(-own.Height() * ScaleY);
    font.style = own.Style();
    font.color = own.Color();
    Canvas.setFont(font);
    Canvas.setBkMode(BkMode::Transparent);
    Canvas.textOut(drawn_->FX + 2, drawn_->FY + 2, name());
}

} // namespace tarmin::report
