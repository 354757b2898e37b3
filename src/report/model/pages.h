#pragma once
// Pages of a report: the printable report page (paper, margins, columns, the bands laid out
// on it), the dialog page (a window shown before preparation; the window itself comes from
// the preview layer through IqnvDialogForm), and the data page that holds data components.
#include "common/stringlist.h"
#include "report/model/options.h"
#include "report/model/band.h"
#include "report/model/pictureview.h"

#include <QRect>
#include <memory>

namespace tarmin::report {

// One millimetre in report units.
constexpr double kUnitsPerMm = 3.77953;

class TqnvReportPage : public TqnvPage, public IqnvSubreportHost {
public:
    TqnvReportPage();
    ~TqnvReportPage() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    bool IsSupportsGuidlines() const override { return true; }

    int Orientation() const { return FOrientation; }
    // Turns the paper and the margins with it.
    void SetOrientation(int Value);
    double PaperWidth() const { return FPaperWidth; }
    virtual void SetPaperWidth(double Value);
    double PaperHeight() const { return FPaperHeight; }
    virtual void SetPaperHeight(double Value);
    int PaperSize() const { return FPaperSize; }
    virtual void SetPaperSize(int Value);
    // Stores the size in mm (rounded to 8 decimals) and then the paper id.
    void SetSizeAndDimensions(int Size, double Width, double Height);
    // Margins of 10 mm and an A4 portrait paper (the virtual printer's defaults).
    virtual void SetDefaults();

