// The report window: "Показать отчет" shows the preview with the report prepared in it,
// "Печать" prints what that preview prepared once it is closed, and the main window reaches
// both through its report service.
#include "app/core/mainmodel.h"
#include "app/forms/tform1.h"
#include "app/forms/tform3.h"
#include "common/ui/help.h"
#include "modelbuilder.h"
#include "report/engine/prepare_support.h"
#include "report/engine/previewpages.h"
#include "report/pictures/formats/pictureformats.h"
#include "report/engine/engine.h"
#include "report/output/outputinit.h"
#include "report/ui/preview/previewform.h"
#include "report/output/printers/printers.h"
#include "report/output/printers/recordingprinters.h"
#include "report/ui/print/printdialog.h"
#include "support/process.h"
#include "report/model/reportinit.h"
#include "report/model/reportrunner.h"

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QDir>
#include <QShortcut>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;
using namespace tarmin::report;

namespace {

// Stands in for the preview window and the print job: the preview waits, as the modal window
// does, until the report has been prepared into its pages, then closes.
class FakeOutput {
public:
    // The runner is copied before its two hooks are replaced, so the destructor can put back
    // whatever Show and Print held. Both lambdas capture this, so the object has to outlive the
    // report runs made through them.
    FakeOutput()
    {
        ReportRunner &runner = CurrentReportRunner();
        saved_ = runner;
        runner.Show = [this](TqnvReport &report, const std::shared_ptr<TqnvPreviewPages> &pages) {
            QEventLoop loop;
            QTimer poll;
            QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
                // The timer only fires inside loop.exec(), so the wait and the check share one
                // event loop. Both conditions must be clear, or the dump below could be taken from
                // pages still being prepared.
                if (!report.PrepareTimerActive() && !report.IsReportActionRunning())
                    loop.quit();
            });
            poll.start(5);
            loop.exec();
            // Searches the top-level widgets for a visible TForm3 at the moment the preview is up,
            // which is how a test tells a preview opened alone from one opened over the report
            // window.
            reportWindowShown = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                reportWindowShown = reportWindowShown || (qobject_cast<TForm3 *>(w) && w->isVisible());
            events << QStringLiteral("preview");
            // Dumped to text at once, so that a later run cannot change what an earlier one is
            // compared by.
            shown.push_back(DumpLines(*pages));
        };
        runner.Print = [this](TqnvReport &, TqnvPreviewPages &pages) {
            events << QStringLiteral("print");
            // Only the page count is kept; returning true reports the job as done without any
            // printer.
            printedPages = pages.Count();
            return true;
        };
    }
    ~FakeOutput() { CurrentReportRunner() = saved_; }

    QStringList events;
    std::vector<QStringList> shown;
    int printedPages = 0;
    // Starts as true so that a test expecting false also fails when Show never ran.
    bool reportWindowShown = true;

private:
    ReportRunner saved_;
};

// Registers the report classes, picture formats and preparer once for the suite, while each test
// gets its own nodes, headers and FakeOutput. The fake hooks are therefore in place before a test
// body creates its form and are undone after that form is gone.
class ReportWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        initPictureFormats();
        InstallPreparer();
    }
    static void TearDownTestSuite()
    {
        UninstallPreparer();
        donePictureFormats();
    }

    std::unique_ptr<NodeArray> nodes = makeSequentialNodes(20, 3, 2);
    std::array<QString, 4> headers{"№ заказа: 17", "Зав.№: 42", "Клиент: X", "Объект: Y"};
    FakeOutput output;
};

} // namespace

