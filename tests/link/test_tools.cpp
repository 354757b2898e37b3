// tarmin-sim and tarmin-link as separate programs, the way they are used by hand and in scripts.
#include "support/deviceimages.h"
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using namespace tarmin::test;

// A simulator serving a port, named in its first line of output.
struct Sim {
    RunningBuilt process{QStringLiteral("tarmin-sim")};
    QString port;

    bool start(const QStringList &args)
    {
        if (!process.start(args))
            return false;
        port = process.firstLine();
        return port.startsWith(QLatin1Char('/'));
    }
    int stop() { return process.stop().code; }
};

ProcessResult link(const QStringList &args)
{
    ProcessOptions slow;
    slow.timeoutMs = 120000;
    return runBuilt(QStringLiteral("tarmin-link"), args, slow);
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    EXPECT_TRUE(writeFileBytes(path, bytes));
    return path;
}

QByteArray randomBytes(int n)
{
    QByteArray b(n, 0);
    QRandomGenerator gen(42 + n);
    for (int i = 0; i < n; ++i)
        b[i] = char(gen.bounded(256));
    return b;
}

} // namespace

TEST(LinkTools, ReadConfigOverUsb)
{
    QTemporaryDir dir;
    const QByteArray config = sealedConfigImage(randomBytes(32768), 5000);
    const QString cfg = writeFile(dir.filePath("cfg.bin"), config);
    Sim sim;
    ASSERT_TRUE(sim.start({"--usb", "--config", cfg, "--dump", dir.filePath("dump"), "--transcript", dir.filePath("t.txt")}));

    ProcessResult r = link({"--port", sim.port, "--usb", "read-config", dir.filePath("out.bin")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(readFileBytes(dir.filePath("out.bin")), config);

    // A configuration image written goes as far as its used length (word 0, 64 here: 3 blocks).
    QByteArray image = randomBytes(200);
    image[0] = 64;
    image[1] = 0;
    r = link({"--port", sim.port, "write-config", writeFile(dir.filePath("new.bin"), image)});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    r = link({"--port", sim.port, "identify"});
    EXPECT_EQ(r.outText().trimmed(), QStringLiteral("password required: no"));
    // The transcript is written as requests come.
    const QString transcript = readFileText(dir.filePath("t.txt"));
    EXPECT_TRUE(transcript.contains(QStringLiteral("write-config-start"))) << transcript.left(300).toStdString();
    EXPECT_TRUE(transcript.contains(QStringLiteral("write-config-block address=64 length=32")));
    EXPECT_EQ(sim.stop(), 0);
    const QByteArray dumped = readFileBytes(dir.filePath("dump/config.bin"));
    EXPECT_EQ(dumped.left(96), image.left(96));
    EXPECT_EQ(dumped.mid(96), config.mid(96));
}

TEST(LinkTools, ReadConfigOverRs485WithPassword)
{
    QTemporaryDir dir;
    const QByteArray config = sealedConfigImage(randomBytes(32768), 5000);
    const QString cfg = writeFile(dir.filePath("cfg.bin"), config);
    Sim sim;
    ASSERT_TRUE(sim.start({"--rs485", "--addr", "5", "--password", "1234", "--config", cfg}));

    const QStringList common{"--port", sim.port, "--rs485", "--addr", "5", "--pause", "1"};
    ProcessResult r = link(common + QStringList{"--password", "1234", "read-config", dir.filePath("out.bin")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(readFileBytes(dir.filePath("out.bin")), config);

    r = link(common + QStringList{"--password", "4321", "--timeout", "300", "read-config", dir.filePath("bad.bin")});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("read-config failed"))) << r.errText().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("bad.bin")));

    r = link(common + QStringList{"front-panel"});
    EXPECT_NE(r.code, 0);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("password"))) << r.errText().toStdString();
    EXPECT_EQ(sim.stop(), 0);
}

