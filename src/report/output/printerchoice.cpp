// How a report selects its printer (kept apart from the runner's slots, which reach the
// preview: code that only prints links this alone).
#include "report/model/printerchoice.h"
#include "report/output/outputinit.h"
#include "report/output/printers/printers.h"

namespace tarmin::report {

namespace {

// By name in the environment's list.
class ListPrinterChoice : public PrinterChoice {
public:
    explicit ListPrinterChoice(ReportEnvironment &Env) : env_(Env) {}
    void Select(const QString &Name) override
    {
        TqnvPrinters &printers = env_.printers();
        const int index = printers.IndexOf(Name);
        if (index >= 0 && index != printers.PrinterIndex())
            printers.WritePrinterIndex(index);
    }

    bool DefaultPaper(int &Paper, double &Width, double &Height, int &Orientation) const override
    {
        const TqnvCustomPrinter *printer = env_.printers().ReadPrinter();
        if (!printer || printer->DefPaper() <= 0 || printer->DefPaperWidth() <= 0 || printer->DefPaperHeight() <= 0)
            return false;
        Paper = printer->DefPaper();
        Width = printer->DefPaperWidth();
        Height = printer->DefPaperHeight();
        Orientation = printer->DefOrientation();
        return true;
    }

private:
    ReportEnvironment &env_;
};

} // namespace

void InstallPrinterChoice(ReportEnvironment &Env) { Env.setPrinterChoice(std::make_unique<ListPrinterChoice>(Env)); }

} // namespace tarmin::report
