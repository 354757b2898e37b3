#pragma once
// Advances that tests can compute by hand: at the layout em of 10 points (83 pixels) a
// letter is 100, "Ш" 150 and a blank 50; bold adds 10. Other sizes scale from that.
#include "common/rounding.h"
#include "report/canvas/fontmetrics.h"
#include "report/text/drawtext.h"

namespace tarmin::report::test {

class FakeMetrics : public LayoutMetrics {
public:
    void advances(const QString &, int pixelSize, int style, QStringView text, int *out) const override
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            const int base = c == u' ' ? 50 : c == QChar(0x0428) ? 150 : 100;
            out[i] = roundToInt(double(base + (style & fsBold ? 10 : 0)) * pixelSize / 83);
        }
    }
    int cellHeight(const QString &, int pixelSize, int) const override { return pixelSize + 20; }
};

inline std::shared_ptr<const LayoutMetrics> fakeMetrics()
{
    return std::make_shared<FakeMetrics>();
}

} // namespace tarmin::report::test