// A read that does not bring the image whole saves nothing and says why: a garbled reply
// stops it at its block, and an image that came whole but does not match its own checksum is
// no image. A new control unit's blank stores are what it holds and are saved as such: a
// configuration zero throughout, a logic store whose length word claims nothing (0, or all ones
// as an erased store reads); a configuration with a zero length word and anything else in it is
// not blank but damaged.
TEST(LinkTools, ReadsSaveBlankImagesAndNothingDamaged)
{
    QTemporaryDir dir;
    const QByteArray config = sealedConfigImage(randomBytes(32768), 5000);
    QByteArray offChecksum = config;
    offChecksum[4000] = char(offChecksum[4000] ^ 0x01);
    QByteArray lengthLost = config;
    lengthLost[0] = lengthLost[1] = 0;
    QByteArray strayByte(32768, 0);
    strayByte[20000] = 1;
    const QByteArray erasedLogic(131072, char(0xFF));
    struct Case {
        QStringList sim;
        const char *command;
        const char *error; // empty: saved, as blank
        QByteArray saved = {};   // what a blank read saves, when not zero throughout
    };
    const Case cases[] = {
        {{"--config", writeFile(dir.filePath("c.bin"), config), "--fault", "garble@10"}, "read-config", "read-config failed at block 8 of 1024"},
        {{"--config", writeFile(dir.filePath("off.bin"), offChecksum)}, "read-config", "the image read is damaged"},
        {{"--config", writeFile(dir.filePath("lost.bin"), lengthLost)}, "read-config", "the image read is damaged"},
        {{"--logic", writeFile(dir.filePath("l.bin"), sealedLogicImage(randomBytes(131072), 3000).left(100) + QByteArray(131072 - 100, 0))},
         "read-logic",
         "the image read is damaged"},
        {{"--config", writeFile(dir.filePath("stray.bin"), strayByte)}, "read-config", "the image read is damaged"},
        {{"--logic", writeFile(dir.filePath("erased.bin"), erasedLogic)}, "read-logic", "", erasedLogic},
        {{}, "read-config", ""},
        {{}, "read-logic", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sim.join(' ').toStdString() + " " + c.command);
        Sim sim;
        ASSERT_TRUE(sim.start(c.sim));
        const QString out = dir.filePath(QStringLiteral("out.bin"));
        QFile::remove(out);
        const ProcessResult r = link({"--port", sim.port, "--usb", QLatin1String(c.command), out});
        if (*c.error) {
            EXPECT_EQ(r.code, 1);
            EXPECT_TRUE(r.errText().contains(QLatin1String(c.error))) << r.errText().toStdString();
            EXPECT_FALSE(QFile::exists(out));
        } else {
            const bool isConfig = QLatin1String(c.command) == QLatin1String("read-config");
            EXPECT_EQ(r.code, 0) << r.errText().toStdString();
            EXPECT_EQ(readFileBytes(out), c.saved.isEmpty() ? QByteArray(isConfig ? 32768 : 131072, 0) : c.saved);
            EXPECT_EQ(r.outText().trimmed(), isConfig ? QStringLiteral("the control unit holds no configuration: the image is blank")
                                                      : QStringLiteral("the control unit holds no logic: the image is blank"));
        }
        EXPECT_EQ(sim.stop(), 0);
    }
}

