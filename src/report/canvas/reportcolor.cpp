#include "report/canvas/reportcolor.h"

#include "common/applicationondemand.h"
#include "common/colors.h"

#include <QGuiApplication>
#include <array>

namespace tarmin::report {

namespace {

constexpr int kSystemColorCount = 31;

// The palette role standing in for each system colour index (scroll bar, desktop, captions,
// menu, window, frame, texts, borders, workspace, highlight, button face and so on).
constexpr std::array<QPalette::ColorRole, kSystemColorCount> kSystemRoles = {
    QPalette::Button,          // 0 scroll bar
    QPalette::Dark,            // 1 desktop
    QPalette::Highlight,       // 2 active caption
    QPalette::Mid,             // 3 inactive caption
    QPalette::Base,            // 4 menu
    QPalette::Base,            // 5 window
    QPalette::Shadow,          // 6 window frame
    QPalette::Text,            // 7 menu text
    QPalette::Text,            // 8 window text
    QPalette::HighlightedText, // 9 caption text
    QPalette::Button,          // 10 active border
    QPalette::Button,          // 11 inactive border
    QPalette::Mid,             // 12 application workspace
    QPalette::Highlight,       // 13 highlight
    QPalette::HighlightedText, // 14 highlight text
    QPalette::Button,          // 15 button face
    QPalette::Dark,            // 16 button shadow
    QPalette::PlaceholderText, // 17 grey text
    QPalette::ButtonText,      // 18 button text
    QPalette::Light,           // 19 inactive caption text
    QPalette::Light,           // 20 button highlight
    QPalette::Shadow,          // 21 dark shadow
    QPalette::Midlight,        // 22 light
    QPalette::ToolTipText,     // 23 info text
    QPalette::ToolTipBase,     // 24 info background
    QPalette::Button,          // 25 (unused index)
    QPalette::Link,            // 26 hot light
    QPalette::Highlight,       // 27 gradient active caption
    QPalette::Mid,             // 28 gradient inactive caption
    QPalette::Highlight,       // 29 menu highlight
    QPalette::Button,          // 30 menu bar
};

struct SystemTable {
    bool ready = false;
    std::array<Color, kSystemColorCount> rgb{};
};

SystemTable &systemTable()
{
    static SystemTable table;
    return table;
}

void fillTable(SystemTable &t, const QPalette &palette)
{
    for (int i = 0; i < kSystemColorCount; ++i)
        t.rgb[size_t(i)] = Color(colorToPlatform(palette.color(QPalette::Active, kSystemRoles[size_t(i)])));
    t.ready = true;
}

struct NamedColor {
    const char *name;
    Color value;
};

// The toolkit's named colours; the last four are its extra "web" shades.
constexpr NamedColor kNamedColors[] = {
    {"clBlack", 0x000000},   {"clMaroon", 0x000080}, {"clGreen", 0x008000},  {"clOlive", 0x008080},
    {"clNavy", 0x800000},    {"clPurple", 0x800080}, {"clTeal", 0x808000},   {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},  {"clRed", 0x0000FF},    {"clLime", 0x00FF00},   {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},    {"clFuchsia", 0xFF00FF}, {"clAqua", 0xFFFF00},  {"clWhite", 0xFFFFFF},
    {"clLtGray", 0xC0C0C0},  {"clDkGray", 0x808080}, {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},   {"clMedGray", 0xA4A0A0}, {"clNone", clNone},    {"clDefault", 0x20000000},
    {"clScrollBar", clSystemColor | 0}, {"clBackground", clSystemColor | 1},
    {"clActiveCaption", clSystemColor | 2}, {"clInactiveCaption", clSystemColor | 3},
    {"clMenu", clSystemColor | 4}, {"clWindow", clSystemColor | 5}, {"clWindowFrame", clSystemColor | 6},
    {"clMenuText", clSystemColor | 7}, {"clWindowText", clSystemColor | 8},
    {"clCaptionText", clSystemColor | 9}, {"clActiveBorder", clSystemColor | 10},
    {"clInactiveBorder", clSystemColor | 11}, {"clAppWorkSpace", clSystemColor | 12},
    {"clHighlight", clSystemColor | 13}, {"clHighlightText", clSystemColor | 14},
    {"clBtnFace", clSystemColor | 15}, {"clBtnShadow", clSystemColor | 16},
    {"clGrayText", clSystemColor | 17}, {"clBtnText", clSystemColor | 18},
    {"clInactiveCaptionText", clSystemColor | 19}, {"clBtnHighlight", clSystemColor | 20},
    {"cl3DDkShadow", clSystemColor | 21}, {"cl3DLight", clSystemColor | 22},
    {"clInfoText", clSystemColor | 23}, {"clInfoBk", clSystemColor | 24},
    {"clHotLight", clSystemColor | 26}, {"clGradientActiveCaption", clSystemColor | 27},
    {"clGradientInactiveCaption", clSystemColor | 28}, {"clMenuHighlight", clSystemColor | 29},
    {"clMenuBar", clSystemColor | 30},
};

} // namespace

void initSystemColors(const QPalette &palette)
{
    fillTable(systemTable(), palette);
}

Color colorToRGB(Color c)
{
    if (!isSystemColor(c))
        return c & 0xFFFFFF;
    SystemTable &t = systemTable();
    if (!t.ready) {
        // Without the application the palette is a plain default, not the window system's.
        ensureApplication();
        fillTable(t, QGuiApplication::palette());
    }
    const int index = c & 0xFF;
    return index < kSystemColorCount ? t.rgb[size_t(index)] : clBlack;
}

QColor toQColor(Color c)
{
    return colorFromPlatform(uint32_t(colorToRGB(c)));
}

Color fromQColor(const QColor &c)
{
    return Color(colorToPlatform(c));
}

std::optional<Color> colorFromName(const QString &name)
{
    for (const NamedColor &n : kNamedColors)
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    return std::nullopt;
}

} // namespace tarmin::report
