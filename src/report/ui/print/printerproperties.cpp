/*
 * Edits a copy of a printer's settings record through a form of combo boxes and a copy counter.
 * The constructor fills the lists from the request and selects what the record holds, leaving row
 * labels and some entries blank. UpdateResouces puts the texts in by widget and by index, so it
 * can run again without touching the selections. Chosen lays the selections over the stored
 * record, and ShowPrinterProperties hands that back only after an accept.
 */
#include "report/ui/print/printerproperties.h"

#include "common/ui/dialogs.h"
#include "report/base/resources.h"
#include "report/ui/forms/dialogforms.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace tarmin::report {
namespace {

// Bounds both the spin box and the incoming value.
constexpr int kMostCopies = 1000;
// The spooler's duplex numbers in the order the list shows them, with their texts.
constexpr int kSidesNumbers[] = {1, 2, 3};
// Matched to kSidesNumbers by index, so both arrays must keep the same length and order.
const char *const kSidesKeys[] = {"dupSimpl", "dupVert", "dupHorz"};

QString text(const char *Key) { return GlobalResources().Get(QLatin1String(Key)); }

// A caption of the string table without its trailing dots ("Properties...").
QString withoutDots(QString Text)
{
    while (Text.endsWith(QLatin1Char('.')))
        Text.chop(1);
    return Text;
}

} // namespace

TqnvPrinterPropertiesForm::TqnvPrinterPropertiesForm(const TqnvPropertiesRequest &Request, const TqnvDeviceMode &Mode, QWidget *Parent)
    : TqnvBaseForm(Parent), request_(Request), mode_(Mode)
{
    setObjectName(QStringLiteral("TqnvPrinterPropertiesForm"));
    form_ = new QFormLayout(this);
    PaperCB = new QComboBox(this);
    PaperCB->setObjectName(QStringLiteral("PaperCB"));
    for (const TqnvDevicePaper &p : Request.Papers)
        PaperCB->addItem(p.Name, p.Id);
    // findData gives -1 for a paper that is not listed, which becomes the first entry. An empty
    // list keeps index -1, and Chosen then leaves the paper as it came.
    PaperCB->setCurrentIndex(std::max(0, PaperCB->findData(Mode.PaperSize)));
    TrayCB = new QComboBox(this);
    TrayCB->setObjectName(QStringLiteral("TrayCB"));
    // The automatic tray is always entry 0, even when the printer reports no bins; its text comes
    // in UpdateResouces. The loop skips the same number among the bins so that it is not listed
    // twice.
    TrayCB->addItem(QString(), DMBIN_AUTO);
    for (const TqnvDeviceBin &b : Request.Bins)
        if (b.Number != DMBIN_AUTO)
            TrayCB->addItem(b.Name, b.Number);
    TrayCB->setCurrentIndex(std::max(0, TrayCB->findData(Mode.DefaultSource)));
    DuplexCB = new QComboBox(this);
    DuplexCB->setObjectName(QStringLiteral("DuplexCB"));
    for (size_t i = 0; i < std::size(kSidesKeys); ++i)
        DuplexCB->addItem(QString());
    // Turns the record's number into a list index: 3 is found at index 2, while a number outside
    // the table, such as 0, selects index 0.
    const auto at = std::find(std::begin(kSidesNumbers), std::end(kSidesNumbers), Mode.Duplex);
    DuplexCB->setCurrentIndex(at == std::end(kSidesNumbers) ? 0 : int(at - std::begin(kSidesNumbers)));
    // Chosen reads this enabled state to decide whether the duplex setting may be written.
    DuplexCB->setEnabled(Request.CanDuplex);
    CopiesE = new QSpinBox(this);
    CopiesE->setObjectName(QStringLiteral("CopiesE"));
    CopiesE->setRange(1, kMostCopies);
    // A record with 0 copies shows 1, and one with 5000 shows 1000.
    CopiesE->setValue(std::clamp(Mode.Copies, 1, kMostCopies));
    FileFormatCB = new QComboBox(this);
    FileFormatCB->setObjectName(QStringLiteral("FileFormatCB"));
    // Names of formats, not words of a language.
    for (const TqnvFileFormat f : Request.FileFormats)
        FileFormatCB->addItem(f == ffPostScript ? QStringLiteral("PostScript") : QStringLiteral("PDF"), int(f));
    FileFormatCB->setCurrentIndex(std::max(0, FileFormatCB->findData(Mode.FileFormat)));
    FileFormatCB->setEnabled(FileFormatCB->count() > 1);
    // The labels start empty; UpdateResouces finds each one through its field.
    for (QWidget *field : std::initializer_list<QWidget *>{PaperCB, TrayCB, DuplexCB, CopiesE, FileFormatCB})
        form_->addRow(new QLabel(this), field);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form_->addRow(buttons_);
    // Comes last because UpdateResouces uses the rows and buttons made above without checking them
    // for null.
    AfterConstruction();
}

void TqnvPrinterPropertiesForm::UpdateResouces()
{
    setWindowTitle(request_.PrinterName + QStringLiteral(" - ") + withoutDots(GlobalResources().ResourceById(209)));
    const std::pair<QWidget *, QString> labels[] = {
        {PaperCB, GlobalResources().ResourceById(403)},
        {TrayCB, FormText(QStringLiteral("prSource"), QStringLiteral("Paper source"))},
        {DuplexCB, GlobalResources().ResourceById(216)},
        {CopiesE, GlobalResources().ResourceById(203)},
        {FileFormatCB, GlobalResources().ResourceById(210)},
    };
    for (const auto &[field, label] : labels)
        if (auto *l = qobject_cast<QLabel *>(form_->labelForField(field)))
            l->setText(label);
    // Index 0 is the automatic tray added first in the constructor.
    TrayCB->setItemText(0, text("prDefault"));
    for (int i = 0; i < int(std::size(kSidesKeys)); ++i)
        DuplexCB->setItemText(i, text(kSidesKeys[i]));
    buttons_->button(QDialogButtonBox::Ok)->setText(GlobalResources().ResourceById(1));
    buttons_->button(QDialogButtonBox::Cancel)->setText(GlobalResources().ResourceById(2));
}

TqnvDeviceMode TqnvPrinterPropertiesForm::Chosen() const
{
    // Starting from the stored record keeps every setting that the form does not show.
    TqnvDeviceMode m = mode_;
    if (PaperCB->currentIndex() >= 0) {
        m.PaperSize = PaperCB->currentData().toInt();
        m.Fields |= dfPaperSize;
    }
    m.DefaultSource = TrayCB->currentData().toInt();
    m.Fields |= dfDefaultSource;
    if (DuplexCB->isEnabled()) {
        // The clamp keeps the index within the three entries of kSidesNumbers, even with nothing
        // selected.
        m.Duplex = kSidesNumbers[std::clamp(DuplexCB->currentIndex(), 0, 2)];
        m.Fields |= dfDuplex;
    }
    m.Copies = CopiesE->value();
    m.Fields |= dfCopies;
    if (FileFormatCB->currentIndex() >= 0)
        m.FileFormat = FileFormatCB->currentData().toInt();
    return m;
}

int ShowPrinterProperties(const TqnvPropertiesRequest &Request, TqnvDeviceMode &Mode)
{
    TqnvPrinterPropertiesForm form(Request, Mode, QApplication::activeWindow());
    if (execDialog(form) != QDialog::Accepted)
        return 0;
    // Reached only on accept, so a cancel leaves the caller's record unchanged.
    Mode = form.Chosen();
    return 1;
}

} // namespace tarmin::report
