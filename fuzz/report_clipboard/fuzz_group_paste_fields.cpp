// Arbitrary clipboard text pasted as a table: the first bytes lay out a selection (positions on
// a small grid, duplicates and overlaps included), the rest is the text as UTF-16. Every cell
// receives at most one field, a field is a piece of the text, and the same text read as memo
// lines and as a paste buffer keeps within its bounds.
#include "report/ui/clipboard/grouptext.h"

#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

namespace {

constexpr size_t kMaxCells = 16;

void Check(bool Condition)
{
    if (!Condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    if (Size < 1)
        return 0;
    const size_t cells = std::min<size_t>(Data[0] % kMaxCells + 1, Size - 1);
    std::vector<TqnvCellSpan> spans;
    for (size_t i = 0; i < cells; ++i) {
        const uint8_t b = Data[1 + i];
        spans.push_back({double(b & 3) * 50, double((b >> 2) & 3) * 20, double((b >> 4) & 3) * 30 + 10, 20});
    }
    const QByteArray bytes(reinterpret_cast<const char *>(Data + 1 + cells), qsizetype(Size - 1 - cells));
    const QString text = TextOfPasteBuffer(bytes);

    std::vector<size_t> order = GroupOrder(spans);
    std::vector<TqnvCellSpan> ordered;
    for (size_t i : order)
        ordered.push_back(spans[i]);
    std::vector<int> received(ordered.size(), 0);
    PasteTableIntoCells(ordered, text, [&](size_t Index, QStringView Field) {
        Check(Index < received.size());
        Check(++received[Index] == 1);
        Check(!Field.isEmpty() && text.contains(Field));
        const QByteArray buffer = PasteBufferOf(Field);
        Check(TextOfPasteBuffer(buffer) == Field);
        // A memo's load in one step equals its lines joined, and copying it back joins the
        // lines it stores (one final CR LF ends the last one) by blanks.
        const QString stored = LoadedLinesOfBuffer(buffer);
        Check(stored == SplitLoadedLines(Field.toString()).join(QStringLiteral("\r\n")));
        QString last = stored;
        if (last.endsWith(QStringLiteral("\r\n")))
            last.chop(2);
        QByteArray blanks;
        AppendBlankJoinedLines(blanks, stored);
        Check(TextOfUtf16(blanks) == last.split(QStringLiteral("\r\n")).join(QLatin1Char(' ')));
    });

    QByteArray table;
    CopyCellsAsTable(ordered, table, [&](size_t Index, QByteArray &Out) {
        Check(Index < ordered.size());
        AppendUtf16(Out, QStringView(text).left(8));
    });
    Check(table.size() % 2 == 0);
    // The whole text read as memo lines, without any mark, keeps within its bounds as well.
    Check(LoadedLinesOfBuffer(bytes) == SplitLoadedLines(text).join(QStringLiteral("\r\n")));
    return 0;
}
