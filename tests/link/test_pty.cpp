// The link against the simulated control unit over a real pseudo-terminal.
#include "link/requests.h"
#include "sim/device.h"
#include "sim/ptyserver.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>

#include <vector>

using namespace tarmin;
using namespace tarmin::sim;

namespace {

struct Steps : LinkProgress {
    int maximum = -1, position = -1, steps = 0;
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int p) override { position = p; }
    void step() override { ++steps; }
};

QByteArray pattern(int size, int seed)
{
    QByteArray b(size, 0);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 131 + seed * 7 + (i >> 8)) & 0xFF);
    return b;
}

struct Bench {
    Device device;
    PtyServer server{device};
    TSprintM link;

    explicit Bench(bool rs485 = false, std::optional<uint32_t> password = std::nullopt, int addr = 5)
    {
        device.setMode(rs485 ? LinkMode::Rs485 : LinkMode::Usb, addr);
        device.setPassword(password);
        QString error;
        EXPECT_TRUE(server.start(&error)) << error.toStdString();
        link.portName = server.portName();
        link.linkType = rs485 ? kLinkRs485 : kLinkUsb;
        link.modbusAddress = addr;
        link.baudIndex = 3;
        link.timing.rs485PauseMs = 0;
        link.timing.replyWaitMs = 400;
        link.connected = 1;
    }
    // Identifies the device and takes the password as the connection dialog does.
    int connect(uint32_t key = 0)
    {
        link.passwordRequired = 0;
        uint8_t wanted = 0;
        const int r = IdentifyDevice(link, wanted);
        link.passwordRequired = wanted;
        link.passwordKey = key;
        return r;
    }
};

struct Mode {
    bool rs485;
    std::optional<uint32_t> password;
    const char *name;
};
const Mode kModes[] = {
    {false, std::nullopt, "usb"},
    {false, 1234, "usb+password"},
    {true, std::nullopt, "rs485"},
    {true, 1234, "rs485+password"},
};

} // namespace

