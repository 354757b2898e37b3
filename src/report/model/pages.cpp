/*
 * Keeps the geometry of printable pages and ties dialog pages to their windows. A report page
 * holds paper and margins in millimetres and derives its size in report units from the paper;
 * AlignChildren borrows that size for the printable area while it lays out the bands, then
 * restores it. A dialog page holds units, pushes them to its window as pixels once SetForm has
 * supplied one, and reads them back on activation. Window events go the other way, through the
 * page to the report's scripts, after which the controls are given their values again.
 */
#include "report/model/pages.h"

#include "common/floatformat.h"
#include "common/rounding.h"
#include "report/base/papersizes.h"
#include "report/model/printerchoice.h"
#include "report/model/report.h"
#include "report/model/reportcontext.h"
#include "report/model/reportrunner.h"

#include <algorithm>
#include <utility>

namespace tarmin::report {

namespace {

constexpr double kDefaultMargin = 10;
constexpr double kDataPageSide = 1000;
constexpr int kDialogFontSize = 8;

// Paper sizes keep 8 decimals, so that a size read back from a template compares equal.
double paperRound(double mm) { return roundHalfEven(mm * 100000000.0) / 100000000.0; }

// Bands that span the page whatever its columns.
bool spansColumns(const TqnvBand *band)
{
    // The casts accept descendants too. A band class that is not covered here is narrowed to one
    // column by AlignChildren when the page has several, so a new full-width kind has to be added
    // to this test.
    return band->IsNullBand() || dynamic_cast<const TqnvReportSummary *>(band) || dynamic_cast<const TqnvPageHeader *>(band)
           || dynamic_cast<const TqnvPageFooter *>(band) || dynamic_cast<const TqnvReportTitle *>(band)
           || dynamic_cast<const TqnvOverlay *>(band);
}

} // namespace

// ---- TqnvReportPage

TqnvReportPage::TqnvReportPage() : FColumnPositions(std::make_unique<StringList>()), FBackPicture(std::make_unique<TqnvPictureView>())
{
    // Without a kept aspect ratio the picture can fill the whole printable area when stretched.
    // The transparent colour is the page's own, and it has to match the default given for Color in
    // the property table.
    FBackPicture->SetKeepAspectRatio(false);
    FBackPicture->SetColor(clTransparent);
    SetPaperSize(kPaperA4);
}

TqnvReportPage::~TqnvReportPage()
{
    // The subreport holds a pointer back to this page, which must not outlive it. It is cleared
    // only if it still names this page, since the subreport may have been given another one.
    if (TqnvSubreport *s = FSubReport.get())
        if (s->Page() == this)
            s->SetPage(nullptr);
}

const ClassInfo &TqnvReportPage::staticClassInfo()
{
    using T = TqnvReportPage;
    // Orientation before the paper size (its writer swaps), paper and margins before Columns
    // (whose writer computes the column width and positions from them).
    static const ClassInfo info = makeClassInfo<T, TqnvPage>("TqnvReportPage", [](PropertyTable<T> &t) {
        // Example for a landscape A4: Orientation comes first and turns the constructor's 210 x
        // 297 into 297 x 210, then the stored width and height are written as they are. Read last,
        // it would turn them back to portrait and rotate the margins as well. PaperSize follows
        // the width and height because their setters reset the id to custom.
        t.enumeration("Orientation", "TPrinterOrientation", {"poPortrait", "poLandscape"}, &T::Orientation, &T::SetOrientation,
                      poPortrait)
            .number("PaperWidth", &T::PaperWidth, &T::SetPaperWidth)
            .number("PaperHeight", &T::PaperHeight, &T::SetPaperHeight)
            .integer("PaperSize", &T::PaperSize, &T::SetPaperSize)
            .number("LeftMargin", &T::LeftMargin, &T::SetLeftMargin)
            .number("RightMargin", &T::RightMargin, &T::SetRightMargin)
            .number("TopMargin", &T::TopMargin, &T::SetTopMargin)
            .number("BottomMargin", &T::BottomMargin, &T::SetBottomMargin)
            .boolean("MirrorMargins", &T::MirrorMargins, &T::SetMirrorMargins, false)
            .integer("Columns", &T::Columns, &T::SetColumns, 0)
            .number("ColumnWidth", &T::ColumnWidth, &T::SetColumnWidth)
            .template owned<StringList, T>("ColumnPositions", "TStrings", &T::ColumnPositions)
            .integer("Bin", &T::Bin, &T::SetBin, 7)
            .integer("BinOtherPages", &T::BinOtherPages, &T::SetBinOtherPages, 7)
            .template owned<TqnvPictureData, T>("BackPicture", "TPicture", &T::BackPicture)
            .boolean("BackPictureVisible", &T::BackPictureVisible, &T::SetBackPictureVisible, true)
            .boolean("BackPicturePrintable", &T::BackPicturePrintable, &T::SetBackPicturePrintable, true)
            .boolean("BackPictureStretched", &T::BackPictureStretched, &T::SetBackPictureStretched, true)
            .integer("PageCount", &T::PageCount, &T::SetPageCount, 1)
            .integer("Color", &T::Color, &T::SetColor, clTransparent).ofType("TColor")
            .template reference<TqnvComponent, T>("DataSet", "TqnvDataSet", &T::DataSet, &T::SetDataSet)
            .storedWhen([](const T *) { return false; })
            .string("DataSetName", &T::DataSetName, &T::SetDataSetName)
            .enumeration("Duplex", "TqnvDuplexMode", {"dmNone", "dmVertical", "dmHorizontal", "dmSimplex"}, &T::Duplex, &T::SetDuplex,
                         dmNone)
            .template owned<TqnvFrame, T>("Frame", "TqnvFrame", &T::Frame)
            .boolean("EndlessHeight", &T::EndlessHeight, &T::SetEndlessHeight, false)
            .boolean("EndlessWidth", &T::EndlessWidth, &T::SetEndlessWidth, false)
            .boolean("LargeDesignHeight", &T::LargeDesignHeight, &T::SetLargeDesignHeight, false)
            .set("MirrorMode", "TqnvMirrorControlModes",
                 {"mcmRTLBands", "mcmRTLObjects", "mcmRTLAppearance", "mcmRTLContent", "mcmRTLSpecial", "mcmBTTBands",
                  "mcmBTTObjects", "mcmBTTAppearance", "mcmBTTContent", "mcmBTTSpecial", "mcmOnlyAllowed"},
                 &T::MirrorMode, &T::SetMirrorMode)
            .string("OutlineText", &T::OutlineText, &T::SetOutlineText)
            .boolean("PrintIfEmpty", &T::PrintIfEmpty, &T::SetPrintIfEmpty, true)
            .boolean("PrintOnPreviousPage", &T::PrintOnPreviousPage, &T::SetPrintOnPreviousPage, false)
            .boolean("ShowTitleOnPreviousPage", &T::ShowTitleOnPreviousPage, &T::SetShowTitleOnPreviousPage, true)
            .boolean("ResetPageNumbers", &T::ResetPageNumbers, &T::SetResetPageNumbers, false)
            .boolean("TitleBeforeHeader", &T::TitleBeforeHeader, &T::SetTitleBeforeHeader, true)
            .string("OnAfterPrint", &T::OnAfterPrint, &T::SetOnAfterPrint)
            .string("OnBeforePrint", &T::OnBeforePrint, &T::SetOnBeforePrint)
            .string("OnManualBuild", &T::OnManualBuild, &T::SetOnManualBuild);
    });
    return info;
}

const ClassInfo &TqnvReportPage::classInfo() const { return staticClassInfo(); }

void TqnvReportPage::Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
{
    TqnvPictureView *picture = FBackPicture.get();
    // The view's size is set before the visibility test, so it is up to date even when nothing
    // gets painted. Stretched, it covers the paper less the margins; otherwise it takes the
    // graphic's own size.
    if (BackPictureStretched()) {
        picture->SetWidth((FPaperWidth - FLeftMargin - FRightMargin) * kUnitsPerMm);
        picture->SetHeight((FPaperHeight - FTopMargin - FBottomMargin) * kUnitsPerMm);
    } else {
        picture->SetWidth(picture->GraphicWidth());
        picture->SetHeight(picture->GraphicHeight());
    }
    if (!BackPictureVisible() || (Canvas.isPrinter() && !BackPicturePrintable()))
        return;
    // The offsets are already in device pixels, so the margins are scaled before they are added:
    // 10 mm is 37.7953 units, or about 75.6 pixels at a scale of 2.
    picture->Draw(Canvas, ScaleX, ScaleY, OffsetX + ScaleX * FLeftMargin * kUnitsPerMm, OffsetY + ScaleY * FTopMargin * kUnitsPerMm);
}

void TqnvReportPage::updateDimensions()
{
    // The page size is in whole units: A4 portrait, 210 x 297 mm, comes to 793.70 x 1122.52 and is
    // kept as 794 x 1123. Code that writes the paper fields directly has to call this afterwards.
    SetWidth(roundToInt(FPaperWidth * kUnitsPerMm));
    SetHeight(roundToInt(FPaperHeight * kUnitsPerMm));
}

void TqnvReportPage::SetPaperWidth(double Value)
{
    FPaperWidth = paperRound(Value);
    // A side set by hand no longer vouches for a named paper, so the id falls back to custom. To
    // keep an id together with given sizes, set the id last, as SetSizeAndDimensions does.
    FPaperSize = kPaperCustom;
    updateDimensions();
}

void TqnvReportPage::SetPaperHeight(double Value)
{
    FPaperHeight = paperRound(Value);
    FPaperSize = kPaperCustom;
    updateDimensions();
}

void TqnvReportPage::SetPaperSize(int Value)
{
    // The id is kept even when the lookup does not know it; the sizes then stay as they were. The
    // same goes for custom ids, which return before the lookup.
    FPaperSize = Value;
    if (Value >= kPaperCustom)
        return;
    double w = FPaperWidth, h = FPaperHeight;
    if (LookupPaperDimensions(Value, w, h)) {
        // The lookup's sizes are for portrait, so a landscape page exchanges them: A4 becomes 297
        // wide and 210 high.
        if (FOrientation == poLandscape)
            std::swap(w, h);
        FPaperWidth = w;
        FPaperHeight = h;
    }
    updateDimensions();
}

void TqnvReportPage::SetSizeAndDimensions(int Size, double Width, double Height)
{
    FPaperWidth = paperRound(Width);
    FPaperHeight = paperRound(Height);
    // For an id the lookup knows, its sizes replace the ones just stored; for a custom id the
    // given sizes stand. That path returns early from SetPaperSize, hence the updateDimensions
    // call below.
    SetPaperSize(Size);
    updateDimensions();
}

void TqnvReportPage::StorePaperDimensions(double Width, double Height)
{
    FPaperWidth = Width;
    FPaperHeight = Height;
    updateDimensions();
}

// The paper comes from the selected printer; without a printer layer, A4 portrait.
void TqnvReportPage::SetDefaults()
{
    FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = kDefaultMargin;
    int paper = kPaperA4;
    double width = 0, height = 0;
    int orientation = poPortrait;
    const PrinterChoice *printer = ReportEnvironment::current().printerChoice();
    if (!printer || !printer->DefaultPaper(paper, width, height, orientation))
        LookupPaperDimensions(paper, width, height);
    FPaperWidth = width;
    FPaperHeight = height;
    // The field is written directly because SetOrientation would swap the paper sides and rotate
    // the margins just set. Anything but landscape counts as portrait. SetPaperSize then replaces
    // the sides for a known paper id, and keeps the printer's width and height for a custom one.
    FOrientation = orientation == poLandscape ? poLandscape : poPortrait;
    SetPaperSize(paper);
    updateDimensions();
}

void TqnvReportPage::SetOrientation(int Value)
{
    if (Value == FOrientation)
        return;
    // The margins turn with the sheet, so the old values are copied before they are overwritten.
    // Left 1, right 2, top 3, bottom 4 become left 3, right 4, top 2, bottom 1 in landscape; the
    // other branch is the exact reverse and gives back 1, 2, 3, 4.
    const double l = FLeftMargin, r = FRightMargin, t = FTopMargin, b = FBottomMargin;
    if (Value == poLandscape) {
        FLeftMargin = t;
        FRightMargin = b;
        FTopMargin = r;
        FBottomMargin = l;
    } else {
        FLeftMargin = b;
        FRightMargin = t;
        FTopMargin = l;
        FBottomMargin = r;
    }
    FOrientation = Value;
    std::swap(FPaperWidth, FPaperHeight);
    updateDimensions();
}

void TqnvReportPage::SetColumns(int Value)
{
    FColumns = Value;
    // The old positions go in every case, but with no columns the last column width stays stored.
    FColumnPositions->clear();
    if (Value <= 0)
        return;
    // The split uses the paper and margins as they are at this call. With 210 mm of paper and
    // margins of 10, two columns are 95 mm wide and start at 0 and 95, counted from the left
    // margin.
    FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / Value;
    for (int i = 0; i < Value; ++i)
        FColumnPositions->add(floatToStr(i * FColumnWidth));
}

void TqnvReportPage::SetPageCount(int Value)
{
    if (Value > 0)
        FPageCount = Value;
}

TqnvBand *TqnvReportPage::FindBand(const ClassInfo &BandClass) const
{
    for (TqnvComponent *c : Objects())
        // The class first: of a page's objects few are of the kind asked for, and the cast costs more.
        if (c->classInfo().inheritsFrom(&BandClass))
            if (auto *b = dynamic_cast<TqnvBand *>(c))
                return b;
    return nullptr;
}

void TqnvReportPage::SetMarginOffset(int PageIndex)
{
    // Index 0 uses the left margin and index 1 the right one when margins are mirrored. The page's
    // size passes through unchanged.
    const double left = (FMirrorMargins && PageIndex % 2 == 1) ? FRightMargin : FLeftMargin;
    SetBounds(left * kUnitsPerMm, FTopMargin * kUnitsPerMm, Width(), Height());
}

void TqnvReportPage::AlignChildren(bool IgnoreInvisible, int MirrorModes)
{
    // The page shrinks to its printable area for the time of the layout, because the bands are
    // measured against Width() and Height(). On A4 with margins of 10 mm the width is 190 mm, or
    // about 718 units.
    SetWidth((FPaperWidth - FLeftMargin - FRightMargin) * kUnitsPerMm);
    SetHeight((FPaperHeight - FTopMargin - FBottomMargin) * kUnitsPerMm);
    TqnvPage::AlignChildren(IgnoreInvisible, MirrorModes);
    for (TqnvComponent *c : Objects()) {
        auto *band = dynamic_cast<TqnvBand *>(c);
        if (!band)
            continue;
        // A vertical band reaches down to the end of the printable area and keeps its width. Other
        // bands get a width: one column, about 359 units for 95 mm, or whatever remains to the
        // right of their Left.
        if (band->Vertical())
            band->SetHeight(Height() - band->Top());
        else if (FColumns > 1 && !spansColumns(band))
            band->SetWidth(FColumnWidth * kUnitsPerMm);
        else
            band->SetWidth(Width() - band->Left());
        band->ApplyMirrorMode(MirrorModes);
        // The band's children are aligned after the band has its final size, since they are laid
        // out inside it.
        band->AlignChildren(IgnoreInvisible, MirrorModes);
    }
    // Puts the full paper size back; without this the page would stay as small as its printable
    // area.
    updateDimensions();
}

// ---- TqnvDataPage

TqnvDataPage::TqnvDataPage()
{
    SetWidth(kDataPageSide);
    SetHeight(kDataPageSide);
}

const ClassInfo &TqnvDataPage::staticClassInfo()
{
    using T = TqnvDataPage;
    static const ClassInfo info = makeClassInfo<T, TqnvPage>("TqnvDataPage", [](PropertyTable<T> &t) {
        t.number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
            .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
            .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
            .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight);
    });
    return info;
}

