/*
 * Turns the enumerated serial ports into the dialog's list texts and picks the item selected at
 * first. Names are filtered before the bridge test, so the selected index counts list items, not
 * system ports.
 */
#include "link/forms/portchoice.h"

namespace tarmin {

const char16_t kNoPortItem[] = u"Выберите COM порт";

bool isUsbBridge(uint16_t vendorId, uint16_t productId, const QString &description)
{
    if (vendorId == kBridgeVendorId && productId == kBridgeProductId)
        return true;
    return description.contains(QLatin1String("CP210"), Qt::CaseInsensitive);
}

QString portItemText(const SerialPortEntry &port)
{
    return QLatin1Char('(') + port.portName + QLatin1Char(')') + port.description;
}

PortChoice choosePorts(const QList<SerialPortEntry> &ports, bool autoPort)
{
    PortChoice c;
    for (const SerialPortEntry &p : ports) {
        // A name with a ")" could not be told apart from the device's name in the item.
        if (p.portName.isEmpty() || p.portName.contains(QLatin1Char(')')))
            continue;
        c.items << portItemText(p);
        // Taken after the append: a bridge added as the third item gives 3 - 1 = 2. A later bridge
        // overwrites the index.
        if (autoPort && isUsbBridge(p))
            c.selected = int(c.items.size()) - 1;
    }
    if (ports.isEmpty()) {
        c.items << QString::fromUtf16(kNoPortItem);
        c.selected = 0;
    } else if (c.selected < 0 && !c.items.isEmpty()) {
        c.selected = 0;
    }
    return c;
}

} // namespace tarmin