    double LeftMargin() const { return FLeftMargin; }
    void SetLeftMargin(double Value) { FLeftMargin = Value; }
    double RightMargin() const { return FRightMargin; }
    void SetRightMargin(double Value) { FRightMargin = Value; }
    double TopMargin() const { return FTopMargin; }
    void SetTopMargin(double Value) { FTopMargin = Value; }
    double BottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(double Value) { FBottomMargin = Value; }
    bool MirrorMargins() const { return FMirrorMargins; }
    void SetMirrorMargins(bool Value) { FMirrorMargins = Value; }
    int Columns() const { return FColumns; }
    // Spreads the printable width over the columns.
    void SetColumns(int Value);
    double ColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(double Value) { FColumnWidth = Value; }
    StringList *ColumnPositions() const { return FColumnPositions.get(); }
    int Bin() const { return FBin; }
    void SetBin(int Value) { FBin = Value; }
    int BinOtherPages() const { return FBinOtherPages; }
    void SetBinOtherPages(int Value) { FBinOtherPages = Value; }
    int PageCount() const { return FPageCount; }
    // Only counts above 0 are taken.
    void SetPageCount(int Value);
    // The page's colour and frame are the background picture's, so one drawing paints all three.
    int Color() const { return FBackPicture->Color(); }
    void SetColor(int Value) { FBackPicture->SetColor(Value); }
    TqnvFrame *Frame() const { return FBackPicture->Frame(); }
    TqnvPictureView *BackPictureView() const { return FBackPicture.get(); }
    TqnvPictureData *BackPicture() const { return FBackPicture->PictureData(); }
    // The background picture over the printable area (stretched) or at its own size, from the
    // top-left margin corner; left out when hidden, and on printers when not printable.
    virtual void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);
    TqnvComponent *DataSet() const { return FDataSet.Get(); }
    void SetDataSet(TqnvComponent *Value) { FDataSet.Set(this, Value); }
    QString DataSetName() const { return FDataSet.Name(this); }
    void SetDataSetName(const QString &Value) { FDataSet.SetName(this, Value); }
    int Duplex() const { return FDuplex; }
    void SetDuplex(int Value) { FDuplex = Value; }
    int MirrorMode() const { return FMirrorMode; }
    void SetMirrorMode(int Value) { FMirrorMode = Value; }
    QString OutlineText() const { return FOutlineText; }
    void SetOutlineText(const QString &Value) { FOutlineText = Value; }
    QString OnAfterPrint() const { return FOnAfterPrint; }
    void SetOnAfterPrint(const QString &Value) { FOnAfterPrint = Value; }
    QString OnBeforePrint() const { return FOnBeforePrint; }
    void SetOnBeforePrint(const QString &Value) { FOnBeforePrint = Value; }
    QString OnManualBuild() const { return FOnManualBuild; }
    void SetOnManualBuild(const QString &Value) { FOnManualBuild = Value; }

#define TQNV_PAGE_FLAG(Name, Initial)                                                                                         \
public:                                                                                                                         \
    bool Name() const { return F##Name; }                                                                                     \
    void Set##Name(bool Value) { F##Name = Value; }                                                                           \
                                                                                                                                \
private:                                                                                                                        \
    bool F##Name = Initial;
    TQNV_PAGE_FLAG(BackPictureVisible, true)
    TQNV_PAGE_FLAG(BackPicturePrintable, true)
    TQNV_PAGE_FLAG(BackPictureStretched, true)
    TQNV_PAGE_FLAG(EndlessHeight, false)
    TQNV_PAGE_FLAG(EndlessWidth, false)
    TQNV_PAGE_FLAG(LargeDesignHeight, false)
    TQNV_PAGE_FLAG(PrintIfEmpty, true)
    TQNV_PAGE_FLAG(PrintOnPreviousPage, false)
    TQNV_PAGE_FLAG(ShowTitleOnPreviousPage, true)
    TQNV_PAGE_FLAG(ResetPageNumbers, false)
    TQNV_PAGE_FLAG(TitleBeforeHeader, true)
#undef TQNV_PAGE_FLAG

public:
    // The subreport that shows this page inside another page.
    TqnvSubreport *SubReport() const override { return FSubReport.get(); }
    void SetSubReport(TqnvSubreport *Value) override { FSubReport = Value; }
    bool IsSubReport() const { return FSubReport.get() != nullptr; }
    // The first child band of the class (or a descendant of it).
    TqnvBand *FindBand(const ClassInfo &BandClass) const;
    // Where objects stand while the page runs: the left margin (the right one on odd pages
    // with mirrored margins) and the top margin, in units.
    void SetMarginOffset(int PageIndex);
    void ClearMarginOffset() { SetBounds(0, 0, Width(), Height()); }
    // Lays the bands out over the printable area, then the page takes its paper size again.
    void AlignChildren(bool IgnoreInvisible, int MirrorModes) override;
    std::vector<TqnvGuard<TqnvBand>> &SubBands() { return FSubBands; }
    std::vector<TqnvGuard<TqnvBand>> &VSubBands() { return FVSubBands; }

protected:
    // The paper in mm exactly as given, keeping its id: for pages that adjust what the
    // setters stored.
    void StorePaperDimensions(double Width, double Height);

private:
    void updateDimensions();
    int FBin = 7;
    int FBinOtherPages = 7;
    double FBottomMargin = 0;
    int FColumns = 0;
    double FColumnWidth = 0;
    std::unique_ptr<StringList> FColumnPositions;
    TqnvDataSetBinding FDataSet;
    int FDuplex = dmNone;
    double FLeftMargin = 0;
    bool FMirrorMargins = false;
    int FOrientation = poPortrait;
    QString FOutlineText;
    double FRightMargin = 0;
    TqnvGuard<TqnvSubreport> FSubReport;
    double FTopMargin = 0;
    QString FOnAfterPrint, FOnBeforePrint, FOnManualBuild;
    int FPageCount = 1;
    int FMirrorMode = 0;
    double FPaperHeight = 0;
    int FPaperSize = 0;
    double FPaperWidth = 0;
    std::unique_ptr<TqnvPictureView> FBackPicture;
    std::vector<TqnvGuard<TqnvBand>> FSubBands, FVSubBands;
};

// The page of non-visual data components.
class TqnvDataPage : public TqnvPage {
public:
    TqnvDataPage();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
};

enum TqnvFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TqnvFormPosition {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter,
    poMainFormCenter,
    poOwnerFormCenter
};
enum TqnvWindowState { wsNormal, wsMinimized, wsMaximized };

// The window of a dialog page, supplied by the preview layer.
class IqnvDialogForm {
public:
    virtual ~IqnvDialogForm() = default;
    virtual QRect Bounds() const = 0;
    virtual void SetBounds(const QRect &Pixels) = 0;
    virtual QSize ClientSize() const = 0;
    virtual void SetClientSize(const QSize &Pixels) = 0;
    virtual void SetCaption(const QString &Value) = 0;
    virtual void SetColor(Color Value) = 0;
    virtual void SetFont(const TqnvFont &Font) = 0;
    // Hides the window when it shows and applies the page's position rule and window state.
    virtual void Initialize(int /*Position*/, int /*WindowState*/) {}
    virtual void SetBorderStyle(int /*Style*/) {}
    // Shows the window modally; the answer is its modal result.
    virtual int ShowModal() { return 0; }
    // Ends a modal show with Result when the page lets the window close; false when it does
    // not (a window that does not show has nothing to end and answers true).
    virtual bool CloseModal(int /*Result*/) { return true; }
};


// Modal results of a dialog page's window.
constexpr int kModalOk = 1;
constexpr int kModalCancel = 2;

class TqnvDialogPage : public TqnvPage {
public:
    TqnvDialogPage();
    ~TqnvDialogPage() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    bool IsDialogPage() const override { return true; }
    bool IsSupportsGuidlines() const override { return true; }

