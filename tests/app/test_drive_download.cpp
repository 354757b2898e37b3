// Writing a logic transfer block into a block through the simulated control unit.
#include "app/core/logicdownload.h"
#include "link/requests.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/fakes.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::sim;

namespace {

// Both values start at -1, so a gauge the transfer never touched can be told from one set to zero.
struct Gauge : LinkProgress {
    int maximum = -1, position = -1;
    void setMaximum(int m) override { maximum = m; }
    void setPosition(int p) override { position = p; }
    void step() override { ++position; }
};

// The server holds a reference to the device, so the device must stay declared before it: members
// are built in this order and destroyed in reverse.
struct Bench {
    Device device;
    PtyServer server{device};
    TSprintM link;
    test::RecordingMessages messages;
    Gauge written, read;
    // Four plus 28 bytes fill one 32-byte settings record. The first byte is the speed, 1 here;
    // the rest is a non-zero pattern, so a rewrite that loses or clears the other bytes shows up.
    QByteArray setting29 = QByteArray("\x01\xAB\xCD\xEF", 4) + QByteArray(28, '\x5A');

    Bench()
    {
        QString error;
        // Checked with EXPECT because a gtest ASSERT returns from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(server.start(&error)) << error.toStdString();
        link.portName = server.portName();
        // A short reply wait keeps the tests with unanswered requests quick.
        link.timing.replyWaitMs = 150;
        link.connected = 1;
        QByteArray settings(kSettings * 32, 0);
        settings.replace(kCanSpeedSetting * 32, 32, setting29);
        EXPECT_TRUE(device.setMemory(Memory::Settings, settings));
    }
    DownloadResult run(const sUnitZDZ &unit, int speed) { return downloadLogic(link, unit, speed, &written, &read); }
    void fault(const QString &text)
    {
        QString error;
        const auto f = Fault::parse(text, &error);
        // ASSERT leaves only this helper, which must therefore return void; the calling test
        // carries on without the fault.
        ASSERT_TRUE(f) << error.toStdString();
        device.addFault(*f);
    }
    // Reads the simulated memory directly, so the check adds no request to the transcript and does
    // not depend on the link.
    QByteArray currentSetting() const { return device.memory(Memory::Settings).mid(kCanSpeedSetting * 32, 32); }
    // Keeps the order of the transcript and any repeats, so comparing with a list checks order and
    // count at once.
    QList<uint16_t> indices(RequestKind kind) const
    {
        QList<uint16_t> out;
        for (const Request &r : device.transcript(kind))
            out << r.index;
        return out;
    }
};

// Multiplying by the odd number 7 gives 256 different byte values before any repeats, so swapped
// or doubled pieces cannot compare equal.
sUnitZDZ unitWith(int bytes, uint8_t address = 37)
{
    sUnitZDZ u;
    u.unitName = QStringLiteral("Блок");
    u.unitAddress = address;
    for (int i = 0; i < bytes; ++i)
        u.unitData[size_t(i)] = uint8_t(i * 7 + 1);
    u.unitLength = uint16_t(bytes);
    return u;
}

QList<uint16_t> objects(int from, int count)
{
    QList<uint16_t> l;
    for (int i = 0; i < count; ++i)
        l << uint16_t(from + i);
    return l;
}

} // namespace

TEST(DriveDownload, PiecesAreWrittenReadBackAndTheSpeedRestored)
{
    struct Case {
        int bytes;
        int pieces;
    };
    // A piece is 16 bytes and the count rounds up: 10 bytes take 1 piece, 32 take exactly 2 with
    // no empty one after them, and 256 take 16.
    for (const Case c : {Case{10, 1}, Case{32, 2}, Case{256, 16}}) {
        SCOPED_TRACE(c.bytes);
        Bench b;
        const sUnitZDZ unit = unitWith(c.bytes);
        ASSERT_EQ(b.run(unit, 0), DownloadResult::Written);
        EXPECT_EQ(b.messages.texts(), QStringList{"Данные записаны"});
        EXPECT_EQ(b.messages.shown[0].caption, QStringLiteral("Конфигуратор TARMIN"));
        EXPECT_EQ(b.messages.shown[0].icon, MsgIcon::Information);

        EXPECT_EQ(b.indices(RequestKind::WriteNodeObject), objects(kFirstLogicObject, c.pieces));
        EXPECT_EQ(b.indices(RequestKind::ReadNodeObject), objects(kFirstLogicObject, c.pieces));
        for (const Request &r : b.device.transcript(RequestKind::WriteNodeObject)) {
            EXPECT_EQ(r.node, 37);
            EXPECT_EQ(r.subindex, kLogicObjectSubindex);
            EXPECT_EQ(r.length, 16);
        }
        for (int i = 0; i < c.pieces; ++i) {
            // A short last piece carries the data area's bytes after the block's data (zeros).
            const QByteArray expected(reinterpret_cast<const char *>(unit.unitData.data()) + 16 * i, 16);
            EXPECT_EQ(b.device.nodeObject(37, uint16_t(kFirstLogicObject + i), 15).left(16), expected) << i;
        }
        // The speed was switched from 1 to 0 for the transfer and put back, with the rest of
        // the setting as it was.
        const QList<Request> settingWrites = b.device.transcript(RequestKind::WriteSetting);
        // Must be fatal, since the lines below index the list.
        ASSERT_EQ(settingWrites.size(), 2);
        EXPECT_EQ(uint8_t(settingWrites[0].data[0]), 0);
        EXPECT_EQ(settingWrites[0].data.mid(1), b.setting29.mid(1));
        // The speed has to be switched before the first piece goes out; the sequence numbers give
        // the order across request kinds.
        EXPECT_LT(settingWrites[0].sequence, b.device.transcript(RequestKind::WriteNodeObject).first().sequence);
        EXPECT_EQ(b.currentSetting(), b.setting29);
        EXPECT_EQ(b.written.maximum, c.pieces);
        EXPECT_EQ(b.written.position, c.pieces);
        EXPECT_EQ(b.read.position, c.pieces);
    }
}

