/*
 * Keeps the grids, the model and the device images in step while a design is edited. Moves change
 * the grids first, and the images are then rebuilt from the model as it stands. Accepting goes the
 * other way: the grids are read into a copy of the model, the images are built from that copy, and
 * only then does it replace the real one. Both paths meet in buildInto, which writes to the target
 * only after each build has succeeded.
 */
#include "editor/editordocument.h"

#include "common/boundedread.h"
#include "editor/configimage.h"
#include "editor/logicimage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarmin {

EditorDocument::~EditorDocument() = default;

// `moved_` stays set and the grids stay refilled even when the rebuild fails and returns false.
bool EditorDocument::afterMove(bool hideFree, QString *error)
{
    moved_ = true;
    fillGrids(hideFree);
    return rebuildImagesKeepingModel(error);
}

TextGrid *EditorDocument::orderGrid(int gridNumber)
{
    EditorGrids &g = grids();
    switch (gridNumber) {
    case 2: return &g.modules;
    case 3: return &g.vodInputs;
    case 4: return &g.dinInputs;
    case 5: return &g.outputs;
    default: return nullptr;
    }
}

// Grid numbers outside 2 to 5 are refused. Grid 2 holds modules and the other three hold signals,
// which decides the kind passed on.
bool EditorDocument::dropRow(int gridNumber, int source, int target)
{
    TextGrid *g = orderGrid(gridNumber);
    if (!g)
        return false;
    return dropOrderRow(*g, gridNumber == 2 ? OrderGridKind::Modules : OrderGridKind::Signals, source, target);
}

// The logic blocks and their count are optional in the target, whereas the nodes, the
// configuration image and its length are used unchecked and must be present.
ModelEditorDocument::ModelEditorDocument(const ImportTarget &target)
    : t_(target), grids_(std::make_unique<EditorGrids>()), records_(std::make_unique<EditorRecords>())
{
    if (t_.logicBlocks)
        std::copy(t_.logicBlocks, t_.logicBlocks + kMaxLogicBlocks, records_->logicBlocks.begin());
    if (t_.logicBlockCount)
        records_->logicBlockCount = *t_.logicBlockCount;
    fillGrids(true);
    // The configuration image is made anew from the records, so that it always matches them.
    std::memset(t_.configImage, 0, size_t(kConfigImageSize));
    *t_.configLength = 0;
    // If the names do not fit, the image stays zero and the length 0, and construction still
    // completes.
    BuildNamesImage(*t_.nodes, t_.configImage, *t_.configLength);
}

ModelEditorDocument::~ModelEditorDocument() = default;

std::array<QString, 4> ModelEditorDocument::labelCaptions() const
{
    return {QStringLiteral("Клиент:"), QStringLiteral("Объект:"), QStringLiteral("Зав.№:"), QStringLiteral("№ заказа:")};
}

void ModelEditorDocument::fillGrids(bool hideFree)
{
    // The qualifier is needed because the member of the same name hides the free function.
    tarmin::fillGrids(*grids_, *t_.nodes, records_->canMap, hideFree);
}

bool ModelEditorDocument::buildInto(const NodeArray &nodes, int reserved, QString *error)
{
    // The scratch buffer has the full image size, so the later copy also clears what a longer
    // earlier image left behind.
    std::vector<uint8_t> config(size_t(kConfigImageSize), 0);
    uint16_t configLength = 0;
    if (!BuildNamesImage(nodes, reserved, config.data(), configLength)) {
        if (error)
            *error = QStringLiteral("Конфигурация не помещается в память устройства (%1 байт)").arg(kConfigImageSize);
        return false;
    }
    // The logic image is made only from a design: a model read from the device keeps the logic
    // image it came with.
    const bool withLogic = records_->logicBlockCount > 0 && t_.importDataFlag && *t_.importDataFlag != 0;
    LogicImageBuild logic;
    auto levels = std::make_unique<LevelLists>();
    if (withLogic) {
        logic = buildLogicImage(nodes, records_->usedLogicBlocks(), levels.get());
        if (!logic.ok()) {
            if (error)
                *error = logic.faultSubject.isEmpty() ? logic.error
                                                      : QStringLiteral("%1 (%2)").arg(logic.error, cutForMessage(logic.faultSubject));
            return false;
        }
    }
    std::memcpy(t_.configImage, config.data(), config.size());
    *t_.configLength = configLength;
    if (withLogic) {
        std::memcpy(t_.logicImage, logic.image.constData(), size_t(kLogicImageSize));
        *t_.logicLength = int32_t(logic.length);
        // The listing is copied out before the move into `memo1_` below, which would leave nothing
        // dependable to copy.
        if (t_.listing)
            *t_.listing = logic.listing;
        memo1_ = std::move(logic.listing);
        memo2_ = std::move(logic.outputs);
        records_->levels = *levels;
    }
    return true;
}

bool ModelEditorDocument::rebuildImagesKeepingModel(QString *error)
{
    // The reserved space comes from the table sum over the model here, while accept uses the
    // figure refillFromGrids returns.
    return buildInto(*t_.nodes, reservedDirectorySpace(*t_.nodes), error);
}

// Both steps that can fail work on the copy, so a false return leaves the target's nodes as they
// were.
bool ModelEditorDocument::accept(QString *error)
{
    auto work = std::make_unique<NodeArray>(*t_.nodes);
    int reserved = 0;
    if (!refillFromGrids(*grids_, *work, reserved, error))
        return false;
    if (!buildInto(*work, reserved, error))
        return false;
    *t_.nodes = *work;
    // Runs on the target's own array, after the copy has replaced its contents.
    bindSignals(*t_.nodes);
    if (t_.logicBlocks)
        std::copy(records_->logicBlocks.begin(), records_->logicBlocks.end(), t_.logicBlocks);
    if (t_.logicBlockCount)
        *t_.logicBlockCount = records_->logicBlockCount;
    return true;
}

} // namespace tarmin
