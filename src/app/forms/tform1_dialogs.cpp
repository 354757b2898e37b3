// The main window's commands that open the module set-up dialog, the logic download and the
// About box.
#include "app/forms/taboutbox.h"
#include "app/forms/taddunitconf.h"
#include "app/forms/tform1.h"
#include "app/forms/tform5.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"

#include <QCoreApplication>

#include <exception>

namespace tarmin {

void TForm1::Button3Click()
{
    try {
        TAddUnitConf dialog(this);
        execDialog(dialog);
    } catch (const std::exception &e) {
        // "Cannot create temp directory.": the dialog does not open.
        showMessage(QStringLiteral("Конфигуратор TARMIN"), MsgIcon::Error, QString::fromUtf8(e.what()));
    }
    QCoreApplication::processEvents();
}

void TForm1::Button4Click()
{
    TForm5 dialog(this);
    dialog.link = &link();
    execDialog(dialog);
}

void TForm1::N3Click()
{
    TAboutBox box(this);
    execDialog(box);
}

} // namespace tarmin
