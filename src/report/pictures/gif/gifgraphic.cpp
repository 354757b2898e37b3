/*
 * Wraps one TqnvGIFImage and passes drawing, sizes, loading and saving to it, adding copying, the
 * length-prefixed stored form and change notices. ReadData and LoadFromStream end in the same
 * image loader but differ on failure: the first lets errors through, the second swallows them.
 * Copying replaces the destination's image with a newly built one.
 */
#include "report/pictures/gif/gifgraphic.h"

#include "common/bytereader.h"
#include "common/bytes.h"
#include "common/exception.h"
#include "report/canvas/paintercanvas.h"

#include <QBuffer>

namespace tarmin::report {

namespace {

[[noreturn]] void raiseReadError() { throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError")); }
[[noreturn]] void raiseWriteError() { throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError")); }

// Exactly `count` bytes, or the read error. A random-access stream is checked against its size
// before anything is allocated; a sequential one is read in pieces, so a forged count costs no
// more memory than the bytes that really arrive.
QByteArray readExactly(QIODevice &stream, qint64 count)
{
    if (!stream.isSequential() && count > stream.size() - stream.pos())
        raiseReadError();
    // A sequential stream with a count of 3000000 is asked for 1048576, 1048576 and 902848 bytes,
    // if each request is met in full.
    constexpr qint64 kPiece = 1 << 20;
    QByteArray bytes;
    while (bytes.size() < count) {
        const QByteArray piece = stream.read(std::min(kPiece, count - bytes.size()));
        // An empty piece may only mean that the data has not arrived yet, so this waits with no
        // time limit; it becomes the read error when the wait itself fails.
        if (piece.isEmpty() && !stream.waitForReadyRead(-1))
            raiseReadError();
        bytes.append(piece);
    }
    return bytes;
}

} // namespace

const GraphicClass TqnvGIFGraphic::Class = {"TqnvGIFGraphic", nullptr, [] { return std::unique_ptr<TGraphic>(new TqnvGIFGraphic()); }};

TqnvGIFGraphic::TqnvGIFGraphic() : image_(std::make_unique<TqnvGIFImage>()) {}

TqnvGIFGraphic::~TqnvGIFGraphic() = default;

void TqnvGIFGraphic::Changed(const void *sender) const
{
    if (OnChange)
        OnChange(sender);
    TGraphic::Changed();
}

void TqnvGIFGraphic::Assign(const TGraphic &source)
{
    const auto *gif = dynamic_cast<const TqnvGIFGraphic *>(&source);
    if (!gif)
        raiseCannotAssign(source);
    // The copy notifies through the source's OnChange, with this graphic as sender; only the base
    // class's notification is then sent for this graphic.
    gif->AssignTo(*this);
    TGraphic::Changed();
}

bool TqnvGIFGraphic::AssignTo(TGraphic &dest) const
{
    // The cast pointer's static type selects the other overload, so this does not call itself. The
    // result is true even when nothing was copied.
    if (auto *gif = dynamic_cast<TqnvGIFGraphic *>(&dest))
        AssignTo(*gif);
    return true;
}

void TqnvGIFGraphic::AssignTo(TqnvGIFGraphic &dest) const
{
    if (&dest == this)
        return;
    // The copy is complete before the old image is released, so an exception while copying leaves
    // the destination unchanged.
    dest.image_ = TqnvGIFImage::CreateCopy(*image_);
    Changed(&dest);
}

void TqnvGIFGraphic::ReadData(QIODevice &stream)
{
    const QByteArray head = readExactly(stream, 4);
    const int32_t count = ByteReader(head).i32le();
    if (count < 0)
        raiseReadError();
    QByteArray bytes = readExactly(stream, count);
    // The codec reads to the end of its stream, so it gets a buffer holding just the counted
    // bytes; whatever follows in the outer stream stays unread. A head of 2C 01 00 00, for
    // example, means 300 bytes.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    image_->LoadFromStream(buffer);
}

void TqnvGIFGraphic::WriteData(QIODevice &stream) const
{
    // The count goes before the data but is known only once the codec has finished, so the file is
    // first written to memory.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image_->SaveToStream(buffer);
    uint8_t head[4];
    putLe32(head, uint32_t(bytes.size()));
    if (stream.write(reinterpret_cast<const char *>(head), 4) != 4 || stream.write(bytes) != bytes.size())
        raiseWriteError();
}

void TqnvGIFGraphic::Draw(Canvas &canvas, const Rect &rect) const { image_->Draw(canvas, rect); }

void TqnvGIFGraphic::SetWidth(int value)
{
    if (value != image_->Width())
        image_->SetWidth(value);
}

void TqnvGIFGraphic::SetHeight(int value)
{
    if (value != image_->Height())
        image_->SetHeight(value);
}

void TqnvGIFGraphic::LoadFromFile(const QString &fileName) { TGraphic::LoadFromFile(fileName); }

void TqnvGIFGraphic::LoadFromStream(QIODevice &stream)
{
    try {
        image_->LoadFromStream(stream);
    } catch (const std::exception &) {
        // A picture that cannot be read is shown as it was; the caller is not told.
    }
    Changed(this);
}

void TqnvGIFGraphic::SaveToStream(QIODevice &stream) const { image_->SaveToStream(stream); }

void TqnvGIFGraphic::LoadFromClipboardFormat(const QImage &data) { image_->AssignImage(data); }

QImage TqnvGIFGraphic::SaveToClipboardFormat() const
{
    // A graphic without a size still gives a 1 x 1 image, and white shows wherever drawing leaves
    // pixels alone.
    QImage image(std::max(Width(), 1), std::max(Height(), 1), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        PainterCanvas canvas(&image);
        Draw(canvas, Rect{0, 0, Width(), Height()});
    }
    return image;
}

} // namespace tarmin::report
