#include "common/rasterdecode.h"

#include "common/bytereader.h"
#include "common/exception.h"
#include "common/heapreserve.h"

#include <QBuffer>
#include <QImageReader>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>

namespace tarmin {

namespace {

std::atomic<int64_t> g_decodes{0};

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
        checkRasterSize(t->width, t->height, QStringLiteral("JPEG image"));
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

} // namespace

// The first SOFn marker's fields. Bytes between segments are stepped over one at a time, as a
// decoder that resynchronises would.
std::optional<JpegFrameSize> jpegFrameSize(const QByteArray &bytes)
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
            JpegFrameSize f;
            f.height = in.u16be();
            f.width = in.u16be();
            f.grey = in.u8() == 1;
            return f;
        }
        in.seek(std::min(segmentEnd, in.size()));
    }
    return std::nullopt;
}

QImage decodeJpeg(const QByteArray &bytes)
{
    ++g_decodes;
    JpegJob job{};
    DecodeTarget target;
    AllocContext ctx;
    if (!decodeC(reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()), &job, &target, &allocate, &ctx)) {
        if (!ctx.error.isEmpty())
            throw Exception(ctx.error, QStringLiteral("EInvalidGraphic"));
        raiseJpeg(QString::fromLocal8Bit(job.message));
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
        raiseJpeg(QString::fromLocal8Bit(job.message));
    return bytes;
}


void checkRasterSize(int64_t width, int64_t height, const QString &what)
{
    if (width < 0 || height < 0 || width > kMaxRasterSide || height > kMaxRasterSide || width * height > kMaxRasterPixels)
        throw Exception(QStringLiteral("%1 of %2 x %3 pixels is larger than a picture may be").arg(what).arg(width).arg(height),
                        QStringLiteral("EInvalidGraphic"));
}

bool startsAsJpeg(const QByteArray &bytes)
{
    return bytes.size() >= 2 && uint8_t(bytes[0]) == kMarkerPrefix && uint8_t(bytes[1]) == kStartOfImage;
}

QSize rasterSize(const QByteArray &bytes)
{
    if (startsAsJpeg(bytes)) {
        const std::optional<JpegFrameSize> frame = jpegFrameSize(bytes);
        return frame ? QSize(frame->width, frame->height) : QSize();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return QImageReader(&buffer).size();
}

QImage decodeRaster(const QByteArray &bytes)
{
    // Qt's own JPEG reader knows no bound on the scans: every JPEG, whatever holds it, goes
    // through the one decoder that has it.
    if (startsAsJpeg(bytes))
        return decodeJpeg(bytes);
    ++g_decodes;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (const QSize declared = reader.size(); declared.isValid())
        checkRasterSize(declared.width(), declared.height(), QStringLiteral("Image"));
    QImage image;
    if (!reader.read(&image))
        return QImage();
    // A reader that declared no size allocated within Qt's own limit; the picture is still held
    // to the program's.
    checkRasterSize(image.width(), image.height(), QStringLiteral("Image"));
    return image;
}

void raiseJpeg(const QString &message) { throw Exception(message, QStringLiteral("EJPEG")); }

int64_t rasterDecodeCount() { return g_decodes.load(std::memory_order_relaxed); }

} // namespace tarmin
