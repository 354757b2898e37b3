/*
 * Two constant tables list script names as plain C strings, one for drawing and one for dialogs,
 * controls and keys. Nothing runs here: a user walks a table and takes its length from the array
 * type, as there is no null entry at the end. Both tables are sorted by letter without regard to
 * case, and no string stands in both. They are not tied by any type to the modules that define the
 * names, so only care keeps them in step: a name missing here compiles without complaint.
 */
#pragma once
// Every name the graphics module and the dialog and window modules put in a script's table, for
// a program that adds those modules only when a script reaches for one of these names. The
// graphics come apart: a program that has the window system at once makes them at once, and
// only the dialogs and windows wait for their names.
#include <cstddef>

namespace tarmin::script {

// The drawing names: brush, pen and font styles, pen modes, colors and the types that go with
// them. Being inline constexpr, the array is one object for the whole program, however many source
// files include the header. A prefix does not tell the table: bsSolid and bsClear stand here but
// bsSingle and bsDialog in the window table, and fsBold is here while fsNormal and fsEdit are
// there. So a new name has to be placed by the module that registers it, not by how it begins.
inline constexpr const char *kGraphicsModuleNames[] = {
    "bsBDiagonal", "bsClear", "bsCross", "bsDiagCross", "bsFDiagonal", "bsHorizontal", "bsSolid", "bsVertical",
    "cl3DDkShadow", "cl3DLight", "clActiveBorder", "clActiveCaption", "clAppWorkSpace", "clAqua", "clBackground",
    "clBlack", "clBlue", "clBtnFace", "clBtnHighlight", "clBtnShadow", "clBtnText", "clCaptionText", "clCream",
    "clDefault", "clFuchsia", "clGradientActiveCaption", "clGradientInactiveCaption", "clGray", "clGrayText", "clGreen",
    "clHighlight", "clHighlightText", "clHotLight", "clInactiveBorder", "clInactiveCaption", "clInactiveCaptionText",
    "clInfoBk", "clInfoText", "clLime", "clMaroon", "clMedGray", "clMenu", "clMenuBar", "clMenuHighlight", "clMenuText",
    "clMoneyGreen", "clNavy", "clNone", "clOlive", "clPurple", "clRed", "clScrollBar", "clSilver", "clSkyBlue",
    "clTeal", "clWhite", "clWindow", "clWindowFrame", "clWindowText", "clYellow", "fpDefault", "fpFixed", "fpVariable",
    "fsBold", "fsItalic", "fsStrikeout", "fsUnderline", "pmBlack", "pmCopy", "pmMask", "pmMaskNotPen", "pmMaskPenNot",
    "pmMerge", "pmMergeNotPen", "pmMergePenNot", "pmNop", "pmNot", "pmNotCopy", "pmNotMask", "pmNotMerge", "pmNotXor",
    "pmWhite", "pmXor", "psClear", "psDash", "psDashDot", "psDashDotDot", "psDot", "psInsideFrame", "psSolid",
    "TBitmap", "TBrush", "TBrushStyle", "TCanvas", "TFont", "TFontPitch", "TFontStyles", "TGraphic", "TMetafile",
    "TMetafileCanvas", "TPen", "TPenMode", "TPenStyle", "TPicture",
};

// The enum names that vp_idialogsrtti.cpp registers are repeated here, for example those of
// TOpenOptions, TPrintRange and TMsgDlgButtons, with their type names and the functions
// MessageDlg, InputBox and InputQuery. A member added there needs its entry here too, or a script
// that uses just that name would not bring the module in. Since case does not count in the order,
// taLeftJustify comes before TAlign, and TApplication before taRightJustify. Digits sort as
// characters, which puts VK_F10, VK_F11 and VK_F12 between VK_F1 and VK_F2.
inline constexpr const char *kWindowModuleNames[] = {
    "akBottom", "akLeft", "akRight", "akTop", "alBottom", "alClient", "alLeft", "alNone", "alRight", "alTop",
    "Application", "biHelp", "biMaximize", "biMinimize", "biSystemMenu", "bsDialog", "bsNone", "bsSingle", "bsSizeable",
    "bsSizeToolWin", "bsToolWindow", "bvLowered", "bvNone", "bvRaised", "bvSpace", "caFree", "caHide", "caMinimize",
    "caNone", "cbChecked", "cbGrayed", "cbUnchecked", "cdAnyColor", "cdFullOpen", "cdPreventFullOpen", "cdShowHelp",
    "cdSolidColor", "crAppStart", "crArrow", "crCross", "crDefault", "crDrag", "crHandPoint", "crHelp", "crHourGlass",
    "crHSplit", "crIBeam", "crMultiDrag", "crNo", "crNoDrop", "crNone", "crSize", "crSizeAll", "crSizeNESW", "crSizeNS",
    "crSizeNWSE", "crSizeWE", "crSQLWait", "crUpArrow", "crVSplit", "csDropDown", "csDropDownList", "csOwnerDrawFixed",
    "csOwnerDrawVariable", "csSimple", "ecLowerCase", "ecNormal", "ecUpperCase", "fdAnsiOnly", "fdApplyButton",
    "fdBoth", "fdEffects", "fdFixedPitchOnly", "fdForceFontExist", "fdLimitSize", "fdNoFaceSel", "fdNoOEMFonts",
    "fdNoSimulations", "fdNoSizeSel", "fdNoStyleSel", "fdNoVectorFonts", "fdPrinter", "fdScalableOnly", "fdScreen",
    "fdShowHelp", "fdTrueTypeOnly", "fdWysiwyg", "fsComboBox", "fsEdit", "fsMDIChild", "fsMDIForm", "fsNormal",
    "fsStayOnTop", "InputBox", "InputQuery", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbStandard", "mbAbort",
    "mbAll", "mbCancel", "mbHelp", "mbIgnore", "mbLeft", "mbMiddle", "mbNo", "mbNoToAll", "mbOK", "mbRetry", "mbRight",
    "mbYes", "mbYesToAll", "MessageDlg", "mrAbort", "mrAll", "mrCancel", "mrIgnore", "mrNo", "mrNone", "mrNoToAll",
    "mrOk", "mrRetry", "mrYes", "mrYesToAll", "mtConfirmation", "mtCustom", "mtError", "mtInformation", "mtWarning",
    "ofAllowMultiSelect", "ofCreatePrompt", "ofEnableIncludeNotify", "ofEnableSizing", "ofExtensionDifferent",
    "ofFileMustExist", "ofHideReadOnly", "ofNoChangeDir", "ofNoDereferenceLinks", "ofNoLongNames", "ofNoNetworkButton",
    "ofNoReadOnlyReturn", "ofNoTestFileCreate", "ofNoValidate", "ofOldStyleDialog", "ofOverwritePrompt",
    "ofPathMustExist", "ofReadOnly", "ofShareAware", "ofShowHelp", "poDefault", "poDefaultPosOnly", "poDefaultSizeOnly",
    "poDesigned", "poDesktopCenter", "poDisablePrintToFile", "poHelp", "poPageNums", "poPrintToFile", "poScreenCenter",
    "poSelection", "poWarning", "prAllPages", "prPageNums", "prSelection", "ssAlt", "ssBoth", "ssCtrl", "ssDouble",
    "ssHorizontal", "ssLeft", "ssMiddle", "ssNone", "ssRight", "ssShift", "ssVertical", "taCenter", "taLeftJustify",
    "TAlign", "TAlignment", "TAnchors", "TApplication", "taRightJustify", "TBevelCut", "TBorderIcons", "TBorderStyle",
    "TButton", "TCheckBox", "TCheckBoxState", "TCloseAction", "TColorDialog", "TColorDialogOptions", "TComboBox",
    "TComboBoxStyle", "TCommonDialog", "TControl", "TControlScrollBar", "TCustomComboBox", "TCustomControl",
    "TCustomForm", "TCustomListBox", "TDataModule", "TEdit", "TEditCharCase", "TFileEditStyle", "TFontDialog",
    "TFontDialogDevice", "TFontDialogOptions", "TForm", "TFormBorderStyle", "TFormStyle", "TGraphicControl",
    "TGroupBox", "TLabel", "tlBottom", "tlCenter", "TLeftRight", "TListBox", "TListBoxStyle", "tlTop", "TMemo",
    "TMouseButton", "TMsgDlgButtons", "TMsgDlgType", "TOpenDialog", "TOpenOptions", "TPosition", "TPrintDialog",
    "TPrintDialogOptions", "TPrinterSetupDialog", "TPrintRange", "TRadioButton", "TSaveDialog", "TScrollBox",
    "TScrollingWinControl", "TScrollStyle", "TShiftState", "TTextLayout", "TWinControl", "TWindowState", "VK_ADD",
    "VK_APPS", "VK_BACK", "VK_CANCEL", "VK_CAPITAL", "VK_CONTROL", "VK_DECIMAL", "VK_DELETE", "VK_DIVIDE", "VK_DOWN",
    "VK_END", "VK_ESCAPE", "VK_F1", "VK_F10", "VK_F11", "VK_F12", "VK_F2", "VK_F3", "VK_F4", "VK_F5", "VK_F6", "VK_F7",
    "VK_F8", "VK_F9", "VK_HELP", "VK_HOME", "VK_INSERT", "VK_LEFT", "VK_LWIN", "VK_MBUTTON", "VK_MENU", "VK_MULTIPLY",
    "VK_NEXT", "VK_NUMLOCK", "VK_NUMPAD0", "VK_NUMPAD1", "VK_NUMPAD2", "VK_NUMPAD3", "VK_NUMPAD4", "VK_NUMPAD5",
    "VK_NUMPAD6", "VK_NUMPAD7", "VK_NUMPAD8", "VK_NUMPAD9", "VK_PAUSE", "VK_PRIOR", "VK_RBUTTON", "VK_RETURN",
    "VK_RIGHT", "VK_RWIN", "VK_SCROLL", "VK_SEPARATOR", "VK_SHIFT", "VK_SPACE", "VK_SUBTRACT", "VK_TAB", "VK_UP",
    "wsMaximized", "wsMinimized", "wsNormal",
};

} // namespace tarmin::script
