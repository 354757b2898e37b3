// The icon reader on arbitrary bytes: it loads or raises its own error, and every entry of
// what it loads decodes or raises.
#include "common/exception.h"
#include "report/pictures/icon.h"

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TIcon icon;
    try {
        icon.LoadFromBytes(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const tarmin::Exception &) {
        return 0;
    }
    for (int i = 0; i < int(icon.Entries().size()) && i < 8; ++i) {
        try {
            icon.EntryImage(i);
        } catch (const tarmin::Exception &) {
        }
    }
    return 0;
}
