#pragma once
// Lines (straight, as one side of the frame, or diagonal, with arrows), pictures (held in the
// template, read from a data field, a file or a data link, drawn through the picture-format
// registry) and signature fields (a picture that marks where a document is signed).
#include "report/model/picturedata.h"
#include "report/model/propdata.h"
#include "report/pictures/cachedgraphic.h"
#include "report/pictures/graphicformats.h"
#include "report/model/view.h"

#include <QPointF>

#include <functional>

namespace tarmin::report {

class TqnvCustomLineView : public TqnvStretcheable {
public:
    TqnvCustomLineView();
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    QString Diff(const TqnvComponent *Reference) const override;
    bool IsContain(double X, double Y) const override;
    bool IsInRect(const TqnvRect &Rect) const override;
    // Flags of the designer's line tools: non-zero low word a diagonal; 2 an end arrow, 3 a
    // start arrow, 4 both.
    void DesignCreate(int Flags);
    // A line drawn from right to left or bottom to top is pictured over the same span taken
    // the other way round; its place and size are as before afterwards.
    using TqnvView::GetVectorGraphic;
    std::unique_ptr<TqnvMetafile> GetVectorGraphic(bool DrawFill) override;

    // The line's own fill colour (the line's colour, style and width are its frame's).
    int LineColor() const { return FColor; }
    void SetLineColor(int Value) { FColor = Value; }
    bool Diagonal() const { return FDiagonal; }
    void SetDiagonal(bool Value) { FDiagonal = Value; }
    bool ArrowEnd() const { return FArrowEnd; }
    void SetArrowEnd(bool Value) { FArrowEnd = Value; }
    int ArrowLength() const { return FArrowLength; }
    void SetArrowLength(int Value) { FArrowLength = Value; }
    bool ArrowSolid() const { return FArrowSolid; }
    void SetArrowSolid(bool Value) { FArrowSolid = Value; }
    bool ArrowStart() const { return FArrowStart; }
    void SetArrowStart(bool Value) { FArrowStart = Value; }
    int ArrowWidth() const { return FArrowWidth; }
    void SetArrowWidth(int Value) { FArrowWidth = Value; }

private:
    void drawArrow(Canvas &Canvas, int X1, int Y1, int X2, int Y2);
    void drawStraight();

    int FColor = clNone;
    bool FDiagonal = false;
    bool FArrowEnd = false;
    int FArrowLength = 20;
    bool FArrowSolid = false;
    bool FArrowStart = false;
    int FArrowWidth = 5;
};

class TqnvLineView : public TqnvCustomLineView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
};

// The arrow at tip (X1, Y1) of a line whose other end is (X2, Y2), W wide and L long (device
// pixels, unrounded): its base point on the line and its two wings. False when the figures
// give no finite arrow.
bool ArrowGeometry(double X1, double Y1, double X2, double Y2, double W, double L, QPointF &Base, QPointF &Wing1, QPointF &Wing2);

constexpr int32_t kLoadPictureFailed = int32_t(0x80070057);

// A view whose picture lives in the picture cache of prepared pages: the page keeps its image
// index, and a view rebuilt from the page draws the cache's shared decoded graphic.
class IqnvCachedView {
public:
    virtual ~IqnvCachedView() = default;
    // Puts a changed picture into the cache and keeps its index.
    virtual void StoreInCache(IqnvPictureCache &Cache) = 0;
    virtual void FetchFromCache(TqnvCachedGraphicType Kind, IqnvPictureCache *Cache) = 0;
    virtual bool NeedsCacheUpdate(TqnvCachedGraphicType Kind) const = 0;
    virtual void ReleaseCached() = 0;
};

class IqnvReportContext;

// The file a picture's FileLink (its expressions expanded) loads: the name as it stands, or a
// relative name beside the report's template; empty when neither exists.
QString PictureFileOf(const QString &FileLink, const IqnvReportContext *Context);

// Where a picture that fails to draw is listed when its view stands in no report, as on a
// prepared page drawn for output: whoever draws the page lists the lines for the time it draws
// (on the drawing thread). Each line begins with the view's name.
class PictureDrawErrors {
public:
    explicit PictureDrawErrors(std::function<void(const QString &)> List);
    ~PictureDrawErrors();
    PictureDrawErrors(const PictureDrawErrors &) = delete;
    PictureDrawErrors &operator=(const PictureDrawErrors &) = delete;
    // Hands the line to the list set last; nothing happens without one.
    static void List(const QString &Line);

private:
    std::function<void(const QString &)> previous_;
};

class TqnvPictureView : public TqnvView, public IqnvDataLinkObject, public IqnvCachedView {
public:
    TqnvPictureView();
    ~TqnvPictureView() override;
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();

    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;
    // The view's step (which loads a data link), then the file named by FileLink, or a data
    // field's bytes.
    void GetData() override;
    QString Diff(const TqnvComponent *Reference) const override;
    bool IsEMFExportable() const override;

    // Loads the picture from the stream at 0 (ResetStreamPos) or at its position; 0 on
    // success, kLoadPictureFailed (with the picture cleared) on failure.
    virtual int32_t LoadPictureFromStream(QIODevice &Stream, bool ResetStreamPos);

    bool IsEmpty() const;
    const TGraphic *GetGraphic() const;
    int GraphicWidth() const;
    int GraphicHeight() const;
    bool GraphicTransparency() const;
    bool GraphicIsVector() const;
    bool GraphicHasAlpha() const;
    bool GraphicHasMaskColor() const;
    int GraphicTransparentColor() const;
    bool GraphicIsTranslucent() const;
    // The format of the current graphic (none without one).
    const TqnvCustomGraphicFormat *GraphicFormat() const;

