// Feeds arbitrary bytes to the configuration decoder as the start of a 32 KB image (the rest
// zero); bytes beyond the image fill the status tables. Block types are looked up in a table
// made from the built-in device types, so that no file is read.
#include "app/core/configdecode.h"
#include "editor/devicetypes.h"

#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarmin;
    std::vector<uint8_t> image(static_cast<size_t>(kConfigImageSize), 0);
    if (size > 0)
        std::memcpy(image.data(), data, std::min(size, image.size()));
    StatusTables tables{};
    presetStatusTables(tables);
    if (size > image.size()) {
        const size_t extra = std::min(size - image.size(), sizeof(tables));
        std::memcpy(tables.data(), data + image.size(), extra);
    }
    const TypeLookup lookup = [](uint8_t code, sDDFdevice &d) {
        if (typeAddressKind(code) == 0 && code != 12)
            return false;
        d.InCount = typeVodInputs(code) + typeDiscreteInputs(code);
        d.OutCount = typeOutputs(code);
        d.NIDsUsed = typeAddressCount(code);
        d.name_ru = QStringLiteral("type %1").arg(code);
        return true;
    };
    auto nodes = std::make_unique<NodeArray>();
    DecodedConfig out;
    QString error;
    if (decodeConfigImage(image.data(), tables, lookup, *nodes, out, &error)) {
        // Whatever decoded must build again within the image's bounds.
        std::vector<uint8_t> rebuilt(static_cast<size_t>(kConfigImageSize));
        uint16_t length = 0;
        BuildNamesImage(*nodes, rebuilt.data(), length);
    }
    return 0;
}
