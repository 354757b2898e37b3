/*
 * Cuts script text into words, identifiers, numbers, strings and single signs, one per call, for a
 * grammar that tries alternatives. FPosition, counted from 1, is the shared cursor: a successful
 * read moves it past the token, and word, number and string reads also leave the token's start in
 * FLastPosition. SkipSpaces passes blanks and comments and remembers its last two answers, while
 * keyword checks remember the last word. These memories hold only for the current text and
 * settings, so a change to either must drop them. With FUseY set, SetText also indexes line
 * starts, which turn positions into line and column and back.
 */
#include "script/vp_tokenizer.h"

#include "common/exception.h"
#include "common/namematch.h"

#include <algorithm>
#include <string_view>

namespace tarmin::script {

namespace {

bool isDigit(QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; }

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Expects a character that passes isDigit or isHexDigit, since whatever is outside 0-9 and A-F
// falls through to the lower-case formula. 'F' and 'f' both give 15.
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return u - 'a' + 10;
}

// Line feed (10) and carriage return (13) each count on their own, so a CR LF pair is two such
// characters and callers loop over the run.
bool isLineEnd(QChar c) { return c.unicode() == 10 || c.unicode() == 13; }

// The characters that GetChar reads as a token.
bool isPunctuation(QChar c)
{
    // The printable ASCII characters that are neither letters nor digits; looked up for every
    // sign the grammar tries.
    static constexpr std::string_view punctuation = "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
    static const auto table = [] {
        std::bitset<128> t;
        for (const char p : punctuation)
            t.set(size_t(p));
        return t;
    }();
    const char16_t u = c.unicode();
    // The bound has to come first: bitset::test throws for an index of 128 or more.
    return u < 128 && table.test(u);
}

// A character that cannot stand inside a string (the tab can).
bool isControl(QChar c) { return c.unicode() < 32 && c.unicode() != 9; }

bool isLetters(const QString &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter(); });
}

// Splits "a,b" or "a b" or "\"a b\",c" as a comma list.
QStringList splitCommaList(const QString &value)
{
    // Codes up to 32 count as blanks. "(*,*)" gives "(*" and "*)", ",b" gives an empty item and
    // "b", and an empty or blank value gives no items at all.
    QStringList out;
    int i = 0;
    const int n = int(value.size());
    auto skipSeparators = [&] {
        while (i < n && value.at(i).unicode() <= 32)
            ++i;
    };
    skipSeparators();
    while (i < n) {
        QString item;
        if (value.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (value.at(i) == QLatin1Char('"')) {
                    // A doubled quote inside a quoted item stands for one quote. If the closing
                    // quote is absent, the item runs to the end of the value.
                    if (i + 1 < n && value.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += value.at(i++);
            }
        } else {
            while (i < n && value.at(i).unicode() > 32 && value.at(i) != QLatin1Char(','))
                item += value.at(i++);
        }
        out << item;
        skipSeparators();
        // The comma is optional, which is why blanks alone also separate items. A comma with
        // nothing behind it adds an empty last item: "a," gives "a" and "".
        if (i < n && value.at(i) == QLatin1Char(',')) {
            ++i;
            skipSeparators();
            if (i >= n)
                out << QString();
        }
    }
    return out;
}

// Being noreturn, this lets readCode carry on below the call knowing that its value fits one
// UTF-16 unit.
[[noreturn]] void badCode(const QString &digits)
{
    throw Exception(QStringLiteral("'%1' is not a valid character code").arg(digits), QStringLiteral("EConvertError"));
}

} // namespace

TvpParser::TvpParser() { Clear(); }

