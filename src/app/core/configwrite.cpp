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

// Points the link at one image for a transfer and lets go of it afterwards, so that no later
// request can reach into the model through a stale pointer.
class Transfer {
public:
    Transfer(TSprintM &link, uint8_t *image, size_t size, LinkProgress *progress) : link_(link)
    {
        link_.transferBuffer = image;
        link_.transferLength = size;
        link_.progress = progress;
    }
    ~Transfer()
    {
        link_.transferBuffer = nullptr;
        link_.transferLength = 0;
    }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

private:
    TSprintM &link_;
};

} // namespace

int WriteBlockSettings(TSprintM &link, const NodeArray &nodes, int index)
{
    if (index < 0 || index >= kNodeCount)
        return 2;
    const sNode &node = nodes[size_t(index)];
    std::array<uint8_t, kFrameDataSize> data{};
    data[0] = uint8_t(node.typeCode - 0x20);
    data[1] = data[2] = data[3] = 1;
    if (WriteNodeObject(link, node.canAddress, kTypeObject, kTypeSubindex, 4, data.data()) != 1)
        return 2;
    for (int i = 0; i < 8; ++i) {
        data[0] = node.inputs[size_t(i)].orderNumber == 0 ? 1 : 0;
        if (WriteNodeObject(link, node.canAddress, kInputObject, kInputSubindex[i], 1, data.data()) != 1)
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
        Transfer t(link, model.configImage.data(), model.configImage.size(), progress);
        if (WriteConfigMemory(link, model.configLength) != 1)
            return WriteFailure::ConfigImage;
    }
    {
        Transfer t(link, model.logicImage.data(), model.logicImage.size(), progress);
        if (WriteLogicMemory(link, uint32_t(model.logicLength)) != 1)
            return WriteFailure::LogicImage;
    }
    return WriteFailure::None;
}

QString writeFailureMessage() { return QStringLiteral("Ошибка при записи"); }

} // namespace tarmin
