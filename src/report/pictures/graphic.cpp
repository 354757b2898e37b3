/*
 * Turns picture bytes into graphics and back, keeps a bitmap's pixels, and lets a container hold
 * one graphic of a registered class. Class descriptors drive the lookups: a stored name or a file
 * extension finds a descriptor, its create makes an empty graphic, and that graphic then reads its
 * own data. A bitmap's image, pixel format, alpha format and kept file bytes have to change
 * together, so code that alters pixels also clears the bytes. Painting goes through a canvas
 * object whose destruction puts the pixels back, so it must be gone before the bitmap is read.
 * Changes travel upwards through OnChange, from the graphic to the picture that owns it.
 */
#include "report/pictures/graphic.h"

#include "common/boundedread.h"
#include "common/bytereader.h"
#include "common/bytes.h"
#include "common/exception.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QPainter>

namespace tarmin::report {

// Walks the parent chain starting at the class itself, so a class counts as its own ancestor.
// Descriptors are compared by address, which means each class needs one lasting descriptor and a
// copy of it would not match.
bool GraphicClass::inheritsFrom(const GraphicClass &ancestor) const
{
    for (const GraphicClass *c = this; c; c = c->parent)
        if (c == &ancestor)
            return true;
    return false;
}

void checkPictureSize(int64_t width, int64_t height, const QString &what) { checkRasterSize(width, height, what); }

void raiseInvalidGraphic(const QString &message) { throw Exception(message, QStringLiteral("EInvalidGraphic")); }

// A short write counts as a failure just as an error does, so callers need not look at the
// returned length.
void writeAll(QIODevice &stream, const QByteArray &bytes)
{
    if (stream.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

// The count is little-endian: the bytes 10 01 00 00 announce 272 bytes to follow. The stream is
// left right after them, so other stored data can come next.
QByteArray readCountedBytes(QIODevice &stream)
{
    const QByteArray head = stream.read(4);
    if (head.size() != 4)
        throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    const uint32_t count = ByteReader(head).u32le();
    // A damaged count could ask for up to 4 GB, so it is compared with what remains before the
    // read. A sequential device has no usable size and relies on the length check after the read.
    if (!stream.isSequential() && int64_t(count) > stream.size() - stream.pos())
        throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    const QByteArray bytes = stream.read(count);
    if (bytes.size() != qsizetype(count))
        throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    return bytes;
}

// Count and content go out as one block: 272 bytes of content make a write of 276.
void writeCountedBytes(QIODevice &stream, const QByteArray &bytes)
{
    uint8_t head[4];
    putLe32(head, uint32_t(bytes.size()));
    writeAll(stream, QByteArray(reinterpret_cast<const char *>(head), 4) + bytes);
}

TGraphic::~TGraphic() = default;

QByteArray readPictureFile(const QString &fileName)
{
    QByteArray bytes;
    if (const BoundedRead read = readRegularFile(fileName, kMaxPictureFileBytes, bytes); read != BoundedRead::Ok)
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, boundedReadProblem(read, kMaxPictureFileBytes)),
                        QStringLiteral("EFOpenError"));
    return bytes;
}

// The buffer works directly on the local byte array, which therefore has to stay alive and
// unchanged until LoadFromStream returns. Overriding LoadFromStream is enough for a class to load
// files too.
void TGraphic::LoadFromFile(const QString &fileName)
{
    QByteArray bytes = readPictureFile(fileName);
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    LoadFromStream(stream);
}

void TGraphic::raiseCannotAssign(const TGraphic &source) const
{
    throw Exception(QStringLiteral("Cannot assign a %1 to a %2").arg(source.ClassName(), ClassName()), QStringLiteral("EConvertError"));
}

// Refusing is the default, so a class has to override this before Clone can work for it.
void TGraphic::Assign(const TGraphic &source) { raiseCannotAssign(source); }

// The copy is made by the descriptor's create and filled by the virtual Assign. The transparency
// flag is set afterwards because an Assign override need not carry it. OnChange is not copied, so
// the clone starts with no listener.
std::unique_ptr<TGraphic> TGraphic::Clone() const
{
    std::unique_ptr<TGraphic> copy = graphicClass().create();
    copy->Assign(*this);
    copy->SetTransparent(Transparent());
    return copy;
}

// Const so that const methods can report a change too; the cast gives the listener the writable
// graphic it expects.
void TGraphic::Changed() const
{
    if (OnChange)
        OnChange(const_cast<TGraphic &>(*this));
}

// --- TBitmap ---------------------------------------------------------------------------------

const GraphicClass TBitmap::Class = {"TBitmap", nullptr, [] { return std::unique_ptr<TGraphic>(new TBitmap()); }};

TBitmap::TBitmap() = default;

// The pixel format has to be in place before makeBlank runs, since makeBlank picks the image
// format from it.
TBitmap::TBitmap(int width, int height, TPixelFormat pf) : pf_(pf) { makeBlank(width, height); }

// Both 4 and 8 bits use one byte per pixel in memory, so only pf_ tells them apart. The alpha
// format matters at 32 bits alone, and pfDevice and pfCustom fall to the 24-bit default.
QImage::Format TBitmap::imageFormatFor(TPixelFormat pf, TAlphaFormat af)
{
    switch (pf) {
    case TPixelFormat::pf1bit:
        return QImage::Format_Mono;
    case TPixelFormat::pf4bit:
    case TPixelFormat::pf8bit:
        return QImage::Format_Indexed8;
    case TPixelFormat::pf15bit:
        return QImage::Format_RGB555;
    case TPixelFormat::pf16bit:
        return QImage::Format_RGB16;
    case TPixelFormat::pf32bit:
        return af == TAlphaFormat::afPremultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32;
    default:
        return QImage::Format_RGB888;
    }
}

namespace {

// Spreads the greys evenly from black to white: 16 entries step by 17 (0, 17, 34 up to 255). A
// count of 1 is handled apart because it would divide by zero.
QList<QRgb> greyTable(int count)
{
    QList<QRgb> table;
    for (int i = 0; i < count; ++i) {
        const int v = count == 1 ? 0 : i * 255 / (count - 1);
        table.append(qRgb(v, v, v));
    }
    return table;
}

} // namespace

// Builds the image from the current pf_ and af_, so callers set those first. A zero or negative
// side gives an empty bitmap, not an error, while a size over the limit raises before allocation.
void TBitmap::makeBlank(int width, int height)
{
    source_.clear();
    if (width <= 0 || height <= 0) {
        image_ = QImage();
        return;
    }
    checkPictureSize(width, height, QStringLiteral("Bitmap"));
    image_ = QImage(width, height, imageFormatFor(pf_, af_));
    if (pf_ == TPixelFormat::pf1bit) {
        // Entry 1 is white here, so filling with 1 gives the white that new bitmaps promise.
        image_.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
        image_.fill(1);
    } else if (image_.format() == QImage::Format_Indexed8) {
        image_.setColorTable(greyTable(pf_ == TPixelFormat::pf4bit ? 16 : 256));
        // White is the last entry of the grey table, index 15 for 4 bits and 255 for 8 bits.
        image_.fill(uint(image_.colorCount() - 1));
    } else {
        image_.fill(QColor(255, 255, 255, 255));
    }
}

// An empty bitmap just remembers the format for the next makeBlank or Assign. Asking for the
// format already in use returns early and keeps the file bytes.
void TBitmap::SetPixelFormat(TPixelFormat pf)
{
    if (pf == pf_)
        return;
    if (image_.isNull()) {
        pf_ = pf;
        return;
    }
    const QImage old = image_;
    pf_ = pf;
    source_.clear();
    const QImage::Format f = imageFormatFor(pf_, af_);
    // Passing the 16-entry table keeps 4-bit indices within 0 to 15. Going from 4 to 8 bits
    // reaches the last branch, where both sides are Indexed8 and the pixels stay as they are.
    if (f == QImage::Format_Indexed8 && pf_ == TPixelFormat::pf4bit)
        image_ = old.convertToFormat(f, greyTable(16), Qt::ThresholdDither);
    else if (f == QImage::Format_Mono)
        image_ = old.convertToFormat(f, Qt::ThresholdDither);
    else if (f == QImage::Format_Indexed8 && old.format() != QImage::Format_Indexed8)
        image_ = old.convertToFormat(f, Qt::ThresholdDither | Qt::AvoidDither);
    else
        image_ = old.convertToFormat(f);
    Changed();
}

// afIgnored and afDefined share ARGB32, so a switch between them changes just the meaning of the
// fourth byte. Moving to or from afPremultiplied recalculates the colours.
void TBitmap::SetAlphaFormat(TAlphaFormat af)
{
    if (af == af_)
        return;
    af_ = af;
    if (pf_ == TPixelFormat::pf32bit && !image_.isNull())
        image_ = image_.convertToFormat(imageFormatFor(pf_, af_));
}

void TBitmap::SetSize(int width, int height)
{
    if (width == Width() && height == Height())
        return;
    // This copy shares the old pixels and keeps them alive while makeBlank replaces image_.
    const QImage old = image_;
    makeBlank(width, height);
    if (!old.isNull() && !image_.isNull()) {
        const int w = std::min(width, old.width());
        const int h = std::min(height, old.height());
        if (old.format() == image_.format()) {
            const int bytes = std::min(old.bytesPerLine(), image_.bytesPerLine());
            // Copies the bytes that hold the kept pixels, not the whole padded row: 10 pixels at
            // 24 bits are (240 + 7) / 8 = 30 bytes.
            for (int y = 0; y < h; ++y)
                memcpy(image_.scanLine(y), old.constScanLine(y), size_t(std::min(bytes, int((int64_t(w) * old.depth() + 7) / 8))));
        }
    }
    Changed();
}

// Worked out on each call, so when no colour was set, painting over the bottom-left pixel changes
// the answer. An empty bitmap with no colour set gives clNone.
Color TBitmap::TransparentColor() const
{
    if (transparentColor_ != clNone || image_.isNull())
        return transparentColor_ == clNone ? clNone : transparentColor_;
    return fromQColor(QColor(image_.pixel(0, image_.height() - 1)));
}

// The file bytes are dropped when the reference is handed out, not when it is written to, so take
// a new one after a load. Listeners are not told; a caller that needs that calls Changed when
// done.
QImage &TBitmap::MutableImage()
{
    source_.clear();
    return image_;
}

void TBitmap::SetImage(const QImage &image)
{
    source_.clear();
    switch (image.format()) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB:
        pf_ = TPixelFormat::pf1bit;
        image_ = image.convertToFormat(QImage::Format_Mono);
        break;
    case QImage::Format_Indexed8:
        // The size of the colour table decides: 16 entries make a 4-bit bitmap, 17 an 8-bit one.
        pf_ = image.colorCount() <= 16 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
        image_ = image;
        break;
    case QImage::Format_Grayscale8:
        pf_ = TPixelFormat::pf8bit;
        image_ = image.convertToFormat(QImage::Format_Indexed8, greyTable(256));
        break;
    case QImage::Format_RGB555:
        pf_ = TPixelFormat::pf15bit;
        image_ = image;
        break;
    case QImage::Format_RGB16:
        pf_ = TPixelFormat::pf16bit;
        image_ = image;
        break;
    case QImage::Format_ARGB32:
    case QImage::Format_RGBA8888:
        pf_ = TPixelFormat::pf32bit;
        af_ = TAlphaFormat::afDefined;
        image_ = image.convertToFormat(QImage::Format_ARGB32);
        break;
    case QImage::Format_ARGB32_Premultiplied:
        pf_ = TPixelFormat::pf32bit;
        af_ = TAlphaFormat::afPremultiplied;
        image_ = image;
        break;
    // RGB32 has no alpha to honour, so the bitmap is stored as ARGB32 and marked afIgnored, which
    // makes ToARGB draw it opaque.
    case QImage::Format_RGB32:
        pf_ = TPixelFormat::pf32bit;
        af_ = TAlphaFormat::afIgnored;
        image_ = image.convertToFormat(QImage::Format_ARGB32);
        break;
    // Other formats become 24-bit and lose any alpha they had. A null image also lands here and
    // leaves the bitmap empty.
    default:
        pf_ = TPixelFormat::pf24bit;
        image_ = image.convertToFormat(QImage::Format_RGB888);
        break;
    }
    Changed();
}

