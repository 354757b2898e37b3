// Project files from disk may hold anything, but a fuzzer that starts from noise never gets past
// the size check. The inputs are therefore edits of a valid project, made once from a small
// design through the import: the first byte chooses the file's shape (bit 0 the two images only,
// bit 1 one byte short, bit 2 one byte long), then each edit is a 24-bit offset into the file, a
// count and that many bytes laid over the file there. What the reader takes is decoded as the
// open command decodes it, and must write back to a file that reads the same again.
#include "app/core/configdecode.h"
#include "app/core/projectfile.h"
#include "editor/devicetypes.h"
#include "editor/importsession.h"

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

using namespace tarmin;

const char kDesign[] = R"(<Project ordernum="7" client="К" facility="Ф">
  <device type="22" name="Блок выходов" number="1">
    <signal type="DIN" number="1" description="Вход A" ID="_A"/>
    <signal type="DIN" number="2" description="Вход B" ID="_B"/>
    <signal type="OUT_T" number="1" description="Отключение Q1" ID="1"/>
  </device>
  <device type="1" name="Блок ВОД" number="2">
    <signal type="FOS" number="1" description="ВОД 1" ID="7"/>
  </device>
  <device type="18" name="Блок входов" number="3">
    <signal type="DIN" number="4" description="Вход C" ID="_C"/>
  </device>
  <Logic RANGE="3">
    <Range Number="0" List="DIN_A,DIN_B"/>
    <Range Number="1" List="O1"/>
    <Range Number="2" List="OUT_T1"/>
    <Logicblock ID="O1" InputList="DIN_A,DIN_B" Inversion="0"/>
    <Logicblock ID="OUT_T1" InputList="O1" Inversion="0"/>
  </Logic>
</Project>)";

void check(bool ok)
{
    if (!ok)
        std::abort();
}

QByteArray validProject(bool importData)
{
    auto session = std::make_unique<ImportSession>();
    check(session->runBytes(QByteArray(kDesign)));
    auto d = std::make_unique<ProjectData>();
    d->configImage = QByteArray(reinterpret_cast<const char *>(session->configImage()), kConfigImageSize);
    d->logicImage = QByteArray(reinterpret_cast<const char *>(session->logicImage()), kLogicImageSize);
    d->logicLength = int32_t(session->logicLength());
    d->importDataFlag = importData ? 1 : 0;
    d->canMap = session->records().canMap;
    d->nodeCount = 3;
    d->logicBlocks[0].Number = 1;
    d->logicBlocks[1].Number = 2;
    return encodeProject(*d);
}

const TypeLookup kLookup = [](uint8_t code, sDDFdevice &d) {
    if (typeAddressKind(code) == 0)
        return false;
    d.InCount = typeVodInputs(code) + typeDiscreteInputs(code);
    d.OutCount = typeOutputs(code);
    d.NIDsUsed = typeAddressCount(code);
    d.name_ru = QStringLiteral("type %1").arg(code);
    return true;
};

QByteArray fileOf(const uint8_t *data, size_t size)
{
    static const QByteArray full = validProject(true);
    static const QByteArray images = validProject(false);
    const uint8_t shape = size > 0 ? data[0] : 0;
    QByteArray bytes = shape & 1 ? images : full;
    if (shape & 2)
        bytes.chop(1);
    if (shape & 4)
        bytes.append(char(shape));
    for (size_t i = 1; i + 4 <= size;) {
        const size_t offset = (size_t(data[i]) | size_t(data[i + 1]) << 8 | size_t(data[i + 2]) << 16) % size_t(bytes.size());
        const size_t count = std::min({size_t(data[i + 3]), size - (i + 4), size_t(bytes.size()) - offset});
        std::memcpy(bytes.data() + offset, data + i + 4, count);
        i += 4 + count;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fileOf(data, size);
    const bool whole = bytes.size() == kProjectImagesSize || bytes.size() == kProjectFullSize;
    auto first = std::make_unique<ProjectData>();
    const ProjectRead read = decodeProject(bytes, *first);
    if (read == ProjectRead::Error) {
        if (whole && bytes.size() == kProjectImagesSize)
            std::abort(); // the two images alone are always taken
        check(first->configImage == QByteArray(kConfigImageSize, '\0')); // the target is untouched
        return 0;
    }
    check(whole);
    check((read == ProjectRead::Ok) == (first->importDataFlag == 1));
    check(read == ProjectRead::NoLogicData || (first->logicLength >= 0 && first->logicLength <= kLogicImageSize));
    const QByteArray written = encodeProject(*first);
    auto second = std::make_unique<ProjectData>();
    check(decodeProject(written, *second) != ProjectRead::Error && encodeProject(*second) == written);
    check(written.left(kProjectImagesSize) == bytes.left(kProjectImagesSize)); // the images come back byte for byte

    // The open command decodes the configuration image next.
    StatusTables tables{};
    presetStatusTables(tables);
    auto nodes = std::make_unique<NodeArray>();
    DecodedConfig decoded;
    QString error;
    (void)decodeConfigImage(reinterpret_cast<const uint8_t *>(first->configImage.constData()), tables, kLookup, *nodes,
                            decoded, &error);
    return 0;
}
