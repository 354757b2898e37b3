#pragma once
// The fixture report of the preview tests: the configuration-report shaped template with 60
// signal rows, prepared once into three pages; "Выход15" is on page 3 only.
#include "report/engine/previewpages.h"
#include "report/engine/engine.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "support/testenv.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <memory>

namespace tarmin::report::test {

inline QJsonObject fixtureRows()
{
    QFile json(tarmin::test::dataPath("report/prepare/e1.json"));
    if (!json.open(QIODevice::ReadOnly))
        return {};
    QJsonObject rows = QJsonDocument::fromJson(json.readAll()).object();
    QJsonArray fos;
    for (int i = 0; i < 60; ++i)
        fos.append(QJsonObject{{"Name", QStringLiteral("ФОС%1").arg(i + 1)}, {"Reg", "0592"}});
    rows["Fos"] = fos;
    return rows;
}

// A report loaded from the fixture template with the fixture rows; Prepare fills Pages.
struct FixtureReport {
    TqnvReport report;
    std::shared_ptr<TqnvPreviewPages> pages = std::make_shared<TqnvPreviewPages>();

    bool Load()
    {
        report.EngineOptions()->NewSilentMode = simSilent;
        if (!report.LoadFromFile(tarmin::test::dataPath("report/prepare/e1.qv3")))
            return false;
        FillUserDataSets(report, fixtureRows());
        return report.PrepareScript();
    }
    bool Prepare() { return Load() && PrepareReport(report, *pages); }
};

// A suite whose tests prepare reports: the report classes and the preparer are installed once.
class PreparingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InstallPreparer();
    }
    static void TearDownTestSuite() { UninstallPreparer(); }
};

// The detail-links fixture, loaded and prepared into the report's own pages.
inline void prepareDetailsReport(TqnvReport &report)
{
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(tarmin::test::dataPath("report/preview/details.qv3")));
    ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().join(QLatin1Char(10)).toStdString();
}

// The drill-down fixture, prepared into the report's own pages: two groups of 30 rows, both
// closed. The template stays as prepared, so that its rows serve every preparation again.
inline void prepareDrillReport(TqnvReport &report)
{
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(tarmin::test::dataPath("report/preview/drill.qv3")));
    report.EngineOptions()->DestroyForms = false;
    QJsonArray rows;
    for (int i = 0; i < 60; ++i)
        rows.append(QJsonObject{{"G", i < 30 ? 1 : 2}, {"N", i + 1}});
    FillUserDataSets(report, QJsonObject{{"rows", rows}});
    ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().join(QLatin1Char(10)).toStdString();
}

} // namespace tarmin::report::test
