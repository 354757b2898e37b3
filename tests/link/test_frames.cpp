// Frames of every request, checksums, and the state rules of the request frame, against a
// port in memory.
#include "fakeport.h"
#include "link/portlist.h"
#include "link/requests.h"
#include "link/transport.h"

#include "common/crc16.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// Maximum and position start at -1, so a call that never came is visible, and a step moves the
// position as a progress bar would.
struct RecordingProgress : LinkProgress {
    int maximum = -1, position = -1, steps = 0;
    QList<int> maxima;
    void setMaximum(int m) override { maximum = m; maxima << m; }
    void setPosition(int p) override { position = p; }
    void step() override { ++steps; ++position; }
};

// The cast keeps a byte of 0xFF at 255 where char is signed, so it can be compared with plain
// integers.
uint8_t u8(const QByteArray &b, int i) { return uint8_t(b[i]); }

// A well-behaved device behind the fake port: echoes bytes 0-3, 0 in byte 4, data byte i =
// request byte 1 + i, and seals the reply the way the RS-485 check expects.
struct EchoDevice {
    bool rs485 = false;
    bool keyed = false;
    // Used only when keyed is set; zero is a key like any other and still changes the checksum.
    uint32_t key = 0;
    int refuseFrom = -1; // refuse from this request on (0-based)
    QList<int> silentAt; // requests answered with silence
    // Requests seen so far, silent ones included. refuseFrom and silentAt count with it, so a test
    // sets it to 0 to number the next requests from 0 again.
    int count = 0;

    // The data follows request byte 1 to show which request a stored byte came from: byte 1 = 0xA0
    // is answered with 0xA0 to 0xBF, and values wrap at 256. A refusal changes only byte 4, so a
    // refused reply still carries data and a matching checksum.
    QByteArray operator()(const QByteArray &w)
    {
        const int n = count++;
        if (silentAt.contains(n))
            return {};
        QByteArray req = rs485 ? w.mid(2, kFrameSize) : w;
        uint8_t reply[kFrameSize] = {};
        for (int i = 0; i < 4; ++i)
            reply[i] = u8(req, i);
        reply[4] = (refuseFrom >= 0 && n >= refuseFrom) ? kRefused : 0;
        for (int i = 0; i < 32; ++i)
            reply[5 + i] = uint8_t(u8(req, 1) + i);
        // Sealed after byte 4 and the data are final, high byte first, the reverse of a request.
        storeCrcImageOrder(reply + 37, FrameChecksum(reply, keyed, key));
        if (!rs485)
            return QByteArray(reinterpret_cast<char *>(reply), kFrameSize);
        uint8_t env[kEnvelopeSize];
        // The reply names address 5 whatever the request said.
        WrapRs485(env, 5, reply);
        return QByteArray(reinterpret_cast<char *>(env), kEnvelopeSize);
    }
};

// Connects a link to the echo device through a fake port. The answer callback holds this object's
// address, so a Fixture must stay where it was built, and changes that a test makes to device take
// effect on the next request.
struct Fixture {
    TSprintM link;
    std::shared_ptr<FakeLine> line = std::make_shared<FakeLine>();
    EchoDevice device;
    Fixture()
    {
        link.portName = QStringLiteral("(ttyFAKE)Fake device");
        link.connected = 1;
        link.timing.rs485PauseMs = 0;
        attachFake(link, line);
        line->respond = [this](const QByteArray &w) { return device(w); };
    }
    // The frames the link sent, unwrapped.
    QList<QByteArray> frames() const
    {
        // The current link type decides how all recorded writes are cut, so call this before
        // switching the type, or clear the writes first.
        QList<QByteArray> f;
        for (const QByteArray &w : line->writes)
            f << (link.linkType == kLinkRs485 ? w.mid(2, kFrameSize) : w);
        return f;
    }
};

using Head = std::array<int, 5>; // -1: not significant

struct FrameCase {
    const char *name;
    std::function<int(TSprintM &)> call;
    // Start and end commands count too, so a write of 64 bytes has 4 frames: the start command and
    // 64 / 32 + 1 = 3 blocks.
    int frames;
    std::vector<std::pair<int, Head>> heads; // frame index (negative: from the end) and bytes 0-4
    bool zeroData = false;                   // every frame's data is 32 zero bytes
};

std::vector<uint8_t> g_image(kLogicImageSize);
std::vector<uint8_t> g_records(kEventRecords * kEventRecordSize);
uint8_t g_buf[256];                // status tables
uint8_t g_data[kFrameDataSize];    // one frame's data
const uint8_t g_src[32] = {1, 2, 3, 4, 5, 6, 7, 8};

