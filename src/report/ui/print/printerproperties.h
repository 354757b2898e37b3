#pragma once
// The printer's properties dialog over a queue's own options: paper, tray, two-sided printing,
// copies and what a print to file writes. The print dialog's "Properties..." shows it through the printer; its choices go
// into the printer's settings record.
#include "report/output/printers/printerdevice.h"
#include "report/ui/forms/baseform.h"

class QComboBox;
class QDialogButtonBox;
class QFormLayout;
class QSpinBox;

namespace tarmin::report {

class TqnvPrinterPropertiesForm : public TqnvBaseForm {
    Q_OBJECT
public:
    TqnvPrinterPropertiesForm(const TqnvPropertiesRequest &Request, const TqnvDeviceMode &Mode, QWidget *Parent = nullptr);
    // Texts from the string table.
    void UpdateResouces() override;

    // The record with the choices made; the other fields as they came.
    TqnvDeviceMode Chosen() const;

    QComboBox *PaperCB = nullptr;
    QComboBox *TrayCB = nullptr;
    QComboBox *DuplexCB = nullptr;
    QSpinBox *CopiesE = nullptr;
    QComboBox *FileFormatCB = nullptr;

private:
    QFormLayout *form_ = nullptr;
    QDialogButtonBox *buttons_ = nullptr;
    TqnvPropertiesRequest request_;
    TqnvDeviceMode mode_;
};

// Shows the dialog for a printer; above 0 when the user accepted, with the choices in Mode.
int ShowPrinterProperties(const TqnvPropertiesRequest &Request, TqnvDeviceMode &Mode);

} // namespace tarmin::report
