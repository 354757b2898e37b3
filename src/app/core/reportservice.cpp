/*
 * Keeps one program-wide pointer to a report service and forwards report requests to it. Both show
 * functions first check that a service is installed; without one the user gets a message and the
 * caller gets false.
 */
#include "app/core/reportservice.h"

#include "common/messages.h"

namespace tarmin {

namespace {
ConfigurationReportService *g_service = nullptr;
}

ConfigurationReportService *configurationReportService() { return g_service; }

// Returning the previous pointer lets a caller install a service for a while and put the old one
// back afterwards.
ConfigurationReportService *setConfigurationReportService(ConfigurationReportService *service)
{
    ConfigurationReportService *previous = g_service;
    g_service = service;
    return previous;
}

namespace {

bool haveService()
{
    if (g_service)
        return true;
    showMessage(QStringLiteral("Конфигуратор TARMIN"), MsgIcon::Information,
                QStringLiteral("Отчет о конфигурации недоступен: в программе нет модуля отчетов"));
    return false;
}

} // namespace

bool showConfigurationReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts)
{
    if (!haveService())
        return false;
    g_service->showReport(nodes, headerTexts);
    return true;
}

bool showConfigurationReportWindow(const NodeArray &nodes, const std::array<QString, 4> &headerTexts)
{
    if (!haveService())
        return false;
    g_service->showWindow(nodes, headerTexts);
    return true;
}

} // namespace tarmin
