#pragma once
// The GIF codec: reads and writes GIF87a/GIF89a files with their variable-width LZW data and turns
// their images into bitmaps (one per image, and one "strip" with every frame side by side).
#include "report/pictures/gif/htbitmap.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarmin::report {

// The codec's error codes; the texts are in gifErrorText().
enum TGifError {
    gifNoError = 0,
    gifInvalidSignature = 1,
    gifNoColorTable = 2,
    gifUnknownExtensionType = 3,
    gifUnknownOperation = 4,
    gifInvalidExtensionSize = 5,
    gifSpecialMessage = 6,
    gifInvalidExtensionTerminator = 7,
    gifInvalidIntegerSize = 8,
    gifNoTerminator = 9,
    gifExtensionOutOfOrder = 10,
    gifInvalidDescriptorIndex = 11,
    gifInvalidLZWCodeSize = 12,
    gifInvalidLZWData = 13,
    gifLZWOverflow = 14,
    gifValueOutOfRange = 15,
    gifNilPointer = 16,
    gifInvalidColorTableSize = 17,
    gifNoImageDescription = 18,
    gifInvalidBitmapImage = 19,
    gifInvalidColorTableIndex = 20,
    gifInvalidInterlacePass = 21,
    gifInvalidBitmap = 22,
    gifTooManyColors = 23,
    gifUnexpectedEOF = 24,
    gifAnimationTooLarge = 25,
    gifZeroSize = 26,
    gifNextMessage = 27,
};

QString gifErrorText(int code);
// Raises the toolkit's graphics-operation exception "TGif: <text>".
[[noreturn]] void raiseGifError(int code);

// The largest image the codec decodes. A strip of one such frame is at the strip limit already,
// and two 16-bit sides would otherwise let a file of a few bytes ask for gigabytes.
constexpr int64_t kGifMaxImagePixels = 66666666;
// Strip limits: its 24-bit bitmap size with header, plain and with a transparency mask.
constexpr int64_t kGifStripLimit = 200000000;
constexpr int64_t kGifStripLimitTransparent = 100000000;
// The marker colour of transparent pixels in per-image bitmaps (platform value 0x00BBGGRR).
constexpr uint32_t kGifTransparentColor = 0x170725;

using TGifSignature = std::array<char, 6>;

struct TGifScreenDescriptor {
    int rWidth = 0;
    int rHeight = 0;
    bool rGlobalColorValid = false;
    int rColorResolution = 0;
    bool rSorted = false;
    int rGlobalColorSize = 0;
    int rBackgroundIndex = 0;
    int rAspectRatio = 0;
    int rGlobalColorTable = -1;
};

struct TGifColorTable {
    int rSize = 0;
    std::array<uint32_t, 256> rColors{}; // red | green << 8 | blue << 16
};

using TGifSubBlocks = QList<QByteArray>; // each 1..255 bytes

enum : uint8_t {
    gifLabelGraphicControl = 0xF9,
    gifLabelComment = 0xFE,
    gifLabelPlainText = 0x01,
    gifLabelApplication = 0xFF,
};

struct TGifExtension {
    uint8_t label = 0;
    int blockSize = 0;
    // graphic control
    int disposal = 0;
    bool userInput = false;
    bool transparent = false;
    int delay = 0;
    int transparentIndex = 0;
    // plain text
    int gridLeft = 0, gridTop = 0, gridWidth = 0, gridHeight = 0;
    int cellWidth = 0, cellHeight = 0, foreground = 0, background = 0;
    // application: identifier and authentication code, or with a block size other than 11 the
    // block's own bytes, so that it is written back as it was read
    QByteArray identifier;
    QByteArray authentication;
    QByteArray otherHeader;
    // comment, plain text, application
    TGifSubBlocks subBlocks;
};

struct TGifImageDescriptor {
    int rIndex = 0;
    int rLeft = 0;
    int rTop = 0;
    int rWidth = 0;
    int rHeight = 0;
    bool rLocalColorValid = false;
    bool rInterlaced = false;
    bool rSorted = false;
    int rLocalColorSize = 0;
    int rLocalColorTable = -1;
    int rLZWSize = 0;
    std::vector<TGifExtension> rExtensionList;
    int64_t rPixelCount = 0;
    std::unique_ptr<TqnvHtBitmap> rBitmap;
    // The image's data sub-blocks in the codec's copy of the file. Its pixels are decoded from
    // them whenever they are needed (TGif::PixelList), so that a long animation costs its file
    // size and one frame rather than all of its frames.
    qsizetype rDataStart = 0;
    qsizetype rDataEnd = 0;
    // False when an error stopped the load before the image's pixel memory existed.
    bool rHasPixels = false;

