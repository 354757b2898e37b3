// The configurator: starts the window system and the main window; the program ends when the
// main window closes.
#include "app/forms/tform1.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"

#include <QApplication>

#include <exception>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Конфигуратор TARMIN"));
    tarmin::installDesktopMessages();
    try {
        tarmin::TForm1 form;
        form.show();
        QApplication::exec();
    } catch (const std::exception &e) {
        tarmin::showError(QString::fromUtf8(e.what()));
    } catch (...) {
        tarmin::showError(QString());
    }
    return 0;
}