// Resets keywords and lexical settings but leaves the text, the cursor and the line index alone.
// FSkiPChar and FSkipEOL may be set after the last forgetBlanks call because nothing in between
// skips blanks and refills that memory.
void TvpParser::Clear()
{
    forgetWord();
    FKeywords.clear();
    FLongestKeyword = 0;
    FKeywordLengths = 0;
    FKeywordsExact.clear();
    FKeywordsFolded.clear();
    FCaseSensitive = false;
    FSpecStrChar = false;
    FCommentLine1 = QStringLiteral("//");
    FCommentLine2.clear();
    SetCommentBlock1(QStringLiteral("{,}"));
    SetCommentBlock2(QStringLiteral("(*,*)"));
    FHexSequence = QStringLiteral("$");
    ConstructCharset(QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"));
    FSkiPChar.clear();
    FSkipEOL = true;
    FStringQuotes = QStringLiteral("'");
    FSkipSpace = true;
}

// The line index is built only when FUseY is already set at this moment; WriteXYPosition and
// GetPlainPosition read it. Both memories are keyed by position, so answers from the old text
// would otherwise be taken for the new one.
void TvpParser::SetText(const QString &Value)
{
    FText = Value;
    FSize = int(Value.size());
    forgetBlanks();
    forgetWord();
    FPosition = FLastPosition = 1;
    if (FUseY)
        rebuildLines();
}

void TvpParser::rebuildLines()
{
    FLineHint = 0;
    // FYList[k] is the number of characters before line k + 1, so the first entry is 0. For "ab",
    // a line feed and "cd" the list is 0, 3. Only line feeds start a line here; a carriage return
    // does not.
    FYList.assign(1, 0);
    for (int i = 0; i < FSize; ++i)
        if (FText.at(i).unicode() == 10)
            FYList.push_back(i + 1);
}

// The blank and keyword memories stay valid, as they are keyed by position and the text is the
// same. The value is not checked against the text size.
void TvpParser::SetPosition(int Value) { FPosition = FLastPosition = Value; }

void TvpParser::SetCommentBlock1(const QString &Value)
{
    FCommentBlock1 = Value;
    forgetBlanks();
    const QStringList parts = splitCommaList(Value);
    // QStringList::value gives an empty string for a part that is not there. An empty opener
    // switches this comment form off, and an empty closer makes the comment run to the end of the
    // text.
    FCommentBlock11 = parts.value(0);
    FCommentBlock12 = parts.value(1);
}

void TvpParser::SetCommentBlock2(const QString &Value)
{
    FCommentBlock2 = Value;
    forgetBlanks();
    const QStringList parts = splitCommaList(Value);
    FCommentBlock21 = parts.value(0);
    FCommentBlock22 = parts.value(1);
}

QStringList TvpParser::Keywords() const { return FKeywords; }

void TvpParser::AddKeyword(const QString &Keyword)
{
    // Keeps FKeywords sorted without regard to case. The same keyword added twice appears twice in
    // this list but once in the sets used for lookup.
    auto at = std::lower_bound(FKeywords.begin(), FKeywords.end(), Keyword, [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    FKeywords.insert(at, Keyword);
    FLongestKeyword = std::max(FLongestKeyword, Keyword.size());
    // The word remembered by keywordAt may have just become a keyword.
    forgetWord();
    FKeywordsExact.insert(Keyword);
    const QString folded = Keyword.toCaseFolded();
    FKeywordsFolded.insert(folded);
    // Both lengths: folding may lengthen a letter beyond ASCII.
    for (const qsizetype length : {Keyword.size(), folded.size()})
        if (length < 64)
            FKeywordLengths |= uint64_t(1) << length;
}

void TvpParser::ConstructCharset(const QString &S)
{
    // The charset decides where words end and whether a letter-spelled comment opener stands
    // alone, so both memories go with it.
    FIdentifierCharset.reset();
    forgetBlanks();
    forgetWord();
    for (QChar c : S)
        FIdentifierCharset.set(c.unicode() & 0xFF);
}

bool TvpParser::isIdentChar(QChar c) const { return c.unicode() < 256 && FIdentifierCharset.test(c.unicode()); }

bool TvpParser::IsKeyWord(const QString &S) const
{
    return FCaseSensitive ? FKeywordsExact.contains(S) : FKeywordsFolded.contains(S.toCaseFolded());
}

// Expects FPosition to lie within the text, since sliced requires a valid offset; SkipSpaces calls
// it only before the last character.
bool TvpParser::lineCommentAt(const QString &opener) const
{
    if (opener.isEmpty())
        return false;
    // Most positions fail on their first character: that is looked at before the rest.
    const QChar here = ch(FPosition), first = opener.at(0);
    if (here != first) {
        // Only an opener spelled in letters matches in another case.
        if (!first.isLetter())
            return false;
        // Setting bit 0x20 folds ASCII letters: 'R' (0x52) and 'r' (0x72) both become 0x72. This
        // is only a quick refusal, and the full comparison below still decides.
        const bool ascii = here.unicode() < 0x80 && first.unicode() < 0x80;
        if (ascii ? (here.unicode() | 0x20) != (first.unicode() | 0x20) : here.toCaseFolded() != first.toCaseFolded())
            return false;
    }
    const QStringView rest = QStringView(FText).sliced(FPosition - 1);
    if (!isLetters(opener))
        return rest.startsWith(opener);
    // An opener spelled in letters is a word: it counts in any case, but only on its own, so
    // that a name merely beginning with it stays a name.
    if (!rest.startsWith(opener, Qt::CaseInsensitive))
        return false;
    // With the opener "REM", neither "xREM" nor "REMARK" begins a comment: the characters on both
    // sides have to be something other than word characters.
    if (FPosition > 1 && isWordChar(ch(FPosition - 1)))
        return false;
    return !isWordChar(ch(FPosition + int(opener.size())));
}

// Moves FPosition and FLastPosition to the next character that is neither blank nor comment, or to
// FSize + 1. Grammars retry alternatives from the same place, so the last two answers are kept; a
// hit on the second swaps it to the front.
void TvpParser::SkipSpaces()
{
    if (FPosition == FBlankFrom) {
        FPosition = FLastPosition = FBlankTo;
        return;
    }
    if (FPosition == FBlankFrom2) {
        std::swap(FBlankFrom, FBlankFrom2);
        std::swap(FBlankTo, FBlankTo2);
        FPosition = FLastPosition = FBlankTo;
        return;
    }
    const int original = FPosition;
    // Each pass takes blanks, then a continuation or a comment. Passing either one starts over,
    // because more blanks or another comment may follow; the loop ends when neither is found.
    for (;;) {
        while (FPosition <= FSize) {
            const char16_t c = ch(FPosition).unicode();
            // With FSkipEOL off it is the carriage return that stops the run. A line feed is still
            // passed over here as a blank.
            if (c > 32 || (c == 13 && !FSkipEOL))
                break;
            ++FPosition;
        }
        // A continuation character counts only when nothing but blanks follows it on its line.
        if (!FSkiPChar.isEmpty() && FPosition <= FSize && ch(FPosition) == FSkiPChar.at(0)) {
            int p = FPosition + 1;
            while (p <= FSize && ch(p).unicode() <= 32 && !isLineEnd(ch(p)))
                ++p;
            if (p > FSize || isLineEnd(ch(p))) {
                FPosition = p;
                // The whole run of line ends goes with the continuation character, even when
                // FSkipEOL is off, so the statement carries on with the next line that has
                // content.
                while (FPosition <= FSize && isLineEnd(ch(FPosition)))
                    ++FPosition;
                continue;
            }
        }
        if (FPosition < FSize) {
            // Most places are no comment: an opener that cannot begin here is passed over
            // without a call (only one spelled in letters may match in another case).
            const QChar here = ch(FPosition);
            const auto mayOpen = [here](const QString &opener) {
                return !opener.isEmpty() && (opener.front() == here || opener.front().isLetter());
            };
            const bool line1 = mayOpen(FCommentLine1) && lineCommentAt(FCommentLine1);
            if (line1 || (mayOpen(FCommentLine2) && lineCommentAt(FCommentLine2))) {
                // With FSkipEOL off, a comment behind code stops before its line end, while one at
                // the very start of a line also swallows the carriage return, so that a pure
                // comment line yields no line end of its own. An indented comment counts as one
                // behind code.
                const bool beginsLine = FPosition == 1 || ch(FPosition - 1).unicode() == 10;
                if (!FSkipEOL && !beginsLine) {
                    // The line end stays visible to the grammar.
                    while (FPosition <= FSize && !isLineEnd(ch(FPosition)))
                        ++FPosition;
                } else {
                    while (FPosition <= FSize && ch(FPosition).unicode() != 10)
                        ++FPosition;
                }
                continue;
            }
            const QStringView rest = QStringView(FText).sliced(FPosition - 1);
            // The first block form is tried before the second. Blocks do not nest: the first
            // closer found after the opener ends the comment.
            const QString *closer = nullptr;
            int openerSize = 0;
            if (!FCommentBlock11.isEmpty() && here == FCommentBlock11.front() && rest.startsWith(FCommentBlock11)) {
                closer = &FCommentBlock12;
                openerSize = int(FCommentBlock11.size());
            } else if (!FCommentBlock21.isEmpty() && here == FCommentBlock21.front() && rest.startsWith(FCommentBlock21)) {
                closer = &FCommentBlock22;
                openerSize = int(FCommentBlock21.size());
            }
            if (closer) {
                FPosition += openerSize;
                const qsizetype at = closer->isEmpty() ? -1 : FText.indexOf(*closer, FPosition - 1);
                // indexOf counts from 0 and FPosition from 1. For "{a} b" the closer is found at
                // index 2, giving 2 + 1 + 1 = 4, the blank behind it. Without a closer the rest of
                // the text is comment.
                FPosition = at < 0 ? FSize + 1 : int(at) + 1 + int(closer->size());
                continue;
            }
        }
        break;
    }
    // The older answer moves to the second slot. A place where nothing was skipped is remembered
    // too, with equal from and to, which spares the comment tests next time.
    FBlankFrom2 = FBlankFrom;
    FBlankTo2 = FBlankTo;
    FBlankFrom = original;
    FBlankTo = FPosition;
    FLastPosition = FPosition;
}

// Takes a whole run of line ends as one, so CR LF CR LF yields a single true. It can succeed only
// with FSkipEOL off, since SkipSpaces otherwise passes every line end itself. The end of the text
// is not a line end, and on failure only FPosition is restored.
bool TvpParser::GetEOL()
{
    const int start = FPosition;
    SkipSpaces();
    if (FPosition <= FSize && isLineEnd(ch(FPosition))) {
        while (FPosition <= FSize && isLineEnd(ch(FPosition)))
            ++FPosition;
        return true;
    }
    FPosition = start;
    return false;
}

// Does not skip blanks and leaves FLastPosition alone; a caller that allows blanks before the sign
// has to pass them first. A null string means there is no sign here.
QString TvpParser::GetChar()
{
    const QChar c = ch(FPosition);
    if (FPosition <= FSize && isPunctuation(c)) {
        ++FPosition;
        return QString(c);
    }
    return QString();
}

// Returns 0 for "no word", which is free because positions begin at 1, and then restores
// FPosition. On success FPosition rests on the word's first character and the caller must move it.
// Characters from 127 up may begin a word whatever the charset says; digits may not, even though
// the charset can hold them.
int TvpParser::wordStart()
{
    const int original = FPosition;
    if (FSkipSpace)
        SkipSpaces();
    const QChar first = ch(FPosition);
    if (FPosition > FSize || !(first.unicode() >= 127 || (isIdentChar(first) && !isDigit(first)))) {
        FPosition = original;
        return 0;
    }
    return FPosition;
}

// Accepts keywords as well, unlike GetIdent, which refuses them.
QString TvpParser::GetWord()
{
    const int start = wordStart();
    if (start == 0)
        return QString();
    FPosition = wordEnd(start);
    FLastPosition = start;
    return FText.mid(start - 1, FPosition - start);
}

// Returns the position just behind the word. The first character is not tested again, as wordStart
// has accepted it.
int TvpParser::wordEnd(int start) const
{
    int end = start + 1;
    while (end <= FSize && isWordChar(ch(end)))
        ++end;
    return end;
}

bool TvpParser::keywordAt(int start, int end)
{
    // The start alone is enough as a key, because for a given text and charset it determines the
    // end.
    if (FWordAt != start) {
        FWordIsKeyword = isKeywordText(QStringView(FText).sliced(start - 1, end - start));
        FWordAt = start;
    }
    return FWordIsKeyword;
}

bool TvpParser::isKeywordText(QStringView word) const
{
    // No keyword is longer than the longest one; a short ASCII word is folded on the stack.
    if (word.size() > FLongestKeyword)
        return false;
    char16_t folded[kShortWord];
    // Longer words and those with characters beyond ASCII fall through to IsKeyWord, which
    // allocates a string and does full case folding.
    if (word.size() <= qsizetype(std::size(folded))) {
        bool ascii = true;
        for (qsizetype i = 0; i < word.size() && ascii; ++i) {
            const char16_t c = word[i].unicode();
            ascii = c < 0x80;
            folded[i] = FCaseSensitive || c < u'A' || c > u'Z' ? c : char16_t(c + (u'a' - u'A'));
        }
        if (ascii) {
            // An ASCII word folds to one of its own length.
            if (word.size() < 64 && !(FKeywordLengths >> word.size() & 1))
                return false;
            // fromRawData does not copy: the key points into the stack buffer and may be used only
            // for the lookups below.
            const QString key = QString::fromRawData(reinterpret_cast<const QChar *>(folded), word.size());
            return FCaseSensitive ? FKeywordsExact.contains(key) : FKeywordsFolded.contains(key);
        }
    }
    return IsKeyWord(word.toString());
}

// Like GetChar without building a string: blanks are not skipped, and a character that is not
// punctuation is refused even if it matches.
bool TvpParser::TakeChar(QChar c)
{
    if (FPosition > FSize || ch(FPosition) != c || !isPunctuation(c))
        return false;
    ++FPosition;
    return true;
}

// Does not ask whether the word is a keyword, so it can take keywords and names alike. The whole
// word has to match: asking for "end" does not take part of "ending". On failure FPosition returns
// to before the blanks, ready for the next alternative.
bool TvpParser::TakeWord(QStringView word)
{
    const int original = FPosition;
    const int start = wordStart();
    if (start == 0)
        return false;
    const int end = wordEnd(start);
    const QStringView found = QStringView(FText).mid(start - 1, end - start);
    // Case is folded one character at a time: a word of another length never matches.
    if (found.size() != word.size() || (FCaseSensitive ? found != word : !SameLengthNamesMatch(found, word))) {
        FPosition = original;
        return false;
    }
    FLastPosition = start;
    FPosition = end;
    return true;
}

QString TvpParser::GetIdent()
{
    const QStringView word = GetIdentView();
    return word.isEmpty() ? QString() : word.toString();
}

// The view points into FText and must not be used after SetText replaces the text. An empty view
// means no word or a keyword, with FPosition back where it was.
QStringView TvpParser::GetIdentView()
{
    const int original = FPosition;
    const int start = wordStart();
    if (start == 0)
        return QStringView();
    const int end = wordEnd(start);
    if (keywordAt(start, end)) {
        FPosition = original;
        return QStringView();
    }
    FPosition = end;
    FLastPosition = start;
    return QStringView(FText).sliced(start - 1, end - start);
}

// Looks ahead without moving either position. The answer stays in the blank memory, so a
// SkipSpaces from the same place returns at once.
int TvpParser::blanksEnd()
{
    const int position = FPosition, last = FLastPosition;
    SkipSpaces();
    const int at = FPosition;
    FPosition = position;
    FLastPosition = last;
    return at;
}

// Moves p behind the digits, or leaves it unchanged when it returns false. A hex prefix without a
// hex digit behind it is no number. The caller must pass a p inside the text, since sliced needs a
// valid offset.
bool TvpParser::readInteger(int &p) const
{
    if (!FHexSequence.isEmpty() && QStringView(FText).sliced(p - 1).startsWith(FHexSequence)) {
        int q = p + int(FHexSequence.size());
        if (!isHexDigit(ch(q)))
            return false;
        while (isHexDigit(ch(q)))
            ++q;
        p = q;
        return true;
    }
    if (!isDigit(ch(p)))
        return false;
    while (isDigit(ch(p)))
        ++p;
    return true;
}

QString TvpParser::GetNumber()
{
    QString result = GetNumberView().toString();
    // Brings a differing hex prefix to the "$" form: with FHexSequence "0x", "0x1F" comes back as
    // "$1F". GetNumberView gives the text as it was written.
    if (!result.isEmpty() && !NumbersAsWritten())
        result.replace(FHexSequence, QStringLiteral("$"));
    return result;
}

QStringView TvpParser::GetNumberView()
{
    const int original = FPosition;
    if (FSkipSpace)
        SkipSpaces();
    const int start = FPosition;
    if (start > FSize) {
        FPosition = original;
        return QStringView();
    }
    int p = start;
    bool matched = false;
    // The real form first: integer, optional fraction (digits required), optional exponent.
    if (readInteger(p)) {
        bool real = true;
        if (ch(p) == QLatin1Char('.')) {
            // A point counts only with a digit behind it. In "1..5" the number is "1" and both
            // points are left for the grammar; in "12.5" it is the whole text.
            if (isDigit(ch(p + 1))) {
                p += 1;
                while (isDigit(ch(p)))
                    ++p;
            } else {
                real = false;
            }
        }
        if (real) {
            if (ch(p) == QLatin1Char('E') || ch(p) == QLatin1Char('e')) {
                int q = p + 1;
                if (ch(q) == QLatin1Char('+') || ch(q) == QLatin1Char('-'))
                    ++q;
                // The exponent is taken only when it has digits. "12e" and "12e+" both give "12"
                // and leave the rest unread.
                if (isDigit(ch(q))) {
                    while (isDigit(ch(q)))
                        ++q;
                    p = q;
                }
            }
            matched = true;
        } else {
            p = start;
            matched = readInteger(p);
        }
    }
    if (!matched) {
        FPosition = original;
        return QStringView();
    }
    FPosition = p;
    FLastPosition = start;
    return QStringView(FText).sliced(start - 1, p - start);
}

// Reads digits of the base at p into code; false when there are none (p unchanged). A code
// above 0xFFFF raises.
bool TvpParser::readCode(int &p, int base, int &code, bool atLeastOne) const
{
    int q = p;
    qint64 value = 0;
    bool big = false;
    while (base == 16 ? isHexDigit(ch(q)) : isDigit(ch(q))) {
        value = value * base + digitValue(ch(q));
        if (value > 0xFFFF) {
            // Kept bounded so that any number of digits cannot overflow.
            big = true;
            value = 0x10000;
        }
        ++q;
    }
    // With no digits, code keeps the value the caller gave it, and the result depends on
    // atLeastOne.
    if (q == p)
        return !atLeastOne;
    // Raised only after all digits are read, so that the message shows the complete number. 70000
    // is above 65535 and ends here.
    if (big)
        badCode(FText.mid(p - 1, q - p));
    code = int(value);
    p = q;
    return true;
}

// Reads quoted pieces and # codes that touch each other as one string: 'ab'#13'cd' gives five
// characters of content. The result is wrapped in single quotes whatever the quote character is,
// and inner quotes are not doubled, so 'it''s' returns 'it's' and the caller strips just the outer
// pair. An empty literal returns two quotes, which tells it apart from the empty result for "no
// string".
QString TvpParser::GetString()
{
    const int original = FPosition;
    if (FSkipSpace)
        SkipSpaces();
    const int start = FPosition;
    const QChar quote = FStringQuotes.isEmpty() ? QChar() : FStringQuotes.at(0);
    QString value;
    bool any = false;
    int p = start;
    for (;;) {
        const QChar c = ch(p);
        if (p <= FSize && !quote.isNull() && c == quote) {
            int q = p + 1;
            QString piece;
            bool closed = false;
            for (;;) {
                const QChar d = ch(q);
                // A line end is a control character, so a quoted piece cannot run on to the next
                // line.
                if (q > FSize || isControl(d))
                    break;
                if (FSpecStrChar && d == QLatin1Char('\\')) {
                    const QChar e = ch(q + 1);
                    if (q + 1 > FSize || isControl(e))
                        break;
                    // Escape letters count in either case. After \x all following hex digits
                    // belong to the code, so \x41 is 'A' but \x41B is one character, 0x41B; with
                    // no digits nothing is added. Any other character stands for itself, which is
                    // how a quote or a backslash gets in.
                    const char16_t le = e.toLower().unicode();
                    if (le == 'n') {
                        piece += QChar(10);
                        q += 2;
                    } else if (le == 'r') {
                        piece += QChar(13);
                        q += 2;
                    } else if (le == 'x') {
                        q += 2;
                        int code = 0;
                        if (readCode(q, 16, code, true))
                            piece += QChar(char16_t(code));
                    } else {
                        piece += e;
                        q += 2;
                    }
                    continue;
                }
                if (d == quote) {
                    // Doubling works only without backslash escapes. With FSpecStrChar on, the
                    // first of two quotes closes the piece and the second opens another.
                    if (!FSpecStrChar && ch(q + 1) == quote) {
                        piece += quote;
                        q += 2;
                        continue;
                    }
                    closed = true;
                    ++q;
                    break;
                }
                piece += d;
                ++q;
            }
            if (!closed) {
                // Unterminated: not a string; the position stays on its opening quote.
                if (!any) {
                    FPosition = p;
                    return QString();
                }
                // Pieces read before the unterminated one still form a valid string, and the
                // position ends on the quote that has no partner.
                break;
            }
            value += piece;
            any = true;
            p = q;
        } else if (p <= FSize && c == QLatin1Char('#')) {
            int q = p + 1;
            int code = 0;
            bool got = false;
            // After '#', the hex prefix selects base 16: with the prefix "$", #$41 and #65 both
            // give 'A'. A '#' without digits ends the string in front of it.
            if (!FHexSequence.isEmpty() && QStringView(FText).sliced(q - 1).startsWith(FHexSequence)) {
                int h = q + int(FHexSequence.size());
                if (readCode(h, 16, code, true)) {
                    q = h;
                    got = true;
                }
            } else if (readCode(q, 10, code, true)) {
                got = true;
            }
            if (!got)
                break;
            value += QChar(char16_t(code));
            any = true;
            p = q;
        } else {
            break;
        }
    }
    if (!any) {
        FPosition = original;
        return QString();
    }
    FPosition = p;
    FLastPosition = start;
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

// Depth begins at 1 because the caller has already taken the opening bracket. Both bracket kinds
// share one counter, and brackets inside quotes do not count. For a[1]> the depth goes 2, 1, 0 and
// "a[1]" is returned, with FPosition on the unread '>'. Without a closing bracket the rest of the
// text is returned.
QString TvpParser::GetQVString()
{
    const int start = FPosition;
    int depth = 1;
    bool dq = false, sq = false;
    int p = start;
    while (p <= FSize) {
        const char16_t c = ch(p).unicode();
        if (!dq && !sq) {
            if (c == '<' || c == '[')
                ++depth;
            else if (c == '>' || c == ']')
                --depth;
        }
        if (c == '"' && !sq)
            dq = !dq;
        else if (c == '\'' && !dq)
            sq = !sq;
        if (depth == 0)
            break;
        ++p;
    }
    FPosition = p;
    return FText.mid(start - 1, p - start);
}

QString TvpParser::GetXYPosition() const
{
    QString text;
    AppendXYPosition(text);
    return text;
}

namespace {

// Digits of value written backwards from end; returns where they begin.
char16_t *writeNumber(char16_t *end, int value)
{
    // Negating as unsigned also works for the smallest int, whose positive value does not fit an
    // int.
    unsigned v = value < 0 ? 0u - unsigned(value) : unsigned(value);
    // Two digits a step: a position is written for every element of the intermediate form.
    while (v >= 10) {
        const unsigned pair = v % 100;
        v /= 100;
        *--end = char16_t(u'0' + pair % 10);
        *--end = char16_t(u'0' + pair / 10);
    }
    // After an even number of digits v is 0 and nothing more may be written, or 1234 would gain a
    // leading zero. For 105 the loop writes "05" and this adds the 1; the value 0 itself still
    // needs its one digit.
    if (v != 0 || value == 0)
        *--end = char16_t(u'0' + v);
    if (value < 0)
        *--end = u'-';
    return end;
}

} // namespace

void TvpParser::AppendXYPosition(QString &out) const
{
    char16_t text[kXYChars];
    // WriteXYPosition fills the buffer while the arguments are evaluated, so append already sees
    // the finished characters.
    out.append(reinterpret_cast<const QChar *>(text), WriteXYPosition(text));
}

// The caller provides room for the text, which gets no terminator; the return value is its length.
int TvpParser::WriteXYPosition(char16_t *out) const
{
    // Line: how many line starts lie before the position; a line's own line feed belongs to it.
    // Positions are asked for mostly in order: the line found last is tried first.
    const size_t hint = FLineHint;
    // These are the conditions that lower_bound would satisfy: the entry before the hint lies
    // below FPosition and the entry at the hint does not. A hint equal to the list size means the
    // last line.
    const bool onHint = hint < FYList.size() + 1 && (hint == 0 || FYList[hint - 1] < FPosition)
                        && (hint == FYList.size() || FYList[hint] >= FPosition);
    if (!onHint)
        FLineHint = size_t(std::lower_bound(FYList.begin(), FYList.end(), FPosition) - FYList.begin());
    const int line = int(FLineHint);
    const int column = FPosition - FYList[size_t(std::max(line, 1) - 1)];
    // "line:column" made in place and appended at once: positions are written for every
    // element of the intermediate form.
    char16_t buffer[kXYChars];
    char16_t *const end = buffer + std::size(buffer);
    // The buffer is filled from its end, hence the column first, then the colon, then the line.
    char16_t *begin = writeNumber(end, column);
    *--begin = u':';
    begin = writeNumber(begin, line);
    std::copy(begin, end, out);
    return int(end - begin);
}

int TvpParser::GetPlainPosition(const QPoint &Point) const
{
    if (Point.y() < 1 || Point.y() > int(FYList.size()))
        return -1;
    return FYList[size_t(Point.y() - 1)] + Point.x();
}

} // namespace tarmin::script
