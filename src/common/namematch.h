#pragma once
// Which of the names a program knows a name given by hand most likely misspells, for the "did
// you mean" of a message.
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

} // namespace tarmin
