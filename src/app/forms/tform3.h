#pragma once
// "Отчет Сигналы MODBUS и CAN адреса": the window from which the user shows the configuration
// report in the report preview and prints it. The main window opens it modally from "Адреса
// CAN"; the command-line mode uses it without showing it.
#include "app/core/reportservice.h"
#include "app/report/configreport.h"

#include <QDialog>

class QPushButton;
class QTimer;

namespace tarmin::report {
class TqnvPreview;
}

namespace tarmin {

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *owner = nullptr);

    // The block records (borrowed; they must stay unchanged until the window is freed) and
    // copies of the four header texts. Set before either button is used.
    void setModel(const NodeArray *nodes, const std::array<QString, 4> &headerTexts);

    ConfigReportData &data() { return config_.data; }
    report::TqnvReport &qnvReport2() { return config_.qnvReport2; }

    report::TqnvPreview *qnvPreview1; // behind the buttons; never given a report
    QPushButton *Button1;  // "Показать отчет"
    QPushButton *Button2;  // "Печать"
    QTimer *Timer1;

public slots:
    // Collects the lists, loads the template and shows the report in the preview; returns
    // when the preview is closed.
    void Button1Click();
    // The preview first, then the pages it prepared printed.
    void Button2Click();
    void Timer1Timer();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    ConfigReport config_;
};

// The main window's way to the report: the window itself, or (command-line mode) only the
// preview of the report.
class ConfigReportWindowService : public ConfigurationReportService {
public:
    void showReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts) override;
    void showWindow(const NodeArray &nodes, const std::array<QString, 4> &headerTexts) override;
};

} // namespace tarmin
