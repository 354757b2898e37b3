#pragma once
// The one connection context of the program. The frame layout is link/frame.h, sending and
// receiving link/transport.h, the requests link/requests.h.
#include "link/frame.h"
#include "link/progress.h"
#include "link/serialport.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace tarmin {

// The values of TSprintM::linkType (a 32-bit field, as the connection dialog stores it).
constexpr int32_t kLinkUsb = 0;   // a virtual serial port over USB
constexpr int32_t kLinkRs485 = 1; // a Modbus-style RS-485 line

// Waits of the link. The defaults are the device's; tests shorten them.
struct LinkTiming {
    int writeWaitMs = 2000;      // wait for a write to complete
    int replyWaitMs = 2000;      // wait for the reply
    int rs485PauseMs = 50;       // pause before every RS-485 send
    int transmitterWaitMs = 2000; // RS-485: wait for the transmitter to empty
    int resetWaitMs = 9000;      // how long the device needs after a reset (used by the window)
};

struct TSprintM {
    uint8_t *transferBuffer = nullptr;  // image of the current memory transfer
    size_t transferLength = 0;          // its size in bytes; a transfer never goes past it
    size_t transferDone = 0;            // bytes a memory read has taken in; where a failed one stopped
    LinkProgress *progress = nullptr;   // advanced by block transfers; may be null
    std::unique_ptr<SerialPort> portHandle; // open only while a request runs
    SerialSettings portSettings;
    SerialStatus portStatus;
    SerialTimeouts portTimeouts;
    QString portName;                   // "(" + port + ")" + device name
    uint8_t connected = 0;
    uint8_t busy = 0;
    int32_t linkType = kLinkUsb;
    int32_t modbusAddress = 1;
    int32_t parityIndex = 0;
    int32_t stopBitsIndex = 0;
    int32_t baudIndex = 0;
    uint32_t passwordKey = 0;
    uint8_t passwordRequired = 0;
    KeyPrefix keyPrefix = {};
    Frame frame = {};

    LinkTiming timing;
    // Makes the port a request opens; the POSIX port when empty.
    std::function<std::unique_ptr<SerialPort>()> portFactory;
};

} // namespace tarmin
