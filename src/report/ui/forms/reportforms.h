#pragma once
// The report's questions and progress shown in the engine's windows, and the printer
// properties dialog; the program installs them once its application object exists.
#include "report/ui/forms/progress.h"
#include "report/model/reportui.h"

#include <QPointer>

namespace tarmin::report {

class TqnvFormsReportUi : public ReportUi {
public:
    ~TqnvFormsReportUi() override;
    void ShowErrors(const QString &Message) override;
    bool AskPassword(QString &Entered) override;
    int AskInheritanceConflict() override;
    void ProgressStart(const QString &Caption) override;
    void Progress(int Done) override;
    void ProgressStop() override;
    void ProgressMessage(const QString &Text) override;
    bool ProgressCancelled() override;
    // The progress window while one runs (its Cancel sets Terminated).
    TqnvProgress *ProgressWindow() const { return FProgress; }

private:
    QPointer<TqnvProgress> FProgress;
};

// Makes the report use these windows and the toolkit's page setup as the printer properties
// dialog, and gives its scripts the dialogs, controls and forms. Calling it again does nothing.
void InstallReportForms();
// The same but for the dialog pages, for a caller that runs those itself.
void InstallReportQuestionForms();

} // namespace tarmin::report
