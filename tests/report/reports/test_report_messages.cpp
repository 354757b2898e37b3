// What tarmin-report tells the author of a report, run as the author runs it: errors that name
// the object, the attribute, its value and the line; data sets a template uses without declaring
// them; warnings where the JSON and the template do not meet or a total needs a second pass (the
// pages stay what they would be); usage errors that name the argument at fault.
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace tarmin::test;

const QString kInvoice = QStringLiteral("report/reports/invoice/");

ProcessResult tool(const QStringList &args, const ProcessOptions &options = {})
{
    return runBuilt(QStringLiteral("tarmin-report"), args, options);
}

// How often a line holding text was written.
int timesWritten(const ProcessResult &run, const QString &text)
{
    int n = 0;
    for (const QString &line : run.errText().split(QLatin1Char('\n')))
        n += line.contains(text) ? 1 : 0;
    return n;
}

// The invoice of the corpus with some of its text replaced, in dir.
QString changedInvoice(const QTemporaryDir &dir, const std::vector<std::pair<QString, QString>> &changes)
{
    QString text = readFileText(dataPath(kInvoice + QStringLiteral("report.qv3")));
    for (const auto &[from, to] : changes) {
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    const QString path = dir.filePath(QStringLiteral("changed.qv3"));
    EXPECT_TRUE(writeFileBytes(path, text.toUtf8()));
    return path;
}

TEST(ReportMessages, LoadErrorsNameObjectAttributeValueAndLineOnce)
{
    QTemporaryDir dir;
    const QString templ = dataPath(QStringLiteral("report/messages/bad-values.qv3"));
    const QString data = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(writeFileBytes(data, R"({"Inv": [{"Amount": 1, "Paid": true}]})"));
    const QStringList expected{
        QStringLiteral("error: line 8: Amount (TqnvMemoView) Font.Style=\"fsBold\": 'fsBold' is not a valid integer value; Font.Style "
                       "takes a number, the sum of the members' bits: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8"),
        QStringLiteral("error: line 10: Paid (TqnvMemoView) HAlign=\"haMiddle\": Invalid property value; HAlign takes one of haLeft, "
                       "haRight, haCenter, haBlock (or its number from 0)"),
        QStringLiteral("error: line 11: Cannot find class TqnvNoSuchView"),
    };

    const ProcessResult prepared = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"),
                                         dir.filePath(QStringLiteral("out.dump"))});
    EXPECT_EQ(prepared.code, 1);
    for (const QString &line : expected)
        EXPECT_EQ(timesWritten(prepared, line), 1) << line.toStdString() << "\nin:\n" << prepared.errText().toStdString();

    // roundtrip saves what it could read and says, by its status, that something was lost.
    const ProcessResult copied = tool({QStringLiteral("roundtrip"), templ, dir.filePath(QStringLiteral("again.qv3"))});
    EXPECT_EQ(copied.code, 1);
    for (const QString &line : expected)
        EXPECT_EQ(timesWritten(copied, line), 1) << line.toStdString() << "\nin:\n" << copied.errText().toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("again.qv3"))));
    EXPECT_EQ(tool({QStringLiteral("roundtrip"), dataPath(kInvoice + QStringLiteral("report.qv3")), dir.filePath(QStringLiteral("good.qv3"))}).code, 0);
}

