// The main window's commands that move a configuration between files, the design system and
// the device: project files, the configuration write, and the command-line mode.
#include "app/core/catalogue.h"
#include "app/core/configdecode.h"
#include "app/core/configwrite.h"
#include "app/core/devicesession.h"
#include "app/core/mainmodel.h"
#include "app/core/projectmodel.h"
#include "app/core/reportservice.h"
#include "app/forms/tform1.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "editor/importsession.h"
#include "link/forms/tform2.h"
#include "link/tsprintm.h"

#include <QProgressBar>

#include <memory>

namespace tarmin {

namespace {

const QString kProjectFilter = QStringLiteral("Файл TARMIN КВ5 (*.kv5)");
const QString kProjectSuffix = QStringLiteral("kv5");

} // namespace

void TForm1::ToolButton7Click()
{
    const QString path = fileChooser().saveFile(this, QString(), QString(), kProjectFilter, kProjectSuffix);
    if (path.isEmpty())
        return;
    saveProject(*model_, path);
}

void TForm1::ToolButton8Click()
{
    const QString path = fileChooser().openFile(this, QString(), QString(), kProjectFilter);
    if (path.isEmpty())
        return;
    if (openProject(*model_, *catalogue_, path))
        rebuildConfigTree();
}

void TForm1::ToolButton3Click()
{
    if (model_->configLength == 0)
        return;
    if (!connectOnDemand())
        return;
    const bool commandLine = !programArgument_.isEmpty();
    if (!commandLine && showMessage(QStringLiteral("Подтверждение начала загрузки"), MsgIcon::Question,
                                    QStringLiteral("Записать данные конфигурации в устройство?"),
                                    MsgButtons::OkCancel) != MsgResult::Ok)
        return;
    whenLinkFree([this, commandLine] {
        const WriteFailure failure = writeConfiguration(*link_, *model_, &progress_);
        ProgressBar1->setValue(0);
        if (failure != WriteFailure::None) {
            showError(writeErrorText());
            if (commandLine)
                endProgram(1);
            return;
        }
        if (commandLine)
            endProgram(0);
        else
            showMessage(QStringLiteral("Конфигуратор TARMIN"), MsgIcon::Information, QStringLiteral("Запись завершена"));
    });
}

void TForm1::runCommandLineMode()
{
    if (programArgument_.isEmpty())
        return;

    // The import works on a session of its own; the model changes only once it has succeeded.
    auto import = std::make_unique<ImportSession>();
    if (!import->run(programArgument_)) {
        if (!import->errorText().isEmpty())
            showMessage(import->errorCaption(), MsgIcon::Error, import->errorText());
        showError(QStringLiteral("Ошибка преобразования файла логики"));
        return;
    }
    if (!import->warningText().isEmpty())
        showWarning(import->warningText());
    if (import->configLength() == 0) {
        showError(QStringLiteral("Ошибка файла логики"));
        return;
    }
    // The logic blocks stay the editor's: this mode never shows it.
    ImportTarget target = ImportTarget::of(*model_);
    target.logicBlocks = nullptr;
    target.logicBlockCount = nullptr;
    import->commit(target);
    import.reset();
    model_->noDeviceData = 1;
    if (BuildDeviceModel(*model_, *catalogue_, nullptr) != 1)
        return;
    rebuildConfigTree();

    if (showMessage(QStringLiteral("Подтверждение печати"), MsgIcon::Question,
                    QStringLiteral("Вывести данные об устройстве на печать?"), MsgButtons::OkCancel) == MsgResult::Ok)
        showConfigurationReport(model_->nodes, model_->headerTexts);

    // The USB bridge's port, chosen and connected without showing the dialog.
    {
        TForm2 connection(this);
        connection.link = link_.get();
        connection.autoPort = 1;
        connection.ListComPorts();
        connection.Button1Click();
    }
    // The node settings go first; without a connection the write command offers the
    // connection dialog instead.
    whenLinkFree([this] {
        if (link_->connected && WriteNodeSettings(*link_, model_->nodes) != 1) {
            showError(writeErrorText());
            endProgram(1);
            return;
        }
        ToolButton3Click();
    });
}

void TForm1::endProgram(int status)
{
    exitStatus_ = status;
    programEnded_ = true;
    // Closing the main window ends the event loop; the program entry returns the status.
    close();
}

} // namespace tarmin
