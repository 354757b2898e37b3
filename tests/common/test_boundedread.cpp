#include "common/boundedread.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <thread>

using namespace tarmin;

// The memory taken follows the bytes there are, not the limit: a JSON file of a few bytes read
// under a limit of a gigabyte took the gigabyte at once.
TEST(BoundedRead, TakesMemoryForTheBytesNotTheLimit)
{
    const QByteArray data(100 * 1024, 'x');
    const struct {
        qint64 limit;
        qsizetype size;
    } cases[] = {{qint64(1) << 30, data.size()}, {data.size(), data.size()}, {data.size() - 1, data.size()}, {50 * 1024, 50 * 1024 + 1}, {0, 1}};
    for (const auto &c : cases) {
        QByteArray copy = data;
        QBuffer buffer(&copy);
        buffer.open(QIODevice::ReadOnly);
        const QByteArray read = readUpTo(buffer, c.limit);
        EXPECT_EQ(read.size(), c.size) << c.limit;
        EXPECT_EQ(read, data.left(c.size)) << c.limit;
        EXPECT_LT(read.capacity(), 4 * data.size()) << c.limit;
    }
}

// A FIFO hands its bytes over in pieces: all of them are read, up to the limit.
TEST(BoundedRead, ReadsAPipeToItsEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("rows.json"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QByteArray data(300 * 1024 + 7, 'r');
    // The writer of a file refused as too large writes on after the reader has gone.
    const auto oldPipe = std::signal(SIGPIPE, SIG_IGN);
    for (const qint64 limit : {qint64(1) << 30, qint64(data.size()), qint64(data.size() - 1)}) {
        std::thread writer([&] {
            QFile out(fifo);
            if (out.open(QIODevice::WriteOnly))
                for (qsizetype at = 0; at < data.size(); at += 4096)
                    out.write(data.mid(at, 4096));
        });
        QByteArray read;
        const BoundedRead result = readBoundedFile(fifo, limit, read);
        writer.join();
        if (limit < data.size()) {
            EXPECT_EQ(result, BoundedRead::TooLarge);
            continue;
        }
        ASSERT_EQ(result, BoundedRead::Ok) << limit;
        EXPECT_EQ(read, data) << limit;
        EXPECT_LT(read.capacity(), 4 * data.size()) << limit;
    }
    std::signal(SIGPIPE, oldPipe);
}
