// The paper table, the virtual printer and tarmin-report printers.
#include "print_support.h"
#include "report/base/resources.h"
#include "report/output/printers/cupsprinters.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// The table as written down for the program: "id: width x height" in tenths of a millimetre.
const char kPaperRows[] =
    "1: 2159 x 2794; 2: 2159 x 2794; 3: 2794 x 4318; 4: 4318 x 2794; 5: 2159 x 3556; 6: 1397 x 2159; "
    "7: 1842 x 2667; 8: 2970 x 4200; 9: 2100 x 2970; 10: 2100 x 2970; 11: 1480 x 2100; 12: 2570 x 3640; "
    "13: 1820 x 2570; 14: 2159 x 3302; 15: 2150 x 2750; 16: 2540 x 3556; 17: 2794 x 4318; 18: 2159 x 2794; "
    "19: 984 x 2254; 20: 1048 x 2413; 21: 1143 x 2635; 22: 1207 x 2794; 23: 1270 x 2921; 24: 4318 x 5588; "
    "25: 5588 x 8636; 26: 8636 x 11176; 27: 1100 x 2200; 28: 1620 x 2290; 29: 3240 x 4580; 30: 2290 x 3240; "
    "31: 1140 x 1620; 32: 1140 x 2290; 33: 2500 x 3530; 34: 1760 x 2500; 35: 1760 x 1250; 36: 1100 x 2300; "
    "37: 984 x 1905; 38: 920 x 1651; 39: 3778 x 2794; 40: 2159 x 3048; 41: 2159 x 3302; 42: 2500 x 3530; "
    "43: 1000 x 1480; 44: 2286 x 2794; 45: 2540 x 2794; 46: 3810 x 2794; 47: 2200 x 2200; 50: 2355 x 3048; "
    "51: 2355 x 3810; 52: 2969 x 4572; 53: 2354 x 3223; 54: 2101 x 2794; 55: 2100 x 2970; 56: 2355 x 3048; "
    "57: 2270 x 3560; 58: 3050 x 4870; 59: 2159 x 3223; 60: 2100 x 3300; 61: 1480 x 2100; 62: 1820 x 2570; "
    "63: 3220 x 4450; 64: 1740 x 2350; 65: 2010 x 2760; 66: 4200 x 5940; 67: 2970 x 4200; 68: 3220 x 4450";

// One row of the written table, x being the width and y the height in tenths of a millimetre as
// the paper stands in portrait.
struct Row {
    int id, x, y;
};

// Picks each "id: width x height" group out of the text in the order written, so "11: 1480 x 2100"
// becomes {11, 1480, 2100}. Text that does not fit the pattern is passed over without an error,
// which the row count check in the table test would reveal.
std::vector<Row> writtenRows()
{
    std::vector<Row> rows;
    const QRegularExpression re(QStringLiteral("(\\d+): (\\d+) x (\\d+)"));
    for (auto it = re.globalMatch(QLatin1String(kPaperRows)); it.hasNext();) {
        const auto m = it.next();
        rows.push_back({m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()});
    }
    return rows;
}

class PaperTest : public ::testing::Test {
protected:
    void SetUp() override { InitReportCore(); }
};

TEST_F(PaperTest, TableHoldsEveryWrittenRowInOrderAndNothingElse)
{
    const std::vector<Row> rows = writtenRows();
    // Stops the test on a different count, since the loop below indexes rows by PAPERCOUNT.
    // Numbers 1 to 47 and 50 to 68 make 66 rows.
    ASSERT_EQ(rows.size(), size_t(PAPERCOUNT));
    for (int i = 0; i < PAPERCOUNT; ++i) {
        SCOPED_TRACE(rows[size_t(i)].id);
        EXPECT_EQ(PaperInfo[i].Typ, rows[size_t(i)].id);
        EXPECT_EQ(PaperInfo[i].X, rows[size_t(i)].x);
        EXPECT_EQ(PaperInfo[i].Y, rows[size_t(i)].y);
        // Starting from -1 exposes a lookup that reports success without writing the sizes.
        double w = -1, h = -1;
        ASSERT_TRUE(LookupPaperDimensions(rows[size_t(i)].id, w, h));
        // The table holds tenths and the lookup gives millimetres: 2159 becomes 215.9.
        EXPECT_DOUBLE_EQ(w, rows[size_t(i)].x / 10.0);
        EXPECT_DOUBLE_EQ(h, rows[size_t(i)].y / 10.0);
    }
}

