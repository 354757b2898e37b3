#pragma once
#include "common/rasterdecode.h"
#include "report/pictures/svg/csstransform.h"
#include "report/pictures/svg/cssstyle.h"
#include "report/pictures/svg/svgcanvas.h"
#include "report/pictures/svg/svgcolor.h"
#include "report/pictures/svg/svgcomponents.h"
#include "report/pictures/svg/svghelpers.h"
#include "report/pictures/svg/svgparse.h"

#include <QHash>
#include <QStringList>

#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QPainter;

// The element tree of an SVG picture: the cascade, attribute values with their defaults and
// inheritance, matrices, bounds, shapes, containers, paint servers and the document root.
namespace tarmin::report {

class TqnvSVGXMLItem;
class TSVGElementObj;
class TSVGRootObj;

// "No reference length given": percentages then follow the attribute's own direction.
constexpr double kNoLengthBase = -3.4028235e38;
// Limits against hostile documents.
constexpr int kMaxSVGUseElements = 100000;
constexpr int kMaxSVGPatternNesting = 8;
constexpr double kMaxSVGPatternPixels = 16.0 * 1024 * 1024;
// Tiles one paint may render: patterns filled with patterns multiply, ten uses a level giving
// 10^8 tiles at the nesting limit.
constexpr int kMaxSVGPatternTiles = 2000;
constexpr qint64 kMaxSVGImageBytes = 64LL * 1024 * 1024;
// Pixels the decoded images of one picture hold together, each distinct image counted once
// however many elements and uses show it: as much as one picture of the largest size.
constexpr int64_t kMaxSVGImagePixels = kMaxRasterPixels;
// Path commands one preparation builds, all paths of the picture together ("use" copies
// included). A command's geometry is a few dozen bytes, but stroking and filling it takes
// several hundred more while it is drawn: past this the rest of the path data is dropped, as
// data after its first error is, so that a drawing of millions of segments cannot take
// gigabytes to paint.
constexpr int kMaxSVGPathCommands = 500000;
// A picture file, read whole before it is parsed.
constexpr qint64 kMaxSVGFileBytes = 256LL * 1024 * 1024;

// The value kinds of attributes.
enum class TSVGValue : uint8_t {
    svAlphaPercentage, svBounds, svColorCurrent, svColorInherit, svLengthPercentage, svLengthPercentageAuto,
    svLengthPercentageInherit, svLengthPercentageList, svLengthPercentageListNoneInherit, svNumber,
    svNumberInherit, svNumberFontWeight, svPaint, svPath, svPreserveAspectRatio, svSinglePointList,
    svSpecificWordSet, svSpecificWord, svString, svStringInherit, svTransform, svURI,
};

// One attribute value of one element: made with the attribute's default, filled once from the
// element's cascade, and asked typed questions that resolve units, percentages and keywords.
class TSVGAttributeObj {
public:
    TSVGAttributeObj(TSVGElementObj *owner, TSVGAttribute attribute);
    TSVGAttributeObj(const TSVGAttributeObj &other, TSVGElementObj *owner);

    TSVGAttribute Attribute() const { return FAttribute; }
    TSVGValue ValueKind() const { return FSVGValue; }
    bool IsDefault() const { return FDefault; }
    bool IsCSS() const;
    bool IsPercent() const;
    // Reads the attribute's declaration from the style; false (nothing changed) without one.
    bool IsCanReadSVGValue(const TqnvCSSStyle &style);
    void PartToPercent();
    void SetLengthAuto(double value);
    void SetTransform(const TSVGTransform &matrix);

    double GetAlpha() const;
    TSingleBounds GetBounds() const;
    double GetLength(double base) const;
    double GetLengthAuto(double base) const;
    // "inherit" at a non-root owner comes back as the keyword.
    TSVGLengthSW GetLengthInherit() const;
    std::vector<double> GetLengthList() const;
    TSVGLengthArraySW GetLengthListNoneInherit() const;
    double GetNumber() const;
    TNumberSW GetNumberSW() const;
    TNumberSW GetFontWeight() const;
    TSVGColorSW GetColorCurrent() const;
    TSVGColorSW GetColorInherit() const;
    TSVGPaint GetPaint() const;
    const std::vector<TSinglePoint> &GetSinglePointDynSrray() const;
    TSVGSpecificWord GetSpecificWord() const;
    TSVGWordSet GetSpecificWordSet() const;
    QString GetString() const;
    // The "d" text of a path, read into its geometry when the path is built.
    QString GetPathData() const;
    TSVGStringSW GetStringInherit() const;
    QString GetURI() const;
    TSVGPreserveAspectRatio GetPreserveAspectRatio() const;
    TSVGTransform GetTransform() const;

