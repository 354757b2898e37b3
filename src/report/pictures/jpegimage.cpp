/*
 * Holds a JPEG as its file bytes and decodes them only when the pixels are asked for. Loading
 * reads just the frame's size and colour kind, while Compress replaces the bytes with a newly
 * encoded picture. Bitmap() fills the cache bitmap_ from data_, so a method that changes data_
 * must also reset or copy bitmap_, or old pixels would be drawn.
 */
#include "report/pictures/jpegimage.h"

#include <QPainter>

#include <optional>

namespace tarmin::report {

namespace {

// Names the bytes the file really starts with, so a user can tell a PNG or a text file named .jpg from an empty one.
[[noreturn]] void raiseNotJpeg(const QByteArray &bytes)
{
    // Bytes past the end count as 0, so an empty file reports 0x00 0x00, while a PNG reports 0x89
    // 0x50.
    const auto byteAt = [&bytes](qsizetype i) { return i < bytes.size() ? uint8_t(bytes[i]) : 0u; };
    raiseJpeg(QString::asprintf("Not a JPEG file: starts with 0x%02x 0x%02x", byteAt(0), byteAt(1)));
}

} // namespace

const GraphicClass TJPEGImage::Class = {"TJPEGImage", nullptr, [] { return std::unique_ptr<TGraphic>(new TJPEGImage()); }};

TJPEGImage::TJPEGImage() = default;

const QImage &TJPEGImage::Bitmap() const
{
    // A failed decode raises before the assignment, so the cache stays null and the next call
    // tries again. The method is const but writes the cache, so threads sharing a picture need a
    // lock.
    if (bitmap_.isNull() && !data_.isEmpty())
        bitmap_ = decodeJpeg(data_);
    return bitmap_;
}

void TJPEGImage::LoadFromBytes(const QByteArray &bytes)
{
    if (!startsAsJpeg(bytes))
        raiseNotJpeg(bytes);
    const std::optional<JpegFrameSize> size = jpegFrameSize(bytes);
    if (!size)
        raiseJpeg(QStringLiteral("JPEG datastream contains no image"));
    const int w = size->width;
    const int h = size->height;
    const bool grey = size->grey;
    checkPictureSize(w, h, QStringLiteral("JPEG image"));
    // The checks are done, so a refused file has left the old picture untouched. Pixel data
    // damaged further on shows only when Bitmap() decodes it.
    data_ = bytes;
    width_ = w;
    height_ = h;
    grayscale_ = grey;
    // The format follows the file, so a bitmap compressed after loading a grey JPEG becomes grey
    // too unless SetPixelFormat is called.
    pf_ = grey ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit;
    bitmap_ = QImage();
    Changed();
}

void TJPEGImage::LoadFromStream(QIODevice &stream) { LoadFromBytes(stream.readAll()); }

void TJPEGImage::SaveToStream(QIODevice &stream) const { writeAll(stream, data_); }

void TJPEGImage::ReadData(QIODevice &stream) { LoadFromBytes(readCountedBytes(stream)); }

void TJPEGImage::WriteData(QIODevice &stream) const { writeCountedBytes(stream, data_); }

void TJPEGImage::Compress(const QImage &image)
{
    const bool grey = pf_ == TJPEGPixelFormat::jf8Bit;
    data_ = encodeJpeg(image, quality_, grey);
    width_ = image.width();
    height_ = image.height();
    grayscale_ = grey;
    // The next Bitmap() decodes the new bytes, so callers see the compression losses and not the
    // pixels they passed in.
    bitmap_ = QImage();
    Changed();
}

void TJPEGImage::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    if (const auto *j = dynamic_cast<const TJPEGImage *>(&source)) {
        data_ = j->data_;
        width_ = j->width_;
        height_ = j->height_;
        grayscale_ = j->grayscale_;
        pf_ = j->pf_;
        quality_ = j->quality_;
        bitmap_ = j->bitmap_;
        Changed();
        return;
    }
    if (const auto *b = dynamic_cast<const TBitmap *>(&source)) {
        if (b->Empty()) {
            // An empty bitmap clears the bytes and size but leaves the quality and pixel format
            // for the next picture.
            data_.clear();
            width_ = height_ = 0;
            bitmap_ = QImage();
            Changed();
            return;
        }
        // The picture is opaque: transparent parts become white, as on paper.
        QImage flat(b->Width(), b->Height(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        {
            // The inner block ends the painter before Compress reads the image it paints on.
            QPainter painter(&flat);
            painter.drawImage(0, 0, b->ToARGB());
        }
        Compress(flat);
        return;
    }
    raiseCannotAssign(source);
}

void TJPEGImage::Draw(Canvas &canvas, const Rect &rect) const
{
    if (Empty())
        return;
    // A photograph stays JPEG in a PDF instead of growing many times as lossless pixels.
    const QImage &pixels = Bitmap();
    // The scope needs a name to live until the end of the function and so cover stretchDraw.
    const LossyPictureScope lossy(canvas, true);
    canvas.stretchDraw(rect, pixels);
}

} // namespace tarmin::report
