#pragma once
// The standard paper sizes, portrait, in tenths of a millimetre, keyed by the spooler's paper
// numbers. The table is ours on purpose: the toolkit's page-size ids give other sizes for
// several of these numbers, and stored templates carry the numbers.
namespace tarmin::report {

struct TPaperInfo {
    int Typ;
    const char *Name; // never filled in this program
    int X;
    int Y;
};

inline constexpr int PAPERCOUNT = 66;
extern const TPaperInfo PaperInfo[PAPERCOUNT];

// Paper 9 (A4) is the default of report pages and of the virtual printer; 256 is a custom size.
inline constexpr int DMPAPER_A4 = 9;
inline constexpr int DMPAPER_USER = 256;

// Width and height in millimetres (portrait) of a table paper; false, leaving both unchanged,
// for a number the table lacks.
bool LookupPaperDimensions(int Paper, double &Width, double &Height);

} // namespace tarmin::report