// Block transfers put the byte offset low byte first in bytes 1 and 2, and the logic image needs
// byte 3 as well: block 2048 x 32 = 65536 gives 0, 0, 1. Status pieces carry their size in byte 2
// and again in byte 4 as 0xC0 + size, so 127 bytes go as 32, 32, 32 and 31, the last with 0xDF.
std::vector<FrameCase> frameCases()
{
    auto image = [](TSprintM &l, size_t size) {
        l.transferBuffer = g_image.data();
        l.transferLength = size;
    };
    // Records are asked for by index: 1850 event records end with 1849 = 0x0739, sent as 0x39,
    // 0x07. Node requests put the node in byte 0, with 0x80 added for a read, so node 5 gives 0x85
    // or 0x05.
    return {
        {"ReadConfigMemory", [&](TSprintM &l) { image(l, kConfigImageSize); return ReadConfigMemory(l); }, 1024,
         {{0, {0xFF, 0, 0, -1, 0x20}}, {1, {0xFF, 0x20, 0, -1, 0x20}}, {-1, {0xFF, 0xE0, 0x7F, -1, 0x20}}}},
        {"ReadLogicMemory", [&](TSprintM &l) { image(l, kLogicImageSize); return ReadLogicMemory(l); }, 4096,
         {{0, {0xFF, 0, 0, 0, 0x60}}, {2048, {0xFF, 0, 0, 1, 0x60}}, {-1, {0xFF, 0xE0, 0xFF, 1, 0x60}}}},
        {"WriteConfigMemory 64", [&](TSprintM &l) { image(l, kConfigImageSize); return WriteConfigMemory(l, 64); }, 4,
         {{0, {0x7F, 1, -1, -1, 0xC0}}, {1, {0x7F, 0, 0, -1, 0x20}}, {2, {0x7F, 32, 0, -1, 0x20}}, {3, {0x7F, 64, 0, -1, 0x20}}}},
        {"WriteConfigMemory 0", [&](TSprintM &l) { image(l, kConfigImageSize); return WriteConfigMemory(l, 0); }, 2,
         {{0, {0x7F, 1, -1, -1, 0xC0}}, {1, {0x7F, 0, 0, -1, 0x20}}}},
        {"WriteLogicMemory 100", [&](TSprintM &l) { image(l, kLogicImageSize); return WriteLogicMemory(l, 100); }, 6,
         {{0, {0x7F, 2, -1, -1, 0xC0}}, {1, {0x7F, 0, 0, 0, 0x60}}, {4, {0x7F, 96, 0, 0, 0x60}}, {5, {0x7F, 3, -1, -1, 0xC0}}}},
        {"ReadStatusTable 127", [&](TSprintM &l) { return ReadStatusTable(l, 2, g_buf, 127); }, 4,
         {{0, {0xFF, 0, 32, 2, 0xE0}}, {1, {0xFF, 32, 32, 2, 0xE0}}, {2, {0xFF, 64, 32, 2, 0xE0}}, {3, {0xFF, 96, 31, 2, 0xDF}}}},
        {"ReadStatusTable 64", [&](TSprintM &l) { return ReadStatusTable(l, 3, g_buf, 64); }, 2,
         {{0, {0xFF, 0, 32, 3, 0xE0}}, {1, {0xFF, 32, 32, 3, 0xE0}}}},
        {"ReadUnitSetting", [&](TSprintM &l) { return ReadUnitSetting(l, 9, g_data); }, 1, {{0, {0xFF, 9, 0, 4, 0xE0}}}},
        {"WriteUnitSetting", [&](TSprintM &l) { return WriteUnitSetting(l, 9, g_src); }, 1, {{0, {0x7F, 7, 0, 9, 0xE0}}}},
        {"ReadNodeObject", [&](TSprintM &l) { return ReadNodeObject(l, 5, 0x2103, 4, 2, g_data); }, 1, {{0, {0x85, 0x03, 0x21, 4, 2}}}},
        {"WriteNodeObject", [&](TSprintM &l) { return WriteNodeObject(l, 5, 0x2103, 4, 2, g_src); }, 1, {{0, {0x05, 0x03, 0x21, 4, 2}}}},
        {"ReadEventRecords", [&](TSprintM &l) { return ReadEventRecords(l, EventRecordsBuffer(g_records.data(), EventRecordsBuffer::extent)); }, 1850,
         {{0, {0x7F, 6, 0, 0, 0xC0}}, {-1, {0x7F, 6, 0x39, 0x07, 0xC0}}}, true},
        {"ReadFaultRecords", [&](TSprintM &l) { return ReadFaultRecords(l, FaultRecordsBuffer(g_records.data(), FaultRecordsBuffer::extent)); }, 500,
         {{0, {0x7F, 9, 0, 0, 0xC0}}, {-1, {0x7F, 9, 0xF3, 0x01, 0xC0}}}, true},
        {"ReadClock", [&](TSprintM &l) { return ReadClock(l, g_data); }, 1, {{0, {0xFF, 0, 0, 5, 0xE0}}}},
        {"WriteClock", [&](TSprintM &l) { return WriteClock(l, g_src); }, 1, {{0, {0x7F, 8, 0, 0, 0xE0}}}},
        {"ReadEventLogHeader", [&](TSprintM &l) { return ReadEventLogHeader(l, g_data); }, 1, {{0, {0xFF, 0, 0, 6, 0xE0}}}},
        {"ReadEventLogCounters", [&](TSprintM &l) { return ReadEventLogCounters(l, g_data); }, 1, {{0, {0xFF, 0, 0, 7, 0xE0}}}},
        {"ReadFaultLogHeader", [&](TSprintM &l) { return ReadFaultLogHeader(l, g_data); }, 1, {{0, {0xFF, 0, 0, 8, 0xE0}}}},
        {"ReadFaultLogCounters", [&](TSprintM &l) { return ReadFaultLogCounters(l, g_data); }, 1, {{0, {0xFF, 0, 0, 9, 0xE0}}}},
        {"ReadFrontPanel", [&](TSprintM &l) { return ReadFrontPanel(l, g_data); }, 1, {{0, {0xFF, 0, 0, 10, 0xE0}}}},
        {"IdentifyDevice", [&](TSprintM &l) { uint8_t f = 9; return IdentifyDevice(l, f); }, 1, {{0, {0xFF, 0, 0, 11, 0xE0}}}},
        {"ResetDevice", [&](TSprintM &l) { return ResetDevice(l); }, 1, {{0, {0x7F, 5, 0, 0, 0xE0}}}, true},
    };
}

} // namespace

