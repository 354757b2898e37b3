#include "link/forms/portchoice.h"

#include <gtest/gtest.h>

using namespace tarmin;

TEST(PortChoice, RecognisesTheUsbBridge)
{
    struct Case {
        uint16_t vendor, product;
        const char *description;
        bool bridge;
    } cases[] = {
        {0x10C4, 0xEA60, "", true},                                          // by identity alone
        {0x10C4, 0xEA60, "USB Serial", true},
        {0, 0, "Silicon Labs CP210x USB to UART Bridge", true},              // by name alone
        {0, 0, "CP2102 USB to UART Bridge Controller", true},
        {0, 0, "cp2104 usb to uart", true},
        {0x10C4, 0xEA70, "Silicon Labs Dual CP2105", true},                  // name wins over another product
        {0x10C4, 0xEA70, "USB Serial", false},                               // same vendor, other product
        {0x0403, 0xEA60, "FT232R USB UART", false},                          // other vendor, same product
        {0x0403, 0x6001, "FT232R USB UART", false},
        {0, 0, "", false},
        {0, 0, "Communications Port", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(isUsbBridge(c.vendor, c.product, QString::fromUtf8(c.description)), c.bridge) << c.description;
}

TEST(PortChoice, ListsPortsAndChoosesOne)
{
    const SerialPortEntry com1{QStringLiteral("ttyS0"), QStringLiteral("Communications Port"), 0, 0};
    const SerialPortEntry bridgeA{QStringLiteral("ttyUSB0"), QStringLiteral("CP2102 USB to UART Bridge Controller"), 0x10C4, 0xEA60};
    const SerialPortEntry ftdi{QStringLiteral("ttyUSB1"), QStringLiteral("FT232R USB UART"), 0x0403, 0x6001};
    const SerialPortEntry bridgeB{QStringLiteral("/dev/pts/7"), QStringLiteral("Silicon Labs CP210x USB to UART Bridge"), 0, 0};

    // The item is the port name in parentheses directly followed by the device's name.
    EXPECT_EQ(portItemText(bridgeB), QStringLiteral("(/dev/pts/7)Silicon Labs CP210x USB to UART Bridge"));

    PortChoice c = choosePorts({com1, bridgeA, ftdi, bridgeB}, false);
    EXPECT_EQ(c.items.size(), 4);
    EXPECT_EQ(c.items[1], QStringLiteral("(ttyUSB0)CP2102 USB to UART Bridge Controller"));
    EXPECT_EQ(c.selected, 0);

    // Automatic choice: the later of two bridges.
    EXPECT_EQ(choosePorts({com1, bridgeA, ftdi, bridgeB}, true).selected, 3);
    EXPECT_EQ(choosePorts({bridgeA, ftdi}, true).selected, 0);
    // No bridge: the first port.
    EXPECT_EQ(choosePorts({ftdi, com1}, true).selected, 0);

    // No port at all: the prompt, selected.
    c = choosePorts({}, true);
    ASSERT_EQ(c.items.size(), 1);
    EXPECT_EQ(c.items[0], QStringLiteral("Выберите COM порт"));
    EXPECT_EQ(c.selected, 0);

    // Ports that cannot be listed leave the list empty with nothing selected.
    c = choosePorts({SerialPortEntry{QString(), QStringLiteral("x"), 0, 0}, SerialPortEntry{QStringLiteral("a)b"), QString(), 0, 0}}, false);
    EXPECT_TRUE(c.items.isEmpty());
    EXPECT_EQ(c.selected, -1);
}
