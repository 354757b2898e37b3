#pragma once
// Icon files: a directory of pictures, each a device-independent bitmap with its AND mask or
// a PNG file. The icon shows the entry nearest to 32 x 32 pixels (an exact 32 x 32 first, then
// the largest, with the most colours among equals); the file is saved back unchanged.
#include "report/pictures/graphic.h"

#include <vector>

namespace tarmin::report {

struct IconEntry {
    int width = 0;
    int height = 0;
    int bitCount = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// Icon files may list at most this many pictures.
constexpr int kMaxIconEntries = 1024;

class TIcon : public TGraphic {
public:
    TIcon();
    static const GraphicClass Class;
    const GraphicClass &graphicClass() const override { return Class; }

    int Width() const override { return image_.isNull() ? width_ : image_.width(); }
    int Height() const override { return image_.isNull() ? height_ : image_.height(); }
    // An empty icon of that size (what the icon format's CreateNew makes).
    void SetSize(int width, int height);

    const std::vector<IconEntry> &Entries() const { return entries_; }
    int Current() const { return current_; }
    // The shown picture as 32-bit ARGB.
    const QImage &Image() const { return image_; }
    // Decodes entry `index` of the loaded file.
    QImage EntryImage(int index) const;

    void LoadFromStream(QIODevice &stream) override;
    void SaveToStream(QIODevice &stream) const override;
    void Assign(const TGraphic &source) override;
    void Draw(Canvas &canvas, const Rect &rect) const override;

    void LoadFromBytes(const QByteArray &bytes);

private:
    QByteArray source_;
    std::vector<IconEntry> entries_;
    int current_ = -1;
    QImage image_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace tarmin::report
