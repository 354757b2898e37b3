/*
 * Asks for the printer and the print options, then runs the printing with a progress window.
 * ShowPrintDialog hands the options to the form, FormShow copies them into the controls, and
 * FormHide checks the input and writes it back only on acceptance. Choosing a printer switches the
 * shared current printer at once, so OldIndex is kept to put it back on cancel. ExecPrintDialog
 * sets its own dialog hook around PrintPreparedPages and restores the earlier one, and
 * PrintFromPreview prepares the report's printer and options for it.
 */
#include "report/ui/print/printdialog.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "common/ui/help.h"
#include "report/base/papersizes.h"
#include "report/base/resources.h"
#include "report/base/utils.h"
#include "report/engine/previewpages.h"
#include "report/ui/forms/progress.h"
#include "report/output/printers/printers.h"
#include "report/model/report.h"
#include "report/ui/print/pictures.h"
#include "report/ui/print/printerproperties.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace tarmin::report {

namespace {

constexpr int kDefaultPaper = 256;
constexpr int kMaxCopies = 1000;
constexpr int kPrinterImage = 2;
const char kPrintExtension[] = ".prn";

QString ResourceText(int id) { return GlobalResources().ResourceById(id); }

} // namespace

TqnvPrintDialog::TqnvPrintDialog(QWidget *Parent) : TqnvFixedForm(Parent)
{
    setObjectName(QStringLiteral("TqnvPrintDialog"));
    setFixedSize(557, 333);
    Label12 = placed<QGroupBox>(this, "Label12", 8, 4, 541, 80);
    NameL = placed<QLabel>(Label12, "NameL", 12, 24, 60, 20);
    PrintersCB = placed<QComboBox>(Label12, "PrintersCB", 76, 21, 330, 24);
    PropButton = placed<QPushButton>(Label12, "PropButton", 418, 20, 111, 26);
    WhereL = placed<QLabel>(Label12, "WhereL", 12, 54, 60, 20);
    WhereL1 = placed<QLabel>(Label12, "WhereL1", 76, 54, 330, 20);
    FileCB = placed<QCheckBox>(Label12, "FileCB", 418, 54, 115, 20);

    Label1 = placed<QGroupBox>(this, "Label1", 8, 88, 265, 130);
    AllRB = placed<QRadioButton>(Label1, "AllRB", 12, 20, 240, 20);
    CurPageRB = placed<QRadioButton>(Label1, "CurPageRB", 12, 42, 240, 20);
    PageNumbersRB = placed<QRadioButton>(Label1, "PageNumbersRB", 12, 64, 80, 20);
    PageNumbersE = placed<QLineEdit>(Label1, "PageNumbersE", 96, 62, 157, 24);
    DescrL = placed<QLabel>(Label1, "DescrL", 12, 86, 245, 44);
    DescrL->setWordWrap(true);
    AllRB->setChecked(true);

    Label2 = placed<QGroupBox>(this, "Label2", 281, 88, 268, 130);
    CopiesL = placed<QLabel>(Label2, "CopiesL", 12, 24, 140, 20);
    CopiesE = placed<QSpinBox>(Label2, "CopiesE", 160, 20, 64, 24);
    CopiesE->setRange(1, kMaxCopies);
    CopiesE->setValue(1);
    CopiesPB = placed<QLabel>(Label2, "CopiesPB", 12, 56, 136, 64);
    CollateCB = placed<QCheckBox>(Label2, "CollateCB", 160, 78, 100, 20);
    CollateCB->setChecked(true);

    OtherGB = placed<QGroupBox>(this, "OtherGB", 8, 222, 265, 106);
    PrintL = placed<QLabel>(OtherGB, "PrintL", 12, 24, 70, 20);
    PrintPagesCB = placed<QComboBox>(OtherGB, "PrintPagesCB", 96, 20, 157, 24);
    OrderL = placed<QLabel>(OtherGB, "OrderL", 12, 50, 70, 20);
    OrderCB = placed<QComboBox>(OtherGB, "OrderCB", 96, 46, 157, 24);
    DuplexL = placed<QLabel>(OtherGB, "DuplexL", 12, 76, 70, 20);
    DuplexCB = placed<QComboBox>(OtherGB, "DuplexCB", 96, 72, 157, 24);

    // The mode box is as high as its items (a 32-pixel picture each), the paper row below it.
    ScaleGB = placed<QGroupBox>(this, "ScaleGB", 281, 222, 268, 80);
    PrintModeCB = placed<QComboBox>(ScaleGB, "PrintModeCB", 12, 18, 244, 34);
    PrintModeCB->setIconSize(QSize(64, 32));
    PagSizeL = placed<QLabel>(ScaleGB, "PagSizeL", 12, 56, 100, 20);
    PagPageSizeCB = placed<QComboBox>(ScaleGB, "PagPageSizeCB", 112, 54, 144, 22);

    OkB = placed<QPushButton>(this, "OkB", 389, 304, 75, 25);
    CancelB = placed<QPushButton>(this, "CancelB", 474, 304, 75, 25);
    OkB->setDefault(true);
    connect(OkB, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelB, &QPushButton::clicked, this, &QDialog::reject);

    // The activated signal answers the user's choice only; code that sets an index calls the
    // handler itself, as FormCreate and FormShow do.
    connect(PrintersCB, &QComboBox::activated, this, [this] { PrintersCBClick(); });
    connect(PropButton, &QPushButton::clicked, this, [this] { PropButtonClick(); });
    // The clicked signal is not sent by setChecked, so checking this button from PageNumbersEEnter
    // does not move the focus again.
    connect(PageNumbersRB, &QRadioButton::clicked, this, [this] { PageNumbersRBClick(); });
    connect(CollateCB, &QCheckBox::clicked, this, [this] { CollateCBClick(); });
    connect(PrintModeCB, &QComboBox::activated, this, [this] { PrintModeCBClick(); });
    // QLineEdit has no signal for gaining focus, so eventFilter watches for it.
    PageNumbersE->installEventFilter(this);
    installHelpKey(this, GlobalResources().HelpFile(), 0);
    FormCreate();
    AfterConstruction();
}