// The device already has speed 1, so no switch comes before the transfer, but the closing restore
// is still sent.
TEST(DriveDownload, SameSpeedIsWrittenOnlyOnceAtTheEnd)
{
    Bench b;
    ASSERT_EQ(b.run(unitWith(4), 1), DownloadResult::Written);
    const QList<Request> writes = b.device.transcript(RequestKind::WriteSetting);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_GT(writes[0].sequence, b.device.transcript(RequestKind::ReadNodeObject).last().sequence);
    EXPECT_EQ(b.currentSetting(), b.setting29);
}

TEST(DriveDownload, FailuresStopTheTransferAndRestoreTheSpeed)
{
    struct Case {
        const char *fault;
        DownloadResult result;
        const char *message;
        int writes, reads; // node object requests that reached the device
    };
    // Node 37 is 0x25, and a read carries it with the top bit set, 0xA5; the object index follows
    // low byte first. The 40 bytes make 3 pieces in objects 0x5002 to 0x5004, so 0350 is the
    // second piece and 0450 the third. A refused read-back lets the reading go on to the third
    // piece, while a silent write ends the transfer before any read.
    const Case cases[] = {
        // The second piece's read-back is refused: its data reads as zeros.
        {"refuse@=A50350", DownloadResult::Mismatch, "Данные записаны с ошибкой. Повторите запись", 3, 3},
        {"silence@=250350", DownloadResult::WriteFailed, "Ошибка при записи", 2, 0},
        {"silence@=A50450", DownloadResult::ReadFailed, "Ошибка при чтении", 3, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fault);
        Bench b;
        b.fault(QString::fromLatin1(c.fault));
        EXPECT_EQ(b.run(unitWith(40), 0), c.result);
        EXPECT_EQ(b.messages.texts(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(b.messages.shown[0].icon, MsgIcon::Error);
        // The count may exceed the table by one write, so the test does not pin down whether an
        // unanswered request is sent once more.
        EXPECT_GE(b.device.transcript(RequestKind::WriteNodeObject).size(), c.writes);
        EXPECT_LE(b.device.transcript(RequestKind::WriteNodeObject).size(), c.writes + 1);
        EXPECT_GE(b.device.transcript(RequestKind::ReadNodeObject).size(), c.reads);
        // Holds for each case: the original setting is back however the transfer ended.
        EXPECT_EQ(b.currentSetting(), b.setting29);
    }
}

TEST(DriveDownload, UnreadableSpeedSettingWritesNothing)
{
    Bench b;
    // 0x1D is 29, the number of the speed setting. Without its old content there is nothing to
    // restore later, so neither the setting nor the block may be written.
    b.fault("silence@=FF1D0004");
    EXPECT_EQ(b.run(unitWith(20), 0), DownloadResult::SpeedReadFailed);
    EXPECT_EQ(b.messages.texts(), QStringList{"Ошибка при чтении"});
    EXPECT_TRUE(b.device.transcript(RequestKind::WriteSetting).isEmpty());
    EXPECT_TRUE(b.device.transcript(RequestKind::WriteNodeObject).isEmpty());
    EXPECT_EQ(b.currentSetting(), b.setting29);
}

TEST(DriveDownload, AnUnrestoredSpeedIsReported)
{
    Bench b;
    // Writes of setting 29 go unanswered; with the speed equal to the device's, the only one
    // is the restore at the end.
    b.fault("silence@=7F07001DE0");
    // The result speaks for the data alone: it stays Written, and the failed restore only adds a
    // second message.
    EXPECT_EQ(b.run(unitWith(4), 1), DownloadResult::Written);
    EXPECT_EQ(b.messages.texts(), (QStringList{"Данные записаны", "Ошибка при записи"}));
}