    // Units, em, percentages and the pattern scale resolved into user units.
    double LengthToUser(TSVGLength length, double base) const;

private:
    void InitDefaults();
    void check(TSVGValue kind) const;
    void checkAny(TSVGValue a, TSVGValue b) const;
    QString readStyleValue(const TqnvCSSStyle &style) const;
    double lengthToUser(TSVGLength length, double base, TSVGDirection direction) const;
    double percentBase(TSVGDirection direction) const;
    double fontSizeBase() const;
    bool ownerIsRoot() const;

    // A length with its "auto" form: the keyword or length given, and the length "auto" means.
    struct LengthAuto {
        TSVGLengthSW given;
        TSVGLength automatic;
    };
    // The value in the form of the attribute's kind only; kinds of the same form share one
    // alternative (alpha and number, string and URI, the two colours, the two numbers with a
    // keyword), so that an element's attributes cost their values and little else.
    using Value = std::variant<std::monostate, double, TSingleBounds, TSVGColorSW, TSVGLength, LengthAuto, TSVGLengthSW,
                               std::vector<TSVGLength>, TSVGLengthArraySW, TNumberSW, TSVGPaint, TSVGPreserveAspectRatio,
                               std::vector<TSinglePoint>, TSVGWordSet, TSVGSpecificWord, QString, TSVGStringSW,
                               std::shared_ptr<TCSSSVGTransformList>>;
    template <class T>
    T &value() { return std::get<T>(FValue); }
    template <class T>
    const T &value() const { return std::get<T>(FValue); }

    TSVGElementObj *FElementObj;
    TSVGElement FElement;
    TSVGAttribute FAttribute;
    TSVGValue FSVGValue = TSVGValue::svString;
    bool FDefault = true;
    bool FIsForceObjectBoundingBoxPercent = false;
    // A keyword attribute's value at the root when it says "inherit".
    TSVGSpecificWord FSpecificWordRootDefault = TSVGSpecificWord::qnv_noMater;
    Value FValue;
};

// A raised failure of the SVG model, with its fixed text.
[[noreturn]] void RaiseSVGError(const QString &message);

class TSVGElementObj {
public:
    explicit TSVGElementObj(TSVGElement kind);
    virtual ~TSVGElementObj();
    TSVGElementObj(const TSVGElementObj &) = delete;
    TSVGElementObj &operator=(const TSVGElementObj &) = delete;

    // Tree.
    TSVGElementObj *Parent() const { return FParent; }
    TSVGRootObj *Root() const { return FRoot; }
    TSVGElementObj *HostSVG() const { return FHostSVG; }
    TSVGElementObj *PatternObj() const { return FPattern; }
    int GetCount() const { return int(FItems.size()); }
    TSVGElementObj *GetItem(int index) const;
    int SerialNumber() const;
    TSVGElement Element() const { return FElement; }
    QString ElementName() const;
    const QString &ID() const { return FID; }
    // Takes the child as the last one: its root, pattern and host follow this element.
    TSVGElementObj *AddChild(std::unique_ptr<TSVGElementObj> child);
    void ClearItems();
    virtual void Clear();
    // The options of the kind, with a pattern that is painting its tile paintable and matrix-bearing.
    virtual TSVGElementOptionSet Options() const;
    bool HasOption(TSVGElementOptions o) const { return Options().Contains(o); }

    // Reading the parsed document.
    void ReadNode(const TqnvSVGXMLItem &node);

