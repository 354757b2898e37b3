#pragma once
// What the report object asks of the user: the error box, the password window, the
// inheritance-conflict window and the progress of long work. The program installs the real
// windows; tests and tools install their own, so that nothing headless waits in a dialog.
#include "report/base/environment.h"

#include <QString>

namespace tarmin::report {

class ReportUi {
public:
    virtual ~ReportUi() = default;
    // The collected errors of a load or a preparation ("clErrors" and the lines).
    virtual void ShowErrors(const QString &Message) = 0;
    // The password window: false when cancelled.
    virtual bool AskPassword(QString &Entered) = 0;
    // Names of a template clash with the report's own objects. Result: 0 cancel, 1 delete
    // duplicates, 2 rename them.
    virtual int AskInheritanceConflict() = 0;
    // Progress of a long action; Stop ends it.
    virtual void ProgressStart(const QString &Caption) = 0;
    virtual void Progress(int Done) = 0;
    virtual void ProgressStop() = 0;
    // The text of the running progress ("Preparing page 3").
    virtual void ProgressMessage(const QString &) {}
    // The user asked the running progress to stop.
    virtual bool ProgressCancelled() { return false; }
};

// The current environment's report user interface; never null (a silent one until the program
// installs its windows). Setting null restores the silent one.
inline ReportUi &CurrentReportUi() { return ReportEnvironment::current().reportUi(); }
inline void SetReportUi(ReportUi *Ui) { ReportEnvironment::current().setReportUi(Ui); }

} // namespace tarmin::report
