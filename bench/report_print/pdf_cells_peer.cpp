// The peer of the PdfCells rows: the same cells and frames drawn straight into a QPdfWriter by a
// program that links the toolkit and nothing of ours, so that its resident peak is the writer's
// own. It reserves its heap as `tarmin-report` does (the reserve in bytes is its first
// argument): Qt's page compression takes and frees two 16 MiB buffers a page, and left to the
// allocator's defaults each is faulted in afresh, on either side alike.
// usage: tarmin-bench-pdf-cells-peer RESERVE ROWS FILE
#include "common/heapreserve.h"
#include "pdfcells.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>

using namespace tarmin::bench;

namespace {

// 52 rows a page, each cell's frame one rectangle of a one-unit pen and its text at the cell's gap,
// as the report's pages hold them.
int writeCells(const QString &FileName, int Rows)
{
    QPdfWriter writer(FileName);
    writer.setResolution(cells::kResolution);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10);
    painter.setFont(font);
    QPen pen(Qt::black);
    pen.setWidth(int(cells::kResolution / cells::kUnitsPerInch));
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const double scale = cells::kResolution / cells::kUnitsPerInch;
    const double left = cells::kMarginMm * cells::kUnitsPerMm, top = cells::kMarginMm * cells::kUnitsPerMm;
    const int perPage = cells::rowsPerPage();
    const double ascent = QFontMetricsF(font, &writer).ascent();
    for (int r = 0; r < Rows; ++r) {
        const int onPage = r % perPage;
        if (r > 0 && onPage == 0)
            writer.newPage();
        const double y = (top + onPage * cells::kHeight) * scale;
        for (int c = 0; c < cells::kColumns; ++c) {
            const double x = (left + c * cells::kPitch) * scale;
            painter.drawRect(QRectF(x, y, cells::kWidth * scale, cells::kHeight * scale));
            painter.drawText(QPointF(x + cells::kGapX * scale, y + cells::kGapY * scale + ascent), cells::text(r, c));
        }
    }
    return painter.end() ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    const long long reserve = std::atoll(argv[1]);
    const int rows = std::atoi(argv[2]);
    if (reserve < 0 || rows <= 0)
        return 2;
    tarmin::reserveHeap(std::size_t(reserve));
    QGuiApplication app(argc, argv);
    return writeCells(QString::fromLocal8Bit(argv[3]), rows);
}
