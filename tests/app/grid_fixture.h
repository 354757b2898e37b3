#pragma once
// A small installation served by the simulated control unit: the control unit, a ВОД block at
// address 3 (two inputs, one output) that answers on the bus, a block at 4 that does not, and a
// block at 20 of a type the catalogue lacks. Settings and block objects hold known values.
#include "app/core/catalogue.h"
#include "app/core/mainmodel.h"
#include "editor/configimage.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/testenv.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <memory>

namespace tarmin::test {

inline QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a(32, '\0');
    int i = 0;
    for (int v : b)
        a[i++] = char(v);
    return a;
}

inline void fillGridModel(MainModel &m)
{
    auto block = [&m](int address, uint8_t type, const QString &name, int inputs, int outputs) -> sNode & {
        sNode &b = m.nodes[size_t(address - 1)];
        b.typeCode = type;
        b.busType = type;
        b.canAddress = uint8_t(address);
        b.occupied = 1;
        b.name = name;
        b.inputCount = uint8_t(inputs);
        b.outputCount = uint8_t(outputs);
        for (int j = 0; j < inputs; ++j) {
            b.inputs[size_t(j)].recordKind = 2;
            b.inputs[size_t(j)].name = name + QStringLiteral(" вход %1").arg(j + 1);
        }
        for (int k = 0; k < outputs; ++k) {
            b.outputs[size_t(k)].recordKind = 4;
            b.outputs[size_t(k)].name = name + QStringLiteral(" выход %1").arg(k + 1);
        }
        return b;
    };
    block(127, kControlUnitType, controlUnitName(), 0, 0);
    block(3, 1, QStringLiteral("Ввод 1"), 2, 1);
    block(4, 2, QStringLiteral("Ввод 2"), 1, 1);
    block(20, 99, QStringLiteral("Чужой"), 0, 0).unknownType = 1;
    bindSignals(m.nodes);
    m.statusTables[3].fill(0);
    m.statusTables[3][126] = 2;
    m.statusTables[3][2] = 1;
    m.noDeviceData = 0;
    ASSERT_TRUE(BuildNamesImage(m.nodes, m.configImage.data(), m.configLength));
}

inline void fillGridDevice(sim::Device &d)
{
    QByteArray settings(sim::kSettings * 32, '\0');
    auto setting = [&settings](int n, const QByteArray &data) { settings.replace(n * 32, 32, data); };
    setting(1, bytes({5}));           // "Скорость CAN", UNSIGNED8 0..7
    setting(2, bytes({0x34, 0x12}));  // "Выдержка времени", UNSIGNED16 0..9999
    setting(3, bytes({1}));           // "Звуковой сигнал", ONOFF
    setting(4, bytes({0}));           // "Контроль по току", ONOFFINV
    setting(5, bytes({0x02, 0x01}));  // "Версия ПО", read only
    ASSERT_TRUE(d.setMemory(sim::Memory::Settings, settings));
    d.setNodeObject(3, 8192, 1, bytes({0x15, 0x00}));
    d.setNodeObject(3, 8193, 0, bytes({3}));
    QByteArray designation = bytes({});
    designation.replace(0, 6, QByteArray("\xc2\xce\xc4-2\0", 6)); // "ВОД-2" in the device's code page
    designation[10] = 'x'; // past the end of the text
    d.setNodeObject(3, 8194, 0, designation);
    d.setNodeObject(3, 8448, 1, bytes({9}));
    d.setNodeObject(3, 8448, 2, bytes({0}));
    d.setNodeObject(3, 8704, 1, bytes({1}));
}

// The simulated control unit on a pseudo-terminal, with a link to it.
struct SimulatedUnit {
    sim::Device device;
    std::unique_ptr<sim::PtyServer> server = std::make_unique<sim::PtyServer>(device);

    void start(TSprintM &link)
    {
        QString error;
        ASSERT_TRUE(server->start(&error)) << error.toStdString();
        link.portName = server->portName();
        link.connected = 1;
        link.timing.replyWaitMs = 300;
        link.timing.writeWaitMs = 300;
    }
    ~SimulatedUnit() { server->stop(); }
};

inline QString testCatalogue() { return dataPath(QStringLiteral("catalogue/kestrin_devs.xml")); }

} // namespace tarmin::test
