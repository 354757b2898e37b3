#include "link/tsprintm.h"

#include "common/crc16.h"
#include "common/messages.h"

#include <QCoreApplication>

#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

namespace tarmin {
namespace {

struct SpeedRow {
    int baud;
    int middleMs; // read interval, read and write multipliers
    int constantMs;
};
constexpr SpeedRow kSpeeds[] = {
    {4800, 500, 1000}, {9600, 6, 500}, {19200, 3, 500}, {38400, 2, 500},
    {57600, 3, 500},   {115200, 1, 500}, {0, 90, 500},
};
constexpr int kSpeedRows = int(sizeof kSpeeds / sizeof kSpeeds[0]);
constexpr int kUsbSpeedIndex = 5;
constexpr int kUsbTimeoutIndex = 6;

void processEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void keyBytes(uint32_t key, uint8_t out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t(key >> (8 * i));
}

// Fails the port set-up: nothing stays open, the link is free again.
int failOpen(TSprintM &link)
{
    ClosePort(link);
    return 2;
}

} // namespace

int LinkBaudRate(int index) { return index >= 0 && index < kSpeedRows ? kSpeeds[index].baud : 0; }

SerialTimeouts LinkTimeouts(int index)
{
    SerialTimeouts t;
    if (index < 0 || index >= kSpeedRows)
        return t;
    t.readIntervalMs = t.readMultiplierMs = t.writeMultiplierMs = kSpeeds[index].middleMs;
    t.readConstantMs = t.writeConstantMs = kSpeeds[index].constantMs;
    return t;
}

QString PortDevicePath(const QString &portName)
{
    const qsizetype close = portName.indexOf(QLatin1Char(')'));
    if (close < 1)
        return QString();
    const QString port = portName.mid(1, close - 1);
    if (port.isEmpty())
        return QString();
    return port.startsWith(QLatin1Char('/')) ? port : QStringLiteral("/dev/") + port;
}

void ClosePort(TSprintM &link)
{
    if (link.portHandle)
        link.portHandle->close();
    link.portHandle.reset();
    link.busy = 0;
}

int OpenPort(TSprintM &link)
{
    // Requests run on one thread; a link found busy belongs to a request suspended beneath
    // this one, and waiting here would never end. The caller tries again later.
    if (link.busy)
        return 2;
    link.busy = 1;

    const QString path = PortDevicePath(link.portName);
    if (path.isEmpty())
        return failOpen(link);

    try {
        link.portHandle = link.portFactory ? link.portFactory() : createPosixSerialPort();
        if (!link.portHandle || !link.portHandle->open(path))
            return failOpen(link);
    } catch (const std::exception &) {
        failOpen(link);
        showError(QStringLiteral("Ошибка соединения с устройством"));
        return 2;
    }

    SerialPort &port = *link.portHandle;
    if (!port.readSettings(link.portSettings))
        return failOpen(link);

    int timeoutIndex;
    switch (link.linkType) {
    case 0:
        link.portSettings.baudRate = LinkBaudRate(kUsbSpeedIndex);
        link.portSettings.parity = SerialParity::None;
        link.portSettings.stopBits = 1;
        timeoutIndex = kUsbTimeoutIndex;
        break;
    case 1: {
        // Only the indexes that have a speed; a stray index fails instead of reading past the table.
        const int baud = LinkBaudRate(link.baudIndex);
        if (baud == 0 || link.parityIndex < 0 || link.parityIndex > 2 || link.stopBitsIndex < 0 || link.stopBitsIndex > 1)
            return failOpen(link);
        link.portSettings.baudRate = baud;
        link.portSettings.parity = link.parityIndex == 0 ? SerialParity::None
                                   : link.parityIndex == 1 ? SerialParity::Even
                                                           : SerialParity::Odd;
        link.portSettings.stopBits = link.stopBitsIndex == 0 ? 1 : 2;
        timeoutIndex = link.baudIndex;
        break;
    }
    default:
        return failOpen(link);
    }
    link.portSettings.dataBits = 8;
    link.portSettings.parityCheck = true;
    if (!port.applySettings(link.portSettings))
        return failOpen(link);

    link.portTimeouts = LinkTimeouts(timeoutIndex);
    if (!port.applyTimeouts(link.portTimeouts) || !port.purge() || !port.clearErrors(link.portStatus))
        return failOpen(link);
    return 1;
}

uint16_t FrameChecksum(const uint8_t frame[kFrameSize], bool keyed, uint32_t key)
{
    if (!keyed)
        return Crc16(frame, 37);
    uint8_t k[4];
    keyBytes(key, k);
    return Crc16Continue(Crc16(k, 4), frame, 37);
}

void SealFrame(TSprintM &link, bool keyed)
{
    const bool withKey = keyed && link.passwordRequired == 1;
    if (withKey)
        keyBytes(link.passwordKey, link.keyPrefix);
    storeCrcFrameOrder(link.frame + 37, FrameChecksum(link.frame, withKey, link.passwordKey));
}

void WrapRs485(uint8_t envelope[kEnvelopeSize], uint8_t modbusAddress, const uint8_t frame[kFrameSize])
{
    envelope[0] = modbusAddress;
    envelope[1] = kRs485Function;
    std::memcpy(envelope + 2, frame, kFrameSize);
    storeCrcFrameOrder(envelope + 41, Crc16(envelope, 41));
}

bool CheckRs485Reply(const uint8_t *envelope, size_t size, bool keyed, uint32_t key, uint8_t frameOut[kFrameSize])
{
    if (!envelope || size != size_t(kEnvelopeSize))
        return false;
    if (loadCrcFrameOrder(envelope + 41) != Crc16(envelope, 41))
        return false;
    const uint8_t *inner = envelope + 2;
    // The device stores the reply's checksum the other way round from a request's.
    if (loadCrcImageOrder(inner + 37) != FrameChecksum(inner, keyed, key))
        return false;
    if (inner[4] == kRefused)
        return false;
    std::memcpy(frameOut, inner, kFrameSize);
    return true;
}

int TransceiveUsb(TSprintM &link)
{
    processEvents();
    if (!link.portHandle || !link.portHandle->isOpen())
        return 2;
    SerialPort &port = *link.portHandle;
    // Whether the write completed in time is not decisive: the reply tells.
    if (port.write(link.frame, kFrameSize, link.timing.writeWaitMs) == SerialWrite::Failed)
        return 2;
    uint8_t reply[kFrameSize];
    const int got = port.read(reply, kFrameSize, link.timing.replyWaitMs);
    // Exactly one frame: a reply with bytes beyond it is not the device's answer either.
    if (got != kFrameSize || port.pending() != 0)
        return 2;
    std::memcpy(link.frame, reply, kFrameSize);
    return 1;
}

int TransceiveRs485(TSprintM &link)
{
    processEvents();
    if (!link.portHandle || !link.portHandle->isOpen())
        return 2;
    SerialPort &port = *link.portHandle;
    uint8_t envelope[kEnvelopeSize];
    WrapRs485(envelope, uint8_t(link.modbusAddress & 0xFF), link.frame);
    if (link.timing.rs485PauseMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(link.timing.rs485PauseMs));
    // The line turns round after the transmitter is empty; only then may the reply come.
    if (port.write(envelope, kEnvelopeSize, link.timing.writeWaitMs) != SerialWrite::Done ||
        port.drain(link.timing.transmitterWaitMs) != SerialWrite::Done)
        return 2;
    std::memset(envelope, 0, sizeof envelope);
    const int got = port.read(envelope, kEnvelopeSize, link.timing.replyWaitMs);
    if (got != kEnvelopeSize || port.pending() != 0)
        return 2;
    const bool keyed = link.passwordRequired == 1;
    uint8_t reply[kFrameSize];
    if (!CheckRs485Reply(envelope, size_t(got), keyed, link.passwordKey, reply))
        return 2;
    if (keyed)
        keyBytes(link.passwordKey, link.keyPrefix);
    else
        std::memset(link.keyPrefix, 0, sizeof link.keyPrefix);
    std::memcpy(link.frame, reply, kFrameSize);
    return 1;
}

} // namespace tarmin
