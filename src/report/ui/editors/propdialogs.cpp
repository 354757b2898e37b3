/*
 * Fills the colour and font hooks of the property editors with the Qt dialogs, and converts
 * between the report's font and QFont. The font hook opens on the current font through ToQFont and
 * writes the answer back through AssignQFont only when it was accepted.
 */
#include "report/ui/editors/propdialogs.h"

#include "common/rounding.h"
#include "report/canvas/reportcolor.h"
#include "report/model/component.h"
#include "report/ui/host/propeditors.h"

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>

namespace tarmin::report {

QFont ToQFont(const TqnvFont &Font)
{
    QFont font(Font.Name());
    // Heights are stored negative for the character height; either sign is a height here.
    font.setPixelSize(std::max(1, std::abs(Font.Height())));
    font.setBold(Font.Style() & fsBold);
    font.setItalic(Font.Style() & fsItalic);
    font.setUnderline(Font.Style() & fsUnderline);
    font.setStrikeOut(Font.Style() & fsStrikeOut);
    return font;
}

void AssignQFont(TqnvFont &Font, const QFont &Value)
{
    Font.SetName(Value.family());
    // A QFont set in pixels answers -1 for its points and the reverse. Twelve pixels are stored as
    // height -12; with neither size the old height stays.
    if (Value.pixelSize() > 0)
        Font.SetHeight(-Value.pixelSize());
    else if (Value.pointSizeF() > 0)
        Font.SetSize(roundToInt(Value.pointSizeF()));
    int style = 0;
    style |= Value.bold() ? fsBold : 0;
    style |= Value.italic() ? fsItalic : 0;
    style |= Value.underline() ? fsUnderline : 0;
    style |= Value.strikeOut() ? fsStrikeOut : 0;
    Font.SetStyle(style);
}

void InstallPropertyDialogs()
{
    TqnvPropertyDialogs &dialogs = PropertyDialogs();
    dialogs.ChooseColor = [](int &Value) {
        const Color current = Color(Value);
        // clNone has no colour to preselect, so the dialog opens on white; cancelling answers an
        // invalid colour and Value stays as it was.
        const QColor chosen =
            QColorDialog::getColor(current == clNone ? QColor(Qt::white) : toQColor(current), QApplication::activeWindow());
        if (!chosen.isValid())
            return false;
        Value = int(fromQColor(chosen));
        return true;
    };
    dialogs.ChooseFont = [](TqnvFont &Font) {
        bool accepted = false;
        const QFont chosen = QFontDialog::getFont(&accepted, ToQFont(Font), QApplication::activeWindow());
        if (accepted)
            AssignQFont(Font, chosen);
        return accepted;
    };
}

} // namespace tarmin::report
