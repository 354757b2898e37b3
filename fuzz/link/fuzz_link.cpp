// Untrusted bytes on both sides of the line: replies that the link checks and decodes, and
// requests that the simulated control unit decodes.
#include "link/requests.h"
#include "link/transport.h"
#include "sim/device.h"

#include <cstring>

using namespace tarmin;

namespace {

// A port whose every read delivers the fuzz input.
class ReplayPort final : public SerialPort {
public:
    ReplayPort(const uint8_t *data, size_t size) : data_(data), size_(size) {}
    bool open(const QString &) override { return open_ = true; }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }
    bool readSettings(SerialSettings &) override { return true; }
    bool applySettings(const SerialSettings &) override { return true; }
    bool applyTimeouts(const SerialTimeouts &) override { return true; }
    bool purge() override { return true; }
    bool clearErrors(SerialStatus &) override { return true; }
    SerialWrite write(std::span<const uint8_t>, int) override
    {
        // Each request rewinds the input, so every reply starts at its first byte again; without
        // this, the first exchange could use up the data and leave later ones an empty port.
        at_ = 0;
        return SerialWrite::Done;
    }
    SerialWrite drain(int) override { return SerialWrite::Done; }
    int read(std::span<uint8_t> into, int) override
    {
        // at_ never passes size_, so the subtraction cannot wrap. With 10 bytes, at_ at 8 and room
        // for 4, this read gives 2 and the next gives 0.
        const size_t n = std::min(into.size(), size_ - at_);
        // An empty input may come with a null pointer, which memcpy must not get even for zero
        // bytes.
        if (n)
            std::memcpy(into.data(), data_ + at_, n);
        at_ += n;
        return int(n);
    }
    int pending() override { return int(size_ - at_); }

private:
    const uint8_t *data_;
    size_t size_;
    size_t at_ = 0;
    bool open_ = false;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Frame frame;
    const std::span<const uint8_t> input(data, size);
    CheckRs485Reply(input, false, 0, frame);
    CheckRs485Reply(input, true, 1234, frame);

    // Through the request path, over both link types.
    for (int type : {0, 1}) {
        TSprintM link;
        link.portName = QStringLiteral("(fuzz)");
        link.connected = 1;
        link.linkType = type;
        link.timing.rs485PauseMs = 0;
        // The factory captures the pointer, not the bytes; that holds because link dies within
        // this iteration, while data is still valid.
        link.portFactory = [data, size] { return std::make_unique<ReplayPort>(data, size); };
        uint8_t out[32];
        ReadFrontPanel(link, out);
        uint8_t wanted;
        IdentifyDevice(link, wanted);
        ReadNodeObject(link, 3, 0x2000, 1, 4, out);
        uint8_t table[127];
        ReadStatusTable(link, 0, table, 127);
    }

    // The device side.
    for (auto mode : {sim::LinkMode::Usb, sim::LinkMode::Rs485}) {
        sim::Device device;
        // The first byte is also left in the requests below, so one value drives both; an empty
        // input has none and uses 1.
        device.setMode(mode, size ? data[0] : 1);
        // An odd second byte sets itself as the password: 3 sets 3, while 2 sets none.
        if (size > 1 && (data[1] & 1))
            device.setPassword(data[1]);
        device.handle(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
        // The same device then gets prefixes, keeping whatever state the whole input left: 50
        // bytes are handled as 50, 39 and 43.
        if (size > 39)
            device.handle(QByteArray(reinterpret_cast<const char *>(data), 39));
        if (size > 43)
            device.handle(QByteArray(reinterpret_cast<const char *>(data), 43));
    }
    return 0;
}
