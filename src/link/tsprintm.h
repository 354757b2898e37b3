#pragma once
#include "link/progress.h"
#include "link/serialport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarmin {

constexpr int kFrameSize = 39;        // request and reply frame
constexpr int kEnvelopeSize = 43;     // RS-485 envelope around a frame
constexpr int kFrameData = 5;         // offset of the 32 data bytes
constexpr int kFrameDataSize = 32;
constexpr uint8_t kRs485Function = 0x41;
constexpr uint8_t kRefused = 1;       // reply byte 4 when the device refused

// Waits of the link. The defaults are the device's; tests shorten them.
struct LinkTiming {
    int writeWaitMs = 2000;      // wait for a write to complete
    int replyWaitMs = 2000;      // wait for the reply
    int rs485PauseMs = 50;       // pause before every RS-485 send
    int transmitterWaitMs = 2000; // RS-485: wait for the transmitter to empty
    int resetWaitMs = 9000;      // how long the device needs after a reset (used by the window)
};

// Speed and time-out tables, by index (index 6: the USB time-outs, no speed of its own).
int LinkBaudRate(int index);            // 0 when the index has no speed
SerialTimeouts LinkTimeouts(int index); // zeros for an unknown index

// The one connection context of the program.
struct TSprintM {
    uint8_t *transferBuffer = nullptr;  // image of the current memory transfer
    size_t transferLength = 0;          // its size in bytes; a transfer never goes past it
    LinkProgress *progress = nullptr;   // advanced by block transfers; may be null
    std::unique_ptr<SerialPort> portHandle; // open only while a request runs
    SerialSettings portSettings;
    SerialStatus portStatus;
    SerialTimeouts portTimeouts;
    QString portName;                   // "(" + port + ")" + device name
    uint8_t connected = 0;
    uint8_t busy = 0;
    int32_t linkType = 0;               // 0 USB, 1 RS-485
    int32_t modbusAddress = 1;
    int32_t parityIndex = 0;
    int32_t stopBitsIndex = 0;
    int32_t baudIndex = 0;
    uint32_t passwordKey = 0;
    uint8_t passwordRequired = 0;
    uint8_t keyPrefix[4] = {};
    uint8_t frame[kFrameSize] = {};

    LinkTiming timing;
    // Makes the port a request opens; the POSIX port when empty.
    std::function<std::unique_ptr<SerialPort>()> portFactory;
};

// The device path of a port name: the text between the leading "(" and the first ")"; used as
// it is when it starts with "/", else under /dev. Empty when the name has no ")".
QString PortDevicePath(const QString &portName);

// Opens and configures the port for one request: 1 (busy set) or 2 (no port held). A link that
// is already busy is left alone and gives 2: the request that holds it will release it.
int OpenPort(TSprintM &link);
// Closes the port and clears busy.
void ClosePort(TSprintM &link);

int TransceiveUsb(TSprintM &link);
int TransceiveRs485(TSprintM &link);

// Frame checksums.
// Seals frame bytes 37, 38; keyed with the password when it is required and `keyed` is set.
void SealFrame(TSprintM &link, bool keyed = true);
// Builds the 43-byte envelope around a sealed frame.
void WrapRs485(uint8_t envelope[kEnvelopeSize], uint8_t modbusAddress, const uint8_t frame[kFrameSize]);
// Checks a received RS-485 envelope of `size` bytes: length, envelope checksum, inner checksum
// (keyed when `keyed`), refusal byte. On success copies the inner frame to `frameOut`.
bool CheckRs485Reply(const uint8_t *envelope, size_t size, bool keyed, uint32_t key, uint8_t frameOut[kFrameSize]);
// The checksum R of a frame's bytes 0-36, keyed with the 4 key bytes before them when `keyed`.
uint16_t FrameChecksum(const uint8_t frame[kFrameSize], bool keyed, uint32_t key);

} // namespace tarmin
