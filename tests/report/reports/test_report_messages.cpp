// What tarmin-report tells the author of a report, run as the author runs it: errors that name
// the object, the attribute, its value and the line; data sets a template uses without declaring
// them; warnings where the JSON and the template do not meet or a total needs a second pass (the
// pages stay what they would be); usage errors that name the argument at fault.
#include "support/files.h"
#include "support/golden.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using namespace tarmin::test;

// Relative to the test data folder and ending in a slash, so that report.qv3, data.json or
// expected.dump can be appended directly. Most tests here start from this report.
const QString kInvoice = QStringLiteral("report/reports/invoice/");

// Runs the built program as a process of its own and hands back its exit code, standard output and
// error stream. The tests below see the tool through these and the files it leaves. In them 0
// means success, also with warnings, 1 a failure over the template, the data or the work itself,
// and 2 arguments or settings that are refused.
ProcessResult tool(const QStringList &args, const ProcessOptions &options = {})
{
    return runBuilt(QStringLiteral("tarmin-report"), args, options);
}

// How often a line holding text was written.
int timesWritten(const ProcessResult &run, const QString &text)
{
    // Counts lines, not occurrences: a line that holds the text twice counts once, and a text that
    // itself contains a line break is never found. Comparing the count with 1 catches a message
    // that is missing as well as one that is repeated.
    int n = 0;
    for (const QString &line : run.errText().split(QLatin1Char('\n')))
        n += line.contains(text) ? 1 : 0;
    return n;
}

// A report of the corpus with some of its text replaced, in dir.
QString changedReport(const QTemporaryDir &dir, const QString &report, const std::vector<std::pair<QString, QString>> &changes)
{
    QString text = readFileText(dataPath(report + QStringLiteral("report.qv3")));
    for (const auto &[from, to] : changes) {
        // Without this check a corpus template that had been edited would pass through unchanged,
        // and the test would go on to judge a mistake that is not there. The pairs are applied in
        // order, each to the text the earlier ones left, and replace changes each occurrence of
        // from, so from should be long enough to be found in one place.
        EXPECT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
    }
    // The name is fixed, so a second call with the same folder overwrites the first template. Run
    // the tool on one changed report before making the next.
    const QString path = dir.filePath(QStringLiteral("changed.qv3"));
    EXPECT_TRUE(writeFileBytes(path, text.toUtf8()));
    return path;
}

QString changedInvoice(const QTemporaryDir &dir, const std::vector<std::pair<QString, QString>> &changes)
{
    return changedReport(dir, kInvoice, changes);
}

// Takes lines by their start, so the closing lines such as "prepare: ..." and plain failures such
// as "cannot read ..." are not among them. The order of the stream is kept, and comparing the
// whole list therefore checks number and order too.
QStringList errorLines(const ProcessResult &run)
{
    QStringList lines;
    for (const QString &line : run.errText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("error:")))
            lines << line;
    return lines;
}

