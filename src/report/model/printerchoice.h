#pragma once
// How the model reaches the printer list without linking it: the printers' layer installs a
// choice into the environment; without one, a report's printer setting selects nothing.
#include <QString>

namespace tarmin::report {

class PrinterChoice {
public:
    virtual ~PrinterChoice() = default;
    // Makes the named printer the current one when the list has it; an unknown name keeps the
    // current printer.
    virtual void Select(const QString &Name) = 0;
};

} // namespace tarmin::report