const ClassInfo &TqnvDataPage::classInfo() const { return staticClassInfo(); }

// ---- TqnvDialogPage

TqnvDialogPage::TqnvDialogPage()
{
    Font()->SetName(QStringLiteral("Tahoma"));
    Font()->SetSize(kDialogFontSize);
}

TqnvDialogPage::~TqnvDialogPage() = default;

const ClassInfo &TqnvDialogPage::staticClassInfo()
{
    using T = TqnvDialogPage;
    static const ClassInfo info = makeClassInfo<T, TqnvPage>("TqnvDialogPage", [](PropertyTable<T> &t) {
        t.enumeration("BorderStyle", "TFormBorderStyle", {"bsNone", "bsSingle", "bsSizeable", "bsDialog", "bsToolWindow", "bsSizeToolWin"},
                      &T::BorderStyle, &T::SetBorderStyle, bsSizeable)
            .string("Caption", &T::Caption, &T::SetCaption)
            .integer("Color", &T::Color, &T::SetColor, clBtnFace).ofType("TColor")
            .boolean("DoubleBuffered", &T::DoubleBuffered, &T::SetDoubleBuffered)
            .number("Height", &TqnvComponent::Height, &TqnvComponent::SetHeight)
            .number("Left", &TqnvComponent::Left, &TqnvComponent::SetLeft)
            .number("Top", &TqnvComponent::Top, &TqnvComponent::SetTop)
            .number("Width", &TqnvComponent::Width, &TqnvComponent::SetWidth)
            .number("ClientHeight", &T::ClientHeight, &T::SetClientHeight)
            .number("ClientWidth", &T::ClientWidth, &T::SetClientWidth)
            .enumeration("Position", "TPosition",
                         {"poDesigned", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter",
                          "poMainFormCenter", "poOwnerFormCenter"},
                         &T::Position, &T::SetPosition, poScreenCenter)
            .boolean("Scaled", &T::Scaled, &T::SetScaled)
            .enumeration("WindowState", "TWindowState", {"wsNormal", "wsMinimized", "wsMaximized"}, &T::WindowState, &T::SetWindowState,
                         wsNormal);
        // The script event names are public fields with no getter or setter, so their properties
        // are built from member pointers. The pointer is captured by value because the accessors
        // live on in the table after this lambda is gone.
        const auto event = [&t](const char *name, QString T::*field) {
            PropInfo p = typedProperty<T>(name, PropKind::String, "String", [field](T *o) { return QVariant(o->*field); },
                                          [field](T *o, const QVariant &v) { o->*field = v.toString(); });
            t.custom(p);
        };
        event("OnActivate", &T::OnActivate);
        event("OnClick", &T::OnClick);
        event("OnCloseQuery", &T::OnCloseQuery);
        event("OnDeactivate", &T::OnDeactivate);
        event("OnHide", &T::OnHide);
        event("OnKeyDown", &T::OnKeyDown);
        event("OnKeyPress", &T::OnKeyPress);
        event("OnKeyUp", &T::OnKeyUp);
        event("OnShow", &T::OnShow);
        event("OnResize", &T::OnResize);
    });
    return info;
}

