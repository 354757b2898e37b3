#pragma once
#include <QString>

#include <cstdint>
#include <memory>
#include <span>

namespace tarmin {

enum class SerialParity { None, Even, Odd };

// The line settings the link sets; everything else stays as the port reported it.
struct SerialSettings {
    int baudRate = 115200;
    int dataBits = 8;
    SerialParity parity = SerialParity::None;
    int stopBits = 1;
    bool parityCheck = true;
};

// Time-outs in the sense of the serial driver: a read ends when the gap after a received
// character exceeds the interval, or when multiplier x count + constant has passed.
// Zero disables a term.
struct SerialTimeouts {
    int readIntervalMs = 0;
    int readMultiplierMs = 0;
    int readConstantMs = 0;
    int writeMultiplierMs = 0;
    int writeConstantMs = 0;
};

// What clearing the port's error state reports; kept for inspection only.
struct SerialStatus {
    int inQueue = 0;
    int outQueue = 0;
};

enum class SerialWrite { Done, TimedOut, Failed };

// The serial operations the link needs, and nothing more. One request opens the port, uses it
// and closes it again.
class SerialPort {
public:
    virtual ~SerialPort() = default;
    // Opens the device for reading and writing, exclusively.
    virtual bool open(const QString &devicePath) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    virtual bool readSettings(SerialSettings &settings) = 0;
    virtual bool applySettings(const SerialSettings &settings) = 0;
    virtual bool applyTimeouts(const SerialTimeouts &timeouts) = 0;
    // Drops whatever waits in either direction.
    virtual bool purge() = 0;
    virtual bool clearErrors(SerialStatus &status) = 0;
    // Hands all bytes to the driver, waiting for room at most waitMs (and at most the write
    // time-out).
    virtual SerialWrite write(std::span<const uint8_t> data, int waitMs) = 0;
    // Waits until everything written has left the transmitter, at most waitMs.
    virtual SerialWrite drain(int waitMs) = 0;
    // Reads up to into.size() bytes within waitMs (and the read time-outs). Returns the number
    // read, or -1 when the port failed (the far end went away, for instance).
    virtual int read(std::span<uint8_t> into, int waitMs) = 0;
    // Bytes received and not yet read, -1 on failure.
    virtual int pending() = 0;
};

// The port on POSIX termios; it works on serial devices and on pseudo-terminals.
std::unique_ptr<SerialPort> createPosixSerialPort();

} // namespace tarmin
