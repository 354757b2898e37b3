#pragma once
// Room for texts that change while a window is shown, so that the window does not move or
// resize when a longer one arrives.
#include <QStringList>

class QLabel;
class QTableWidget;

namespace tarmin {

// The width a label of `like`'s font needs for the widest of `texts` on one line.
int widestLabelWidth(const QLabel &like, const QStringList &texts);

// The width column `column` of `grid` needs for its heading and each of `samples`.
int columnWidthFor(const QTableWidget &grid, int column, const QStringList &samples);

} // namespace tarmin
