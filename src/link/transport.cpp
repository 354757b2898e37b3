#include "link/transport.h"

#include "common/messages.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <chrono>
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
constexpr SerialParity kParities[] = {SerialParity::None, SerialParity::Even, SerialParity::Odd};
constexpr int kStopBits[] = {1, 2};

template <typename T, size_t N>
bool inTable(const T (&)[N], int index)
{
    return index >= 0 && size_t(index) < N;
}

// Fails the port set-up: nothing stays open, the link is free again.
int failOpen(TSprintM &link)
{
    ClosePort(link);
    return 2;
}

} // namespace

// One frame out and one back: the protocol core that every kind of line shares.
int Transceive(TSprintM &link, const LinkBackend &backend)
{
    ProcessPendingEvents();
    if (!link.portHandle || !link.portHandle->isOpen())
        return 2;
    SerialPort &port = *link.portHandle;
    std::array<uint8_t, kMaxWireSize> buffer{};
    const std::span<uint8_t> wire = std::span(buffer).first(size_t(backend.wireSize));
    backend.wrap(link, wire);
    if (backend.halfDuplex) {
        if (link.timing.rs485PauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(link.timing.rs485PauseMs));
        // The line turns round after the transmitter is empty; only then may the reply come.
        if (port.write(wire, link.timing.writeWaitMs) != SerialWrite::Done ||
            port.drain(link.timing.transmitterWaitMs) != SerialWrite::Done)
            return 2;
    } else if (port.write(wire, link.timing.writeWaitMs) == SerialWrite::Failed) {
        // Whether the write completed in time is not decisive: the reply tells.
        return 2;
    }
    std::ranges::fill(wire, uint8_t(0));
    const int got = port.read(wire, link.timing.replyWaitMs);
    // Exactly one frame: a reply with bytes beyond it is not the device's answer either.
    if (got != backend.wireSize || port.pending() != 0)
        return 2;
    return backend.unwrap(link, ByteReader(wire)) ? 1 : 2;
}

void ProcessPendingEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

int LinkBaudRate(int index) { return inTable(kSpeeds, index) ? kSpeeds[index].baud : 0; }

SerialTimeouts LinkTimeouts(int index)
{
    SerialTimeouts t;
    if (!inTable(kSpeeds, index))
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

    const LinkBackend *backend = FindLinkBackend(link.linkType);
    if (!backend)
        return failOpen(link);
    // Only indexes that the tables have; a stray one fails instead of reading past a table.
    const PortChoice choice = backend->portChoice(link);
    const int baud = LinkBaudRate(choice.speedIndex);
    if (baud == 0 || !inTable(kParities, choice.parityIndex) || !inTable(kStopBits, choice.stopBitsIndex))
        return failOpen(link);
    link.portSettings.baudRate = baud;
    link.portSettings.parity = kParities[choice.parityIndex];
    link.portSettings.stopBits = kStopBits[choice.stopBitsIndex];
    link.portSettings.dataBits = 8;
    link.portSettings.parityCheck = true;
    if (!port.applySettings(link.portSettings))
        return failOpen(link);

    link.portTimeouts = LinkTimeouts(choice.timeoutIndex);
    if (!port.applyTimeouts(link.portTimeouts) || !port.purge() || !port.clearErrors(link.portStatus))
        return failOpen(link);
    return 1;
}

} // namespace tarmin
