// The printer list, the spooler printer's records and documents, the printer canvas and the
// GUI-thread runner, over recording printers.
#include "print_support.h"
#include "report/base/guithread.h"
#include "support/fakes.h"
#include "support/files.h"
#include "support/process.h"

#include <QTemporaryDir>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace tarmin;
using namespace tarmin::report;
using tarmin::test::fakePrinter;

namespace {

// Runs the printer list, the spooler printer and the GUI-thread runner against backends of made-up
// printers that log each call and device mode. A test fills a backend, builds the list over it,
// drives the selected printer, and compares what the printer reports with what the log says was
// sent. Settings go out as device modes before or between pages, and documents and pages are
// opened and closed in pairs around them. The PDF test lets the backend write real files and reads
// them back with command line tools.
class PrintersTest : public ::testing::Test {
protected:
    void SetUp() override { InitReportCore(); }

    // A list over the given printers; the default name as the system would give it.
    std::unique_ptr<TqnvPrinters> listOf(const QList<TqnvFakePrinter> &printers, const QString &defaultName = QString())
    {
        // The backend is filled before the list is built over it. It keeps its printers, so a
        // second call in the same test would add to those of the first.
        for (const TqnvFakePrinter &p : printers)
            backend.Add(p);
        backend.SetDefault(defaultName);
        return std::make_unique<TqnvPrinters>(backend);
    }

    // The printer is its own default, so it is already selected when the pointer is read. The cast
    // is unchecked, and the pointer is good only as long as the list keeps its printers.
    TqnvPrinter *only(const TqnvFakePrinter &printer)
    {
        list = listOf({printer}, printer.Name);
        return static_cast<TqnvPrinter *>(list->ReadPrinter());
    }

    // Declared before the list so that it is destroyed after it: the list calls the backend
    // whenever it selects a printer.
    TqnvRecordingPrinterBackend backend;
    std::unique_ptr<TqnvPrinters> list;
};

TEST_F(PrintersTest, ListIsSortedIgnoringCaseAndSelectsTheDefault)
{
    struct Case {
        const char *defaultName;
        int selected;
    };
    // Sorted, the names are Alpha 0, ALPHA2 1, beta 2, gamma 3. " BETA\t\n" finds 2 because blanks
    // around the name and its case do not count; an unknown or empty default falls back to 0.
    const Case cases[] = {{" BETA\t\n", 2}, {"Gamma", 3}, {"alpha2", 1}, {"zeta", 0}, {"", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.defaultName);
        // A fresh backend for each case, as an Open logged by an earlier case would spoil the
        // check that one printer alone is opened.
        TqnvRecordingPrinterBackend machine;
        for (const char *name : {"beta", "Alpha", "gamma", "ALPHA2"})
            machine.Add(fakePrinter(QLatin1String(name)));
        machine.SetDefault(QLatin1String(c.defaultName));
        TqnvPrinters printers(machine);
        EXPECT_TRUE(printers.HasPhysicalPrinters());
        EXPECT_EQ(printers.Printers(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("ALPHA2"), QStringLiteral("beta"), QStringLiteral("gamma")}));
        EXPECT_EQ(printers.PrinterIndex(), c.selected);
        for (int i = 0; i < printers.Count(); ++i) {
            // Only the selected printer is opened.
            const bool opened = machine.Log(printers.Printers()[i]).Calls.contains(QStringLiteral("Open"));
            EXPECT_EQ(opened, i == c.selected) << i;
            EXPECT_EQ(printers.GetItem(i)->Initialized(), i == c.selected);
        }
        // Lookup by name ignores case as well and gives -1 for a stranger; an index outside 0 to 3
        // gives null on either side.
        EXPECT_EQ(printers.IndexOf(QStringLiteral("GAMMA")), 3);
        EXPECT_EQ(printers.IndexOf(QStringLiteral("delta")), -1);
        EXPECT_EQ(printers.GetItem(-1), nullptr);
        EXPECT_EQ(printers.GetItem(4), nullptr);
    }
}