TEST(LinkPty, EveryKindOfRequestInEveryMode)
{
    for (const Mode &m : kModes) {
        SCOPED_TRACE(m.name);
        Bench b(m.rs485, m.password);
        ASSERT_EQ(b.connect(1234), 1);
        EXPECT_EQ(b.link.passwordRequired, m.password ? 1 : 0);

        // Memory images both ways.
        const QByteArray config = pattern(kConfigImageSize, 1);
        ASSERT_TRUE(b.device.setMemory(Memory::Config, config));
        std::vector<uint8_t> image(kLogicImageSize, 0);
        Steps steps;
        b.link.progress = &steps;
        b.link.transferBuffer = image.data();
        b.link.transferLength = image.size();
        ASSERT_EQ(ReadConfigMemory(b.link), 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(image.data()), kConfigImageSize), config);
        EXPECT_EQ(steps.maximum, 1023);
        EXPECT_EQ(steps.steps, 1024);
        EXPECT_EQ(steps.position, 0);

        const QByteArray logic = pattern(kLogicImageSize, 2);
        std::memcpy(image.data(), logic.constData(), size_t(logic.size()));
        ASSERT_EQ(WriteLogicMemory(b.link, 1000), 1);
        EXPECT_EQ(b.device.memory(Memory::Logic).left(1024), logic.left(1024)); // 32 blocks
        EXPECT_EQ(b.device.memory(Memory::Logic).mid(1024, 32), QByteArray(32, 0));
        ASSERT_EQ(WriteConfigMemory(b.link, 100), 1);
        EXPECT_EQ(b.device.memory(Memory::Config).left(128), logic.left(128));

        // Registers, tables, records, objects.
        QByteArray status(4 * 127, 0);
        for (int i = 0; i < status.size(); ++i)
            status[i] = char(i % 127 + i / 127 * 10);
        ASSERT_TRUE(b.device.setMemory(Memory::Status, status));
        uint8_t table[127];
        ASSERT_EQ(ReadStatusTable(b.link, 3, table, 127), 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(table), 127), status.mid(3 * 127, 127));

        uint8_t clock[32] = {0x10, 0x02, 30, 15, 12, 7, 9, 26};
        ASSERT_EQ(WriteClock(b.link, clock), 1);
        uint8_t back[32] = {};
        ASSERT_EQ(ReadClock(b.link, back), 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 8), QByteArray(reinterpret_cast<char *>(clock), 8));

        const uint8_t setting[32] = {9, 8, 7};
        ASSERT_EQ(WriteUnitSetting(b.link, 17, setting), 1);
        ASSERT_EQ(ReadUnitSetting(b.link, 17, back), 1);
        EXPECT_EQ(back[0], 9);
        EXPECT_EQ(b.device.memory(Memory::Settings).mid(17 * 32, 3), QByteArray("\x09\x08\x07", 3));

        ASSERT_EQ(WriteNodeObject(b.link, 12, 0x2001, 3, 4, setting), 1);
        ASSERT_EQ(ReadNodeObject(b.link, 12, 0x2001, 3, 4, back), 1);
        EXPECT_EQ(back[2], 7);

        ASSERT_TRUE(b.device.setMemory(Memory::FrontPanel, QByteArray("\x01\x00\x01\x01", 4)));
        ASSERT_EQ(ReadFrontPanel(b.link, back), 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 4), QByteArray("\x01\x00\x01\x01", 4));
        for (auto [req, mem] : {std::pair{&ReadEventLogHeader, Memory::EventLogHeader}, {&ReadEventLogCounters, Memory::EventLogCounters},
                                {&ReadFaultLogHeader, Memory::FaultLogHeader}, {&ReadFaultLogCounters, Memory::FaultLogCounters}}) {
            const QByteArray v = pattern(32, int(mem));
            ASSERT_TRUE(b.device.setMemory(mem, v));
            ASSERT_EQ(req(b.link, FrameData(back)), 1);
            EXPECT_EQ(QByteArray(reinterpret_cast<char *>(back), 32), v);
        }

        const QByteArray faults = pattern(kFaultRecords * kFaultRecordSize, 3);
        ASSERT_TRUE(b.device.setMemory(Memory::Faults, faults));
        std::vector<uint8_t> rec(kFaultRecords * kFaultRecordSize);
        ASSERT_EQ(ReadFaultRecords(b.link, FaultRecordsBuffer(rec.data(), rec.size())), 1);
        EXPECT_EQ(QByteArray(reinterpret_cast<char *>(rec.data()), int(rec.size())), faults);

        ASSERT_EQ(ResetDevice(b.link), 1);
        EXPECT_EQ(b.device.resetCount(), 1);

        // Every request kept its rules: link free, port closed, every checksum good.
        EXPECT_EQ(b.link.busy, 0);
        EXPECT_FALSE(b.link.portHandle);
        for (const Request &r : b.device.transcript()) {
            EXPECT_TRUE(r.checksumOk) << r.describe().toStdString();
            EXPECT_FALSE(r.refused) << r.describe().toStdString();
            EXPECT_EQ(r.keyed, m.password.has_value() && r.kind != RequestKind::Identify);
        }
    }
}

TEST(LinkPty, TranscriptOfWrites)
{
    Bench b;
    ASSERT_EQ(b.connect(), 1);
    std::vector<uint8_t> image(kLogicImageSize, 0x11);
    b.link.transferBuffer = image.data();
    b.link.transferLength = image.size();
    b.device.clearTranscript();
    ASSERT_EQ(WriteConfigMemory(b.link, 64), 1);
    ASSERT_EQ(WriteLogicMemory(b.link, 32), 1);
    const uint8_t src[32] = {0xAA};
    ASSERT_EQ(WriteNodeObject(b.link, 7, 0x2100, 2, 1, src), 1);
    ASSERT_EQ(WriteUnitSetting(b.link, 3, src), 1);

    QStringList kinds;
    for (const Request &r : b.device.transcript())
        kinds << requestKindName(r.kind);
    EXPECT_EQ(kinds.join(' ').toStdString(),
              "write-config-start write-config-block write-config-block write-config-block "
              "write-logic-start write-logic-block write-logic-block write-logic-end write-node-object write-setting");
    const auto blocks = b.device.transcript(RequestKind::WriteConfigBlock);
    EXPECT_EQ(blocks[2].address, 64u);
    const auto obj = b.device.transcript(RequestKind::WriteNodeObject).first();
    EXPECT_EQ(obj.node, 7);
    EXPECT_EQ(obj.index, 0x2100);
    EXPECT_EQ(obj.subindex, 2);
    EXPECT_EQ(obj.length, 1);
    EXPECT_EQ(uint8_t(obj.data[0]), 0xAA);
    EXPECT_EQ(b.device.transcript(RequestKind::WriteSetting).first().address, 3u);
    EXPECT_EQ(b.device.nodeObject(7, 0x2100, 2).left(1), QByteArray("\xAA", 1));
}

