/*
 * Holds one SVG document in a root object and connects it to the picture system for loading,
 * saving, copying, sizing and painting. Draw either hands a metafile the external bounds and
 * source as one block of bytes, or goes through PaintToCanvas, which scales the root to the target
 * rectangle. PaintEmbeddedSVG rebuilds a graphic from such a block and paints it through
 * PaintToCanvas too. The const paint methods still write to the root's external bounds, scale and
 * centring, so two paints of one graphic must not overlap.
 */
#include "report/pictures/svgpicture/svggraphic.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/canvas/paintercanvas.h"
#include "report/pictures/metafile.h"
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svg/svghelpers.h"

#include <QBuffer>
#include <QDataStream>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace tarmin::report {

namespace {

using A = TSVGAttribute;

constexpr double kMetafileSide = 8000;

// Puts the root's external bounds back when a paint ends, also when it raises.
class BoundsKeeper {
public:
    explicit BoundsKeeper(TSVGRootObj &root) : root_(root), saved_(root.ExternalBounds()) {}
    ~BoundsKeeper() { root_.SetExternalBounds(saved_); }
    BoundsKeeper(const BoundsKeeper &) = delete;
    BoundsKeeper &operator=(const BoundsKeeper &) = delete;
    const TSingleBounds &saved() const { return saved_; }

private:
    TSVGRootObj &root_;
    TSingleBounds saved_;
};

// Pairs save with restore, also when a paint raises, so the caller's painter gets back its
// transform, clip and pen.
class PainterStateKeeper {
public:
    explicit PainterStateKeeper(QPainter &painter) : painter_(painter) { painter_.save(); }
    ~PainterStateKeeper() { painter_.restore(); }
    PainterStateKeeper(const PainterStateKeeper &) = delete;
    PainterStateKeeper &operator=(const PainterStateKeeper &) = delete;

private:
    QPainter &painter_;
};

// A scale with a zero or unreadable size below it gives nothing to draw.
bool usableScale(double s) { return std::isfinite(s) && s > 0; }

// Null for a canvas that is no PainterCanvas, which sends PaintToCanvas through an image.
QPainter *painterOf(Canvas &canvas)
{
    auto *pc = dynamic_cast<PainterCanvas *>(&canvas);
    return pc ? pc->painter() : nullptr;
}

} // namespace

bool MetafileRenderSize(const Rect &rect, Rect &target)
{
    const double w = rect.width(), h = rect.height();
    // The lower limit of 1 keeps an empty rectangle from dividing by zero. The smaller factor wins
    // so that neither side passes 8000: 400 x 200 gives min(40, 20) = 20 and a target of 8000 x
    // 4000.
    const double k = std::min(kMetafileSide / std::max(1.0, h), kMetafileSide / std::max(1.0, w));
    if (k <= 1)
        return false;
    target = Rect{0, 0, roundToInt(w * k), roundToInt(h * k)};
    return true;
}

const GraphicClass TqnvSVGGraphic::Class = {"TqnvSVGGraphic", nullptr, [] { return std::unique_ptr<TGraphic>(new TqnvSVGGraphic()); }};

TqnvSVGGraphic::TqnvSVGGraphic() : FRootObj(std::make_unique<TSVGRootObj>()) {}

// Defined here because unique_ptr needs the complete TSVGRootObj to delete it, and the header only
// declares that class.
TqnvSVGGraphic::~TqnvSVGGraphic() = default;

void TqnvSVGGraphic::LoadFromFile(const QString &fileName)
{
    // An error raised here leaves before Changed, so a failed file load notifies nothing, unlike
    // the two loads below.
    FRootObj->LoadFromFile(fileName);
    Changed();
}

void TqnvSVGGraphic::LoadFromStream(QIODevice &stream)
{
    try {
        FRootObj->LoadFromStream(stream.readAll());
    } catch (const std::exception &) {
        // A document that cannot be read leaves the picture with what the root kept.
    }
    Changed();
}

void TqnvSVGGraphic::LoadFromText(const QString &text)
{
    try {
        FRootObj->LoadFromText(text);
    } catch (const std::exception &) {
        // As LoadFromStream: the caller is not told.
    }
    Changed();
}

