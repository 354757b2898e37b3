#pragma once
// Opening the port for one request and exchanging one frame, through a table with one row per
// link type.
#include "link/tsprintm.h"

#include <QString>

#include <cstdint>

namespace tarmin {

// Indexes into the speed, parity, stop-bit and time-out tables.
struct PortChoice {
    int speedIndex;
    int parityIndex;
    int stopBitsIndex;
    int timeoutIndex;
};

// What differs between the link types; the protocol around it is the same for all.
struct LinkBackend {
    int32_t linkType;
    PortChoice (*portChoice)(const TSprintM &link);
    int (*transceive)(TSprintM &link);
    int tries;         // sends of one frame before the exchange fails
    int wireSize;      // bytes on the line in each direction
    bool halfDuplex;   // pause before sending; the reply may come only once the transmitter is empty
};

// The row of a link type; null for a type that has none.
const LinkBackend *FindLinkBackend(int32_t linkType);

// Speed and time-out tables, by index (index 6: the USB time-outs, no speed of its own).
int LinkBaudRate(int index);            // 0 when the index has no speed
SerialTimeouts LinkTimeouts(int index); // zeros for an unknown index

// The device path of a port name: the text between the leading "(" and the first ")"; used as
// it is when it starts with "/", else under /dev. Empty when the name has no ")".
QString PortDevicePath(const QString &portName);

// Opens and configures the port for one request: 1 (busy set) or 2 (no port held). A link that
// is already busy is left alone and gives 2: the request that holds it will release it.
int OpenPort(TSprintM &link);
// Closes the port and clears busy.
void ClosePort(TSprintM &link);

// One frame out, one frame back, over the link type's line: 1 (the reply is in `frame`) or 2.
int TransceiveUsb(TSprintM &link);
int TransceiveRs485(TSprintM &link);

// Lets the window handle what is pending; requests call it between frames so that it stays
// responsive. Does nothing without an application object.
void ProcessPendingEvents();

} // namespace tarmin