TEST(LinkPty, WrongPasswordFails)
{
    for (bool rs485 : {false, true}) {
        Bench b(rs485, 1234);
        ASSERT_EQ(b.connect(4321), 1); // identify is never keyed
        EXPECT_EQ(b.link.passwordRequired, 1);
        uint8_t buf[32];
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 2);
        EXPECT_EQ(b.link.busy, 0);
        // No password at all, where one is wanted.
        b.link.passwordRequired = 0;
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 2);
        for (const Request &r : b.device.transcript(RequestKind::ReadFrontPanel))
            EXPECT_TRUE(r.refused && !r.checksumOk);
    }
}

// Every kind of bad reply ends the request with 2 within the reply time-out, the link free and
// the port released (the next request works); RS-485 sends once more and gets through when
// only the first reply was bad. A reply whose checksum does not match is bad over USB too.
TEST(LinkPty, BadRepliesRetryAndTimeouts)
{
    const char *const cases[] = {"silence", "short", "long", "refuse", "garble", "bad-inner-crc", "bad-envelope-crc"};
    // A request that must fail waits the short time-out; one that must get through waits long
    // enough for a simulator starved by a loaded machine (a reply that comes ends the wait).
    const int kFailWaitMs = 400, kPassWaitMs = 3000;
    for (bool rs485 : {false, true}) {
        Bench b(rs485);
        ASSERT_EQ(b.connect(), 1);
        for (const char *fault : cases) {
            SCOPED_TRACE(std::string(fault) + (rs485 ? " rs485" : " usb"));
            uint8_t buf[32];
            // Every reply bad.
            b.device.clearFaults();
            b.device.addFault(*Fault::parse(QStringLiteral("%1@1+").arg(QLatin1String(fault))));
            const int before = b.device.requestCount();
            b.link.timing.replyWaitMs = kFailWaitMs;
            EXPECT_EQ(ReadFrontPanel(b.link, buf), 2);
            EXPECT_EQ(b.link.busy, 0);
            EXPECT_FALSE(b.link.portHandle);
            EXPECT_EQ(b.device.requestCount() - before, rs485 ? 2 : 1);
            // Only the first reply bad: RS-485 gets through on the second send.
            b.device.clearFaults();
            b.device.addFault(*Fault::parse(QStringLiteral("%1@1").arg(QLatin1String(fault))));
            b.link.timing.replyWaitMs = rs485 ? kPassWaitMs : kFailWaitMs;
            EXPECT_EQ(ReadFrontPanel(b.link, buf), rs485 ? 1 : 2);
            b.device.clearFaults();
            b.link.timing.replyWaitMs = kPassWaitMs;
            EXPECT_EQ(ReadFrontPanel(b.link, buf), 1);
        }
        // A reply later than the time-out (on RS-485 later than both tries) fails; once it
        // has come, it does not spoil the next request.
        uint8_t buf[32];
        b.device.addFault(*Fault::parse(QStringLiteral("delay=1000@1+")));
        b.link.timing.replyWaitMs = kFailWaitMs;
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 2);
        b.device.clearFaults();
        QThread::msleep(rs485 ? 1400 : 800);
        b.link.timing.replyWaitMs = kPassWaitMs;
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 1);
        // A delay inside the time-out is fine.
        b.device.addFault(*Fault::parse(QStringLiteral("delay=150@1")));
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 1);
    }
}