TEST_F(PaperTest, NumbersOutsideTheTableLeaveTheSizeAlone)
{
    // 48 and 49 are the gap inside the table, 69 is one past its last number, and 256 is the
    // custom size, which has no fixed dimensions to look up.
    for (int id : {0, -1, 48, 49, 69, 256}) {
        double w = 12.5, h = 34.5;
        EXPECT_FALSE(LookupPaperDimensions(id, w, h)) << id;
        EXPECT_EQ(StandardPaperName(id), nullptr) << id;
        EXPECT_EQ(w, 12.5);
        EXPECT_EQ(h, 34.5);
    }
}

TEST_F(PaperTest, VirtualPrinterGivesEveryTablePaperInBothOrientations)
{
    TqnvVirtualPrinter printer(QStringLiteral("Virtual"), QString());
    printer.Init();
    for (const Row &row : writtenRows()) {
        SCOPED_TRACE(row.id);
        // The 1 and 2 are deliberately wrong sizes: for a number in the table the printer must
        // ignore them and take the table's own width and height.
        printer.SetViewParams(row.id, 1, 2, poPortrait);
        EXPECT_EQ(printer.Paper(), row.id);
        EXPECT_DOUBLE_EQ(printer.PaperWidth(), row.x / 10.0);
        EXPECT_DOUBLE_EQ(printer.PaperHeight(), row.y / 10.0);
        printer.SetViewParams(row.id, 1, 2, poLandscape);
        EXPECT_EQ(printer.Orientation(), poLandscape);
        // Landscape swaps the two sides, whichever is longer. A4 goes from 210 x 297 to 297 x 210,
        // while paper 39, already wider than tall at 377.8 x 279.4, becomes 279.4 x 377.8.
        EXPECT_DOUBLE_EQ(printer.PaperWidth(), row.y / 10.0);
        EXPECT_DOUBLE_EQ(printer.PaperHeight(), row.x / 10.0);
    }
}

TEST_F(PaperTest, VirtualPrinterStandsInWhenNoQueueExists)
{
    // A backend with no printers added reports no queues, so the list has to supply the virtual
    // printer itself and make it the current one.
    TqnvRecordingPrinterBackend none;
    TqnvPrinters printers(none);
    ASSERT_EQ(printers.Count(), 1);
    EXPECT_FALSE(printers.HasPhysicalPrinters());
    EXPECT_EQ(printers.PrinterIndex(), 0);
    EXPECT_EQ(printers.Printers(), QStringList{QStringLiteral("Virtual")});
    TqnvCustomPrinter *p = printers.ReadPrinter();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->Initialized());
    EXPECT_EQ(p->Name(), QStringLiteral("Virtual"));
    EXPECT_EQ(p->Port(), QString());
    EXPECT_EQ(p->DPI(), QPoint(600, 600));
    EXPECT_EQ(p->DefPaper(), 9);
    EXPECT_EQ(p->DefOrientation(), poPortrait);
    EXPECT_EQ(p->DefPaperWidth(), 210);
    EXPECT_EQ(p->DefPaperHeight(), 297);
    EXPECT_EQ(p->Bin(), -1);
    EXPECT_EQ(p->Duplex(), -1);
    // The 66 table papers plus the custom entry, which comes first and shifts the table rows by
    // one place in the checks below.
    ASSERT_EQ(p->Papers().size(), 67);
    EXPECT_EQ(p->Papers()[0].Name, QStringLiteral("Custom"));
    EXPECT_EQ(p->Papers()[0].Number, 256);
    for (int i = 0; i < PAPERCOUNT; ++i) {
        EXPECT_EQ(p->Papers()[i + 1].Number, PaperInfo[i].Typ);
        EXPECT_EQ(p->Papers()[i + 1].Name, QLatin1String(PaperInfo[i].Name));
    }
    // The names tell every paper apart: windows show papers by name.
    EXPECT_EQ(p->Papers()[1].Name, QStringLiteral("Letter"));
    // Position and paper number agree here only because the table has no gap before 48; number 50,
    // for example, sits at position 48.
    EXPECT_EQ(p->Papers()[9].Name, QStringLiteral("A4"));
    QStringList names;
    for (const TqnvNumberedName &paper : p->Papers())
        names << paper.Name;
    // Several papers share one size, such as 1, 2 and 18 at 2159 x 2794, so the size could not
    // tell them apart. Any repeated name would shrink the list below PAPERCOUNT + 1.
    names.removeDuplicates();
    EXPECT_EQ(names.size(), PAPERCOUNT + 1);
    ASSERT_EQ(p->Bins().size(), 1);
    EXPECT_EQ(p->Bins()[0].Name, QStringLiteral("Default"));
    EXPECT_EQ(p->Bins()[0].Number, 7);
    EXPECT_FALSE(p->IsDuplexActive());
}