QImage TBitmap::ToARGB() const
{
    if (image_.isNull())
        return QImage();
    QImage out;
    // The detour through RGB32 discards the stored fourth byte, so the result is opaque whatever
    // that byte held.
    if (pf_ == TPixelFormat::pf32bit && af_ == TAlphaFormat::afIgnored)
        out = image_.convertToFormat(QImage::Format_RGB32).convertToFormat(QImage::Format_ARGB32);
    else
        out = image_.convertToFormat(QImage::Format_ARGB32);
    // The key colour applies just to bitmaps without alpha of their own. Colours are compared on
    // their lower 24 bits, since the converted pixels carry 255 in the top byte, and a match
    // becomes 0, fully transparent.
    if (Transparent() && !(pf_ == TPixelFormat::pf32bit && af_ != TAlphaFormat::afIgnored)) {
        const QRgb key = toQColor(colorToRGB(TransparentColor())).rgb() & 0xFFFFFF;
        for (int y = 0; y < out.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x)
                if ((line[x] & 0xFFFFFF) == key)
                    line[x] = 0;
        }
    }
    return out;
}

void TBitmap::LoadFromStream(QIODevice &stream) { LoadFromBytes(stream.readAll()); }

void TBitmap::SaveToStream(QIODevice &stream) const { writeAll(stream, SaveToBytes()); }