TEST(ReportMessages, LoadErrorsNameObjectAttributeValueAndLineOnce)
{
    QTemporaryDir dir;
    const QString templ = dataPath(QStringLiteral("report/messages/bad-values.qv3"));
    const QString data = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(writeFileBytes(data, R"({"Inv": [{"Amount": 1, "Paid": true}]})"));
    // The first two messages name an object, because the object exists and one of its values is
    // bad. The third has a line and a class and no name, since no object of that class could be
    // made. The list is used for both commands below, which have to report the same load in the
    // same words.
    const QStringList expected{
        QStringLiteral("error: line 8: Amount (TqnvMemoView) Font.Style=\"fsBold\": 'fsBold' is not a valid integer value; Font.Style "
                       "takes a number, the sum of the members' bits: fsBold 1, fsItalic 2, fsUnderline 4, fsStrikeOut 8"),
        QStringLiteral("error: line 10: Paid (TqnvMemoView) HAlign=\"haMiddle\": Invalid property value; HAlign takes one of haLeft, "
                       "haRight, haCenter, haBlock (or its number from 0)"),
        QStringLiteral("error: line 11: Cannot find class TqnvNoSuchView"),
    };

    // The data is a valid row, so the exit code of 1 comes from the template. Each expected line
    // is counted on its own, and other output is allowed beside them.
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
    // The file is written although the status is 1, so a script that calls roundtrip has to look
    // at the status and not at whether the file exists. The unharmed invoice on the next line is
    // the control: it must give 0.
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
    // "Identifier expected" is what compiling the expression would say. Its absence, with the
    // missing dump, shows that the check stops the run before the expressions are worked out.
    EXPECT_FALSE(err.contains(QStringLiteral("Identifier expected"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(dump));
}

// A data set the template names without declaring it, or whose fields it reads without listing
// it in <Datasets>, stops the run before anything is written, whichever object names it; the
// closing line says which of the two it was.
TEST(ReportMessages, ADataSetNamedButNotDeclaredStopsTheRun)
{
    QTemporaryDir dir;
    // The two closing lines stand for two different repairs, declaring a data set or listing it.
    // The last case has both mistakes and expects a third wording that joins them, so a change to
    // one of these texts has to be made there as well.
    const QString declares = QStringLiteral("prepare: the template names data sets it does not declare; nothing was prepared");
    const QString lists = QStringLiteral("prepare: the template reads fields of data sets that its <Datasets> does not list; nothing was "
                                         "prepared");
    // The error is matched as a part of the stream, so it may be the start of a longer message, as
    // in the second case. The closing is compared as a whole line.
    const struct {
        const char *what;
        std::vector<std::pair<QString, QString>> changes;
        QString error, closing;
    } cases[] = {
        {"a data band's data set",
         {{QStringLiteral("DataSet=\"Inv\">"), QStringLiteral("DataSet=\"Ship\">")}},
         QStringLiteral("error: line 18: Rows (TqnvMasterData) DataSet=\"Ship\": the template declares no data set Ship; declare it on "
                        "the data page, e.g. <TqnvUserDataSet Name=\"Ship\" UserName=\"Ship\" Fields.Text=\"...\"/>, and list it in "
                        "<Datasets> as <item DataSet=\"Ship\" DataSetName=\"Ship\"/>"),
         declares},
        {"a data set whose declaration was deleted, whose rows the program gives it by name",
         {{QStringLiteral("    <TqnvUserDataSet Name=\"Inv\" UserName=\"Inv\" Fields.Text=\"Customer&#13;&#10;Date&#13;&#10;Amount&#13;&#10;Paid\"/>\n"),
           QString()}},
         QStringLiteral("error: line 17: Rows (TqnvMasterData) DataSet=\"Inv\": the template declares no data set Inv"),
         declares},
        {"a data set left out of <Datasets>",
         {{QStringLiteral("<item DataSet=\"Inv\" DataSetName=\"Inv\"/>"), QString()}},
         QStringLiteral("error: line 16: Customer (TqnvMemoView) [Inv.\"Customer\"]: the data set Inv is not listed in <Datasets>, so "
                        "its fields cannot be read; add <item DataSet=\"Inv\" DataSetName=\"Inv\"/> to <Datasets>"),
         lists},
        {"both",
         {{QStringLiteral("<item DataSet=\"Inv\" DataSetName=\"Inv\"/>"), QString()},
          {QStringLiteral("Text=\"Invoices, June 2024\""), QStringLiteral("Text=\"[Shp.&quot;Name&quot;]\"")}},
         QStringLiteral("error: line 8: TitleText (TqnvMemoView) [Shp.\"Name\"]: the template declares no data set Shp"),
         QStringLiteral("prepare: the template names data sets it does not declare, and reads fields of data sets that its <Datasets> "
                        "does not list; nothing was prepared")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString pdf = dir.filePath(QStringLiteral("out.pdf"));
        // The cases share one output name. Removing the file first keeps a PDF left by one case
        // from being blamed on the next.
        QFile::remove(pdf);
        const ProcessResult run = tool({QStringLiteral("prepare"), changedInvoice(dir, c.changes), QStringLiteral("--data"),
                                        dataPath(kInvoice + QStringLiteral("data.json")), QStringLiteral("--pdf"), pdf});
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.errText().contains(c.error)) << run.errText().toStdString();
        // The trailing line break is trimmed before splitting, since otherwise the last element
        // would be an empty string instead of the closing line.
        EXPECT_EQ(run.errText().trimmed().split(QLatin1Char('\n')).last(), c.closing) << run.errText().toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

// An output that names a file the run reads, or the file of another output, is refused before
// anything is prepared, whatever name leads to the file: the inputs stay as they were and
// nothing is written.
TEST(ReportMessages, OutputsNeverReplaceTheRunsInputs)
{
    QTemporaryDir dir;
    const QString inherited = QStringLiteral("report/reports/inherited-template/");
    // The files are copied because the cases name them as outputs: should a refusal fail, the copy
    // in the temporary folder is overwritten and the corpus stays whole. The inherited template is
    // used because it reads a second template, its parent, which has to be protected as well.
    for (const char *name : {"report.qv3", "parent.qv3", "data.json"})
        ASSERT_TRUE(QFile::copy(dataPath(inherited + QLatin1String(name)), dir.filePath(QLatin1String(name))));
    const QString templ = dir.filePath(QStringLiteral("report.qv3")), parent = dir.filePath(QStringLiteral("parent.qv3")),
                  data = dir.filePath(QStringLiteral("data.json")), other = dir.filePath(QStringLiteral("other.qv3"));
    ASSERT_TRUE(QFile::copy(dataPath(kInvoice + QStringLiteral("report.qv3")), other));
    const QString symbolic = dir.filePath(QStringLiteral("symbolic.json")), hard = dir.filePath(QStringLiteral("hard.json"));
    // The two links test different things. A symbolic link can be resolved to the path it points
    // to, but a hard link is a second name of equal standing for the same file, which resolving
    // paths does not reveal; the files themselves must be compared. The C function link returns 0
    // on success.
    ASSERT_TRUE(QFile::link(data, symbolic));
    ASSERT_EQ(::link(QFile::encodeName(data).constData(), QFile::encodeName(hard).constData()), 0);
    const QString fresh = dir.filePath(QStringLiteral("out.dump"));
    // This names the same place as fresh through an extra "/./". The file does not exist yet, so
    // the two outputs cannot be matched by looking at a file on disk; the names have to be brought
    // to one form first.
    const QString otherSpelling = dir.path() + QStringLiteral("/./out.dump");
    // The arguments of a case are added to a common command that reads the template and the data.
    // In the problem texts %1 is the output as it was typed and, where there is a %2, the second
    // name involved, so the message has to repeat the author's own spelling and not a resolved
    // path.
    const struct {
        const char *what;
        QStringList args;
        QString problem;
    } cases[] = {
        {"the dump over the template", {QStringLiteral("--dump"), templ},
         QStringLiteral("--dump %1 would replace the template %1, which the run reads: name another file for --dump").arg(templ)},
        {"a PDF over the data, through a symbolic link", {QStringLiteral("--pdf"), symbolic},
         QStringLiteral("--pdf %1 would replace the data of --data %2, which the run reads").arg(symbolic, data)},
        {"a prepared report over the data, through a hard link", {QStringLiteral("--qp3"), hard},
         QStringLiteral("--qp3 %1 would replace the data of --data %2").arg(hard, data)},
        {"an output over a template appended", {QStringLiteral("--append"), other, QStringLiteral("--pdf"), other},
         QStringLiteral("--pdf %1 would replace the template of --append %1").arg(other)},
        {"the dump over the parent template", {QStringLiteral("--dump"), parent},
         QStringLiteral("--dump %1 would replace the parent template %1").arg(parent)},
        {"two outputs of one file, by two names", {QStringLiteral("--dump"), fresh, QStringLiteral("--pdf"), otherSpelling},
         QStringLiteral("--dump %1 and --pdf %2 name one file, which would hold only the output written last: give each output a file "
                        "of its own")
             .arg(fresh, otherSpelling)},
    };
    // Read before the loop, so that after each case the four inputs can be compared byte for byte
    // with what they held at the start. Comparing after the links have been made also covers a
    // write that went through one of them.
    const QByteArray templBytes = readFileBytes(templ), parentBytes = readFileBytes(parent), dataBytes = readFileBytes(data),
                     otherBytes = readFileBytes(other);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult run = tool(QStringList{QStringLiteral("prepare"), templ, QStringLiteral("--data"), data} + c.args);
        // The code is 2, as for the usage errors, because the fault lies in the arguments and not
        // in the template or the data.
        EXPECT_EQ(run.code, 2);
        EXPECT_TRUE(run.errText().startsWith(QStringLiteral("tarmin-report prepare: ") + c.problem)) << run.errText().toStdString();
        EXPECT_EQ(readFileBytes(templ), templBytes);
        EXPECT_EQ(readFileBytes(parent), parentBytes);
        EXPECT_EQ(readFileBytes(data), dataBytes);
        EXPECT_EQ(readFileBytes(other), otherBytes);
        EXPECT_FALSE(QFile::exists(fresh));
    }
    // Outputs of their own are written, the dump beside a PDF in one folder.
    const ProcessResult written = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"), fresh,
                                        QStringLiteral("--pdf"), dir.filePath(QStringLiteral("out.pdf"))});
    // The control for the cases above: the same template, data and dump name are accepted once the
    // PDF is a file of its own, so the refusals come from the clash of names.
    EXPECT_EQ(written.code, 0) << written.errText().toStdString();
    EXPECT_TRUE(QFile::exists(fresh));
}

// Each warning is written once and the pages stay as the corpus wrote them down (or as they were
// without the warning).
TEST(ReportMessages, WarningsLeaveThePagesAsTheyAre)
{
    QTemporaryDir dir;
    // The pages the corpus holds for the unchanged invoice and its own data. They serve the case
    // whose pages must not change; the others alter rows or template and have no stored pages to
    // be compared with.
    const QString expected = readFileText(dataPath(kInvoice + QStringLiteral("expected.dump")));
    const QByteArray rows = readFileBytes(dataPath(kInvoice + QStringLiteral("data.json")));
    // samePages is true where the extra input cannot touch the pages, as with an additional empty
    // list. False means the pages are not compared, not that they must differ.
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> templateChanges;
        QByteArray data;
        QStringList warnings;
        bool samePages;
    };
    // QByteArray::replace changes the array it is called on, so a copy is made first; rows is
    // const and is used again by later cases.
    const QByteArray extraList = QByteArray(rows).replace("{\"Inv\": [", "{\"Extra\": [], \"Inv\": [");
    QByteArray manyKeys;
    // Builds one row with the keys k01 to k25, padded to two digits so that sorting by name is
    // also sorting by number. Put before the invoice's rows, it gives 4 + 25 = 29 field names, of
    // which the warning lists 20: Amount, Customer, Date, Paid and k01 to k16, "and 9 more".
    for (int i = 1; i <= 25; ++i)
        manyKeys += (manyKeys.isEmpty() ? "{" : ", ") + QStringLiteral("\"k%1\": 1").arg(i, 2, 10, QLatin1Char('0')).toUtf8();
    manyKeys += "}";
    // Lists beyond the first twenty that name no data set are counted.
    QByteArray manyLists = "{\"Inv\": []";
    QStringList manyListWarnings;
    // Twenty-five lists are made that match no data set. The first twenty each get a warning of
    // their own, and the remaining 25 - 20 = 5 are covered by the single line added after the
    // loop, so 21 warnings are expected in all.
    for (int i = 1; i <= 25; ++i) {
        const QString name = QStringLiteral("Extra%1").arg(i, 2, 10, QLatin1Char('0'));
        manyLists += ", \"" + name.toUtf8() + "\": []";
        if (i <= 20)
            manyListWarnings << QStringLiteral("warning: data.json: the list \"%1\" names no data set of the template (its data sets: Inv)")
                                    .arg(name);
    }
    manyLists += "}";
    manyListWarnings << QStringLiteral("warning: data.json: 5 lists more name no data set of the template");
    // The misspelt names show when a suggestion is made: "Amout" is close to Amount and gets one,
    // "Total" is close to none of the fields and gets the plain list. A list that differs in case
    // gives two warnings, one for the list that found no data set and one for the data set that
    // found no list.
    const Case cases[] = {
        {"a list that meets no data set", {}, extraList,
         {QStringLiteral("warning: data.json: the list \"Extra\" names no data set of the template (its data sets: Inv)")}, true},
        {"many lists that meet no data set", {}, manyLists, manyListWarnings, false},
        {"a list whose name differs in case", {}, QByteArray(rows).replace("{\"Inv\":", "{\"inv\":"),
         {QStringLiteral("warning: data.json: the list \"inv\" names no data set of the template; did you mean \"Inv\"? (lists meet "
                         "data sets by their UserName, letter case included)"),
          QStringLiteral("warning: data.json: no list \"Inv\": the data set Inv gets no rows")},
         false},
        {"a field that no row has",
         {{QStringLiteral("Text=\"[Inv.&quot;Amount&quot;]\""), QStringLiteral("Text=\"[Inv.&quot;Amout&quot;]\"")}}, rows,
         {QStringLiteral("warning: line 20: Amount (TqnvMemoView): Inv.\"Amout\": no row of \"Inv\" in data.json has the field "
                         "\"Amout\"; did you mean \"Amount\"? (its fields: Amount, Customer, Date, Paid); it reads as empty, 0 in numbers")},
         false},
        {"a field far from every field",
         {{QStringLiteral("Text=\"[Inv.&quot;Amount&quot;]\""), QStringLiteral("Text=\"[Inv.&quot;Total&quot;]\"")}}, rows,
         {QStringLiteral("warning: line 20: Amount (TqnvMemoView): Inv.\"Total\": no row of \"Inv\" in data.json has the field "
                         "\"Total\" (its fields: Amount, Customer, Date, Paid); it reads as empty, 0 in numbers")},
         false},
        {"a field of rows whose keys all differ, whose names are too many to list",
         {{QStringLiteral("Text=\"[Inv.&quot;Amount&quot;]\""), QStringLiteral("Text=\"[Inv.&quot;Total&quot;]\"")}},
         QByteArray(rows).replace("{\"Inv\": [", "{\"Inv\": [" + manyKeys + ", "),
         {QStringLiteral("warning: line 20: Amount (TqnvMemoView): Inv.\"Total\": no row of \"Inv\" in data.json has the field "
                         "\"Total\" (its fields: Amount, Customer, Date, Paid, k01, k02, k03, k04, k05, k06, k07, k08, k09, k10, k11, "
                         "k12, k13, k14, k15, k16 and 9 more); it reads as empty, 0 in numbers")},
         false},
        {"a picture's file that is nowhere",
         {{QStringLiteral("<TqnvMemoView Name=\"TitleText\""),
           QStringLiteral("<TqnvPictureView Name=\"Logo\" Left=\"0\" Top=\"0\" Width=\"1\" Height=\"1\" FileLink=\"no-logo.png\"/><TqnvMemoView "
                          "Name=\"TitleText\"")}},
         rows,
         {QStringLiteral("warning: line 8: Logo (TqnvPictureView) FileLink=\"no-logo.png\": no such file, neither from the folder the "
                         "command runs in nor beside the template; the picture prints empty")},
         false},
        {"the total of pages in one pass",
         {{QStringLiteral(" EngineOptions.DoublePass=\"True\""), QString()}},
         rows,
         {QStringLiteral("warning: line 32: PageNumber (TqnvMemoView) [TotalPages]: the report runs one pass, in which TotalPages is 0; set "
                         "EngineOptions.DoublePass=\"True\" on <TqnvReport> for the number of pages")},
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString templ = c.templateChanges.empty() ? dataPath(kInvoice + QStringLiteral("report.qv3")) : changedInvoice(dir, c.templateChanges);
        // The file has to be called data.json, because the warnings give the data file by its bare
        // name although the tool is handed the full path.
        const QString data = dir.filePath(QStringLiteral("data.json"));
        ASSERT_TRUE(writeFileBytes(data, c.data));
        const QString dump = dir.filePath(QStringLiteral("out.dump"));
        const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"), dump});
        EXPECT_EQ(run.code, 0) << run.errText().toStdString();
        for (const QString &w : c.warnings)
            EXPECT_EQ(timesWritten(run, w), 1) << w.toStdString() << "\nin:\n" << run.errText().toStdString();
        // Counts the lines holding "warning:" against the number expected. Together with the
        // single checks above it shows that no further warning was written, which those checks
        // alone would let pass.
        EXPECT_EQ(timesWritten(run, QStringLiteral("warning:")), int(c.warnings.size())) << run.errText().toStdString();
        if (c.samePages) {
            // Both texts are turned into std::string so that googletest can show where two dumps
            // differ in readable form.
            EXPECT_EQ(readFileText(dump).toStdString(), expected.toStdString());
        }
    }
}

// The lines of the error stream that are messages of the template ("error:", "warning:").
QStringList messagesOf(const ProcessResult &run)
{
    // Where errorLines leaves the warnings out, this keeps both kinds in the order they were
    // written. Comparing the result with a list of one message shows that the mistake set off no
    // second message of either kind.
    QStringList lines;
    for (const QString &line : run.errText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("error:")) || line.startsWith(QLatin1String("warning:")))
            lines << line;
    return lines;
}

