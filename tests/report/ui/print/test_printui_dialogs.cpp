// The print dialog and the page settings window on two fake printers: the paper choice across
// printers and modes, print to file, the current page, duplex from the properties dialog,
// page ranges checked on OK; units, custom sizes, empty and bad numbers. End to end: the real
// dialog prints a numbered report on the test PDF printer, checked with poppler.
#include "report/model/coreinit.h"
#include "report/base/messagepump.h"
#include "report/base/papersizes.h"
#include "report/base/resources.h"
#include "report/output/printers/cupsprinters.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"
#include "report/ui/print/pagesettings.h"
#include "report/ui/print/printdialog.h"
#include "report/ui/print/printerproperties.h"
#include "report/model/report.h"
#include "report/model/pages.h"
#include "report/model/viewsinit.h"

#include "common/formatsettings.h"
#include "common/rounding.h"
#include "report/output/output_support.h"
#include "support/fakes.h"
#include "support/privatecups.h"
#include "support/process.h"
#include "support/qtprint.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFormLayout>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// "alpha PDF": A4, A5, Letter at 600 dpi without margins; "Zeta duplex": A4 and Legal at
// 300 dpi with 50-pixel margins and short-side duplex, its properties dialog choosing vertical
// duplex, Legal and three copies.
void addFakePrinters(TqnvRecordingPrinterBackend &backend)
{
    TqnvFakePrinter alpha;
    alpha.Name = QStringLiteral("alpha PDF");
    alpha.Papers = {{9, QStringLiteral("A4"), QSizeF(210, 297)},
                    {11, QStringLiteral("A5"), QSizeF(148, 210)},
                    {1, QStringLiteral("Letter"), QSizeF(215.9, 279.4)}};
    alpha.Defaults.PaperSize = 9;
    backend.Add(alpha);
    TqnvFakePrinter zeta;
    zeta.Name = QStringLiteral("Zeta duplex");
    zeta.Papers = {{9, QStringLiteral("A4"), QSizeF(210, 297)}, {5, QStringLiteral("Legal"), QSizeF(215.9, 355.6)}};
    zeta.Defaults.PaperSize = 9;
    // The number saved here is one above the index in the duplex list: 3 is Horizontal (index 2)
    // and 2, set below for the properties dialog, is Vertical (index 1).
    zeta.Defaults.Duplex = 3;
    zeta.DpiX = zeta.DpiY = 300;
    zeta.OffsetX = zeta.OffsetY = zeta.RightEdge = zeta.BottomEdge = 50;
    // The fake answers its properties dialog with this result and hands over DialogMode, so 1
    // stands for OK, the same value ShowPrinterProperties returns on OK.
    zeta.DialogResult = 1;
    zeta.DialogMode.Duplex = 2;
    zeta.DialogMode.DefaultSource = 7;
    zeta.DialogMode.PaperSize = 5;
    zeta.DialogMode.Copies = 3;
    // Only paper and copies are flagged, although Duplex and DefaultSource are filled in as well.
    // The properties test still expects Vertical to reach the print dialog, so the duplex choice
    // must not depend on a flag here.
    zeta.DialogMode.Fields = dfPaperSize | dfCopies;
    zeta.Location = QStringLiteral("Second floor, room 214");
    backend.Add(zeta);
    // The default is the printer a newly opened dialog starts on. Tests that check the paper
    // count, the empty place or the restored printer rely on it being alpha.
    backend.SetDefault(QStringLiteral("alpha PDF"));
}

