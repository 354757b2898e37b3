/*
 * Gathers the serial ports Qt reports and appends those named in an environment variable, all as
 * the same kind of entry. Extra ports carry no USB identity, so only their description can mark
 * them as a bridge.
 */
#include "link/portlist.h"

#include <QSerialPortInfo>

namespace tarmin {

QList<SerialPortEntry> ParseExtraPorts(const QString &value)
{
    QList<SerialPortEntry> ports;
    const QStringList entries = value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // Only the first "=" splits: "/dev/pts/3=a=b" gives the path "/dev/pts/3" and the
        // description "a=b". An entry such as "=a" has no name and is dropped below.
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        SerialPortEntry e;
        e.portName = (eq < 0 ? entry : entry.left(eq)).trimmed();
        if (eq >= 0)
            e.description = entry.mid(eq + 1).trimmed();
        if (!e.portName.isEmpty())
            ports.append(e);
    }
    return ports;
}

QList<SerialPortEntry> EnumerateSerialPorts()
{
    QList<SerialPortEntry> ports;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &info : infos) {
        SerialPortEntry e;
        e.portName = info.portName();
        e.description = info.description();
        if (info.hasVendorIdentifier())
            e.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            e.productId = info.productIdentifier();
        ports.append(e);
    }
    ports.append(ParseExtraPorts(qEnvironmentVariable("TARMIN_EXTRA_PORTS")));
    return ports;
}

} // namespace tarmin