// A mistake an author makes in the invoice of the guide gives one message, with the template's
// line and what to do; an error fails the run, a warning does not.
TEST(ReportMessages, MistakesInATemplateGiveOneMessageWithTheLine)
{
    QTemporaryDir dir;
    const QString data = dataPath(kInvoice + QStringLiteral("data.json"));
    const QString memo24 = QStringLiteral("<TqnvMemoView Name=\"CustomerTotalText\" Left=\"0\" Top=\"0\" Width=\"100\" Height=\"20\" Frame.Typ=\"4\" Text=\"Total\"/>");
    // The code says whether the mistake is fatal: 0 goes with a message that begins "warning:" and
    // 1 with one that begins "error:".
    struct Case {
        const char *what;
        std::vector<std::pair<QString, QString>> changes;
        QString message;
        int code;
    };
    // The rows mark the border between the two levels. What can be skipped or read as it stands,
    // such as an unknown attribute, a stray '&' or a missing closing quote, is a warning; a value
    // of the wrong type, a broken tag or attributes that are lost make an error.
    const Case cases[] = {
        {"a misspelt attribute",
         {{QStringLiteral("Text=\"Total\""), QStringLiteral("Txt=\"Total\"")}},
         QStringLiteral("warning: line 24: CustomerTotalText (TqnvMemoView) Txt=\"Total\": TqnvMemoView has no attribute Txt; did you mean "
                        "Text? (the attribute is skipped)"),
         0},
        {"a misspelt attribute of an owned object",
         {{QStringLiteral("Frame.Typ=\"4\" Text=\"Total\""), QStringLiteral("Frame.Typ=\"4\" Fill.Backcolour=\"255\" Text=\"Total\"")}},
         QStringLiteral("warning: line 24: CustomerTotalText (TqnvMemoView) Fill.Backcolour=\"255\": TqnvBrushFill has no attribute "
                        "Backcolour; did you mean Fill.BackColor? (the attribute is skipped)"),
         0},
        {"a deleted data-set declaration",
         {{QStringLiteral("    <TqnvUserDataSet Name=\"Inv\" UserName=\"Inv\" Fields.Text=\"Customer&#13;&#10;Date&#13;&#10;Amount&#13;&#10;Paid\"/>\n"),
           QString()}},
         QStringLiteral("error: line 17: Rows (TqnvMasterData) DataSet=\"Inv\": the template declares no data set Inv; declare it on the data "
                        "page, e.g. <TqnvUserDataSet Name=\"Inv\" UserName=\"Inv\" Fields.Text=\"...\"/>, and list it in <Datasets> as <item "
                        "DataSet=\"Inv\" DataSetName=\"Inv\"/>"),
         1},
        {"a paper named where its number goes",
         {{QStringLiteral("PaperSize=\"11\""), QStringLiteral("PaperSize=\"A4\"")}},
         QStringLiteral("error: line 6: Page1 (TqnvReportPage) PaperSize=\"A4\": 'A4' is not a valid integer value; PaperSize takes a paper "
                        "number (9 is A4, 1 Letter, 256 a size of PaperWidth by PaperHeight): A4 is 9"),
         1},
        {"a colour named where its number goes",
         {{QStringLiteral("Font.Style=\"1\" Text=\"Grand total\""), QStringLiteral("Font.Color=\"clRed\" Text=\"Grand total\"")}},
         QStringLiteral("error: line 28: GrandTotalText (TqnvMemoView) Font.Color=\"clRed\": 'clRed' is not a valid integer value; Font.Color "
                        "takes a colour as the integer $00BBGGRR in decimal (blue, green and red bytes: 255 is red, 65280 green, 16711680 "
                        "blue; 536870911 is none): clRed is 255"),
         1},
        {"an unclosed tag",
         {{memo24, memo24.chopped(2)}},
         QStringLiteral("error: line 24: Invalid file format: the tag <TqnvMemoView> that begins here has no '>': a '<' comes before it "
                        "(on line 25)"),
         1},
        {"a value without its closing quote",
         {{QStringLiteral("Text=\"Total\"/>"), QStringLiteral("Text=\"Total/>")}},
         QStringLiteral("warning: line 24: CustomerTotalText (TqnvMemoView): the value of Text has no closing quote; it is read up to the "
                        "end of the tag"),
         0},
        {"a quote too many",
         {{QStringLiteral("Frame.Typ=\"4\" Text=\"Total\""), QStringLiteral("Frame.Typ=\"4\" Text=\"Total\"\"")}},
         QStringLiteral("error: line 24: CustomerTotalText (TqnvMemoView): \"\"\" stands where an attribute (name=\"value\") should; is a "
                        "quote missing or one too many before it? The attributes from there on are not read as written"),
         1},
        {"a name without a value",
         {{QStringLiteral("Text=\"Total\"/>"), QStringLiteral("Text=\"Total\" Bold/>")}},
         QStringLiteral("error: line 24: CustomerTotalText (TqnvMemoView): \"Bold\" stands where an attribute (name=\"value\") should; is a "
                        "quote missing or one too many before it? The attributes from there on are not read as written"),
         1},
        {"an ampersand that starts no reference",
         {{QStringLiteral("Text=\"Grand total\""), QStringLiteral("Text=\"Grand & total\"")}},
         QStringLiteral("warning: line 28: GrandTotalText (TqnvMemoView) Text=\"Grand & total\": an '&' starts no reference and is read as "
                        "it stands (write &amp; for the character itself)"),
         0},
        {"a character reference that names no character",
         {{QStringLiteral("Text=\"Grand total\""), QStringLiteral("Text=\"Grand &#xZZ; total\"")}},
         QStringLiteral("warning: line 28: GrandTotalText (TqnvMemoView) Text=\"Grand &#xZZ; total\": &#xZZ; names no character (a "
                        "reference is &#N; in decimal or &#xN; in hexadecimal, up to 1114111) and is read as it stands"),
         0},
        {"a band's height with a unit",
         {{QStringLiteral("Name=\"Rows\" Height=\"20\""), QStringLiteral("Name=\"Rows\" Height=\"20px\"")}},
         QStringLiteral("error: line 18: Rows (TqnvMasterData) Height=\"20px\": '20px' is not a valid floating point value; Height takes a "
                        "number in the template's units (96 to the inch, '.' before a fraction), such as 20 or 20.5"),
         1},
        {"text between tags",
         {{memo24, memo24 + QStringLiteral("Total:")}},
         QStringLiteral("warning: line 24: the text \"Total:\" between tags is not read: the values of an element are its attributes (a "
                        "text object's text is its Text attribute)"),
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each round overwrites the changed template of the round before, which is fine because
        // the tool has finished with it by then. The dump is overwritten likewise and never looked
        // at.
        const QString templ = changedInvoice(dir, c.changes);
        const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"),
                                        dir.filePath(QStringLiteral("out.dump"))});
        // The whole list is compared, so a mistake that is reported and then leads to a later
        // complaint about the same place fails here.
        EXPECT_EQ(messagesOf(run), QStringList{c.message}) << run.errText().toStdString();
        EXPECT_EQ(run.code, c.code) << run.errText().toStdString();
    }
}

