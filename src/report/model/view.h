#pragma once
// The base of every visible report object (texts, lines, pictures, shapes, subreports): a
// data binding, a background fill and a frame, a hyperlink, alignment in the parent, the
// shift mode used when neighbours stretch, visibility per kind of output, editing rights in
// the preview, and the drawing frame shared by all of them: pixel bounds at a scale and
// offset, the background, the frame, then the view's own content.
//
// Deriving a view: override Draw (call ComputePixelBounds, PaintBackground, draw the content
// in FX..FX1 / FY..FY1, then DrawFrameAndEditors), Diff (call the base first, then append
// your own keys), and publish properties with PublishViewFrameFill and friends below so that
// FillType always precedes Fill. Clear csDefaultDiff in the constructor when Diff describes
// the view completely.
#include "report/canvas/vectorcanvas.h"
#include "common/ondemand.h"
#include "report/model/datalink.h"
#include "report/model/fill.h"
#include "report/model/frame.h"
#include "report/model/hyperlink.h"
#include "report/model/reportcomponent.h"
#include "report/pictures/metafile.h"

#include <memory>
#include <optional>

namespace tarmin::report {

class IqnvReportContext;
class TqnvMacrosItem;
class TqnvPostProcessor;

enum TqnvShiftMode { smDontShift, smAlways, smWhenOverlapped };
// Where a view is shown (bits of Visibility).
enum TqnvVisibilityType { vsPreview = 1, vsExport = 2, vsPrint = 4 };
enum TqnvProcessAtMode {
    paDefault,
    paReportFinished,
    paReportPageFinished,
    paPageFinished,
    paColumnFinished,
    paDataFinished,
    paGroupFinished,
    paCustom
};

// When a view's value is evaluated: at output, or later at the end of a report, page,
// column, data run or group.
class TqnvObjectProcessing : public Persistent {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void assign(const Persistent *Source) override;
    int ProcessAt() const { return FProcessAt; }
    void SetProcessAt(int Value) { FProcessAt = Value; }
    int GroupLevel() const { return FGroupLevel; }
    void SetGroupLevel(int Value) { FGroupLevel = Value; }

private:
    int FProcessAt = paDefault;
    int FGroupLevel = 0;
};

// A data set bound by reference and by the name templates carry: writing the data set takes
// its user name, writing the name looks the data set up through the report, and reading the
// name gives the linked data set's user name while one is linked. A freed data set unlinks.
class TqnvDataSetBinding {
public:
    TqnvComponent *Get() const { return dataSet_.get(); }
    void Set(const TqnvComponent *Owner, TqnvComponent *Value);
    QString Name(const TqnvComponent *Owner) const;
    void SetName(const TqnvComponent *Owner, const QString &Value);
    void Reset() { dataSet_.reset(); }

private:
    TqnvGuard<TqnvComponent> dataSet_;
    QString name_;
};

class TqnvView : public TqnvReportComponent {
public:
    TqnvView();
    ~TqnvView() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    // Drawing, in the order Draw runs them.
    virtual void ComputePixelBounds(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY);
    virtual void PaintBackground();
    virtual void DrawFrameAndEditors();
    virtual bool IsEMFExportable() const { return FAllowVectorExport; }
    // The view's text output recorded (text views record instead of drawing a background and
    // frame). The caller owns the result.
    virtual std::unique_ptr<TVectorCanvas> GetVectorCanvas();
    // The view alone as a metafile whose origin is the view's top left corner, with or without
    // its background; the frame is left to whoever places the picture. The caller owns it.
    virtual std::unique_ptr<TqnvMetafile> GetVectorGraphic(bool DrawFill);
    virtual std::unique_ptr<TqnvMetafile> GetVectorGraphic(bool DrawFill, double ScaleX, double ScaleY);
    virtual void DrawClipped(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY)
    {
        Draw(Canvas, ScaleX, ScaleY, OffsetX, OffsetY);
    }
    virtual void GetScaleFactor(double &, double &) {}
    virtual TqnvRect GetExportBounds() const;
    // Deferred values and repeats (the post-processor): a view adds its value when output,
    // takes its content back from its macro item (true: it is merged into or hidden behind
    // the previous one), and evaluates a deferred value into the item's last line.
    virtual void SaveContentToDictionary(TqnvComponent *, TqnvPostProcessor *) {}
    virtual bool LoadContentFromDictionary(TqnvComponent *, TqnvMacrosItem *) { return false; }
    virtual void ProcessDictionary(TqnvMacrosItem *, TqnvComponent *, TqnvPostProcessor *) {}
    // A view that never made its own evaluation part evaluates at output.
    virtual bool IsPostProcessAllowed() const { return processingPart().made() && processingPart().read().ProcessAt() != paDefault; }

    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    void DrawHighlight(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY, report::Color HighlightColor) override;
    void BeforePrint() override;
    void GetData() override;
    void AfterPrint() override;
    QString Diff(const TqnvComponent *Reference) const override;
    void MirrorContent(int Modes) override;
    void Notification(TqnvComponent *Component, bool Removing) override;
    bool IsAcceptAsChild(const TqnvComponent *) const override { return true; }
    int Align() const override { return FAlign; }