    // The picture; a view that only holds a cached graphic takes a copy of it first.
    TPicture &Picture();
    TqnvPictureData *PictureData() const { return FPictureData.get(); }
    TqnvDataLink *DataLink() const;
    bool HasDataLink() const { return FDataLink != nullptr; }

    // The drawing options, one bit each.
    bool GraphicProp(int Index) const { return Index >= 0 && Index <= 7 && ((FGraphicProps >> Index) & 1); }
    void SetGraphicProp(int Index, bool Value);
    TqnvGraphicDrawProps GraphicProps() const { return FGraphicProps; }
    bool AutoSize() const { return GraphicProp(fgdAutoSize); }
    void SetAutoSize(bool Value) { SetGraphicProp(fgdAutoSize, Value); }
    bool Center() const { return GraphicProp(fgdCenter); }
    void SetCenter(bool Value) { SetGraphicProp(fgdCenter, Value); }
    bool KeepAspectRatio() const { return GraphicProp(fgdKeepAspectRatio); }
    void SetKeepAspectRatio(bool Value) { SetGraphicProp(fgdKeepAspectRatio, Value); }
    bool Stretched() const { return GraphicProp(fgdStretch); }
    void SetStretched(bool Value) { SetGraphicProp(fgdStretch, Value); }
    bool Transparent() const { return GraphicProp(fgdTransparent); }
    void SetTransparent(bool Value) { SetGraphicProp(fgdTransparent, Value); }
    bool HightQuality() const { return GraphicProp(fgdHiQuality); }
    void SetHightQuality(bool Value) { SetGraphicProp(fgdHiQuality, Value); }
    int TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(int Value) { FTransparentColor = Value; }
    QString FileLink() const { return FFileLink; }
    void SetFileLink(const QString &Value) { FFileLink = Value; }
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    bool IsImageIndexStored() const { return FIsImageIndexStored; }
    void SetIsImageIndexStored(bool Value) { FIsImageIndexStored = Value; }
    bool IsPictureStored() const { return FIsPictureStored; }
    void SetIsPictureStored(bool Value) { FIsPictureStored = Value; }
    bool PictureChanged() const { return FPictureChanged; }
    // Each preparation puts the picture into the pages' cache afresh.
    void BeforeStartReport() override { FPictureChanged = true; }

    // IqnvCachedView
    void StoreInCache(IqnvPictureCache &Cache) override;
    void FetchFromCache(TqnvCachedGraphicType Kind, IqnvPictureCache *Cache) override;
    bool NeedsCacheUpdate(TqnvCachedGraphicType Kind) const override;
    void ReleaseCached() override { FCached.reset(); }
    const IqnvCachedGraphic *Cached() const { return FCached.get(); }

    // IqnvDataLinkObject
    bool LoadLinkedData(QIODevice &Stream) override { return LoadPictureFromStream(Stream, true) == 0; }
    QString LinkFor(TqnvDataLinkLoadMethod LoadMethod) const override { return TqnvDataLink::GetLink(FDataLink.get(), LoadMethod); }
    bool IsExpressionLinked() const override { return TqnvDataLink::IsExpressionLink(FDataLink.get()); }

protected:
    TqnvDataLink *DataLinkObject() const override { return FDataLink.get(); }
    IqnvDataLinkObject *DataLinkTarget() override { return FDataLink ? this : nullptr; }

private:
    void pictureChanged();
    void applyAutoSize();
    void takeCachedIntoPicture();
    void loadLinkedFile(const QString &FileName);
    // A failure of the view while the report runs goes to the report's list, naming the view and
    // its line in the template; on a page drawn outside a report, to whoever draws it
    // (PictureDrawErrors). The view goes on without what failed.
    void listError(const QString &Message) const;

    TqnvGraphicDrawProps FGraphicProps = propsOf({fgdKeepAspectRatio, fgdStretch, fgdClip});
    QString FFileLink;
    mutable std::unique_ptr<TqnvDataLink> FDataLink;
    int FImageIndex = 0;
    bool FIsImageIndexStored = false;
    bool FIsPictureStored = true;
    TPicture FPicture;
    // The stored "Data" of a picture that could not be read, written back as it came.
    QByteArray FUnreadPicture;
    bool FPictureChanged = false;
    // The cache the image index belongs to (its generation; 0 for none).
    uint64_t FStoredIn = 0;
    std::shared_ptr<IqnvCachedGraphic> FCached;
    int FTransparentColor = clWhite;
    mutable const TqnvCustomGraphicFormat *FGFormat = nullptr;
    mutable const GraphicClass *FGFormatClass = nullptr;
    std::unique_ptr<TqnvPictureData> FPictureData;
};

enum TPDFSignatureKind { skInvisible, skVisible, skEmpty };

class TqnvDigitalSignatureView : public TqnvPictureView {
public:
    const ClassInfo &classInfo() const override;
    static const ClassInfo &staticClassInfo();
    void Draw(Canvas &Canvas, double ScaleX, double ScaleY, double OffsetX, double OffsetY) override;

    int Kind() const { return FKind; }
    void SetKind(int Value) { FKind = Value; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString &Value) { FDescription = Value; }

private:
    int FKind = skInvisible;
    QString FDescription;
};

} // namespace tarmin::report