// Reads just the counted bytes, whereas LoadFromStream takes everything to the end of the stream.
void TBitmap::ReadData(QIODevice &stream) { LoadFromBytes(readCountedBytes(stream)); }

void TBitmap::WriteData(QIODevice &stream) const { writeCountedBytes(stream, SaveToBytes()); }

void TBitmap::Assign(const TGraphic &source)
{
    if (&source == this)
        return;
    if (const auto *b = dynamic_cast<const TBitmap *>(&source)) {
        image_ = b->image_;
        pf_ = b->pf_;
        af_ = b->af_;
        transparentColor_ = b->transparentColor_;
        // The file bytes still describe the copied pixels, so they travel along with them.
        source_ = b->source_;
        SetTransparent(b->Transparent());
        Changed();
        return;
    }
    // The source gets the first say here; drawing it is the fallback.
    if (source.AssignTo(*this))
        return;
    // Any other graphic is drawn onto a white bitmap of its size.
    const int w = source.Width();
    const int h = source.Height();
    // Uses the bitmap's present pixel format, so a caller can choose the format of the result
    // before assigning.
    makeBlank(w, h);
    if (!image_.isNull()) {
        // The inner scope ends the canvas, and so writes the pixels back, before Changed tells
        // listeners to look.
        TBitmapCanvas canvas(*this);
        source.Draw(canvas, Rect{0, 0, w, h});
    }
    Changed();
}

