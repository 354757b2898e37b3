// The model's parts of the report environment.
#include "report/base/environment.h"
#include "report/model/datasets.h"
#include "report/model/printerchoice.h"
#include "report/model/registry.h"
#include "report/model/reportrunner.h"
#include "report/model/reportui.h"
#include "report/model/variables.h"

namespace tarmin::report {

namespace {

// The silent reporter until the program installs its windows.
class SilentUi : public ReportUi {
public:
    void ShowErrors(const QString &) override {}
    // Declines and leaves the string untouched; behind the Ask of CheckPassword, such an answer
    // fails the check.
    bool AskPassword(QString &) override { return false; }
    int AskInheritanceConflict() override { return 0; }
    void ProgressStart(const QString &) override {}
    void Progress(int) override {}
    void ProgressStop() override {}
};

// The caller's ReportUi is only pointed at, while the silent one lives inside the part itself, so
// reportUi has one to return when ui is null.
struct InstalledUi {
    SilentUi silent;
    ReportUi *ui = nullptr;
};

struct InstalledPrinterChoice {
    std::unique_ptr<PrinterChoice> choice;
};

// A part given is installed, none removes the one there is.
template <class T>
void installOrRemove(ReportEnvironment &Env, std::unique_ptr<T> Part)
{
    // T comes from the setter's parameter and is the same type the matching getter looks up with
    // find, so the two must change together.
    if (Part)
        Env.install(std::move(Part));
    else
        Env.remove<T>();
}

} // namespace

TqnvVariables *ReportEnvironment::variables() { return find<TqnvVariables>(); }

void ReportEnvironment::setVariables(std::unique_ptr<TqnvVariables> Variables) { installOrRemove(*this, std::move(Variables)); }

TqnvGlobalDataSetList *ReportEnvironment::dataSets() { return find<TqnvGlobalDataSetList>(); }

void ReportEnvironment::setDataSets(std::unique_ptr<TqnvGlobalDataSetList> DataSets) { installOrRemove(*this, std::move(DataSets)); }

ClassRegistry &ReportEnvironment::classes() { return get<ClassRegistry>(); }

ReportRunner &ReportEnvironment::reportRunner() { return get<ReportRunner>(); }

PrinterChoice *ReportEnvironment::printerChoice() const
{
    // Null comes out in two cases: no holder is installed, or setPrinterChoice was last given null
    // and left the holder empty.
    const InstalledPrinterChoice *installed = find<InstalledPrinterChoice>();
    return installed ? installed->choice.get() : nullptr;
}

void ReportEnvironment::setPrinterChoice(std::unique_ptr<PrinterChoice> Choice)
{
    get<InstalledPrinterChoice>().choice = std::move(Choice);
}

ReportUi &ReportEnvironment::reportUi()
{
    InstalledUi &installed = get<InstalledUi>();
    return installed.ui ? *installed.ui : installed.silent;
}

// The pointer is not owned: the object must outlive its use here, and passing null before it is
// destroyed brings back the silent reporter.
void ReportEnvironment::setReportUi(ReportUi *Ui) { get<InstalledUi>().ui = Ui; }

} // namespace tarmin::report
