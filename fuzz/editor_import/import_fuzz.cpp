// The design-system import over hostile exports: whatever the bytes, the import either fails
// with a message and leaves nothing built, or gives a configuration image and a logic image
// whose lengths and checksums hold, grids that the editor can build from again, and records
// within their bounds.
#include "common/crc16.h"
#include "editor/configimage.h"
#include "editor/importsession.h"
#include "editor/logicimage.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

using namespace tarmin;

namespace {

void check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

uint16_t word(const uint8_t *p) { return uint16_t(p[0] | p[1] << 8); }

uint32_t dword(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

void checkImages(const ImportSession &s)
{
    const uint8_t *config = s.configImage();
    const uint16_t length = s.configLength();
    check(length >= kConfigDirectoryStart + 2 && length <= kConfigImageSize);
    check(word(config) == length);
    check(loadCrcImageOrder(config + length - 2) == Crc16(config, size_t(length - 2)));

    const uint8_t *logic = s.logicImage();
    const uint32_t total = s.logicLength();
    check(total >= uint32_t(kLogicCodeStart + 2) && total <= kMaxLogicLength);
    check(dword(logic) == total);
    check(loadCrcImageOrder(logic + total - 2) == Crc16(logic, total - 2));

    const EditorRecords &r = s.records();
    check(r.logicBlockCount >= 0 && r.logicBlockCount <= kMaxLogicBlocks);
    for (int j = 0; j < kNodeCount; ++j) {
        const sNode &n = s.nodes()[size_t(j)];
        if (n.typeCode != 0 && j < 125)
            check(n.canAddress == j + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 100000)
        return 0;
    auto s = std::make_unique<ImportSession>();
    const bool ok = s->runBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    check(ok == s->imageBuilt());
    if (!ok) {
        check(!s->errorText().isEmpty());
        check(s->configLength() == 0 && s->logicLength() == 0 && s->listing().isEmpty());
        return 0;
    }
    checkImages(*s);
    // The editor's OK on the grids the import left builds again.
    QString error;
    check(s->accept(&error));
    checkImages(*s);
    return 0;
}
