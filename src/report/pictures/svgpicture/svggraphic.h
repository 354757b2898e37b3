#pragma once
// An SVG document held as a picture. Its stored form "Data" is a signed 32-bit little-endian
// byte count followed by the document's source as UTF-8 with a byte-order mark and CR LF line
// ends; its size is the document's outer size.
#include "report/pictures/graphic.h"

#include <QImage>
#include <QIODevice>
#include <QString>

#include <memory>

namespace tarmin::report {

class TSVGRootObj;

// True when the rectangle (both sides below 8000) is better painted into a temporary metafile
// scaled up so that its longer side is 8000, keeping the aspect ratio; `target` then holds that
// size at (0, 0). Rectangles of 8000 or more are painted directly.
bool MetafileRenderSize(const Rect &rect, Rect &target);

// The kind under which metafiles carry SVG documents, and the painter that plays them.
inline const QByteArray kSvgDocumentKind = QByteArrayLiteral("SVG");
void PaintEmbeddedSVG(Canvas &canvas, const Rect &dest, const QByteArray &document);

class TqnvSVGGraphic : public TGraphic {
public:
    TqnvSVGGraphic();
    ~TqnvSVGGraphic() override;
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }

    // Raises what the document's file raises (missing, malformed). Its images may show files
    // beside it, which it takes in as it is opened.
    void LoadFromFile(const QString &fileName) override;
    // A malformed document raises nothing: the picture keeps what the root holds after the
    // failed load. Both notify the change in either case.
    void LoadFromStream(QIODevice &stream) override;
    void LoadFromText(const QString &text);
    void SaveToStream(QIODevice &stream) const override;

    // "Data": reading raises every error (a short stream, a malformed document) and notifies
    // nothing.
    void ReadData(QIODevice &stream) override;
    void WriteData(QIODevice &stream) const override;

    // Another SVG graphic takes a deep copy of this document; other destinations take nothing.
    bool AssignTo(TGraphic &dest) const override;
    void Assign(const TGraphic &source) override;

    // A document whose root has no elements is empty, whatever size it declares.
    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    // Sets the external bounds' width (height) unless it already is that value; the document
    // stays prepared.
    void SetWidth(double value);
    void SetHeight(double value);

    // Paints the document stretched into `rect`. Errors of the paint reach the caller with the
    // root's external bounds as they were before; images the limits left out raise
    // "EInvalidGraphic" after the rest is painted.
    void Draw(Canvas &canvas, const Rect &rect) const override;

    TSVGRootObj &Root() const { return *FRootObj; }
    // True when the root's "width" or "height" is a percentage.
    bool HasPercentSize() const;

private:
    friend void PaintEmbeddedSVG(Canvas &canvas, const Rect &dest, const QByteArray &document);
    // The document as a metafile carries it: the external bounds (four little-endian doubles)
    // and the source.
    QByteArray EmbeddedForm() const;
    void PaintToCanvas(Canvas &canvas, const Rect &rect) const;
    // The document painted into a transparent image of the rectangle's size, for canvases that
    // take images only.
    QImage PaintToImage(const Rect &rect) const;
    void SetExternalFrame(const Rect &rect, bool centered, double scaleX, double scaleY) const;

    std::unique_ptr<TSVGRootObj> FRootObj;
};

} // namespace tarmin::report
