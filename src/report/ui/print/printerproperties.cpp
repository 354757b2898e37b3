#include "report/ui/print/printerproperties.h"

#include "common/ui/dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace tarmin::report {
namespace {

constexpr int kMostCopies = 1000;
// The spooler's duplex numbers in the order the list shows them.
constexpr int kSidesNumbers[] = {1, 2, 3};

} // namespace

TqnvPrinterPropertiesForm::TqnvPrinterPropertiesForm(const TqnvPropertiesRequest &Request, const TqnvDeviceMode &Mode, QWidget *Parent)
    : QDialog(Parent), request_(Request), mode_(Mode)
{
    setObjectName(QStringLiteral("TqnvPrinterPropertiesForm"));
    setWindowTitle(Request.PrinterName + QStringLiteral(" Properties"));
    auto *form = new QFormLayout(this);
    PaperCB = new QComboBox(this);
    PaperCB->setObjectName(QStringLiteral("PaperCB"));
    for (const TqnvDevicePaper &p : Request.Papers)
        PaperCB->addItem(p.Name, p.Id);
    PaperCB->setCurrentIndex(std::max(0, PaperCB->findData(Mode.PaperSize)));
    TrayCB = new QComboBox(this);
    TrayCB->setObjectName(QStringLiteral("TrayCB"));
    TrayCB->addItem(QStringLiteral("Automatic"), DMBIN_AUTO);
    for (const TqnvDeviceBin &b : Request.Bins)
        if (b.Number != DMBIN_AUTO)
            TrayCB->addItem(b.Name, b.Number);
    TrayCB->setCurrentIndex(std::max(0, TrayCB->findData(Mode.DefaultSource)));
    DuplexCB = new QComboBox(this);
    DuplexCB->setObjectName(QStringLiteral("DuplexCB"));
    DuplexCB->addItems({QStringLiteral("One-sided"), QStringLiteral("Two-sided, long edge"), QStringLiteral("Two-sided, short edge")});
    const auto at = std::find(std::begin(kSidesNumbers), std::end(kSidesNumbers), Mode.Duplex);
    DuplexCB->setCurrentIndex(at == std::end(kSidesNumbers) ? 0 : int(at - std::begin(kSidesNumbers)));
    DuplexCB->setEnabled(Request.CanDuplex);
    CopiesE = new QSpinBox(this);
    CopiesE->setObjectName(QStringLiteral("CopiesE"));
    CopiesE->setRange(1, kMostCopies);
    CopiesE->setValue(std::clamp(Mode.Copies, 1, kMostCopies));
    FileFormatCB = new QComboBox(this);
    FileFormatCB->setObjectName(QStringLiteral("FileFormatCB"));
    for (const TqnvFileFormat f : Request.FileFormats)
        FileFormatCB->addItem(f == ffPostScript ? QStringLiteral("PostScript") : QStringLiteral("PDF"), int(f));
    FileFormatCB->setCurrentIndex(std::max(0, FileFormatCB->findData(Mode.FileFormat)));
    FileFormatCB->setEnabled(FileFormatCB->count() > 1);
    form->addRow(QStringLiteral("Paper"), PaperCB);
    form->addRow(QStringLiteral("Paper source"), TrayCB);
    form->addRow(QStringLiteral("Two-sided"), DuplexCB);
    form->addRow(QStringLiteral("Copies"), CopiesE);
    form->addRow(QStringLiteral("Print to file as"), FileFormatCB);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

TqnvDeviceMode TqnvPrinterPropertiesForm::Chosen() const
{
    TqnvDeviceMode m = mode_;
    if (PaperCB->currentIndex() >= 0) {
        m.PaperSize = PaperCB->currentData().toInt();
        m.Fields |= dfPaperSize;
    }
    m.DefaultSource = TrayCB->currentData().toInt();
    m.Fields |= dfDefaultSource;
    if (DuplexCB->isEnabled()) {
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
    Mode = form.Chosen();
    return 1;
}

} // namespace tarmin::report