    bool hasPixels() const { return rHasPixels; }
};

// The LZW working state of the image being coded.
struct TGifZip {
    std::array<uint16_t, 4096> rPrefix{};
    std::array<uint8_t, 4096> rSuffix{};
    int rClearCode = 0;
    int rEndCode = 0;
    int rHighCode = 0;
    int rCurSize = 0;
    int rCurSlot = 0;
    int rTopSlot = 0;
    bool rMaxVal = false;
    int rFirstSlot = 0;
    int rNextSlot = 0;
};

// Natural row of each stored row: identity, or the four interlace passes starting at rows
// 0, 4, 2, 1 with steps 8, 8, 4, 2.
std::vector<int> gifStoredRowOrder(int height, bool interlaced);

class TGif {
public:
    TGif();
    ~TGif();
    TGif(const TGif &) = delete;
    TGif &operator=(const TGif &) = delete;

    // A codec made by writing `aGif` and loading what was written.
    static std::unique_ptr<TGif> CreateCopy(const TGif &aGif);
    void FreeImage();

    // Reads from the stream's position to its end.
    void LoadFromStream(QIODevice &source);
    void LoadFromBytes(const QByteArray &bytes);
    void SaveToStream(QIODevice &destination) const;
    QByteArray SaveToBytes() const;

    // A strip of every frame composited in turn, with its mask when any image is transparent.
    // `maxFrames` > 0 builds only that many leading frames (the size limit is still checked for
    // the whole strip).
    std::unique_ptr<TqnvHtBitmap> GetStripBitmap(int maxFrames = -1) const;

    const TGifImageDescriptor &ImageDescriptor(int index) const;
    // One colour index per pixel in natural row order; an image whose data failed keeps what
    // was decoded up to the failure, the rest 0; empty for an image without pixels.
    QByteArray PixelList(int index) const;
    // Frees the first image's pixels, which loading keeps (it decodes them to check the data)
    // until whoever draws the picture has made its bitmap from them.
    void DropDecodedPixels();
    const TqnvHtBitmap &Bitmap(int index);
    int ImageDelay(int index) const;
    int ImageDisposal(int index) const;
    int TransparentIndex(int index) const;
    int ImageLeft(int index) const;
    int ImageTop(int index) const;
    int ImageWidth(int index) const;
    int ImageHeight(int index) const;
    int ImageDepth(int index) const;
    const TGifColorTable &ColorTable(int index) const;

    QByteArray Signature() const { return QByteArray(fSignature.data(), 6); }
    const TGifScreenDescriptor &ScreenDescriptor() const { return fScreenDescriptor; }
    int ImageCount() const { return int(fImageDescriptorList.size()); }
    int ColorTableCount() const { return int(fColorTableList.size()); }
    int Width() const { return fScreenDescriptor.rWidth; }
    int Height() const { return fScreenDescriptor.rHeight; }
    bool Transparent() const;
    static uint32_t TransparentColor() { return kGifTransparentColor; }
    int LoopCount() const { return FLoopCount; }

    // The size in bytes of the strip's 24-bit bitmap with its header.
    int64_t StripSize() const;
    // The graphic control of an image: the first one in its extension list, or none.
    const TGifExtension *GraphicControl(int index) const;

private:
    class Reader;
    void checkImageIndex(int index) const;
    void readScreen(Reader &r);
    void readBlocks(Reader &r);
    void readImage(Reader &r);
    void readExtension(Reader &r);
    void makeBitmaps();
    // Decodes an image's data; errors are raised only when `raise` is set.
    QByteArray decodePixels(const TGifImageDescriptor &d, bool raise) const;

    QByteArray fSource;
    QByteArray fFirstPixels;
    mutable TGifSignature fSignature;
    TGifScreenDescriptor fScreenDescriptor;
    std::vector<std::unique_ptr<TGifImageDescriptor>> fImageDescriptorList;
    std::vector<TGifColorTable> fColorTableList;
    std::vector<TGifExtension> fExtension;
    int FLoopCount = -1;
};

// The colour indices of every image that has pixels, rows in the order the file stores them:
// what other decoders give, to compare with.
QByteArray gifStoredRasters(const TGif &gif);

} // namespace tarmin::report
