// tarmin-report config-report end to end: the PDF's words, read back by poppler, hold row for
// row what report_rows.py computes from the same model.
#include "app/report/reportmodel.h"
#include "modelbuilder.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// The checker lies beside this test.
QString checkerPath() { return dataPath(QStringLiteral("../app/report/report_rows.py")); }

// Runs config-report on the model source, then the checker on the model it wrote out.
void expectReport(const QStringList &source, int pages)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("report.pdf"), model = dir.filePath("model.json");
    const ProcessResult made = runBuilt("tarmin-report", QStringList{"config-report"} << source << "--pdf" << pdf
                                                                                      << "--model-out" << model);
    ASSERT_EQ(made.code, 0) << made.errText().toStdString();
    EXPECT_EQ(made.outText().trimmed(), QStringLiteral("%1 page(s)").arg(pages));
    const ProcessResult checked = runProcess("python3", {checkerPath(), model, pdf, QString::number(pages)});
    EXPECT_EQ(checked.code, 0) << checked.outText().toStdString() << checked.errText().toStdString();
}

// The model written as JSON, with header texts of its own, through config-report.
void expectModelReport(ReportModel model, int pages)
{
    QTemporaryDir dir;
    model.headerTexts = {"№ заказа: 1", "Зав.№: 2", "Клиент: 3", "Объект: 4"};
    QFile file(dir.filePath("model.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteReportModel(model));
    file.close();
    expectReport({"--model", file.fileName()}, pages);
}

} // namespace

TEST(ReportPdf, FixtureModel) { expectReport({"--model", dataPath("report/config/basic.json")}, 1); }

TEST(ReportPdf, DesignSystemExportThroughTheImporter)
{
    expectReport({"--export", dataPath("import/worked_example.xml")}, 1);
}

// The 60/40/30 model whose band tops the template test computes: four pages.
TEST(ReportPdf, RowsAcrossPageBreaks)
{
    ReportModel model;
    model.nodes = *makeSequentialNodes(60, 40, 30);
    expectModelReport(model, 4);
}

// Names that wrap keep every word on paper, in their cells, the row that no longer fits page 1
// moved whole to page 2.
TEST(ReportPdf, LongNamesKeepEveryWord)
{
    ReportModel model;
    model.nodes = *makeSequentialNodes(45, 0, 0);
    model.nodes[5].name = QStringLiteral("Блок дискретных входов комплектного распределительного устройства");
    model.nodes[5].inputs[0].name = QStringLiteral("Дуговая защита ячейки номер один секции шин 6 кВ с контролем тока");
    model.nodes[2].name = QStringLiteral("Блок дискретных входов");
    expectModelReport(model, 2);
}

TEST(ReportPdf, BadModelsAreRefused)
{
    QTemporaryDir dir;
    const struct {
        const char *json;
        const char *message;
    } cases[] = {
        {"[]", "not a JSON object"},
        {R"({"nodes": [{"canAddress": 1, "inputs": [{"slot": 8, "kind": 2}]}]})", "\"slot\" must be a whole number from 0 to 7"},
        {R"({"nodes": [{"canAddress": 0}]})", "\"record\" is missing"},
        {R"({"nodes": [{"canAddress": 300}]})", "\"canAddress\" must be a whole number from 0 to 255"},
        {R"({"nodes": [{"record": 127, "canAddress": 1}]})", "\"record\" must be a whole number from 0 to 126"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        QFile file(dir.filePath("bad.json"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.json);
        file.close();
        const ProcessResult r =
            runBuilt("tarmin-report", {"config-report", "--model", file.fileName(), "--pdf", dir.filePath("x.pdf")});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << r.errText().toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("x.pdf")));
    }
    EXPECT_EQ(runBuilt("tarmin-report", {"config-report", "--pdf", dir.filePath("x.pdf")}).code, 2);
}

// A PDF that cannot be written says why and leaves nothing behind (a full disk, with an old
// file kept, is in the full-disk tests of the report tool).
TEST(ReportPdf, FailedWriteSaysWhy)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("missing/report.pdf");
    const ProcessResult r =
        runBuilt("tarmin-report", {"config-report", "--model", dataPath("report/config/basic.json"), "--pdf", pdf});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errText().contains("cannot write " + pdf + ": No such file or directory")) << r.errText().toStdString();
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// Without a display the tool still writes files; the commands that open windows refuse clearly.
TEST(ReportPdf, WithoutADisplay)
{
    QTemporaryDir dir;
    ProcessOptions bare;
    bare.environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        bare.environment.remove(QString::fromLatin1(name));
    const QString pdf = dir.filePath("report.pdf");
    const ProcessResult made = runBuilt(
        "tarmin-report", {"config-report", "--model", dataPath("report/config/basic.json"), "--pdf", pdf}, bare);
    EXPECT_EQ(made.code, 0) << made.errText().toStdString();
    EXPECT_TRUE(QFileInfo(pdf).size() > 0);

    const QString list = dataPath("report/reports/list-header-footer/");
    const ProcessResult shown =
        runBuilt("tarmin-report", {"preview", list + "report.qv3", "--data", list + "data.json"}, bare);
    EXPECT_EQ(shown.code, 2);
    EXPECT_TRUE(shown.errText().contains("preview needs a display")) << shown.errText().toStdString();
    const ProcessResult dialog = runBuilt("tarmin-report", {"print", "any.qp3", "--pdf", pdf, "--dialog"}, bare);
    EXPECT_EQ(dialog.code, 2);
    EXPECT_TRUE(dialog.errText().contains("print --dialog needs a display")) << dialog.errText().toStdString();
}