    // Cascade and attributes.
    TqnvCSSStyle &InlineStyle() { return FInlineStyle; }
    TqnvCSSStyle &AttributeStyle() { return FAttributeStyle; }
    const QStringList &Classes() const { return FClasses; }
    void BuildStylesApplyingSequence();
    const std::vector<const TqnvCSSStyle *> &StylesApplyingSequence() const { return FStylesApplyingSequence; }
    bool GetIsAttrEnabled(TSVGAttribute a) const { return FIsAttrEnabled.test(size_t(a)); }
    void SetIsAttrEnabled(TSVGAttribute a, bool value) { FIsAttrEnabled.set(size_t(a), value); }
    // The attribute's object, kept from now on (for changing it, or reading it again and again).
    TSVGAttributeObj &GetAttrObj(TSVGAttribute a);
    // The attribute was read from the element's styles (not its default).
    bool IsAttrSet(TSVGAttribute a);
    // Reads the attribute through `read`, from its kept object or, for one no style sets, from
    // its default made for this read.
    template <class Read>
    auto readAttr(TSVGAttribute a, Read read)
    {
        std::optional<TSVGAttributeObj> scratch;
        return read(attrForRead(a, scratch));
    }

    double atAlpha(TSVGAttribute a);
    TSVGColorSW atColorCurrent(TSVGAttribute a);
    TSVGColorSW atColorInherit(TSVGAttribute a);
    double atFontWeight(TSVGAttribute a);
    bool atIsDefault(TSVGAttribute a) { return readAttr(a, [](const TSVGAttributeObj &o) { return o.IsDefault(); }); }
    bool atIsPercent(TSVGAttribute a) { return readAttr(a, [](const TSVGAttributeObj &o) { return o.IsPercent(); }); }
    double atLength(TSVGAttribute a, double base = kNoLengthBase)
    {
        return readAttr(a, [base](const TSVGAttributeObj &o) { return o.GetLength(base); });
    }
    double atLengthAuto(TSVGAttribute a, double base = kNoLengthBase)
    {
        return readAttr(a, [base](const TSVGAttributeObj &o) { return o.GetLengthAuto(base); });
    }
    void atSetLengthAuto(TSVGAttribute a, double value) { GetAttrObj(a).SetLengthAuto(value); }
    double atLengthInherit(TSVGAttribute a);
    std::vector<double> atLengthList(TSVGAttribute a)
    {
        return readAttr(a, [](const TSVGAttributeObj &o) { return o.GetLengthList(); });
    }
    std::vector<double> atLengthListNoneInherit(TSVGAttribute a);
    TSVGTransform atMatrix(TSVGAttribute a) { return readAttr(a, [](const TSVGAttributeObj &o) { return o.GetTransform(); }); }
    double atNumber(TSVGAttribute a) { return readAttr(a, [](const TSVGAttributeObj &o) { return o.GetNumber(); }); }
    double atNumberInherit(TSVGAttribute a);
    TSVGPaint atPaint(TSVGAttribute a);
    TSVGPreserveAspectRatio atPAR()
    {
        return readAttr(TSVGAttribute::at_preserveAspectRatio, [](const TSVGAttributeObj &o) { return o.GetPreserveAspectRatio(); });
    }
    std::vector<TSinglePoint> atPoints()
    {
        return readAttr(TSVGAttribute::at_points, [](const TSVGAttributeObj &o) { return o.GetSinglePointDynSrray(); });
    }
    TSVGSpecificWord atSpecificWord(TSVGAttribute a);
    TSVGWordSet atSpecificWordSet(TSVGAttribute a);
    QString atString(TSVGAttribute a) { return readAttr(a, [](const TSVGAttributeObj &o) { return o.GetString(); }); }
    QString atStringInherit(TSVGAttribute a);
    QString atURI(TSVGAttribute a) { return readAttr(a, [](const TSVGAttributeObj &o) { return o.GetURI(); }); }

    // Lookup and copies.
    // The first element of the subtree with the id (the element before its children). With
    // originalsOnly, content that "use" elements made is not searched: references must not
    // point into it, because every preparation frees and rebuilds it.
    TSVGElementObj *FindByID(const QString &id, bool originalsOnly = true);
    TSVGElementObj *Clone(TSVGElementObj *parent) const;
    virtual void AssignTo(TSVGElementObj &dest) const;
    virtual std::unique_ptr<TSVGElementObj> CreateOfSameClass() const;
    bool IsUseContent() const { return FIsUseContent; }
    void SetUseContent() { FIsUseContent = true; }