// Each case runs over both link types with a new Fixture, so the counts of frames, opens and
// closes belong to one request alone. The frame inside the RS-485 envelope has to pass the same
// checks as the bare USB frame.
TEST(LinkFrames, EveryRequestKindOverUsbAndRs485)
{
    for (int type : {0, 1}) {
        for (const FrameCase &c : frameCases()) {
            SCOPED_TRACE(std::string(c.name) + (type ? " rs485" : " usb"));
            Fixture f;
            f.link.linkType = type;
            f.link.modbusAddress = 5;
            f.link.baudIndex = 3;
            f.device.rs485 = type == 1;
            ASSERT_EQ(c.call(f.link), 1);
            const QList<QByteArray> frames = f.frames();
            // Asserted before the indexing below, which would otherwise run past the list.
            ASSERT_EQ(frames.size(), c.frames);
            for (const auto &[at, head] : c.heads) {
                const QByteArray &fr = frames[at < 0 ? frames.size() + at : at];
                for (int i = 0; i < 5; ++i) {
                    if (head[i] >= 0) {
                        EXPECT_EQ(u8(fr, i), head[i]) << "frame " << at << " byte " << i;
                    }
                }
            }
            for (const QByteArray &fr : frames) {
                ASSERT_EQ(fr.size(), kFrameSize);
                // Requests carry C's low byte first.
                const uint16_t c16 = crcModbus(reinterpret_cast<const uint8_t *>(fr.constData()), 37);
                EXPECT_EQ(u8(fr, 37), c16 & 0xFF);
                EXPECT_EQ(u8(fr, 38), c16 >> 8);
                if (c.zeroData) {
                    EXPECT_EQ(fr.mid(5, 32), QByteArray(32, 0));
                }
            }
            // The envelope is address, function code, the 39-byte frame and a checksum over those
            // 41 bytes, 43 in all; this checksum also goes low byte first.
            if (type == 1)
                for (const QByteArray &w : f.line->writes) {
                    ASSERT_EQ(w.size(), kEnvelopeSize);
                    EXPECT_EQ(u8(w, 0), 5);
                    EXPECT_EQ(u8(w, 1), 0x41);
                    const uint16_t c16 = crcModbus(reinterpret_cast<const uint8_t *>(w.constData()), 41);
                    EXPECT_EQ(u8(w, 41), c16 & 0xFF);
                    EXPECT_EQ(u8(w, 42), c16 >> 8);
                }
            EXPECT_EQ(f.link.busy, 0);
            // One open serves the whole request, even a read of 4096 blocks, and the port is given
            // back at the end.
            EXPECT_EQ(f.line->opens, 1);
            EXPECT_EQ(f.line->closes, 1);
            EXPECT_FALSE(f.link.portHandle);
        }
    }
}