// What a user sees wrong in a fixed layout: named controls of one parent that overlap, and
// one-line texts wider than their control (cut at the edge).
QStringList layoutFaults(QWidget *Top)
{
    // Walks the widget tree breadth first from Top and returns one line of text per fault, so
    // comparing with an empty list prints each fault when a test fails.
    QStringList faults;
    // Skips unnamed widgets and Qt's own inner parts, whose names start with "qt_". isVisibleTo
    // asks whether the widget would show if Top did, so the check also works on a dialog that was
    // never shown.
    const auto named = [Top](QWidget *w) {
        return !w->objectName().isEmpty() && !w->objectName().startsWith(QLatin1String("qt_")) && w->isVisibleTo(Top);
    };
    // A queue of widgets whose children are still to be checked. Only named, visible children are
    // added, so whatever lies inside an unnamed container is not looked at.
    QList<QWidget *> parents{Top};
    while (!parents.isEmpty()) {
        QWidget *parent = parents.takeFirst();
        QList<QWidget *> kids;
        for (QWidget *w : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            if (named(w))
                kids << w;
        // Starting j at i + 1 compares each pair of siblings once. Controls that merely touch do
        // not count: one covering x 0 to 99 and one starting at 100 share no pixel.
        for (qsizetype i = 0; i < kids.size(); ++i) {
            for (qsizetype j = i + 1; j < kids.size(); ++j)
                if (kids[i]->geometry().intersects(kids[j]->geometry()))
                    faults << kids[i]->objectName() + QLatin1String(" overlaps ") + kids[j]->objectName();
            QWidget *w = kids[i];
            const auto *label = qobject_cast<QLabel *>(w);
            // Wrapped labels are left out because they may be narrower than their size hint and
            // still show all their text; empty labels have nothing to cut.
            const bool oneLine = (label && !label->wordWrap() && !label->text().isEmpty()) ||
                                 qobject_cast<QRadioButton *>(w) || qobject_cast<QCheckBox *>(w);
            if (oneLine && w->sizeHint().width() > w->width())
                faults << w->objectName() + QLatin1String(" cut: ") + QString::number(w->sizeHint().width()) +
                              QLatin1String(" > ") + QString::number(w->width());
            // A child's geometry is in its parent's coordinates, the same system as
            // parent->rect(), so the two can be compared directly.
            if (!parent->rect().contains(w->geometry()))
                faults << w->objectName() + QLatin1String(" outside ") + parent->objectName();
            parents << w;
        }
    }
    return faults;
}

// Base fixture for dialogs driven without an event loop: it puts the two fake printers in place,
// and tests call the dialog's handlers directly. The page settings tests derive from it and reuse
// the same setup.
class PrintDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }
    void SetUp() override
    {
        addFakePrinters(backend);
        scope = std::make_unique<BackendScope>(&backend);
        // Any dialog that goes through the hook is cancelled at once, so a test cannot hang on a
        // window it did not expect. Tests that want another answer set their own hook after this.
        setDialogHook([](QDialog &) { return int(QDialog::Rejected); });
    }
    void TearDown() override
    {
        // Clears whichever hook the test left behind, including lambdas that hold references to
        // the test's locals, then takes the backend out of use while it still exists.
        setDialogHook({});
        scope.reset();
    }
    // Does by hand what showing the dialog would do: the fields must be set before FormShow, which
    // fills the controls from them. The dialog keeps a pointer to options and writes through it on
    // OK, so options must outlive the dialog.
    std::unique_ptr<TqnvPrintDialog> open(TqnvPrintOptions &options, TqnvDuplexMode duplex = dmNone)
    {
        auto dialog = std::make_unique<TqnvPrintDialog>();
        dialog->AOptions = &options;
        dialog->ADuplexMode = duplex;
        // The page that the "current page" choice stands for; ChoicesWrittenOnlyOnOk expects it
        // back as the page range "7".
        dialog->CurPreviewPage = 7;
        dialog->FormShow();
        return dialog;
    }
    static void choosePrinter(TqnvPrintDialog &d, const QString &name)
    {
        d.PrintersCB->setCurrentIndex(d.PrintersCB->findText(name));
        // Setting the index from code is not a user's pick, so the click handler is called
        // explicitly to make the dialog switch printers.
        d.PrintersCBClick();
    }
    static void chooseMode(TqnvPrintDialog &d, TqnvPrintMode mode)
    {
        // The enum value is used as the list index, so the entries of the mode list must stay in
        // the order of TqnvPrintMode.
        d.PrintModeCB->setCurrentIndex(int(mode));
        d.PrintModeCBClick();
    }

    // Declared before scope, which holds a pointer to it: members are destroyed in reverse order,
    // so the scope goes first even if TearDown did not reset it.
    TqnvRecordingPrinterBackend backend;
    std::unique_ptr<BackendScope> scope;
};

TEST_F(PrintDialogTest, PaperChoiceFollowsModeAndPrinter)
{
    TqnvPrintOptions options;
    options.PrintMode = pmSplit;
    // 256 is the sheet value behind the "Default" entry; the end of this test checks that it
    // survives OK unchanged.
    options.PrintOnSheet = 256;
    auto d = open(options);
    EXPECT_EQ(d->PrintersCB->count(), 2);
    EXPECT_EQ(d->PagPageSizeCB->currentText(), QStringLiteral("Default"));
    EXPECT_TRUE(d->PagPageSizeCB->isEnabled());
    EXPECT_EQ(d->PagPageSizeCB->count(), 4); // "Default" and the three papers, no custom size

    // A sheet kept by name across printers, else "Default".
    d->PagPageSizeCB->setCurrentIndex(d->PagPageSizeCB->findText(QStringLiteral("A5")));
    // Zeta has no A5, so the choice falls back to "Default". A4 is on both printers and therefore
    // survives the switch back to alpha.
    choosePrinter(*d, QStringLiteral("Zeta duplex"));
    EXPECT_EQ(d->PagPageSizeCB->currentText(), QStringLiteral("Default"));
    d->PagPageSizeCB->setCurrentIndex(d->PagPageSizeCB->findText(QStringLiteral("A4")));
    choosePrinter(*d, QStringLiteral("alpha PDF"));
    EXPECT_EQ(d->PagPageSizeCB->currentText(), QStringLiteral("A4"));

    // The default mode shows entry 0 and locks the list, but the A4 chosen before is remembered:
    // switching to pmJoin brings it back without a new choice.
    chooseMode(*d, pmDefault);
    EXPECT_FALSE(d->PagPageSizeCB->isEnabled());
    EXPECT_EQ(d->PagPageSizeCB->currentIndex(), 0);
    chooseMode(*d, pmJoin);
    EXPECT_EQ(d->PagPageSizeCB->currentText(), QStringLiteral("A4"));

    d->done(QDialog::Accepted);
    EXPECT_EQ(options.PrintMode, pmJoin);
    EXPECT_EQ(options.PrintOnSheet, kPaperA4);

    // A dialog opened and accepted without touching anything must hand back the same sheet, not
    // the number of some real paper.
    TqnvPrintOptions kept;
    kept.PrintMode = pmSplit;
    kept.PrintOnSheet = 256;
    auto again = open(kept);
    again->done(QDialog::Accepted);
    EXPECT_EQ(kept.PrintOnSheet, 256);
}

