#pragma once
// Raster pictures decoded within the program's limits, whatever holds them (a report's picture,
// an image inside an SVG picture, a script's bitmap, the clipboard): JPEG on libjpeg-turbo with
// a bound on its scans, the other formats through Qt's readers; every size is checked before
// any pixel is allocated. A library of its own, so that only what decodes pictures links
// libjpeg.
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

namespace tarmin {

// Pictures refuse more than this before allocating anything: a side of at most 32768 pixels
// and at most 64 Mi pixels in all (256 MB at 32 bits per pixel).
constexpr int kMaxRasterSide = 32768;
constexpr int64_t kMaxRasterPixels = int64_t(64) << 20;

// Scans a picture may take to decode. Encoders write a handful (ten for a colour picture
// made progressive by libjpeg's own script, rarely more than a few dozen); each scan costs a
// pass over the whole picture, so past this a file is refused rather than decoded for minutes.
constexpr int kMaxJpegScans = 100;

// Raises "EInvalidGraphic" ("<what> of W x H pixels is larger than a picture may be") past the
// limits above.
void checkRasterSize(int64_t width, int64_t height, const QString &what);

// Whether the bytes start as a JPEG file does (its start-of-image marker).
bool startsAsJpeg(const QByteArray &bytes);

struct JpegFrameSize {
    int width = 0;
    int height = 0;
    bool grey = false;
};
// The size a JPEG file's first frame header declares, without decoding; none without one.
std::optional<JpegFrameSize> jpegFrameSize(const QByteArray &bytes);

// Decodes JPEG bytes as `djpeg` does by default; raises "EJPEG" with the library's message and
// "EInvalidGraphic" for a size past the limits.
QImage decodeJpeg(const QByteArray &bytes);
// The error of JPEG data ("EJPEG") with the given text.
[[noreturn]] void raiseJpeg(const QString &message);
// Encodes an image (grey when `grey`) at a quality of 1..100.
QByteArray encodeJpeg(const QImage &image, int quality, bool grey);

// The size the bytes of a raster picture declare, read from their header; an invalid size
// when no reader knows them.
QSize rasterSize(const QByteArray &bytes);
// Decodes the bytes of a raster picture of any format the program reads: JPEG through
// decodeJpeg, the others through Qt's readers after their declared size is checked. A null
// image when no reader knows the bytes; raises as decodeJpeg does, and "EInvalidGraphic" for a
// size past the limits.
QImage decodeRaster(const QByteArray &bytes);

// Pictures decoded by decodeRaster and decodeJpeg so far in this process (tests count them).
int64_t rasterDecodeCount();

} // namespace tarmin
