#pragma once
// The picture decoders' peers called in-process (libpng, giflib, libjpeg-turbo), a whole
// process run with its time and peak memory, and the peak memory of a piece of work in this
// process: what the picture benchmarks measure ours against.
#include "common/uninitialised.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace peers {

// The decoded rows, held as our decoders hold theirs: left uncleared until written, and a large
// block advised for large pages (see allocatePixels), so that both sides pay alike for the
// memory and the ratio compares the decoders.
using Pixels = tarmin::UninitialisedBytes;

// libpng's decode to the rows as the file holds them, into one buffer. Returns the bytes
// decoded, 0 on an error.
size_t libpngDecode(const QByteArray &bytes, Pixels &pixels);

// An interlaced PNG of 8-bit RGBA rows written by libpng (our writer writes none), for the
// decoders to read. Empty on an error.
QByteArray libpngEncodeInterlacedRgba(const uint8_t *rgba, int width, int height);

// giflib's decode of the first image (DGifSlurp) expanded through its colour map to 32-bit
// ARGB pixels of the screen's size, the transparent index left clear. False on an error.
bool giflibDecodeArgb(const QByteArray &bytes, Pixels &pixels);

// libjpeg-turbo's decode to 8-bit RGB rows (grey stays one byte a pixel) into one buffer, as
// djpeg decodes by default. Returns the bytes decoded, 0 on an error.
size_t libjpegDecode(const QByteArray &bytes, Pixels &pixels);

struct ProcessRun {
    double seconds = 0;
    long maxRssKiB = 0;
    bool ok = false;
};
// Runs a program to its end (output to /dev/null) and reports its wall time and the largest
// resident size the kernel saw.
ProcessRun runProcess(const QString &program, const QStringList &args);

// The growth of this process's resident peak over where it stood while `work` ran, in bytes.
// Large blocks must go back to the system when freed (see returnLargeBlocks) for the figure of
// one case not to hide under what an earlier case left mapped.
double peakGrowthBytes(const std::function<void()> &work);
void returnLargeBlocks();

} // namespace peers
