#pragma once
// A GIF picture: the codec with every image of the file, drawn at its first frame.
#include "report/pictures/gif/gifcodec.h"
#include "report/pictures/gif/htbitmap.h"

#include <QIODevice>
#include <QRect>

#include <memory>
#include <vector>

namespace tarmin::report {

struct TqnvGIFFrame {
    int32_t frLeft = 0;
    int32_t frTop = 0;
    int32_t frWidth = 0;
    int32_t frHeight = 0;
};

class TqnvGIFFrameList {
public:
    int Count() const { return int(frames_.size()); }
    // Frame I counted from 1.
    const TqnvGIFFrame &GetFrame(int i) const;
    void Add(const TqnvGIFFrame &frame) { frames_.push_back(frame); }
    void Clear() { frames_.clear(); }

private:
    std::vector<TqnvGIFFrame> frames_;
};

class TqnvGIFImage : public TqnvHtBitmap {
public:
    TqnvGIFImage();
    ~TqnvGIFImage() override;

    static std::unique_ptr<TqnvGIFImage> CreateCopy(const TqnvGIFImage &item);

    // Loads into a new codec and installs it only when the file could be read, so a failed load
    // leaves the picture as it was. A strip over the size limit still installs the codec (with
    // no frames to draw), so that the picture saves back unchanged; its error is raised.
    void LoadFromStream(QIODevice &stream);
    void SaveToStream(QIODevice &stream) const;
    void Draw(Canvas &canvas, const Rect &rect) const;

    const TGif &Gif() const { return *FGif; }
    int NumFrames() const { return FNumFrames; }
    int ImageWidth() const { return FImageWidth; }
    int ImageHeight() const { return FImageHeight; }
    bool IsTransparent() const { return FTransparent; }
    void SetIsTransparent(bool value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool value) { FVisible = value; }
    static uint32_t TransparentColor() { return TGif::TransparentColor(); }
    const TqnvGIFFrameList &Frames() const { return frames_; }
    // Holds the first frame only: the picture never shows another, and a full strip of a long
    // animation would cost a frame of memory per image.
    const TqnvHtBitmap *Strip() const { return strip_.get(); }

private:
    std::unique_ptr<TGif> FGif;
    int32_t FImageWidth = 0;
    int32_t FImageHeight = 0;
    int32_t FNumFrames = 0;
    bool FTransparent = false;
    bool FVisible = true;
    std::unique_ptr<TqnvHtBitmap> strip_;
    TqnvGIFFrameList frames_;
};

} // namespace tarmin::report
