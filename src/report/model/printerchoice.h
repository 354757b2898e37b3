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
    // The selected printer's default paper (id, width and height in mm as it lies) and
    // orientation; false when no printer gives them.
    virtual bool DefaultPaper(int & /*Paper*/, double & /*Width*/, double & /*Height*/, int & /*Orientation*/) const { return false; }
};

} // namespace tarmin::report