void TBitmap::Draw(Canvas &canvas, const Rect &rect) const
{
    if (image_.isNull())
        return;
    canvas.stretchDraw(rect, ToARGB());
}

// --- TBitmapCanvas ---------------------------------------------------------------------------

TBitmapCanvasWork::TBitmapCanvasWork(TBitmap &bitmap) : target_(&bitmap.image_)
{
    const QImage::Format f = bitmap.image_.format();
    // Painting would leave the kept file bytes out of step with the pixels, so they go before the
    // first stroke.
    bitmap.source_.clear();
    // 24-bit images take the 32-bit copy as well; 15, 16 and 32 bits are painted in place.
    if (f == QImage::Format_Mono || f == QImage::Format_Indexed8 || f == QImage::Format_RGB888) {
        work_ = bitmap.image_.convertToFormat(QImage::Format_RGB32);
        target_ = &work_;
    }
}

TBitmapCanvas::TBitmapCanvas(TBitmap &bitmap)
    : TBitmapCanvasWork(bitmap), PainterCanvas(static_cast<QPaintDevice *>(target_), DeviceKind::Image), bitmap_(bitmap),
      converted_(target_ == &work_)
{
}

// The bitmap has to outlive its canvas, because the painted copy is written into it here. The
// painter is ended first so that work_ is complete and no longer in use when it is converted.
TBitmapCanvas::~TBitmapCanvas()
{
    if (painter() && painter()->isActive())
        painter()->end();
    if (!converted_)
        return;
    QImage &dest = bitmap_.image_;
    // Passing the bitmap's own colour table keeps its palette, and painted colours are matched to
    // the entries it has.
    if (dest.format() == QImage::Format_Indexed8)
        dest = work_.convertToFormat(QImage::Format_Indexed8, dest.colorTable(), Qt::ThresholdDither | Qt::AvoidDither);
    else
        dest = work_.convertToFormat(dest.format(), Qt::ThresholdDither);
}

// --- TPicture --------------------------------------------------------------------------------