// A reference that names nothing is listed once with every line that names it, and a save
// keeps it as written, so that the template is whole again once the declaration is back.
TEST(ReportMessages, ReferencesThatNameNothingAreKeptBySaving)
{
    QTemporaryDir dir;
    const QString templ = changedInvoice(
        dir, {{QStringLiteral("    <TqnvUserDataSet Name=\"Inv\" UserName=\"Inv\" Fields.Text=\"Customer&#13;&#10;Date&#13;&#10;Amount&#13;&#10;Paid\"/>\n"),
               QString()}});
    const QString saved = dir.filePath(QStringLiteral("saved.qv3"));
    const ProcessResult run = tool({QStringLiteral("roundtrip"), templ, saved});
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(messagesOf(run),
              QStringList{QStringLiteral(
                  "error: line 17: Rows (TqnvMasterData) DataSet=\"Inv\": the template declares no data set Inv; declare it on the data "
                  "page, e.g. <TqnvUserDataSet Name=\"Inv\" UserName=\"Inv\" Fields.Text=\"...\"/>, and list it in <Datasets> as <item "
                  "DataSet=\"Inv\" DataSetName=\"Inv\"/> (named on line 35 too)")})
        << run.errText().toStdString();
    // The saved file is read back to see that the lost reference survived. The band came in with
    // DataSet="Inv" and goes out with DataSetName="Inv", so the test looks for the second form;
    // the entry in <Datasets> keeps both attributes.
    const QString text = readFileText(saved);
    // A data band writes its data set by name.
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("<TqnvMasterData Name=\"Rows\"[^>]* DataSetName=\"Inv\""))))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<item DataSet=\"Inv\" DataSetName=\"Inv\"/>"))) << text.toStdString();
}

// A reference that names an object of another class is listed as one that names nothing is,
// and a save keeps it as written; so does a text keep a character reference that names no
// character, and the rest of the text with it.
TEST(ReportMessages, WhatTheLoadCannotTakeIsKeptBySaving)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.qv3"));
    const ProcessResult references =
        tool({QStringLiteral("roundtrip"), dataPath(QStringLiteral("report/reports/references-to-objects-of-another-class/report.qv3")), saved});
    EXPECT_EQ(references.code, 1);
    // One error for each of the three references looked for below. They are counted here and not
    // quoted, and the saved text then shows that each was written back.
    EXPECT_EQ(errorLines(references).size(), 3) << references.errText().toStdString();
    QString text = readFileText(saved);
    // The part [^>]* keeps a match inside one tag, so an attribute of a later element cannot
    // satisfy the check. Other attributes may stand between the name and the reference.
    for (const char *kept : {"<TqnvReportTitle Name=\"Title\"[^>]* Child=\"Summary\"", "<TqnvMemoView Name=\"Heading\"[^>]* FlowTo=\"Title\"",
                             "<TqnvMasterData Name=\"Again\"[^>]* DataSetName=\"Heading\""})
        EXPECT_TRUE(text.contains(QRegularExpression(QLatin1String(kept)))) << kept << "\n" << text.toStdString();

    // 1114111, or 0x10FFFF, is the last Unicode code point, so 1114112 is the first number that
    // names no character.
    const QString templ = changedInvoice(dir, {{QStringLiteral("Text=\"Grand total\""), QStringLiteral("Text=\"Grand &#1114112; total\"")}});
    const ProcessResult reference = tool({QStringLiteral("roundtrip"), templ, saved});
    // The unreadable character reference is a warning and no error, so the status is 0 here, while
    // the three lost references above gave 1.
    EXPECT_EQ(reference.code, 0) << reference.errText().toStdString();
    text = readFileText(saved);
    // The ampersand is written as &#38; so that the next load reads the text "&#1114112;" again.
    // Writing it bare would turn it back into a reference. The saved file is the same path as
    // above, now overwritten by the second run.
    EXPECT_TRUE(text.contains(QStringLiteral("Text=\"Grand &#38;#1114112; total\""))) << text.toStdString();
}

