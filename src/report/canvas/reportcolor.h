#pragma once
// Colours of report objects: the platform's 32-bit values, red in the low byte (0x00BBGGRR).
// A value with the top byte 0xFF is a system colour (its low byte the index into the system
// table); 0x1FFFFFFF means no colour at all.
#include <QColor>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <optional>

namespace tarmin::report {

using Color = int32_t;

constexpr Color clNone = 0x1FFFFFFF;
constexpr Color clTransparent = 0x1FFFFFFF;
constexpr Color clBlack = 0x000000;
constexpr Color clWhite = 0xFFFFFF;
constexpr Color clSystemColor = Color(0xFF000000u);
constexpr Color clBtnFace = clSystemColor | 15;
constexpr Color clWindow = clSystemColor | 5;
constexpr Color clWindowText = clSystemColor | 8;
constexpr Color clHighlight = clSystemColor | 13;
constexpr Color clHighlightText = clSystemColor | 14;

inline bool isSystemColor(Color c) { return (uint32_t(c) & 0xFF000000u) == 0xFF000000u; }

// Maps the system colours onto a palette. Done once for the whole program (the first
// conversion takes the application's palette when nobody called this before); later calls
// replace the table, for tests that want a known palette.
void initSystemColors(const QPalette &palette);

// The plain 0x00BBGGRR value of a colour, system colours resolved through the table.
Color colorToRGB(Color c);
// A QColor for drawing. Callers test for clNone first: it is not a colour.
QColor toQColor(Color c);
Color fromQColor(const QColor &c);

// The named colours of the widget toolkit ("clRed", "clMoneyGreen", "clBtnFace", ...),
// compared without regard to case. Nothing for an unknown name.
std::optional<Color> colorFromName(const QString &name);

} // namespace tarmin::report
