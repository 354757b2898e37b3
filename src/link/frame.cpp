/*
 * Computes, stores and checks the checksum of a link frame, optionally keyed by a password.
 * Sealing and checking share FrameChecksum and differ in the byte order of the stored result.
 */
#include "link/frame.h"

#include "common/bytereader.h"
#include "common/crc16.h"
#include "link/tsprintm.h"

namespace tarmin {

uint16_t FrameChecksum(FrameBytes frame, bool keyed, uint32_t key)
{
    const auto checked = frame.first<kFrameChecked>();
    if (!keyed)
        return Crc16(checked.data(), checked.size());
    const KeyPrefix k = KeyPrefixOf(key);
    // The key bytes run through the CRC first, so a keyed checksum covers 4 + 37 = 41 bytes
    // although the key is not part of the frame.
    return Crc16Continue(Crc16(k.data(), k.size()), checked.data(), checked.size());
}

KeyPrefix KeyPrefixOf(uint32_t key)
{
    KeyPrefix k;
    putLe32(k.data(), key);
    return k;
}

void SealFrame(TSprintM &link, bool keyed)
{
    const bool withKey = keyed && link.passwordRequired == 1;
    if (withKey)
        link.keyPrefix = KeyPrefixOf(link.passwordKey);
    storeCrcFrameOrder(link.frame.data() + kFrameChecked, FrameChecksum(link.frame, withKey, link.passwordKey));
}

bool ReplyChecksumOk(FrameBytes reply, bool keyed, uint32_t key)
{
    ByteReader r(reply);
    r.skip(kFrameChecked);
    // R's low byte first: the image order, not the request's.
    return r.u16le() == FrameChecksum(reply, keyed, key);
}

bool ReplyRefused(FrameBytes reply)
{
    ByteReader r(reply);
    r.skip(kFrameStatus);
    return r.u8() == kRefused;
}

} // namespace tarmin
