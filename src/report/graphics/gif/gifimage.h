#pragma once
// A GIF picture: the codec with every image of the file, drawn at its first frame.
#include "report/graphics/gif/gifcodec.h"
#include "report/graphics/gif/htbitmap.h"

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
    int Count() const { return int(m_frames.size()); }
    // Frame I counted from 1.
    const TqnvGIFFrame &GetFrame(int i) const;
    void Add(const TqnvGIFFrame &frame) { m_frames.push_back(frame); }
    void Clear() { m_frames.clear(); }

private:
    std::vector<TqnvGIFFrame> m_frames;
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
    const TqnvGIFFrameList &Frames() const { return m_frames; }
    // Holds the first frame only: the picture never shows another, and a full strip of a long
    // animation would cost a frame of memory per image.
    const TqnvHtBitmap *Strip() const { return m_strip.get(); }

private:
    std::unique_ptr<TGif> FGif;
    int32_t FImageWidth = 0;
    int32_t FImageHeight = 0;
    int32_t FNumFrames = 0;
    bool FTransparent = false;
    bool FVisible = true;
    std::unique_ptr<TqnvHtBitmap> m_strip;
    TqnvGIFFrameList m_frames;
};

} // namespace tarmin::report