    // Preparation and painting.
    virtual void ConstructPath() {}
    virtual void ClarifyOwnShorthandProperties();
    virtual void EvaluateSwitch() {}
    virtual void CalcSelfBounds(TSingleBounds &bounds);
    virtual double GetPatternFactor();
    virtual bool IsRoot() const { return false; }
    virtual double GetHostWidth();
    virtual double GetHostHeight();
    virtual double GetHostDiagonal();
    virtual double GetWidth() { return FObjBounds.Width; }
    virtual double GetHeight() { return FObjBounds.Height; }
    virtual void GetTransform(TSVGTransform &matrix);
    virtual double CalcFillOpacity();
    virtual double CalcStrokeOpacity();
    virtual bool IsForceLengthToPercent();
    const TSVGCanvasClass &CanvasClass() const;

    void ClarifyUses();
    void CalculateMatrices();
    void CalcMatrix();
    void ClarifyBounds();
    void GetBounds(TSingleBounds &bounds);
    TSingleBounds Bounds() const { return FObjBounds; }
    double GetDiagonal();
    double GetDirectionalSize(TSVGDirection direction);
    double GetDirectionalHostSize(TSVGDirection direction);
    bool IsNeedsPainting();
    bool IsInPattern() const { return FPattern && FPattern != this; }
    bool SwitchedOn() const { return FSwitchedOn; }
    void SetSwitchedOn(bool on) { FSwitchedOn = on; }
    const TSVGTransform &CompleteMatrix() const { return FCompleteMatrix; }
    const TSVGTransform &InnerMatrix() const { return FInnerMatrix; }

    // Walks, parents before children.
    void ForEach(const std::function<void(TSVGElementObj &)> &visit);

protected:
    const TSVGAttributeObj &attrForRead(TSVGAttribute a, std::optional<TSVGAttributeObj> &scratch);
    void checkAttrEnabled(TSVGAttribute a) const;
    void SetElement(TSVGElement kind);
    virtual void ReadChildren(const TqnvSVGXMLItem &node);
    virtual void ReadAttribute(const QString &name, const QString &value);

    TSVGElementObj *FParent = nullptr;
    std::vector<std::unique_ptr<TSVGElementObj>> FItems;
    TSVGElementObj *FHostSVG = nullptr;
    std::vector<const TqnvCSSStyle *> FStylesApplyingSequence;
    // An element keeps objects for the few attributes it was asked about, not a slot for each
    // of the dozens it accepts: large drawings hold tens of thousands of elements.
    struct KeptAttr {
        TSVGAttribute attribute;
        std::unique_ptr<TSVGAttributeObj> object;
    };
    std::vector<KeptAttr> FAttrObj;
    TSVGAttributeObj *keptAttr(TSVGAttribute a) const;
    void forgetAttr(TSVGAttribute a);
    std::bitset<kSVGAttributeCount> FIsAttrEnabled;
    // Attributes read and found set by no style: each read makes their default object afresh
    // instead of keeping one per element for every attribute ever asked about.
    std::bitset<kSVGAttributeCount> FAttrUnset;
    QString FID;
    TSVGRootObj *FRoot = nullptr;
    TSVGElementObj *FPattern = nullptr;
    TSVGElement FElement = TSVGElement::el_g;
    TqnvCSSStyle FInlineStyle;
    TqnvCSSStyle FAttributeStyle;
    QStringList FClasses;
    bool FSwitchedOn = true;
    bool FIsUseContent = false;
    TSVGTransform FCompleteMatrix;
    TSVGTransform FInnerMatrix;
    TSingleBounds FObjBounds;
};

// "defs" and "stop" hold data only.
class Tel_defs final : public TSVGElementObj {
public:
    Tel_defs() : TSVGElementObj(TSVGElement::el_defs) {}
};

class Tel_stop final : public TSVGElementObj {
public:
    Tel_stop() : TSVGElementObj(TSVGElement::el_stop) {}
    TSVGGradientStopData GetStopData();
};

class TSVGGradient : public TSVGElementObj {
public:
    using TSVGElementObj::TSVGElementObj;
    TSVGGradientArray GetStops(double opacity);
    virtual TSVGGradientData GetGradientData(TSVGElementObj *user, double opacity);
    TSVGElementObj *User() const { return FUser; }

protected:
    // The element whose children give the stops; resolved once among the document's originals.
    TSVGElementObj *FHrefObj = nullptr;
    bool hrefResolved_ = false;
    TSVGElementObj *FUser = nullptr;
    double coordinate(TSVGAttribute a, bool horizontal);
};

class Tel_linearGradient final : public TSVGGradient {
public:
    Tel_linearGradient() : TSVGGradient(TSVGElement::el_linearGradient) {}
    TSVGGradientData GetGradientData(TSVGElementObj *user, double opacity) override;
};

class Tel_radialGradient final : public TSVGGradient {
public:
    Tel_radialGradient() : TSVGGradient(TSVGElement::el_radialGradient) {}
    TSVGGradientData GetGradientData(TSVGElementObj *user, double opacity) override;
};

// Drawable elements: clip list, geometry and the paint procedure.
class TSVGBaseObj : public TSVGElementObj {
public:
    using TSVGElementObj::TSVGElementObj;
    void ConstructPath() override;
    void CalcSelfBounds(TSingleBounds &bounds) override;
    virtual void PaintGeometry(TSVGCanvas &canvas);
    virtual void PaintToPath(TSVGCanvasPath &path);
    virtual void PaintToGraphics(TSVGCanvas &canvas);
    TSVGCanvasPath *Path() const { return FPath.get(); }
    void AssignTo(TSVGElementObj &dest) const override;

protected:
    // Clip list and canvas transform for this element; false when a clip reference fails.
    void ApplyClipAndTransform(TSVGCanvas &canvas);
    void SetPaint(TSVGCanvas &canvas, TSVGDrawType drawType, const TSVGPaint &paint, double opacity);
    void NewPath();

