#pragma once
// Bands: the strips of a report page that the engine outputs (titles and summaries, page and
// column headers and footers, data bands at six levels with their headers and footers, group
// headers and footers, child bands and overlays). The class says what kind of band it is;
// its position among the band classes, the band number, is what the engine's band tree
// works with. And the subreport, a view that shows another report page in its area.
#include "report/model/memoview.h"
#include "report/model/view.h"

#include <memory>

namespace tarmin::report {

enum TqnvShiftEngineKind { seLinear, seTree, seDontShift };
enum TqnvToNRowsMode { rmCount, rmAddToCount, rmTillPageEnds };

// The kinds of band in the order of their classes: the numbers are the band numbers the band
// tree is built from (the data levels follow each other, master first), and stay as they are.
enum class TqnvBandKind {
    Title = 0, Summary = 1, PageHeader = 2, PageFooter = 3, Header = 4, Footer = 5,
    MasterData = 6, DetailData = 7, SubdetailData = 8, Data4 = 9, Data5 = 10, Data6 = 11,
    GroupHeader = 12, GroupFooter = 13, Child = 14, ColumnHeader = 15, ColumnFooter = 16, Overlay = 17
};

constexpr bool isDataKind(TqnvBandKind Kind) { return Kind >= TqnvBandKind::MasterData && Kind <= TqnvBandKind::Data6; }
// The data level right under Kind (a data kind other than the last).
constexpr TqnvBandKind nextDataLevel(TqnvBandKind Kind) { return TqnvBandKind(int(Kind) + 1); }

// Distances of a band's fill memo from the band's edges, in units.
class TqnvFillGaps : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    int Top() const { return FTop; }
    void SetTop(int Value) { FTop = Value; }
    int Left() const { return FLeft; }
    void SetLeft(int Value) { FLeft = Value; }
    int Bottom() const { return FBottom; }
    void SetBottom(int Value) { FBottom = Value; }
    int Right() const { return FRight; }
    void SetRight(int Value) { FRight = Value; }

private:
    int FTop = 0, FLeft = 0, FBottom = 0, FRight = 0;
};

class TqnvChild;

