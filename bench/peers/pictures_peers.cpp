/*
 * Decodes PNG, GIF and JPEG bytes through the stock libraries, writes interlaced PNGs for test
 * input, and measures time and memory. The PNG and GIF decoders pull their input through callbacks
 * over a shared cursor type, while JPEG reads the memory directly. Errors in libpng and libjpeg
 * come back by longjmp to a setjmp in the calling function, which frees the library's structures
 * and returns an empty result. Memory growth is read from this process's /proc files, and a
 * child's peak from wait4.
 */
#include "pictures_peers.h"

#include "common/heapreserve.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <QElapsedTimer>
#include <QFile>

#include <csetjmp>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace peers {

namespace {

// Borrows the bytes, which must outlive the decode; `at` is the next unread offset and never
// passes the end.
struct MemoryReader {
    const QByteArray *bytes;
    size_t at;
};

// libpng has no way to accept a short read, so too few bytes is an error. png_error does not
// return, so the copy runs only when all n bytes are there.
void pngRead(png_structp png, png_bytep out, png_size_t n)
{
    auto *r = static_cast<MemoryReader *>(png_get_io_ptr(png));
    if (r->at + n > size_t(r->bytes->size()))
        png_error(png, "read past the end");
    memcpy(out, r->bytes->constData() + r->at, n);
    r->at += n;
}

// Here a short read is allowed: with 10 bytes left and 16 asked for, it copies 10 and returns 10,
// and giflib judges the count.
int gifRead(GifFileType *gif, GifByteType *to, int n)
{
    auto *r = static_cast<MemoryReader *>(gif->UserData);
    const size_t k = std::min(size_t(n), size_t(r->bytes->size()) - r->at);
    memcpy(to, r->bytes->constData() + r->at, k);
    r->at += k;
    return int(k);
}

// `mgr` must stay the first member: libjpeg hands back a pointer to it, and jpegFail casts that to
// the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg requires that error_exit never return; its default ends the process.
void jpegFail(j_common_ptr cinfo) { longjmp(reinterpret_cast<JpegError *>(cinfo->err)->jump, 1); }

// `field` includes the colon: for "VmRSS:   1234 kB" the result is 1234. Returns -1 when the file
// or the field is missing.
long statusKiB(const char *field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(strlen(field))).trimmed().split(' ').first().toLong();
    return -1;
}

// Room for the decoded rows, as our decoders make theirs (PNG's rows, JPEG's image): not
// cleared, and advised for large pages where it is large.
void allocatePixels(Pixels &pixels, size_t bytes)
{
    pixels.resize(bytes);
    // Advised before anything is written, since memory gets its pages at the first touch.
    tarmin::adviseLargePages(pixels.data(), pixels.size());
}

} // namespace

size_t libpngDecode(const QByteArray &bytes, Pixels &pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{&bytes, 0};
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return 0;
    }
    png_set_read_fn(png, &reader, pngRead);
    png_read_info(png, info);
    if (png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    // Fixes the output row layout, so interlace handling is requested before it and the row size
    // is read after it. With no conversions asked for, a 10-pixel row of 1-bit grey takes 2 bytes.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    allocatePixels(pixels, rowBytes * h);
    // libpng wants a pointer for each row, because an interlaced picture returns to the rows in
    // several passes.
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = pixels.data() + rowBytes * y;
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return rowBytes * h;
}