TEST_F(PrintDialogTest, ChoicesWrittenOnlyOnOk)
{
    TqnvPrintOptions options;
    options.Copies = 3;
    options.PageNumbers = QStringLiteral("2-4");
    auto d = open(options);
    EXPECT_TRUE(d->PageNumbersRB->isChecked());
    EXPECT_EQ(d->CopiesE->value(), 3);
    d->CurPageRB->setChecked(true);
    d->CollateCB->setChecked(false);
    d->OrderCB->setCurrentIndex(1);
    d->PrintPagesCB->setCurrentIndex(int(ppEven));
    d->DuplexCB->setCurrentIndex(int(dmHorizontal));
    d->CopiesE->setValue(5000);
    // Cancelling must leave options as they were. The same choices are then made again in a new
    // dialog, so the result code is the only difference between the two halves.
    d->done(QDialog::Rejected);
    EXPECT_EQ(options.PageNumbers, QStringLiteral("2-4"));
    EXPECT_EQ(options.Copies, 3);

    // The new dialog is built before the assignment destroys the old one, so for a moment both
    // exist and point to the same options.
    d = open(options);
    d->CurPageRB->setChecked(true);
    d->CollateCB->setChecked(false);
    d->OrderCB->setCurrentIndex(1);
    d->PrintPagesCB->setCurrentIndex(int(ppEven));
    d->DuplexCB->setCurrentIndex(int(dmHorizontal));
    d->CopiesE->setValue(5000);
    d->done(QDialog::Accepted);
    // The current page replaces the old range "2-4", and the 5000 copies asked for are held to the
    // limit of 1000.
    EXPECT_EQ(options.PageNumbers, QStringLiteral("7"));
    EXPECT_EQ(options.Copies, 1000);
    EXPECT_FALSE(options.Collate);
    EXPECT_TRUE(options.Reverse);
    EXPECT_EQ(options.PrintPages, ppEven);
    // The duplex choice is not part of the print options: it is read from the dialog's own
    // ADuplexMode after OK.
    EXPECT_EQ(d->ADuplexMode, dmHorizontal);
}

// Only digits, "," and "-" get into the page range, typed or pasted; a range that cannot be
// read is reported on OK and the dialog stays open.
TEST_F(PrintDialogTest, PageRangeEntryAndCheck)
{
    RecordingMessages messages;
    TqnvPrintOptions options;
    auto d = open(options);
    // An insertion with one wrong character is refused as a whole rather than filtered: the field
    // stays empty instead of ending up with "1,3-5".
    d->PageNumbersE->insert(QStringLiteral("1a,3-x5"));
    EXPECT_EQ(d->PageNumbersE->text(), QString());
    d->PageNumbersE->insert(QStringLiteral("1,3-5"));
    EXPECT_EQ(d->PageNumbersE->text(), QStringLiteral("1,3-5"));

    d->PageNumbersRB->setChecked(true);
    // The message names the field, and what it wants.
    for (const char *bad : {"-3", "1,"}) {
        messages.shown.clear();
        d->PageNumbersE->setText(QLatin1String(bad));
        // -1 is neither Accepted (1) nor Rejected (0), so finding it unchanged after done() proves
        // that the dialog did not close.
        d->setResult(-1);
        d->done(QDialog::Accepted);
        EXPECT_EQ(d->result(), -1) << bad;
        // The empty quotes in the message are the missing number itself: "-3" has nothing before
        // its dash, and "1," has nothing after its comma.
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Pages: \"%1\": '' is not a valid integer value. Enter page numbers and/or "
                                                               "page ranges, separated by commas. For example, 1,3,5-12")
                                                    .arg(QLatin1String(bad))});
        EXPECT_TRUE(options.PageNumbers.isEmpty()) << bad;
    }
    // A range without an end is valid, unlike one without a start, and is stored exactly as typed.
    d->PageNumbersE->setText(QStringLiteral("12-"));
    d->done(QDialog::Accepted);
    EXPECT_EQ(d->result(), int(QDialog::Accepted));
    EXPECT_EQ(options.PageNumbers, QStringLiteral("12-"));
}

