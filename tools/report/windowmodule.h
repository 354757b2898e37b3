#pragma once
// The tool's windows, its printers and the configurator's own code live in a module beside the
// program, opened the first time a command needs them: linking them (and with them the window
// system's, the print support's and the printing system's libraries) cost every command,
// a usage text as much as a preview, three quarters of its start. The module takes the report
// engine and the tool's helpers from the program, which exports them.
#include <QStringList>
#include <QTextStream>

class QCoreApplication;

// The report's dialog pages and questions shown in windows while it lives.
class ReportQuestions {
public:
    virtual ~ReportQuestions() = default;
    // Whether the user cancelled one of the dialog pages.
    virtual bool Cancelled() const = 0;
};

using WindowCommand = int (*)(const QStringList &args, QTextStream &out, QTextStream &err);

// What the module gives the program. Opening it installs the machine's printers (its queues,
// or the PDF folder printer of TARMIN_TEST_PRINTERS) as the report environments' backend.
struct ReportWindowModule {
    // The application with widgets, for a command that shows windows.
    QCoreApplication *(*makeApplication)(int &argc, char **argv);
    // The print dialog and the preview's Print button, which print the pages the same way.
    void (*installPrintWindows)();
    // Dialog pages and questions in windows for a preparation with a display.
    ReportQuestions *(*showReportQuestions)();
    WindowCommand preview;
    WindowCommand print;
    WindowCommand configReport;
};

// The name the module exports its table under.
inline constexpr char kReportWindowModuleEntry[] = "tarminReportWindowModule";

// The module's table, the module opened the first time. When it cannot be opened the process
// ends with status 2 and a message that names what needed it and where it was looked for.
const ReportWindowModule &reportWindows(const char *neededBy);

// The name under which the module exports the adding of the scripts' dialog and window modules.
inline constexpr char kScriptWindowsEntry[] = "tarminReportScriptWindows";

// Report scripts name the dialogs, controls and forms as the program's do; their modules live
// in the window module, which is opened only when a script first names one of them (or the
// command opens it anyway), so that a template whose script never does prepares without it.
void deferScriptWindows();
