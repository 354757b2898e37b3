#pragma once
// Pixels as the independent tools see them, for comparison with our decoders.
#include "support/process.h"

#include <QImage>
#include <QString>

#include <string>

namespace tarmin::test {

inline const QString kConvert = QStringLiteral("/usr/bin/convert-im6.q16");

// ImageMagick's decoding of a file as 8-bit RGBA (non-premultiplied ARGB32), or a null image.
inline QImage imageMagickPixels(const QString &file, int width, int height)
{
    const QString frame = file.endsWith(QLatin1Char(0x5D)) ? file : file + QStringLiteral("[0]");
    const ProcessResult r = runProcess(kConvert, {frame, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
    if (r.code != 0 || r.out.size() != qsizetype(width) * height * 4)
        return QImage();
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const auto *s = reinterpret_cast<const uchar *>(r.out.constData()) + qsizetype(y) * width * 4;
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(s[4 * x], s[4 * x + 1], s[4 * x + 2], s[4 * x + 3]);
    }
    return image;
}

// The first pixel where two images differ, as text; empty when they are equal. Fully
// transparent pixels compare only their alpha unless `colourUnderAlpha`.
inline std::string firstDifference(const QImage &ours, const QImage &theirs, bool colourUnderAlpha = true)
{
    if (ours.size() != theirs.size())
        return QStringLiteral("size %1x%2 vs %3x%4").arg(ours.width()).arg(ours.height()).arg(theirs.width()).arg(theirs.height()).toStdString();
    const QImage a = ours.convertToFormat(QImage::Format_ARGB32);
    const QImage b = theirs.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y);
            QRgb q = b.pixel(x, y);
            if (!colourUnderAlpha && qAlpha(p) == 0 && qAlpha(q) == 0)
                continue;
            if (p != q)
                return QStringLiteral("(%1,%2): %3 vs %4").arg(x).arg(y).arg(p, 8, 16, QLatin1Char(0x30)).arg(q, 8, 16, QLatin1Char(0x30)).toStdString();
        }
    return std::string();
}

} // namespace tarmin::test
