// MBrep.qv3 as the program reads it: well-formed, bound to the five data sets by name, stable
// through a save, and laid out on the pages where the band heights put each row.
#include "app/report/configreport.h"
#include "modelbuilder.h"
#include "report/engine/engine.h"
#include "report/engine/prepare_support.h"
#include "report/engine/previewpages.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/model/reportinit.h"
#include "report/model/memoview.h"
#include "support/process.h"
#include "support/saved.h"

#include <QBuffer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;
using namespace tarmin::report;

namespace {

struct Placed {
    int page;
    QString name;
    double top;
    bool operator==(const Placed &o) const { return page == o.page && name == o.name && std::abs(top - o.top) < 0.0001; }
};

std::ostream &operator<<(std::ostream &os, const Placed &p)
{
    return os << "p" << p.page << " " << p.name.toStdString() << " " << p.top;
}

class ReportTemplate : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        initPictureFormats();
        // The report prepares itself as in the program.
        InstallPreparer();
    }
    static void TearDownTestSuite()
    {
        UninstallPreparer();
        donePictureFormats();
    }

    void useNodes(std::unique_ptr<NodeArray> n)
    {
        nodes = std::move(n);
        report.data.nodes = nodes.get();
    }

    QStringList dumpLines() { return DumpLines(report.Pages()); }

    // The named bands of the prepared pages with their tops.
    std::vector<Placed> bands()
    {
        std::vector<Placed> result;
        for (const QString &line : dumpLines()) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.size() < 6 || f[1] != QLatin1String("0") || f[2].isEmpty())
                continue;
            result.push_back({f[0].mid(1).toInt(), f[2], f[5].mid(2).toDouble()});
        }
        return result;
    }

    std::unique_ptr<NodeArray> nodes = std::make_unique<NodeArray>();
    ConfigReport report;
};

QString xpath(const QString &expression)
{
    const ProcessResult r = runProcess("xmllint", {"--xpath", expression, reportTemplatePath()});
    EXPECT_EQ(r.code, 0) << r.errText().toStdString();
    return r.outText().trimmed();
}

constexpr double kFooterTop = 954.92981; // 277 mm of body less the footer's 92

void appendRows(std::vector<Placed> &out, int page, const char *name, double from, int count)
{
    for (int i = 0; i < count; ++i)
        out.push_back({page, QString::fromLatin1(name), from + i * 18});
}

} // namespace