const ClassInfo &TqnvDialogPage::classInfo() const { return staticClassInfo(); }

// Units equal pixels at 96 PPI; at 144 PPI the factor is 1.5, so 100 units become 150 pixels.
int TqnvDialogPage::toPixels(double Units) const { return roundToInt(Units * factor()); }

void TqnvDialogPage::SetForm(std::unique_ptr<IqnvDialogForm> Form)
{
    // Takes ownership and destroys the window held before; a null Form just detaches the page. A
    // new window receives all the state the page gathered without one.
    FForm = std::move(Form);
    if (!FForm)
        return;
    FForm->SetCaption(FCaption);
    FForm->SetColor(FColor);
    FForm->SetFont(*Font());
    // The outer bounds go first, because the client size below is the later write and falls back
    // to what these bounds produced wherever the page has no client size, that is, 0.
    pushBounds();
    // The client size a template gives wins over the outer size it also gives.
    const QSize client(FClientWidth > 0 ? toPixels(FClientWidth) : FForm->ClientSize().width(),
                       FClientHeight > 0 ? toPixels(FClientHeight) : FForm->ClientSize().height());
    FForm->SetClientSize(client);
}

void TqnvDialogPage::pushBounds()
{
    // Without a window this does nothing, so the setters work on a page that is still being loaded
    // or built.
    if (FForm)
        FForm->SetBounds(QRect(toPixels(Left()), toPixels(Top()), toPixels(Width()), toPixels(Height())));
}

