// tarmin-sim and tarmin-link as separate programs, the way they are used by hand and in scripts.
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

namespace {

using namespace tarmin::test;

struct Sim {
    QProcess process;
    QString port;

    bool start(const QStringList &args)
    {
        process.start(builtProgram(QStringLiteral("tarmin-sim")), args);
        if (!process.waitForStarted(10000))
            return false;
        // The first line of output is the port.
        while (!process.canReadLine())
            if (!process.waitForReadyRead(10000))
                return false;
        port = QString::fromLocal8Bit(process.readLine()).trimmed();
        return port.startsWith(QLatin1Char('/'));
    }
    int stop()
    {
        process.terminate();
        EXPECT_TRUE(process.waitForFinished(10000));
        return process.exitCode();
    }
    ~Sim()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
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
    const QByteArray config = randomBytes(32768);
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
    const QByteArray config = randomBytes(32768);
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
    sim.process.waitForFinished(5000);
    EXPECT_NE(sim.process.exitCode(), 0);
    EXPECT_TRUE(QString::fromLocal8Bit(sim.process.readAllStandardError()).contains(QStringLiteral("at most 32768")));
}