// The custom memo and line classes are read as any registered class; a child band that leads
// back to itself is listed like every other load error, with its line and object.
TEST(ReportMessages, ModelErrorsNameTheirLinesToo)
{
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("bands.qv3"));
    ASSERT_TRUE(writeFileBytes(templ, R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TqnvReportTitle Name="Title" Height="40" Left="0" Top="20" Width="700" Child="ChildA">
      <TqnvCustomMemoView Name="Plain" Left="0" Top="0" Width="300" Height="20" Text="custom memo"/>
      <TqnvCustomLineView Name="Rule" Left="0" Top="25" Width="300" Height="0"/>
    </TqnvReportTitle>
    <TqnvChild Name="ChildA" Height="20" Left="0" Top="80" Width="700" Child="ChildB"/>
    <TqnvChild Name="ChildB" Height="20" Left="0" Top="120" Width="700" Child="ChildA"/>
  </TqnvReportPage>
</TqnvReport>
)"));
    const QString data = dir.filePath(QStringLiteral("data.json"));
    ASSERT_TRUE(writeFileBytes(data, "{}"));
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"), dump});
    // The load error sets the status to 1 and still lets the run go on, so the dump read below
    // exists. That differs from an undeclared data set, which stops the run before a file is
    // written.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(messagesOf(run),
              QStringList{QStringLiteral("error: line 9: ChildB (TqnvChild) Child=\"ChildA\": Circular child reference is not allowed")})
        << run.errText().toStdString();
    const QString pages = readFileText(dump);
    // The dump gives class, position, size and text, so this line shows that the custom memo was
    // created under its own class and printed with its values, not skipped as an unknown class
    // would be.
    EXPECT_TRUE(pages.contains(QStringLiteral("p1 1 Plain TqnvCustomMemoView l=0.0000 t=0.0000 w=300.0000 h=20.0000 \"custom memo\"")))
        << pages.toStdString();
    EXPECT_TRUE(pages.contains(QStringLiteral("p1 1 Rule TqnvCustomLineView"))) << pages.toStdString();
}

TEST(ReportMessages, UsageErrorsNameTheArgument)
{
    const QString templ = dataPath(kInvoice + QStringLiteral("report.qv3"));
    const QString data = dataPath(kInvoice + QStringLiteral("data.json"));
    // The arguments leave out the program's name. The problem is the start of the message and not
    // always the whole of it.
    struct Case {
        QStringList args;
        std::string problem;
    };
    // A prepared report from the test data, so that in the print cases the fault is left to the
    // options.
    const QString qp3 = dataPath(QStringLiteral("report/engine/hand.qp3"));
    // Each row has one fault, and the text expected names the option or file at fault in the words
    // the user typed: a value out of range, a value missing after its option, an unknown option, a
    // superfluous file, a missing input or a missing output. Where a choice is limited, as for
    // --copies or --thumbnails, the message also lists what is allowed.
    const Case cases[] = {
        {{QStringLiteral("print"), qp3, QStringLiteral("--pdf"), QStringLiteral("x.pdf"), QStringLiteral("--pages"), QStringLiteral("x-y")},
         "tarmin-report print: --pages takes page numbers and ranges separated by commas, such as 1,3,5-12 (5- runs to the last "
         "page), not 'x-y'"},
        {{QStringLiteral("print"), qp3, QStringLiteral("--pdf"), QStringLiteral("x.pdf"), QStringLiteral("--copies"), QStringLiteral("0")},
         "tarmin-report print: --copies takes a number of copies from 1 to 1000, not '0'"},
        {{QStringLiteral("print"), qp3}, "tarmin-report print: name one output: --pdf OUT or --printer QUEUE"},
        {{QStringLiteral("prepare"), QStringLiteral("--data"), data, QStringLiteral("--dump"), QStringLiteral("x")},
         "tarmin-report prepare: the TEMPLATE to prepare is missing"},
        {{QStringLiteral("prepare"), templ, QStringLiteral("--dump"), QStringLiteral("x")},
         "tarmin-report prepare: --data JSON is missing: " + templ.toStdString() + " has the data sets Inv"},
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
        // The problem has to come first in the error stream, and the usage text follows on a line
        // of its own, so the reader meets the reason before the long help.
        EXPECT_TRUE(run.errText().startsWith(QString::fromStdString(c.problem))) << run.errText().toStdString();
        EXPECT_TRUE(run.errText().contains(QStringLiteral("\nusage: tarmin-report ")));
    }
}