void TqnvDialogPage::SetLeft(double Value)
{
    TqnvPage::SetLeft(Value);
    pushBounds();
}

void TqnvDialogPage::SetTop(double Value)
{
    TqnvPage::SetTop(Value);
    pushBounds();
}

// While a template loads, a client size already read wins over the outer size.
void TqnvDialogPage::SetWidth(double Value)
{
    if (IsLoading() && FClientWidth != 0)
        return;
    TqnvPage::SetWidth(Value);
    pushBounds();
}

void TqnvDialogPage::SetHeight(double Value)
{
    if (IsLoading() && FClientHeight != 0)
        return;
    TqnvPage::SetHeight(Value);
    pushBounds();
}

// With a window its real client size answers, turned back into units; the stored value serves only
// until then.
double TqnvDialogPage::ClientWidth() const { return FForm ? FForm->ClientSize().width() / factor() : FClientWidth; }

double TqnvDialogPage::ClientHeight() const { return FForm ? FForm->ClientSize().height() / factor() : FClientHeight; }

void TqnvDialogPage::SetClientWidth(double Value)
{
    FClientWidth = Value;
    if (!FForm)
        return;
    FForm->SetClientSize(QSize(toPixels(Value), FForm->ClientSize().height()));
    // The window decides how much its frame adds, so the outer width is read back from it: at 96
    // PPI, a client width of 400 in a window with 16 pixels of frame makes the page 416 wide. The
    // base setter is used because the page's own SetWidth would push the bounds to the window
    // again.
    TqnvPage::SetWidth(FForm->Bounds().width() / factor());
}

