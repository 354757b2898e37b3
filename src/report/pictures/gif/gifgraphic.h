#pragma once
// The GIF graphic a picture holds, and its stored form "Data": a 32-bit little-endian byte
// count followed by a GIF file as the codec writes it.
#include "report/pictures/gif/gifimage.h"
#include "report/pictures/graphic.h"

#include <QImage>
#include <QIODevice>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

namespace tarmin::report {

class TqnvGIFGraphic : public TGraphic {
public:
    TqnvGIFGraphic();
    ~TqnvGIFGraphic() override;
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }
    TqnvGIFGraphic(const TqnvGIFGraphic &) = delete;
    TqnvGIFGraphic &operator=(const TqnvGIFGraphic &) = delete;

    static QString ClassName() { return QStringLiteral("TqnvGIFGraphic"); }
    static QString DataPropertyName() { return QStringLiteral("Data"); }

    // A deep copy into another GIF graphic; this graphic's change notification fires with
    // `dest` as sender.
    void AssignTo(TqnvGIFGraphic &dest) const;
    // Other destinations take nothing from a GIF graphic (and raise nothing).
    bool AssignTo(TGraphic &dest) const override;

    // The "Data" property. Reading raises the codec's errors and the stream's read error (a
    // count that is negative or beyond the bytes present, checked before anything is read).
    void ReadData(QIODevice &stream) override;
    void WriteData(QIODevice &stream) const override;

    void Draw(Canvas &canvas, const Rect &rect) const override;
    // Another GIF graphic is copied; other graphics raise the conversion error.
    void Assign(const TGraphic &source) override;
    bool Empty() const override { return image_->NumFrames() < 1; }
    int Width() const override { return image_->Width(); }
    int Height() const override { return image_->Height(); }
    void SetWidth(int value);
    void SetHeight(int value);

    // Opens the file (a failure to open raises), then loads as LoadFromStream does.
    void LoadFromFile(const QString &fileName) override;
    // Never reports a load error: a damaged file leaves the graphic as it was.
    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;

    // The clipboard carries plain bitmaps: loading one replaces the image's own bitmap (the
    // codec, strip and frames stay); saving gives the graphic drawn at its size.
    void LoadFromClipboardFormat(const QImage &data);
    QImage SaveToClipboardFormat() const;

    bool IsTransparent() const { return image_->IsTransparent(); }
    static uint32_t TransparentColor() { return TqnvGIFImage::TransparentColor(); }

    const TqnvGIFImage &GIFImage() const { return *image_; }

    // Fired after every load and assignment; the argument is the sender.
    std::function<void(const void *sender)> OnChange;

private:
    void Changed(const void *sender) const;

    std::unique_ptr<TqnvGIFImage> image_;
};

} // namespace tarmin::report
