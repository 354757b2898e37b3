#pragma once
// JPEG pictures on libjpeg-turbo: the file bytes are the picture; pixels are decoded when the
// picture is drawn or converted (with the library's default decoding, the same as `djpeg`'s),
// and a bitmap assigned to the picture is encoded at its quality and pixel format.
#include "common/rasterdecode.h"
#include "report/pictures/graphic.h"

namespace tarmin::report {

enum class TJPEGPixelFormat : uint8_t { jf24Bit, jf8Bit };

constexpr int kDefaultJpegQuality = 90;
// The codec itself is the program's one JPEG decoder, shared with whatever else holds a JPEG.
using tarmin::decodeJpeg;
using tarmin::encodeJpeg;
using tarmin::kMaxJpegScans;

class TJPEGImage : public TGraphic {
public:
    TJPEGImage();
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Lossy() const override { return true; }
    TJPEGPixelFormat PixelFormat() const { return pf_; }
    void SetPixelFormat(TJPEGPixelFormat pf) { pf_ = pf; }
    bool Grayscale() const { return grayscale_; }
    int CompressionQuality() const { return quality_; }
    void SetCompressionQuality(int q) { quality_ = std::clamp(q, 1, 100); }

    // The decoded pixels (RGB888 or Grayscale8); raises the library's error for bad data.
    const QImage &Bitmap() const;

    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    void ReadData(QIODevice &stream) override;
    void WriteData(QIODevice &stream) const override;
    // Takes another JPEG picture or encodes a bitmap; other graphics raise the conversion error.
    void Assign(const TGraphic &source) override;
    void Draw(Canvas &canvas, const Rect &rect) const override;

    void LoadFromBytes(const QByteArray &bytes);
    const QByteArray &Bytes() const { return data_; }
    // Encodes `image` at the picture's quality, grey for jf8Bit.
    void Compress(const QImage &image);

private:
    QByteArray data_;
    int width_ = 0;
    int height_ = 0;
    bool grayscale_ = false;
    TJPEGPixelFormat pf_ = TJPEGPixelFormat::jf24Bit;
    int quality_ = kDefaultJpegQuality;
    mutable QImage bitmap_;
};

} // namespace tarmin::report