void TqnvDialogPage::SetClientHeight(double Value)
{
    FClientHeight = Value;
    if (!FForm)
        return;
    FForm->SetClientSize(QSize(FForm->ClientSize().width(), toPixels(Value)));
    TqnvPage::SetHeight(FForm->Bounds().height() / factor());
}

void TqnvDialogPage::SetCaption(const QString &Value)
{
    FCaption = Value;
    if (FForm)
        FForm->SetCaption(Value);
}

void TqnvDialogPage::SetColor(int Value)
{
    FColor = Value;
    if (FForm)
        FForm->SetColor(Value);
}

void TqnvDialogPage::FontChanged()
{
    TqnvPage::FontChanged();
    if (FForm)
        FForm->SetFont(*Font());
}

int TqnvDialogPage::ShowModal()
{
    // The result is read right after SynchronizeCall, so the lambda must have finished by the time
    // that call returns. The runner's answer replaces a result stored earlier.
    SynchronizeCall([this] {
        const auto &run = CurrentReportRunner().RunDialog;
        FModalResult = run ? run(*this) : kModalOk;
    });
    return FModalResult;
}

bool TqnvDialogPage::ShowsBeforePreparing() const
{
    // Looks at direct children only, so a control nested in some other object does not by itself
    // bring the page up.
    const auto &objects = Objects();
    return Visible() && std::any_of(objects.begin(), objects.end(), [](TqnvComponent *o) { return dynamic_cast<TqnvDialogControl *>(o); });
}

