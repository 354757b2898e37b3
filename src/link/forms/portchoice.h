#pragma once
// How the connection dialog shows the system's serial ports and which one it takes by itself.
#include "link/portlist.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace tarmin {

constexpr uint16_t kBridgeVendorId = 0x10C4;
constexpr uint16_t kBridgeProductId = 0xEA60;

// True for the CP210x USB-to-UART bridge: by its USB identity, or by "CP210" in its
// description (ports whose identity the system does not know).
bool isUsbBridge(uint16_t vendorId, uint16_t productId, const QString &description);
inline bool isUsbBridge(const SerialPortEntry &port)
{
    return isUsbBridge(port.vendorId, port.productId, port.description);
}

// The list item of a port: its name in parentheses directly followed by the device's name,
// the form the link takes its port name from ("(COM3)Silicon Labs CP210x USB to UART Bridge").
QString portItemText(const SerialPortEntry &port);

// The items of the port list and the one selected at first: the first port, or with `autoPort`
// the last USB bridge (the first port when there is none). With no port at all the list holds
// the single prompt kNoPortItem, selected; ports that are all unusable leave it empty.
struct PortChoice {
    QStringList items;
    int selected = -1;
};
extern const char16_t kNoPortItem[];
PortChoice choosePorts(const QList<SerialPortEntry> &ports, bool autoPort);

} // namespace tarmin
