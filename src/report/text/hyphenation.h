#pragma once
// Russian hyphenation by syllable rules.
#include <QString>
#include <QStringView>
#include <vector>

namespace tarmin::report {

// Break positions of an upper-case word: counts of characters before each allowed break, in
// increasing order. Words of 3 characters or fewer, and words without Russian vowels, have none.
std::vector<int> syllableBreaks(QStringView upperWord);

// How far past the overflowing character a hyphenation reads the text: what lies further on
// never changes where a line is cut.
constexpr qsizetype kHyphenationLookahead = 259;

// The longest start of the word beginning at `start` that may be cut off with a hyphen while
// keeping the characters from `overflow` on for the next line: empty when none. The word runs
// from `start` to the next blank, ".", ",", "-" or ";" at or after `overflow`. Positions are
// 0-based indexes into `s`.
QString hyphenatePrefix(const QString &s, qsizetype start, qsizetype overflow);

} // namespace tarmin::report
