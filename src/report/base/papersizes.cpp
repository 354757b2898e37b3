/*
 * Answers two questions about a paper id: its size in millimetres and its usual name. Both
 * functions scan a constant table from the start and compare ids, so they share no mutable state
 * and can be called in any order. Sizes and names sit in separate tables joined only by the id,
 * and an id that a table lacks is reported to the caller instead of being replaced by a default.
 */
#include "report/base/papersizes.h"

namespace tarmin::report {

// Ids 1 to 47 and 50 to 68 give 47 + 19 = 66 rows, which must agree with PAPERCOUNT: a surplus row
// does not compile, while a missing one leaves a zeroed row with id 0. Several ids share one size
// (1, 2 and 18 are all 2159 x 2794), so a size does not lead back to a single id. Rows 4, 35, 39
// and 46 are wider than tall, so code must not rely on X being the smaller side.
const TPaperInfo PaperInfo[PAPERCOUNT] = {
    {1, "", 2159, 2794},
    {2, "", 2159, 2794},
    {3, "", 2794, 4318},
    {4, "", 4318, 2794},
    {5, "", 2159, 3556},
    {6, "", 1397, 2159},
    {7, "", 1842, 2667},
    {8, "", 2970, 4200},
    {9, "", 2100, 2970},
    {10, "", 2100, 2970},
    {11, "", 1480, 2100},
    {12, "", 2570, 3640},
    {13, "", 1820, 2570},
    {14, "", 2159, 3302},
    {15, "", 2150, 2750},
    {16, "", 2540, 3556},
    {17, "", 2794, 4318},
    {18, "", 2159, 2794},
    {19, "", 984, 2254},
    {20, "", 1048, 2413},
    {21, "", 1143, 2635},
    {22, "", 1207, 2794},
    {23, "", 1270, 2921},
    {24, "", 4318, 5588},
    {25, "", 5588, 8636},
    {26, "", 8636, 11176},
    {27, "", 1100, 2200},
    {28, "", 1620, 2290},
    {29, "", 3240, 4580},
    {30, "", 2290, 3240},
    {31, "", 1140, 1620},
    {32, "", 1140, 2290},
    {33, "", 2500, 3530},
    {34, "", 1760, 2500},
    {35, "", 1760, 1250},
    {36, "", 1100, 2300},
    {37, "", 984, 1905},
    {38, "", 920, 1651},
    {39, "", 3778, 2794},
    {40, "", 2159, 3048},
    {41, "", 2159, 3302},
    {42, "", 2500, 3530},
    {43, "", 1000, 1480},
    {44, "", 2286, 2794},
    {45, "", 2540, 2794},
    {46, "", 3810, 2794},
    {47, "", 2200, 2200},
    {50, "", 2355, 3048},
    {51, "", 2355, 3810},
    {52, "", 2969, 4572},
    {53, "", 2354, 3223},
    {54, "", 2101, 2794},
    {55, "", 2100, 2970},
    {56, "", 2355, 3048},
    {57, "", 2270, 3560},
    {58, "", 3050, 4870},
    {59, "", 2159, 3223},
    {60, "", 2100, 3300},
    {61, "", 1480, 2100},
    {62, "", 1820, 2570},
    {63, "", 3220, 4450},
    {64, "", 1740, 2350},
    {65, "", 2010, 2760},
    {66, "", 4200, 5940},
    {67, "", 2970, 4200},
    {68, "", 3220, 4450},
};

bool LookupPaperDimensions(int PaperSize, double &Width, double &Height)
{
    // The ids skip 48 and 49, so an id cannot serve as an index into the rows; id 50 stands at
    // index 47.
    for (const TPaperInfo &p : PaperInfo) {
        if (p.Typ == PaperSize) {
            // Dividing by 10.0 keeps the tenths: Letter's 2159 becomes 215.9, where an integer
            // division would give 215.
            Width = p.X / 10.0;
            Height = p.Y / 10.0;
            return true;
        }
    }
    // A custom size (256) ends here too, so a caller can preset Width and Height and keep them
    // when the lookup fails.
    return false;
}

const char *StandardPaperName(int PaperSize)
{
    // The names printers and their users know these sizes by; the table's own name field stays
    // empty, as the print dialog's lists take theirs from the printer.
    static const struct {
        // The same ids as in PaperInfo. Nothing checks the two tables against each other, so a
        // paper added to one needs its row in the other.
        int Typ;
        const char *Name;
    } kNames[] = {
        {1, "Letter"},
        {2, "Letter Small"},
        {3, "Tabloid"},
        {4, "Ledger"},
        {5, "Legal"},
        {6, "Statement"},
        {7, "Executive"},
        {8, "A3"},
        {9, "A4"},
        {10, "A4 Small"},
        {11, "A5"},
        {12, "B4 (JIS)"},
        {13, "B5 (JIS)"},
        {14, "Folio"},
        {15, "Quarto"},
        {16, "10x14 in"},
        {17, "11x17 in"},
        {18, "Note"},
        {19, "Envelope #9"},
        {20, "Envelope #10"},
        {21, "Envelope #11"},
        {22, "Envelope #12"},
        {23, "Envelope #14"},
        {24, "C size sheet"},
        {25, "D size sheet"},
        {26, "E size sheet"},
        {27, "Envelope DL"},
        {28, "Envelope C5"},
        {29, "Envelope C3"},
        {30, "Envelope C4"},
        {31, "Envelope C6"},
        {32, "Envelope C65"},
        {33, "Envelope B4"},
        {34, "Envelope B5"},
        {35, "Envelope B6"},
        {36, "Envelope Italy"},
        {37, "Envelope Monarch"},
        {38, "Envelope 6 3/4"},
        {39, "US Std Fanfold"},
        {40, "German Std Fanfold"},
        {41, "German Legal Fanfold"},
        {42, "B4 (ISO)"},
        {43, "Japanese Postcard"},
        {44, "9x11 in"},
        {45, "10x11 in"},
        {46, "15x11 in"},
        {47, "Envelope Invite"},
        {50, "Letter Extra"},
        {51, "Legal Extra"},
        {52, "Tabloid Extra"},
        {53, "A4 Extra"},
        {54, "Letter Transverse"},
        {55, "A4 Transverse"},
        {56, "Letter Extra Transverse"},
        {57, "Super A"},
        {58, "Super B"},
        {59, "Letter Plus"},
        {60, "A4 Plus"},
        {61, "A5 Transverse"},
        {62, "B5 (JIS) Transverse"},
        {63, "A3 Extra"},
        {64, "A5 Extra"},
        {65, "B5 (ISO) Extra"},
        {66, "A2"},
        {67, "A3 Transverse"},
        {68, "A3 Extra Transverse"},
    };
    // The returned pointer is to a string literal: it stays valid for the whole run and must not
    // be freed.
    for (const auto &n : kNames)
        if (n.Typ == PaperSize)
            return n.Name;
    // Callers have to test for null before they build a string from the result.
    return nullptr;
}

} // namespace tarmin::report
