#pragma once
// Opening the port for one request and exchanging one frame over the line's row
// (link/backends.h).
#include "link/backends.h"
#include "link/tsprintm.h"

#include <QString>

#include <cstdint>

namespace tarmin {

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

// One frame out, one frame back, in the row's form: 1 (the reply is in `frame`) or 2.
int Transceive(TSprintM &link, const LinkBackend &backend);

// Lets the window handle what is pending; requests call it between frames so that it stays
// responsive. Does nothing without an application object.
void ProcessPendingEvents();

} // namespace tarmin