TqnvPrintDialog::~TqnvPrintDialog() = default;

TqnvCustomPrinter *TqnvPrintDialog::printer() const { return GlobalPrinters().ReadPrinter(); }

void TqnvPrintDialog::UpdateResouces()
{
    setWindowTitle(ResourceText(200));
    Label12->setTitle(ResourceText(201));
    DescrL->setText(ResourceText(9));
    Label1->setTitle(ResourceText(202));
    CopiesL->setText(ResourceText(203));
    CollateCB->setText(ResourceText(204));
    Label2->setTitle(ResourceText(205));
    PrintL->setText(ResourceText(206));
    WhereL->setText(ResourceText(208));
    OkB->setText(ResourceText(1));
    CancelB->setText(ResourceText(2));
    PropButton->setText(ResourceText(209));
    AllRB->setText(ResourceText(3));
    CurPageRB->setText(ResourceText(4));
    PageNumbersRB->setText(ResourceText(5));
    ScaleGB->setTitle(ResourceText(213));
    PagSizeL->setText(ResourceText(214));
    DuplexL->setText(ResourceText(216));
    OtherGB->setTitle(ResourceText(207));
    FileCB->setText(ResourceText(210));
    NameL->setText(ResourceText(212));
    OrderL->setText(ResourceText(211));
    const auto refill = [](QComboBox *box, std::initializer_list<const char *> keys) {
        // Clearing the box loses its index, so the choice is kept across a change of texts; a box
        // not filled before has -1, which becomes 0.
        const int at = std::max(0, box->currentIndex());
        box->clear();
        for (const char *key : keys)
            box->addItem(ResourceText(key));
        box->setCurrentIndex(at);
    };
    // The order of the keys is binding: FormHide turns the index of these lists back into the
    // option, with 1 as reverse order and the others cast straight to their enums.
    refill(OrderCB, {"poDirect", "poReverse"});
    refill(PrintPagesCB, {"ppAll", "ppOdd", "ppEven"});
    refill(DuplexCB, {"dupDefault", "dupVert", "dupHorz", "dupSimpl"});
    const int mode = std::max(0, PrintModeCB->currentIndex());
    PrintModeCB->clear();
    const char *modes[] = {"pmDefault", "pmSplit", "pmJoin", "pmScale"};
    for (int i = 0; i < 4; ++i)
        PrintModeCB->addItem(QIcon(PrintModePicture(TqnvPrintMode(i))), ResourceText(modes[i]));
    PrintModeCB->setCurrentIndex(mode);
}

void TqnvPrintDialog::FormCreate()
{
    // Only digits, "," and "-" make a page range; the validator also stops pasted text.
    PageNumbersE->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,\\-]*")), PageNumbersE));
    TqnvPrinters &printers = GlobalPrinters();
    const QList<QImage> &images = GlobalResources().PreviewButtonImages();
    const QIcon icon = images.size() > kPrinterImage ? QIcon(QPixmap::fromImage(images[kPrinterImage])) : QIcon();
    PrintersCB->clear();
    for (const QString &name : printers.Printers())
        PrintersCB->addItem(icon, name);
    PrintersCB->setCurrentIndex(printers.PrinterIndex());
    PrintersCBClick();
    // The printer to return to on cancel; -1, when there is none, makes FormHide leave the printer
    // as it is.
    OldIndex = printers.PrinterIndex();
    CopiesPBPaint();
    if (layoutDirection() == Qt::RightToLeft)
        setLayoutDirection(Qt::RightToLeft);
}

