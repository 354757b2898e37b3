#pragma once
#include <QList>
#include <QString>

#include <cstdint>

namespace tarmin {

// A serial port the system offers: its name (a device path when it starts with "/", else a
// name under /dev), the device's description and its USB identity (0 when unknown).
struct SerialPortEntry {
    QString portName;
    QString description;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// The system's serial ports, then the ports named by the environment variable
// TARMIN_EXTRA_PORTS ("path=description;..."), which is how pseudo-terminals are offered.
QList<SerialPortEntry> EnumerateSerialPorts();

// Parses a TARMIN_EXTRA_PORTS value. An entry without "=" is a path without description;
// empty entries are skipped.
QList<SerialPortEntry> ParseExtraPorts(const QString &value);

} // namespace tarmin
