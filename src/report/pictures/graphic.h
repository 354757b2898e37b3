#pragma once
// The pictures a report holds: the abstract graphic, the bitmap, and the picture container
// that owns one graphic and stores it with its class name. Every graphic class has a class
// descriptor, so that formats can be looked up by "this class or an ancestor" and a stored
// picture can be made again from its class name.
#include "common/rasterdecode.h"
#include "report/canvas/canvas.h"
#include "report/canvas/paintercanvas.h"

#include <QByteArray>
#include <QImage>
#include <QIODevice>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace tarmin::report {

class TGraphic;

struct GraphicClass {
    const char *name;
    const GraphicClass *parent;
    std::unique_ptr<TGraphic> (*create)();

    bool inheritsFrom(const GraphicClass &ancestor) const;
    QString className() const { return QString::fromLatin1(name); }
};

// Pictures refuse more than the raster limits before allocating anything.
constexpr int kMaxPictureSide = kMaxRasterSide;
constexpr int64_t kMaxPicturePixels = kMaxRasterPixels;
// A picture file read by its name: the largest uncompressed picture of kMaxPicturePixels, at
// four bytes a pixel, with room for its headers.
constexpr qint64 kMaxPictureFileBytes = kMaxPicturePixels * 4 + (qint64(1) << 20);

// The bytes of a picture file opened by its name (see TGraphic::LoadFromFile); raises
// "EFOpenError" naming the file and what is wrong with it.
QByteArray readPictureFile(const QString &fileName);
// Raises the format's error (`what` names the format) for sizes beyond the limits above.
void checkPictureSize(int64_t width, int64_t height, const QString &what);

// The picture error of the graphic classes ("EInvalidGraphic"), with the given text.
[[noreturn]] void raiseInvalidGraphic(const QString &message);

// Writes all of `bytes` or raises the stream write error.
void writeAll(QIODevice &stream, const QByteArray &bytes);
// The stored form of pictures kept as file bytes: a 32-bit little-endian byte count, then the
// bytes. Reading checks the count against what the stream holds before reading anything.
QByteArray readCountedBytes(QIODevice &stream);
void writeCountedBytes(QIODevice &stream, const QByteArray &bytes);

class TGraphic {
public:
    virtual ~TGraphic();
    TGraphic(const TGraphic &) = delete;
    TGraphic &operator=(const TGraphic &) = delete;

    virtual const GraphicClass &graphicClass() const = 0;
    QString ClassName() const { return graphicClass().className(); }
    bool InheritsFrom(const GraphicClass &c) const { return graphicClass().inheritsFrom(c); }

    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Pixels decoded from a lossy format (JPEG): output that may store a picture either way
    // keeps this one lossy and every other one lossless.
    virtual bool Lossy() const { return false; }
    bool Transparent() const { return transparent_; }
    virtual void SetTransparent(bool value) { transparent_ = value; }

    // Reading raises "EInvalidGraphic" (or the format's own error) for bytes that are not a
    // picture of this class; the graphic is then left as it was.
    virtual void LoadFromStream(QIODevice &stream) = 0;
    virtual void SaveToStream(QIODevice &stream) const = 0;
    // A picture file opened by its name: a regular file of at most kMaxPictureFileBytes, read
    // without waiting (a FIFO or a device raises "EFOpenError"), then read as a stream.
    virtual void LoadFromFile(const QString &fileName);
    // The stored form of the picture container's "Data" after the class name. By default the
    // graphic's own file bytes, read to the end of the stream.
    virtual void ReadData(QIODevice &stream) { LoadFromStream(stream); }
    virtual void WriteData(QIODevice &stream) const { SaveToStream(stream); }

    // Takes another graphic's content. Graphics that cannot take a class raise the conversion
    // error "Cannot assign a <source class> to a <this class>" ("EConvertError").
    virtual void Assign(const TGraphic &source);
    // A graphic that decides itself how it is assigned to `dest` does so and answers true; the
    // destination's Assign then takes nothing else from it.
    virtual bool AssignTo(TGraphic &) const { return false; }
    // Draws the whole graphic stretched into `rect`.
    virtual void Draw(Canvas &canvas, const Rect &rect) const = 0;

    // A new graphic of the same class with the same content.
    std::unique_ptr<TGraphic> Clone() const;

    std::function<void(TGraphic &)> OnChange;
    void Changed() const;

protected:
    TGraphic() = default;
    [[noreturn]] void raiseCannotAssign(const TGraphic &source) const;

private:
    bool transparent_ = false;
};

enum class TPixelFormat : uint8_t { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom };
enum class TAlphaFormat : uint8_t { afIgnored, afDefined, afPremultiplied };

