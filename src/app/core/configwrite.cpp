/*
 * Sends a configuration to the device in a fixed order: node settings, configuration image, logic
 * image. Each step runs only if the one before it succeeded, and the result names the step that
 * failed.
 */
#include "app/core/configwrite.h"

#include "app/core/mainmodel.h"
#include "link/requests.h"
#include "link/tsprintm.h"

#include <array>

namespace tarmin {

namespace {

constexpr uint16_t kTypeObject = 0x1018;
constexpr uint8_t kTypeSubindex = 2;
constexpr uint16_t kInputObject = 0x2012;
constexpr uint8_t kInputSubindex[8] = {1, 2, 3, 4, 9, 10, 11, 12};

} // namespace

int WriteBlockSettings(TSprintM &link, const NodeArray &nodes, int index)
{
    if (index < 0 || index >= kNodeCount)
        return 2;
    const sNode &node = nodes[size_t(index)];
    std::array<uint8_t, kFrameDataSize> data{};
    // The type is sent lowered by 0x20: 0x41 goes out as 0x21.
    data[0] = uint8_t(node.typeCode - 0x20);
    data[1] = data[2] = data[3] = 1;
    if (WriteNodeObject(link, node.canAddress, kTypeObject, kTypeSubindex, 4, data) != 1)
        return 2;
    for (int i = 0; i < 8; ++i) {
        // An order number of 0 marks the input as unused, sent as 1. Slot 5, counted from 0, goes
        // to subindex 10.
        data[0] = node.inputs[size_t(i)].orderNumber == 0 ? 1 : 0;
        if (WriteNodeObject(link, node.canAddress, kInputObject, kInputSubindex[i], 1, data) != 1)
            return 2;
    }
    return 1;
}

int WriteNodeSettings(TSprintM &link, const NodeArray &nodes)
{
    for (int i = kNodeCount - 1; i >= 0; --i)
        if (isFourAddressType(nodes[size_t(i)].typeCode) && WriteBlockSettings(link, nodes, i) != 1)
            return 2;
    return 1;
}

WriteFailure writeConfiguration(TSprintM &link, MainModel &model, LinkProgress *progress)
{
    if (WriteNodeSettings(link, model.nodes) != 1)
        return WriteFailure::NodeSettings;
    {
        // The inner scope ends this transfer before the logic image is attached to the link.
        const LinkTransfer transfer(link, model.configImage, progress);
        if (WriteConfigMemory(link, model.configLength) != 1)
            return WriteFailure::ConfigImage;
    }
    {
        const LinkTransfer transfer(link, model.logicImage, progress);
        if (WriteLogicMemory(link, uint32_t(model.logicLength)) != 1)
            return WriteFailure::LogicImage;
    }
    return WriteFailure::None;
}

} // namespace tarmin