QByteArray libpngEncodeInterlacedRgba(const uint8_t *rgba, int width, int height)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    QByteArray out;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return QByteArray();
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            static_cast<QByteArray *>(png_get_io_ptr(p))->append(reinterpret_cast<const char *>(data), qsizetype(n));
        },
        nullptr);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_ADAM7,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows are packed without padding: at width 10, row 3 starts at byte 120. png_write_image goes
    // over them once per Adam7 pass.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[size_t(y)] = const_cast<png_bytep>(rgba + size_t(y) * size_t(width) * 4);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool giflibDecodeArgb(const QByteArray &bytes, Pixels &pixels)
{
    MemoryReader reader{&bytes, 0};
    int error = 0;
    GifFileType *gif = DGifOpen(&reader, gifRead, &error);
    if (!gif)
        return false;
    // DGifSlurp decodes every image in the file, so an animation costs all its frames though only
    // the first is expanded.
    bool ok = DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0;
    if (ok) {
        const SavedImage &image = gif->SavedImages[0];
        // The image's own colour map wins over the screen's; with neither, the decode fails.
        const ColorMapObject *map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : gif->SColorMap;
        GraphicsControlBlock gcb{};
        DGifSavedExtensionToGCB(gif, 0, &gcb);
        ok = map != nullptr;
        if (ok) {
            // Sized for any byte value; indexes beyond the colour map stay 0, fully clear. Red
            // 255, green 128, blue 0 becomes 0xFFFF8000.
            uint32_t table[256] = {};
            for (int i = 0; i < map->ColorCount && i < 256; ++i) {
                const GifColorType &c = map->Colors[i];
                table[i] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
            }
            // giflib reports -1 when the image has no transparent index, and the table is then
            // left alone.
            if (gcb.TransparentColor >= 0 && gcb.TransparentColor < 256)
                table[gcb.TransparentColor] = 0;
            const int w = gif->SWidth, h = gif->SHeight;
            const GifImageDesc &d = image.ImageDesc;
            // Cleared because the image may cover only part of the screen.
            pixels.assign(size_t(w) * size_t(h) * 4, 0);
            auto *out = reinterpret_cast<uint32_t *>(pixels.data());
            for (int y = 0; y < d.Height && d.Top + y < h; ++y) {
                const GifByteType *from = image.RasterBits + size_t(y) * size_t(d.Width);
                uint32_t *to = out + size_t(d.Top + y) * size_t(w) + size_t(d.Left);
                // Clips at the right edge: on a screen 100 wide, an image 20 wide at left 90 gives
                // 10 pixels a row. The source still advances by the full width.
                const int n = std::min(d.Width, w - d.Left);
                for (int x = 0; x < n; ++x)
                    to[x] = table[from[x]];
            }
        }
    }
    DGifCloseFile(gif, &error);
    return ok;
}

size_t libjpegDecode(const QByteArray &bytes, Pixels &pixels)
{
    jpeg_decompress_struct cinfo;
    JpegError err;
    // Fills in the default handlers, so error_exit is replaced afterwards. Both, and the setjmp,
    // come before jpeg_create_decompress, which can itself report an error.
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegFail;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return 0;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output sizes are valid only after jpeg_start_decompress. A colour row of 100 pixels
    // takes 300 bytes, a grey one 100.
    const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    allocatePixels(pixels, rowBytes * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW rows[16];
        const JDIMENSION want = std::min<JDIMENSION>(16, cinfo.output_height - cinfo.output_scanline);
        for (JDIMENSION k = 0; k < want; ++k)
            rows[k] = pixels.data() + rowBytes * (cinfo.output_scanline + k);
        // May deliver fewer rows than offered. The loop goes by output_scanline, which the library
        // advances by the rows it wrote, and rebuilds the pointers each time.
        jpeg_read_scanlines(&cinfo, rows, want);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels.size();
}

ProcessRun runProcess(const QString &program, const QStringList &args)
{
    std::vector<QByteArray> storage{program.toLocal8Bit()};
    for (const QString &a : args)
        storage.push_back(a.toLocal8Bit());
    // Points into `storage`, which must be complete first, as adding to it could move the strings.
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    ProcessRun run;
    QElapsedTimer timer;
    timer.start();
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            dup2(null, 2);
        }
        execv(argv[0], argv.data());
        // _exit skips the exit handlers and stdio buffers copied from the parent. Reached only
        // when execv fails; the parent then sees a non-zero code and leaves `ok` false.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 gives the usage of this one child, where getrusage would mix in children waited for
    // earlier.
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = double(timer.nsecsElapsed()) / 1e9;
    run.maxRssKiB = usage.ru_maxrss;
    // A child killed by a signal or ending with a non-zero code still has its time and memory
    // filled in.
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Makes malloc map blocks of 64 KiB and more separately, so freeing them unmaps them at once, and
// trim the heap's free top at the same size. Call it before the work to be measured.
void returnLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024);
}

double peakGrowthBytes(const std::function<void()> &work)
{
    {
        // Writing 5 resets the peak to the present resident size.
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
    }
    // Read after the reset and before the work. From 50000 KiB resident to a peak of 58192 KiB,
    // the result is 8192 * 1024 = 8388608 bytes.
    const long before = statusKiB("VmRSS:");
    work();
    return double(statusKiB("VmHWM:") - before) * 1024.0;
}

} // namespace peers