    std::vector<std::unique_ptr<TSVGCanvasPath>> FCanvasClipList;
    std::unique_ptr<TSVGCanvasPath> FPath;
};

class Tel_g final : public TSVGBaseObj {
public:
    Tel_g() : TSVGBaseObj(TSVGElement::el_g) {}
};

class Tel_a final : public TSVGBaseObj {
public:
    Tel_a() : TSVGBaseObj(TSVGElement::el_a) {}
};

class Tel_switch final : public TSVGBaseObj {
public:
    Tel_switch() : TSVGBaseObj(TSVGElement::el_switch) {}
    void EvaluateSwitch() override;
};

// The system's locale name as "ll-cc" in lower case ("ru-ru"); tests replace it.
using TSVGLocaleProvider = std::function<QString()>;
void SetSVGLocaleProvider(TSVGLocaleProvider provider);
QString SVGSystemLocaleName();

class Tel_use final : public TSVGBaseObj {
public:
    Tel_use() : TSVGBaseObj(TSVGElement::el_use) {}
    void Construct();
    void PaintToPath(TSVGCanvasPath &path) override;
    void PaintToGraphics(TSVGCanvas &canvas) override;
    TSVGElementObj *HrefObj() const { return FHrefObj; }

private:
    TSVGElementObj *FHrefObj = nullptr;
    bool hrefResolved_ = false;
};

class Tel_rect final : public TSVGBaseObj {
public:
    Tel_rect() : TSVGBaseObj(TSVGElement::el_rect) {}
    void ConstructPath() override;
};

class Tel_circle final : public TSVGBaseObj {
public:
    Tel_circle() : TSVGBaseObj(TSVGElement::el_circle) {}
    void ConstructPath() override;
};

class Tel_ellipse final : public TSVGBaseObj {
public:
    Tel_ellipse() : TSVGBaseObj(TSVGElement::el_ellipse) {}
    void ConstructPath() override;
};

class Tel_line final : public TSVGBaseObj {
public:
    Tel_line() : TSVGBaseObj(TSVGElement::el_line) {}
    void ConstructPath() override;
};

class Tel_polyline : public TSVGBaseObj {
public:
    Tel_polyline() : TSVGBaseObj(TSVGElement::el_polyline) {}
    void ConstructPath() override;

protected:
    explicit Tel_polyline(TSVGElement kind) : TSVGBaseObj(kind) {}
    std::vector<TSinglePoint> FPoints;
};

class Tel_polygon final : public Tel_polyline {
public:
    Tel_polygon() : Tel_polyline(TSVGElement::el_polygon) {}
};

// One command of path data, with absolute points.
struct TSVGPathCommand {
    QChar Letter;
    TSinglePoint FStart, FStop, FControl0, FControl1, FControl2;
    double RX = 0, RY = 0, FXRot = 0;
    int FLarge = 0, FSweep = 0;
};

// Reads path data command by command, handing each to `take` as it is read, without keeping
// the data's numbers as texts or its commands as a list. A command whose numbers run out ends
// the data, as does `take` answering false: the commands before it were taken.
void ForEachPathCommand(QStringView text, const std::function<bool(const TSVGPathCommand &)> &take);
// The commands of path data, in a list.
std::vector<TSVGPathCommand> ReadPathData(const QString &text);
// Appends a command's piece to the path.
void AddPathCommandToPath(const TSVGPathCommand &command, TSVGCanvasPath &path);
// The elliptical arc from p1 to p2 as cubic Bézier curves (a line when a radius is 0).
void AddSVGArcToPath(TSinglePoint p1, TSinglePoint p2, double rx, double ry, double xRotation, int large,
                     int sweep, TSVGCanvasPath &path);

class Tel_path final : public TSVGBaseObj {
public:
    Tel_path() : TSVGBaseObj(TSVGElement::el_path) {}
    void ConstructPath() override;
    // The commands its path was last built of.
    int CommandCount() const { return commandCount_; }

private:
    int commandCount_ = 0;
};

class Tel_image final : public TSVGBaseObj {
public:
    Tel_image() : TSVGBaseObj(TSVGElement::el_image) {}
    void ConstructPath() override;
    void CalcSelfBounds(TSingleBounds &bounds) override { bounds = FObjBounds; }
    void PaintToGraphics(TSVGCanvas &canvas) override;
    // Copies made by "use" share the element's image: it is read from the reference once.
    void AssignTo(TSVGElementObj &dest) const override;
    const TSVGCanvasImage *Image() const { return FLoaded->image.get(); }

private:
    struct Loaded {
        bool tried = false;
        std::shared_ptr<const TSVGCanvasImage> image;
    };
    void LoadImage();
    std::shared_ptr<Loaded> FLoaded = std::make_shared<Loaded>();
};

// Base64 as image data URIs carry it (blanks and line breaks inside dropped).
QByteArray DecodeBase64(const QString &text);

class Tel_clipPath final : public TSVGBaseObj {
public:
    Tel_clipPath() : TSVGBaseObj(TSVGElement::el_clipPath) {}
    const TSVGCanvasPath &GetInnerClipPath(const TSingleBounds &box, const TSVGTransform &userMatrix);
    void ConstructPath() override {}

private:
    std::unique_ptr<TSVGCanvasPath> FInnerClipPath;
    std::unique_ptr<TSVGCanvasPath> FTransformedPath;
    TSVGTransform FLastMatrix;
};

// Text elements: their characters become glyph outlines laid out from their own origin lists
// or from those of the run before them, and the bars of their decorations.
class TSVGCustomText : public TSVGBaseObj {
public:
    using TSVGBaseObj::TSVGBaseObj;
    const QString &Text() const { return FText; }
    void SetText(const QString &text) { FText = text; }
    double TextWidth() const { return FTextWidth; }
    double FontHeight() const { return FFontHeight; }
    const TTextOrigin &TextOrigin() const { return FTextOrigin; }
    TSVGCanvasPath *Decoration(TTextDecoration d) const { return FDecorations[size_t(d)].get(); }
    void AssignTo(TSVGElementObj &dest) const override;
    void ConstructPath() override;
    void PaintGeometry(TSVGCanvas &canvas) override;
    TSVGFontData GetFontData();
    void CalcTextLayout();
    // The width of the element's own characters and of all the text inside it.
    double Advance() const;
    static void CreatePlainText(TSVGElementObj &parent, const QString &text, int childNodeCount, int childNodeIndex);

protected:
    bool IsInsideTextPath() const;
    void FreeDecorations();
    void JoinLines();
    void TakeOverOrigin();
    void AdjustBaseline(const TSVGFontData &font);