TEST_F(PrintersTest, SelectingByIndexAndByDefaultInitialisesOnce)
{
    list = listOf({fakePrinter(QStringLiteral("A")), fakePrinter(QStringLiteral("B"))}, QStringLiteral("b"));
    EXPECT_EQ(list->PrinterIndex(), 1);
    list->WritePrinterIndex(0);
    EXPECT_EQ(list->ReadPrinter()->Name(), QStringLiteral("A"));
    // -1 selects the system's default again, here B at 1. B was opened when the list first chose
    // it, so coming back adds no second Open.
    list->WritePrinterIndex(-1);
    EXPECT_EQ(list->PrinterIndex(), 1);
    EXPECT_EQ(backend.Log(QStringLiteral("B")).Calls.count(QStringLiteral("Open")), 1);
    // Refilling replaces the entries, hence 2 and not 4, and the new B starts uninitialised
    // although the old one had been opened.
    list->FillPrinters();
    EXPECT_EQ(list->Count(), 2);
    EXPECT_FALSE(list->GetItem(1)->Initialized());
}

TEST_F(PrintersTest, PapersAndBinsComeFromTheDriverAfterTheFixedFirstEntries)
{
    TqnvPrinter *p = only(fakePrinter(QStringLiteral("P")));
    ASSERT_TRUE(p->Initialized());
    // The fixed Custom entry, 256, plus the driver's three papers in the driver's own order: 9, 1,
    // 11.
    ASSERT_EQ(p->Papers().size(), 4);
    EXPECT_EQ(p->Papers()[0].Number, 256);
    EXPECT_EQ(p->Papers()[0].Name, QStringLiteral("Custom"));
    EXPECT_EQ(p->Papers()[1].Number, 9);
    EXPECT_EQ(p->Papers()[2].Number, 1);
    EXPECT_EQ(p->Papers()[3].Number, 11);
    ASSERT_EQ(p->Bins().size(), 3);
    EXPECT_EQ(p->Bins()[0].Name, QStringLiteral("Default"));
    EXPECT_EQ(p->Bins()[0].Number, 7);
    EXPECT_EQ(p->Bins()[2].Number, 14);

    // Index lookups take the driver's number and return the position in the list, with -1 for a
    // number that is not there.
    EXPECT_EQ(p->PaperIndex(11), 3);
    EXPECT_EQ(p->PaperIndex(48), -1);
    EXPECT_EQ(p->BinIndex(14), 2);
    EXPECT_EQ(p->BinIndex(15), -1);
    // Name lookups ignore case and never fail: an unknown paper becomes 256 (Custom) and an
    // unknown tray 7 (Default).
    EXPECT_EQ(p->PaperNameToNumber(QStringLiteral("letter")), 1);
    EXPECT_EQ(p->PaperNameToNumber(QStringLiteral("Tabloid")), 256);
    EXPECT_EQ(p->BinNameToNumber(QStringLiteral("Cassette")), 14);
    EXPECT_EQ(p->BinNameToNumber(QStringLiteral("Tray 9")), 7);

    EXPECT_EQ(p->DefPaper(), 9);
    EXPECT_EQ(p->Paper(), 9);
    EXPECT_EQ(p->DefBin(), 1);
    EXPECT_EQ(p->DefDuplex(), 1);
    EXPECT_EQ(p->DefOrientation(), poPortrait);
    EXPECT_EQ(p->DefPaperWidth(), 210);
    EXPECT_EQ(p->DefPaperHeight(), 297);
    // -1 means that no tray or duplex has been chosen for this printer; the device's own values
    // are read through DefBin and DefDuplex.
    EXPECT_EQ(p->Bin(), -1);
    EXPECT_EQ(p->Duplex(), -1);
}

