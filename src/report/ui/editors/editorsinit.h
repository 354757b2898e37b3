#pragma once
// Which in-place editors serve which report objects: memos get the data-field chooser
// (designer), the text box, the data-link button and copy and paste; pictures the data-field
// chooser (designer), the data-link button and copy and paste; master data bands the drop
// target (designer).
#include "report/ui/host/editors.h"

namespace tarmin::report {

extern const TqnvInPlaceEditorClass kMemoEditorClass;
extern const TqnvInPlaceEditorClass kDataFieldEditorClass;
extern const TqnvInPlaceEditorClass kBandEditorClass;

// Made when the program starts, before a preview makes its editors; a second call adds
// nothing. UnregisterInPlaceEditors removes them again.
void RegisterInPlaceEditors();
void UnregisterInPlaceEditors();

} // namespace tarmin::report
