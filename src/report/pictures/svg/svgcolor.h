#pragma once
#include "report/pictures/svg/svgcomponents.h"

#include <QString>

#include <cstdint>

// Paints and colours of SVG attributes and style properties. No parser raises: what cannot be
// read leaves the target unchanged.
namespace tarmin::report {

struct TSVGColor {
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    double Alpha = 1;
};

struct TSVGColorSW {
    TSVGSpecificWord SW = TSVGSpecificWord::qnv_noMater;
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    double Alpha = 1;
};

// A colour (qnv_RGBA), a reference to a paint server (qnv_URI with its id) or a keyword.
struct TSVGPaint {
    TSVGSpecificWord SW = TSVGSpecificWord::qnv_noMater;
    uint8_t R = 0;
    uint8_t G = 0;
    uint8_t B = 0;
    double Alpha = 1;
    QString URI;
};

// True when the text set the paint.
bool ParseSVGPaint(const QString &text, TSVGPaint &paint);
// A colour is stored as qnv_RGBA; a keyword only when it is the one the caller accepts.
void ParseSVGColor(const QString &text, TSVGSpecificWord keyword, TSVGColorSW &color);
// Hue, saturation and lightness from 0 to 1.
void HSLToRGB(double hue, double saturation, double lightness, uint8_t &r, uint8_t &g, uint8_t &b);

// The 147 colour keywords with their RGB values, sorted; lookups ignore case.
class TColorNameRGBList {
public:
    static int Count();
    static QString Name(int index);
    static TSVGColor Color(int index);
    // A known name sets qnv_RGBA, its components and alpha 1; an unknown one changes nothing.
    static bool DecodeColorName(const QString &name, TSVGPaint &paint);
};

} // namespace tarmin::report