TEST_F(PrintersTest, CapabilitiesAreWholeMillimetresPerAxis)
{
    TqnvFakePrinter f = fakePrinter(QStringLiteral("P"));
    // Different resolutions per axis expose a mix-up: 119 px is 5.04 mm at 600 dpi but would be
    // 10.08 mm at 300.
    f.DpiX = 300;
    f.DpiY = 600;
    f.OffsetX = 60;      // 5.08 mm
    f.OffsetY = 119;     // 5.04 mm
    f.RightEdge = 50;    // printable 2370 px = 200.66 mm
    f.BottomEdge = 200;  // printable 6697 px = 283.51 mm
    TqnvPrinter *p = only(f);
    ASSERT_TRUE(p->Initialized());
    EXPECT_EQ(p->DPI(), QPoint(300, 600));
    EXPECT_EQ(p->PaperWidth(), 210);
    EXPECT_EQ(p->PaperHeight(), 297);
    EXPECT_EQ(p->LeftMargin(), 5);
    EXPECT_EQ(p->TopMargin(), 5);
    // The far margins are what remains after the rounded printable size and the near margin: 210 -
    // 201 - 5 = 4 and 297 - 284 - 5 = 8.
    EXPECT_EQ(p->RightMargin(), 210 - 201 - 5);
    EXPECT_EQ(p->BottomMargin(), 297 - 284 - 5);
}

TEST_F(PrintersTest, PrinterWithoutResolutionIsNotValidAndRetriedOnNextSelection)
{
    // Must exist before the printer is selected, because the selection itself shows the error.
    test::RecordingMessages messages;
    TqnvFakePrinter f = fakePrinter(QStringLiteral("P"));
    f.DpiX = 0;
    TqnvPrinter *p = only(f);
    EXPECT_FALSE(p->Initialized());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Printer selected is not valid"));
    // Only the fixed Custom entry is there, since the driver's papers are not read from a printer
    // that failed to initialise.
    EXPECT_EQ(p->Papers().size(), 1);
    // Selecting the same index again opens the printer once more because it is still
    // uninitialised. The paper list stays at one entry, so failed attempts do not pile up.
    list->WritePrinterIndex(0);
    EXPECT_EQ(backend.Log(QStringLiteral("P")).Calls.count(QStringLiteral("Open")), 2);
    EXPECT_EQ(p->Papers().size(), 1);
}

TEST_F(PrintersTest, ViewParamsSendOrientationAndPaperOnly)
{
    TqnvPrinter *p = only(fakePrinter(QStringLiteral("P")));
    TqnvPrinterLog &log = backend.Log(QStringLiteral("P"));
    // For a paper the driver lists, the zero width and height are ignored: 11 is 148 x 210 mm, and
    // landscape turns it to 210 x 148.
    p->SetViewParams(11, 0, 0, poLandscape);
    EXPECT_EQ(log.Modes.last().Fields, unsigned(dfOrientation | dfPaperSize));
    EXPECT_EQ(log.Modes.last().PaperSize, 11);
    EXPECT_EQ(log.Modes.last().Orientation, 2);
    EXPECT_EQ(p->Paper(), 11);
    EXPECT_EQ(p->Orientation(), poLandscape);
    EXPECT_EQ(p->PaperWidth(), 210);
    EXPECT_EQ(p->PaperHeight(), 148);

    // A paper the printer lacks is a custom size, laid out on A4's margins.
    p->SetViewParams(48, 100, 150, poPortrait);
    EXPECT_EQ(log.Modes.last().PaperSize, 9);
    EXPECT_EQ(log.Modes.last().Orientation, 1);
    // What is reported differs from what was sent: the driver got 9, while the printer answers
    // with 256 and the requested 100 x 150.
    EXPECT_EQ(p->Paper(), 256);
    EXPECT_EQ(p->PaperWidth(), 100);
    EXPECT_EQ(p->PaperHeight(), 150);
}