TEST(LinkFrames, DataSentAndReceived)
{
    Fixture f;
    // Writes carry the source (blocks: the image at the block's offset).
    std::vector<uint8_t> image(kConfigImageSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 7 + 1);
    f.link.transferBuffer = image.data();
    f.link.transferLength = image.size();
    ASSERT_EQ(WriteConfigMemory(f.link, 64), 1);
    // Frame 0 is the start command, so frame 3 is block 2 at offset 64.
    EXPECT_EQ(f.frames()[3].mid(5, 32), QByteArray(reinterpret_cast<char *>(image.data() + 64), 32));
    ASSERT_EQ(WriteUnitSetting(f.link, 3, g_src), 1);
    EXPECT_EQ(f.frames().last().mid(5, 32), QByteArray(reinterpret_cast<const char *>(g_src), 32));

    // Reads land where they belong: block i at 32 i, records at 13 i, status pieces at 32 k.
    std::vector<uint8_t> read(kConfigImageSize);
    f.link.transferBuffer = read.data();
    ASSERT_EQ(ReadConfigMemory(f.link), 1);
    // Block 5 starts at 160 = 0xA0, which is request byte 1, so its data runs from 160 to 191.
    EXPECT_EQ(read[32 * 5], 32 * 5 & 0xFF);     // the device's data byte 0 = request byte 1
    EXPECT_EQ(read[32 * 5 + 31], (32 * 5 + 31) & 0xFF);
    std::vector<uint8_t> rec(kEventRecords * kEventRecordSize, 0xEE);
    ASSERT_EQ(ReadEventRecords(f.link, EventRecordsBuffer(rec.data(), rec.size())), 1);
    // Each record request has 6 in byte 1, so a record reads 6 to 18, and record 2 starts at 26.
    EXPECT_EQ(rec[13 * 2], 6);
    EXPECT_EQ(rec[13 * 2 + 12], 6 + 12);
    uint8_t table[127];
    std::memset(table, 0xEE, sizeof table);
    // The last piece asks for 31 bytes from 96, so entry 126 is 96 + 30. The device still sends
    // 32, and the last one has no place in the table.
    ASSERT_EQ(ReadStatusTable(f.link, 0, table, 127), 1);
    EXPECT_EQ(table[96], 96);
    EXPECT_EQ(table[126], 96 + 30);
    uint8_t flag = 0;
    ASSERT_EQ(IdentifyDevice(f.link, flag), 1);
    EXPECT_EQ(flag, 0); // data byte 0 = request byte 1 = 0
}

// The key takes part in the checksum as four bytes, low byte first, placed before the frame; it is
// not sent itself.
TEST(LinkFrames, KeyedChecksums)
{
    uint8_t frame[kFrameSize] = {0xFF, 0, 0, 5, 0xE0};
    const uint16_t plain = FrameChecksum(frame, false, 0);
    // An empty password still keys the checksum with four zero bytes.
    const uint8_t zeros[4] = {};
    // CRC-16/MODBUS starts from 0xFFFF, so even zero bytes change its state.
    EXPECT_NE(FrameChecksum(frame, true, 0), plain);
    EXPECT_EQ(FrameChecksum(frame, true, 0), Crc16Continue(Crc16(zeros, 4), frame, 37));
    const uint8_t key1234[4] = {0xD2, 0x04, 0, 0};
    EXPECT_EQ(FrameChecksum(frame, true, 1234), Crc16Continue(Crc16(key1234, 4), frame, 37));

    // The identify request is the same frame with and without a password.
    QList<QByteArray> sent;
    for (int required : {0, 1}) {
        Fixture f;
        f.link.passwordRequired = uint8_t(required);
        f.link.passwordKey = 1234;
        f.device.keyed = required;
        f.device.key = 1234;
        uint8_t flag;
        ASSERT_EQ(IdentifyDevice(f.link, flag), 1);
        sent << f.frames().first();
        // Any other request is keyed.
        ASSERT_EQ(ReadClock(f.link, g_data), 1);
        const QByteArray clock = f.frames().last();
        // Recomputed from the sent bytes with the pass's own setting, so the first pass expects a
        // plain checksum and the second a keyed one.
        const uint16_t r = FrameChecksum(FrameBytes(reinterpret_cast<const uint8_t *>(clock.constData()), kFrameSize), required, 1234);
        EXPECT_EQ(loadCrcFrameOrder(reinterpret_cast<const uint8_t *>(clock.constData()) + 37), r);
    }
    // The second pass has a password set, yet its identify frame carries the plain checksum.
    EXPECT_EQ(sent[0], sent[1]);
}

