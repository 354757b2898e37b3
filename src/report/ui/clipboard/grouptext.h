#pragma once
// The table form of a group copy and paste. Objects are taken by their position on the page
// (top, then left) and laid out as rows and columns by their vertical and horizontal spans:
// a cell per object, TAB between cells of a row, CR LF between rows. Both directions are
// independent of the clipboard and of the objects' classes so that they can be checked and
// measured on their own.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace tarmin::report {

class TqnvComponent;

// A selected object's extent in page units.
struct TqnvCellSpan {
    double Left = 0;
    double Top = 0;
    double Width = 0;
    double Height = 0;
};

// The sort key of a position: "1" and the value as "%9.2f", or "0" and its magnitude so when
// negative; top first, then left.
QString GroupOrderKey(double Top, double Left);

// Whether Spans are in the order of their keys already, no key twice (as a selection made in
// page order is): GroupOrder would then give every index in turn.
bool InGroupOrder(const std::vector<TqnvCellSpan> &Spans);

// The indexes of Spans ordered by their keys; a span whose key another one already has is left
// out (two objects at one position count once).
std::vector<size_t> GroupOrder(const std::vector<TqnvCellSpan> &Spans);

// Group copy: the ordered spans and one cell writer per span, which appends its cell's text
// (UTF-16 little-endian, any length, none for objects that copy no text) to the table. The
// separators go between the cells.
void CopyCellsAsTable(const std::vector<TqnvCellSpan> &Ordered, QByteArray &Table,
                      const std::function<void(size_t Index, QByteArray &Table)> &WriteCell);

// Reads the fields of a pasted table one after another. A field ends at a TAB, at the LF of a
// CR LF pair (keeping the CR) or at the end of the text; lone CRs, lone LFs and NULs are
// ordinary characters. Each search is remembered, so a whole text is read in linear time.
class TqnvPasteFieldReader {
public:
    explicit TqnvPasteFieldReader(QString Text);
    QString NextField() { return NextFieldView().toString(); }
    // The next field as a piece of the text, valid while the reader lives.
    QStringView NextFieldView();
    // Passes the rest of the current line, up to and including its CR LF.
    void SkipLine();
    bool EndedWithTab() const { return FEndedWithTab; }
    bool AtEnd() const { return FPos >= FText.size(); }

private:
    qsizetype NextTab();
    qsizetype NextLineEnd();

    QString FText;
    qsizetype FPos = 0;
    qsizetype FTab = -2;     // the next TAB at or after FPos, -1 none, -2 not searched yet
    qsizetype FLineEnd = -2; // the CR of the next CR LF at or after FPos, likewise
    bool FEndedWithTab = false;
};

// Group paste: which field each ordered span receives. Called once per receiving span with the
// field, a piece of Text (empty fields are not handed over).
void PasteTableIntoCells(const std::vector<TqnvCellSpan> &Ordered, const QString &Text,
                         const std::function<void(size_t Index, QStringView Field)> &ReadCell);

// A field as the buffer an object's paste reads: the UTF-16 little-endian byte-order mark
// followed by the field's code units.
QByteArray PasteBufferOf(QStringView Field);
// The same into a buffer that is reused from cell to cell (its old content goes).
void FillPasteBuffer(QByteArray &Buffer, QStringView Field);
// The text of such a buffer (with or without the mark; an odd last byte is dropped).
QString TextOfPasteBuffer(QByteArrayView Buffer);
// UTF-16 little-endian code units as text, all of them: a leading U+FEFF is a character here
// (a copied cell may start with one), not a mark.
QString TextOfUtf16(QByteArrayView Units);
// The lines of a text as a memo loads them: CR LF, a lone CR and a lone LF each end a line; a
// final line break adds no empty line.
QStringList SplitLoadedLines(const QString &Text);
// The text of a paste buffer loaded as memo lines and joined by CR LF, as a memo stores them:
// SplitLoadedLines(TextOfPasteBuffer(Buffer)).join("\r\n") without the pieces in between.
QString LoadedLinesOfBuffer(QByteArrayView Buffer);
// A memo's stored text (lines joined by CR LF, one final CR LF ending the last line) with its
// lines joined by blanks instead, as UTF-16 little-endian appended to Buffer.
void AppendBlankJoinedLines(QByteArray &Buffer, QStringView Stored);

// UTF-16 little-endian code units of Text, appended to Buffer.
void AppendUtf16(QByteArray &Buffer, QStringView Text);

} // namespace tarmin::report