TEST_F(PrintersTest, CustomViewSizeFallsBackToFirstPaperThenToNone)
{
    TqnvFakePrinter noA4 = fakePrinter(QStringLiteral("P"));
    // Drops paper 9, which leaves 1 as the first the driver offers and so the one sent in its
    // place.
    noA4.Papers.removeFirst();
    TqnvPrinter *p = only(noA4);
    p->SetViewParams(256, 90, 80, poPortrait);
    EXPECT_EQ(backend.Log(QStringLiteral("P")).Modes.last().PaperSize, 1);
    EXPECT_EQ(p->Paper(), 256);

    TqnvRecordingPrinterBackend bare;
    TqnvFakePrinter none = fakePrinter(QStringLiteral("Q"));
    none.Papers.clear();
    bare.Add(none);
    TqnvPrinters printers(bare);
    auto *q = static_cast<TqnvPrinter *>(printers.ReadPrinter());
    q->SetViewParams(256, 90, 80, poLandscape);
    const TqnvDeviceMode &sent = bare.Log(QStringLiteral("Q")).Modes.last();
    // With no paper to stand in, 256 itself is sent, still without length and width among the
    // fields.
    EXPECT_EQ(sent.PaperSize, 256);
    EXPECT_EQ(sent.Fields, unsigned(dfOrientation | dfPaperSize));
    EXPECT_EQ(q->Paper(), 256);
    // A custom size is taken as already turned: landscape leaves the width at 90, where a listed
    // paper would have its sides swapped.
    EXPECT_EQ(q->PaperWidth(), 90);
    EXPECT_EQ(q->Orientation(), poLandscape);
}

TEST_F(PrintersTest, PrintParamsRecords)
{
    TqnvPrinter *p = only(fakePrinter(QStringLiteral("P")));
    TqnvPrinterLog &log = backend.Log(QStringLiteral("P"));
    // The fields every record here carries. Length and width join them only for a custom size, and
    // duplex is absent because dmNone on this printer resolves to 1.
    const unsigned base = dfOrientation | dfPaperSize | dfCopies | dfDefaultSource | dfCollate;
    struct Case {
        int paper;
        double w, h;
        TPrinterOrientation o;
        unsigned fields;
        int size, length, width, orientation;
        double paperWidth, paperHeight;
    };
    // Lengths go out in tenths of a millimetre. Landscape 100 x 150 is sent as length 1000 and
    // width 1500, portrait the other way round, yet both report 100 x 150. 99.96 becomes 999.6 and
    // rounds to 1000. Paper 48 is not the driver's, so it goes as 256; paper 11 is, so its size
    // stays 0.
    const Case cases[] = {
        {256, 100, 150, poLandscape, base | dfPaperLength | dfPaperWidth, 256, 1000, 1500, 2, 100, 150},
        {256, 100, 150, poPortrait, base | dfPaperLength | dfPaperWidth, 256, 1500, 1000, 1, 100, 150},
        {48, 99.96, 120.04, poPortrait, base | dfPaperLength | dfPaperWidth, 256, 1200, 1000, 1, 100, 120},
        {11, 0, 0, poPortrait, base, 11, 0, 0, 1, 148, 210},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paper);
        // The log runs on through all the cases, so each one measures its own two resets from the
        // count before its call.
        const int resets = int(log.Calls.count(QStringLiteral("ResetContext")));
        p->SetPrintParams(c.paper, c.w, c.h, c.o, 7, dmNone, 3);
        const TqnvDeviceMode &m = log.Modes.last();
        EXPECT_EQ(m.Fields, c.fields);
        EXPECT_EQ(m.PaperSize, c.size);
        EXPECT_EQ(m.PaperLength, c.length);
        EXPECT_EQ(m.PaperWidth, c.width);
        EXPECT_EQ(m.Orientation, c.orientation);
        EXPECT_EQ(m.Copies, 3);
        EXPECT_EQ(m.Collate, 0);
        // Tray 7 leaves the choice to the printer, so its default tray 1 is sent; a tray named
        // outright, such as 14 below, goes as it is.
        EXPECT_EQ(m.DefaultSource, 1);
        EXPECT_EQ(m.Duplex, 1);
        EXPECT_EQ(log.Calls.count(QStringLiteral("ResetContext")), resets + 2);
        EXPECT_EQ(p->Paper(), c.size);
        EXPECT_EQ(p->PaperWidth(), c.paperWidth);
        EXPECT_EQ(p->PaperHeight(), c.paperHeight);
    }
    p->SetPrintParams(9, 0, 0, poPortrait, 14, dmNone, 1);
    EXPECT_EQ(log.Modes.last().DefaultSource, 14);
}