// Starts from one reply that passes and then breaks one thing at a time. Where a covered byte
// changes, the checksums over it are stored again, so that the result comes from the property
// under test and not from a stale checksum.
TEST(LinkFrames, Rs485ReplyCheck)
{
    uint8_t inner[kFrameSize] = {0xFF, 0, 0, 5, 0, 42};
    const uint16_t r = FrameChecksum(inner, true, 77);
    storeCrcImageOrder(inner + 37, r);
    uint8_t env[kEnvelopeSize];
    WrapRs485(env, 9, inner);
    uint8_t out[kFrameSize] = {};
    EXPECT_TRUE(CheckRs485Reply(env, true, 77, out));
    EXPECT_EQ(out[5], 42);
    EXPECT_FALSE(CheckRs485Reply(env, true, 78, out));   // wrong key
    EXPECT_FALSE(CheckRs485Reply(env, false, 0, out));   // not keyed
    EXPECT_FALSE(CheckRs485Reply(std::span(env, kEnvelopeSize - 1), true, 77, out)); // short
    // The address and function code are not compared with the request's.
    uint8_t other[kEnvelopeSize];
    std::memcpy(other, env, sizeof other);
    other[0] = 200;
    other[1] = 0x42;
    storeCrcFrameOrder(other + 41, Crc16(other, 41));
    EXPECT_TRUE(CheckRs485Reply(other, true, 77, out));
    // A bad envelope checksum.
    other[42] ^= 1;
    EXPECT_FALSE(CheckRs485Reply(other, true, 77, out));
    // The inner checksum stored low byte first, as requests are, fails unless both bytes agree.
    for (uint8_t data = 0; data < 64; ++data) {
        uint8_t f2[kFrameSize] = {0xFF, 0, 0, 5, 0, data};
        const uint16_t rr = FrameChecksum(f2, false, 0);
        // Swapped bytes go unnoticed only when they are equal, for example 0x3C3C; the 64 data
        // values vary the checksum so that the rule is tried on many of them.
        storeCrcFrameOrder(f2 + 37, rr);
        WrapRs485(env, 1, f2);
        EXPECT_EQ(CheckRs485Reply(env, false, 0, out), (rr >> 8) == (rr & 0xFF));
    }
    // A refusal fails the exchange.
    inner[4] = kRefused;
    storeCrcImageOrder(inner + 37, FrameChecksum(inner, true, 77));
    // Both checksums match here, so only byte 4 can be the cause of the failure.
    WrapRs485(env, 9, inner);
    EXPECT_FALSE(CheckRs485Reply(env, true, 77, out));
}

// Frames worked out by hand from the checksum's definition (CRC-16/MODBUS, low byte first in a
// request, high byte first in a reply), not from the link's own checksum code.
TEST(LinkFrames, KnownAnswerFrames)
{
    // WriteClock with data bytes 0x10..0x2F, to the device at Modbus address 5; key 1234.
    struct Case {
        const char *name;
        int32_t linkType;
        bool keyed;
        // The whole write as lower-case hex. The key changes the frame's own checksum, 8a4b to
        // b4c6, and with it the envelope's, which covers those bytes.
        const char *sent;
    } cases[] = {
        {"USB", kLinkUsb, false,
         "7f080000e0101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f8a4b"},
        {"USB keyed", kLinkUsb, true,
         "7f080000e0101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2fb4c6"},
        {"RS-485", kLinkRs485, false,
         "05417f080000e0101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2f8a4bbb3f"},
        {"RS-485 keyed", kLinkRs485, true,
         "05417f080000e0101112131415161718191a1b1c1d1e1f202122232425262728292a2b2c2d2e2fb4c66b3a"},
    };
    uint8_t clock[kFrameDataSize];
    for (int i = 0; i < kFrameDataSize; ++i)
        clock[i] = uint8_t(0x10 + i);
    for (const Case &c : cases) {
        Fixture f;
        f.link.linkType = c.linkType;
        f.link.modbusAddress = 5;
        f.link.passwordRequired = c.keyed ? 1 : 0;
        f.link.passwordKey = 1234;
        f.device.rs485 = c.linkType == kLinkRs485;
        f.device.keyed = c.keyed;
        f.device.key = 1234;
        ASSERT_EQ(WriteClock(f.link, clock), 1) << c.name;
        ASSERT_EQ(f.line->writes.size(), 1) << c.name;
        EXPECT_EQ(f.line->writes[0].toHex().toStdString(), c.sent) << c.name;
    }

    // Replies as the device sends them over RS-485 (address 5, data all zero), with and without the key.
    struct Reply {
        const char *name;
        bool keyed;
        const char *envelope;
    } replies[] = {
        {"plain", false, "05417f080000000000000000000000000000000000000000000000000000000000000000000000ebbb8703"},
        {"keyed", true, "05417f08000000000000000000000000000000000000000000000000000000000000000000000066856383"},
    };
    for (const Reply &r : replies) {
        const QByteArray env = QByteArray::fromHex(r.envelope);
        ASSERT_EQ(env.size(), kEnvelopeSize);
        const auto *bytes = reinterpret_cast<const uint8_t *>(env.constData());
        uint8_t out[kFrameSize] = {};
        EXPECT_TRUE(CheckRs485Reply(std::span(bytes, size_t(env.size())), r.keyed, 1234, out)) << r.name;
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), kFrameSize), env.mid(2, kFrameSize)) << r.name;
        // The same bytes under the opposite key setting must fail: a plain reply when a key is
        // required, and a keyed one when it is not.
        EXPECT_FALSE(CheckRs485Reply(std::span(bytes, size_t(env.size())), !r.keyed, 1234, out)) << r.name;
    }
}