void TqnvPrintDialog::FormShow()
{
    FShown = true;
    if (!AOptions)
        return;
    // A count of 0 shows as 1 and 5000 as 1000.
    CopiesE->setValue(std::clamp(AOptions->Copies, 1, kMaxCopies));
    CollateCB->setChecked(AOptions->Collate);
    CopiesPBPaint();
    PageNumbersE->setText(AOptions->PageNumbers);
    if (!AOptions->PageNumbers.isEmpty())
        PageNumbersRB->setChecked(true);
    PrintPagesCB->setCurrentIndex(int(AOptions->PrintPages));
    OrderCB->setCurrentIndex(AOptions->Reverse ? 1 : 0);
    PrintModeCB->setCurrentIndex(int(AOptions->PrintMode));
    DuplexCB->setCurrentIndex(int(ADuplexMode));
    // This may pick A4 for a sheet mode, so the paper stored in the options is selected after it.
    // With a stored number of 256 the list goes back to its first entry.
    PrintModeCBClick();
    if (AOptions->PrintMode != pmDefault)
        selectPaper(AOptions->PrintOnSheet);
}

// The list holds names without numbers, so the number is first looked up among the printer's
// papers and its name then in the list. A number the printer lacks selects the default entry.
void TqnvPrintDialog::selectPaper(int Paper)
{
    TqnvCustomPrinter *p = printer();
    int at = 0;
    if (p && Paper != kDefaultPaper)
        for (const TqnvNumberedName &paper : p->Papers())
            if (paper.Number == Paper) {
                at = std::max(0, PagPageSizeCB->findText(paper.Name));
                break;
            }
    PagPageSizeCB->setCurrentIndex(at);
}

void TqnvPrintDialog::PrintersCBClick()
{
    // Paper entries can differ between printers, so the chosen one is remembered by name and
    // looked up again in the new list. The default entry is not remembered, as it is what a failed
    // search falls back to.
    const QString shown = PagPageSizeCB->currentIndex() > 0 ? PagPageSizeCB->currentText() : QString();
    TqnvPrinters &printers = GlobalPrinters();
    // The printer is switched before printer() is read below, which then answers with the new one;
    // with no printer selected the index is -1 and nothing is written.
    if (PrintersCB->currentIndex() >= 0)
        printers.WritePrinterIndex(PrintersCB->currentIndex());
    TqnvCustomPrinter *p = printer();
    WhereL1->setText(p ? p->Where() : QString());
    PagPageSizeCB->clear();
    PagPageSizeCB->addItem(ResourceText("pgDefault"));
    if (p)
        for (const TqnvNumberedName &paper : p->Papers())
            if (paper.Number != kDefaultPaper)
                PagPageSizeCB->addItem(paper.Name);
    const int again = shown.isEmpty() ? -1 : PagPageSizeCB->findText(shown);
    PagPageSizeCB->setCurrentIndex(again > 0 ? again : 0);
}

void TqnvPrintDialog::PropButtonClick()
{
    TqnvCustomPrinter *p = printer();
    if (!p)
        return;
    // Only a change made in the properties window reaches DuplexCB, so a mode picked here before
    // survives when the duplex setting was left alone there. Going from 1 to 2 gives dmVertical.
    const int before = p->Duplex();
    p->PropertiesDlg();
    if (p->DialogCopies() > 0)
        CopiesE->setValue(p->DialogCopies());
    // The spooler's duplex numbers: 1 simplex, 2 vertical, 3 horizontal.
    const int chosen = p->Duplex();
    if (chosen == before || chosen < 1 || chosen > 3)
        return;
    ADuplexMode = chosen == 1 ? dmSimplex : chosen == 2 ? dmVertical : dmHorizontal;
    DuplexCB->setCurrentIndex(int(ADuplexMode));
}

// Giving the edit the focus comes back through eventFilter to PageNumbersEEnter, which checks a
// button already checked, so the two handlers do not chase each other.
void TqnvPrintDialog::PageNumbersRBClick()
{
    if (isVisible())
        PageNumbersE->setFocus();
}

void TqnvPrintDialog::PageNumbersEEnter() { PageNumbersRB->setChecked(true); }