    QString FText;
    double FTextWidth = 0;
    std::array<std::unique_ptr<TSVGCanvasPath>, kTextDecorationCount> FDecorations;
    TTextOrigin FTextOrigin;
    double FFontHeight = 0;

    friend class Tel_textPath;
};

class Tel_text final : public TSVGCustomText {
public:
    Tel_text() : TSVGCustomText(TSVGElement::el_text) {}
};

class Tel_tspan final : public TSVGCustomText {
public:
    Tel_tspan() : TSVGCustomText(TSVGElement::el_tspan) {}
};

// Lays its own characters and those of the text inside it along the geometry of a "path".
class Tel_textPath final : public TSVGCustomText {
public:
    Tel_textPath() : TSVGCustomText(TSVGElement::el_textPath) {}
    void ConstructPath() override;

private:
    void LayOut(TSVGCustomText &text, TSVGCanvasPathText &pathText, double startOffset, double &offset);
};

class Tel_svg : public TSVGBaseObj {
public:
    Tel_svg() : TSVGBaseObj(TSVGElement::el_svg) {}
    void GetTransform(TSVGTransform &matrix) override;
    void CalcSelfBounds(TSingleBounds &bounds) override { bounds = GetViewBox(); }
    double GetWidth() override;
    double GetHeight() override;
    virtual TSVGTransform GetViewportOffset();
    virtual TSinglePoint AdjustAlignOffset(const TSinglePoint &p) { return p; }
    virtual TSVGTransform GetExternalOffset() { return IdentityTransform(); }
    virtual TSVGTransform GetExternalScaling() { return IdentityTransform(); }
    virtual TSVGTransform GetExternalRotation() { return IdentityTransform(); }
    virtual TSingleBounds GetViewBox();
    double GetViewBoxWidth() { return GetViewBox().Width; }
    double GetViewBoxHeight() { return GetViewBox().Height; }
    double GetViewBoxDiagonal();
    // Paints this element's tree on the painter with a canvas of the root's class.
    virtual void PaintTo(QPainter *painter);
    void ResetRootMatrix() { rootMatrixComputed_ = false; }
    // The paint walk from this element.
    void PaintTree(TSVGElementObj &element, TSVGCanvas &canvas);

protected:
    explicit Tel_svg(TSVGElement kind) : TSVGBaseObj(kind) {}
    TSVGTransform FRootMatrix;
    bool rootMatrixComputed_ = false;
};

class Tel_pattern final : public Tel_svg {
public:
    Tel_pattern();
    TSVGElementOptionSet Options() const override;
    double GetPatternFactor() override { return FPatternFactor; }
    double CalcFillOpacity() override;
    double CalcStrokeOpacity() override;
    bool IsForceLengthToPercent() override;
    TSVGTransform GetViewportOffset() override { return IdentityTransform(); }
    TSingleBounds GetViewBox() override;
    TSVGPatternData GetPatternData(TSVGElementObj *user, double opacity);
    TSVGElementObj *User() const { return FUser; }
    bool IsPaintingTile() const { return paintingTile_; }
    void CalcPatternFactor();

private:
    TSVGElementObj *FUser = nullptr;
    double FPatternFactor = 1;
    bool paintingTile_ = false;
};

// The document: loading, external settings, preparation and painting.
class TSVGRootObj final : public Tel_svg {
public:
    TSVGRootObj();
    explicit TSVGRootObj(std::shared_ptr<const TSVGCanvasClass> canvasClass);
    ~TSVGRootObj() override;

