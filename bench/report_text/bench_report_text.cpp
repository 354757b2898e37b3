// Wrapping and measuring 1 MB of Russian text in memos 200 report pixels wide: the report's
// text layout against QTextLayout doing the same lines with the same font at the same size.
// And one long memo of 10 KB, 120 KB and 1 MB, as one source line, with the memory its layout
// holds afterwards.
#include "report/text/drawtext.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextLayout>
#include <malloc.h>

using namespace tarmin::report;

namespace {

constexpr int kMemoWidth = 200;           // report pixels
constexpr int kLayoutWidth = kMemoWidth * 600 / 96; // the same width at 600 per inch
constexpr int kPointSize = 10;

// About 1 MB as UTF-16: memo texts of a few sentences of Russian words.
const std::vector<QString> &corpus()
{
    static const std::vector<QString> texts = [] {
        const QStringList words = QString::fromUtf8(
                                      "защита блок сигнал регистр номер адрес выключатель отключение пуск "
                                      "конфигурация подстанция электроснабжение автоматически срабатывание "
                                      "максимальной токовой направленной дистанционной и в на по для от с")
                                      .split(u' ');
        QRandomGenerator rng(7);
        std::vector<QString> out;
        qsizetype total = 0;
        while (total < 512 * 1024) {
            QString memo;
            const int length = 100 + int(rng.bounded(400));
            while (memo.size() < length) {
                memo += words[int(rng.bounded(words.size()))];
                memo += rng.bounded(12) == 0 ? QStringLiteral(". ") : QStringLiteral(" ");
            }
            total += memo.size();
            out.push_back(memo);
        }
        return out;
    }();
    return texts;
}

// A memo of the benchmark's width and font; `rich` turns tags and hyphenation on.
void setUpMemo(TqnvDrawText &layout, bool rich)
{
    TextFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = kPointSize;
    layout.SetFont(font);
    layout.SetOptions(true, rich, false, rich, false, true, 0);
    layout.SetGaps(0, 0, 0);
    layout.SetDimensions(1, 1, 1, {0, 0, kMemoWidth, 100}, {0, 0, kMemoWidth, 100});
}

void OurLayout(benchmark::State &state)
{
    TqnvDrawText layout;
    setUpMemo(layout, false);
    for (auto _ : state) {
        double height = 0;
        for (const QString &memo : corpus()) {
            layout.SetText({memo});
            height += layout.CalcHeight();
        }
        benchmark::DoNotOptimize(height);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024);
}

void QtTextLayout(benchmark::State &state)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kPointSize * 600 / 72);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    for (auto _ : state) {
        double height = 0;
        for (const QString &memo : corpus()) {
            QTextLayout layout(memo, font);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(kLayoutWidth);
                height += line.height();
            }
            layout.endLayout();
        }
        benchmark::DoNotOptimize(height);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 1024 * 1024);
}

// Arg: the memo's size in bytes of UTF-16; arg 2 = 1: tags and hyphenation on.
void LongMemo(benchmark::State &state)
{
    const qsizetype chars = qsizetype(state.range(0) / 2);
    QString text;
    text.reserve(chars + 64);
    for (const QString &memo : corpus()) {
        text += memo;
        text += u' ';
        if (text.size() >= chars)
            break;
    }
    text.truncate(chars);
    TqnvDrawText layout;
    setUpMemo(layout, state.range(1) != 0);
    size_t held = 0;
    for (auto _ : state) {
        layout.SetText({});
        const size_t before = mallinfo2().uordblks;
        layout.SetText({text});
        held = mallinfo2().uordblks - before;
        benchmark::DoNotOptimize(layout.CalcHeight());
    }
    state.counters["lines"] = double(layout.Text().size());
    state.counters["heldMB"] = double(held) / (1024 * 1024);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}

BENCHMARK(OurLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(LongMemo)
    ->Args({10 * 1024, 0})
    ->Args({120 * 1024, 0})
    ->Args({1024 * 1024, 0})
    ->Args({1024 * 1024, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(QtTextLayout)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    corpus();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
