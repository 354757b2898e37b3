// The main window's commands that open the configuration editor: the import of a design-system
// export and the edit of the model. Neither changes the model unless the editor is accepted.
#include "app/core/catalogue.h"
#include "app/core/configdecode.h"
#include "app/core/mainmodel.h"
#include "app/forms/tform1.h"
#include "common/messages.h"
#include "common/ui/dialogs.h"
#include "editor/editordocument.h"
#include "editor/forms/tqeltaimt.h"
#include "editor/importsession.h"

#include <memory>

namespace tarmin {

namespace {

// What the editor may write into the main window before the user has accepted it.
struct EditedFields {
    explicit EditedFields(const MainModel &m)
        : nodes(std::make_unique<NodeArray>(m.nodes)), configImage(m.configImage), configLength(m.configLength),
          logicImage(std::make_unique<std::array<uint8_t, MainModel::kLogicImageSize>>(m.logicImage)),
          logicLength(m.logicLength), importDataFlag(m.importDataFlag), listing(m.listing),
          logicBlocks(std::make_unique<std::array<sLogicBlock, kMaxLogicBlocks>>(m.logicBlocks)),
          logicBlockCount(m.logicBlockCount)
    {
    }
    void restore(MainModel &m) const
    {
        m.nodes = *nodes;
        m.configImage = configImage;
        m.configLength = configLength;
        m.logicImage = *logicImage;
        m.logicLength = logicLength;
        m.importDataFlag = importDataFlag;
        m.listing = listing;
        m.logicBlocks = *logicBlocks;
        m.logicBlockCount = logicBlockCount;
    }

    std::unique_ptr<NodeArray> nodes;
    std::array<uint8_t, MainModel::kConfigImageSize> configImage;
    uint16_t configLength;
    std::unique_ptr<std::array<uint8_t, MainModel::kLogicImageSize>> logicImage;
    int32_t logicLength;
    uint8_t importDataFlag;
    QStringList listing;
    std::unique_ptr<std::array<sLogicBlock, kMaxLogicBlocks>> logicBlocks;
    int32_t logicBlockCount;
};

} // namespace

void TForm1::ToolButton2Click()
{
    const QString path = fileChooser().openFile(this, QString(), QString(), QStringLiteral("QELTA Export File (*.xml)"));
    if (path.isEmpty())
        return;
    // The import and the editor work on a session of their own; the model is untouched until OK.
    auto import = std::make_unique<ImportSession>();
    if (!import->run(path)) {
        showMessage(import->errorCaption(), MsgIcon::Error, import->errorText());
        return;
    }
    if (!import->warningText().isEmpty())
        showWarning(import->warningText());
    {
        ImportEditorDocument document(*import);
        TQELTAImt editor(document, this);
        if (execDialog(editor) != QDialog::Accepted || import->configLength() == 0)
            return;
    }
    const auto before = std::make_unique<EditedFields>(*model_);
    const std::array<QString, 4> headers = model_->headerTexts;
    const uint8_t noDeviceData = model_->noDeviceData;
    import->commit(ImportTarget::of(*model_));
    model_->noDeviceData = 1;
    if (BuildDeviceModel(*model_, *catalogue_, nullptr) != 1) {
        // The decoder has shown why; the model stays the one the tree shows.
        before->restore(*model_);
        model_->headerTexts = headers;
        model_->noDeviceData = noDeviceData;
        return;
    }
    rebuildConfigTree();
}

void TForm1::Button2Click()
{
    const auto before = std::make_unique<EditedFields>(*model_);
    bool accepted = false;
    bool moved = false;
    {
        ModelEditorDocument document(ImportTarget::of(*model_));
        TQELTAImt editor(document, this);
        accepted = execDialog(editor) == QDialog::Accepted;
        moved = document.blocksMoved();
    }
    // A block moved in the CAN address dialog stays moved, with the images rebuilt for it;
    // otherwise a cancelled editor leaves everything as it was before.
    if (!accepted && !moved) {
        before->restore(*model_);
        return;
    }
    bindSignals(model_->nodes);
    rebuildConfigTree();
}

} // namespace tarmin