void TqnvSVGGraphic::SaveToStream(QIODevice &stream) const { writeAll(stream, FRootObj->SaveToBytes()); }

void TqnvSVGGraphic::ReadData(QIODevice &stream)
{
    // The count is little-endian, so its sign is the top bit of the fourth byte: FF FF FF FF is -1
    // and is refused. Peeking leaves the count in place for readCountedBytes, which also deals
    // with streams of fewer than four bytes.
    const QByteArray head = stream.peek(4);
    if (head.size() == 4 && (uint8_t(head[3]) & 0x80) != 0)
        throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
    FRootObj->LoadFromStream(readCountedBytes(stream));
}

void TqnvSVGGraphic::WriteData(QIODevice &stream) const { writeCountedBytes(stream, FRootObj->SaveToBytes()); }

bool TqnvSVGGraphic::AssignTo(TGraphic &dest) const
{
    auto *svg = dynamic_cast<TqnvSVGGraphic *>(&dest);
    if (!svg || svg == this)
        return true;
    // The copy is read again from this document's source, which gives an independent tree
    // with the same content; the external settings travel with it.
    auto copy = std::make_unique<TSVGRootObj>();
    copy->SetExternalBounds(FRootObj->ExternalBounds());
    copy->SetExternalScale(FRootObj->ExternalScale());
    copy->SetExternalCentered(FRootObj->ExternalCentered());
    // A root without source is not loaded: the destination then gets a blank document with just
    // the external settings.
    if (!FRootObj->Source().isEmpty())
        copy->LoadCopyOf(*FRootObj);
    // The old root is replaced only once the copy has loaded, so a load that raises leaves the
    // destination as it was. References taken earlier from the destination's Root() end here.
    svg->FRootObj = std::move(copy);
    Changed();
    return true;
}

void TqnvSVGGraphic::Assign(const TGraphic &source)
{
    if (!dynamic_cast<const TqnvSVGGraphic *>(&source))
        raiseCannotAssign(source);
    source.AssignTo(*this);
    Changed();
}

bool TqnvSVGGraphic::Empty() const { return FRootObj->GetCount() == 0; }

int TqnvSVGGraphic::Width() const { return roundToInt(FRootObj->GetOuterWidth()); }

int TqnvSVGGraphic::Height() const { return roundToInt(FRootObj->GetOuterHeight()); }

void TqnvSVGGraphic::SetWidth(double value)
{
    // The bounds are read and written back whole, so X, Y and the other side keep their values.
    TSingleBounds b = FRootObj->ExternalBounds();
    if (SameValueSingle(value, b.Width))
        return;
    b.Width = value;
    FRootObj->SetExternalBounds(b);
}

void TqnvSVGGraphic::SetHeight(double value)
{
    TSingleBounds b = FRootObj->ExternalBounds();
    if (SameValueSingle(value, b.Height))
        return;
    b.Height = value;
    FRootObj->SetExternalBounds(b);
}

bool TqnvSVGGraphic::HasPercentSize() const { return FRootObj->atIsPercent(A::at_width) || FRootObj->atIsPercent(A::at_height); }

void TqnvSVGGraphic::Draw(Canvas &canvas, const Rect &rect) const
{
    if (Empty())
        return;
    // Metafile canvases record canvas calls, not painter paths: the document travels whole in
    // the metafile and is painted again wherever the metafile is played, so that it stays a
    // vector picture at any size.
    if (auto *metafile = dynamic_cast<TMetafileCanvas *>(&canvas))
        metafile->embedDocument(rect, kSvgDocumentKind, EmbeddedForm());
    else
        PaintToCanvas(canvas, rect);
    // The picture is drawn without the images its limits left out, and whoever draws it is told.
    if (const QString problem = FRootObj->ImageProblem(); !problem.isEmpty())
        raiseInvalidGraphic(problem);
}