void TqnvPrintDialog::CollateCBClick() { CopiesPBPaint(); }

void TqnvPrintDialog::CollateLClick()
{
    CollateCB->setChecked(!CollateCB->isChecked());
    CopiesPBPaint();
}

void TqnvPrintDialog::CopiesPBPaint()
{
    const bool collate = CollateCB->isChecked();
    const QPixmap &scaled = FScaledCollate[collate ? 1 : 0];
    CopiesPB->setPixmap(scaled.isNull() ? CollatePicture(collate) : scaled);
}

void TqnvPrintDialog::UpdateFormPPI(int NewPPI)
{
    TqnvFixedForm::UpdateFormPPI(NewPPI);
    // Emptied first, so that a return to kScreenPPI drops pictures made for another density.
    for (QPixmap &p : FScaledCollate)
        p = QPixmap();
    if (NewPPI > 0 && NewPPI != kScreenPPI)
        for (int collate = 0; collate < 2; ++collate) {
            // Scaling starts from a newly drawn picture each time, so repeated changes do not add
            // up their losses. At one and a half times kScreenPPI, 136 x 64 becomes 204 x 96.
            const QPixmap picture = CollatePicture(collate == 1);
            FScaledCollate[collate] = picture.scaled(mulDiv(picture.width(), NewPPI, kScreenPPI), mulDiv(picture.height(), NewPPI, kScreenPPI),
                                                     Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    if (CopiesPB)
        CopiesPBPaint();
}

void TqnvPrintDialog::PrintModeCBClick()
{
    // The default mode offers no choice of sheet, so the list returns to its first entry and is
    // disabled. FormHide then stores kDefaultPaper.
    if (PrintModeCB->currentIndex() <= 0) {
        PagPageSizeCB->setCurrentIndex(0);
        PagPageSizeCB->setEnabled(false);
        return;
    }
    PagPageSizeCB->setEnabled(true);
    // A printer without A4 keeps "Default" rather than showing no paper at all.
    if (PagPageSizeCB->currentIndex() == 0)
        selectPaper(kPaperA4);
}

// Runs in a fixed order: the range is checked, the output file is asked for, a cancel puts the
// printer back, and only then are the options written. Result may turn from accepted to rejected
// on the way, and done closes with the changed value.
bool TqnvPrintDialog::FormHide(int &Result)
{
    TqnvPrinters &printers = GlobalPrinters();
    if (Result == QDialog::Accepted && PageNumbersRB->isChecked()) {
        QStringList list;
        // Only the text is checked here: with no pages no range expands. The message names the
        // field, since the conversion's own names only the piece it could not read.
        try {
            ParsePageRange(PageNumbersE->text(), list, 0);
        } catch (const Exception &e) {
            ErrorMessageBox(QStringLiteral("%1 \"%2\": %3. %4").arg(ResourceText(5), PageNumbersE->text(), e.message(), ResourceText(9)));
            PageNumbersE->setFocus();
            return false;
        }
    }
    if (Result == QDialog::Accepted) {
        if (TqnvCustomPrinter *p = printer()) {
            // A file name set for an earlier print is removed first, so without FileCB nothing is
            // carried over.
            p->SetFileName(QString());
            if (FileCB->isChecked()) {
                const QString name = fileChooser().saveFile(this, ResourceText(507), QString(), ResourceText(510).section(QLatin1Char('|'), 0, 0),
                                                            QLatin1String(kPrintExtension).mid(1));
                if (name.isEmpty()) {
                    // Leaving the file chooser counts as cancelling the whole dialog, and the
                    // branch for rejected results below then restores the printer.
                    Result = QDialog::Rejected;
                } else {
                    const QFileInfo info(name);
                    // The last suffix is replaced: report.txt becomes report.prn and a.b.txt
                    // becomes a.b.prn.
                    p->SetFileName(info.dir().filePath(info.completeBaseName() + QLatin1String(kPrintExtension)));
                }
            }
        }
    }
    if (Result != QDialog::Accepted) {
        if (OldIndex >= 0 && OldIndex != printers.PrinterIndex())
            printers.WritePrinterIndex(OldIndex);
        return true;
    }
    if (!AOptions)
        return true;
    AOptions->Copies = CopiesE->value();
    AOptions->Collate = CollateCB->isChecked();
    if (AllRB->isChecked())
        AOptions->PageNumbers.clear();
    else if (CurPageRB->isChecked())
        AOptions->PageNumbers = QString::number(CurPreviewPage);
    else
        AOptions->PageNumbers = PageNumbersE->text();
    AOptions->PrintPages = TqnvPrintPages(std::max(0, PrintPagesCB->currentIndex()));
    ADuplexMode = TqnvDuplexMode(std::max(0, DuplexCB->currentIndex()));
    AOptions->Reverse = OrderCB->currentIndex() == 1;
    AOptions->PrintMode = TqnvPrintMode(std::max(0, PrintModeCB->currentIndex()));
    TqnvCustomPrinter *p = printer();
    AOptions->PrintOnSheet =
        PagPageSizeCB->currentIndex() <= 0 || !p ? kDefaultPaper : p->PaperNameToNumber(PagPageSizeCB->currentText());
    return true;
}

bool TqnvPrintDialog::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Watched == PageNumbersE && Event->type() == QEvent::FocusIn)
        PageNumbersEEnter();
    return TqnvBaseForm::eventFilter(Watched, Event);
}

