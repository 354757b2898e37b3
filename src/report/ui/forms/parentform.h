#pragma once
// The hidden window that hosts dialog controls placed neither on a dialog page nor inside
// another dialog control, so that every control has a window to live in; and the report's
// own mouse cursors.
#include <QCursor>

class QWidget;

namespace tarmin::report {

// Made on first use with its window at once; never shown.
QWidget *ParentForm();
// At the program's end: the controls still on the form are detached one by one, then the
// form is freed. Safe to call when it was never made.
void FreeParentForm();

// The cursor of a cursor number as report objects and scripts give it: crHand (150),
// crZoom (151), crFormat (152) are the report's own; 0 and the toolkit's standard negative
// numbers map to the matching shapes; any other number is the arrow.
QCursor ReportCursor(int Id);

} // namespace tarmin::report