    // Hover highlight of the preview.
    void Highlighting(Canvas &Canvas, report::Color HighlightColor);
    bool IsDataField() const { return DataSet() && !dataPart().read().FDataField.isEmpty(); }
    double ShadowSize() const { return FFrame.read().DropShadow() ? FFrame.read().ShadowWidth() : 0; }

    // Replaces bracketed expressions by their values through the report (a view outside any
    // report leaves the text as it is). A failed expression leaves no text.
    QString ExpandBrackets(const QString &Text) const;
    // The value of one of the object's own expressions. An error goes into the report's list
    // under the object's name and gives no value: the object, and the report, go on.
    std::optional<QVariant> ExpressionValue(IqnvReportContext &Context, const QString &Expression) const;
    static QString ExpandBrackets(const QString &Text, const std::function<QString(const QString &)> &Value);

    void SetAlign(int Value) { FAlign = Value; }
    int Cursor() const { return FCursor; }
    void SetCursor(int Value) { FCursor = Value; }
    QString DataField() const { return dataPart().read().FDataField; }
    void SetDataField(const QString &Value)
    {
        if (!Value.isEmpty() || dataPart().made())
            dataPart()->FDataField = Value;
    }
    TqnvComponent *DataSet() const { return dataPart().read().FDataSet.Get(); }
    void SetDataSet(TqnvComponent *Value)
    {
        if (Value || dataPart().made())
            dataPart()->FDataSet.Set(this, Value);
    }
    QString DataSetName() const { return dataPart().read().FDataSet.Name(this); }
    void SetDataSetName(const QString &Value) { dataPart()->FDataSet.SetName(this, Value); }
    // Made on first use; FrameValues reads it without making it.
    TqnvFrame *Frame() const { return FFrame.get(); }
    const TqnvFrame &FrameValues() const { return FFrame.read(); }
    void SetFrame(const TqnvFrame *Value) { FFrame->assign(Value); }
    int ShiftMode() const { return FShiftMode; }
    void SetShiftMode(int Value) { FShiftMode = Value; }
    // Whether the view's texts, and its data binding, are made (see PropInfo::partMade).
    static bool TextsMade(const Object *View) { return static_cast<const TqnvView *>(View)->textsPart().made(); }
    static bool DataMade(const Object *View) { return static_cast<const TqnvView *>(View)->dataPart().made(); }
    QString TagStr() const { return textsPart().read().tagStr; }
    void SetTagStr(const QString &Value) { textsPart()->tagStr = Value; }
    QString Hint() const { return textsPart().read().hint; }
    void SetHint(const QString &Value) { textsPart()->hint = Value; }
    bool ShowHint() const { return FShowHint; }
    void SetShowHint(bool Value) { FShowHint = Value; }
    // Written into the hyperlink: read, it is always empty.
    QString URL() const { return QString(); }
    // Old templates: "@12" is a page-number link, "#name" an anchor, anything else a URL.
    void SetURL(const QString &Value);
    bool PlainText() const { return FPlainText; }
    void SetPlainText(bool Value) { FPlainText = Value; }
    // Made on first use; HyperlinkValues reads it without making it.
    TqnvHyperlink *Hyperlink() const { return hyperlinkPart().get(); }
    const TqnvHyperlink &HyperlinkValues() const { return hyperlinkPart().read(); }
    void SetHyperlink(const TqnvHyperlink *Value) { hyperlinkPart()->assign(Value); }
    // A brush fill as made until first changed; FillValues reads it without making it.
    TqnvCustomFill *Fill() const;
    const TqnvCustomFill &FillValues() const;
    // Switches the kind first, then copies.
    void SetFill(const TqnvCustomFill *Value);
    int FillType() const { return FillValues().FillType(); }
    void SetFillType(int Value);
    // The fill as one colour: a brush's back colour, a gradient's middle, the glass colour.
    int Color() const;
    void SetColor(int Value);
    int BrushStyle() const;
    void SetBrushStyle(int Value);
    int Visibility() const { return FVisibility; }
    void SetVisibility(int Value) { FVisibility = Value; }
    bool Printable() const { return FVisibility & vsPrint; }
    void SetPrintable(bool Value) { FVisibility = Value ? (FVisibility | vsPrint) : (FVisibility & ~vsPrint); }
    bool DrawAsMask() const { return FDrawAsMask; }
    void SetDrawAsMask(bool Value) { FDrawAsMask = Value; }
    bool AllowVectorExport() const { return FAllowVectorExport; }
    void SetAllowVectorExport(bool Value) { FAllowVectorExport = Value; }
    // Made on first use; ProcessingValues reads it without making it.
    TqnvObjectProcessing *Processing() const { return processingPart().get(); }
    const TqnvObjectProcessing &ProcessingValues() const { return processingPart().read(); }
    void SetProcessing(const TqnvObjectProcessing *Value) { processingPart()->assign(Value); }

