#include "link/frame.h"

#include "common/crc16.h"
#include "link/tsprintm.h"

#include <cstring>

namespace tarmin {

uint16_t FrameChecksum(const uint8_t frame[kFrameSize], bool keyed, uint32_t key)
{
    if (!keyed)
        return Crc16(frame, kFrameChecked);
    uint8_t k[kKeySize];
    PutKeyPrefix(key, k);
    return Crc16Continue(Crc16(k, kKeySize), frame, kFrameChecked);
}

void PutKeyPrefix(uint32_t key, uint8_t out[kKeySize])
{
    for (int i = 0; i < kKeySize; ++i)
        out[i] = uint8_t(key >> (8 * i));
}

void SealFrame(TSprintM &link, bool keyed)
{
    const bool withKey = keyed && link.passwordRequired == 1;
    if (withKey)
        PutKeyPrefix(link.passwordKey, link.keyPrefix);
    storeCrcFrameOrder(link.frame + kFrameChecked, FrameChecksum(link.frame, withKey, link.passwordKey));
}

void WrapRs485(uint8_t envelope[kEnvelopeSize], uint8_t modbusAddress, const uint8_t frame[kFrameSize])
{
    envelope[0] = modbusAddress;
    envelope[1] = kRs485Function;
    std::memcpy(envelope + kEnvelopeHead, frame, kFrameSize);
    storeCrcFrameOrder(envelope + kEnvelopeChecked, Crc16(envelope, kEnvelopeChecked));
}

bool CheckRs485Reply(const uint8_t *envelope, size_t size, bool keyed, uint32_t key, uint8_t frameOut[kFrameSize])
{
    if (!envelope || size != size_t(kEnvelopeSize))
        return false;
    if (loadCrcFrameOrder(envelope + kEnvelopeChecked) != Crc16(envelope, kEnvelopeChecked))
        return false;
    const uint8_t *inner = envelope + kEnvelopeHead;
    // The device stores the reply's checksum the other way round from a request's.
    if (loadCrcImageOrder(inner + kFrameChecked) != FrameChecksum(inner, keyed, key))
        return false;
    if (inner[4] == kRefused)
        return false;
    std::memcpy(frameOut, inner, kFrameSize);
    return true;
}

} // namespace tarmin
