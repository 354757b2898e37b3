#pragma once
// Small shared helpers of the report engine: rectangles in report units, stream checksums and
// hexadecimal texts, text splitting, tolerant number parsing, the bracket scanner for embedded
// expressions, page ranges, temporary files and paths.
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace tarmin::report {

// Left, top, right, bottom in report units (pixels at 96 per inch).
struct TqnvRect {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
};

TqnvRect MakeQnvRect(double Left, double Top, double Right, double Bottom);

// Overlap tests of two areas; edges that only touch (within 1e-4) do not overlap.
class TqnvRectArea {
public:
    TqnvRectArea(double Left, double Top, double Right, double Bottom) : X(Left), Y(Top), X1(Right), Y1(Bottom) {}
    bool InterceptsX(const TqnvRectArea &Other) const;
    bool InterceptsY(const TqnvRectArea &Other) const;
    // The horizontal (vertical) overlap with Y and Y1 (X and X1) zero; false when none.
    bool InterceptX(const TqnvRectArea &Other, TqnvRectArea &Result) const;
    bool InterceptY(const TqnvRectArea &Other, TqnvRectArea &Result) const;
    double X, Y, X1, Y1;
};

// |b - a| > 1e-4.
bool FloatDiffers(double a, double b);

// CRC-32 (the checksum of zlib and PNG) of the whole stream from offset 0; the position stays.
uint32_t Crc32OfStream(QIODevice &Stream);
// The whole stream as upper-case hexadecimal, two digits per byte, and back: the stream is
// rewritten from position 0 with the bytes of the text up to its first non-hexadecimal
// character (or odd last digit) and cut there.
QString StreamToHexText(QIODevice &Stream);
void HexTextToStream(const QString &Text, QIODevice &Stream);

// The pieces between separators, empty ones included; a separator at the very end adds no
// empty last piece; an empty text gives none.
void SplitTextToList(const QString &Text, QStringList &List, QChar Separator);
// Non-empty pieces before each separator; the rest of the text (a last separator included)
// only when a piece came before. A text without a separator gives nothing: callers then use
// the whole text.
void SplitValues(QStringList &List, const QString &Text, QChar Separator);
// "." and "," are both decimal separators and blanks are dropped ("1 234,5" is 1234.5). A text
// that is no finite number raises EConvertError.
double ParseFloatText(QStringView Text);
// "%2.2f" with the display decimal separator when the number has a fraction, else the
// shortest general text (3 gives "3", 3.5 gives "3,50").
QString FloatToDisplayText(double Value);
// Names of objects, classes and keys compare without regard to case.
inline bool SameText(const QString &A, const QString &B) { return QString::compare(A, B, Qt::CaseInsensitive) == 0; }
QString ReplaceChar(const QString &Text, QChar Old, QChar New);
QString SlashesToBackslashes(const QString &Text);
inline QString IfStr(bool Flag, const QString &a, const QString &b) { return Flag ? a : b; }
inline int IfInt(bool Flag, int a, int b) { return Flag ? a : b; }
inline double IfFloat(bool Flag, double a, double b) { return Flag ? a : b; }

// From Start (0-based), which must hold Open, finds the matching Close, counting nesting and
// ignoring delimiters inside double- or single-quoted text. Inner is the text between them
// and End the index of Close's last character. When Start does not hold Open, Inner is empty
// and End equals Start. An unclosed delimiter gives the rest of the text, End at its last index.
void ExtractBracketed(const QString &Text, const QString &Open, const QString &Close, QString &Inner,
                      qsizetype &End, qsizetype &Start);

// Page numbers of a print range such as "1,3-5,8-" (a trailing "-" runs to LastPage), in the
// order written, duplicates kept; only digits, "," and "-" count. A range ends at LastPage at
// the latest, since later pages never print. A bad element raises EConvertError. False when
// nothing of the text counts, which means every page; true for a text that chooses pages, even
// when none of them lands in the list ("9-7", or "5-8" of 3 pages).
bool ParsePageRange(const QString &Text, QStringList &List, int LastPage);

// The page numbers a print or export job takes from its range for PageCount pages: empty for
// every page. A range that names none of the pages raises, since a job that went on would
// either print every page, the opposite of what was asked, or nothing without a word.
QStringList PageRangeOfJob(const QString &Text, int PageCount);

// The system's temporary folder (with a trailing separator).
QString TempFolder();
// A new empty file "qv..." in the system's temporary folder, or in Folder when it is not empty.
QString MakeTempFileName();
QString TempFileInFolder(const QString &Folder);
// The program's executable and its folder (with a trailing separator).
QString ModuleFileName();
QString ModuleFolder();
// Removes "." segments, and ".." segments with the segment before them, from a rooted path
// ("C:\a\..\b" or "/a/../b"); the root stays. Other paths come back unchanged.
QString ResolveDotSegments(const QString &Path);
// Deletes the folder with everything in it; symbolic links are removed, never followed.
// Failures are ignored.
void DeleteDirectoryTree(const QString &Folder);

} // namespace tarmin::report
