#include "report/text/hyphenation.h"

namespace tarmin::report {

namespace {

const QString &vowels()
{
    static const QString v = QString::fromUtf8("АЕЁИОУЫЭЮЯ");
    return v;
}
const QString &consonants()
{
    static const QString c = QString::fromUtf8("БВГДЖЗЙКЛМНПРСТФХЦЧШЩЬЪ");
    return c;
}
const QString &signs()
{
    static const QString s = QString::fromUtf8("ЬЪ");
    return s;
}
const QChar kShortI(0x0419); // Й
// The part of a word after a cut that decides whether the cut is allowed: whether it holds a
// vowel is looked for this far only.
constexpr qsizetype kTailSpan = 255;
// How far past a cut anything is looked at: the tail and the three letters the rules read.
constexpr qsizetype kLookahead = kTailSpan + 4;
static_assert(kLookahead == kHyphenationLookahead);

bool isVowel(QChar c) { return vowels().contains(c); }
bool isConsonant(QChar c) { return consonants().contains(c); }
bool isSign(QChar c) { return signs().contains(c); }

bool hasVowel(QStringView s)
{
    for (QChar c : s)
        if (isVowel(c))
            return true;
    return false;
}

// Both parts of a cut must be a syllable: two characters at least, one of them a vowel.
bool syllablesOnBothSides(QStringView w, qsizetype p)
{
    const QStringView head = w.left(p);
    const QStringView tail = w.mid(p, std::min<qsizetype>(kTailSpan, w.size() - p));
    return head.size() >= 2 && tail.size() >= 2 && hasVowel(head) && hasVowel(tail);
}

bool breakAllowedAfter(QStringView w, qsizetype i)
{
    const qsizetype n = w.size();
    const QChar c = w[i];
    const bool hasNext = i + 1 < n;
    const QChar next = hasNext ? w[i + 1] : QChar();
    if (isConsonant(c))
        return !hasNext || (!isVowel(next) && !isSign(next));
    if (!isVowel(c))
        return false;
    if (hasNext && next == kShortI)
        return false;
    // A doubled consonant after a vowel stays together unless a consonant follows the pair.
    const qsizetype p = i + 1;
    if (p <= n - 3 && isConsonant(next) && w[i + 2] == next)
        return i + 3 >= n || !isVowel(w[i + 3]);
    return true;
}

bool isWordEnd(QChar c)
{
    return c == u' ' || c == u'.' || c == u',' || c == u'-' || c == u';';
}

} // namespace

std::vector<int> syllableBreaks(QStringView w)
{
    std::vector<int> breaks;
    if (w.size() <= 3)
        return breaks;
    for (qsizetype i = 0; i < w.size(); ++i)
        if (breakAllowedAfter(w, i) && syllablesOnBothSides(w, i + 1))
            breaks.push_back(int(i + 1));
    return breaks;
}

QString hyphenatePrefix(const QString &s, qsizetype start, qsizetype overflow)
{
    if (start < 0 || start >= s.size() || overflow <= start)
        return QString();
    // Only cuts before the overflow are wanted, and none of them looks further than the
    // lookahead: a long word is read that far only, so that wrapping it costs its length and
    // not its length times its lines.
    const qsizetype limit = std::min(s.size(), overflow + kLookahead);
    qsizetype end = std::min(overflow, s.size());
    while (end < limit && !isWordEnd(s[end]))
        ++end;
    QString upper = s.mid(start, end - start);
    // One character at a time, so that the positions stay those of the text.
    for (QChar &c : upper)
        c = c.toUpper();
    if (upper.size() <= 3)
        return QString();
    const qsizetype room = overflow - start;
    for (qsizetype p = std::min(room - 1, upper.size()); p >= 1; --p)
        if (breakAllowedAfter(upper, p - 1) && syllablesOnBothSides(upper, p))
            return s.mid(start, p);
    return QString();
}

} // namespace tarmin::report
