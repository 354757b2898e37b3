/*
 * Recognises a metafile by its header, checks its records, works out its size in pixels at 96 per
 * inch and later plays it onto a canvas. LoadFromBytes hands over to loadEmf or loadWmf, and both
 * store through setLoaded only after their checks have passed. The enhanced_ flag then tells
 * Records and Draw which format data_ is in. A separate table, shared by the whole program, maps
 * document kinds to the functions that paint them.
 */
#include "report/pictures/metafile.h"

#include "common/bytereader.h"
#include "common/exception.h"
#include "common/rounding.h"
#include "report/pictures/metafiledrawing.h"

#include <map>

namespace tarmin::report {

namespace {

constexpr size_t kEmfSignatureAt = 40;

[[noreturn]] void invalidMetafile() { raiseInvalidGraphic(QStringLiteral("Metafile is not valid")); }

bool isEmf(const ByteReader &file)
{
    // The size test comes first to keep both slices inside the file. The first word alone is a
    // weak sign, being just the number 1, so the signature must match too.
    return file.size() >= kEmfHeaderSize && file.slice(0, 4).u32le() == EMR_HEADER && file.slice(kEmfSignatureAt, 4).u32le() == kEmfSignature;
}

bool isPlaceableWmf(const ByteReader &file) { return file.size() >= kPlaceableSize && file.slice(0, 4).u32le() == kPlaceableKey; }

std::map<QByteArray, EmbeddedDocumentPainter> &embeddedPainters()
{
    // A local static is built on first use, so painters may register during static initialisation
    // of other files. The map has no lock of its own.
    static std::map<QByteArray, EmbeddedDocumentPainter> painters;
    return painters;
}

} // namespace

// Registering a kind again replaces its painter.
void RegisterEmbeddedDocumentPainter(const QByteArray &kind, EmbeddedDocumentPainter painter) { embeddedPainters()[kind] = painter; }

void UnregisterEmbeddedDocumentPainter(const QByteArray &kind) { embeddedPainters().erase(kind); }

EmbeddedDocumentPainter FindEmbeddedDocumentPainter(const QByteArray &kind)
{
    // Uses find because operator[] would add an empty entry for each unknown kind.
    const auto found = embeddedPainters().find(kind);
    return found == embeddedPainters().end() ? nullptr : found->second;
}

const GraphicClass TMetafile::Class = {"TMetafile", nullptr, [] { return std::unique_ptr<TGraphic>(new TMetafile()); }};
const GraphicClass TqnvMetafile::Class = {"TqnvMetafile", &TMetafile::Class, [] { return std::unique_ptr<TGraphic>(new TqnvMetafile()); }};

TMetafile::TMetafile() = default;

void TMetafile::SetSize(int width, int height)
{
    // Only the size changes; bytes already loaded stay. A size set before recording is the one
    // TMetafileCanvas::finish writes as the frame.
    checkPictureSize(width, height, QStringLiteral("Metafile"));
    width_ = width;
    height_ = height;
    Changed();
}

std::vector<MetafileRecord> TMetafile::Records() const
{
    std::vector<MetafileRecord> out;
    if (enhanced_)
        walkEmf(data_, &out);
    else
        walkWmf(data_, &out);
    return out;
}

void TMetafile::LoadFromBytes(const QByteArray &bytes)
{
    const ByteReader file(bytes);
    if (isEmf(file))
        loadEmf(bytes);
    else if (isPlaceableWmf(file))
        loadWmf(bytes);
    else
        invalidMetafile();
}

void TMetafile::loadEmf(const QByteArray &bytes)
{
    // With no output vector the walk serves only to check the records.
    if (!walkEmf(bytes, nullptr))
        invalidMetafile();
    ByteReader frame = ByteReader(bytes).slice(kEmfFrameAt, 16);
    // The edges are widened to 64 bits because the difference of two 32-bit values can overflow:
    // 2147483647 - (-2147483648) is 4294967295, which is clamped to INT_MAX below.
    const int64_t left = frame.i32le();
    const int64_t top = frame.i32le();
    const int64_t right = frame.i32le();
    const int64_t bottom = frame.i32le();
    // The frame is in hundredths of a millimetre; the picture's size is the frame at 96 pixels
    // per inch.
    const int64_t w = right - left;
    const int64_t h = bottom - top;
    if (w <= 0 || h <= 0)
        invalidMetafile();
    // An inch is 2540 hundredths of a millimetre, so a frame 5080 wide gives 192 pixels.
    const int pw = mulDiv(int(std::min<int64_t>(w, INT_MAX)), 96, 2540);
    const int ph = mulDiv(int(std::min<int64_t>(h, INT_MAX)), 96, 2540);
    checkPictureSize(pw, ph, QStringLiteral("Metafile"));
    setLoaded(bytes, true, pw, ph);
}

void TMetafile::loadWmf(const QByteArray &bytes)
{
    if (!walkWmf(bytes, nullptr))
        invalidMetafile();
    ByteReader header = ByteReader(bytes).slice(kPlaceableBoundsAt, 10);
    const int left = header.i16le();
    const int top = header.i16le();
    const int right = header.i16le();
    const int bottom = header.i16le();
    const int inch = header.u16le();
    // The units per inch become a divisor below, so zero has to be refused here.
    if (right <= left || bottom <= top || inch == 0)
        invalidMetafile();
    // A picture 2880 units wide at 1440 units per inch gives 192 pixels.
    const int pw = mulDiv(right - left, 96, inch);
    const int ph = mulDiv(bottom - top, 96, inch);
    checkPictureSize(pw, ph, QStringLiteral("Metafile"));
    setLoaded(bytes, false, pw, ph);
}

void TMetafile::setLoaded(const QByteArray &bytes, bool enhanced, int width, int height)
{
    data_ = bytes;
    enhanced_ = enhanced;
    width_ = width;
    height_ = height;
    Changed();
}

void TMetafile::SetRecorded(const QByteArray &emf, int width, int height)
{
    // Unlike a load, this walks no records and takes the size as given, so the caller must pass a
    // complete EMF.
    data_ = emf;
    enhanced_ = true;
    width_ = width;
    height_ = height;
    Changed();
}

void TMetafile::LoadFromStream(QIODevice &stream) { LoadFromBytes(stream.readAll()); }

void TMetafile::SaveToStream(QIODevice &stream) const { writeAll(stream, data_); }

void TMetafile::ReadData(QIODevice &stream) { LoadFromBytes(readCountedBytes(stream)); }

void TMetafile::WriteData(QIODevice &stream) const { writeCountedBytes(stream, data_); }

void TMetafile::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    // The cast also accepts derived classes, so TMetafile and TqnvMetafile can be assigned to each
    // other.
    const auto *m = dynamic_cast<const TMetafile *>(&source);
    if (!m)
        raiseCannotAssign(source);
    data_ = m->data_;
    width_ = m->width_;
    height_ = m->height_;
    enhanced_ = m->enhanced_;
    Changed();
}

void TMetafile::Draw(Canvas &canvas, const Rect &rect) const
{
    if (data_.isEmpty() || rect.isEmpty())
        return;
    // A record too short for its fields ends the picture: what was drawn stays, the canvas
    // gets its state back, and the caller learns that the metafile is damaged.
    try {
        // The flag must agree with the format of data_, since the header is not looked at again
        // here.
        if (enhanced_)
            playEmf(data_, canvas, rect);
        else
            playWmf(data_, canvas, rect);
    } catch (const ReadPastEnd &) {
        invalidMetafile();
    }
}

} // namespace tarmin::report
