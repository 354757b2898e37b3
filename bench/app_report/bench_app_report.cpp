// The configuration report of a 600-signal installation (200 of each kind) written as PDF,
// against QTextDocument::print of the same rows as an HTML table; and the time from
// "Показать отчет" until the preview shows its first page.
#include "app/forms/reportsession.h"
#include "app/forms/tform3.h"
#include "app/report/configreport.h"
#include "report/engine/previewpages.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/previewform.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <chrono>

using namespace tarmin;

namespace {

// Order numbers are stored in a uint8_t, so 200 per kind keeps 0..199 distinct; more than 256
// would wrap round and repeat.
constexpr int kPerKind = 200;

// 400 inputs eight to a block, then 200 outputs twenty to a block, and the control unit.
std::unique_ptr<NodeArray> bigModel()
{
    auto nodes = std::make_unique<NodeArray>();
    for (int i = 0; i < 2 * kPerKind; ++i) {
        // With eight inputs to a block, i = 399 lands in node 49, slot 7, at address 50. The
        // signals of one block rewrite the same address and name.
        sNode &n = (*nodes)[size_t(i / kInputSlots)];
        n.canAddress = uint8_t(i / kInputSlots + 1);
        n.name = QStringLiteral("Блок %1").arg(n.canAddress);
        sSignal &s = n.inputs[size_t(i % kInputSlots)];
        // Order numbers restart with each kind: i = 199 is kind 2, number 199, and i = 200 is kind
        // 3, number 0.
        s.recordKind = i < kPerKind ? 2 : 3;
        s.orderNumber = uint8_t(i % kPerKind);
        s.name = QStringLiteral("Сигнал входа %1").arg(i + 1);
    }
    // 400 / 8 = 50, so outputs begin at node 50 (address 51) and the last one, i = 199, sits in
    // node 59, slot 19. The division has to come out even, or the first outputs would share a node
    // with the last inputs.
    const int firstOut = 2 * kPerKind / kInputSlots;
    for (int i = 0; i < kPerKind; ++i) {
        sNode &n = (*nodes)[size_t(firstOut + i / kOutputSlots)];
        n.canAddress = uint8_t(firstOut + i / kOutputSlots + 1);
        n.name = QStringLiteral("Блок %1").arg(n.canAddress);
        sOutSignal &s = n.outputs[size_t(i % kOutputSlots)];
        s.recordKind = 4;
        s.orderNumber = uint8_t(i);
        s.name = QStringLiteral("Выход %1").arg(i + 1);
    }
    (*nodes)[kControlUnitIndex].canAddress = 127;
    (*nodes)[kControlUnitIndex].name = QStringLiteral("Control Unit");
    bindSignals(*nodes);
    return nodes;
}

const std::array<QString, 4> kHeaders{"№ заказа: 17", "Зав.№: 42", "Клиент: X", "Объект: Y"};

void ConfigReportPdf(benchmark::State &state)
{
    // Built once outside the timed loop. The reports get a bare pointer to it, so it has to
    // outlive them.
    const auto nodes = bigModel();
    QTemporaryDir dir;
    int pageCount = 0;
    for (auto _ : state) {
        // A new report in each iteration keeps its construction and Prepare() inside the measured
        // time, along with the PDF writing.
        ConfigReport report;
        report.data.nodes = nodes.get();
        report.data.headerTexts = kHeaders;
        if (!report.Prepare()) {
            state.SkipWithError("the report was not prepared");
            return;
        }
        QString error;
        if (!WritePreparedPagesPdf(report.Pages(), dir.filePath("report.pdf"), error)) {
            state.SkipWithError("the PDF was not written");
            return;
        }
        pageCount = report.Pages().Count();
    }
    state.counters["pages"] = pageCount;
}

// The same rows, made by the same lists, as one HTML table printed by the toolkit.
void TextDocumentPeer(benchmark::State &state)
{
    const auto nodes = bigModel();
    ConfigReportData data;
    data.nodes = nodes.get();
    // The lists are collected before the loop, so the timed part is building the HTML, laying it
    // out and printing it.
    data.CollectLists();
    data.SetRecordCounts();
    QTemporaryDir dir;
    for (auto _ : state) {
        QString html = QStringLiteral("<h2 align=center>РАСПРЕДЕЛЕНИЕ СИГНАЛОВ УСТРОЙСТВА</h2>"
                                      "<table border=1 cellspacing=0 width=100%>");
        // The three signal sets share one loop because their columns come from GetFieldList; the
        // fourth set is written below from two named fields.
        for (report::TqnvUserDataSet *ds : {data.qnvUserDataSet1(), data.qnvUserDataSet2(), data.qnvUserDataSet3()}) {
            QStringList fields;
            ds->GetFieldList(fields);
            // The data sets are reused by every iteration, so each pass must go back to the first
            // row.
            for (ds->First(); !ds->Eof(); ds->Next()) {
                html += QStringLiteral("<tr>");
                for (const QString &f : fields)
                    html += QStringLiteral("<td>") + ds->GetValue(f).toString().toHtmlEscaped() + QStringLiteral("</td>");
                html += QStringLiteral("</tr>");
            }
        }
        html += QStringLiteral("</table><table border=1 cellspacing=0 width=100%>");
        for (data.qnvUserDataSet4()->First(); !data.qnvUserDataSet4()->Eof(); data.qnvUserDataSet4()->Next())
            html += QStringLiteral("<tr><td>%1</td><td>%2</td></tr>")
                        .arg(data.qnvUserDataSet4()->GetValue("UnitName").toString().toHtmlEscaped(),
                             data.qnvUserDataSet4()->GetValue("NID").toString());
        html += QStringLiteral("</table>");
        QTextDocument doc;
        doc.setHtml(html);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath("peer.pdf"));
        printer.setPageSize(QPageSize(QPageSize::A4));
        doc.print(&printer);
    }
}

// From the click until the preview window holds a prepared first page, the 50 ms the report
// waits before it prepares included.
void FirstPageShown(benchmark::State &state)
{
    const auto nodes = bigModel();
    for (auto _ : state) {
        TForm3 form;
        form.setModel(nodes.get(), kHeaders);
        QElapsedTimer clock;
        // Negative means the first page has not been seen yet; the watcher tests this to take the
        // time once.
        double seconds = -1;
        QTimer watcher;
        // Button1Click is expected to return only after the preview closes, so this handler must
        // be connected and ticking before the click. Ticks that find no preview do nothing.
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto *preview = qobject_cast<report::TqnvPreviewForm *>(QApplication::activeModalWidget());
            if (!preview)
                return;
            if (seconds < 0 && preview->Preview()->PageCount() > 0) {
                // Pending events, painting among them, are handled before the clock is read.
                QApplication::processEvents();
                seconds = clock.nsecsElapsed() / 1e9;
            }
            // The preview is closed only once the time is taken and the report is idle; until then
            // later ticks try again. This wait is not part of the reported time.
            if (seconds >= 0 && !form.qnvReport2().IsReportActionRunning() && !form.qnvReport2().PrepareTimerActive())
                preview->close();
        });
        watcher.start(1);
        clock.start();
        form.Button1Click();
        // Only the span from the click to the first page is reported, leaving out form
        // construction and closing.
        state.SetIterationTime(seconds);
    }
}

} // namespace

BENCHMARK(ConfigReportPdf)->Unit(benchmark::kMillisecond);
BENCHMARK(TextDocumentPeer)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstPageShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Created after the application object and before the benchmarks run, and kept until main
    // returns.
    const ReportEngineSession reports;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