TEST_F(ReportTemplate, FileChecksOfTheTemplateBesideTheProgram)
{
    ASSERT_TRUE(QFile::exists(reportTemplatePath()));
    const ProcessResult lint = runProcess("xmllint", {"--noout", reportTemplatePath()});
    EXPECT_EQ(lint.code, 0) << lint.errText().toStdString();
    EXPECT_EQ(xpath("count(//TqnvMasterData)"), "5");
    EXPECT_EQ(xpath("count(/TqnvReport/Datasets/item)"), "5");
    EXPECT_EQ(xpath("count(//TqnvMasterData[@RowCount='0'][starts-with(@DataSetName,'qnvUserDataSet')])"), "5");
    QFile file(reportTemplatePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readLine().startsWith(R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>)"));
}

TEST_F(ReportTemplate, LoadsWithoutErrorsAndEveryFieldIsOneOfItsDataSet)
{
    ASSERT_TRUE(report.qnvReport2.LoadFromFile(reportTemplatePath()));
    EXPECT_TRUE(report.qnvReport2.Errors().isEmpty()) << report.qnvReport2.Errors().join('\n').toStdString();
    EXPECT_EQ(report.qnvReport2.DataSets()->count(), 5);
    const QRegularExpression field(QStringLiteral(R"re(\[([A-Za-z0-9]+)\."([^"]+)"\])re"));
    int fields = 0;
    for (TqnvComponent *c : report.qnvReport2.AllObjects()) {
        auto *memo = dynamic_cast<TqnvCustomMemoView *>(c);
        if (!memo)
            continue;
        for (auto it = field.globalMatch(memo->Text()); it.hasNext(); ++fields) {
            const QRegularExpressionMatch m = it.next();
            TqnvDataSet *ds = report.qnvReport2.GetDataset(m.captured(1));
            ASSERT_NE(ds, nullptr) << m.captured(0).toStdString();
            EXPECT_TRUE(ds->HasField(m.captured(2))) << m.captured(0).toStdString();
        }
    }
    EXPECT_EQ(fields, 4 + 3 * 5 + 2);

    // Saved and read again, the template saves the same.
    const QByteArray first = savedBytes(report.qnvReport2);
    ConfigReport again;
    QBuffer buffer;
    buffer.setData(first);
    buffer.open(QIODevice::ReadOnly);
    again.qnvReport2.LoadFromStream(buffer);
    EXPECT_TRUE(again.qnvReport2.Errors().isEmpty());
    EXPECT_EQ(savedBytes(again.qnvReport2).toStdString(), first.toStdString());
}

// 60 ВОД inputs, 40 discrete inputs, 30 outputs over 15 blocks and the control unit. Rows are
// 18 high; a row fits while its bottom stays above the footer at 954.93, so the last row of a
// page starts at 936 at the latest. Page 1 holds the title (64), the device band (62), the
// table heading (88) and rows from 214.
TEST_F(ReportTemplate, BandTopsPerPage)
{
    useNodes(makeSequentialNodes(60, 40, 30));
    ASSERT_TRUE(report.Prepare()) << report.qnvReport2.Errors().join('\n').toStdString();
    EXPECT_EQ(report.Pages().Count(), 4);
    std::vector<Placed> expected{{1, "ReportTitle1", 0}, {1, "MasterData5", 64}, {1, "SignalsHeader", 126}};
    appendRows(expected, 1, "MasterData1", 214, 41); // 214 .. 934
    expected.push_back({1, "PageFooter1", kFooterTop});
    appendRows(expected, 2, "MasterData1", 0, 19);
    appendRows(expected, 2, "MasterData2", 342, 34); // 342 .. 936
    expected.push_back({2, "PageFooter1", kFooterTop});
    appendRows(expected, 3, "MasterData2", 0, 6);
    appendRows(expected, 3, "MasterData3", 108, 30);
    expected.push_back({3, "BlocksHeader", 648});
    appendRows(expected, 3, "MasterData4", 708, 13); // blocks 1..13 of 16
    expected.push_back({3, "PageFooter1", kFooterTop});
    appendRows(expected, 4, "MasterData4", 0, 3);
    expected.push_back({4, "PageFooter1", kFooterTop});
    EXPECT_EQ(bands(), expected);

    const QStringList lines = dumpLines();
    EXPECT_EQ(lines.filter("p1 ").filter(R"("Блок управления ТЛМ")").size(), 0);
    EXPECT_EQ(lines.filter("p4 ").filter(R"("Блок управления ТЛМ")").size(), 1);
    EXPECT_EQ(lines.filter("p2 ").filter(R"("0609")").size(), 16);
    EXPECT_EQ(lines.filter("p3 ").filter(R"("0610")").size(), 6);
    EXPECT_EQ(lines.filter("PageNumber").filter(R"("4")").size(), 1);
}

TEST_F(ReportTemplate, MissingTemplateGivesAnEmptyReport)
{
    useNodes(makeSequentialNodes(3, 0, 0));
    QTemporaryDir dir;
    EXPECT_NO_THROW(report.Prepare(dir.filePath("MBrep.qv3")));
    EXPECT_TRUE(report.qnvReport2.Errors().isEmpty());
    EXPECT_EQ(report.data.fosCount, 3);
    EXPECT_TRUE(dumpLines().filter("MasterData").isEmpty());
}

// A class the program does not know costs its own element and one error line; the rest of
// the report is still made.
TEST_F(ReportTemplate, DamagedTemplateReportsOnceAndPreparesTheRest)
{
    QFile source(reportTemplatePath());
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray text = source.readAll();
    const QByteArray anchor = R"(<TqnvMemoView Name="PageTitle")";
    ASSERT_TRUE(text.contains(anchor));
    text.replace(anchor, R"(<TqnvNoSuchView Name="Odd" Left="0" Top="0" Width="10" Height="10"/>)" + anchor);
    QTemporaryDir dir;
    QFile damaged(dir.filePath("MBrep.qv3"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write(text);
    damaged.close();

    useNodes(makeSequentialNodes(2, 0, 0));
    report.qnvReport2.EngineOptions()->NewSilentMode = simSilent;
    EXPECT_TRUE(report.Prepare(damaged.fileName()));
    EXPECT_EQ(report.templateErrors.size(), 1) << report.templateErrors.join('\n').toStdString();
    EXPECT_TRUE(report.qnvReport2.Errors().isEmpty());
    EXPECT_EQ(dumpLines().filter(R"("ВОД 2")").size(), 1);
}

// Names print as they are: a name that looks like an expression is not evaluated, a free
// record that still carries signals and an address that names no record are read nowhere.
TEST_F(ReportTemplate, HostileModelPrintsNamesLiterally)
{
    const QString longName(300, QChar(u'Ж'));
    useNodes(makeNodes({
        {0, 0, "свободная", {{0, 2, 1, "из свободной"}}, {{0, 4, 1, "из свободной"}}},
        {3, 200, "[Page#]", {{7, 2, 2, "[qnvUserDataSet1.\"FosName\"]"}, {0, 3, 1, "[Date]"}}, {{19, 4, 2, longName}}},
        {126, 127, "Control Unit", {{0, 3, 1, "из свободной"}}},
    }));
    ASSERT_TRUE(report.Prepare()) << report.qnvReport2.Errors().join('\n').toStdString();
    const QStringList lines = dumpLines();
    EXPECT_EQ(lines.filter(R"("[Page#]")").size(), 3); // the block of each of the three signals
    EXPECT_EQ(lines.filter(R"("[qnvUserDataSet1.\"FosName\"]")").size(), 1);
    EXPECT_EQ(lines.filter(R"("[Date]")").size(), 1);
    EXPECT_TRUE(lines.filter("из свободной").isEmpty());
    EXPECT_EQ(lines.filter("PageNumber").filter(R"("1")").size(), 1);
}

// A long signal or block name wraps: its row grows to hold every line, all cells of the row the
// same height so that the rules follow, and a row that no longer fits moves whole to the next page.
TEST_F(ReportTemplate, LongNamesGrowTheirRowAndNeverSplitIt)
{
    const QString signal = QStringLiteral("Дуговая защита ячейки номер один секции шин 6 кВ с контролем тока");
    const QString block = QStringLiteral("Блок дискретных входов комплектного распределительного устройства");
    auto model = makeSequentialNodes(45, 0, 0);
    // The 41st input, first of the sixth block: the last row that fits page 1 at 18 units.
    (*model)[5].name = block;
    (*model)[5].inputs[0].name = signal;
    useNodes(std::move(model));
    ASSERT_TRUE(report.Prepare()) << report.qnvReport2.Errors().join('\n').toStdString();

    struct Row {
        int page = 0;
        double top = 0, height = 0;
        QList<double> cells;
        QStringList texts;
    };
    std::vector<Row> rows;
    for (const QString &line : dumpLines()) {
        const QStringList f = line.split(QLatin1Char(' '));
        if (f.size() < 8)
            continue;
        const double height = f[7].mid(2).toDouble();
        if (f[1] == QLatin1String("0") && f[2] == QLatin1String("MasterData1"))
            rows.push_back({f[0].mid(1).toInt(), f[5].mid(2).toDouble(), height, {}, {}});
        else if (f[1] == QLatin1String("1") && f[2].startsWith(QLatin1String("Fos")) && !rows.empty()) {
            rows.back().cells << height;
            rows.back().texts << line.section(QLatin1Char('"'), 1, 1);
        }
    }
    ASSERT_EQ(rows.size(), 45u);
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].cells.size(), 5);
        for (double cell : rows[i].cells)
            EXPECT_DOUBLE_EQ(cell, rows[i].height) << "every cell as tall as its row";
        EXPECT_LE(rows[i].top + rows[i].height, kFooterTop + 0.0001) << "no row under the footer";
    }
    const Row &tall = rows[40];
    EXPECT_EQ(tall.texts.value(0), signal);
    EXPECT_EQ(tall.texts.value(1), block);
    EXPECT_GT(tall.height, 3 * 18.0) << "the block name wraps to several lines";
    EXPECT_EQ(tall.page, 2) << "the row moved whole";
    EXPECT_DOUBLE_EQ(tall.top, 0);
    EXPECT_EQ(rows[39].page, 1);
    EXPECT_DOUBLE_EQ(rows[39].height, 18) << "a name on one line keeps the row at 18";
    EXPECT_DOUBLE_EQ(rows[41].top, tall.height);
}
