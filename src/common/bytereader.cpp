#include "common/bytereader.h"

namespace tarmin {

ReadPastEnd::ReadPastEnd(size_t offset, size_t wanted, size_t available)
    : Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError")),
      offset_(offset), wanted_(wanted), available_(available)
{
}

// Out of line and cold: the reads that call it stay small enough to inline.
void ByteReader::raisePastEnd(size_t offset, size_t wanted, size_t available)
{
    throw ReadPastEnd(offset, wanted, available);
}

} // namespace tarmin
