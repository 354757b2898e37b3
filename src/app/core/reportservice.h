#pragma once
// The configuration report as the main window asks for it: the Modbus signals and CAN
// addresses of the block model with the project's header texts, shown in the report preview,
// from which the user can print. The report window installs the implementation; the main
// window only calls it.
#include "blocks/nodes.h"

#include <QString>

#include <array>

namespace tarmin {

class ConfigurationReportService {
public:
    virtual ~ConfigurationReportService() = default;
    // Shows the report of `nodes` with the four header texts (order number, serial number,
    // client, facility) and returns when the user has closed the preview.
    virtual void showReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts) = 0;
    // Opens the report window, from which the user shows and prints the report; returns when
    // the window is closed.
    virtual void showWindow(const NodeArray &nodes, const std::array<QString, 4> &headerTexts) = 0;
};

// The installed service, or null when the program has none.
ConfigurationReportService *configurationReportService();
// Installs a service (not owned); nullptr removes it. Returns the previous one.
ConfigurationReportService *setConfigurationReportService(ConfigurationReportService *service);

// Shows the report through the installed service; without one, tells the user that the report
// cannot be shown. Returns whether a report was shown.
bool showConfigurationReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts);
// Opens the report window through the installed service, or tells the user it cannot.
bool showConfigurationReportWindow(const NodeArray &nodes, const std::array<QString, 4> &headerTexts);

} // namespace tarmin