#define TQNV_BAND_FLAG(Name)                                                                                                    \
    bool Name() const { return F##Name; }                                                                                     \
    void Set##Name(bool Value) { F##Name = Value; }

class TqnvBand : public TqnvReportComponent {
public:
    TqnvBand();
    ~TqnvBand() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    bool IsBand() const override { return true; }

    // Paints only while designed: the fill, a grey outline, the caption strip.
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    bool IsContain(double X, double Y) const override;
    void SetLeft(double Value) override;
    void SetTop(double Value) override;
    void SetHeight(double Value) override;
    virtual Color DesignHeaderColor() const { return clBtnFace; }

    // The last of the 18 band classes the band belongs to (Title's number 0 when none).
    TqnvBandKind BandKind() const;
    int BandNumber() const { return int(BandKind()); }
    // The class name without "Tqnv" and "Band": the resource key of the kind's caption.
    QString BandKindName() const;
    // The memo that carries the band's fill and frame during output, first among the
    // children; none when there is nothing to paint.
    void CreateFillMemo();
    void DisposeFillMemo();
    TqnvMemoView *FillMemo() const { return FFillMemo.get(); }

    TqnvChild *Child() const;
    // A chain that would lead back to this band raises "clCirRefNotAllow" and changes nothing.
    void SetChild(TqnvChild *Value);

    TqnvCustomFill *Fill() const { return FFill.get(); }
    void SetFill(const TqnvCustomFill *Value);
    int FillType() const { return FFill->FillType(); }
    void SetFillType(int Value);
    TqnvFillGaps *FillGap() const { return FFillGap.get(); }
    TqnvFrame *Frame() const { return FFrame.get(); }
    int ShiftEngine() const { return FShiftEngine; }
    void SetShiftEngine(int Value) { FShiftEngine = Value; }
    QString OutlineText() const { return FOutlineText; }
    void SetOutlineText(const QString &Value) { FOutlineText = Value; }
    QString OnAfterCalcHeight() const { return FOnAfterCalcHeight; }
    void SetOnAfterCalcHeight(const QString &Value) { FOnAfterCalcHeight = Value; }
    double BandDesignHeader() const { return FBandDesignHeader; }
    void SetBandDesignHeader(double Value) { FBandDesignHeader = Value; }
    TQNV_BAND_FLAG(AllowSplit)
    TQNV_BAND_FLAG(KeepChild)
    TQNV_BAND_FLAG(Overflow)
    TQNV_BAND_FLAG(StartNewPage)
    TQNV_BAND_FLAG(Stretched)
    TQNV_BAND_FLAG(PrintChildIfInvisible)
    TQNV_BAND_FLAG(Vertical)
    TQNV_BAND_FLAG(HasVBands)

    // Links of the engine's band tree.
    TqnvBand *Header() const { return FHeader.get(); }
    void SetHeader(TqnvBand *Value) { FHeader = Value; }
    TqnvBand *Footer() const { return FFooter.get(); }
    void SetFooter(TqnvBand *Value) { FFooter = Value; }
    TqnvBand *Group() const { return FGroup.get(); }
    void SetGroup(TqnvBand *Value) { FGroup = Value; }
    std::vector<TqnvGuard<TqnvBand>> &SubBands() { return FSubBands; }

private:
    bool FAllowSplit = false;
    TqnvGuard<TqnvComponent> FChild;
    bool FKeepChild = false;
    QString FOnAfterCalcHeight;
    QString FOutlineText;
    bool FOverflow = false;
    bool FStartNewPage = false;
    bool FStretched = false;
    bool FPrintChildIfInvisible = false;
    bool FVertical = false;
    std::unique_ptr<TqnvCustomFill> FFill;
    TqnvGuard<TqnvMemoView> FFillMemo;
    InPlace<TqnvFillGaps> FFillGap;
    InPlace<TqnvFrame> FFrame;
    double FBandDesignHeader = 0;
    int FShiftEngine = seTree;
    std::vector<TqnvGuard<TqnvBand>> FSubBands;
    TqnvGuard<TqnvBand> FHeader, FFooter, FGroup;
    bool FHasVBands = false;
};

class TqnvDataBand : public TqnvBand {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    Color DesignHeaderColor() const override { return Vertical() ? Color(0xEEBB00) : Color(0x30A7E0); }

    double ColumnGap() const { return FColumnGap; }
    void SetColumnGap(double Value) { FColumnGap = Value; }
    double ColumnWidth() const { return FColumnWidth; }
    void SetColumnWidth(double Value) { FColumnWidth = Value; }
    int Columns() const { return FColumns; }
    void SetColumns(int Value) { FColumns = Value; }
    int CurColumn() const { return FCurColumn; }
    // Past the last column it starts again at 1 (and 1 starts a new row of columns).
    void SetCurColumn(int Value);
    TqnvComponent *DataSet() const { return FDataSet.Get(); }
    void SetDataSet(TqnvComponent *Value) { FDataSet.Set(this, Value); }
    QString DataSetName() const { return FDataSet.Name(this); }
    void SetDataSetName(const QString &Value) { FDataSet.SetName(this, Value); }
    QString Filter() const { return FFilter; }
    void SetFilter(const QString &Value) { FFilter = Value; }
    int RowCount() const { return FRowCount; }
    void SetRowCount(int Value) { FRowCount = Value; }
    QString OnMasterDetail() const { return FOnMasterDetail; }
    void SetOnMasterDetail(const QString &Value) { FOnMasterDetail = Value; }
    double MaxY() const { return FMaxY; }
    void SetMaxY(double Value) { FMaxY = Value; }
    TQNV_BAND_FLAG(FooterAfterEach)
    TQNV_BAND_FLAG(KeepFooter)
    TQNV_BAND_FLAG(KeepHeader)
    TQNV_BAND_FLAG(KeepTogether)
    TQNV_BAND_FLAG(PrintIfDetailEmpty)

private:
    double FColumnGap = 0;
    double FColumnWidth = 0;
    int FColumns = 0;
    int FCurColumn = 1;
    TqnvDataSetBinding FDataSet;
    QString FFilter;
    bool FFooterAfterEach = false;
    bool FKeepFooter = false;
    bool FKeepHeader = false;
    bool FKeepTogether = false;
    bool FPrintIfDetailEmpty = false;
    int FRowCount = 0;
    QString FOnMasterDetail;
    double FMaxY = 0;
};

// The band classes. Each publishes the properties its kind uses.
#define TQNV_BAND_CLASS(Name, Base)                                                                                           \
    class Name : public Base {                                                                                                  \
    public:                                                                                                                     \
        const ClassInfo &classInfo() const override;                                                                            \
        static const ClassInfo &staticClassInfo();

TQNV_BAND_CLASS(TqnvReportTitle, TqnvBand)
};
TQNV_BAND_CLASS(TqnvReportSummary, TqnvBand)
TQNV_BAND_FLAG(PrintAtBottom)
private:
bool FPrintAtBottom = false;
};
TQNV_BAND_CLASS(TqnvPageHeader, TqnvBand)
TQNV_BAND_FLAG(PrintOnFirstPage)
private:
bool FPrintOnFirstPage = true;
};
TQNV_BAND_CLASS(TqnvPageFooter, TqnvBand)
TQNV_BAND_FLAG(PrintOnFirstPage)
TQNV_BAND_FLAG(PrintOnLastPage)
TQNV_BAND_FLAG(PrintOnSinglePage)
private:
bool FPrintOnFirstPage = true;
bool FPrintOnLastPage = true;
bool FPrintOnSinglePage = false;
};
TQNV_BAND_CLASS(TqnvHeader, TqnvBand)
TQNV_BAND_FLAG(ReprintOnNewPage)
private:
bool FReprintOnNewPage = false;
};
TQNV_BAND_CLASS(TqnvFooter, TqnvBand)
};
TQNV_BAND_CLASS(TqnvMasterData, TqnvDataBand)
};
TQNV_BAND_CLASS(TqnvDetailData, TqnvDataBand)
};
TQNV_BAND_CLASS(TqnvSubdetailData, TqnvDataBand)
};
TQNV_BAND_CLASS(TqnvDataBand4, TqnvDataBand)
};
TQNV_BAND_CLASS(TqnvDataBand5, TqnvDataBand)
};
TQNV_BAND_CLASS(TqnvDataBand6, TqnvDataBand)
};
TQNV_BAND_CLASS(TqnvGroupHeader, TqnvBand)
QString Diff(const TqnvComponent *Reference) const override;
QString Condition() const { return FCondition; }
void SetCondition(const QString &Value) { FCondition = Value; }
QString DrillName() const { return FDrillName; }
void SetDrillName(const QString &Value) { FDrillName = Value; }
TQNV_BAND_FLAG(DrillDown)
TQNV_BAND_FLAG(ExpandDrillDown)
TQNV_BAND_FLAG(ShowFooterIfDrillDown)
TQNV_BAND_FLAG(ShowChildIfDrillDown)
TQNV_BAND_FLAG(KeepTogether)
TQNV_BAND_FLAG(ReprintOnNewPage)
TQNV_BAND_FLAG(ResetPageNumbers)
private:
QString FCondition, FDrillName;
bool FDrillDown = false, FExpandDrillDown = false, FShowFooterIfDrillDown = false, FShowChildIfDrillDown = false;
bool FKeepTogether = false, FReprintOnNewPage = false, FResetPageNumbers = false;
};
TQNV_BAND_CLASS(TqnvGroupFooter, TqnvBand)
TQNV_BAND_FLAG(HideIfSingleDataRecord)
private:
bool FHideIfSingleDataRecord = false;
};
TQNV_BAND_CLASS(TqnvChild, TqnvBand)
int ToNRows() const { return FToNRows; }
void SetToNRows(int Value) { FToNRows = Value; }
int ToNRowsMode() const { return FToNRowsMode; }
void SetToNRowsMode(int Value) { FToNRowsMode = Value; }
private:
int FToNRows = 0;
int FToNRowsMode = rmCount;
};
TQNV_BAND_CLASS(TqnvColumnHeader, TqnvBand)
};
TQNV_BAND_CLASS(TqnvColumnFooter, TqnvBand)
};
TQNV_BAND_CLASS(TqnvOverlay, TqnvBand)
TQNV_BAND_FLAG(PrintOnTop)
private:
bool FPrintOnTop = false;
};
// The engine's temporary container of objects.
TQNV_BAND_CLASS(TqnvNullBand, TqnvBand)
bool IsNullBand() const override { return true; }
};

#undef TQNV_BAND_CLASS
#undef TQNV_BAND_FLAG

// A view that shows another report page inside its area; the engine runs that page in place
// of the object.
class TqnvSubreport : public TqnvView {
public:
    TqnvSubreport();
    ~TqnvSubreport() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    TqnvComponent *Page() const { return FPage.get(); }
    // The page learns which subreport shows it (its SubReport link).
    void SetPage(TqnvComponent *Value);
    bool PrintOnParent() const { return FPrintOnParent; }
    void SetPrintOnParent(bool Value) { FPrintOnParent = Value; }

private:
    TqnvGuard<TqnvComponent> FPage;
    bool FPrintOnParent = false;
};

// A page that can be shown inside a subreport keeps the link here.
class IqnvSubreportHost {
public:
    virtual ~IqnvSubreportHost() = default;
    virtual void SetSubReport(TqnvSubreport *Value) = 0;
    virtual TqnvSubreport *SubReport() const = 0;
};

} // namespace tarmin::report
