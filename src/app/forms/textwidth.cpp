#include "app/forms/textwidth.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>

#include <algorithm>

namespace tarmin {

int widestLabelWidth(const QLabel &like, const QStringList &texts)
{
    // A label of the same font measures as the shown one does, tabs and margins included.
    QLabel probe;
    probe.setFont(like.font());
    probe.setMargin(like.margin());
    probe.setIndent(like.indent());
    int widest = 0;
    for (const QString &t : texts) {
        probe.setText(t);
        widest = std::max(widest, probe.sizeHint().width());
    }
    return widest;
}

int columnWidthFor(const QTableWidget &grid, int column, const QStringList &samples)
{
    // A grid of the same font and one row per sample measures the cells with the grid's own
    // delegate and style.
    QTableWidget probe(int(samples.size()), column + 1);
    probe.setFont(grid.font());
    probe.setStyle(grid.style());
    probe.horizontalHeader()->setFont(grid.horizontalHeader()->font());
    if (QTableWidgetItem *h = grid.horizontalHeaderItem(column))
        probe.setHorizontalHeaderItem(column, h->clone());
    for (int r = 0; r < samples.size(); ++r)
        probe.setItem(r, column, new QTableWidgetItem(samples[r]));
    probe.resizeColumnToContents(column);
    return probe.columnWidth(column);
}

} // namespace tarmin
