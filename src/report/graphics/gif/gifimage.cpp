/*
 * Holds a decoded GIF together with a strip bitmap of its images and a list of frame rectangles.
 * Loading fills all three from the stream, and drawing then needs just the strip, while saving
 * goes back to the decoded GIF.
 */
#include "report/graphics/gif/gifimage.h"

#include "common/exception.h"


namespace tarmin::report {

const TqnvGIFFrame &TqnvGIFFrameList::GetFrame(int i) const
{
    // Frames count from 1: with three frames, 1 to 3 are valid, while 0 and 4 throw.
    if (i < 1 || i > Count())
        throw Exception(QStringLiteral("Frame index out of range"), QStringLiteral("EAssertionFailed"));
    return m_frames[size_t(i - 1)];
}

TqnvGIFImage::TqnvGIFImage() : FGif(std::make_unique<TGif>()) {}

TqnvGIFImage::~TqnvGIFImage() = default;

std::unique_ptr<TqnvGIFImage> TqnvGIFImage::CreateCopy(const TqnvGIFImage &item)
{
    auto copy = std::make_unique<TqnvGIFImage>();
    copy->Assign(item);
    copy->FTransparent = item.FTransparent;
    copy->FVisible = item.FVisible;
    copy->FImageWidth = item.FImageWidth;
    copy->FImageHeight = item.FImageHeight;
    if (item.m_strip) {
        // The copy gets a strip object of its own, since each image owns its strip exclusively.
        copy->m_strip = std::make_unique<TqnvHtBitmap>();
        copy->m_strip->Assign(*item.m_strip);
    }
    copy->FGif = TGif::CreateCopy(*item.FGif);
    copy->FNumFrames = item.FNumFrames;
    copy->m_frames = item.m_frames;
    return copy;
}

void TqnvGIFImage::LoadFromStream(QIODevice &stream)
{
    // Decoded into a local object first, so an exception while reading leaves the present image
    // untouched.
    auto gif = std::make_unique<TGif>();
    gif->LoadFromStream(stream);
    FGif = std::move(gif);
    FNumFrames = FGif->ImageCount();
    FImageWidth = FGif->Width();
    FImageHeight = FGif->Height();
    SetIsTransparent(FGif->Transparent());
    m_strip.reset();
    m_frames.Clear();
    m_image = QImage();
    SetBitmapMask(nullptr);
    m_strip = FGif->GetStripBitmap(1);
    for (int i = 0; i < FNumFrames; ++i)
        m_frames.Add({FGif->ImageLeft(i), FGif->ImageTop(i), FGif->ImageWidth(i), FGif->ImageHeight(i)});
    Assign(*m_strip);
    // Assign took over the whole strip; the width goes back to one image's, which Draw uses to cut
    // out the first slot.
    SetWidth(FImageWidth);
    Transparent = false;
}

void TqnvGIFImage::SaveToStream(QIODevice &stream) const { FGif->SaveToStream(stream); }

void TqnvGIFImage::Draw(Canvas &canvas, const Rect &rect) const
{
    // Draws nothing when hidden or before a GIF is loaded.
    if (!FVisible || m_frames.Count() == 0 || !m_strip)
        return;
    // The first frame only: the strip's first slot.
    m_strip->StretchDraw(canvas, rect, QRect(0, 0, Width(), Height()));
}

void TqnvGIFImage::SetIsTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // An existing mask is kept; a new one is at least 1 by 1, even for an empty image.
    if (FMask.isNull())
        FMask = makeTransparentMask(std::max(Width(), 1), std::max(Height(), 1));
}

} // namespace tarmin::report
