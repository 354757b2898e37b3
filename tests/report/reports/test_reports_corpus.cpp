// Each case folder holds:
//   report.qv3      the template, as a user saves it
//   data.json       its data sets ({"Name": [{"Field": value, ...}, ...]}); none means no rows
//   expected.dump   the dump of the prepared pages, derived by hand (see case.md)
//   errors.txt      optional: texts that the preparation must report (the tool then fails),
//                   one per line; without it the preparation must report none and succeed
//   case.md         what the case shows and how its expected dump follows from the template
#include "support/files.h"
#include "support/golden.h"
#include "support/process.h"
#include "support/testenv.h"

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

// What the tool reported of the report; the platform's own notices on standard error (such as
// a missing runtime folder on a server) are not the report's.
QStringList reportedErrors(const QString &standardError)
{
    QStringList errors;
    for (const QString &line : nonEmptyLines(standardError))
        if (line.startsWith(QLatin1String("error:")))
            errors << line;
    return errors;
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
    const ProcessResult run = runBuilt(QStringLiteral("tarmin-report"),
                                       {QStringLiteral("prepare"), folder + QStringLiteral("/report.qv3"),
                                        QStringLiteral("--data"), data, QStringLiteral("--dump"), dump});

    const QStringList expectedErrors = nonEmptyLines(readFileText(folder + QStringLiteral("/errors.txt")));
    const QString errors = reportedErrors(run.errText()).join(QLatin1Char('\n'));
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
    if (QFile::exists(folder + QStringLiteral("/expected.dump"))) {
        EXPECT_TRUE(matchesGoldenText(readFileText(dump), kCorpus + QLatin1Char('/') + GetParam() + QStringLiteral("/expected.dump")));
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportCorpus, ::testing::ValuesIn(caseNames()),
                         [](const ::testing::TestParamInfo<QString> &info) {
                             QString name = info.param;
                             name.replace(QLatin1Char('-'), QLatin1Char('_'));
                             return name.toStdString();
                         });

TEST(ReportCorpusFolder, HoldsCases) { EXPECT_FALSE(caseNames().isEmpty()); }

} // namespace
