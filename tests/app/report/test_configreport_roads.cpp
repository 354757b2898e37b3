// One road to the pages: the configuration report prepared by the program's report window (its
// preview saved to a prepared report), by `tarmin-report config-report` and by `tarmin-report
// prepare` of the same template over the same rows gives the same dump line for line.
#include "app/forms/tform3.h"
#include "app/report/configreport.h"
#include "app/report/reportmodel.h"
#include "modelbuilder.h"
#include "report/engine/engine.h"
#include "report/model/datasets.h"
#include "report/model/reportinit.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/previewform.h"
#include "support/files.h"
#include "support/process.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;
using namespace tarmin::report;

namespace {

const std::array<QString, 4> kHeaders{"№ заказа: 17", "Зав.№: 42", "Клиент: X", "Объект: Y"};

// The rows the window's five data sets serve for the model, as `prepare --data` takes them.
QByteArray rowsOf(const NodeArray &nodes)
{
    ConfigReportData data;
    data.nodes = &nodes;
    data.headerTexts = kHeaders;
    data.CollectLists();
    data.SetRecordCounts();
    QJsonObject rows;
    for (TqnvUserDataSet *ds : {data.qnvUserDataSet1(), data.qnvUserDataSet2(), data.qnvUserDataSet3(),
                                data.qnvUserDataSet4(), data.qnvUserDataSet5()}) {
        QJsonArray list;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QJsonObject row;
            for (int i = 0; i < ds->Fields()->count(); ++i)
                row.insert(ds->Fields()->get(i), QJsonValue::fromVariant(ds->GetValue(ds->Fields()->get(i))));
            list.append(row);
        }
        rows.insert(ds->UserName(), list);
    }
    return QJsonDocument(rows).toJson();
}

// The report window's "Показать отчет" with the program's preview, whose pages are saved as
// the preview's Save does before the window is closed.
bool saveFromTheWindowsPreview(const NodeArray &nodes, const QString &qp3)
{
    InstallPreview();
    TForm3 form;
    form.setModel(&nodes, kHeaders);
    bool saved = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        if (!preview || form.qnvReport2().IsReportActionRunning() || form.qnvReport2().PrepareTimerActive())
            return;
        preview->Preview()->SaveToFile(qp3);
        saved = true;
        preview->close();
    });
    watcher.start(20);
    form.Button1Click();
    watcher.stop();
    UninstallPreview();
    return saved;
}

QString dumpOf(const QStringList &args, const QString &dump)
{
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), args);
    EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << "\n" << r.errText().toStdString();
    return readFileText(dump);
}

} // namespace

TEST(ReportRoads, WindowConfigReportAndPrepareGiveOneDump)
{
    InitReportObject();
    initPictureFormats();
    InstallPreparer();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto nodes = makeSequentialNodes(60, 40, 30);
    ReportModel model;
    model.nodes = *nodes;
    model.headerTexts = kHeaders;
    const QString modelFile = dir.filePath("model.json"), rowsFile = dir.filePath("rows.json");
    ASSERT_TRUE(writeFileBytes(modelFile, WriteReportModel(model)));
    ASSERT_TRUE(writeFileBytes(rowsFile, rowsOf(*nodes)));

    const QString qp3 = dir.filePath("window.qp3");
    ASSERT_TRUE(saveFromTheWindowsPreview(*nodes, qp3));
    UninstallPreparer();
    donePictureFormats();

    const QString window = dumpOf({"load", qp3, "--dump", dir.filePath("window.dump")}, dir.filePath("window.dump"));
    const QString tool = dumpOf({"config-report", "--model", modelFile, "--pdf", dir.filePath("report.pdf"), "--dump",
                                 dir.filePath("config.dump")},
                                dir.filePath("config.dump"));
    const QString prepared = dumpOf({"prepare", reportTemplatePath(), "--data", rowsFile, "--dump", dir.filePath("prepare.dump")},
                                    dir.filePath("prepare.dump"));
    ASSERT_TRUE(window.contains(R"("Зав.№: 42")")) << window.toStdString();
    EXPECT_EQ(window.toStdString(), tool.toStdString());
    EXPECT_EQ(window.toStdString(), prepared.toStdString());
}
