#pragma once
#include <QPoint>
#include <QSet>
#include <QString>
#include <QStringList>
#include <bitset>
#include <vector>

namespace tarmin::script {

// The 256 single-byte codes that may form identifiers.
using TvpIdentifierCharset = std::bitset<256>;

// Reads the tokens of script source on demand: the grammar matcher asks at the current
// position for the kind of token it wants and gets its text, or an empty result with the
// position unchanged. Positions are 1-based and count UTF-16 code units.
//
// A character code above 0xFFFF written as '#' + number or as '\x' + hex digits raises
// EConvertError (tarmin::Exception); nothing else raises.
class TvpParser {
public:
    TvpParser();

    // Restores the default settings and empties the keyword list (UseY stays).
    void Clear();

    const QString &Text() const { return FText; }
    // Sets the source and moves to its start.
    void SetText(const QString &Value);
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int Size() const { return FSize; }

    bool CaseSensitive() const { return FCaseSensitive; }
    void SetCaseSensitive(bool Value)
    {
        FCaseSensitive = Value;
        forgetWord();
    }
    const QString &CommentBlock1() const { return FCommentBlock1; }
    void SetCommentBlock1(const QString &Value);
    const QString &CommentBlock2() const { return FCommentBlock2; }
    void SetCommentBlock2(const QString &Value);
    const QString &CommentLine1() const { return FCommentLine1; }
    void SetCommentLine1(const QString &Value)
    {
        FCommentLine1 = Value;
        forgetBlanks();
    }
    const QString &CommentLine2() const { return FCommentLine2; }
    void SetCommentLine2(const QString &Value)
    {
        FCommentLine2 = Value;
        forgetBlanks();
    }
    const QString &HexSequence() const { return FHexSequence; }
    void SetHexSequence(const QString &Value) { FHexSequence = Value; }
    const TvpIdentifierCharset &IdentifierCharset() const { return FIdentifierCharset; }
    void SetIdentifierCharset(const TvpIdentifierCharset &Value)
    {
        FIdentifierCharset = Value;
        forgetBlanks();
        forgetWord();
    }
    const QString &SkiPChar() const { return FSkiPChar; }
    void SetSkiPChar(const QString &Value)
    {
        FSkiPChar = Value;
        forgetBlanks();
    }
    bool SkipEOL() const { return FSkipEOL; }
    void SetSkipEOL(bool Value)
    {
        FSkipEOL = Value;
        forgetBlanks();
    }
    bool SkipSpace() const { return FSkipSpace; }
    void SetSkipSpace(bool Value) { FSkipSpace = Value; }
    const QString &StringQuotes() const { return FStringQuotes; }
    void SetStringQuotes(const QString &Value) { FStringQuotes = Value; }
    bool SpecStrChar() const { return FSpecStrChar; }
    void SetSpecStrChar(bool Value) { FSpecStrChar = Value; }
    bool UseY() const { return FUseY; }
    void SetUseY(bool Value) { FUseY = Value; }

    // The keywords, sorted ignoring case.
    QStringList Keywords() const;
    void AddKeyword(const QString &Keyword);

