// Rows whose keys all differ are as many fields as rows: tarmin-report prepare looks them over
// in work that grows with their count, not with its square, and Ctrl+C stops the command once
// it has read them. Half a million such rows took hours when every key was looked for among
// the ones met before.
#include "support/files.h"
#include "support/process.h"
#include "ctrlc.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin::test;

namespace {

constexpr int kRows = 500000;

// A data set of its own that no band prints, beside a title: the rows are read and looked
// over, and the report stays one page.
const char kTemplate[] = R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvPage Name="Data">
    <TqnvUserDataSet Name="Wide" UserName="Wide"/>
  </TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvReportTitle Name="Title" Height="20" Left="0" Top="0" Width="718.1107">
      <TqnvMemoView Name="Heading" Left="0" Top="0" Width="300" Height="20" Text="Wide rows"/>
    </TqnvReportTitle>
  </TqnvReportPage>
  <Datasets>
    <item DataSet="Wide" DataSetName="Wide"/>
  </Datasets>
</TqnvReport>
)";

class WideRows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(writeFileBytes(s_dir->filePath("wide.qv3"), kTemplate));
        QByteArray rows = "{\"Wide\": [";
        for (int i = 0; i < kRows; ++i)
            rows += (i ? ",{\"f" : "{\"f") + QByteArray::number(i) + "\":" + QByteArray::number(i) + "}";
        rows += "]}";
        ASSERT_TRUE(writeFileBytes(s_dir->filePath("rows.json"), rows));
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static QString path(const char *name) { return s_dir->filePath(QLatin1String(name)); }
    static QTemporaryDir *s_dir;
};

QTemporaryDir *WideRows::s_dir = nullptr;

// The bytes a running process has read through system calls so far; -1 when it cannot be told.
qint64 bytesReadBy(qint64 pid)
{
    QFile io(QStringLiteral("/proc/%1/io").arg(pid));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n'))
        if (line.startsWith("rchar: "))
            return line.mid(7).toLongLong();
    return -1;
}

TEST_F(WideRows, AreLookedOverInLinearWork)
{
    const ProcessResult r = runBuilt("tarmin-report", {"prepare", path("wide.qv3"), "--data", path("rows.json"), "--dump", path("wide.dump")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_TRUE(readFileText(path("wide.dump")).contains(QStringLiteral("\"Wide rows\"")));
}

TEST_F(WideRows, CtrlCStopsTheCommandOnceTheyAreRead)
{
    const qint64 rowBytes = QFile(path("rows.json")).size();
    const QString dump = path("stopped.dump");
    QProcess tool;
    tool.start(builtProgram("tarmin-report"), {"prepare", path("wide.qv3"), "--data", path("rows.json"), "--dump", dump});
    ASSERT_TRUE(tool.waitForStarted());
    // The tool reads the rows file within its first seconds.
    tarmin::test::interruptWhen(tool, [&] { return bytesReadBy(tool.processId()) >= rowBytes; }, dump);
}

} // namespace
