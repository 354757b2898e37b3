// The simulated control unit on its own: what it refuses, the faults it injects and its files.
#include "sim/device.h"

#include "common/crc16.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace tarmin;
using namespace tarmin::sim;

namespace {

// Builds a 39-byte request: head bytes from offset 0, data at 5 to 36, checksum at 37 and 38. What
// the caller leaves out stays zero, and data past 32 bytes is cut. The head is not bounds-checked,
// so keep it to the five bytes before the data.
QByteArray frame(std::initializer_list<int> head, const QByteArray &data = {}, std::optional<uint32_t> key = {})
{
    uint8_t f[39] = {};
    int i = 0;
    for (int b : head)
        f[i++] = uint8_t(b);
    std::memcpy(f + 5, data.constData(), size_t(std::min<qsizetype>(data.size(), 32)));
    uint16_t r;
    if (key) {
        // The key goes in low byte first and only its low 16 bits count: 77 becomes 4D 00 00 00.
        const uint8_t k[4] = {uint8_t(*key), uint8_t(*key >> 8), 0, 0};
        // The key is summed ahead of the 37 frame bytes but is not placed in the frame, so it
        // shows only in the checksum.
        r = Crc16Continue(Crc16(k, 4), f, 37);
    } else {
        r = Crc16(f, 37);
    }
    storeCrcFrameOrder(f + 37, r);
    return QByteArray(reinterpret_cast<char *>(f), 39);
}

// Silence gives an empty reply, which counts as not refused here; tests for silence check
// isEmpty() instead.
bool refused(const Reply &r) { return r.bytes.size() == 39 && r.bytes[4] == 1; }

} // namespace

TEST(Simulator, RefusesWhatTheDeviceWouldRefuse)
{
    Device d;
    struct Case {
        const char *what;
        QByteArray request;
        bool refuse;
    };
    // All cases run in order on one device, so no write start may be put ahead of the two "without
    // a start" cases. Addresses and record numbers are low byte first: E0 7F is 0x7FE0, whose 32
    // bytes end exactly at 0x8000, while F0 7F would run 16 bytes past it. F3 01 is record 499.
    const Case cases[] = {
        {"config read", frame({0xFF, 0xE0, 0x7F, 0, 0x20}), false},
        {"config read past the end", frame({0xFF, 0xF0, 0x7F, 0, 0x20}), true},
        {"logic read past the end", frame({0xFF, 0xF0, 0xFF, 1, 0x60}), true},
        {"config block without a start", frame({0x7F, 0, 0, 0, 0x20}), true},
        {"logic end without a start", frame({0x7F, 3, 0, 0, 0xC0}), true},
        {"unknown register table", frame({0xFF, 0, 0, 12, 0xE0}), true},
        {"unknown command", frame({0x7F, 4, 0, 0, 0xE0}), true},
        {"event record past the last", frame({0x7F, 6, 0x3A, 0x07, 0xC0}), true},
        {"fault record 499", frame({0x7F, 9, 0xF3, 0x01, 0xC0}), false},
        {"reset without data length", frame({0x7F, 5, 0, 0, 0xC0}), true},
        {"object of node 0", frame({0x80, 0, 0x20, 0, 4}), true},
        {"status piece whose length disagrees", frame({0xFF, 0, 31, 0, 0xE0}), true},
        {"bad checksum", frame({0xFF, 0, 0, 10, 0xE0}, {}, 1), true},
    };
    for (const Case &c : cases) {
        const Reply r = d.handle(c.request);
        EXPECT_EQ(refused(r), c.refuse) << c.what;
    }
    // A started write takes its blocks.
    EXPECT_FALSE(refused(d.handle(frame({0x7F, 1, 0, 0, 0xC0}))));
    // Address byte 0x20 is 32, so the block fills bytes 32 to 63 of the config store.
    EXPECT_FALSE(refused(d.handle(frame({0x7F, 0x20, 0, 0, 0x20}, QByteArray(32, 'x')))));
    EXPECT_EQ(d.memory(Memory::Config).mid(32, 32), QByteArray(32, 'x'));

    // With a password: keyed requests pass, identify is never keyed and says a password is wanted.
    d.setPassword(77);
    EXPECT_TRUE(refused(d.handle(frame({0xFF, 0, 0, 10, 0xE0}))));
    EXPECT_FALSE(refused(d.handle(frame({0xFF, 0, 0, 10, 0xE0}, {}, 77))));
    const Reply id = d.handle(frame({0xFF, 0, 0, 11, 0xE0}));
    ASSERT_FALSE(refused(id));
    EXPECT_EQ(id.bytes[5], 1);

    // RS-485: other addresses and bad envelopes are not answered.
    d.setPassword(std::nullopt);
    // The password is cleared first so that the unkeyed inner frame is acceptable and only the
    // envelope decides the outcome.
    d.setMode(LinkMode::Rs485, 9);
    // The envelope is address, 0x41, the 39-byte frame and a checksum over those 41 bytes.
    uint8_t env[43];
    const QByteArray f = frame({0xFF, 0, 0, 10, 0xE0});
    for (int addr : {9, 10}) {
        env[0] = uint8_t(addr);
        env[1] = 0x41;
        std::memcpy(env + 2, f.constData(), 39);
        storeCrcFrameOrder(env + 41, Crc16(env, 41));
        EXPECT_EQ(d.handle(QByteArray(reinterpret_cast<char *>(env), 43)).bytes.size(), addr == 9 ? 43 : 0);
    }
    // The loop ended on address 10; going back to 9 makes the checksum, not the address, the
    // reason for silence.
    env[0] = 9;
    env[41] ^= 1;
    EXPECT_TRUE(d.handle(QByteArray(reinterpret_cast<char *>(env), 43)).bytes.isEmpty());
}