    void LoadFromFile(const QString &fileName);
    void LoadFromStream(const QByteArray &bytes);
    void LoadFromText(const QString &text);
    // Reads the other picture's source, taking the images it decoded: a copy decodes none of
    // them again.
    void LoadCopyOf(const TSVGRootObj &other);
    QByteArray SaveToBytes() const;
    void PaintTo(QPainter *painter) override;
    void Prepare();
    // Prepared for the external settings as they stand: a preparation is kept for the settings
    // it was made for, so that setting a frame, restoring it and setting it again (as every
    // draw of a picture does) prepares once.
    bool IsPrepared() const;
    int PrepareCount() const { return prepareCount_; }

    bool IsRoot() const override { return true; }
    double GetWidth() override;
    double GetHeight() override;
    double GetOuterWidth();
    double GetOuterHeight();
    double GetHostWidth() override { return FExternalBounds.Width; }
    double GetHostHeight() override { return FExternalBounds.Height; }
    double GetHostDiagonal() override;
    double CalcFillOpacity() override;
    double CalcStrokeOpacity() override;
    void ClarifyOwnShorthandProperties() override;
    void Clear() override;
    TSinglePoint AdjustAlignOffset(const TSinglePoint &p) override;
    TSVGTransform GetExternalOffset() override;
    TSVGTransform GetExternalScaling() override;
    TSVGTransform GetExternalRotation() override;
    void ReadStyle(const QString &text) { FStyleList.AddText(text); }

    const TqnvCSSList &StyleList() const { return FStyleList; }
    const QString &Source() const { return FSource; }
    const QString &FileName() const { return FFileName; }
    const TSVGCanvasClass &SVGCanvasClass() const { return *FSVGCanvasClass; }
    void SetCanvasClass(std::shared_ptr<const TSVGCanvasClass> canvasClass);

