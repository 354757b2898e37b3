// The configurator: starts the window system and the main window; the program ends when the
// main window closes. A first argument names a design-system export for the command-line mode.
#include "app/forms/reportsession.h"
#include "app/forms/tform1.h"
#include "app/forms/tform3.h"
#include "common/displayenv.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    // Without a display the window system would abort; the user learns why and what to do.
    if (!tarmin::windowSystemAvailable()) {
        const QString program = QString::fromLocal8Bit(argc > 0 ? argv[0] : "tarmin");
        std::fprintf(stderr, "%s\n", qPrintable(tarmin::noDisplayMessage(QStringLiteral("tarmin"), program)));
        return 1;
    }
    tarmin::choosePrivateRuntimeFolder();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Конфигуратор TARMIN"));
    tarmin::installDesktopMessages();
    // The program speaks Russian whatever the desktop's language, the toolkit's own buttons and
    // file dialogs included ("Отмена", not "Cancel").
    QTranslator toolkitTexts;
    if (toolkitTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&toolkitTexts);
    int status = 0;
    try {
        // The report engine first: the report window and the command-line mode show the
        // configuration report through it.
        const tarmin::ReportEngineSession reports;
        tarmin::ConfigReportWindowService reportWindow;
        tarmin::setConfigurationReportService(&reportWindow);
        auto form = std::make_unique<tarmin::TForm1>();
        // Further arguments are ignored.
        const QStringList arguments = QCoreApplication::arguments();
        if (arguments.size() > 1)
            form->setProgramArgument(arguments.at(1));
        form->show();
        QApplication::exec();
        status = form->exitStatus();
        form.reset();
        tarmin::setConfigurationReportService(nullptr);
    } catch (const std::exception &e) {
        tarmin::showError(QString::fromUtf8(e.what()));
    } catch (...) {
        tarmin::showError(QString());
    }
    return status;
}