TEST_F(PrintDialogTest, PrintToFileAndPrinterRestore)
{
    ScriptedFiles files;
    TqnvPrintOptions options;
    auto d = open(options);
    choosePrinter(*d, QStringLiteral("Zeta duplex"));
    d->FileCB->setChecked(true);
    // An empty file name stands for a cancelled file choice. FormHide then turns the accepted
    // result, passed by reference, into Rejected and makes the printer that was current at opening
    // current again.
    files.answers = {QString()};
    int result = QDialog::Accepted;
    d->FormHide(result);
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_EQ(GlobalPrinters().ReadPrinter()->Name(), QStringLiteral("alpha PDF"));

    d = open(options);
    choosePrinter(*d, QStringLiteral("Zeta duplex"));
    d->FileCB->setChecked(true);
    // With a file name given, OK keeps the newly chosen printer, and the extension is replaced for
    // it: "/tmp/out.pdf" becomes "/tmp/out.prn".
    files.answers = {QStringLiteral("/tmp/out.pdf")};
    d->done(QDialog::Accepted);
    EXPECT_EQ(GlobalPrinters().ReadPrinter()->Name(), QStringLiteral("Zeta duplex"));
    EXPECT_EQ(GlobalPrinters().ReadPrinter()->FileName(), QStringLiteral("/tmp/out.prn"));
    // Takes the file name off the printer again so that it does not outlast the test.
    GlobalPrinters().ReadPrinter()->SetFileName(QString());
}

// The duplex and copies chosen in the printer's properties reach the print options; the
// paper chosen there leaves the print mode and its sheet as they were.
TEST_F(PrintDialogTest, PropertiesChooseDuplexAndCopiesNotThePrintMode)
{
    TqnvPrintOptions options;
    auto d = open(options);
    choosePrinter(*d, QStringLiteral("Zeta duplex"));
    // The fake returns duplex 2, Legal and three copies. Duplex and copies must appear in the
    // dialog at once, while the paper list stays locked on "Default".
    d->PropButtonClick();
    EXPECT_EQ(d->DuplexCB->currentText(), QStringLiteral("Vertical"));
    EXPECT_EQ(d->ADuplexMode, dmVertical);
    EXPECT_EQ(d->CopiesE->value(), 3);
    EXPECT_EQ(d->PrintModeCB->currentIndex(), int(pmDefault));
    EXPECT_EQ(d->PagPageSizeCB->currentText(), QStringLiteral("Default"));
    EXPECT_FALSE(d->PagPageSizeCB->isEnabled());
    int result = QDialog::Accepted;
    ASSERT_TRUE(d->FormHide(result));
    EXPECT_EQ(options.Copies, 3);
    EXPECT_EQ(options.PrintMode, pmDefault);
    EXPECT_EQ(options.PrintOnSheet, 256);
}

// "Where:" tells where the chosen printer stands, as its printing system says.
TEST_F(PrintDialogTest, WhereShowsThePrintersPlace)
{
    TqnvPrintOptions options;
    auto d = open(options);
    // alpha was given no location: the caption stays and only the value beside it is empty.
    EXPECT_EQ(d->WhereL->text(), QStringLiteral("Where:"));
    EXPECT_EQ(d->WhereL1->text(), QString());
    choosePrinter(*d, QStringLiteral("Zeta duplex"));
    EXPECT_EQ(d->WhereL1->text(), QStringLiteral("Second floor, room 214"));
}

