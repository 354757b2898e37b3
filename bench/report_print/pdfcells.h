#pragma once
// The table of the PdfCells rows, shared by our side (bench_report_print) and the plain writer
// that is its peer (pdf_cells_peer.cpp): 50,000 rows of five framed cells on A4 pages with
// 10 mm margins, 52 rows a page.
#include <QString>

namespace tarmin::bench::cells {

constexpr int kRows = 50000;
constexpr int kColumns = 5;
constexpr int kHeight = 20; // in report units, 96 an inch
constexpr int kPitch = 140;
constexpr int kWidth = 130;
constexpr int kResolution = 600;
constexpr double kUnitsPerInch = 96;
constexpr double kUnitsPerMm = 3.77953; // as the report's pages count it
constexpr double kMarginMm = 10;
constexpr double kPaperHeightMm = 297;
constexpr double kGapX = 2, kGapY = 1;

// Short enough for one line of its cell, as a table of values is.
inline QString text(int Row, int Column) { return QStringLiteral("Row %1 cell %2").arg(Row).arg(Column); }

inline int rowsPerPage() { return int((kPaperHeightMm * kUnitsPerMm - 2 * kMarginMm * kUnitsPerMm) / kHeight); }

} // namespace tarmin::bench::cells