TEST_F(PaperTest, VirtualPrinterCustomSizesAndMargins)
{
    TqnvVirtualPrinter p(QStringLiteral("Virtual"), QString());
    p.Init();
    // Custom and unknown numbers keep the size as given, orientation or not.
    for (int id : {256, 48, 1000}) {
        // 48 and 1000 are not in the table, so the printer falls back to 256 and uses the sizes
        // passed in. Landscape is recorded but 100 x 150 is not swapped, unlike a table paper.
        p.SetViewParams(id, 100, 150, poLandscape);
        EXPECT_EQ(p.Paper(), 256) << id;
        EXPECT_EQ(p.PaperWidth(), 100);
        EXPECT_EQ(p.PaperHeight(), 150);
        EXPECT_EQ(p.Orientation(), poLandscape);
    }
    EXPECT_EQ(p.LeftMargin(), 5);
    EXPECT_EQ(p.TopMargin(), 5);
    EXPECT_EQ(p.RightMargin(), 5);
    EXPECT_EQ(p.BottomMargin(), 5);
    // Zero sizes do no harm with a table number: paper 11 brings its own 148 mm width. Bin 15 is
    // accepted although the printer's list holds only bin 7.
    p.SetPrintParams(11, 0, 0, poPortrait, 15, dmVertical, 3);
    EXPECT_EQ(p.Paper(), 11);
    EXPECT_EQ(p.PaperWidth(), 148);
    EXPECT_EQ(p.Bin(), 15);
    // Documents go nowhere and raw output is refused rather than lost silently.
    p.BeginDoc();
    EXPECT_FALSE(p.Printing());
    EXPECT_FALSE(p.BeginRAWDoc());
    EXPECT_FALSE(p.WriteRAWDoc("x"));
}