    QString OnMouseEnter() const { return textsPart().read().onMouseEnter; }
    void SetOnMouseEnter(const QString &Value) { textsPart()->onMouseEnter = Value; }
    QString OnMouseLeave() const { return textsPart().read().onMouseLeave; }
    void SetOnMouseLeave(const QString &Value) { textsPart()->onMouseLeave = Value; }
    QString OnMouseDown() const { return textsPart().read().onMouseDown; }
    void SetOnMouseDown(const QString &Value) { textsPart()->onMouseDown = Value; }
    QString OnMouseMove() const { return textsPart().read().onMouseMove; }
    void SetOnMouseMove(const QString &Value) { textsPart()->onMouseMove = Value; }
    QString OnMouseUp() const { return textsPart().read().onMouseUp; }
    void SetOnMouseUp(const QString &Value) { textsPart()->onMouseUp = Value; }

    // While drawn into a metafile (and whether with its background).
    void SetDrawingToMetafile(bool Active, bool WithFill)
    {
        if (Active || WithFill || drawn_.made()) {
            drawn_->FObjAsMetafile = Active;
            drawn_->FDrawFillOnMetaFile = WithFill;
        }
    }
    TVectorCanvas *VC() const { return drawn_.read().FVC; }

    // What the last drawing worked out: the view's pixel box, the scale and offset, the canvas.
    struct Drawing {
        int FX = 0, FY = 0, FX1 = 0, FY1 = 0, FDX = 0, FDY = 0, FFrameWidth = 0;
        double FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
        Canvas *FCanvas = nullptr;
        TVectorCanvas *FVC = nullptr;
        // Where a memo's text was laid out, unscaled and as drawn.
        Rect FTextRect;
        Rect FScaledRect;
        // While drawn into a metafile, and whether with its background.
        bool FObjAsMetafile = false;
        bool FDrawFillOnMetaFile = false;
    };
    Drawing &Drawn() const { return *drawn_.get(); }

protected:
    void DrawDesignCorners();
    // Pixels a vector picture of the view needs beyond its size (shapes outline their right
    // and bottom edge outside it).
    virtual int VectorGraphicMargin() const { return 0; }
    QSize VectorGraphicSize(double ScaleX, double ScaleY) const;
    // Made when the view is first drawn or laid out: a template's views that are only read
    // and saved pay a pointer for it.
    OnDemand<Drawing> drawn_;
    // The link that GetData loads, if the view carries one (memos and pictures).
    virtual TqnvDataLink *DataLinkObject() const { return nullptr; }
    virtual IqnvDataLinkObject *DataLinkTarget() { return nullptr; }

private:
    // The data a view shows, which most views of a large template leave unset.
    struct Data {
        QString FDataField;
        TqnvDataSetBinding FDataSet;
    };
    // Texts few views set.
    struct Texts {
        QString tagStr, hint, onMouseEnter, onMouseLeave, onMouseDown, onMouseMove, onMouseUp;
        // What BeforePrint found, for AfterPrint to put back.
        QString tempTag, tempHyperlink;
    };
    // The texts BeforePrint keeps for AfterPrint, made only when there is something to keep.
    void keepTextsForPrint();
    void restoreTextsAfterPrint();
    // Few views have a frame: made on its first change, read as the default till then.
    OnDemand<TqnvFrame> FFrame;
    // The parts even fewer views make (a data binding, texts, a link, a deferred evaluation, a
    // fill), behind one pointer of the view (see GroupedPart); the fill is made by Fill and
    // SetFillType only, of the kind asked for.
    struct Seldom {
        OnDemand<Data> data;
        OnDemand<Texts> texts;
        OnDemand<TqnvHyperlink> hyperlink;
        OnDemand<TqnvObjectProcessing> processing;
        std::unique_ptr<TqnvCustomFill> fill;
    };
    OnDemand<Seldom> seldom_;
    GroupedPart<Seldom, Data> dataPart() const { return {seldom_, &Seldom::data}; }
    GroupedPart<Seldom, Texts> textsPart() const { return {seldom_, &Seldom::texts}; }
    GroupedPart<Seldom, TqnvHyperlink> hyperlinkPart() const { return {seldom_, &Seldom::hyperlink}; }
    GroupedPart<Seldom, TqnvObjectProcessing> processingPart() const { return {seldom_, &Seldom::processing}; }
    // The pointers above, then the numbers, then the flags: a million views pay no padding
    // between them.
    int FAlign = baNone;
    int FCursor = 0;
    int FShiftMode = smAlways;
    int FVisibility = vsPreview | vsExport | vsPrint;
    // One bit each: the stretching views' first members take the bytes they leave.
    bool FShowHint : 1 = false;
    bool FPlainText : 1 = false;
    bool FDrawAsMask : 1 = false;
    bool FAllowVectorExport : 1 = true;
};

// Views whose height follows their content and that can be split across pages.
enum TqnvStretchMode { smDontStretch, smActualHeight, smMaxHeight, smPartMaxHeight };

class TqnvStretcheable : public TqnvView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    virtual double CalcHeight() { return Height(); }
    virtual double DrawPart() { return 0; }
    virtual void InitPart() {}
    virtual bool HasNextDataPart(double FreeSpace) { return FreeSpace < Top() + SaveHeight(); }
    virtual double GetLastShiftAmount(double) { return 0; }

