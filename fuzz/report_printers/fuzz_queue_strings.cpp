// Arbitrary bytes read as a print server's strings file: the reader ends, and every entry it
// takes is a key and a text that the bytes hold (escapes undone make them no longer).
#include "report/output/printers/queuestrings.h"

#include <cstdint>
#include <cstdlib>

using namespace tarmin::report;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    const QByteArray text(reinterpret_cast<const char *>(Data), qsizetype(Size));
    for (const auto &[key, value] : ReadQueueStrings(text))
        if (key.size() > text.size() || value.toUtf8().size() > text.size() * 3)
            std::abort();
    return 0;
}