QByteArray TqnvSVGGraphic::EmbeddedForm() const
{
    QByteArray form;
    QDataStream out(&form, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Double precision writes each bound as 8 bytes whatever its type, so the source begins at
    // byte 32, where PaintEmbeddedSVG cuts. Writer and reader must agree on byte order, precision
    // and field order.
    out.setFloatingPointPrecision(QDataStream::DoublePrecision);
    const TSingleBounds b = FRootObj->ExternalBounds();
    out << b.X << b.Y << b.Width << b.Height;
    return form + FRootObj->SaveToBytes();
}

// A block under 32 bytes cannot hold the bounds and paints nothing. An unreadable source raises
// nothing either, since LoadFromStream catches the error. The bounds must be back before painting
// because a document sized in percent takes its scale from them.
void PaintEmbeddedSVG(Canvas &canvas, const Rect &dest, const QByteArray &document)
{
    constexpr qsizetype kBoundsSize = 4 * sizeof(double);
    if (document.size() < kBoundsSize)
        return;
    QDataStream in(document.left(kBoundsSize));
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    TSingleBounds b;
    in >> b.X >> b.Y >> b.Width >> b.Height;
    TqnvSVGGraphic picture;
    // QBuffer works on this array itself, not on a copy, so the array has to outlive the buffer.
    QByteArray source = document.mid(kBoundsSize);
    QBuffer buffer(&source);
    buffer.open(QIODevice::ReadOnly);
    picture.LoadFromStream(buffer);
    picture.Root().SetExternalBounds(b);
    // The picture that was recorded told of its problems then; the metafile plays on.
    if (!picture.Empty())
        picture.PaintToCanvas(canvas, dest);
}

QImage TqnvSVGGraphic::PaintToImage(const Rect &rect) const
{
    checkPictureSize(rect.width(), rect.height(), QStringLiteral("SVG"));
    // At least one pixel a side, because a QImage with a zero side is null and cannot be painted
    // on.
    QImage image(std::max(rect.width(), 1), std::max(rect.height(), 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    PainterCanvas imageCanvas(&image);
    // Brings the rectangle's corner to pixel (0, 0): one starting at (100, 50) is shifted by
    // (-100, -50). This canvas has a painter, so the nested PaintToCanvas call paints directly and
    // does not return here.
    imageCanvas.painter()->translate(-rect.left, -rect.top);
    PaintToCanvas(imageCanvas, rect);
    return image;
}

void TqnvSVGGraphic::SetExternalFrame(const Rect &rect, bool centered, double scaleX, double scaleY) const
{
    FRootObj->SetExternalBounds(RectToBounds(rect.toQRect()));
    FRootObj->SetExternalScale(MakePoint(scaleX, scaleY));
    FRootObj->SetExternalCentered(centered);
}

void TqnvSVGGraphic::PaintToCanvas(Canvas &canvas, const Rect &rect) const
{
    QPainter *painter = painterOf(canvas);
    if (!painter) {
        canvas.stretchDraw(rect, PaintToImage(rect));
        return;
    }
    TSVGRootObj &root = *FRootObj;
    // Keeps its own copy of the bounds, so `saved` stays valid after SetExternalFrame overwrites
    // those in the root.
    BoundsKeeper keeper(root);
    const TSingleBounds &saved = keeper.saved();
    // Each axis is scaled by itself, so the aspect ratio may change: a rectangle 300 wide over a
    // document 100 wide gives 3. For a percentage the caller's external bounds supply the size
    // instead of the rectangle.
    const double scaleX = root.atIsPercent(A::at_width) ? saved.Width / root.atLengthAuto(A::at_width) : rect.width() / root.GetWidth();
    const double scaleY =
        root.atIsPercent(A::at_height) ? saved.Height / root.atLengthAuto(A::at_height) : rect.height() / root.GetHeight();
    // A zero divisor gives infinity or NaN, which usableScale turns away along with zero and
    // negative scales. Nothing has been changed in the root or painter yet.
    if (!usableScale(scaleX) || !usableScale(scaleY) || rect.isEmpty())
        return;
    SetExternalFrame(rect, false, scaleX, scaleY);
    PainterStateKeeper state(*painter);
    root.PaintTo(painter);
}

} // namespace tarmin::report
