#pragma once
// The toolkit's colour and font dialogs behind the colour and font property editors.
#include <QFont>

namespace tarmin::report {

class TqnvFont;

// Installs both dialogs (parented to the active window); a second call changes nothing.
void InstallPropertyDialogs();

// A report font as the toolkit's and back: name, pixel height at 96 per inch, style bits.
QFont ToQFont(const TqnvFont &Font);
void AssignQFont(TqnvFont &Font, const QFont &Value);

} // namespace tarmin::report
