#include "report/pictures/jpegimage.h"

#include "common/bytereader.h"
#include "common/exception.h"
#include "common/heapreserve.h"

#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <jpeglib.h>

namespace tarmin::report {

namespace {

// The library reports errors by calling error_exit, which must not return: it jumps back
// into the function that started the work. Everything that must survive the jump lives in
// this job object (in memory, not in registers), and no C++ object with a destructor lives in
// the frames the jump leaves: they are all the library's C frames.
struct JpegJob {
    jpeg_error_mgr mgr;
    jpeg_progress_mgr progress;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

extern "C" void jobErrorExit(j_common_ptr cinfo)
{
    auto *job = reinterpret_cast<JpegJob *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, job->message);
    longjmp(job->jump, 1);
}

// A scan of a picture costs a pass over all of its blocks, however few bytes the scan takes in
// the file: a file that repeats one short scan makes the decoder work for minutes. The library
// asks its progress monitor before each step of reading, so the count of scans read so far is
// checked there, as djpeg's -maxscan does.
extern "C" void jobProgress(j_common_ptr cinfo)
{
    if (!cinfo->is_decompressor || reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number <= kMaxJpegScans)
        return;
    auto *job = reinterpret_cast<JpegJob *>(cinfo->err);
    std::snprintf(job->message, sizeof job->message, "JPEG image has more than %d scans", kMaxJpegScans);
    longjmp(job->jump, 1);
}

extern "C" void jobOutputMessage(j_common_ptr) {}

[[noreturn]] void raiseJpeg(const char *message) { throw Exception(QString::fromLocal8Bit(message), QStringLiteral("EJPEG")); }

// Names the bytes the file really starts with, so a user can tell a PNG or a text file named .jpg from an empty one.
[[noreturn]] void raiseNotJpeg(const QByteArray &bytes)
{
    const auto byteAt = [&bytes](qsizetype i) { return i < bytes.size() ? uint8_t(bytes[i]) : 0u; };
    raiseJpeg(qPrintable(QString::asprintf("Not a JPEG file: starts with 0x%02x 0x%02x", byteAt(0), byteAt(1))));
}

struct DecodeTarget {
    uchar *pixels = nullptr;
    qsizetype bytesPerLine = 0;
    int width = 0;
    int height = 0;
    int components = 0;
    bool cmyk = false;
    bool inverted = false;
};

// Reads the header (size check by the caller through `header`) and then the rows into the
// buffer `alloc` gives. Returns false with the library's message in job->message.
bool decodeC(const uint8_t *data, size_t size, JpegJob *job, DecodeTarget *t, bool (*alloc)(void *, DecodeTarget *), void *ctx)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&job->mgr);
    job->mgr.error_exit = jobErrorExit;
    job->mgr.output_message = jobOutputMessage;
    if (setjmp(job->jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    job->progress = jpeg_progress_mgr{};
    job->progress.progress_monitor = jobProgress;
    cinfo.progress = &job->progress;
    jpeg_mem_src(&cinfo, data, (unsigned long)size);
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        cinfo.out_color_space = JCS_CMYK;
        t->cmyk = true;
        t->inverted = cinfo.saw_Adobe_marker;
    } else if (cinfo.jpeg_color_space == JCS_GRAYSCALE) {
        cinfo.out_color_space = JCS_GRAYSCALE;
    } else {
        cinfo.out_color_space = JCS_RGB;
    }
    jpeg_calc_output_dimensions(&cinfo);
    t->width = int(cinfo.output_width);
    t->height = int(cinfo.output_height);
    t->components = cinfo.out_color_components;
    if (!alloc(ctx, t)) {
        jpeg_destroy_decompress(&cinfo);
        strcpy(job->message, "");
        return false;
    }
    jpeg_start_decompress(&cinfo);
    // Several rows per call, as many as the library makes at once, so that it writes them
    // straight into the picture instead of through its own row buffer.
    JSAMPROW rows[16];
    while (cinfo.output_scanline < cinfo.output_height) {
        const JDIMENSION want = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION k = 0; k < want; ++k)
            rows[k] = t->pixels + t->bytesPerLine * qsizetype(cinfo.output_scanline + k);
        jpeg_read_scanlines(&cinfo, rows, want);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

struct AllocContext {
    QImage image;
    QString error;
};

bool allocate(void *ctx, DecodeTarget *t)
{
    auto *c = static_cast<AllocContext *>(ctx);
    try {
        checkPictureSize(t->width, t->height, QStringLiteral("JPEG image"));
    } catch (const Exception &e) {
        c->error = e.message();
        return false;
    }
    const QImage::Format f = t->cmyk ? QImage::Format_RGB32 : t->components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
    c->image = QImage(t->width, t->height, f);
    if (c->image.isNull()) {
        c->error = QStringLiteral("Out of memory");
        return false;
    }
    t->pixels = c->image.bits();
    t->bytesPerLine = c->image.bytesPerLine();
    tarmin::adviseLargePages(t->pixels, size_t(c->image.sizeInBytes()));
    return true;
}

bool encodeC(const QImage *image, bool grey, int quality, JpegJob *job, unsigned char **out, unsigned long *outSize)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&job->mgr);
    job->mgr.error_exit = jobErrorExit;
    job->mgr.output_message = jobOutputMessage;
    if (setjmp(job->jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, outSize);
    cinfo.image_width = JDIMENSION(image->width());
    cinfo.image_height = JDIMENSION(image->height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        auto row = const_cast<JSAMPROW>(image->constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

constexpr uint8_t kMarkerPrefix = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kStuffedZero = 0x00;

// Markers that stand alone, without a length: start of image, TEM and the restarts.
bool standalone(uint8_t m) { return m == kStartOfImage || m == 0x01 || (m >= 0xD0 && m <= 0xD7); }

// The start-of-frame markers; C4, C8 and CC share their range but are tables and a reserved one.
bool startOfFrame(uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

struct FrameSize {
    int width = 0;
    int height = 0;
    bool grey = false;
};

// The size from the frame header, without decoding: the first SOFn marker's fields. Bytes
// between segments are stepped over one at a time, as a decoder that resynchronises would.
std::optional<FrameSize> peekSize(const QByteArray &bytes)
{
    ByteReader in(bytes);
    in.skip(2); // start of image
    while (in.has(4)) {
        const std::span<const uint8_t> head = in.rest();
        // 0xFF 0x00 is a stuffed zero, not a marker: the decoder steps over it too.
        if (head[0] != kMarkerPrefix || head[1] == kMarkerPrefix || head[1] == kStuffedZero) {
            in.skip(1);
            continue;
        }
        const uint8_t marker = head[1];
        in.skip(2);
        if (standalone(marker))
            continue;
        // The length counts itself but not the marker.
        const size_t segmentEnd = in.position() + in.u16be();
        if (startOfFrame(marker)) {
            if (segmentEnd < in.position() + 6 || !in.has(6))
                return std::nullopt;
            in.skip(1); // sample precision
            FrameSize f;
            f.height = in.u16be();
            f.width = in.u16be();
            f.grey = in.u8() == 1;
            return f;
        }
        in.seek(std::min(segmentEnd, in.size()));
    }
    return std::nullopt;
}

} // namespace

QImage decodeJpeg(const QByteArray &bytes)
{
    JpegJob job{};
    DecodeTarget target;
    AllocContext ctx;
    if (!decodeC(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &job, &target, &allocate, &ctx)) {
        if (!ctx.error.isEmpty())
            throw Exception(ctx.error, QStringLiteral("EInvalidGraphic"));
        raiseJpeg(job.message);
    }
    if (target.cmyk) {
        // CMYK rows were written 4 bytes per pixel into the 32-bit image; turn them into RGB.
        for (int y = 0; y < ctx.image.height(); ++y) {
            uchar *s = ctx.image.scanLine(y);
            auto *d = reinterpret_cast<QRgb *>(s);
            for (int x = 0; x < ctx.image.width(); ++x) {
                int c = s[4 * x], m = s[4 * x + 1], ye = s[4 * x + 2], k = s[4 * x + 3];
                if (!target.inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    ye = 255 - ye;
                    k = 255 - k;
                }
                d[x] = qRgb(c * k / 255, m * k / 255, ye * k / 255);
            }
        }
    }
    return ctx.image;
}

QByteArray encodeJpeg(const QImage &image, int quality, bool grey)
{
    const QImage src = image.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    JpegJob job{};
    unsigned char *out = nullptr;
    unsigned long outSize = 0;
    const bool ok = encodeC(&src, grey, std::clamp(quality, 1, 100), &job, &out, &outSize);
    QByteArray bytes;
    if (ok)
        bytes = QByteArray(reinterpret_cast<const char *>(out), qsizetype(outSize));
    free(out);
    if (!ok)
        raiseJpeg(job.message);
    return bytes;
}

const GraphicClass TJPEGImage::Class = {"TJPEGImage", nullptr, [] { return std::unique_ptr<TGraphic>(new TJPEGImage()); }};

TJPEGImage::TJPEGImage() = default;

const QImage &TJPEGImage::Bitmap() const
{
    if (bitmap_.isNull() && !data_.isEmpty())
        bitmap_ = decodeJpeg(data_);
    return bitmap_;
}

void TJPEGImage::LoadFromBytes(const QByteArray &bytes)
{
    const bool startsAsJpeg = bytes.size() >= 2 && uint8_t(bytes[0]) == kMarkerPrefix && uint8_t(bytes[1]) == kStartOfImage;
    if (!startsAsJpeg)
        raiseNotJpeg(bytes);
    const std::optional<FrameSize> size = peekSize(bytes);
    if (!size)
        raiseJpeg("JPEG datastream contains no image");
    const int w = size->width;
    const int h = size->height;
    const bool grey = size->grey;
    checkPictureSize(w, h, QStringLiteral("JPEG image"));
    data_ = bytes;
    width_ = w;
    height_ = h;
    grayscale_ = grey;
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
    const LossyPictureScope lossy(canvas, true);
    canvas.stretchDraw(rect, pixels);
}

} // namespace tarmin::report