// The result 2 alone does not tell where a request stopped, so the blocks also look at the
// recorded path, opens or writes. Where a port may have been opened first, opens must equal
// closes, and a link that was idle before must not be left busy.
TEST(LinkState, RequestsThatNeverReachThePort)
{
    // Not connected: 2 without touching port or busy.
    {
        Fixture f;
        f.link.connected = 0;
        for (const FrameCase &c : frameCases()) {
            EXPECT_EQ(c.call(f.link), 2) << c.name;
            EXPECT_EQ(f.line->opens, 0);
            EXPECT_EQ(f.link.busy, 0);
        }
    }
    // Node 0 fails at once, connected or not.
    for (int connected : {0, 1}) {
        Fixture f;
        f.link.connected = uint8_t(connected);
        EXPECT_EQ(ReadNodeObject(f.link, 0, 1, 0, 1, g_data), 2);
        EXPECT_EQ(WriteNodeObject(f.link, 0, 1, 0, 1, g_src), 2);
        // openedPath is set even by an open that fails, so an empty one means that no open was
        // tried.
        EXPECT_TRUE(f.line->openedPath.isEmpty());
    }
    // A port name without ")" names no port; a stray link type opens nothing usable.
    {
        Fixture f;
        f.link.portName = QStringLiteral("(ttyS0 no bracket");
        EXPECT_EQ(ReadClock(f.link, g_data), 2);
        EXPECT_EQ(f.link.busy, 0);
        EXPECT_TRUE(f.line->openedPath.isEmpty());
        f.link.portName = QStringLiteral("(ttyS0)x");
        for (int type : {-1, 2}) {
            f.link.linkType = type;
            EXPECT_EQ(ReadClock(f.link, g_data), 2);
            EXPECT_EQ(f.link.busy, 0);
            EXPECT_EQ(f.line->opens, f.line->closes);
        }
        // RS-485 indexes outside the tables.
        f.link.linkType = kLinkRs485;
        // Each row has one index out of range: baud above and below, then parity, then stop bits.
        for (auto [baud, parity, stop] : {std::tuple{6, 0, 0}, {-1, 0, 0}, {0, 3, 0}, {0, 0, 2}}) {
            f.link.baudIndex = baud;
            f.link.parityIndex = parity;
            f.link.stopBitsIndex = stop;
            EXPECT_EQ(ReadClock(f.link, g_data), 2);
            EXPECT_EQ(f.link.busy, 0);
        }
        EXPECT_TRUE(f.line->writes.isEmpty());
    }
    // A port that does not open, or does not purge.
    {
        Fixture f;
        f.line->failOpen = true;
        EXPECT_EQ(ReadClock(f.link, g_data), 2);
        EXPECT_EQ(f.link.busy, 0);
        f.line->failOpen = false;
        f.line->failPurge = true;
        EXPECT_EQ(ReadClock(f.link, g_data), 2);
        EXPECT_EQ(f.link.busy, 0);
        // The failed open adds to neither count; the failed purge comes after an open, which has
        // to be undone.
        EXPECT_EQ(f.line->opens, f.line->closes);
        EXPECT_TRUE(f.line->writes.isEmpty());
    }
    // A request found busy (one that is suspended beneath it) leaves the link alone.
    {
        Fixture f;
        f.link.busy = 1;
        EXPECT_EQ(ReadClock(f.link, g_data), 2);
        // Still 1: clearing it here would release the link while the outer request is using it.
        EXPECT_EQ(f.link.busy, 1);
        EXPECT_EQ(f.line->opens, 0);
    }
    // Transfers whose buffer cannot hold the image.
    {
        Fixture f;
        std::vector<uint8_t> small(kConfigImageSize - 1);
        f.link.transferBuffer = small.data();
        f.link.transferLength = small.size();
        EXPECT_EQ(ReadConfigMemory(f.link), 2);
        EXPECT_EQ(ReadLogicMemory(f.link), 2);
        f.link.transferLength = 64;
        // A write sends 64 / 32 + 1 = 3 blocks, although 64 bytes would fill just two.
        EXPECT_EQ(WriteConfigMemory(f.link, 64), 2); // needs 96 bytes
        EXPECT_EQ(WriteLogicMemory(f.link, 64), 2);
        EXPECT_TRUE(f.line->writes.isEmpty());
        EXPECT_EQ(f.link.busy, 0);
    }
}

TEST(LinkState, PortSettingsForUsbAndRs485)
{
    Fixture f;
    ASSERT_EQ(ReadClock(f.link, g_data), 1);
    EXPECT_EQ(f.line->openedPath, QStringLiteral("/dev/ttyFAKE"));
    // The fake reports 9600 baud, 7 data bits, odd parity and 2 stop bits as the current settings,
    // so all of these must have been replaced.
    EXPECT_EQ(f.line->applied.baudRate, 115200);
    EXPECT_EQ(f.line->applied.parity, SerialParity::None);
    EXPECT_EQ(f.line->applied.stopBits, 1);
    EXPECT_EQ(f.line->applied.dataBits, 8);
    EXPECT_TRUE(f.line->applied.parityCheck);
    EXPECT_EQ(f.line->timeouts.readIntervalMs, 90);
    EXPECT_EQ(f.line->timeouts.readConstantMs, 500);

    f.link.linkType = kLinkRs485;
    f.link.baudIndex = 0;
    f.link.parityIndex = 2;
    f.link.stopBitsIndex = 1;
    // A name that is already a path is used as it is; a bare one gets /dev/ in front.
    f.link.portName = QStringLiteral("(/tmp/some/pty)Simulated");
    f.device.rs485 = true;
    ASSERT_EQ(ReadClock(f.link, g_data), 1);
    EXPECT_EQ(f.line->openedPath, QStringLiteral("/tmp/some/pty"));
    EXPECT_EQ(f.line->applied.baudRate, 4800);
    EXPECT_EQ(f.line->applied.parity, SerialParity::Odd);
    EXPECT_EQ(f.line->applied.stopBits, 2);
    EXPECT_EQ(f.line->timeouts.readMultiplierMs, 500);
    EXPECT_EQ(f.line->timeouts.writeConstantMs, 1000);
    EXPECT_EQ(LinkBaudRate(3), 38400);
    EXPECT_EQ(LinkTimeouts(3).readIntervalMs, 2);
}

