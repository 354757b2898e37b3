#pragma once
// Names and texts as messages show them: which of the names a program knows a name given by
// hand most likely misspells, for the "did you mean" of a message, and a long text cut short.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tarmin {

// How many edits make one name the other, letter case aside: a character put in, left out or
// changed, or two neighbours swapped.
int NameEdits(QStringView A, QStringView B);

// The first of Names that Name is fewest edits from, when that is at most MostEdits; empty when
// none is that close.
QString NearestName(QStringView Name, const QStringList &Names, int MostEdits);
// The same with as many edits as a name of Name's length is likely to be off by: one for a short
// name, up to three for a long one. A name longer than any written by hand is no slip of a letter
// or two, and finds none.
QString NearestName(QStringView Name, const QStringList &Names);

// Whether two names of one length are the same, letter case aside. ASCII letters are folded
// here, one character at a time (child elements and the grammar's words are compared at almost
// every step); a name with other characters goes to the general comparison.
inline bool SameLengthNamesMatch(QStringView A, QStringView B)
{
    for (qsizetype i = 0; i < A.size(); ++i) {
        const char16_t x = A[i].unicode(), y = B[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return A.compare(B, Qt::CaseInsensitive) == 0;
        const char16_t lower = char16_t(x | 0x20);
        if (x != y && (lower != (y | 0x20) || lower < u'a' || lower > u'z'))
            return false;
    }
    return true;
}

// A text a message quotes (an expression, a name, an attribute's value) as the message shows
// it: a long one is cut to its first Head characters and its length is said, so that the
// message stays readable and a huge text is not copied into every line that names it.
constexpr qsizetype kQuotedHead = 200;
QString QuotedText(QStringView Text, qsizetype Head = kQuotedHead);

} // namespace tarmin
