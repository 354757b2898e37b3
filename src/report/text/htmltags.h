#pragma once
// Inline style tags of memo text (<b>, <i>, <u>, <strike>, <sub>, <sup>, <nowrap>,
// <font color=...>): the parser that removes them from a source line and keeps, for every
// remaining character, the style in force there, one list of records per wrapped line.
#include "report/canvas/reportcolor.h"

#include <QString>
#include <vector>

namespace tarmin::report {

enum TSubStyle : int { ssNormal = 0, ssSubscript = 1, ssSuperscript = 2 };

// The style of one character.
struct TqnvHTMLTag {
    int Position = 0;   // 1-based position of the character in the tagged text
    int Size = 0;       // font size in points
    int AddY = 0;       // baseline shift in units of Size (1 for subscript)
    int Style = 0;      // fsBold | fsItalic | fsUnderline | fsStrikeOut
    report::Color Color = clBlack;
    bool Default = true; // same look as the character before (false marks a style change)
    bool Small = false;  // Size differs from the default size
    bool DontWRAP = false;
    TSubStyle SubType = ssNormal;

    // Copies everything but DontWRAP.
    void Assign(const TqnvHTMLTag &tag);
    // Characters drawn and measured alike (one output run).
    bool sameLook(const TqnvHTMLTag &o) const
    {
        return Style == o.Style && Color == o.Color && Size == o.Size && AddY == o.AddY;
    }
};

// The records of one wrapped line, in character order.
using TqnvHTMLTags = std::vector<TqnvHTMLTag>;

class TqnvHTMLTagsList {
public:
    bool AllowTags() const { return FAllowTags; }
    void SetAllowTags(bool v) { FAllowTags = v; }
    int Position() const { return FPosition; }
    // Whether every record since SetDefaults has the defaults' look: no line had tags to read.
    bool Uniform() const { return FUniform; }
    void SetPosition(int v) { FPosition = v; }

    void Clear();
    int Count() const { return int(FItems.size()); }
    TqnvHTMLTags &Items(int index) { return FItems.at(size_t(index)); }
    const TqnvHTMLTags &Items(int index) const { return FItems.at(size_t(index)); }
    // Drops the line entries from `index` on.
    void Truncate(int index);

    // Starts a text: the defaults become the current state and every line entry is dropped.
    void SetDefaults(Color DefColor, int DefSize, int DefStyle);
    // Removes the tags from s and appends one record per remaining character to the last
    // line entry. Unknown or malformed tags stay as text. With `cutShort` given, s is the
    // start of a longer line: it receives the index (in the result) of the first character
    // that might read otherwise with the rest of the line there (a tag cut off at its end),
    // or the result's length.
    void ExpandHTMLTags(QString &s, qsizetype *cutShort = nullptr);
    // Records made by every tag list so far: the work of laying texts out.
    static quint64 RecordsMade();
    // Starts the entry of the next source line (none before the first record).
    void NewLine();
    // Where a wrapped line was cut: `kept` records (counted from the start of what was left of
    // the source line) stay on it; with `hyphen` it gets a record for the "-" added to it.
    struct Cut {
        int kept = 0;
        bool hyphen = false;
    };
    // Splits the last entry at every cut in turn, each cut taking the records after the one
    // before. Done in one pass over the records: a long source line wrapped into many lines
    // costs its length, not its length times the number of lines.
    void SplitTags(const std::vector<Cut> &cuts);

private:
    struct OpenTag {
        int kind;
        QString attr; // the font tag's colour value as written
    };
    struct ParsedTag {
        int kind = 0;
        bool closing = false;
        int length = 0;
        Color color = clBlack;
        QString attr;
    };
    bool parseTag(const QString &s, qsizetype at, ParsedTag &tag) const;
    // Whether the text from `at`, no tag as it stands, could begin one were s longer.
    static bool tagCutShort(const QString &s, qsizetype at);
    void applyOpen(int kind, Color color);
    void applyClose(int kind);
    void close(int kind, std::vector<OpenTag> &stack);
    void reopen(const OpenTag &t);
    void AddRecord();
    // `count` records of the state in force, for text without tags.
    void AddRecords(qsizetype count);
    // Line entries come from the ones dropped before where there are: every text laid out
    // starts a list, and a page draws thousands of texts.
    TqnvHTMLTags &newLine();
    void dropLinesFrom(size_t index);

    bool FAllowTags = true;
    int FAddY = 0;
    Color FColor = clBlack;
    Color FDefColor = clBlack;
    int FDefSize = 10;
    int FDefStyle = 0;
    std::vector<TqnvHTMLTags> FItems;
    std::vector<TqnvHTMLTags> spare_;
    int FPosition = 1;
    int FSize = 10;
    int FStyle = 0;
    bool FDontWRAP = false;
    TSubStyle FSubStyle = ssNormal;
    bool FUniform = true;
};

// The colour of a font tag's value: "#RRGGBB" (hexadecimal, red first) or a toolkit colour
// name without its "cl"; nothing for an empty, unknown or malformed value.
std::optional<Color> tagColor(const QString &value);

} // namespace tarmin::report