    // The identifier characters become exactly those of S (each by the low byte of its code).
    void ConstructCharset(const QString &S);
    // Skips blanks, continued lines and comments.
    void SkipSpaces();
    // True when one or more line ends were consumed.
    bool GetEOL();
    // One punctuation character, without skipping blanks.
    QString GetChar();
    // A word, keywords included.
    QString GetWord();
    // The same readers for a token the caller knows already: true (and past it) when it stands
    // here, false (and nothing read) otherwise. They make no text of the token.
    bool TakeChar(QChar c);
    bool TakeWord(QStringView word);
    // A word that is not a keyword.
    QString GetIdent();
    // The same word seen where it stands in the text (empty when none); valid while the text is.
    QStringView GetIdentView();
    // What the next token starts with once blanks and comments are skipped, without moving:
    // the character's code when it is below 128, kPeekOther for any other, kPeekEnd past the
    // end of the text.
    static constexpr int kPeekOther = 128;
    static constexpr int kPeekEnd = 129;
    int PeekClass()
    {
        // The blanks here were skipped before (the grammar looks at one place many times).
        return classAt(FPosition == FBlankFrom ? FBlankTo : blanksEnd());
    }
    bool IsKeyWord(const QString &S) const;
    // A number's text, hexadecimal ones with '$' as their prefix.
    QString GetNumber();
    // The same number where it stands in the text; GetNumber differs from it only in a
    // language whose hex prefix is not "$" (NumbersAsWritten false).
    QStringView GetNumberView();
    bool NumbersAsWritten() const { return FHexSequence.isEmpty() || FHexSequence == QLatin1String("$"); }
    // A string's value between single quotes (quotes inside are not doubled).
    QString GetString();
    // The text of a host expression up to the '>' that closes it (left unread).
    QString GetQVString();
    // "line:column" of the current position.
    QString GetXYPosition() const;
    // The same text appended to out, without a string of its own.
    void AppendXYPosition(QString &out) const;
    // The same text written to out (room for kXYChars); returns its length.
    static constexpr int kXYChars = 25;
    int WriteXYPosition(char16_t *out) const;
    // Position of column X in line Y, or -1.
    int GetPlainPosition(const QPoint &Point) const;

private:
    QChar ch(int pos) const { return pos >= 1 && pos <= FSize ? FText.at(pos - 1) : QChar(); }
    bool isIdentChar(QChar c) const;
    bool isWordChar(QChar c) const { return c.unicode() >= 127 || isIdentChar(c); }
    bool lineCommentAt(const QString &opener) const;
    // Reads the digits of a character code in the given base at p (moving p past them).
    bool readCode(int &p, int base, int &code, bool atLeastOne) const;
    bool readInteger(int &p) const;
    void rebuildLines();
    // Where a word begins once blanks are skipped (when the settings skip them), or 0 with
    // nothing moved when no word begins there.
    int wordStart();
    // Past the word that starts at start (a word start already checked).
    int wordEnd(int start) const;
    // Whether the word at start..end is a keyword; the last answer is kept for its position,
    // since the grammar tries a name and the keywords at one place many times.
    bool keywordAt(int start, int end);
    void forgetWord() { FWordAt = 0; }
    // Where the blanks at the position end, nothing moved.
    int blanksEnd();
    int classAt(int at) const
    {
        if (at > FSize)
            return kPeekEnd;
        const char16_t c = FText.at(at - 1).unicode();
        return c < 128 ? int(c) : kPeekOther;
    }
    bool isKeywordText(QStringView word) const;
    static constexpr qsizetype kShortWord = 32;

    bool FCaseSensitive = false;
    QString FCommentBlock1;
    QString FCommentBlock11, FCommentBlock12;
    QString FCommentBlock2;
    QString FCommentBlock21, FCommentBlock22;
    QString FCommentLine1;
    QString FCommentLine2;
    QString FHexSequence;
    TvpIdentifierCharset FIdentifierCharset;
    QStringList FKeywords;
    QSet<QString> FKeywordsExact;
    QSet<QString> FKeywordsFolded;
    qsizetype FLongestKeyword = 0;
    // A bit for each length below 64 that a keyword has: most names (single letters among
    // them) are told apart from every keyword by their length alone.
    uint64_t FKeywordLengths = 0;
    int FLastPosition = 1;
    int FPosition = 1;
    // The last two skips of blanks under the current settings: from where (0: none) to where.
    // The grammar tries many tokens at one place, and each of them skips the same blanks first;
    // the place of the form's next element is worked out between two of those, at another place.
    int FBlankFrom = 0;
    int FBlankTo = 0;
    int FBlankFrom2 = 0;
    int FBlankTo2 = 0;
    void forgetBlanks() { FBlankFrom = FBlankFrom2 = 0; }
    // The last word looked up as a keyword: where it starts (0: none) and the answer.
    int FWordAt = 0;
    bool FWordIsKeyword = false;
    int FSize = 0;
    QString FSkiPChar;
    bool FSkipEOL = true;
    bool FSkipSpace = true;
    QString FStringQuotes;
    QString FText;
    bool FUseY = true;
    std::vector<int> FYList{0};
    // How many line starts lie before the position asked for last.
    mutable size_t FLineHint = 0;
    bool FSpecStrChar = false;
};

} // namespace tarmin::script
