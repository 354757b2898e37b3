// Group copy of many selected memos and group paste of a large table, each against the plain
// string work of the same cells (QStringList::join and QString::split) as the floor.
#include "report/ui/clipboard/clipboardeditors.h"
#include "report/ui/clipboard/grouptext.h"
#include "report/model/memoview.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

using namespace tarmin::report;

namespace {

constexpr int kColumns = 10;

// Owns all that a group operation needs. The selection and the parameters hold plain pointers into
// the other members, so a Sheet has to stay where it was built and outlive each call made with its
// params.
struct Sheet {
    explicit Sheet(int Count)
    {
        registry.Register(QStringLiteral("TqnvMemoView"), {kMemoCopyPasteEditorClass});
        list = registry.CreateEditorsInstances(evPreview, nullptr);
        for (int i = 0; i < Count; ++i) {
            auto memo = std::make_unique<TqnvMemoView>();
            // Cells are laid out row by row: cell 23 goes to column 3 of row 2, at (240, 36).
            memo->SetBounds((i % kColumns) * 80.0, (i / kColumns) * 18.0, 80, 18);
            memo->SetText(QStringLiteral("cell %1").arg(i));
            selection.Add(memo.get());
            cells << memo->Text();
            // Moving the unique_ptr does not move the memo itself, so the pointer already given to
            // the selection stays valid, also when the vector grows.
            memos.push_back(std::move(memo));
        }
        params.EditorsList = list.get();
        params.SelectionList = &selection;
    }
    TqnvComponentEditorsClasses registry;
    std::unique_ptr<TqnvComponentEditorsList> list;
    std::vector<std::unique_ptr<TqnvMemoView>> memos;
    TqnvSelectedObjectsList selection;
    TqnvInteractiveEventsParams params;
    QStringList cells;
};

// The table text of Count cells, kColumns to a row, as the clipboard would hold it.
QString Table(const QStringList &Cells)
{
    // A last row may be shorter: 25 cells give rows of 10, 10 and 5. Separators stand only between
    // items, so the text has no trailing line break.
    QStringList rows;
    for (qsizetype i = 0; i < Cells.size(); i += kColumns)
        rows << Cells.mid(i, kColumns).join(QLatin1Char('\t'));
    return rows.join(QStringLiteral("\r\n"));
}

void BM_GroupCopy(benchmark::State &state)
{
    // The sheet is built before the timed loop. The first memo only serves to find the manager;
    // the whole selection reaches the copy through sheet.params.
    Sheet sheet(int(state.range(0)));
    TqnvComponent *first = sheet.memos.front().get();
    TqnvComponentEditorsManager *manager = FindComponentEditors(sheet.list.get(), first);
    for (auto _ : state)
        manager->CopyContent(first, sheet.params, nullptr, cptDefault);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_GroupCopy)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_JoinFloor(benchmark::State &state)
{
    Sheet sheet(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Table(sheet.cells));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_JoinFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// About 1 MB of text: 100,000 cells of five characters.
void BM_GroupPaste(benchmark::State &state)
{
    const int count = int(state.range(0));
    Sheet sheet(count);
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << QStringLiteral("v%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
    // The clipboard is filled once, outside the timing, so each pass pastes the same text over the
    // same memos.
    SetClipboardText(Table(values));
    TqnvComponent *first = sheet.memos.front().get();
    TqnvComponentEditorsManager *manager = FindComponentEditors(sheet.list.get(), first);
    for (auto _ : state)
        manager->PasteContent(first, sheet.params, nullptr, cptDefault);
    state.SetComplexityN(count);
    // QString holds two bytes a character. For 100,000 cells that is 500,000 characters of values,
    // 90,000 tabs and 9,999 two-character breaks: 609,998 characters or 1,219,996 bytes.
    state.counters["bytes"] = double(Table(values).size() * 2);
}
BENCHMARK(BM_GroupPaste)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_SplitFloor(benchmark::State &state)
{
    const int count = int(state.range(0));
    QStringList values;
    for (int i = 0; i < count; ++i)
        values << QStringLiteral("v%1").arg(i % 10000, 4, 10, QLatin1Char('0'));
    const QString text = Table(values);
    for (auto _ : state) {
        const QStringList rows = text.split(QStringLiteral("\r\n"));
        // The sum of the cell counts depends on each split, which keeps the compiler from dropping
        // the work.
        qsizetype n = 0;
        for (const QString &row : rows)
            n += row.split(QLatin1Char('\t')).size();
        benchmark::DoNotOptimize(n);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_SplitFloor)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char **argv)
{
    // Qt's clipboard belongs to the GUI application object, so that object must exist before a
    // paste case fills it.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