TEST_F(PrintersTest, DuplexModesAndTheDevicesDefault)
{
    TqnvFakePrinter f = fakePrinter(QStringLiteral("P"));
    f.Defaults.Duplex = 3;
    TqnvPrinter *p = only(f);
    EXPECT_TRUE(p->IsDuplexActive());
    const TqnvPrinterLog &log = backend.Log(QStringLiteral("P"));
    struct Case {
        TqnvDuplexMode mode;
        int sent;
        bool flagged;
    };
    // dmNone takes the device's default, 3 here. The duplex field is flagged for 2 and 3 but not
    // for 1, and simplex is tried again after horizontal to show that an earlier flag does not
    // linger.
    for (const Case &c : {Case{dmNone, 3, true}, Case{dmVertical, 2, true}, Case{dmSimplex, 1, false},
                          Case{dmHorizontal, 3, true}, Case{dmSimplex, 1, false}}) {
        SCOPED_TRACE(int(c.mode));
        p->SetPrintParams(9, 0, 0, poPortrait, 7, c.mode, 1);
        EXPECT_EQ(log.Modes.last().Duplex, c.sent);
        EXPECT_EQ((log.Modes.last().Fields & dfDuplex) != 0, c.flagged);
    }
}

TEST_F(PrintersTest, PropertiesDialogChoicesHoldUntilTheDocumentEnds)
{
    TqnvFakePrinter f = fakePrinter(QStringLiteral("P"));
    // Makes the dialog count as accepted; DialogMode is what it hands back.
    f.DialogResult = 1;
    f.DialogMode.DefaultSource = 15;
    f.DialogMode.Duplex = 2;
    TqnvPrinter *p = only(f);
    const TqnvPrinterLog &log = backend.Log(QStringLiteral("P"));
    p->PropertiesDlg();
    EXPECT_EQ(p->Bin(), 15);
    EXPECT_EQ(p->DefBin(), 15);
    EXPECT_EQ(p->Duplex(), 2);
    // Asks for the automatic tray and simplex, but the dialog's tray 15 and duplex 2 win while
    // they hold.
    p->SetPrintParams(9, 0, 0, poPortrait, 7, dmSimplex, 1);
    EXPECT_EQ(log.Modes.last().DefaultSource, 15);
    EXPECT_EQ(log.Modes.last().Duplex, 2);
    p->BeginDoc();
    p->EndDoc();
    // Ending the document drops the choices, and a last ResetContext sends the device its defaults
    // again. The simplex request after that is obeyed.
    EXPECT_EQ(p->Bin(), -1);
    EXPECT_EQ(p->Duplex(), -1);
    EXPECT_EQ(log.Calls.last(), QStringLiteral("ResetContext"));
    EXPECT_EQ(log.Modes.last().DefaultSource, p->DefBin());
    EXPECT_EQ(log.Modes.last().Duplex, 1);
    EXPECT_TRUE(log.Modes.last().Fields & dfDefaultSource);
    p->SetPrintParams(9, 0, 0, poPortrait, 7, dmSimplex, 1);
    EXPECT_EQ(log.Modes.last().Duplex, 1);

    // A dialog the user cancels changes nothing.
    TqnvRecordingPrinterBackend other;
    TqnvFakePrinter cancelled = fakePrinter(QStringLiteral("Q"));
    // DialogResult is left alone, so this tray must not reach the printer even though the dialog
    // filled it in.
    cancelled.DialogMode.DefaultSource = 15;
    other.Add(cancelled);
    TqnvPrinters printers(other);
    printers.ReadPrinter()->PropertiesDlg();
    EXPECT_EQ(printers.ReadPrinter()->Bin(), -1);
    EXPECT_EQ(printers.ReadPrinter()->DefBin(), 1);
}

