#include "link/backends.h"

#include "common/crc16.h"

#include <algorithm>

namespace tarmin {
namespace {

// USB always runs at 115200 bit/s, no parity, one stop bit, with time-out row 6.
PortChoice usbPort(const TSprintM &) { return {5, 0, 0, 6}; }

void usbWrap(const TSprintM &link, std::span<uint8_t> wire) { std::ranges::copy(link.frame, wire.begin()); }

bool usbUnwrap(TSprintM &link, ByteReader reply)
{
    if (reply.size() != size_t(kFrameSize))
        return false;
    // The reply carries its checksum as over RS-485: a frame garbled on the way, or a cable that
    // only echoes the request (whose checksum is stored the other way round), is no answer.
    Frame frame;
    reply.copyTo(frame);
    if (!ReplyChecksumOk(frame, link.passwordRequired == 1, link.passwordKey))
        return false;
    link.frame = frame;
    return true;
}

// RS-485 takes what the connection dialog chose; the speed index also picks the time-outs.
PortChoice rs485Port(const TSprintM &link)
{
    return {link.baudIndex, link.parityIndex, link.stopBitsIndex, link.baudIndex};
}

void rs485Wrap(const TSprintM &link, std::span<uint8_t> wire)
{
    WrapRs485(wire.first<kEnvelopeSize>(), uint8_t(link.modbusAddress & 0xFF), link.frame);
}

bool rs485Unwrap(TSprintM &link, ByteReader reply)
{
    const bool keyed = link.passwordRequired == 1;
    Frame frame;
    if (!CheckRs485Reply(reply.all(), keyed, link.passwordKey, frame))
        return false;
    link.keyPrefix = keyed ? KeyPrefixOf(link.passwordKey) : KeyPrefix{};
    link.frame = frame;
    return true;
}

constexpr LinkBackend kLinkBackends[] = {
    // type       port settings  on the line          tries  wire size       half duplex
    {kLinkUsb,   usbPort,       usbWrap, usbUnwrap,     1,     kFrameSize,     false},
    // A failed RS-485 exchange is sent once more: a reply lost on a shared line is common.
    {kLinkRs485, rs485Port,     rs485Wrap, rs485Unwrap, 2,     kEnvelopeSize,  true},
};

static_assert(std::ranges::all_of(kLinkBackends, [](const LinkBackend &b) { return b.wireSize <= kMaxWireSize; }),
              "every row's frame fits the exchange's buffer");

} // namespace

const LinkBackend *FindLinkBackend(int32_t linkType)
{
    for (const LinkBackend &b : kLinkBackends)
        if (b.linkType == linkType)
            return &b;
    return nullptr;
}

void WrapRs485(std::span<uint8_t, kEnvelopeSize> envelope, uint8_t modbusAddress, FrameBytes frame)
{
    envelope[0] = modbusAddress;
    envelope[1] = kRs485Function;
    std::ranges::copy(frame, envelope.begin() + kEnvelopeHead);
    storeCrcFrameOrder(envelope.data() + kEnvelopeChecked, Crc16(envelope.data(), kEnvelopeChecked));
}

bool CheckRs485Reply(std::span<const uint8_t> envelope, bool keyed, uint32_t key, std::span<uint8_t, kFrameSize> frameOut)
{
    if (envelope.size() != size_t(kEnvelopeSize))
        return false;
    ByteReader r(envelope);
    // The address and function code are not compared with the request's.
    r.skip(kEnvelopeHead);
    const FrameBytes inner = r.bytes<kFrameSize>();
    // R's high byte first, as a request's.
    if (r.u16be() != Crc16(envelope.data(), kEnvelopeChecked))
        return false;
    if (!ReplyChecksumOk(inner, keyed, key) || ReplyRefused(inner))
        return false;
    std::ranges::copy(inner, frameOut.begin());
    return true;
}

} // namespace tarmin