TEST(LinkTools, UsageAndMissingDevice)
{
    QTemporaryDir dir;
    for (const QStringList &args : {QStringList{"identify"}, QStringList{"--port", "/dev/null"},
                                    QStringList{"--port", "/dev/null", "read-config"}, QStringList{"--port", "/dev/null", "frobnicate"},
                                    QStringList{"--port", "/dev/null", "--rs485", "--addr", "300", "identify"}}) {
        const ProcessResult r = link(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_FALSE(r.errText().isEmpty());
    }
    const ProcessResult r = link({"--port", dir.filePath("no-such-port"), "--timeout", "100", "identify"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("no answer"))) << r.errText().toStdString();

    Sim sim;
    EXPECT_FALSE(sim.start({"--config", writeFile(dir.filePath("big.bin"), QByteArray(40000, 0))}));
    const ProcessResult ended = sim.process.stop();
    EXPECT_NE(ended.code, 0);
    EXPECT_TRUE(QString::fromLocal8Bit(ended.err).contains(QStringLiteral("at most 32768")));
}

// What read-config and read-logic produce, write-config and write-logic send back as far as the
// images' used lengths, so that a second device reads the same; an image whose used length no
// write can send is refused before the device hears anything.
TEST(LinkTools, ReadWriteReadRoundTrip)
{
    QTemporaryDir dir;
    const QByteArray config = sealedConfigImage(randomBytes(32768), 5000);
    const QByteArray logic = sealedLogicImage(randomBytes(131072), 70000);
    Sim source, target;
    ASSERT_TRUE(source.start({"--config", writeFile(dir.filePath("c.bin"), config), "--logic", writeFile(dir.filePath("l.bin"), logic)}));
    ASSERT_TRUE(target.start({"--transcript", dir.filePath("t.txt")}));
    for (const char *kind : {"config", "logic"}) {
        SCOPED_TRACE(kind);
        const QString read = QStringLiteral("read-%1").arg(kind), write = QStringLiteral("write-%1").arg(kind);
        const QString first = dir.filePath(QStringLiteral("first-%1.bin").arg(kind)), second = dir.filePath(QStringLiteral("second-%1.bin").arg(kind));
        ProcessResult r = link({"--port", source.port, read, first});
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        r = link({"--port", target.port, write, first});
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        r = link({"--port", target.port, read, second});
        ASSERT_EQ(r.code, 0) << r.errText().toStdString();
        const QByteArray original = readFileBytes(first), copy = readFileBytes(second);
        const int used = kind == QLatin1String("config") ? 5000 : 70000;
        const int sent = (used / 32 + 1) * 32;
        EXPECT_EQ(copy.size(), original.size());
        EXPECT_EQ(copy.left(sent), original.left(sent));
        EXPECT_EQ(copy.mid(sent), QByteArray(original.size() - sent, '\0'));
    }

    // Used lengths that no write can send; a blank device's images state none.
    auto stated = [&](const char *name, QByteArray image, uint32_t length, int bytes) {
        for (int i = 0; i < bytes; ++i)
            image[i] = char(length >> (8 * i));
        return writeFile(dir.filePath(QString::fromLatin1(name)), image);
    };
    struct Case {
        QStringList args;
        const char *why;
    };
    const Case cases[] = {
        {{"write-logic", stated("all.bin", logic, 131072, 4)}, "at most 131039"},
        {{"write-logic", stated("ff.bin", logic, 0xFFFFFFFF, 4)}, "at most 131039"},
        {{"write-logic", stated("zero.bin", logic, 0, 4)}, "no used length"},
        {{"write-logic", stated("short.bin", logic.left(1000), 5000, 4)}, "past the end"},
        {{"write-config", stated("c-big.bin", config, 32736, 2)}, "at most 32735"},
        {{"write-config", stated("c-ff.bin", config, 0xFFFF, 2)}, "at most 32735"},
        {{"--length", "131040", "write-logic", stated("given.bin", logic, 100, 4)}, "bad --length"},
    };
    const int before = readFileBytes(dir.filePath("t.txt")).count('\n');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const ProcessResult r = link(QStringList{"--port", target.port} + c.args);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.errText().contains(QLatin1String(c.why))) << r.errText().toStdString();
    }
    // Only the identification of each run reached the device.
    const QStringList heard = readFileText(dir.filePath("t.txt")).split(u'\n', Qt::SkipEmptyParts).mid(before);
    for (const QString &line : heard)
        EXPECT_FALSE(line.startsWith(QLatin1String("write-"))) << line.toStdString();
    EXPECT_EQ(source.stop(), 0);
    EXPECT_EQ(target.stop(), 0);
}
