#pragma once
// Multi-line UTF-16 texts of the report engine (memo texts, pack texts) and the conversions
// between 8-bit text and UTF-16 by code page or by font character set.
#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace tarmin::report {

// A list of lines, each with an object pointer that the list does not own.
class TqnvWideStrings {
public:
    int Count() const { return int(lines_.size()); }
    // The line, or the empty text outside 0..Count-1.
    QString Get(int Index) const;
    // Null outside 0..Count-1; PutObject does nothing there.
    void *GetObject(int Index) const;
    void PutObject(int Index, void *Object);
    int Add(const QString &Text);
    int AddObject(const QString &Text, void *Object);
    void AddStrings(const TqnvWideStrings &Other);
    // Replaces line Index (0..Count-1); Count appends; any other index raises "Wide String
    // Out of Bounds". Lines never shift: scripts written for this list rely on Insert
    // replacing, so the two are one operation.
    void Insert(int Index, const QString &Text) { Put(Index, Text); }
    void Put(int Index, const QString &Text);
    // Raises EListError outside 0..Count-1.
    void Delete(int Index);
    void Clear() { lines_.clear(); }
    // Exact, case-sensitive match; -1 when none.
    int IndexOf(const QString &Text) const;
    void Assign(const TqnvWideStrings &Source) { lines_ = Source.lines_; }
    void Assign(const QStringList &Source);
    QStringList ToStringList() const;

    // Every line followed by CR LF, the last one included.
    QString GetTextStr() const;
    // Lines end at CR, LF, U+2028 or NUL; after a line one CR, then one LF, then one U+2028
    // are skipped; the text ends at its first NUL; a final break makes no empty last line.
    void SetTextStr(const QString &Text);
    QString Text() const { return GetTextStr(); }
    void SetText(const QString &Text) { SetTextStr(Text); }

    // From the stream's position to its end: UTF-16 LE after FF FE, else 8-bit text in the
    // system code page (Windows-1251).
    void LoadFromStream(QIODevice &Stream);
    // UTF-16 LE from the position to the end; a leading FF FE is skipped.
    void LoadFromWStream(QIODevice &Stream);
    void LoadFromFile(const QString &FileName);
    // UTF-16 LE with FF FE in front, so that LoadFromStream reads it back unchanged.
    void SaveToStream(QIODevice &Stream) const;
    void SaveToFile(const QString &FileName) const;

    bool operator==(const TqnvWideStrings &o) const { return lines_ == o.lines_; }

private:
    std::vector<std::pair<QString, void *>> lines_;
};

// How many units the line break that begins at At takes (0 when none begins there): a line ends
// at CR, LF or U+2028, and one CR, then one LF, then one U+2028 right after it end it too.
qsizetype LineBreakAt(QStringView Text, qsizetype At);
// Text with every line break that SetTextStr finds written as CR LF, the form the engine keeps
// multi-line texts in (a NUL is kept: such a text is no C string). The same string when it
// has nothing to change.
QString WithCrLfBreaks(const QString &Text);
// Units of text that WithCrLfBreaks has looked at so far: the work of keeping texts' breaks.
quint64 CrLfBreakUnitsRead();

// Font character sets: 1 (the default set) gives the system's ANSI code page (1251), 77
// gives 2 and 255 gives 1 (the system's Macintosh and OEM code pages, which the conversions
// resolve), others their Windows code page. An unknown set raises EOSError.
unsigned CharsetToCodePage(int Charset);
// 8-bit text to UTF-16 with CodePage, or with CharsetToCodePage(Charset) when CodePage is 0.
// Empty when the code page cannot convert the text.
QString AnsiToWideText(const QByteArray &Text, int Charset, unsigned CodePage = 0);
QByteArray WideToAnsiText(const QString &Text, int Charset, unsigned CodePage = 0);
// The Windows locale identifier used for a character set's text (1049 for the rest).
int LocaleOfCharset(int Charset);

} // namespace tarmin::report