TEST(ReportMessages, UndeclaredDataSetsAreNamedBeforePreparing)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(writeFileBytes(data, R"({"Inv": [{"Customer": "Acme"}]})"));
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    const ProcessResult run = tool({QStringLiteral("prepare"), dataPath(QStringLiteral("report/messages/undeclared.qv3")),
                                    QStringLiteral("--data"), data, QStringLiteral("--dump"), dump});
    EXPECT_EQ(run.code, 1);
    const QString err = run.errText();
    EXPECT_TRUE(err.contains(QStringLiteral(
        "error: line 7: Rows (TqnvMasterData) DataSet=\"Invoices\": the template declares no data set Invoices; declare it on the "
        "data page, e.g. <TqnvUserDataSet Name=\"Invoices\" UserName=\"Invoices\" Fields.Text=\"...\"/>, and list it in <Datasets> "
        "as <item DataSet=\"Invoices\" DataSetName=\"Invoices\"/>")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral(
        "error: line 8: Customer (TqnvMemoView) [Inv.\"Customer\"]: the data set Inv is not listed in <Datasets>, so its fields "
        "cannot be read; add <item DataSet=\"Inv\" DataSetName=\"Inv\"/> to <Datasets>")))
        << err.toStdString();
    // A quoted text that looks like a field is text; the engine's own error is not reached.
    EXPECT_FALSE(err.contains(QStringLiteral("data set x"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Identifier expected"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dump));
}

// Each warning is written once and the pages stay as the corpus wrote them down (or as they were
// without the warning).
TEST(ReportMessages, WarningsLeaveThePagesAsTheyAre)
{
    QTemporaryDir dir;
    const QString expected = readFileText(dataPath(kInvoice + QStringLiteral("expected.dump")));
    const QByteArray rows = readFileBytes(dataPath(kInvoice + QStringLiteral("data.json")));
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> templateChanges;
        QByteArray data;
        QStringList warnings;
        bool samePages;
    };
    const QByteArray extraList = QByteArray(rows).replace("{\"Inv\": [", "{\"Extra\": [], \"Inv\": [");
    const Case cases[] = {
        {"a list that meets no data set", {}, extraList,
         {QStringLiteral("warning: data.json: the list \"Extra\" names no data set of the template (its data sets: Inv)")}, true},
        {"a list whose name differs in case", {}, QByteArray(rows).replace("{\"Inv\":", "{\"inv\":"),
         {QStringLiteral("warning: data.json: the list \"inv\" names no data set of the template; did you mean \"Inv\"? (lists meet "
                         "data sets by their UserName, letter case included)"),
          QStringLiteral("warning: data.json: no list \"Inv\": the data set Inv gets no rows")},
         false},
        {"a field that no row has",
         {{QStringLiteral("Text=\"[Inv.&quot;Amount&quot;]\""), QStringLiteral("Text=\"[Inv.&quot;Amout&quot;]\"")}}, rows,
         {QStringLiteral("warning: data.json: no row of \"Inv\" has the field \"Amout\" (its fields: Amount, Customer, Date, Paid); "
                         "Inv.\"Amout\" reads as empty, 0 in numbers")},
         false},
        {"the total of pages in one pass",
         {{QStringLiteral(" EngineOptions.DoublePass=\"True\""), QString()}},
         rows,
         {QStringLiteral("warning: PageNumber (TqnvMemoView) [TotalPages]: the report runs one pass, in which TotalPages is 0; set "
                         "EngineOptions.DoublePass=\"True\" on <TqnvReport> for the number of pages")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString templ = c.templateChanges.empty() ? dataPath(kInvoice + QStringLiteral("report.qv3")) : changedInvoice(dir, c.templateChanges);
        const QString data = dir.filePath(QStringLiteral("data.json"));
        ASSERT_TRUE(writeFileBytes(data, c.data));
        const QString dump = dir.filePath(QStringLiteral("out.dump"));
        const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"), dump});
        EXPECT_EQ(run.code, 0) << run.errText().toStdString();
        for (const QString &w : c.warnings)
            EXPECT_EQ(timesWritten(run, w), 1) << w.toStdString() << "\nin:\n" << run.errText().toStdString();
        EXPECT_EQ(timesWritten(run, QStringLiteral("warning:")), int(c.warnings.size())) << run.errText().toStdString();
        if (c.samePages) {
            EXPECT_EQ(readFileText(dump).toStdString(), expected.toStdString());
        }
    }
}

TEST(ReportMessages, UsageErrorsNameTheArgument)
{
    const QString templ = dataPath(kInvoice + QStringLiteral("report.qv3"));
    const QString data = dataPath(kInvoice + QStringLiteral("data.json"));
    struct Case {
        QStringList args;
        const char *problem;
    };
    const Case cases[] = {
        {{QStringLiteral("prepare"), QStringLiteral("--data"), data, QStringLiteral("--dump"), QStringLiteral("x")},
         "tarmin-report prepare: the TEMPLATE to prepare is missing"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("--dump"), QStringLiteral("x")}, "tarmin-report prepare: --data JSON is missing"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("--data"), data}, "tarmin-report prepare: no output named: give --dump, --qp3 or --pdf"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump")}, "tarmin-report prepare: --dump needs a value"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--pfd"), QStringLiteral("x")},
         "tarmin-report prepare: unknown option --pfd"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("second.qv3"), QStringLiteral("--data"), data},
         "tarmin-report prepare: one argument too many: second.qv3"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--pdf"), QStringLiteral("x"),
          QStringLiteral("--thumbnails"), QStringLiteral("small")},
         "tarmin-report prepare: --thumbnails takes none, original, prepare, save or preview, not 'small'"},
        {{QStringLiteral("roundtrip"), templ}, "tarmin-report roundtrip: the file OUT is missing"},
        {{QStringLiteral("config-report"), QStringLiteral("--model"), data}, "tarmin-report config-report: --pdf OUT is missing"},
        {{QStringLiteral("config-report"), QStringLiteral("--pdf"), QStringLiteral("x")},
         "tarmin-report config-report: name the block model: --model JSON or --export XML"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const ProcessResult run = tool(c.args);
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.errText().startsWith(QString::fromUtf8(c.problem))) << run.errText().toStdString();
        EXPECT_TRUE(run.errText().contains(QStringLiteral("\nusage: tarmin-report ")));
    }
}