TEST_F(ReportWindow, WindowAsTheMainWindowOpensIt)
{
    TForm3 form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Отчет Сигналы MODBUS и CAN адреса"));
    EXPECT_EQ(form.size(), QSize(1055, 736));
    EXPECT_EQ(form.Button1->text(), QStringLiteral("Показать отчет"));
    EXPECT_EQ(form.Button1->geometry(), QRect(8, 32, 113, 25));
    EXPECT_EQ(form.Button2->text(), QStringLiteral("Печать"));
    EXPECT_EQ(form.Button2->geometry(), QRect(8, 63, 113, 25));
    EXPECT_EQ(form.Button1->nextInFocusChain(), form.Button2);
    EXPECT_EQ(form.Timer1->interval(), 500);
    QString helpFile;
    // The expected context is 0, so -1 shows whether the hook was called at all.
    int helpContext = -1;
    const HelpHook previous = setHelpHook([&](const QString &file, int context) {
        helpFile = file;
        helpContext = context;
    });
    // The form is never shown, so a real key press would not reach its shortcut; the signal is
    // emitted directly instead.
    for (QShortcut *key : form.findChildren<QShortcut *>())
        if (key->key() == QKeySequence(Qt::Key_F1))
            emit key->activated();
    setHelpHook(previous);
    EXPECT_EQ(helpFile, QStringLiteral("TARMIN_Configurator.chm"));
    EXPECT_EQ(helpContext, 0);
    // Calls the timer's handler directly rather than waiting out the 500 ms, and checks that the
    // handler leaves the timer stopped.
    form.Timer1Timer();
    EXPECT_FALSE(form.Timer1->isActive());
}

// Each click collects the lists afresh and prepares the same report into the preview.
TEST_F(ReportWindow, ShowReportTwice)
{
    TForm3 form;
    form.setModel(nodes.get(), headers);
    form.Button1->click();
    form.Button1->click();
    ASSERT_EQ(output.events, (QStringList{"preview", "preview"}));
    ASSERT_FALSE(output.shown[0].isEmpty());
    // Equal dumps show that nothing from the first click is left in the second report.
    EXPECT_EQ(output.shown[0], output.shown[1]);
    EXPECT_EQ(output.shown[0].filter(R"("0592")").size(), 16);
    EXPECT_EQ(output.shown[0].filter(R"("Блок управления ТЛМ")").size(), 1);
    EXPECT_EQ(output.shown[0].filter(R"("Зав.№: 42")").size(), 1);
    // Still 20 after two clicks: lists that were added to rather than rebuilt would give 40.
    EXPECT_EQ(form.data().fosCount, 20);
}

TEST_F(ReportWindow, PrintShowsThePreviewFirstThenPrintsItsPages)
{
    TForm3 form;
    form.setModel(nodes.get(), headers);
    form.Button2->click();
    EXPECT_EQ(output.events, (QStringList{"preview", "print"}));
    // One page is enough: the bands above the rows take 214, 25 signal rows of 18 bring it to 664,
    // the blocks heading to 724, and six block rows (three for the 20 inputs at eight each, one
    // each for the other two kinds, and the control unit) to 832, above the footer at 954.93.
    EXPECT_EQ(output.printedPages, 1);
}

// The command-line mode shows only the report's preview, never the window.
TEST_F(ReportWindow, ServiceShowsThePreviewWithoutTheWindow)
{
    ConfigReportWindowService service;
    service.showReport(*nodes, headers);
    EXPECT_EQ(output.events, (QStringList{"preview"}));
    EXPECT_FALSE(output.reportWindowShown);
}

TEST_F(ReportWindow, CanAddressesOpensTheWindowOverTheModel)
{
    struct Service : ConfigurationReportService {
        void showReport(const NodeArray &, const std::array<QString, 4> &) override { ++previews; }
        void showWindow(const NodeArray &n, const std::array<QString, 4> &h) override
        {
            ++windows;
            // Keeps the address of the array it was handed, so the check below can tell the form's
            // own model from a copy.
            nodes = &n;
            headers = h;
        }
        int previews = 0, windows = 0;
        const NodeArray *nodes = nullptr;
        std::array<QString, 4> headers;
    } service;
    ConfigurationReportService *previous = setConfigurationReportService(&service);
    {
        TForm1 form;
        // Triggering a disabled action does nothing, so this is checked first.
        ASSERT_TRUE(form.actCanReport->isEnabled());
        form.actCanReport->trigger();
        EXPECT_EQ(service.windows, 1);
        EXPECT_EQ(service.previews, 0);
        EXPECT_EQ(service.nodes, &form.model().nodes);
    }
    setConfigurationReportService(previous);
}