TEST_F(PaperTest, MachineWithoutQueueListsOnlyTheVirtualPrinter)
{
    // The outcome depends on the queues of the machine running the test, so it is skipped where
    // there are some.
    if (!TqnvCupsPrinterBackend().PrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has print queues";
    TqnvCupsPrinterBackend machine;
    TqnvPrinters printers(machine);
    EXPECT_FALSE(printers.HasPhysicalPrinters());
    EXPECT_EQ(printers.Printers(), QStringList{QStringLiteral("Virtual")});
    // Raw output to a queue that does not exist is refused.
    auto device = machine.CreateDevice(QStringLiteral("no such queue"));
    // A device is handed out even for an unknown name, so the failure shows in the results of its
    // calls and not in CreateDevice.
    EXPECT_FALSE(device->StartRawDoc(QStringLiteral("raw")));
    EXPECT_FALSE(device->WriteRaw("x"));
    EXPECT_FALSE(device->EndRawDoc());
}

TEST_F(PaperTest, ToolListsTheVirtualPrinterAndItsPapers)
{
    if (!TqnvCupsPrinterBackend().PrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has print queues";
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    // The tool runs as a separate process and inherits this environment. A value left set there
    // could give it test printers and change the list expected below.
    options.environment.remove(QStringLiteral("TARMIN_TEST_PRINTERS"));
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("printers")}, options);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    const QStringList lines = r.outLines();
    // The leading lines are checked by position because their order matters; value() gives an
    // empty string when the output is too short, so the check fails without reading past the end.
    EXPECT_EQ(lines.value(0), QStringLiteral("printers: 1"));
    EXPECT_EQ(lines.value(1), QStringLiteral("  0\tVirtual\tdefault"));
    EXPECT_EQ(lines.value(2), QStringLiteral("No printers installed on your system"));
    EXPECT_EQ(lines.value(3), QStringLiteral("papers of \"Virtual\": 67"));
    // The custom entry is listed without dimensions, as its size is whatever the caller passes.
    EXPECT_EQ(lines.value(4), QStringLiteral("  256\tCustom"));
    // The virtual printer names each paper as its users know it.
    EXPECT_TRUE(lines.contains(QStringLiteral("  9\tA4\t210.0 x 297.0 mm")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  27\tEnvelope DL\t110.0 x 220.0 mm")));
    EXPECT_TRUE(lines.contains(QStringLiteral("paper: 9 (A4) 210.0 x 297.0 mm portrait")));
    EXPECT_TRUE(lines.contains(QStringLiteral("resolution: 600 x 600 dpi")));
    EXPECT_TRUE(lines.contains(QStringLiteral("margins: 5.0 5.0 5.0 5.0 mm")));

    // An unknown printer name must end with exit code 1 and a message naming it, not fall back to
    // the default printer.
    const ProcessResult bad = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("printers"), QStringLiteral("--papers"), QStringLiteral("nope")}, options);
    EXPECT_EQ(bad.code, 1);
    EXPECT_TRUE(bad.errText().contains(QStringLiteral("no printer named nope")));

    // The name the list shows is the name print takes; printing on it says there is no printer.
    const ProcessResult print = runBuilt(QStringLiteral("tarmin-report"),
                                         {QStringLiteral("print"), dataPath(QStringLiteral("report/engine/hand.qp3")), QStringLiteral("--printer"),
                                          lines.value(1).section(QLatin1Char('\t'), 1, 1)},
                                         options);
    // The name was cut from the list line at its tabs: field 1 of "  0\tVirtual\tdefault" is
    // "Virtual". The exact error text checked next also shows that the tool accepted that name and
    // failed only for want of a real printer.
    EXPECT_EQ(print.code, 1);
    EXPECT_EQ(print.errText(), QStringLiteral("Error: No printers installed on your system\nnothing printed to Virtual\n"));
}

TEST_F(PaperTest, ToolPrintsIntoThePdfFolderPrinter)
{
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    // The variable makes the tool list a PDF printer writing to a temporary folder, so this test
    // needs no skip on machines with queues of their own.
    options.environment.insert(QStringLiteral("TARMIN_TEST_PRINTERS"), QStringLiteral("pdf:") + QDir::tempPath() + QStringLiteral("/tarmin-print-tool"));
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("printers")}, options);
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(r.outLines().value(1), QStringLiteral("  0\tPDF\tdefault"));
    EXPECT_FALSE(r.outText().contains(QStringLiteral("No printers installed")));
    // The PDF printer reports no margins, where the virtual printer reports 5 mm on each side.
    EXPECT_TRUE(r.outLines().contains(QStringLiteral("margins: 0.0 0.0 0.0 0.0 mm")));

    // A paper the printer names by its size alone is listed by its usual name, its size once.
    const ProcessResult papers =
        runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("printers"), QStringLiteral("--papers"), QStringLiteral("PDF")}, options);
    ASSERT_EQ(papers.code, 0) << papers.errText().toStdString();
    // Whole lines are compared, so a size repeated in the name column would fail the check.
    EXPECT_TRUE(papers.outLines().contains(QStringLiteral("  1\tLetter\t215.9 x 279.4 mm"))) << papers.outText().toStdString();
    EXPECT_TRUE(papers.outLines().contains(QStringLiteral("  9\tA4\t210.0 x 297.0 mm"))) << papers.outText().toStdString();
}

} // namespace