// The properties window over a queue's options: it shows the record, and OK writes the
// choices back; a queue without two sides offers none.
TEST_F(PrintDialogTest, PropertiesWindowEditsTheRecord)
{
    // The request says what the window may offer, while mode is the record being edited: it is
    // read to fill the controls and changed in place on OK.
    TqnvPropertiesRequest request;
    request.PrinterName = QStringLiteral("Queue");
    request.Papers = {{9, QStringLiteral("A4"), QSizeF(210, 297)}, {1, QStringLiteral("Letter"), QSizeF(215.9, 279.4)}};
    request.Bins = {{1, QStringLiteral("Top")}, {2, QStringLiteral("Bottom")}};
    request.CanDuplex = true;
    request.FileFormats = {ffPdf, ffPostScript};
    TqnvDeviceMode mode;
    mode.PaperSize = 9;
    mode.DefaultSource = DMBIN_AUTO;
    // Plays the user. If the window does not open showing A4, the default tray and the first
    // duplex entry, it cancels, and the ASSERT on the return value below fails.
    setDialogHook([](QDialog &dialog) {
        auto *f = qobject_cast<TqnvPrinterPropertiesForm *>(&dialog);
        if (!f || f->PaperCB->currentText() != QStringLiteral("A4") || f->TrayCB->currentText() != QStringLiteral("Default") ||
            f->DuplexCB->currentIndex() != 0 || !f->DuplexCB->isEnabled())
            return int(QDialog::Rejected);
        f->PaperCB->setCurrentIndex(1);
        f->TrayCB->setCurrentIndex(f->TrayCB->findText(QStringLiteral("Bottom")));
        // Index 2 is the Horizontal entry and is written to the record as 3, one above the index.
        f->DuplexCB->setCurrentIndex(2);
        f->CopiesE->setValue(4);
        f->FileFormatCB->setCurrentIndex(f->FileFormatCB->findText(QStringLiteral("PostScript")));
        return int(QDialog::Accepted);
    });
    ASSERT_EQ(ShowPrinterProperties(request, mode), 1);
    EXPECT_EQ(mode.PaperSize, 1);
    EXPECT_EQ(mode.DefaultSource, 2);
    EXPECT_EQ(mode.Duplex, 3);
    EXPECT_EQ(mode.Copies, 4);
    EXPECT_EQ(mode.FileFormat, ffPostScript);

    request.CanDuplex = false;
    // The record still holds Duplex 3 from the first round. With the list disabled, OK must leave
    // that value alone rather than reset it to one-sided.
    const TqnvDeviceMode before = mode;
    setDialogHook([](QDialog &dialog) {
        auto *f = qobject_cast<TqnvPrinterPropertiesForm *>(&dialog);
        return f && !f->DuplexCB->isEnabled() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    ASSERT_EQ(ShowPrinterProperties(request, mode), 1);
    EXPECT_EQ(mode.Duplex, before.Duplex);
    setDialogHook([](QDialog &) { return int(QDialog::Rejected); });
    // A value set just before cancelling: the window returns 0 and the 9 must still be there.
    mode.Copies = 9;
    EXPECT_EQ(ShowPrinterProperties(request, mode), 0);
    EXPECT_EQ(mode.Copies, 9);
}

// The properties window speaks the string table's language: a pack loaded later renames it.
TEST_F(PrintDialogTest, PropertiesWindowTextsComeFromTheStringTable)
{
    TqnvPropertiesRequest request;
    request.PrinterName = QStringLiteral("Queue");
    request.Papers = {{9, QStringLiteral("A4"), QSizeF(210, 297)}};
    request.Bins = {{1, QStringLiteral("Tray 1")}};
    // Builds a new window on each call, because the texts are looked up while it is constructed.
    // The list holds the title, the five field labels, the first tray entry, the duplex entries
    // and the buttons, in that order.
    const auto texts = [&request] {
        TqnvPrinterPropertiesForm f(request, TqnvDeviceMode());
        auto *form = qobject_cast<QFormLayout *>(f.layout());
        QStringList t{f.windowTitle()};
        for (QWidget *field : std::initializer_list<QWidget *>{f.PaperCB, f.TrayCB, f.DuplexCB, f.CopiesE, f.FileFormatCB})
            t << qobject_cast<QLabel *>(form->labelForField(field))->text();
        t << f.TrayCB->itemText(0);
        for (int i = 0; i < f.DuplexCB->count(); ++i)
            t << f.DuplexCB->itemText(i);
        for (QPushButton *b : f.findChildren<QPushButton *>())
            t << b->text();
        return t;
    };
    EXPECT_EQ(texts(), (QStringList{"Queue - Properties", "Size", "Paper source", "Duplex", "Number of copies", "Print to file", "Default",
                                    "Simplex", "Vertical", "Horizontal", "OK", "Cancel"}));
    const auto pack = [](const QByteArray &Items) {
        GlobalResources().AddXML("<?xml version=\"1.1\" encoding=\"utf-8\"?><Resources CodePage=\"1252\">" + Items + "</Resources> ");
    };
    // String resources are found by name; the Cancel button's text goes under the name "2".
    pack(R"(<StrRes Name="prSource" Text="Papierquelle"/><StrRes Name="dupVert" Text="Lange Kante"/><StrRes Name="2" Text="Abbrechen"/>)");
    const QStringList renamed = texts();
    // The string table is shared by the whole process, so the English texts are put back before
    // anything is checked, or later tests would see the German ones.
    pack(R"(<StrRes Name="prSource" Text="Paper source"/><StrRes Name="dupVert" Text="Vertical"/><StrRes Name="2" Text="Cancel"/>)");
    EXPECT_TRUE(renamed.contains(QStringLiteral("Papierquelle")));
    EXPECT_TRUE(renamed.contains(QStringLiteral("Lange Kante")));
    EXPECT_TRUE(renamed.contains(QStringLiteral("Abbrechen")));
}

// The print dialog over a queue of a private print server: "Where:" gives where the queue
// stands, and its properties window offers the trays by the names the queue's driver gives.
TEST(PrintDialogOnCups, WhereAndTraysComeFromTheQueue)
{
    // The server may not be available on the machine running the tests; the test is then skipped
    // with the reason instead of failing.
    if (!PrivateCups::Get())
        GTEST_SKIP() << "no private print server: " << PrivateCups::Reason().toStdString();
    InitReportCore();
    InitReportViews();
    TqnvCupsPrinterBackend backend;
    // The order of these locals matters: the dialog is destroyed first, then the scope, then the
    // backend they both use.
    const BackendScope scope(&backend);
    TqnvPrintOptions options;
    TqnvPrintDialog d;
    d.AOptions = &options;
    d.FormShow();
    d.PrintersCB->setCurrentIndex(d.PrintersCB->findText(QLatin1String(PrivateCups::kTraysQueue)));
    d.PrintersCBClick();
    EXPECT_EQ(d.WhereL1->text(), QLatin1String(PrivateCups::kLocation));
    QStringList trays;
    // Collects the tray names from the properties window and cancels it, so nothing is written
    // back.
    setDialogHook([&trays](QDialog &dialog) {
        if (auto *f = qobject_cast<TqnvPrinterPropertiesForm *>(&dialog))
            for (int i = 0; i < f->TrayCB->count(); ++i)
                trays << f->TrayCB->itemText(i);
        return int(QDialog::Rejected);
    });
    // Connects the backend's request for a properties dialog to the real window, which in turn is
    // answered by the dialog hook above. Both hooks are cleared by hand afterwards, since this
    // test has no fixture to do it.
    SetPropertiesDialogHook(&ShowPrinterProperties);
    d.PropButtonClick();
    SetPropertiesDialogHook(nullptr);
    setDialogHook({});
    // "Default" comes first, ahead of the trays the driver names.
    EXPECT_EQ(trays, (QStringList{"Default", "Tray 1", "Tray 2", "Manual Feed"}));
}

// ---- page settings

class PageSettingsTest : public PrintDialogTest {
protected:
    void SetUp() override
    {
        PrintDialogTest::SetUp();
        // Number formats are global; the tests expect the reset state, which writes a decimal
        // comma, as in "8,27".
        resetFormatSettings();
        page.create(nullptr);
        // The page keeps its sizes and margins in millimetres, while the form shows them in the
        // chosen unit: A4's 210 appears as 21 cm.
        page.SetPaperSize(kPaperA4);
        page.SetLeftMargin(10);
        page.SetRightMargin(10);
        page.SetTopMargin(10);
        page.SetBottomMargin(10);
    }
    void TearDown() override
    {
        resetFormatSettings();
        PrintDialogTest::TearDown();
    }
    // Opens the form on the fixture's page, first writing units to a preferences file the report
    // reads them from; null leaves the report's preferences as they are. It hides the base class's
    // open(), so tests call that one as PrintDialogTest::open.
    std::unique_ptr<TqnvPageSettingsForm> open(const char *units)
    {
        if (units) {
            QFile ini(dir.filePath(QStringLiteral("prefs.ini")));
            EXPECT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write(QByteArray("[Form5.TqnvDesignerForm]\nUnits=") + units + "\n");
            ini.close();
            report.SetIniFile(ini.fileName());
        }
        auto form = std::make_unique<TqnvPageSettingsForm>();
        // Both pointers must be set before FormShow fills the controls from them. All forms in one
        // test share this page, so what one writes on OK the next one shows.
        form->FPage = &page;
        form->FReport = &report;
        form->FormShow();
        return form;
    }
    QTemporaryDir dir;
    TqnvReportPage page;
    TqnvReport report;
};

// Both windows in the program's fonts: nothing overlaps, no text is cut.
TEST_F(PageSettingsTest, LayoutsShowEveryControlWhole)
{
    TqnvPrintOptions options;
    auto print = PrintDialogTest::open(options);
    EXPECT_EQ(layoutFaults(print.get()), QStringList());
    auto settings = open(nullptr);
    EXPECT_EQ(layoutFaults(settings.get()), QStringList());
}

// A screen of another density: the fixed layouts grow with it, controls keep their places
// relative to each other, and the print dialog's collate picture is drawn at that size.
TEST_F(PageSettingsTest, WindowsFollowADensityChange)
{
    TqnvPrintOptions options;
    auto print = PrintDialogTest::open(options);
    auto settings = open(nullptr);
    // The two windows spell the name of their OK button differently, OkB and OKB, hence the choice
    // by form in the lookups below.
    for (TqnvFixedForm *form : std::initializer_list<TqnvFixedForm *>{print.get(), settings.get()}) {
        form->show();
        // Lets pending layout and show events run, so that the sizes measured next are the final
        // ones.
        QApplication::processEvents();
        const QSize size = form->size();
        const QRect ok = form->findChild<QPushButton *>(form == print.get() ? QStringLiteral("OkB") : QStringLiteral("OKB"))->geometry();
        // From 96 to 144 dots per inch is a factor of 3/2, applied to each coordinate separately
        // through mulDiv, so the expected values round as single numbers do.
        form->ChangePPI(144);
        EXPECT_EQ(form->size(), QSize(mulDiv(size.width(), 3, 2), mulDiv(size.height(), 3, 2))) << form->objectName().toStdString();
        const QRect grown = form->findChild<QPushButton *>(form == print.get() ? QStringLiteral("OkB") : QStringLiteral("OKB"))->geometry();
        EXPECT_EQ(grown, QRect(mulDiv(ok.x(), 3, 2), mulDiv(ok.y(), 3, 2), mulDiv(ok.width(), 3, 2), mulDiv(ok.height(), 3, 2)));
        EXPECT_EQ(layoutFaults(form), QStringList());
    }
    // The picture is 136 by 64 at 96 dpi, and 3/2 of that is 204 by 96. Going back to 96 must
    // restore the exact original sizes, with no rounding left over.
    EXPECT_EQ(print->CopiesPB->pixmap().size(), QSize(204, 96));
    print->ChangePPI(96);
    EXPECT_EQ(print->size(), QSize(557, 333));
    EXPECT_EQ(print->CopiesPB->pixmap().size(), QSize(136, 64));
    // The image density is global, so it is set back for the tests that follow.
    GlobalResources().SetImagesPPI(96);
}

TEST_F(PageSettingsTest, UnitsShownAndRead)
{
    struct Case {
        const char *units;
        QString width, unit;
    };
    // "1" selects inches: 210 / 25.4 = 8.2677, shown as "8,27". The other values, including the
    // unreadable "x", end up in centimetres.
    const Case cases[] = {{"1", "8,27", "in"}, {"0", "21", "cm"}, {"3", "21", "cm"}, {"7", "21", "cm"}, {"x", "21", "cm"}};
    for (const Case &c : cases) {
        auto form = open(c.units);
        EXPECT_EQ(form->WidthE->text(), c.width) << c.units;
        EXPECT_EQ(form->UnitL6->text(), c.unit) << c.units;
    }
    auto inches = open("1");
    // A comma and a point are both read as the decimal mark. The page takes the rounded figures on
    // screen: 8.27 * 25.4 = 210.058 and 11.69 * 25.4 = 296.926, not the original 210 and 297.
    inches->WidthE->setText(QStringLiteral("8,27"));
    inches->HeightE->setText(QStringLiteral("11.69"));
    inches->WidthEChange();
    inches->done(QDialog::Accepted);
    EXPECT_NEAR(page.PaperWidth(), 210.058, 1e-9);
    EXPECT_NEAR(page.PaperHeight(), 296.926, 1e-9);
}

TEST_F(PageSettingsTest, CustomSizesTurnOnlyWithTheOrientation)
{
    page.SetPaperWidth(100);
    page.SetPaperHeight(150);
    auto form = open("0");
    // A size the printer does not list opens as the custom entry.
    EXPECT_EQ(form->SizeCB->currentText(), QStringLiteral("Custom"));
    // Turning the page swaps the sides, so 10 by 15 cm becomes 15 by 10.
    form->LandscapeRB->setChecked(true);
    EXPECT_EQ(form->WidthE->text(), QStringLiteral("15"));
    EXPECT_EQ(form->HeightE->text(), QStringLiteral("10"));
    // Choosing the custom entry again keeps the sides where they are.
    form->SizeCB->setCurrentIndex(0);
    // Entry 0 is the custom one. Its click handler runs while landscape is on and must not swap
    // the sides a second time.
    form->SizeCBClick();
    EXPECT_EQ(form->WidthE->text(), QStringLiteral("15"));
    form->done(QDialog::Accepted);
    EXPECT_EQ(page.Orientation(), int(poLandscape));
    EXPECT_DOUBLE_EQ(page.PaperWidth(), 150);
    EXPECT_DOUBLE_EQ(page.PaperHeight(), 100);

    // Typing a size switches the list to the custom entry.
    auto typed = open("0");
    // The page is 150 by 100 by now, so the form already opens on the custom entry; A4 is selected
    // first so that the switch back can be seen.
    typed->SizeCB->setCurrentIndex(typed->SizeCB->findText(QStringLiteral("A4")));
    typed->WidthE->setText(QStringLiteral("12"));
    typed->WidthEChange();
    EXPECT_EQ(typed->SizeCB->currentText(), QStringLiteral("Custom"));
}

TEST_F(PageSettingsTest, MarginsEmptyAndBadNumbers)
{
    RecordingMessages messages;
    auto form = open("0");
    // Emptied margin fields are not an error: they are read as zero, as the page margins show
    // after OK.
    for (QLineEdit *e : {form->MarginLeftE, form->MarginTopE, form->MarginRightE, form->MarginBottomE})
        e->clear();
    form->ApplyToAllRB->setChecked(true);
    EXPECT_TRUE(form->NeedRebuild());
    form->done(QDialog::Accepted);
    EXPECT_EQ(std::tuple(page.LeftMargin(), page.TopMargin(), page.RightMargin(), page.BottomMargin()), std::tuple(0.0, 0.0, 0.0, 0.0));

    auto bad = open("0");
    // A text that is no number gives one message and keeps the form open, again seen by the -1
    // left in place.
    bad->MarginLeftE->setText(QStringLiteral("1.2.3"));
    bad->setResult(-1);
    bad->done(QDialog::Accepted);
    EXPECT_EQ(bad->result(), -1);
    EXPECT_EQ(messages.shown.size(), 1);
    bad->MarginLeftE->setText(QStringLiteral("2"));
    // A width of zero is refused too, and the valid margin of 2 entered with it must not reach the
    // page: its left margin is still the 0 from the first form, so nothing is written unless all
    // fields pass.
    bad->WidthE->setText(QStringLiteral("0"));
    bad->done(QDialog::Accepted);
    EXPECT_EQ(bad->result(), -1);
    EXPECT_EQ(page.LeftMargin(), 0.0);
}

// ---- end to end on the test PDF printer

class PrintEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }
    // Answers the dialog that opens: Change sets its controls, then OK is pressed.
    static void answerDialog(std::function<void(TqnvPrintDialog &)> Change)
    {
        // Must be called before the dialog opens, because the dialog then blocks the caller in its
        // own event loop, and the timer fires inside that loop. Change is captured by value since
        // this function has returned by then.
        QTimer::singleShot(0, [Change] {
            auto *d = qobject_cast<TqnvPrintDialog *>(QApplication::activeModalWidget());
            if (!d) {
                // No print dialog is active yet, so the same answer is queued again until one
                // appears.
                answerDialog(Change);
                return;
            }
            Change(*d);
            d->OkB->click();
        });
    }
    static int pages(const QString &pdf)
    {
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runProcess(QStringLiteral("pdfinfo"), {pdf}).outText());
        // -1 means pdfinfo reported no page count; footers() then reads no page and returns an
        // empty list.
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    static QList<int> footers(const QString &pdf)
    {
        QList<int> numbers;
        // Reads the pages one at a time so that the list follows the printed order. A page without
        // a footer gives 0, which keeps the later entries in their places.
        for (int k = 1; k <= pages(pdf); ++k) {
            const QString text = runProcess(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(k),
                                                                          QStringLiteral("-l"), QString::number(k), pdf, QStringLiteral("-")})
                                     .outText();
            const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Footer (\\d+)")).match(text);
            numbers << (m.hasMatch() ? m.captured(1).toInt() : 0);
        }
        return numbers;
    }
};