// With the program's own preview: the window opens over the report window, shows the pages
// prepared into it, and the click returns once the user closes it.
TEST_F(ReportWindow, TheProgramsPreviewShowsThePages)
{
    InstallPreview();
    TForm3 form;
    form.setModel(nodes.get(), headers);
    form.show();
    QString title;
    // Each starting value differs from the expected one, so the test fails if the watcher never
    // catches the preview.
    int pages = 0;
    bool highlight = true;
    bool find = false;
    int cached = 0;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *preview = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        // Too early a tick just returns, and the next one 20 ms later tries again.
        if (!preview || form.qnvReport2().IsReportActionRunning() || form.qnvReport2().PrepareTimerActive())
            return;
        title = preview->windowTitle();
        pages = preview->Preview()->PageCount();
        // The report's stored preview options: no button to highlight editable objects,
        // one page in the cache.
        highlight = preview->HighlightEditableTB->isVisible();
        find = preview->FindB->isVisible();
        cached = preview->Preview()->PreviewPages()->PageCache().PagesInCache;
        preview->close();
    });
    // Button1Click blocks while the modal preview is open, so the watcher must already be running
    // to inspect and close it from inside that event loop.
    watcher.start(20);
    form.Button1Click();
    watcher.stop();
    UninstallPreview();
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(title, QStringLiteral("Сигналы MODBUS и CAN адреса"));
    EXPECT_FALSE(highlight);
    EXPECT_TRUE(find);
    EXPECT_EQ(cached, 1);
}

// "Печать" with the program's preview, print job and print dialog: the preview comes first, the
// dialog once it is closed, and OK prints the pages the preview prepared.
TEST_F(ReportWindow, PrintBringsThePreviewThenThePrintDialog)
{
    QTemporaryDir dir;
    TqnvRecordingPrinterBackend backend(dir.path());
    backend.Add(TqnvRecordingPrinterBackend::PdfPrinter("PDF"));
    backend.SetDefault("PDF");
    // The backend and its directory are locals, so the previous backend is put back before they go
    // out of scope. The global printers are freed after each switch so that none stays tied to the
    // other backend.
    TqnvPrinterBackend *previous = SetPrinterBackend(&backend);
    FreeGlobalPrinters();
    InstallPreview();
    InstallPrinting();
    InstallPrintDialog();

    TForm3 form;
    form.setModel(nodes.get(), headers);
    QStringList windows;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *preview = qobject_cast<TqnvPreviewForm *>(modal)) {
            // Several ticks may see the same preview, so it is noted once; the dialog is noted on
            // each sighting, so a second one would show up in the list.
            if (windows.isEmpty() || windows.last() != "preview")
                windows << "preview";
            if (!form.qnvReport2().IsReportActionRunning() && !form.qnvReport2().PrepareTimerActive())
                preview->close();
        } else if (auto *dialog = qobject_cast<TqnvPrintDialog *>(modal)) {
            windows << "print dialog";
            dialog->OkB->click();
        }
    });
    watcher.start(20);
    // Returns only after both modal windows are dealt with, the watcher closing the first and
    // accepting the second.
    form.Button2Click();
    watcher.stop();

    UninstallPrinting();
    UninstallPreview();
    SetPrinterBackend(previous);
    FreeGlobalPrinters();
    EXPECT_EQ(windows, (QStringList{"preview", "print dialog"}));
    const QStringList printed = QDir(dir.path()).entryList({"*.pdf"}, QDir::Files);
    ASSERT_EQ(printed.size(), 1);
    // The dash sends the extracted text to standard output, where the test reads it.
    const ProcessResult text = runProcess("pdftotext", {dir.filePath(printed[0]), "-"});
    EXPECT_TRUE(text.outText().contains("0592")) << text.outText().toStdString();
    EXPECT_TRUE(text.outText().contains("Блок управления ТЛМ"));
}