TEST(LinkPty, TransfersStopAtTheFirstFailedBlock)
{
    for (const char *fault : {"silence@11", "refuse@11", "short@11"}) {
        SCOPED_TRACE(fault);
        Bench b;
        ASSERT_EQ(b.connect(), 1);
        std::vector<uint8_t> image(kConfigImageSize, 0xEE);
        b.link.transferBuffer = image.data();
        b.link.transferLength = image.size();
        Steps steps;
        b.link.progress = &steps;
        ASSERT_TRUE(b.device.setMemory(Memory::Config, pattern(kConfigImageSize, 4)));
        b.device.clearTranscript();
        b.device.addFault(*Fault::parse(QString::fromLatin1(fault)));
        EXPECT_EQ(ReadConfigMemory(b.link), 2);
        EXPECT_EQ(b.device.transcript(RequestKind::ReadConfig).size(), 11);
        EXPECT_EQ(image[9 * 32 + 5], uint8_t(pattern(kConfigImageSize, 4)[9 * 32 + 5]));
        EXPECT_EQ(image[10 * 32], 0xEE);
        EXPECT_EQ(steps.position, 0);
        EXPECT_EQ(b.link.busy, 0);
        // A write stops the same way: the refused block is the last one sent.
        b.device.clearTranscript();
        b.device.addFault(*Fault::parse(QStringLiteral("refuse@=7F4000..20")));
        EXPECT_EQ(WriteConfigMemory(b.link, 320), 2);
        EXPECT_EQ(b.device.transcript(RequestKind::WriteConfigBlock).size(), 3);
    }
}

TEST(LinkPty, DeviceThatGoesAwayMidTransfer)
{
    for (bool rs485 : {false, true}) {
        Bench b(rs485);
        ASSERT_EQ(b.connect(), 1);
        // The hang-up must end the transfer at once: a link that waited for the reply instead
        // would run into the test's watchdog.
        b.link.timing.replyWaitMs = 10 * 60 * 1000;
        std::vector<uint8_t> image(kConfigImageSize);
        b.link.transferBuffer = image.data();
        b.link.transferLength = image.size();
        b.device.addFault(*Fault::parse(QStringLiteral("hangup@40")));
        EXPECT_EQ(ReadConfigMemory(b.link), 2);
        EXPECT_EQ(b.link.busy, 0);
        EXPECT_FALSE(b.link.portHandle);
        EXPECT_FALSE(b.server.serving());
        uint8_t buf[32];
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 2); // the port is gone
        EXPECT_EQ(b.link.busy, 0);
    }
}

TEST(LinkPty, PortIsExclusiveAndRs485Pause)
{
    Bench b(true);
    auto first = createPosixSerialPort();
    auto second = createPosixSerialPort();
    ASSERT_TRUE(first->open(b.server.portPath()));
    EXPECT_FALSE(second->open(b.server.portPath()));
    uint8_t buf[32];
    EXPECT_EQ(ReadFrontPanel(b.link, buf), 2); // held by another
    first->close();
    EXPECT_EQ(ReadFrontPanel(b.link, buf), 1);

    // The pause before every RS-485 send is kept.
    b.link.timing.rs485PauseMs = 60;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(ReadFrontPanel(b.link, buf), 1);
    EXPECT_GE(t.elapsed(), 60);

    // Every speed, parity and stop-bit setting the connection dialog offers opens the line.
    for (auto [baud, parity, stop] : {std::tuple{0, 1, 1}, {1, 2, 0}, {2, 0, 1}, {3, 1, 0}}) {
        b.link.baudIndex = baud;
        b.link.parityIndex = parity;
        b.link.stopBitsIndex = stop;
        EXPECT_EQ(ReadFrontPanel(b.link, buf), 1) << baud << parity << stop;
    }

    // Another Modbus address on the line does not answer.
    b.link.modbusAddress = 6;
    b.link.timing.rs485PauseMs = 0;
    b.link.timing.replyWaitMs = 100;
    EXPECT_EQ(ReadFrontPanel(b.link, buf), 2);
}
