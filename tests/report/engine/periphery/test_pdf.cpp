// Prepared pages printed to PDF and read back with poppler's tools: the split memo's lines in
// order, none lost or doubled, and the endless page at its own height.
#include "periphery_support.h"

#include "support/process.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <vector>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::report::test;
using tarmin::test::ProcessResult;
using tarmin::test::runBuilt;
using tarmin::test::runProcess;

namespace {

// Writes the prepared pages as a prepared report and prints it to a PDF file.
QString printToPdf(TqnvPreviewPages &Pages, const QTemporaryDir &Dir)
{
    const QString qp3 = Dir.filePath(QStringLiteral("prepared.qp3"));
    const QString pdf = Dir.filePath(QStringLiteral("prepared.pdf"));
    Pages.SaveToFile(qp3);
    const ProcessResult printed = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("print"), qp3, QStringLiteral("--pdf"), pdf});
    EXPECT_EQ(printed.code, 0) << printed.errText().toStdString();
    return pdf;
}

TEST_F(PeripheryTest, SplitMemoReadsInOrderInThePdf)
{
    QStringList lines;
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QString text = lines.join("&#13;&#10;");
    const QString memo =
        QStringLiteral(R"(<TqnvMemoView Name="Long" Left="0" Top="10" Width="300" Height="20" StretchMode="smActualHeight" Text="%1"/>)").arg(text);
    load(periphery(bandXml("TqnvReportTitle", "TI", 0, 200) +
                       bandXml("TqnvMasterData", "MD", 220, 40, R"(DataSet="D" Stretched="True" AllowSplit="True")", memo),
                   100));
    QJsonArray one;
    one.append(QJsonObject{{"N", 1}});
    setRows(one);
    ASSERT_TRUE(prepare());
    ASSERT_GE(pages.Count(), 3);
    QTemporaryDir dir;
    const QString pdf = printToPdf(pages, dir);
    const ProcessResult extracted = runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_EQ(extracted.code, 0) << extracted.errText().toStdString();
    QStringList found;
    for (const QString &line : extracted.outText().split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(QLatin1String("line ")))
            found << line.trimmed();
    EXPECT_EQ(found, lines);
}

// The page heights pdfinfo reads from the first two pages of Pdf, in points.
std::vector<double> pageHeights(const QString &Pdf)
{
    const ProcessResult info = runProcess(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), Pdf});
    EXPECT_EQ(info.code, 0) << info.errText().toStdString();
    std::vector<double> heights;
    for (const QString &line : info.outText().split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Page")) && line.contains(QLatin1String("size:")))
            heights.push_back(line.section(QLatin1String("size:"), 1).section(QLatin1String("pts"), 0, 0).simplified().section(QLatin1Char(' '), 2, 2).toDouble());
    return heights;
}

// The first endless page holds the title (100), a row and the footer: 140 units, 105 points;
// the second a row and the footer: 40 units, 30 points. Both are A4 wide (595 points). Printed
// from the prepared report and written straight from the preparation alike.
TEST_F(PeripheryTest, EndlessPageHeightInThePdf)
{
    const QString xml = periphery(bandXml("TqnvReportTitle", "TI", 0, 100) + bandXml("TqnvMasterData", "MD", 120, 20, R"(DataSet="D" StartNewPage="True")") +
                                      bandXml("TqnvPageFooter", "PF", 160, 20),
                                  297, R"( EndlessHeight="True")");
    load(xml);
    QJsonArray two;
    two.append(QJsonObject{{"N", 1}});
    two.append(QJsonObject{{"N", 2}});
    setRows(two);
    ASSERT_TRUE(prepare());
    QTemporaryDir dir;
    const QString templateFile = dir.filePath(QStringLiteral("endless.xml")), data = dir.filePath(QStringLiteral("rows.json"));
    QFile t(templateFile), d(data);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly) && d.open(QIODevice::WriteOnly));
    t.write(xml.toUtf8());
    d.write(QJsonDocument(QJsonObject{{"D", two}}).toJson());
    t.close();
    d.close();
    const QString written = dir.filePath(QStringLiteral("written.pdf"));
    const ProcessResult prepared = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("prepare"), templateFile, QStringLiteral("--data"), data,
                                                                               QStringLiteral("--dump"), dir.filePath(QStringLiteral("dump.txt")),
                                                                               QStringLiteral("--pdf"), written});
    ASSERT_EQ(prepared.code, 0) << prepared.errText().toStdString();
    for (const QString &pdf : {printToPdf(pages, dir), written}) {
        SCOPED_TRACE(pdf.toStdString());
        const std::vector<double> heights = pageHeights(pdf);
        ASSERT_EQ(heights.size(), 2u);
        EXPECT_NEAR(heights[0], 105, 1);
        EXPECT_NEAR(heights[1], 30, 1);
    }
}

} // namespace