    int StretchMode() const { return FStretchMode; }
    void SetStretchMode(int Value) { FStretchMode = Value; }
    bool CanShrink() const { return FCanShrink; }
    void SetCanShrink(bool Value) { FCanShrink = Value; }
    // The height and top a band split across pages keeps for the view; 0 until it is split.
    double SaveHeight() const { return parting_.read().FSaveHeight; }
    void SetSaveHeight(double Value) { setParting(&Parting::FSaveHeight, Value); }
    double SavedTop() const { return parting_.read().FSavedTop; }
    void SetSavedTop(double Value) { setParting(&Parting::FSavedTop, Value); }

private:
    struct Parting {
        double FSaveHeight = 0;
        double FSavedTop = 0;
    };
    // Made for a value other than the default, bit for bit: views of bands that are never split
    // (every view of a template only read and saved) pay a pointer for it.
    void setParting(double Parting::*Field, double Value);
    // The narrow members first, in the room the view's last flags leave before a pointer.
    bool FCanShrink = false;
    int FStretchMode = smDontStretch;
    OnDemand<Parting> parting_;
};

enum TqnvShapeKind { skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2 };

class TqnvShapeView : public TqnvView {
public:
    TqnvShapeView();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    QString Diff(const TqnvComponent *Reference) const override;
    void DesignCreate(int Flags) { FShape = Flags; }

protected:
    int VectorGraphicMargin() const override { return 1; }

public:

    int Curve() const { return FCurve; }
    void SetCurve(int Value) { FCurve = Value; }
    int Shape() const { return FShape; }
    void SetShape(int Value) { FShape = Value; }
    int Rotation() const { return FRotation; }
    // Only quarter turns; anything else leaves the rotation as it was.
    void SetRotation(int Value);

private:
    void drawShape(Canvas &Canvas, bool WithBackground);
    int FCurve = 0;
    int FShape = skRectangle;
    int FRotation = 0;
};

// Publishing helpers, so that every view class writes the shared properties alike.
// Marks the property published last as held in the part whose making Made tells.
template <class T>
void HeldIn(PropertyTable<T> &t, bool (*Made)(const Object *))
{
    t.last().partMade = Made;
}
template <class T>
void PublishViewCore(PropertyTable<T> &t);
template <class T>
void PublishViewFrameFill(PropertyTable<T> &t);

} // namespace tarmin::report

#include "report/model/view_publish.h"