namespace {

// Holds plain pointers, so a descriptor must live until it is unregistered. Extensions are kept in
// lower case.
struct ClassTable {
    QHash<QString, const GraphicClass *> byName;
    QHash<QString, const GraphicClass *> byExtension;
};

// Built on first use, so classes can register during start-up whatever order the source files are
// initialised in.
ClassTable &classTable()
{
    static ClassTable table;
    return table;
}

} // namespace

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::RegisterClass(const GraphicClass &c) { classTable().byName.insert(c.className(), &c); }

void TPicture::RegisterFileFormat(const QString &extension, const QString &, const GraphicClass &c)
{
    RegisterClass(c);
    classTable().byExtension.insert(extension.toLower(), &c);
}

// Searches by descriptor and not by key, since one class may be entered under several extensions.
void TPicture::UnregisterGraphicClass(const GraphicClass &c)
{
    ClassTable &t = classTable();
    for (auto *h : {&t.byName, &t.byExtension})
        for (auto it = h->begin(); it != h->end();)
            it = it.value() == &c ? h->erase(it) : std::next(it);
}

const GraphicClass *TPicture::FindClass(const QString &name) { return classTable().byName.value(name, nullptr); }

// Accepts the extension with or without its dot and in any case: ".BMP" and "bmp" both look up
// "bmp".
const GraphicClass *TPicture::FindExtension(const QString &extension)
{
    QString e = extension.toLower();
    if (e.startsWith(QLatin1Char('.')))
        e.remove(0, 1);
    return classTable().byExtension.value(e, nullptr);
}

void TPicture::graphicChanged()
{
    if (OnChange)
        OnChange(*this);
}

// Takes ownership, destroys the previous graphic and replaces any OnChange the new one had.
// Listeners are told even when the new graphic is null.
void TPicture::TakeGraphic(std::unique_ptr<TGraphic> graphic)
{
    graphic_ = std::move(graphic);
    if (graphic_)
        graphic_->OnChange = [this](TGraphic &) { graphicChanged(); };
    graphicChanged();
}

// The clone is finished before the old graphic is released, so passing the picture's own graphic
// works.
void TPicture::SetGraphic(const TGraphic *graphic) { TakeGraphic(graphic ? graphic->Clone() : nullptr); }

void TPicture::LoadFromFile(const QString &fileName)
{
    const GraphicClass *c = FindExtension(QFileInfo(fileName).suffix());
    if (!c)
        throw Exception(QStringLiteral("Unknown picture file extension (.%1)").arg(QFileInfo(fileName).suffix()),
                        QStringLiteral("EInvalidGraphic"));
    // Loading into a separate graphic means that a failure leaves the current picture in place.
    std::unique_ptr<TGraphic> g = c->create();
    g->LoadFromFile(fileName);
    TakeGraphic(std::move(g));
}

void TPicture::ReadData(QIODevice &stream)
{
    char length = 0;
    if (!stream.getChar(&length))
        throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    // The cast to unsigned keeps name lengths from 128 to 255 from turning negative. A bitmap
    // starts with the byte 7 and "TBitmap"; a length of 0 stands for no graphic and clears the
    // picture.
    const QByteArray name = stream.read(uint8_t(length));
    if (name.size() != uint8_t(length))
        throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    if (name.isEmpty()) {
        Clear();
        return;
    }
    const GraphicClass *c = FindClass(QString::fromLatin1(name));
    if (!c)
        throw Exception(QStringLiteral("Class %1 not found").arg(QString::fromLatin1(name)), QStringLiteral("EClassNotFound"));
    std::unique_ptr<TGraphic> g = c->create();
    g->ReadData(stream);
    TakeGraphic(std::move(g));
}

// Mirrors ReadData: an empty picture is a single zero byte. Class names have to fit in 255 bytes
// because one byte holds the length.
void TPicture::WriteData(QIODevice &stream) const
{
    const QByteArray name = graphic_ ? graphic_->ClassName().toLatin1() : QByteArray();
    if (!stream.putChar(char(name.size())) || stream.write(name) != name.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    if (graphic_)
        graphic_->WriteData(stream);
}

QImage renderGraphic(const TGraphic &graphic, int width, int height, const QColor &background)
{
    if (width <= 0 || height <= 0)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(background);
    {
        // The canvas is closed by this scope before the image is returned, so the painting is
        // finished.
        PainterCanvas canvas(&image);
        graphic.Draw(canvas, Rect{0, 0, width, height});
    }
    return image;
}

} // namespace tarmin::report
