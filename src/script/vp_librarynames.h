#pragma once
// Every name the ini and class library modules put in a script's table, for a program that adds
// those modules only when a script reaches for one of these names.
#include <cstddef>

namespace tarmin::script {

inline constexpr const char *kLibraryModuleNames[] = {
    "dupAccept", "dupError", "dupIgnore", "fmCreate", "fmOpenRead", "fmOpenReadWrite", "fmOpenWrite",
    "fmShareDenyNone", "fmShareDenyWrite", "fmShareExclusive", "poLandscape", "poPortrait", "soFromBeginning",
    "soFromCurrent", "soFromEnd", "TCollection", "TCollectionItem", "TComponent", "TCustomIniFile", "TDuplicates",
    "TFileStream", "TIniFile", "TList", "TMemIniFile", "TMemoryStream", "TObject", "TPersistent",
    "TPrinterOrientation", "TStream", "TStringList", "TStrings", "TvpXMLDocument", "TvpXMLItem",
};

} // namespace tarmin::script
