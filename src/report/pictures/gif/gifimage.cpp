/*
 * Keeps a GIF in two forms: the codec holds the whole file for saving, and a strip bitmap serves
 * drawing. Loading fills a new codec first, then derives the sizes, transparency, strip and frame
 * list from it. The inherited bitmap becomes a copy of the strip.
 */
#include "report/pictures/gif/gifimage.h"

#include "common/exception.h"


namespace tarmin::report {

const TqnvGIFFrame &TqnvGIFFrameList::GetFrame(int i) const
{
    if (i < 1 || i > Count())
        throw Exception(QStringLiteral("Frame index out of range"), QStringLiteral("EAssertionFailed"));
    return frames_[size_t(i - 1)];
}

TqnvGIFImage::TqnvGIFImage() : FGif(std::make_unique<TGif>()) {}

TqnvGIFImage::~TqnvGIFImage() = default;

std::unique_ptr<TqnvGIFImage> TqnvGIFImage::CreateCopy(const TqnvGIFImage &item)
{
    auto copy = std::make_unique<TqnvGIFImage>();
    // This copies only the inherited bitmap, its mask and transparency settings; the members of
    // this class follow one by one.
    copy->Assign(item);
    copy->FTransparent = item.FTransparent;
    copy->FVisible = item.FVisible;
    copy->FImageWidth = item.FImageWidth;
    copy->FImageHeight = item.FImageHeight;
    if (item.strip_) {
        copy->strip_ = std::make_unique<TqnvHtBitmap>();
        copy->strip_->Assign(*item.strip_);
    }
    copy->FGif = TGif::CreateCopy(*item.FGif);
    copy->FNumFrames = item.FNumFrames;
    copy->frames_ = item.frames_;
    return copy;
}

void TqnvGIFImage::LoadFromStream(QIODevice &stream)
{
    auto gif = std::make_unique<TGif>();
    gif->LoadFromStream(stream);
    FGif = std::move(gif);
    FNumFrames = FGif->ImageCount();
    FImageWidth = FGif->Width();
    FImageHeight = FGif->Height();
    // A changed flag can create a mask sized from the old bitmap. SetBitmapMask(nullptr) below
    // discards it, so it has to come later.
    SetIsTransparent(FGif->Transparent());
    strip_.reset();
    frames_.Clear();
    image_ = QImage();
    SetBitmapMask(nullptr);
    // Must come before DropDecodedPixels, which frees the pixels that loading kept for this step.
    strip_ = FGif->GetStripBitmap(1);
    FGif->DropDecodedPixels();
    for (int i = 0; i < FNumFrames; ++i)
        frames_.Add({FGif->ImageLeft(i), FGif->ImageTop(i), FGif->ImageWidth(i), FGif->ImageHeight(i)});
    Assign(*strip_);
    SetWidth(FImageWidth);
    Transparent = false;
}

void TqnvGIFImage::SaveToStream(QIODevice &stream) const { FGif->SaveToStream(stream); }

void TqnvGIFImage::Draw(Canvas &canvas, const Rect &rect) const
{
    if (!FVisible || frames_.Count() == 0 || !strip_)
        return;
    // The first frame only: the strip's first slot.
    strip_->StretchDraw(canvas, rect, QRect(0, 0, Width(), Height()));
}

void TqnvGIFImage::SetIsTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    // An existing mask is kept. The lower bound of 1 gives a picture without a bitmap a valid
    // mask.
    if (FMask.isNull())
        FMask = makeTransparentMask(std::max(Width(), 1), std::max(Height(), 1));
}

} // namespace tarmin::report