// Options is changed in place by FormHide, while Duplex travels through ADuplexMode and is copied
// back only on acceptance.
bool ShowPrintDialog(QWidget *Parent, TqnvPrintOptions &Options, TqnvDuplexMode &Duplex, int CurPreviewPage)
{
    TqnvPrintDialog dialog(Parent);
    dialog.AOptions = &Options;
    dialog.ADuplexMode = Duplex;
    dialog.CurPreviewPage = CurPreviewPage;
    dialog.FormShow();
    if (execDialog(dialog) != QDialog::Accepted)
        return false;
    Duplex = dialog.ADuplexMode;
    return true;
}

bool ExecPrintDialog(QWidget *Parent, TqnvPreviewPages &Pages, TqnvPrintOptions &Options, TqnvPrintContext Context)
{
    // Kept so that this function's hook, which holds Parent, does not outlive the call.
    const TqnvPrintDialogHook before = PrintDialogHook();
    SetPrintDialogHook([Parent](TqnvPrintOptions &O, TqnvDuplexMode &D, const TqnvPrintContext &C) {
        return ShowPrintDialog(Parent, O, D, C.CurPreviewPage);
    });
    // A QPointer turns null when the window is destroyed elsewhere, so the test in the callback
    // and the delete below stay valid.
    QPointer<TqnvProgress> progress;
    if (!Context.Progress) {
        const QString message = ResourceText("prPrinting");
        // Captures progress by reference, so it may be called only while this function runs. The
        // window is made at the first page reported, so a print cancelled before that shows none.
        Context.Progress = [&progress, message](int Page) {
            if (!progress) {
                progress = new TqnvProgress();
                progress->Execute(0, QString(message).replace(QLatin1String("%d"), QString::number(Page)), true, false);
            } else {
                progress->SetMessage(QString(message).replace(QLatin1String("%d"), QString::number(Page)));
            }
        };
        // Copied before Context.Stopped is replaced, so the new test can still ask the caller's;
        // otherwise a stop requested there would be lost.
        const std::function<bool()> stopped = Context.Stopped;
        Context.Stopped = [&progress, stopped] { return (progress && progress->Terminated()) || (stopped && stopped()); };
    }
    bool result = false;
    // A print error is shown and ends as false, and the steps after the catch still remove the
    // progress window and restore the hook.
    try {
        result = PrintPreparedPages(Pages, Options, Context);
    } catch (const Exception &e) {
        ErrorMessageBox(e.message());
    }
    delete progress.data();
    SetPrintDialogHook(before);
    return result;
}

bool PrintFromPreview(QWidget *Parent, TqnvReport *Report, TqnvPreviewPages &Pages, int CurrentPage)
{
    Pages.CurPreviewPage = CurrentPage;
    TqnvPrintContext context;
    context.Report = Report;
    if (!Report) {
        // Without a report the choices live in this local object and are gone after the print; a
        // report's own options are changed in place and come up again next time.
        TqnvPrintOptions options;
        return ExecPrintDialog(Parent, Pages, options, context);
    }
    // Comes before the dialog, whose constructor takes the current printer index as the one to
    // show and restore.
    Report->SelectPrinter();
    return ExecPrintDialog(Parent, Pages, *Report->PrintOptions(), context);
}

// The dialog's parent is looked up at each call as the window then active, whereas ExecPrintDialog
// puts its own parent in place while it prints.
void InstallPrintDialog()
{
    SetPropertiesDialogHook(&ShowPrinterProperties);
    SetPrintDialogHook([](TqnvPrintOptions &Options, TqnvDuplexMode &Duplex, const TqnvPrintContext &Context) {
        return ShowPrintDialog(QApplication::activeWindow(), Options, Duplex, Context.CurPreviewPage);
    });
}

} // namespace tarmin::report
