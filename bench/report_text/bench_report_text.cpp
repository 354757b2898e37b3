// Wrapping and measuring 1 MB of Russian text in memos 200 report pixels wide: the report's
// text layout against QTextLayout doing the same lines with the same font at the same size.
#include "report/text/drawtext.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextLayout>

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

void OurLayout(benchmark::State &state)
{
    TqnvDrawText layout;
    TextFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = kPointSize;
    layout.SetFont(font);
    layout.SetOptions(true, false, false, false, false, true, 0);
    layout.SetGaps(0, 0, 0);
    layout.SetDimensions(1, 1, 1, {0, 0, kMemoWidth, 100}, {0, 0, kMemoWidth, 100});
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

BENCHMARK(OurLayout)->Unit(benchmark::kMillisecond);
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
