// Feeds arbitrary bytes to the project reader. The first byte chooses the file's shape: bit 0 a
// file with import data (230321 bytes) or the two images only (163840), bit 1 one byte short of
// it; the other bytes are laid over the images' start and, with import data, the whole third part.
// What the reader takes must write back to a file that reads the same again.
#include "app/core/projectfile.h"

#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace tarmin;
    const uint8_t shape = size > 0 ? data[0] : 0;
    const bool full = shape & 1;
    QByteArray bytes(full ? kProjectFullSize : kProjectImagesSize, '\0');
    if (shape & 2)
        bytes.chop(1);
    if (size > 1) {
        const char *rest = reinterpret_cast<const char *>(data + 1);
        const qsizetype n = qsizetype(size - 1);
        std::memcpy(bytes.data(), rest, size_t(qMin(n, qsizetype(4096))));
        if (full && bytes.size() > kProjectImagesSize)
            std::memcpy(bytes.data() + kProjectImagesSize, rest,
                        size_t(qMin(n, bytes.size() - kProjectImagesSize)));
    }
    auto first = std::make_unique<ProjectData>();
    const ProjectRead read = decodeProject(bytes, *first);
    if (read == ProjectRead::Error) {
        if (bytes.size() == kProjectImagesSize || bytes.size() == kProjectFullSize)
            std::abort(); // a whole project is never refused
        return 0;
    }
    if ((read == ProjectRead::Ok) != (first->importDataFlag == 1))
        std::abort();
    const QByteArray written = encodeProject(*first);
    auto second = std::make_unique<ProjectData>();
    if (decodeProject(written, *second) == ProjectRead::Error || encodeProject(*second) != written)
        std::abort();
    if (written.left(kProjectImagesSize) != bytes.left(kProjectImagesSize))
        std::abort(); // the images come back byte for byte
    return 0;
}