    IqnvDialogForm *Form() const { return FForm.get(); }
    void SetForm(std::unique_ptr<IqnvDialogForm> Form);
    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetWidth(double Value) override;
    void SetHeight(double Value) override;
    void FontChanged() override;
    // Units of the window, at the page's pixel density.
    double ClientWidth() const;
    void SetClientWidth(double Value);
    double ClientHeight() const;
    void SetClientHeight(double Value);
    void UpdateDialogPPI(int NewPPI);
    int CurrentPPI() const { return FCurrentPPI; }
    // Shows the window modally through the environment's dialog runner and answers its modal
    // result; without a window library (a headless run) the dialog passes as confirmed.
    int ShowModal();
    // Prepares the window for a show: hidden, placed by Position, in its WindowState.
    void Initialize();
    // A visible page with at least one control of its own is shown before a report prepares.
    bool ShowsBeforePreparing() const;
    int ModalResult() const { return FModalResult; }
    // A result other than 0 closes the window while it is shown modally; when the page's
    // close question refuses, the result goes back to 0 and the window stays.
    void SetModalResult(int Value);
    void UpdateControlsCoords() {}

    // The window's events: each runs the page's script event of that name. Activation first
    // reads the window's bounds back into the page; the key events hand the script Key (a
    // virtual key code or a one-character string) and take its changed value back; the close
    // question answers the script's CanClose.
    void DoActivate();
    void DoClick();
    void DoDeactivate();
    void DoHide();
    void DoResize();
    void DoShow();
    void DoKeyDown(int &Key, int Shift);
    void DoKeyUp(int &Key, int Shift);
    void DoKeyPress(QChar &Key);
    bool DoCloseQuery();
    // The controls take the page's values again after a script may have changed them.
    void PushControlValues();

    int BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(int Value) { FBorderStyle = Value; }
    QString Caption() const { return FCaption; }
    void SetCaption(const QString &Value);
    int Color() const { return FColor; }
    void SetColor(int Value);
    bool DoubleBuffered() const { return FDoubleBuffered; }
    void SetDoubleBuffered(bool Value) { FDoubleBuffered = Value; }
    bool Scaled() const { return FScaled; }
    void SetScaled(bool Value) { FScaled = Value; }
    int Position() const { return FPosition; }
    void SetPosition(int Value) { FPosition = Value; }
    int WindowState() const { return FWindowState; }
    void SetWindowState(int Value) { FWindowState = Value; }

    // Script event names.
    QString OnActivate, OnClick, OnDeactivate, OnHide, OnKeyDown, OnKeyPress, OnKeyUp, OnResize, OnShow, OnCloseQuery;

private:
    float factor() const { return float(FCurrentPPI) / 96.0f; }
    int toPixels(double Units) const;
    void pushBounds();
    void readBoundsBack();
    void runEvent(const QString &EventName);
    void runKeyEvent(const QString &EventName, int &Key, int Shift);
    int FBorderStyle = bsSizeable;
    QString FCaption;
    int FColor = clBtnFace;
    std::unique_ptr<IqnvDialogForm> FForm;
    int FPosition = poScreenCenter;
    int FWindowState = wsNormal;
    double FClientWidth = 0;
    double FClientHeight = 0;
    int FCurrentPPI = kScreenPPI;
    bool FDoubleBuffered = false;
    bool FScaled = true;
    int FModalResult = 0;
};

} // namespace tarmin::report
