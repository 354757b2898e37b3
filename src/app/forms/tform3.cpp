/*
 * Shows and prints the configuration report, either from a dialog or with the dialog kept hidden.
 * Callers pass the block records through setModel before a button handler runs. Button1Click then
 * has config_ rebuild its lists, load the template and show the preview, and Button2Click does the
 * same and prints afterwards. The service methods build the form on the stack, so the records they
 * lend need to outlive only that one call.
 */
#include "app/forms/tform3.h"

#include "common/exception.h"
#include "common/messages.h"
#include "common/ui/help.h"
#include "report/ui/preview/preview.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace tarmin {

namespace {

constexpr int kTimerMs = 500;
constexpr QSize kClientSize(1055, 736);
constexpr QRect kButton1Rect(8, 32, 113, 25);
constexpr QRect kButton2Rect(8, 63, 113, 25);
constexpr int kOutlineWidth = 120;

} // namespace

TForm3::TForm3(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Отчет Сигналы MODBUS и CAN адреса"));
    resize(kClientSize);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    setFont(font);
    // The program's help file, opened at no topic of its own.
    installHelpKey(this, QStringLiteral("TARMIN_Configurator.chm"), 0);

    qnvPreview1 = new report::TqnvPreview(this);
    qnvPreview1->SetOutlineVisible(false);
    qnvPreview1->SetOutlineWidth(kOutlineWidth);
    qnvPreview1->SetThumbnailVisible(false);
    qnvPreview1->SetFindFmVisible(false);
    qnvPreview1->SetOutlineTreeSortType(report::dtsUnsorted);
    qnvPreview1->setGeometry(rect());

    // The preview fills the whole client area, so the buttons are created after it: Qt stacks
    // later children on top.
    Button1 = new QPushButton(QStringLiteral("Показать отчет"), this);
    Button1->setGeometry(kButton1Rect);
    Button2 = new QPushButton(QStringLiteral("Печать"), this);
    Button2->setGeometry(kButton2Rect);
    setTabOrder(Button1, Button2);
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm3::Button2Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(kTimerMs);
    connect(Timer1, &QTimer::timeout, this, &TForm3::Timer1Timer);
    Timer1->start();
}

void TForm3::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // The constructor's resize() happens while the window is hidden, and Qt holds that event back
    // until showing, when qnvPreview1 already exists.
    qnvPreview1->setGeometry(rect());
}

void TForm3::setModel(const NodeArray *nodes, const std::array<QString, 4> &headerTexts)
{
    config_.data.nodes = nodes;
    config_.data.headerTexts = headerTexts;
}

void TForm3::Button1Click()
{
    // Nothing may leave a click through the event loop: a template that cannot even be opened
    // is told to the user and the click ends there.
    try {
        config_.PrepareData();
        config_.qnvReport2.ShowReport(true);
    } catch (const Exception &e) {
        // Caught ahead of std::exception, so the text comes from the type's own message().
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TForm3::Button2Click()
{
    Button1Click();
    // Button1Click catches only what its own calls throw, so Print() needs its own handlers.
    try {
        config_.qnvReport2.Print();
    } catch (const Exception &e) {
        showError(e.message());
    } catch (const std::exception &e) {
        showError(QString::fromUtf8(e.what()));
    }
}

void TForm3::Timer1Timer() { Timer1->stop(); }

void ConfigReportWindowService::showReport(const NodeArray &nodes, const std::array<QString, 4> &headerTexts)
{
    TForm3 form(QApplication::activeWindow());
    form.setModel(&nodes, headerTexts);
    // Without exec() the form itself is never shown; the slot is called as a plain method.
    form.Button1Click();
}

void ConfigReportWindowService::showWindow(const NodeArray &nodes, const std::array<QString, 4> &headerTexts)
{
    TForm3 form(QApplication::activeWindow());
    form.setModel(&nodes, headerTexts);
    form.exec();
}

} // namespace tarmin
