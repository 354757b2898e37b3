// Each case folder holds:
//   report.qv3      the template, as a user saves it
//   report2.qv3...  optional: templates appended after it, continuing its pages as one report
//   data.json       its data sets ({"Name": [{"Field": value, ...}, ...]}); none means no rows
//   expected.dump   the dump of the prepared pages, derived by hand (see case.md)
//   errors.txt      optional: texts that the preparation must report (the tool then fails),
//                   one per line; without it the preparation must report none and succeed
//   qp3.txt         optional: texts the saved prepared report must hold, one per line (what the
//                   dump does not show: the outline, hyperlinks)
//   warnings.txt    optional: the warnings the tool must give, one per line; without it it gives
//                   none (a warning is a likely mistake of the template or its data)
//   answers.txt     optional: the answers (Ok, Cancel, Yes, No) the user gives the messages its
//                   script asks, in order, one per line; without it no one answers
//   messages.txt    optional: the messages its script shows, one per line as the tool writes
//                   them ("message: CAPTION: TEXT"); without it it shows none
//   case.md         what the case shows and how its expected dump follows from the template
// The tool runs in the case's folder: a file a template links by a relative name lies there.
// The system's date changes from run to run: an expected dump writes it {today}, the short date
// (dd.mm.yyyy, the tool's format settings) of the day the run began or, across midnight, ended.
#include "support/files.h"
#include "support/golden.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace tarmin::test;

const QString kCorpus = QStringLiteral("report/reports");

QStringList caseNames()
{
    return QDir(dataPath(kCorpus)).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList nonEmptyLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    return lines;
}

// The lines of standard error that begin with the kind ("error:", "warning:").
QStringList reported(const QString &standardError, const QString &kind)
{
    QStringList lines;
    for (const QString &line : nonEmptyLines(standardError))
        if (line.startsWith(kind))
            lines << line;
    return lines;
}

const QString kToday = QStringLiteral("{today}");

QString shortDate(const QDate &Day) { return Day.toString(QStringLiteral("dd.MM.yyyy")); }

::testing::AssertionResult matchesExpectedDump(const QString &Actual, const QString &Relative, const QDate &Began, const QDate &Ended)
{
    const QString expected = readFileText(dataPath(Relative));
    if (!expected.contains(kToday))
        return matchesGoldenText(Actual, Relative);
    QString onEnd = expected;
    if (Ended != Began && sameText(Actual, onEnd.replace(kToday, shortDate(Ended))))
        return ::testing::AssertionSuccess();
    QString onBegin = expected;
    return sameText(Actual, onBegin.replace(kToday, shortDate(Began))) << " (expected file tests/data/" << Relative.toStdString() << ")";
}

class ReportCorpus : public ::testing::TestWithParam<QString> {};

TEST_P(ReportCorpus, PreparesToTheDumpDerivedByHand)
{
    const QString folder = dataPath(kCorpus + QLatin1Char('/') + GetParam());
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    QString data = folder + QStringLiteral("/data.json");
    if (!QFile::exists(data)) {
        data = scratch.filePath(QStringLiteral("empty.json"));
        ASSERT_TRUE(writeFileBytes(data, "{}"));
    }
    const QString dump = scratch.filePath(QStringLiteral("out.dump"));
    const QDate began = QDate::currentDate();
    QStringList args{QStringLiteral("prepare"), folder + QStringLiteral("/report.qv3"), QStringLiteral("--data"), data,
                     QStringLiteral("--dump"), dump};
    for (int n = 2; QFile::exists(folder + QStringLiteral("/report%1.qv3").arg(n)); ++n)
        args << QStringLiteral("--append") << folder + QStringLiteral("/report%1.qv3").arg(n);
    const QStringList qp3Texts = nonEmptyLines(readFileText(folder + QStringLiteral("/qp3.txt")));
    const QString qp3 = scratch.filePath(QStringLiteral("out.qp3"));
    if (!qp3Texts.isEmpty())
        args << QStringLiteral("--qp3") << qp3;
    ProcessOptions options;
    options.workingDirectory = folder;
    const QStringList answers = nonEmptyLines(readFileText(folder + QStringLiteral("/answers.txt")));
    if (!answers.isEmpty()) {
        options.environment = QProcessEnvironment::systemEnvironment();
        options.environment.insert(QStringLiteral("TARMIN_TEST_ANSWERS"), answers.join(QLatin1Char(',')));
    }
    const ProcessResult run = runBuilt(QStringLiteral("tarmin-report"), args, options);

    const QStringList expectedErrors = nonEmptyLines(readFileText(folder + QStringLiteral("/errors.txt")));
    const QString errors = reported(run.errText(), QStringLiteral("error:")).join(QLatin1Char('\n'));
    EXPECT_EQ(reported(run.errText(), QStringLiteral("warning:")), nonEmptyLines(readFileText(folder + QStringLiteral("/warnings.txt"))));
    EXPECT_EQ(reported(run.errText(), QStringLiteral("message:")), nonEmptyLines(readFileText(folder + QStringLiteral("/messages.txt"))));
    if (expectedErrors.isEmpty()) {
        EXPECT_EQ(run.code, 0) << run.errText().toStdString();
        EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
    } else {
        EXPECT_NE(run.code, 0) << "a preparation that reported errors succeeded";
    }
    for (const QString &line : expectedErrors) {
        EXPECT_TRUE(errors.contains(line)) << "missing error: " << line.toStdString() << "\nreported:\n"
                                           << run.errText().toStdString();
    }
    const QString saved = qp3Texts.isEmpty() ? QString() : readFileText(qp3);
    for (const QString &text : qp3Texts)
        EXPECT_TRUE(saved.contains(text)) << "the prepared report lacks: " << text.toStdString();
    if (QFile::exists(folder + QStringLiteral("/expected.dump"))) {
        EXPECT_TRUE(matchesExpectedDump(readFileText(dump), kCorpus + QLatin1Char('/') + GetParam() + QStringLiteral("/expected.dump"),
                                        began, QDate::currentDate()));
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportCorpus, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<QString> &info) {
                             QString name = info.param;
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(ReportCorpusFolder, HoldsCases) { EXPECT_FALSE(caseNames().isEmpty()); }

// The program may have expressions that differ only in letter case share one function: the
// first spelling met is then the one every other spelling prints.
TEST(ReportCorpusOptions, CaseInsensitiveExpressionsShareOneFunction)
{
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString data = scratch.filePath(QStringLiteral("empty.json"));
    ASSERT_TRUE(writeFileBytes(data, "{}"));
    const QString dump = scratch.filePath(QStringLiteral("out.dump"));
    const ProcessResult run =
        runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("prepare"), dataPath(kCorpus + QStringLiteral("/date-and-letter-case/report.qv3")),
                                                   QStringLiteral("--data"), data, QStringLiteral("--dump"), dump,
                                                   QStringLiteral("--case-insensitive-expressions")});
    ASSERT_EQ(run.code, 0) << run.errText().toStdString();
    const QString text = readFileText(dump);
    EXPECT_TRUE(text.contains(QStringLiteral("Upper TqnvMemoView l=100.0000 t=20.0000 w=100.0000 h=20.0000 \"abc\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("CapitalY TqnvMemoView l=100.0000 t=40.0000 w=100.0000 h=20.0000 \"Xy\""))) << text.toStdString();
}

} // namespace