TEST_F(PrintEndToEnd, RealDialogOnTestPdfPrinter)
{
    QTemporaryDir dir;
    TqnvRecordingPrinterBackend backend(dir.path());
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter(QStringLiteral("PDF")));
    BackendScope scope(&backend);
    NumberedPages design;
    TqnvPreviewPages prepared;
    design.prepare(prepared, 14);
    // Runs one whole print job and returns the path of its PDF. Earlier files stay in the
    // directory, so the last name in sorted order is taken as the newest; with no file at all the
    // result is empty.
    const auto printWith = [&](std::function<void(TqnvPrintDialog &)> change, bool printed = true) {
        answerDialog(std::move(change));
        TqnvPrintOptions options;
        TqnvPrintContext context;
        // Replaces the message pump with one that does nothing for the length of the job.
        const ScopedMessagePump quiet([] {});
        EXPECT_EQ(ExecPrintDialog(nullptr, prepared, options, context), printed);
        const QStringList files = QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : dir.filePath(files.last());
    };
    // Pages the report does not have print nothing, and the user is told so.
    {
        RecordingMessages messages;
        // This case has to come first: an empty path is expected, and that holds only while no job
        // has left a PDF in the directory.
        EXPECT_EQ(printWith(
                      [](TqnvPrintDialog &d) {
                          d.PageNumbersE->setText(QStringLiteral("15-20"));
                          d.PageNumbersRB->setChecked(true);
                      },
                      false),
                  QString());
        EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Pages \"15-20\" name no page of the report, which has 14 pages")});
    }
    const QString ranged = printWith([](TqnvPrintDialog &d) {
        // Two single pages and the eight from 5 to 12 make ten.
        d.PageNumbersE->setText(QStringLiteral("1,3,5-12"));
        d.PageNumbersRB->setChecked(true);
    });
    EXPECT_EQ(pages(ranged), 10);
    EXPECT_EQ(footers(ranged), (QList<int>{1, 3, 5, 6, 7, 8, 9, 10, 11, 12}));

    const QList<int> all{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Collation is on unless switched off, so two copies come out as the whole report twice, 28
    // pages.
    EXPECT_EQ(footers(printWith([](TqnvPrintDialog &d) { d.CopiesE->setValue(2); })), all + all);
    QList<int> pairs;
    // Without collation each page is repeated before the next one: 1, 1, 2, 2 and so on up to 14,
    // 14.
    for (int k : all)
        pairs << k << k;
    EXPECT_EQ(footers(printWith([](TqnvPrintDialog &d) {
                  d.CopiesE->setValue(2);
                  d.CollateCB->setChecked(false);
              })),
              pairs);
}

} // namespace
