#pragma once
// The standard paper sizes by the platform's paper ids (1 to 47 and 50 to 68), portrait, in
// millimetres. Id 9 is A4; 256 means a size given by width and height. Qt's own paper ids
// disagree with these for several sizes, so the table is ours.
namespace tarmin::report {

constexpr int kPaperA4 = 9;
constexpr int kPaperCustom = 256;

// One row: id, the name printers and their users know the size by, width and height in tenths
// of a millimetre, portrait. The virtual printer lists every row under its name, so that a
// window that shows papers by name can tell them apart.
struct TPaperInfo {
    int Typ;
    const char *Name;
    int X;
    int Y;
};
constexpr int PAPERCOUNT = 66;
extern const TPaperInfo PaperInfo[PAPERCOUNT];

// Width and height of a known paper in millimetres (portrait); false, and both left as they
// are, for an id the table lacks.
bool LookupPaperDimensions(int PaperSize, double &Width, double &Height);
// The name of a paper of the table ("A4", "Letter", "Envelope DL"); null for an id the table
// lacks.
const char *StandardPaperName(int PaperSize);

} // namespace tarmin::report