    double ExternalOpacity() const { return FExternalOpacity; }
    double ExternalAngle() const { return FExternalAngle; }
    double ExternalFontSize() const { return FExternalFontSize; }
    const QString &ExternalFontName() const { return FExternalFontName; }
    const TSingleBounds &ExternalBounds() const { return FExternalBounds; }
    const TSinglePoint &ExternalScale() const { return FExternalScale; }
    bool ExternalCentered() const { return FExternalCentered; }
    void SetExternalOpacity(double v);
    void SetExternalAngle(double v);
    void SetExternalFontSize(double v);
    void SetExternalFontName(const QString &v);
    void SetExternalBounds(const TSingleBounds &v);
    void SetExternalScale(const TSinglePoint &v);
    void SetExternalCentered(bool v);

    // Bookkeeping of the limits during one preparation and one paint.
    int &UseElementCount() { return useElements_; }
    // One more path command for this preparation; false once kMaxSVGPathCommands are built.
    bool TakePathCommand()
    {
        if (pathCommands_ >= kMaxSVGPathCommands)
            return false;
        ++pathCommands_;
        return true;
    }
    std::vector<const TSVGElementObj *> &UseStack() { return useStack_; }
    // The image of the bytes, decoded the first time they are asked for and shared from then
    // on; null for bytes no reader knows and for images left out (see ImageProblem).
    std::shared_ptr<const TSVGCanvasImage> ImageOf(const QByteArray &bytes);
    // Why images were left out (past kMaxSVGImagePixels, or refused by their decoder): the
    // first reason and how many more; empty when none was.
    QString ImageProblem() const;
    // Images decoded for this picture since it was loaded.
    int ImageDecodeCount() const { return imageDecodes_; }
    std::vector<const Tel_pattern *> &PatternStack() { return patternStack_; }
    int &PatternTiles() { return patternTiles_; }

private:
    struct PrepareKey {
        TSingleBounds bounds;
        TSinglePoint scale;
        bool centered = false;
        double angle = 0;
        double fontSize = 0;
        double opacity = 0;
        QString fontName;
    };
    PrepareKey currentKey() const;
    static bool sameKey(const PrepareKey &a, const PrepareKey &b);
    // The children's bounds united, kept for the settings they were asked for.
    TSingleBounds outerBounds();
    void unprepare(bool matrix);
    void prepareIfNeeded();
    void readText(const QString &source);
    std::shared_ptr<const TSVGCanvasImage> decodeImage(const QByteArray &bytes);
    // Whether an image of the size still fits the picture's pixels; notes why not.
    bool imageFits(QSize size);
    void leaveImageOut(const QString &why);
    void forgetImages();

    QString FSource;
    QString FFileName;
    TqnvCSSList FStyleList;
    double FExternalOpacity = 1;
    double FExternalAngle = 0;
    double FExternalFontSize = 16;
    QString FExternalFontName = QStringLiteral("times");
    TSingleBounds FExternalBounds = MakeBounds(0, 0, 300, 150);
    TSinglePoint FExternalScale = MakePoint(1, 1);
    bool FExternalCentered = false;
    std::shared_ptr<const TSVGCanvasClass> FSVGCanvasClass;
    bool FIsPrepared = false;
    PrepareKey preparedKey_;
    bool hasOuter_ = false;
    PrepareKey outerKey_;
    TSingleBounds outerBounds_;
    int prepareCount_ = 0;
    int pathCommands_ = 0;
    int useElements_ = 0;
    std::vector<const TSVGElementObj *> useStack_;
    std::vector<const Tel_pattern *> patternStack_;
    int patternTiles_ = 0;
    QHash<QByteArray, std::shared_ptr<const TSVGCanvasImage>> images_;
    int64_t imagePixels_ = 0;
    int imageDecodes_ = 0;
    int imagesLeftOut_ = 0;
    QString firstImageProblem_;
};

// Makes the element object of a kind ("svg" as a nested Tel_svg); none for kinds that create
// no element.
std::unique_ptr<TSVGElementObj> CreateSVGElement(TSVGElement kind);

// The canvas every root draws with unless it is given another: Qt's painter.
std::shared_ptr<const TSVGCanvasClass> DefaultSVGCanvasClass();

} // namespace tarmin::report