// The toolkit bitmap. New bitmaps are white. Its pixels live in a QImage whose format follows
// the pixel format: 1 bit mono, 4 and 8 bits indexed, 15 and 16 bits RGB555/RGB16, 24 bits
// RGB888, 32 bits ARGB32 (premultiplied for afPremultiplied; the fourth byte kept but not
// drawn for afIgnored).
class TBitmap : public TGraphic {
    friend struct TBitmapCanvasWork;
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat pf = TPixelFormat::pf24bit);
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }

    int Width() const override { return image_.width(); }
    int Height() const override { return image_.height(); }
    TPixelFormat PixelFormat() const { return pf_; }
    // Changing the pixel format converts the pixels.
    void SetPixelFormat(TPixelFormat pf);
    TAlphaFormat AlphaFormat() const { return af_; }
    void SetAlphaFormat(TAlphaFormat af);
    // Resizing keeps the top-left part; new area is white.
    void SetSize(int width, int height);

    // The colour drawn as transparent: the one set, else the pixel at the bottom-left corner.
    Color TransparentColor() const;
    void SetTransparentColor(Color c) { transparentColor_ = c; }

    const QImage &Image() const { return image_; }
    // Writable pixels; the kept file bytes are dropped.
    QImage &MutableImage();
    // Replaces the pixels with `image`, its pixel format taken from the image's format.
    void SetImage(const QImage &image);
    // The pixels as drawn: 32-bit ARGB, the transparent colour cut out when Transparent.
    QImage ToARGB() const;

    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    // The stored form: a 32-bit little-endian byte count, then the BMP file.
    void ReadData(QIODevice &stream) override;
    void WriteData(QIODevice &stream) const override;
    void Assign(const TGraphic &source) override;
    void Draw(Canvas &canvas, const Rect &rect) const override;

    // Reads a BMP file held in memory (also the bitmaps inside icons, see `readDib`).
    void LoadFromBytes(const QByteArray &bytes);
    QByteArray SaveToBytes() const;

private:
    friend class TBitmapCanvas;
    static QImage::Format imageFormatFor(TPixelFormat pf, TAlphaFormat af);
    void makeBlank(int width, int height);

    QImage image_;
    TPixelFormat pf_ = TPixelFormat::pf24bit;
    TAlphaFormat af_ = TAlphaFormat::afIgnored;
    Color transparentColor_ = clNone;
    QByteArray source_;
};

// The device-independent bitmap of a BMP file or of an icon entry (no file header): the
// pixels and the pixel format; `icon` halves the stored height and reads the AND mask that
// follows (white = transparent), which it returns in `mask` as a mono image. A bitmap larger
// than `largest` (when valid), such as its icon entry's size, is refused before its pixels
// are allocated.
struct DibResult {
    QImage image;
    TPixelFormat pf = TPixelFormat::pf24bit;
    TAlphaFormat af = TAlphaFormat::afIgnored;
    QImage mask;
};
DibResult readDib(const uint8_t *data, size_t size, size_t pixelOffset, bool icon, QSize largest = QSize());

// The canvas of a bitmap while it is painted on. Bitmaps QPainter cannot paint (mono and
// indexed) are painted as a 32-bit copy that is written back in the bitmap's pixel format
// when the canvas is freed.
// The 32-bit copy lives in a base constructed before the painter that paints on it.
struct TBitmapCanvasWork {
    explicit TBitmapCanvasWork(TBitmap &bitmap);
    QImage work_;
    QImage *target_;
};

class TBitmapCanvas : private TBitmapCanvasWork, public PainterCanvas {
public:
    explicit TBitmapCanvas(TBitmap &bitmap);
    ~TBitmapCanvas() override;

private:
    TBitmap &bitmap_;
    bool converted_;
};

// The picture container: one graphic (or none), stored as its class name followed by the
// graphic's own data.
class TPicture {
public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture &) = delete;
    TPicture &operator=(const TPicture &) = delete;

    TGraphic *Graphic() const { return graphic_.get(); }
    // The picture keeps its own copy; null clears it.
    void SetGraphic(const TGraphic *graphic);
    void TakeGraphic(std::unique_ptr<TGraphic> graphic);
    void Clear() { TakeGraphic(nullptr); }
    bool Empty() const { return !graphic_ || graphic_->Empty(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Loads a file by its extension through the class table below.
    void LoadFromFile(const QString &fileName);
    // The stored form: a class name (one length byte, Latin-1) and the graphic's data.
    void ReadData(QIODevice &stream);
    void WriteData(QIODevice &stream) const;

    std::function<void(TPicture &)> OnChange;

    // The class table of stored pictures and file extensions ("PNG_OLD" among them). Graphic
    // classes register at start-up.
    static void RegisterClass(const GraphicClass &c);
    static void RegisterFileFormat(const QString &extension, const QString &description, const GraphicClass &c);
    static void UnregisterGraphicClass(const GraphicClass &c);
    static const GraphicClass *FindClass(const QString &name);
    static const GraphicClass *FindExtension(const QString &extension);

private:
    void graphicChanged();

    std::unique_ptr<TGraphic> graphic_;
};

// Draws a graphic into a fresh 32-bit image of its own size (transparent where it is) and
// returns it; used to hand any graphic to code that works on pixels.
QImage renderGraphic(const TGraphic &graphic, int width, int height, const QColor &background = Qt::transparent);

} // namespace tarmin::report
