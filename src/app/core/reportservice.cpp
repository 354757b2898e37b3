#include "app/core/reportservice.h"

#include "common/messages.h"

namespace tarmin {

namespace {
ConfigurationReportService *g_service = nullptr;
}

ConfigurationReportService *configurationReportService() { return g_service; }

ConfigurationReportService *setConfigurationReportService(ConfigurationReportService *service)
{
    ConfigurationReportService *previous = g_service;
    g_service = service;
    return previous;
}

bool showConfigurationReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts)
{
    if (!g_service) {
        showMessage(QStringLiteral("Конфигуратор TARMIN"), MsgIcon::Information,
                    QStringLiteral("Отчет о конфигурации недоступен: в программе нет модуля отчетов"));
        return false;
    }
    g_service->showReport(nodes, headerTexts);
    return true;
}

} // namespace tarmin