// Another output is enough: the dump is not required.
// A question in a memo's expression, asked for every row, where no one can answer it: the rows
// answered beforehand take their answers, the first that is not ends the run there, its error is
// written once, and no output is written.
TEST(ReportMessages, AQuestionNoOneCanAnswerEndsTheRun)
{
    QTemporaryDir dir;
    const QString templ = changedInvoice(dir, {{QStringLiteral("Text=\"[Inv.&quot;Amount&quot;]\""),
                                                QStringLiteral("Text=\"[MessageDlg('Paid ' + &lt;Inv.&quot;Customer&quot;&gt;, "
                                                               "mtConfirmation, [mbYes, mbNo], 0)]\"")}});
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    ProcessOptions answered;
    answered.environment = QProcessEnvironment::systemEnvironment();
    answered.environment.insert(QStringLiteral("TARMIN_TEST_ANSWERS"), QStringLiteral("No, yes"));
    const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), dataPath(kInvoice + QStringLiteral("data.json")),
                                    QStringLiteral("--dump"), dump},
                                   answered);
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(QFile::exists(dump));
    EXPECT_EQ(timesWritten(run, QStringLiteral("message: Confirm: Paid Acme Ltd")), 3) << run.errText().toStdString();
    EXPECT_EQ(timesWritten(run, QStringLiteral("cannot ask the user: MessageDlg \"Paid Acme Ltd\" needs a display")), 1)
        << run.errText().toStdString();
    EXPECT_TRUE(run.errText().contains(QStringLiteral("nothing was written"))) << run.errText().toStdString();

    answered.environment.insert(QStringLiteral("TARMIN_TEST_ANSWERS"), QStringLiteral("No, perhaps"));
    const ProcessResult bad = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), dataPath(kInvoice + QStringLiteral("data.json")),
                                    QStringLiteral("--dump"), dump},
                                   answered);
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.errText().trimmed(), QStringLiteral("TARMIN_TEST_ANSWERS: \"perhaps\" is no answer; give Ok, Cancel, Yes or No"));
}

TEST(ReportMessages, PrepareWritesAPdfAlone)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    const ProcessResult run = tool({QStringLiteral("prepare"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--data"),
                                    dataPath(kInvoice + QStringLiteral("data.json")), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    const ProcessResult text = runProcess(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.outText().contains(QStringLiteral("Invoices, June 2024"))) << text.outText().toStdString();
    EXPECT_TRUE(text.outText().contains(QStringLiteral("Page 2 of 2"))) << text.outText().toStdString();
}

TEST(ReportMessages, ConfigReportWithoutItsTemplateFails)
{
    QTemporaryDir besideProgram;
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("TARMIN_PROGRAM_DIR"), besideProgram.path());
    const QString pdf = besideProgram.filePath(QStringLiteral("report.pdf"));
    const ProcessResult run = tool({QStringLiteral("config-report"), QStringLiteral("--model"), dataPath(QStringLiteral("report/config/basic.json")),
                                    QStringLiteral("--pdf"), pdf},
                                   options);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.errText().contains(QStringLiteral("error: no template ") + besideProgram.path() + QStringLiteral("/MBrep.qv3")))
        << run.errText().toStdString();
    EXPECT_FALSE(QFile::exists(pdf));
}

// The window system's warning of a missing runtime folder is not the report's to print.
TEST(ReportMessages, NoRuntimeFolderWarning)
{
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QTemporaryDir dir;
    const ProcessResult run = tool({QStringLiteral("prepare"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--data"),
                                    dataPath(kInvoice + QStringLiteral("data.json")), QStringLiteral("--dump"), dir.filePath(QStringLiteral("out.dump"))},
                                   options);
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.errText().toStdString(), "");
}

} // namespace