void TqnvDialogPage::Initialize()
{
    SynchronizeCall([this] {
        if (FForm)
            FForm->Initialize(FPosition, FWindowState);
    });
}

void TqnvDialogPage::SetModalResult(int Value)
{
    // The result is stored before the window is asked to close, so code that runs during the close
    // can already read it. A Value of 0 leaves the window alone, and without a window the result
    // simply stays.
    FModalResult = Value;
    if (FForm && Value != 0 && !FForm->CloseModal(Value))
        FModalResult = 0;
}

void TqnvDialogPage::readBoundsBack()
{
    if (!FForm)
        return;
    const QRect r = FForm->Bounds();
    const double f = factor();
    // The base setters store the values without pushing them; the page's own would send each one
    // straight back to the window, rounded anew, while the other sides are still old.
    TqnvPage::SetLeft(r.left() / f);
    TqnvPage::SetTop(r.top() / f);
    TqnvPage::SetWidth(r.width() / f);
    TqnvPage::SetHeight(r.height() / f);
}

// Window events run outside a preparation too (a script's own ShowModal), so they always run.
void TqnvDialogPage::runEvent(const QString &EventName)
{
    if (auto *report = dynamic_cast<TqnvReport *>(Report()))
        report->DoNotifyEvent(this, EventName, true);
    // Runs with or without a report, so the controls are refreshed after each of these window
    // events.
    PushControlValues();
}

