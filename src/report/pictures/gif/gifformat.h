#pragma once
// Recognising GIF data by its first bytes, and the GIF format of the picture-format registry.
#include "report/pictures/graphicformats.h"

#include <QIODevice>

namespace tarmin::report {

// True when at least 6 bytes remain and they read "GIF87a" or "GIF89a" (letters in either
// case). The stream's position is left where it was.
bool gifIsSupportedFormat(QIODevice &stream);

class TqnvGIFGraphicFormat : public TqnvCustomGraphicFormat {
public:
    static const TqnvGIFGraphicFormat &Instance();
    const char *ClassName() const override { return "TqnvGIFGraphicFormat"; }
    const GraphicClass &GetGraphicClass() const override;
    QString GetGraphicMime() const override { return QStringLiteral("image/gif"); }
    QString GetGraphicName() const override { return QStringLiteral("GIF"); }
    QString GetGraphicExt() const override { return QStringLiteral(".gif"); }
    int GetGraphicConst() const override { return 7; }
    bool IsSupportedFormat(QIODevice &stream) const override { return gifIsSupportedFormat(stream); }
    // A transparent GIF is drawn the masked way, its marker colour as the mask colour.
    void Draw(Canvas &canvas, const TGraphic &graphic, const Rect &area, TqnvGraphicQuality quality) const override;
};

// Registers the GIF picture class and format (second, after SVG, in the program's order).
void initGIFGraphics();
void doneGIFGraphics();

} // namespace tarmin::report