// The link types treat a bad exchange differently. Over RS-485 a silent exchange is tried once
// more, and a refusal does not get through the reply check; over USB a request is sent once and
// decides itself what a refusal means.
TEST(LinkState, RetryRefusalAndSilence)
{
    // RS-485: one bad reply is answered by a second send of the same frame.
    {
        Fixture f;
        f.link.linkType = kLinkRs485;
        f.device.rs485 = true;
        f.device.silentAt = {0};
        ASSERT_EQ(ReadFrontPanel(f.link, g_data), 1);
        ASSERT_EQ(f.line->writes.size(), 2);
        EXPECT_EQ(f.line->writes[0], f.line->writes[1]);
        // Both tries fail: 2.
        f.device.count = 0;
        f.device.silentAt = {0, 1};
        f.line->writes.clear();
        EXPECT_EQ(ReadFrontPanel(f.link, g_data), 2);
        EXPECT_EQ(f.line->writes.size(), 2);
        // A refusal is a failed exchange there, for every request.
        f.device.silentAt = {};
        f.device.refuseFrom = 0;
        uint8_t flag;
        EXPECT_EQ(IdentifyDevice(f.link, flag), 2);
        EXPECT_EQ(ResetDevice(f.link), 2);
        EXPECT_EQ(f.link.busy, 0);
    }
    // USB: no retry; a refusal is an answer, and only some requests accept it.
    {
        Fixture f;
        f.device.silentAt = {0};
        EXPECT_EQ(ReadFrontPanel(f.link, g_data), 2);
        EXPECT_EQ(f.line->writes.size(), 1);
        f.device.refuseFrom = 0;
        // Over USB the refusal arrives as a reply: reading the panel or writing an object fails,
        // while identify, reset and an object read count it as success.
        EXPECT_EQ(ReadFrontPanel(f.link, g_data), 2);
        uint8_t flag = 0;
        EXPECT_EQ(IdentifyDevice(f.link, flag), 1);
        EXPECT_EQ(ResetDevice(f.link), 1);
        uint8_t obj[32] = {};
        EXPECT_EQ(ReadNodeObject(f.link, 3, 0x1000, 1, 4, obj), 1);
        EXPECT_EQ(obj[0], 0); // the reply's data is taken as it is
        EXPECT_EQ(WriteNodeObject(f.link, 3, 0x1000, 1, 4, g_src), 2);
        EXPECT_EQ(f.link.busy, 0);
        EXPECT_EQ(f.line->opens, f.line->closes);
    }
}

