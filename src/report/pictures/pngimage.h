#pragma once
// PNG pictures: the file's header, palette and transparency chunk, and its pixels as the
// file holds them (unfiltered, de-interlaced rows at the file's bit depth, colour then alpha
// per pixel), so that the report's PNG format can reach the palette indices and the alpha
// of each pixel. A loaded file is saved back byte for byte until its pixels change.
#include "common/uninitialised.h"
#include "report/pictures/graphic.h"

#include <QByteArray>
#include <QImage>

#include <array>
#include <memory>
#include <cstdint>
#include <vector>

namespace tarmin::report {

enum PngColorType : uint8_t { COLOR_GRAYSCALE = 0, COLOR_RGB = 2, COLOR_PALETTE = 3, COLOR_GRAYSCALEALPHA = 4, COLOR_RGBALPHA = 6 };
enum class TPNGTransparencyMode : uint8_t { ptmNone, ptmBit, ptmPartial };

using PngBytes = tarmin::UninitialisedBytes;

// Decoded pictures may hold at most this many bytes of rows.
constexpr int64_t kMaxPngRowBytes = int64_t(256) << 20;

class TPngImage : public TGraphic {
public:
    TPngImage();
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    int BitDepth() const { return bitDepth_; }
    PngColorType ColorType() const { return colorType_; }
    bool Interlaced() const { return interlaced_; }
    int Channels() const;
    int BitsPerPixel() const { return Channels() * bitDepth_; }
    int RowBytes() const { return int((int64_t(width_) * BitsPerPixel() + 7) / 8); }
    // Row y as the file holds it after unfiltering.
    const uint8_t *Scanline(int y) const { return rows_.data() + size_t(y) * size_t(RowBytes()); }
    uint8_t *MutableScanline(int y);

    // Palette entries (red, green, blue) and the transparency chunk as stored: one alpha per
    // palette index, or a 16-bit grey or red/green/blue transparent colour.
    const std::vector<std::array<uint8_t, 3>> &Palette() const { return palette_; }
    const QByteArray &Trns() const { return trns_; }
    bool HasTrns() const { return hasTrns_; }
    // The alpha of a palette index: its tRNS entry, else 255.
    int PaletteAlpha(int index) const;

    TPNGTransparencyMode TransparencyMode() const;
    // The transparent colour of a single-colour transparency (0x00BBGGRR), else clNone.
    Color TransparentColor() const;
    void SetTransparentColor(Color c);
    // Removes the alpha channel or the transparency chunk; pixels keep their colours.
    void RemoveTransparency();
    // Adds an opaque alpha channel to a grey or RGB picture.
    void AddAlphaChannel();

    // A blank picture (all bytes 0; a palette picture gets a grey palette of 2^depth entries).
    void CreateBlank(PngColorType colorType, int bitDepth, int width, int height);

    // The pixels as non-premultiplied 32-bit ARGB, colour scaled to 8 bits.
    QImage ToImage() const;
    // Replaces the pixels from a 32-bit image of the same size, keeping the colour type
    // (palette pictures take the nearest palette colour); the bit depth becomes 8.
    void SetPixels(const QImage &argb);

    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    void Assign(const TGraphic &source) override;
    void Draw(Canvas &canvas, const Rect &rect) const override;

    void LoadFromBytes(const QByteArray &bytes);
    // The file: the source bytes when unchanged, else written anew with zlib at `level`.
    QByteArray SaveToBytes(int level = 6) const;
    // Drops the kept file bytes and the drawing cache after the rows were written to.
    void Modified();

private:
    void copyFrom(const TPngImage &other);
    // Takes a freshly decoded picture's parts without copying its pixels.
    void takeFrom(TPngImage &other);

    int width_ = 0;
    int height_ = 0;
    int bitDepth_ = 8;
    PngColorType colorType_ = COLOR_RGB;
    bool interlaced_ = false;
    std::vector<std::array<uint8_t, 3>> palette_;
    QByteArray trns_;
    bool hasTrns_ = false;
    PngBytes rows_;
    QByteArray source_;
    mutable QImage cache_;
};

// The library's own PNG class: stored pictures of this class name load again.
class TPNGObject : public TPngImage {
public:
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }
};

} // namespace tarmin::report