TEST_F(PrintersTest, DocumentsAreTitledAndMoveBetweenContexts)
{
    TqnvPrinter *p = only(fakePrinter(QStringLiteral("P")));
    const TqnvPrinterLog &log = backend.Log(QStringLiteral("P"));
    p->BeginDoc();
    EXPECT_TRUE(p->Printing());
    EXPECT_EQ(log.Titles.last(), QStringLiteral("Quillon Document"));
    // The last two entries prove the order: the full context is made directly before the document
    // starts on it.
    EXPECT_EQ(log.Calls.mid(log.Calls.size() - 2), (QStringList{QStringLiteral("MakeContext full"), QStringLiteral("StartDoc")}));
    p->BeginPage();
    p->EndPage();
    p->EndDoc();
    EXPECT_FALSE(p->Printing());
    EXPECT_TRUE(log.Calls.contains(QStringLiteral("MakeContext info")));

    p->SetTitle(QStringLiteral("Конфигурация"));
    p->BeginDoc();
    EXPECT_EQ(log.Titles.last(), QStringLiteral("Конфигурация"));
    p->Abort();
    EXPECT_FALSE(p->Printing());
    const qsizetype abort = log.Calls.lastIndexOf(QStringLiteral("AbortDoc"));
    // Without this guard a missing AbortDoc would give -1, and the next line would look at the
    // first entry of the log. value() returns an empty string past the end, so a missing EndDoc
    // fails the check without a crash.
    ASSERT_GE(abort, 0);
    EXPECT_EQ(log.Calls.value(abort + 1), QStringLiteral("EndDoc"));
}

TEST_F(PrintersTest, RawOutputPassesBytesUnchanged)
{
    TqnvPrinter *p = only(fakePrinter(QStringLiteral("P")));
    const TqnvPrinterLog &log = backend.Log(QStringLiteral("P"));
    // Refused because no raw document is open. The exact comparison at the end also shows that
    // these bytes were not kept for later.
    EXPECT_FALSE(p->WriteRAWDoc("lost"));
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    const QByteArray escapes("\x1b@\r\n\x0c\x00 end", 10);
    ASSERT_TRUE(p->BeginRAWDoc());
    // Raw documents get no made-up title.
    EXPECT_EQ(log.Titles.last(), QString());
    EXPECT_TRUE(p->WriteRAWDoc(all));
    EXPECT_TRUE(p->WriteRAWDoc(escapes));
    EXPECT_TRUE(p->EndRAWDoc());
    EXPECT_EQ(log.Raw, all + escapes);
}

TEST_F(PrintersTest, PrinterCanvasKeepsPointSizesAtThePrintersResolution)
{
    TqnvFakePrinter f = fakePrinter(QStringLiteral("P"));
    f.DpiY = 300;
    TqnvPrinter *p = only(f);
    TqnvPrinterCanvas *canvas = p->Canvas();
    EXPECT_EQ(canvas->Printer(), p);
    EXPECT_EQ(canvas->ppiY(), 300);
    CanvasFont font;
    font.height = 13; // 9.75 pt at 96 dpi, a 10-point font
    canvas->SetFontAt(font, 96);
    // The size goes through whole points: 13 px at 96 dpi is 9.75 pt, taken as 10, and 10 x 300 /
    // 72 = 41.7 gives 42. Scaling the pixels directly would give 41.
    EXPECT_EQ(canvas->font().height, 42);
    EXPECT_EQ(canvas->FontPixelsPerInch(), 300);
    // A font already measured at the canvas's resolution keeps its height.
    canvas->SetFontAt(font, 300);
    EXPECT_EQ(canvas->font().height, 13);
    // Drawing outside a document goes nowhere and does no harm.
    canvas->textOut(10, 10, QStringLiteral("nowhere"));
}