// One Fixture is used throughout, so what a part sets in the device lasts until it is changed:
// count, silentAt and refuseFrom are put back before the parts that rely on them.
TEST(LinkTransfers, StopAtFirstFailureAndLimits)
{
    Fixture f;
    RecordingProgress progress;
    f.link.progress = &progress;
    std::vector<uint8_t> image(kLogicImageSize, 0xAB);
    f.link.transferBuffer = image.data();
    f.link.transferLength = image.size();

    ASSERT_EQ(ReadConfigMemory(f.link), 1);
    // The range ends at the index of the last block, so 1024 blocks give 1023, and the position
    // returns to 0 after the end.
    EXPECT_EQ(progress.maxima.last(), 1023);
    EXPECT_EQ(progress.steps, 1024);
    EXPECT_EQ(progress.position, 0);

    // A failure at block 10 stops the read there; blocks before it stay copied.
    f.line->writes.clear();
    // Numbering restarts, so request 10 is block 10: a read sends no start command.
    f.device.count = 0;
    f.device.silentAt = {10};
    // The earlier read has filled the start of the buffer, so the marker is written again to show
    // which blocks get stored.
    std::fill(image.begin(), image.end(), 0xAB);
    EXPECT_EQ(ReadLogicMemory(f.link), 2);
    EXPECT_EQ(f.line->writes.size(), 11);
    EXPECT_EQ(image[9 * 32], (9 * 32) & 0xFF);
    EXPECT_EQ(image[10 * 32], 0xAB);
    EXPECT_EQ(progress.position, 0);
    EXPECT_EQ(f.link.busy, 0);

    // A refusal of the start command ends a write before any block.
    f.device.silentAt = {};
    f.device.count = 0;
    f.device.refuseFrom = 0;
    f.line->writes.clear();
    EXPECT_EQ(WriteConfigMemory(f.link, 64), 2);
    EXPECT_EQ(f.line->writes.size(), 1);
    // A refusal in the middle of a write.
    f.device.count = 0;
    // Request 0 is the start command and request 1 the first block, so the refusal meets the
    // second block and nothing follows it.
    f.device.refuseFrom = 2;
    f.line->writes.clear();
    EXPECT_EQ(WriteLogicMemory(f.link, 320), 2);
    EXPECT_EQ(f.line->writes.size(), 3);
    f.device.refuseFrom = -1;

    // Too long: the start command goes out, then the request fails.
    for (uint32_t len : {131072u, 4095u * 32u, 0x200000u, 0xFFFFFFFFu}) {
        // Even 4095 x 32 is refused, because length / 32 + 1 makes 4096 blocks, one more than the
        // longest write below.
        f.line->writes.clear();
        EXPECT_EQ(WriteLogicMemory(f.link, len), 2) << len;
        ASSERT_EQ(f.line->writes.size(), 1);
        EXPECT_EQ(u8(f.line->writes[0], 1), 2);
    }
    // 32736 / 32 + 1 = 1024 blocks is already refused; 65535 is the largest length the type can
    // hold.
    for (uint16_t len : {uint16_t(32736), uint16_t(65535)}) {
        f.line->writes.clear();
        EXPECT_EQ(WriteConfigMemory(f.link, len), 2);
        EXPECT_EQ(f.line->writes.size(), 1);
    }
    // The longest logic write that fits: 4095 blocks and the end command.
    f.line->writes.clear();
    EXPECT_EQ(WriteLogicMemory(f.link, 4094 * 32), 1);
    EXPECT_EQ(f.line->writes.size(), 1 + 4095 + 1);
    EXPECT_EQ(progress.maxima.last(), 4094);

    // Status table and record progress.
    uint8_t table[127];
    EXPECT_EQ(ReadStatusTable(f.link, 1, table, 127), 1);
    // Here the range is the number of pieces, 4 for 127 bytes, and not the last index as for
    // blocks; records are counted the same way.
    EXPECT_EQ(progress.maxima.last(), 4);
    std::vector<uint8_t> rec(kFaultRecords * kFaultRecordSize);
    progress.steps = 0;
    EXPECT_EQ(ReadFaultRecords(f.link, FaultRecordsBuffer(rec.data(), rec.size())), 1);
    EXPECT_EQ(progress.maxima.last(), 500);
    EXPECT_EQ(progress.steps, 500);
    EXPECT_EQ(f.link.busy, 0);
}

// A port name has the form "(device)description". The path comes from the text between the
// brackets, and a name without a closing bracket or with nothing between them gives an empty path.
TEST(LinkPorts, DevicePathAndExtraPorts)
{
    EXPECT_EQ(PortDevicePath(QStringLiteral("(ttyUSB0)CP2102 USB to UART")), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(PortDevicePath(QStringLiteral("(/dev/pts/7)Simulated (pty)")), QStringLiteral("/dev/pts/7"));
    EXPECT_EQ(PortDevicePath(QStringLiteral("(ttyS0")), QString());
    EXPECT_EQ(PortDevicePath(QStringLiteral("()x")), QString());
    EXPECT_EQ(PortDevicePath(QString()), QString());

    // Entries are split at semicolons and each at its equals sign. The empty second entry is
    // dropped, a missing description stays empty, and blanks around the path are removed.
    const auto extra = ParseExtraPorts(QStringLiteral("/dev/pts/3=Simulated unit;;/dev/pts/4; /tmp/x = Other"));
    ASSERT_EQ(extra.size(), 3);
    EXPECT_EQ(extra[0].portName, QStringLiteral("/dev/pts/3"));
    EXPECT_EQ(extra[0].description, QStringLiteral("Simulated unit"));
    EXPECT_EQ(extra[1].description, QString());
    EXPECT_EQ(extra[2].portName, QStringLiteral("/tmp/x"));

    qputenv("TARMIN_EXTRA_PORTS", "/dev/pts/99=Sim A;/dev/pts/98=Sim B");
    // Extra ports come after those the machine really has, whose number is unknown, so the checks
    // count from the end of the list.
    const auto all = EnumerateSerialPorts();
    // Removed before the assertions, because a failed ASSERT_GE leaves the test and the variable
    // would stay set for later ones.
    qunsetenv("TARMIN_EXTRA_PORTS");
    ASSERT_GE(all.size(), 2);
    EXPECT_EQ(all[all.size() - 2].portName, QStringLiteral("/dev/pts/99"));
    EXPECT_EQ(all.last().description, QStringLiteral("Sim B"));
}
