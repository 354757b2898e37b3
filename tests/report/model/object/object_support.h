#pragma once
// Helpers of the report object tests: the process-wide init, a recording user interface,
// templates written to a temporary folder, and small band and memo classes for the trees that
// aggregates scan.
#include "common/exception.h"
#include "report/model/reflect.h"
#include "report/model/registry.h"
#include "report/model/aggregates.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/model/reportui.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"

#include "support/files.h"
#include "support/saved.h"
#include "support/testband.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tarmin::test {

using namespace tarmin::report;

// An object with a text, as memo views have.
class TTestMemo : public TqnvComponent {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info = makeClassInfo<TTestMemo, TqnvComponent>("TTestMemo", nullptr);
        return info;
    }
    bool HasMemoText() const override { return true; }
    QString GetMemoText() const override { return FText; }
    void SetMemoText(const QString &Value) override { FText = Value; }

private:
    QString FText;
};

inline void initReportObject()
{
    InitReportObject();
    RegisterClass(TTestBand::staticClassInfo());
    RegisterClass(TTestMemo::staticClassInfo());
}

// Records what the report asks of the user.
class RecordingUi : public ReportUi {
public:
    RecordingUi() { SetReportUi(this); }
    ~RecordingUi() override { SetReportUi(nullptr); }
    void ShowErrors(const QString &Message) override { shown << Message; }
    bool AskPassword(QString &Entered) override
    {
        ++asked;
        Entered = password;
        return !password.isNull();
    }
    int AskInheritanceConflict() override { return conflictAnswer; }
    void ProgressStart(const QString &) override {}
    void Progress(int) override {}
    void ProgressStop() override {}

    QStringList shown;
    QString password;
    int asked = 0;
    int conflictAnswer = 0;
};

inline void loadReport(TqnvReport &r, const QByteArray &bytes)
{
    QBuffer buf;
    buf.setData(bytes);
    buf.open(QIODevice::ReadOnly);
    r.LoadFromStream(buf);
}

inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    EXPECT_TRUE(writeFileBytes(path, bytes)) << path.toStdString();
    return path;
}

// A report template around the given body.
inline QByteArray reportXml(const QByteArray &attrs, const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqnvReport" + attrs + ">" + body + "</TqnvReport>";
}

// A silent report's user data set of that name and fields, in its DataSets list.
inline TqnvUserDataSet *addUserDataSet(TqnvReport &report, const char *name, const QString &fields)
{
    report.EngineOptions()->NewSilentMode = simSilent;
    auto *ds = new TqnvUserDataSet;
    ds->create(&report);
    ds->setName(name);
    ds->Fields()->setText(fields);
    report.DataSets()->Add(ds);
    return ds;
}

// A report page "Page1" holding one memo "Memo1" with the text.
inline TqnvMemoView *addPageWithMemo(TqnvReport &report, const QString &text)
{
    auto *page = new TqnvReportPage;
    page->create(&report);
    page->SetName("Page1");
    auto *memo = new TqnvMemoView;
    memo->create(page);
    memo->SetName("Memo1");
    memo->SetText(text);
    return memo;
}

class ReportObjectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { initReportObject(); }
};

} // namespace tarmin::test