// What goes wrong while a report is prepared names the template's line and the object, and
// says what to change: an expression with a field written as in a text, two bands at one Top, a
// total over a value that is no number, a statement of the script that fails to compile or to
// run. Each is written once.
TEST(ReportMessages, PreparationErrorsNameTheLineAndTheObject)
{
    QTemporaryDir dir;
    const QString invoiceData = dataPath(kInvoice + QStringLiteral("data.json"));
    const QString script = QStringLiteral("report/reports/script-pascal/");
    const QString scriptData = dataPath(script + QStringLiteral("data.json"));
    const QString notANumber = dir.filePath(QStringLiteral("n-a.json"));
    // One amount in the data becomes the text "n/a". The replacement itself is not checked here,
    // but if the number were no longer found there would be no error to report and the comparison
    // of the lists would fail.
    ASSERT_TRUE(writeFileBytes(notANumber, readFileBytes(invoiceData).replace("\"Amount\": 310,", "\"Amount\": \"n/a\",")));
    struct Case {
        const char *what;
        QString report;
        std::vector<std::pair<QString, QString>> changes;
        QString data;
        QStringList errors;
    };
    const Case cases[] = {
        {"a field in a calculation without its brackets",
         kInvoice,
         {{QStringLiteral("Text=\"[Inv.&quot;Date&quot;]\""), QStringLiteral("Text=\"[Inv.&quot;Date&quot; + 'x']\"")}},
         invoiceData,
         {QStringLiteral("error: line 19: Date (TqnvMemoView): Error in expression 'Inv.\"Date\" + 'x'': Identifier expected; inside a "
                         "calculation write a field between angle brackets: <Inv.\"Date\">")}},
        {"two bands at one Top",
         kInvoice,
         {{QStringLiteral("Name=\"AllRows\" Height=\"20\" Left=\"0\" Top=\"240\""), QStringLiteral("Name=\"AllRows\" Height=\"20\" Left=\"0\" Top=\"200\"")}},
         invoiceData,
         {QStringLiteral("error: line 27: AllRows (TqnvFooter): Incorrect band position: AllRows; CustomerFoot stands at the same Top, "
                         "and the engine takes the bands in the order of their Top: give each band a Top of its own")}},
        {"a total over a text that is no number",
         kInvoice,
         {},
         notANumber,
         {QStringLiteral("error: line 25: CustomerTotal (TqnvMemoView): SUM(<Inv.\"Amount\">,Rows): the value \"n/a\" of "
                         "<Inv.\"Amount\"> in row 2 of Inv is no number and was left out of the sum; the field must hold numbers (a "
                         "number, or a text such as \"162.59\")"),
          QStringLiteral("error: line 29: GrandTotal (TqnvMemoView): SUM(<Inv.\"Amount\">,Rows): the value \"n/a\" of "
                         "<Inv.\"Amount\"> in row 2 of Inv is no number and was left out of the sum; the field must hold numbers (a "
                         "number, or a text such as \"162.59\")")}},
        {"a script that does not compile",
         script,
         {{QStringLiteral("Square.Text :="), QStringLiteral("Square.Txt :=")}},
         scriptData,
         {QStringLiteral("error: line 2: Script error at 3:13 in SquareBeforePrint: Undeclared identifier: 'Txt'")}},
        {"a script statement that fails while it runs",
         script,
         {{QStringLiteral("Square.Text := "), QStringLiteral("Square.Text := IntToStr(StrToInt('x')) + ")}},
         scriptData,
         {QStringLiteral("error: line 2: Script error at 3:3 in SquareBeforePrint, run for Square (line 8): \"x\" is an invalid integer")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ProcessResult run = tool({QStringLiteral("prepare"), changedReport(dir, c.report, c.changes), QStringLiteral("--data"), c.data,
                                        QStringLiteral("--dump"), dir.filePath(QStringLiteral("out.dump"))});
        EXPECT_EQ(run.code, 1);
        // Number, order and wording are checked at once. A failing expression or script would be
        // met again for each row or pass, so the equal lists also prove that repeats are held
        // back.
        EXPECT_EQ(errorLines(run), c.errors) << run.errText().toStdString();
    }
}

// Data that is not an object of row lists of plain values is refused before anything is
// prepared, with what was found, where, and what the data must look like.
TEST(ReportMessages, DataOfAnotherShapeIsRefusedWithItsPlace)
{
    QTemporaryDir dir;
    // The full description of the expected shape is added where the outer structure is wrong, in
    // the first two cases. Further in, at a row or a field, the message describes just that part.
    const QString shape = QStringLiteral("the data is a JSON object of row lists, one list per data set named by its UserName, each row "
                                         "an object of fields: {\"Name\": [{\"Field\": value, ...}, ...]}");
    // Rows are counted from 1: the number 2 in the third case is the second element and so "row
    // 2". In the last case the comma before the closing brace stands on the second line of the
    // text, and the expected message ends at the open bracket, which leaves the parser's own words
    // free.
    const struct {
        QByteArray json;
        QString error;
    } cases[] = {
        {R"([{"a": 1}])", QStringLiteral("error: data.json: the file holds a list; ") + shape},
        {R"({"Inv": {"a": 1}})", QStringLiteral("error: data.json: \"Inv\" is an object, not a list of rows; ") + shape},
        {R"({"Inv": [{"Amount": 1}, 2]})",
         QStringLiteral("error: data.json: \"Inv\" row 2 is a number, not an object of fields; write each row as {\"Field\": value, ...}")},
        {R"({"Inv": [{"Amount": 1}, {"Amount": 2}, {"Amount": {"kg": 3}}]})",
         QStringLiteral("error: data.json: \"Inv\" row 3, field \"Amount\": the value is an object; a field holds a number, a text, true, "
                        "false or null")},
        {R"({"Inv": [{"Amount": [1]}]})",
         QStringLiteral("error: data.json: \"Inv\" row 1, field \"Amount\": the value is a list; a field holds a number, a text, true, "
                        "false or null")},
        {"{\"Inv\": [\n  {\"Amount\": 1,}\n]}", QStringLiteral("error: data.json: line 2: not JSON (")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const QString data = dir.filePath(QStringLiteral("data.json"));
        ASSERT_TRUE(writeFileBytes(data, c.json));
        const QString dump = dir.filePath(QStringLiteral("out.dump"));
        const ProcessResult run = tool({QStringLiteral("prepare"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--data"),
                                        data, QStringLiteral("--dump"), dump});
        EXPECT_EQ(run.code, 1);
        // The cases say data.json for short, while these errors give the path as it was passed, so
        // the short name is replaced by the full one before comparing. The copy is needed because
        // replace works in place and c is const.
        EXPECT_TRUE(run.errText().startsWith(QString(c.error).replace(QStringLiteral("data.json"), data))) << run.errText().toStdString();
        // "no error occurred" is what Qt's JSON parser says of text it could read. The first five
        // cases are valid JSON of the wrong shape, so quoting the parser there would tell the
        // author that nothing is wrong.
        EXPECT_FALSE(run.errText().contains(QStringLiteral("no error occurred"))) << run.errText().toStdString();
        EXPECT_FALSE(QFile::exists(dump));
    }
}

// "-" for the dump is standard output, and a template without data sets is prepared without
// --data.
TEST(ReportMessages, DumpToStandardOutputWithoutData)
{
    QTemporaryDir dir;
    ProcessOptions options;
    // The process runs in the empty temporary folder, so a dump taken for a file called "-" would
    // turn up there and be seen by the last check.
    options.workingDirectory = dir.path();
    const QString templ = dataPath(QStringLiteral("report/reports/values-as-text/report.qv3"));
    const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--dump"), QStringLiteral("-")}, options);
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    // The error stream must stay empty: a note about the missing --data would be wrong for a
    // template that has no data sets, and the pages go to standard output without company.
    EXPECT_EQ(run.errText().toStdString(), "");
    EXPECT_TRUE(sameText(run.outText(), readFileText(dataPath(QStringLiteral("report/reports/values-as-text/expected.dump")))));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty()); // no file named "-"
}

// The commands over pictures, prepared reports and template pages say what is wrong with a
// file, and count pages as their author does.
TEST(ReportMessages, PicturesAndPagesAsTheirAuthorSeesThem)
{
    QTemporaryDir dir;
    // A real picture of another kind, so the refusal is about its format and not about a file that
    // is missing or damaged.
    const QString png = dataPath(QStringLiteral("report/reports/picture-beside-the-template/logo.png"));
    const ProcessResult gif = tool({QStringLiteral("gif"), QStringLiteral("resave"), png, dir.filePath(QStringLiteral("x.gif"))});
    EXPECT_EQ(gif.code, 1);
    EXPECT_EQ(gif.errText().toStdString(),
              ("error: " + png + " is not a GIF picture: a GIF file begins with GIF87a or GIF89a\n").toStdString());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.gif"))));

    // Page 1 is the first page that prints: the invoice's report page, not its data page.
    const QString page = dir.filePath(QStringLiteral("page.png"));
    EXPECT_EQ(tool({QStringLiteral("draw"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--page"), QStringLiteral("1"),
                    QStringLiteral("--png"), page})
                  .code,
              0);
    // A5 is 148 x 210 mm. At 96 dots per inch that is 148 / 25.4 * 96 = 559.4 and 210 / 25.4 * 96
    // = 793.7, rounded to 559 x 794. The size also shows that the report page was drawn.
    EXPECT_EQ(QImage(page).size(), QSize(559, 794)); // A5 at 96 dpi
    const ProcessResult second = tool({QStringLiteral("draw"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--page"),
                                       QStringLiteral("2"), QStringLiteral("--png"), page});
    EXPECT_EQ(second.code, 1);
    // The whole error stream is compared, and the text says why a template with two page elements
    // has one page to draw. The status is 1 and not 2, since the page number is well formed and
    // merely absent from this template.
    EXPECT_EQ(second.errText().toStdString(), "the template has 1 page(s) to draw (its data page is not one); there is no page 2\n");

    // A picture linked by a name relative to its template is found beside it from any folder.
    ProcessOptions elsewhere;
    // The folder the command runs in holds no logo.png, so the picture can be found by way of the
    // template's folder alone.
    elsewhere.workingDirectory = dir.path();
    const QString qp3 = dir.filePath(QStringLiteral("pictured.qp3"));
    const ProcessResult pictured =
        tool({QStringLiteral("prepare"), dataPath(QStringLiteral("report/reports/picture-beside-the-template/report.qv3")), QStringLiteral("--qp3"), qp3},
             elsewhere);
    EXPECT_EQ(pictured.code, 0);
    EXPECT_EQ(pictured.errText().toStdString(), "");
    // An index of 1 shows that a picture was stored with the prepared report. A picture view that
    // holds none writes ImageIndex="0".
    EXPECT_TRUE(readFileText(qp3).contains(QStringLiteral("<p1 ImageIndex=\"1\" />")));
}

// A question in a memo's expression, asked for every row, where no one can answer it: the rows
// answered beforehand take their answers, the first that is not ends the run there, its error is
// written once, and no output is written.
TEST(ReportMessages, AQuestionNoOneCanAnswerEndsTheRun)
{
    QTemporaryDir dir;
    // The angle brackets around the field are written as &lt; and &gt; and its quotes as &quot;,
    // because the expression stands inside an XML attribute. The memo belongs to the data band, so
    // the question comes up once for each row.
    const QString templ = changedInvoice(dir, {{QStringLiteral("Text=\"[Inv.&quot;Amount&quot;]\""),
                                                QStringLiteral("Text=\"[MessageDlg('Paid ' + &lt;Inv.&quot;Customer&quot;&gt;, "
                                                               "mtConfirmation, [mbYes, mbNo], 0)]\"")}});
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    // The environment starts from the system's own and one variable is added. An environment
    // holding nothing but that variable would take away settings the program may need to start.
    ProcessOptions answered;
    answered.environment = QProcessEnvironment::systemEnvironment();
    // Two answers for more than two rows. The space after the comma and the small letter in "yes"
    // are deliberate: both are accepted.
    answered.environment.insert(QStringLiteral("TARMIN_TEST_ANSWERS"), QStringLiteral("No, yes"));
    const ProcessResult run = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), dataPath(kInvoice + QStringLiteral("data.json")),
                                    QStringLiteral("--dump"), dump},
                                   answered);
    EXPECT_EQ(run.code, 1);
    EXPECT_FALSE(QFile::exists(dump));
    // The question is logged each time it is put: twice for the rows that have an answer and once
    // for the third, which has none, so 2 + 1 = 3. That there is no fourth shows that the run
    // ended at the third row.
    EXPECT_EQ(timesWritten(run, QStringLiteral("message: Confirm: Paid Acme Ltd")), 3) << run.errText().toStdString();
    // The failure itself is written once, although the same expression stands ready for the rows
    // that follow.
    EXPECT_EQ(timesWritten(run, QStringLiteral("cannot ask the user: MessageDlg \"Paid Acme Ltd\" needs a display")), 1)
        << run.errText().toStdString();
    EXPECT_TRUE(run.errText().contains(QStringLiteral("nothing was written"))) << run.errText().toStdString();

    // The second answer is a word the program does not know. It is turned down with code 2, as a
    // wrong argument would be, and the exact comparison shows that no question was put first, not
    // even the one whose answer "No" is valid.
    answered.environment.insert(QStringLiteral("TARMIN_TEST_ANSWERS"), QStringLiteral("No, perhaps"));
    const ProcessResult bad = tool({QStringLiteral("prepare"), templ, QStringLiteral("--data"), dataPath(kInvoice + QStringLiteral("data.json")),
                                    QStringLiteral("--dump"), dump},
                                   answered);
    EXPECT_EQ(bad.code, 2);
    EXPECT_EQ(bad.errText().trimmed(), QStringLiteral("TARMIN_TEST_ANSWERS: \"perhaps\" is no answer; give Ok, Cancel, Yes or No"));
}

// calc names the expression of an error raised while its value is worked out, and leaves a
// compile error, which quotes it already, as it is.
TEST(ReportMessages, CalcNamesTheExpressionThatFailed)
{
    // Three expressions in one call, each failing or passing by itself: the first compiles and
    // fails when it is worked out, the second does not compile, the third is sound. An error does
    // not stop the expressions after it, but the status becomes 1.
    const ProcessResult run = tool({QStringLiteral("calc"), dataPath(kInvoice + QStringLiteral("report.qv3")),
                                    QStringLiteral("<Inv.\"Amount\"> * 2"), QStringLiteral("1 + \"a\""), QStringLiteral("2 * 3")});
    EXPECT_EQ(run.code, 1);
    // 6 is the value of 2 * 3. "compiled: 2" counts the first expression along with the third,
    // since it failed after it had been compiled.
    EXPECT_EQ(run.outText(), QStringLiteral("6\ncompiled: 2\n"));
    EXPECT_EQ(run.errText(), QStringLiteral("error: in expression '<Inv.\"Amount\"> * 2': Invalid variant type cast\n"
                                            "error: Error in expression '1 + \"a\"': ';' expected\n"));
}

// An expression or a name of any length (a runaway one runs to hundreds of kilobytes) is quoted
// by its first 200 characters and its length wherever a message names it: the message stays a
// line an author can read.
TEST(ReportMessages, HugeExpressionsAreQuotedByTheirStartAndLength)
{
    QTemporaryDir dir;
    const QString script = QStringLiteral("report/reports/script-pascal/");
    // The name is 20480 characters long and "1 + " adds four, hence the 20484 in the messages. The
    // first 200 characters of the expression are those four and 196 of the name, which is why the
    // quoted expression takes name.left(196) and the quoted name takes name.left(200).
    const QString name(20480, QLatin1Char('a'));
    // An empty memoText picks the calc command. Otherwise the text goes into the memo Square of
    // the script report and the report is prepared.
    struct Case {
        const char *what;
        QString memoText; // none: the expression is given to calc
        QString error;
    };
    const Case cases[] = {
        {"an expression that does not compile, and the name it does not know", QStringLiteral("[1 + %1]").arg(name),
         QStringLiteral("error: line 8: Square (TqnvMemoView): Error in expression '1 + %1... (20484 characters)': Undeclared identifier: "
                        "'%2... (20480 characters)'")
             .arg(name.left(196), name.left(200))},
        {"a variable or field that no one knows", QStringLiteral("[&lt;%1&gt;]").arg(name),
         QStringLiteral("error: Unknown variable or datafield: %1... (20480 characters)").arg(name.left(200))},
        {"calc", QString(),
         QStringLiteral("error: Error in expression '1 + %1... (20484 characters)': Undeclared identifier: '%2... (20480 characters)'")
             .arg(name.left(196), name.left(200))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // For prepare, the attribute that hooks up the script's SquareBeforePrint is the one
        // replaced by the long text. The handler sets Square.Text, so leaving it in place would
        // overwrite the expression under test.
        const QStringList args =
            c.memoText.isEmpty()
                ? QStringList{QStringLiteral("calc"), dataPath(script + QStringLiteral("report.qv3")), QStringLiteral("1 + ") + name}
                : QStringList{QStringLiteral("prepare"),
                              changedReport(dir, script,
                                            {{QStringLiteral("OnBeforePrint=\"SquareBeforePrint\""), QStringLiteral("Text=\"%1\"").arg(c.memoText)}}),
                              QStringLiteral("--data"), dataPath(script + QStringLiteral("data.json")), QStringLiteral("--dump"),
                              dir.filePath(QStringLiteral("out.dump"))};
        const ProcessResult run = tool(args);
        EXPECT_EQ(run.code, 1);
        // Compared as far as a short line goes, so that a failure does not print the whole text.
        const QString errors = errorLines(run).join(QLatin1Char('\n'));
        // A message that quoted the name in full would run past 20000 characters, so this limit
        // alone catches a missing cut, whatever the wording. The expected texts stay well below
        // it.
        EXPECT_LT(errors.size(), 1000);
        EXPECT_EQ(errors.left(1000).toStdString(), c.error.toStdString());
    }
}

// A template that was read but could not be taken is told by what the load met, once: not as a
// file that could not be read, which only a missing one is.
TEST(ReportMessages, ATemplateNotTakenSaysWhy)
{
    QTemporaryDir dir;
    const QString broken = changedInvoice(dir, {{QStringLiteral("<TqnvReportPage "), QStringLiteral("<Broken><TqnvReportPage ")}});
    // The report needs a password and none is given on the command line. The file can be read, so
    // the message has to be about the password.
    const QString locked = dataPath(QStringLiteral("report/reports/password-not-given/report.qv3"));
    const QString missing = dir.filePath(QStringLiteral("none.qv3"));
    const QString xmlError = QStringLiteral("error: line 38: Invalid file format: </TqnvReport> does not close <Broken>, which begins on line 6\n");
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    // prepare and calc are both tried with the broken and the missing template, because each
    // command loads a template and has to give the same answer.
    const struct {
        QStringList args;
        QString err;
    } cases[] = {
        {{QStringLiteral("prepare"), broken, QStringLiteral("--dump"), dump}, xmlError},
        {{QStringLiteral("prepare"), locked, QStringLiteral("--dump"), dump}, QStringLiteral("error: Invalid password\n")},
        {{QStringLiteral("prepare"), missing, QStringLiteral("--dump"), dump}, QStringLiteral("cannot read %1\n").arg(missing)},
        {{QStringLiteral("calc"), broken, QStringLiteral("1")}, xmlError},
        {{QStringLiteral("calc"), missing, QStringLiteral("1")}, QStringLiteral("cannot read %1\n").arg(missing)},
    };
    for (const auto &c : cases) {
        const ProcessResult run = tool(c.args);
        EXPECT_EQ(run.code, 1) << c.args.join(QLatin1Char(' ')).toStdString();
        // The stream is compared as a whole: a message from the load followed by "cannot read ..."
        // would fail, and so would the same error written twice.
        EXPECT_EQ(run.errText(), c.err) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_FALSE(QFile::exists(dump));
    }
}

// A name the template lacks reads as nothing, which calc would print as an empty value: it is the
// expression's error instead, with the name most likely meant.
TEST(ReportMessages, CalcNamesWhatTheTemplateLacks)
{
    // The first expression is correct and shows that the others are judged one by one. The next
    // three lack a data set with a similar name, a field with a similar name and a data set with
    // no similar name.
    const ProcessResult run = tool({QStringLiteral("calc"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("<Inv.\"Customer\">"),
                                    QStringLiteral("<Ivn.\"Customer\">"), QStringLiteral("<Inv.\"Custmer\"> + 'x'"),
                                    QStringLiteral("<Orders.\"Id\">")});
    EXPECT_EQ(run.code, 1);
    // calc is given no rows, and a field then yields a sample value, here Customer1. The number
    // after "compiled:" is left open.
    EXPECT_TRUE(run.outText().startsWith(QStringLiteral("Customer1\ncompiled: "))) << run.outText().toStdString();
    // "Ivn" is close enough to Inv for a suggestion. "Orders" resembles nothing in the template,
    // so the advice is how to declare and list such a data set. The fields are listed in the order
    // of the declaration, not sorted as in the warnings about JSON rows.
    EXPECT_EQ(run.errText(),
              QStringLiteral("error: in expression '<Ivn.\"Customer\">': the template has no data set Ivn; did you mean Inv?\n"
                             "error: in expression '<Inv.\"Custmer\"> + 'x'': the data set Inv has no field Custmer; did you mean "
                             "Customer? (its fields: Customer, Date, Amount, Paid)\n"
                             "error: in expression '<Orders.\"Id\">': the template declares no data set Orders; declare it on the data "
                             "page, e.g. <TqnvUserDataSet Name=\"Orders\" UserName=\"Orders\" Fields.Text=\"...\"/>, and list it in "
                             "<Datasets> as <item DataSet=\"Orders\" DataSetName=\"Orders\"/>\n"));
}

// Another output is enough: the dump is not required.
TEST(ReportMessages, PrepareWritesAPdfAlone)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("invoice.pdf"));
    const ProcessResult run = tool({QStringLiteral("prepare"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--data"),
                                    dataPath(kInvoice + QStringLiteral("data.json")), QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    // pdftotext is a program from outside the build and must be installed for this test. Its
    // second argument "-" sends the extracted text to standard output, where it can be searched.
    const ProcessResult text = runProcess(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.outText().contains(QStringLiteral("Invoices, June 2024"))) << text.outText().toStdString();
    // "2 of 2" needs the number of pages before the last page is finished, so it also shows that
    // the report's double pass took place when a PDF is the sole output.
    EXPECT_TRUE(text.outText().contains(QStringLiteral("Page 2 of 2"))) << text.outText().toStdString();
}

TEST(ReportMessages, ConfigReportWithoutItsTemplateFails)
{
    // TARMIN_PROGRAM_DIR replaces the folder in which the tool looks for its template. An empty
    // temporary folder therefore makes the template missing without touching the built programs.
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
    // The PDF is named in that same folder, so the check covers a file begun before the template
    // was looked for.
    EXPECT_FALSE(QFile::exists(pdf));
}

// The configuration report's template is read as any template: an attribute no object has is
// skipped with the same warning, and the report is made; dump reads its pictures too, so that
// the warning is all it says.
TEST(ReportMessages, ConfigReportWarnsOfItsTemplate)
{
    QTemporaryDir besideProgram;
    // The build puts the template beside the programs, the tests among them.
    const QByteArray templ = readFileBytes(QCoreApplication::applicationDirPath() + QStringLiteral("/MBrep.qv3"));
    const QByteArray memo = "<TqnvMemoView Name=\"SerialNumber\" Left=\"0\"";
    // Makes sure that the memo is still written this way in the template; otherwise the
    // replacement below would change nothing and no warning could be expected.
    ASSERT_TRUE(templ.contains(memo));
    // The altered template goes to the temporary folder, and the one beside the programs, which
    // other tests may use at the same time, is left alone. The copy is needed because templ is
    // const and replace works in place.
    ASSERT_TRUE(writeFileBytes(besideProgram.filePath(QStringLiteral("MBrep.qv3")), QByteArray(templ).replace(memo, "<TqnvMemoView Name=\"SerialNumber\" Lfet=\"0\"")));
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("TARMIN_PROGRAM_DIR"), besideProgram.path());
    const ProcessResult run = tool({QStringLiteral("config-report"), QStringLiteral("--model"), dataPath(QStringLiteral("report/config/basic.json")),
                                    QStringLiteral("--pdf"), besideProgram.filePath(QStringLiteral("report.pdf"))},
                                   options);
    const QStringList warning{QStringLiteral("warning: line 10: SerialNumber (TqnvMemoView) Lfet=\"0\": TqnvMemoView has no attribute "
                                             "Lfet; did you mean Left? (the attribute is skipped)")};
    EXPECT_EQ(run.code, 0) << run.errText().toStdString();
    EXPECT_EQ(messagesOf(run), warning) << run.errText().toStdString();
    const ProcessResult dumped = tool({QStringLiteral("dump"), besideProgram.filePath(QStringLiteral("MBrep.qv3"))});
    EXPECT_EQ(dumped.code, 0) << dumped.errText().toStdString();
    // Compared with the line break, so the warning has to be the entire error stream of the dump
    // command, whereas the check on config-report looks at the template's messages alone.
    EXPECT_EQ(dumped.errText(), warning.front() + QLatin1Char('\n'));
}

// The window system's warning of a missing runtime folder is not the report's to print.
TEST(ReportMessages, NoRuntimeFolderWarning)
{
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    // Qt warns on the error stream when XDG_RUNTIME_DIR is not set. Removing the variable brings
    // that situation about on a desktop too, where it is normally set.
    options.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    QTemporaryDir dir;
    const ProcessResult run = tool({QStringLiteral("prepare"), dataPath(kInvoice + QStringLiteral("report.qv3")), QStringLiteral("--data"),
                                    dataPath(kInvoice + QStringLiteral("data.json")), QStringLiteral("--dump"), dir.filePath(QStringLiteral("out.dump"))},
                                   options);
    EXPECT_EQ(run.code, 0);
    // The invoice and its data give no messages of their own, so anything found here would come
    // from the libraries beneath the tool.
    EXPECT_EQ(run.errText().toStdString(), "");
}

} // namespace