void TqnvDialogPage::PushControlValues()
{
    for (TqnvComponent *c : AllObjects())
        if (auto *control = dynamic_cast<TqnvDialogControl *>(c))
            control->PushValues();
}

void TqnvDialogPage::DoActivate()
{
    // The user may have moved or resized the window, so the page takes its real bounds before the
    // script can read them. The page's event runs next, then the handlers of the controls, nested
    // ones included.
    readBoundsBack();
    runEvent(OnActivate);
    for (TqnvComponent *c : AllObjects())
        if (auto *control = dynamic_cast<TqnvDialogControl *>(c); control && control->OnActivate)
            control->OnActivate(control);
    UpdateControlsCoords();
}

void TqnvDialogPage::DoClick() { runEvent(OnClick); }
void TqnvDialogPage::DoDeactivate() { runEvent(OnDeactivate); }
void TqnvDialogPage::DoHide() { runEvent(OnHide); }
void TqnvDialogPage::DoResize() { runEvent(OnResize); }
void TqnvDialogPage::DoShow() { runEvent(OnShow); }

void TqnvDialogPage::runKeyEvent(const QString &EventName, int &Key, int Shift)
{
    auto *report = dynamic_cast<TqnvReport *>(Report());
    if (!report || EventName.isEmpty())
        return;
    // The script receives the sender's handle, the key and the shift state. DoParamEvent works on
    // the list itself, so a changed key is read back from index 1 and reaches the caller through
    // Key. With no report or no event name Key stays as it came and no control values are pushed.
    QVariantList params{QVariant(int(handleOf(this))), Key, Shift};
    report->DoParamEvent(EventName, params, true);
    Key = params.value(1).toInt();
    PushControlValues();
}

void TqnvDialogPage::DoKeyDown(int &Key, int Shift) { runKeyEvent(OnKeyDown, Key, Shift); }
void TqnvDialogPage::DoKeyUp(int &Key, int Shift) { runKeyEvent(OnKeyUp, Key, Shift); }

void TqnvDialogPage::DoKeyPress(QChar &Key)
{
    auto *report = dynamic_cast<TqnvReport *>(Report());
    if (!report || OnKeyPress.isEmpty())
        return;
    QVariantList params{QVariant(int(handleOf(this))), QString(Key)};
    report->DoParamEvent(OnKeyPress, params, true);
    const QString k = params.value(1).toString();
    // An empty string from the script becomes a null character; of a longer one, only the first
    // character counts.
    Key = k.isEmpty() ? QChar() : k.at(0);
    PushControlValues();
}

bool TqnvDialogPage::DoCloseQuery()
{
    auto *report = dynamic_cast<TqnvReport *>(Report());
    if (!report || OnCloseQuery.isEmpty())
        return true;
    // The answer starts as true, so a script that leaves it alone lets the window close, just as a
    // page without this event does. Setting it to false makes the question fail.
    QVariantList params{QVariant(int(handleOf(this))), true};
    report->DoParamEvent(OnCloseQuery, params, true);
    return params.value(1).toBool();
}

void TqnvDialogPage::UpdateDialogPPI(int NewPPI)
{
    // Changes only the conversion factor and tells the page's direct controls. The stored units
    // stay, and the window is not resized here; the next push of bounds uses the new density.
    FCurrentPPI = NewPPI;
    for (TqnvComponent *c : Objects())
        if (auto *control = dynamic_cast<TqnvDialogControl *>(c))
            control->SetCurrentPPI(NewPPI);
}

} // namespace tarmin::report
