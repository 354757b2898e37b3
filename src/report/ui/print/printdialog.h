#pragma once
// The print dialog: printer, pages, copies and collating, odd or even pages, order, duplex and
// print mode with the sheet to print on. Its choices are written into the print options only
// on OK; a cancel also selects again the printer that was selected when it opened.
#include "report/ui/print/fixedform.h"
#include "report/output/printjob.h"

#include <QPixmap>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace tarmin::report {

class TqnvCustomPrinter;

class TqnvPrintDialog : public TqnvFixedForm {
    Q_OBJECT
public:
    explicit TqnvPrintDialog(QWidget *Parent = nullptr);
    ~TqnvPrintDialog() override;

    // Set by the caller before the dialog shows.
    TqnvPrintOptions *AOptions = nullptr;
    TqnvDuplexMode ADuplexMode = dmNone;
    // The page the preview shows (from 1), written for "Current page".
    int CurPreviewPage = 1;
    int OldIndex = -1;

    void UpdateResouces() override;
    // The collate pictures are remade for a density other than 96 pixels per inch.
    void UpdateFormPPI(int NewPPI) override;
    void FormCreate();
    void FormShow() override;
    // The end of the dialog with a result: false when it must stay open (a page range that
    // cannot be read).
    bool FormHide(int &Result) override;
    void PrintersCBClick();
    void PropButtonClick();
    void PageNumbersRBClick();
    void PageNumbersEEnter();
    void CollateCBClick();
    void CopiesPBPaint();
    void PrintModeCBClick();
    void CollateLClick();

    QGroupBox *Label12 = nullptr;
    QLabel *NameL = nullptr;
    QComboBox *PrintersCB = nullptr;
    QPushButton *PropButton = nullptr;
    QLabel *WhereL = nullptr;
    QLabel *WhereL1 = nullptr;
    QCheckBox *FileCB = nullptr;
    QGroupBox *Label1 = nullptr;
    QRadioButton *AllRB = nullptr;
    QRadioButton *CurPageRB = nullptr;
    QRadioButton *PageNumbersRB = nullptr;
    QLineEdit *PageNumbersE = nullptr;
    QLabel *DescrL = nullptr;
    QGroupBox *Label2 = nullptr;
    QLabel *CopiesL = nullptr;
    QSpinBox *CopiesE = nullptr;
    QLabel *CopiesPB = nullptr;
    QCheckBox *CollateCB = nullptr;
    QGroupBox *OtherGB = nullptr;
    QLabel *PrintL = nullptr;
    QComboBox *PrintPagesCB = nullptr;
    QLabel *OrderL = nullptr;
    QComboBox *OrderCB = nullptr;
    QLabel *DuplexL = nullptr;
    QComboBox *DuplexCB = nullptr;
    QGroupBox *ScaleGB = nullptr;
    QComboBox *PrintModeCB = nullptr;
    QLabel *PagSizeL = nullptr;
    QComboBox *PagPageSizeCB = nullptr;
    QPushButton *OkB = nullptr;
    QPushButton *CancelB = nullptr;

protected:
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    TqnvCustomPrinter *printer() const;
    // The collate and non-collate pictures scaled for the form's density; empty at 96.
    QPixmap FScaledCollate[2];
    // Selects the entry of a paper number, or "Default" when the printer does not list it.
    void selectPaper(int Paper);
};

// Shows the print dialog for the options; true on OK, with the choices in the options, the
// duplex mode and the global printer selection.
bool ShowPrintDialog(QWidget *Parent, TqnvPrintOptions &Options, TqnvDuplexMode &Duplex, int CurPreviewPage = 1);

// Prints the pages as the program's Print command does: the dialog (with Options.ShowDialog),
// then the job with a progress window whose Cancel stops it. False when cancelled or nothing
// could be printed.
bool ExecPrintDialog(QWidget *Parent, TqnvPreviewPages &Pages, TqnvPrintOptions &Options, TqnvPrintContext Context = {});

// The preview's Print command: the pages with the report's print options (or default ones
// when the preview shows pages without a report), CurrentPage (from 1) as "Current page".
bool PrintFromPreview(QWidget *Parent, TqnvReport *Report, TqnvPreviewPages &Pages, int CurrentPage);

// Makes every print job of the program show this dialog (PrintPreparedPages with ShowDialog).
void InstallPrintDialog();

} // namespace tarmin::report