TEST(Simulator, FaultTexts)
{
    auto f = Fault::parse(QStringLiteral("delay=250@3*2"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->kind, FaultKind::Delay);
    EXPECT_EQ(f->delayMs, 250);
    EXPECT_EQ(f->nth, 3);
    EXPECT_EQ(f->times, 2);
    f = Fault::parse(QStringLiteral("refuse@=7F..00..C0"));
    ASSERT_TRUE(f);
    // Each ".." stands for one whole byte and gets mask 0, so the text yields five pattern bytes.
    EXPECT_EQ(f->pattern.size(), 5);
    EXPECT_EQ(uint8_t(f->mask[1]), 0);
    f = Fault::parse(QStringLiteral("hangup@10+"));
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->onward);
    QString error;
    // In turn: no position, unknown kind, position zero, half a byte, non-hex digits, a delay that
    // is no number, and a count of zero.
    for (const char *bad : {"silence", "nope@1", "silence@0", "silence@=7", "silence@=zz", "delay=x@1", "silence@1*0"}) {
        EXPECT_FALSE(Fault::parse(QString::fromLatin1(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty());
    }

    // The Nth request counts from when the fault is added; a count limits it.
    Device d;
    // Sent before any fault exists, so the overall count runs one ahead of the faults' own count.
    d.handle(frame({0xFF, 0, 0, 10, 0xE0}));
    d.addFault(*Fault::parse(QStringLiteral("silence@2")));
    // Matches the panel request FF 00 00 0A E0, with the fourth byte left open.
    d.addFault(*Fault::parse(QStringLiteral("refuse@=FF0000..E0*1")));
    const QByteArray panel = frame({0xFF, 0, 0, 10, 0xE0});
    EXPECT_TRUE(refused(d.handle(panel)));          // request 2 overall, 1 since: the pattern
    EXPECT_TRUE(d.handle(panel).bytes.isEmpty());   // the second since added: silence
    EXPECT_FALSE(refused(d.handle(panel)));         // the pattern's one time is used up
    EXPECT_EQ(d.transcript().last().fault, QString());
    // Index 2 is the third request overall, which is the second since the fault was added.
    EXPECT_EQ(d.transcript()[2].fault, QStringLiteral("silence"));
}

TEST(Simulator, StoresFromFilesAndDumps)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file closes when the lambda returns, so its bytes are on disk before the device loads
    // it.
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    Device d;
    QString error;
    EXPECT_TRUE(d.loadMemory(Memory::Config, write("cfg.bin", QByteArray(100, 'c')), &error));
    EXPECT_EQ(d.memory(Memory::Config).size(), kConfigSize);
    // Byte 99 is the file's last and byte 100 is zero fill: a short file is padded up to the
    // store's full size.
    EXPECT_EQ(d.memory(Memory::Config).mid(99, 2), QByteArray("c\0", 2));
    // One byte over the 32-byte store is rejected, not cut.
    EXPECT_FALSE(d.loadMemory(Memory::Clock, write("clock.bin", QByteArray(33, 1)), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("at most 32")));
    EXPECT_FALSE(d.loadMemory(Memory::Logic, dir.filePath("missing.bin"), &error));

    // Each line holds node, index, subindex and hex data; numbers may be decimal or 0x, and #
    // starts a comment line.
    EXPECT_TRUE(d.loadNodeObjects(write("nodes.txt", "# objects\n5 0x2100 1 0a0b\n126 16 0 ff\n"), &error)) << error.toStdString();
    EXPECT_EQ(d.nodeObject(5, 0x2100, 1).left(3), QByteArray("\x0a\x0b\x00", 3));
    EXPECT_FALSE(d.loadNodeObjects(write("bad.txt", "5 0x2100 1\n"), &error));
    // Node 0 is rejected here just as in a request.
    EXPECT_FALSE(d.loadNodeObjects(write("bad2.txt", "0 1 1 00\n"), &error));

    ASSERT_TRUE(d.dump(dir.filePath("out"), &error)) << error.toStdString();
    QFile cfg(dir.filePath("out/config.bin"));
    ASSERT_TRUE(cfg.open(QIODevice::ReadOnly));
    EXPECT_EQ(cfg.readAll(), d.memory(Memory::Config));
    QFile nodes(dir.filePath("out/nodes.txt"));
    ASSERT_TRUE(nodes.open(QIODevice::ReadOnly));
    // A fresh device holds none of these objects, so a match shows that dumped text loads back
    // unchanged.
    Device e;
    EXPECT_TRUE(e.loadNodeObjects(nodes.fileName(), &error));
    EXPECT_EQ(e.nodeObject(126, 16, 0), d.nodeObject(126, 16, 0));
}