TEST_F(PrintersTest, PdfFolderPrinterWritesEachDocumentWithItsPages)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TqnvRecordingPrinterBackend folder(dir.path());
    folder.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    TqnvPrinters printers(folder);
    TqnvCustomPrinter *p = printers.ReadPrinter();
    ASSERT_TRUE(p->Initialized());
    p->SetPrintParams(9, 0, 0, poPortrait, 7, dmNone, 1);
    p->BeginDoc();
    ASSERT_TRUE(p->Printing());
    p->BeginPage();
    p->Canvas()->textOut(600, 600, QStringLiteral("First sheet"));
    p->EndPage();
    // Sent after one page ends and before the next begins, so it applies from the second page on.
    p->SetPrintParams(11, 0, 0, poLandscape, 7, dmNone, 1);
    p->BeginPage();
    p->Canvas()->textOut(600, 600, QStringLiteral("Second sheet"));
    p->EndPage();
    p->EndDoc();

    const QString pdf = dir.filePath(QStringLiteral("001.pdf"));
    // The page range makes pdfinfo print a size line for each page instead of a single one for the
    // document.
    const test::ProcessResult info = test::runProcess(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("2"), pdf});
    ASSERT_EQ(info.code, 0) << info.errText().toStdString();
    const QString shown = info.outText();
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("Pages:\\s+2\n")))) << shown.toStdString();
    // A4 portrait, then A5 landscape: the settings sent between pages reach the next page.
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("Page\\s+1 size:\\s+595 x 842 pts"))));
    // A5 landscape is 210 x 148 mm; at 72 points to 25.4 mm that is 595 x 420.
    EXPECT_TRUE(shown.contains(QRegularExpression(QStringLiteral("Page\\s+2 size:\\s+595 x 420 pts"))));
    const test::ProcessResult text = test::runProcess(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.outText().contains(QStringLiteral("First sheet")));
    EXPECT_TRUE(text.outText().contains(QStringLiteral("Second sheet")));

    // Printing to a file puts the document there instead.
    const QString file = dir.filePath(QStringLiteral("out.prn"));
    p->SetFileName(file);
    p->BeginDoc();
    p->BeginPage();
    p->EndPage();
    p->EndDoc();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_TRUE(out.read(5) == "%PDF-");
    // The document sent to a named file uses up no number in the folder.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("002.pdf"))));
    out.close();

    // A later run of the program prints into the same folder: the first document stays.
    const QByteArray first = test::readFileBytes(pdf);
    // A new backend has no memory of the first one's count, so 001.pdf survives only if the files
    // already in the folder are taken into account.
    TqnvRecordingPrinterBackend later(dir.path());
    later.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    TqnvPrinters again(later);
    TqnvCustomPrinter *next = again.ReadPrinter();
    next->SetPrintParams(9, 0, 0, poPortrait, 7, dmNone, 1);
    next->BeginDoc();
    next->BeginPage();
    next->EndPage();
    next->EndDoc();
    EXPECT_EQ(test::readFileBytes(pdf), first);
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("002.pdf"))));
}

TEST_F(PrintersTest, GlobalListReadsTheInstalledBackend)
{
    backend.Add(fakePrinter(QStringLiteral("Office")));
    TqnvPrinterBackend *previous = SetPrinterBackend(&backend);
    // The global list may have been built over the previous backend; freeing it makes the next
    // GlobalPrinters() read the one just installed.
    FreeGlobalPrinters();
    EXPECT_EQ(GlobalPrinters().Printers(), QStringList{QStringLiteral("Office")});
    EXPECT_TRUE(GlobalPrinters().HasPhysicalPrinters());
    // The global list goes before the backend is swapped back, and both happen before the
    // fixture's backend dies, so that nothing global still points to it.
    FreeGlobalPrinters();
    SetPrinterBackend(previous);
}

TEST(GuiThread, WorkerCallsRunOnTheApplicationThreadWhileTheWorkerWaits)
{
    // An empty function is accepted and simply returns, here and from the worker below.
    RunOnGuiThread({});
    QThread *ranOn = nullptr;
    // On the application thread the call runs at once: the result is there on the next line with
    // no event loop turning.
    RunOnGuiThread([&] { ranOn = QThread::currentThread(); });
    EXPECT_EQ(ranOn, QThread::currentThread());

    std::atomic<bool> done{false};
    std::atomic<bool> sawResult{false};
    // Cleared so that the worker's check cannot pass on the value left by the direct call.
    ranOn = nullptr;
    std::thread worker([&] {
        RunOnGuiThread([&] { ranOn = QThread::currentThread(); });
        // The call has finished by the time the worker goes on.
        sawResult = ranOn != nullptr;
        RunOnGuiThread({});
        done = true;
    });
    // The worker's calls need this thread to handle events. Joining straight away would leave each
    // thread waiting for the other.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(sawResult);
}

} // namespace
