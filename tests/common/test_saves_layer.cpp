// The save layer itself: what a save leaves behind, the mode of what it writes, links kept,
// protected files refused, FIFOs and devices written in place, a signal that ends a save.
#include "common/saves_support.h"
#include "common/savefile.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <optional>
#include <vector>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarmin;

using tarmin::test::contents;
using tarmin::test::modeOf;
using tarmin::test::asNobody;

namespace {

void writeOld(const QString &path, mode_t mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("old contents");
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

QStringList entries(const QString &dir) { return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

mode_t kindOf(const QString &path)
{
    struct stat st = {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & S_IFMT : 0;
}

QString makeFifo(const QString &dir)
{
    const QString path = QDir(dir).filePath("fifo");
    return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0 ? path : QString();
}

TEST(SaveLayer, ModesOfNewAndReplacedFiles)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath("fresh"), kept = dir.filePath("kept");
    const mode_t mask = ::umask(027);
    ASSERT_TRUE(SaveBytes(fresh, "new"));
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), mode_t(0640)) << "a new file takes the umask's mode";
    writeOld(kept, 0604);
    ASSERT_TRUE(SaveBytes(kept, "new"));
    EXPECT_EQ(modeOf(kept), mode_t(0604)) << "a replaced file keeps its mode";
    EXPECT_EQ(contents(kept), "new");
    EXPECT_EQ(entries(dir.path()), (QStringList{"fresh", "kept"}));
}

// The outputs of one run go together: when the last one cannot be finished, the first, written
// whole already, does not take its target's place either; when all are whole, all do.
TEST(SaveLayer, OutputsCommittedTogetherStandOrFallTogether)
{
    QTemporaryDir dir;
    const QString small = dir.filePath("small"), large = dir.filePath("large");
    writeOld(small, 0644);
    writeOld(large, 0644);
    const auto run = [&](QString &error) {
        SaveFile first(small), second(large);
        EXPECT_TRUE(first.open(QIODevice::WriteOnly) && second.open(QIODevice::WriteOnly));
        first.write("new small");
        second.write(QByteArray(1000, 'l'));
        return CommitTogether({&first, &second}, error);
    };
    QString error;
    {
        const ScopedDiskFull full(100);
        EXPECT_FALSE(run(error));
    }
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". No space left on device").arg(large));
    EXPECT_EQ(contents(small), "old contents");
    EXPECT_EQ(contents(large), "old contents");
    EXPECT_EQ(entries(dir.path()), (QStringList{"large", "small"}));
    EXPECT_TRUE(run(error)) << error.toStdString();
    EXPECT_EQ(contents(small), "new small");
    EXPECT_EQ(contents(large), QByteArray(1000, 'l'));
}

TEST(SaveLayer, ALinkStaysALink)
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real"), link = dir.filePath("link");
    writeOld(real, 0644);
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(SaveBytes(link, "through the link"));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(contents(real), "through the link");
}

TEST(SaveLayer, FailuresLeaveNothingBehind)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    writeOld(target, 0644);
    QString error;
    {
        const ScopedDiskFull full(5);
        EXPECT_FALSE(SaveBytes(target, QByteArray(200000, 'x'), &error));
    }
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". No space left on device").arg(target));
    // A file that was never opened, and a folder in the target's place.
    SaveFile unopened(target);
    EXPECT_FALSE(unopened.commit());
    EXPECT_FALSE(SaveBytes(dir.path(), "x", &error));
    EXPECT_TRUE(error.endsWith("Is a directory")) << error.toStdString();
    EXPECT_FALSE(SaveBytes(dir.filePath("no/such/folder/f"), "x", &error));
    EXPECT_TRUE(error.endsWith("No such file or directory")) << error.toStdString();
    // Cancelled after writing.
    SaveFile cancelled(target);
    ASSERT_TRUE(cancelled.open(QIODevice::WriteOnly));
    cancelled.write("new");
    cancelled.cancelWriting();
    EXPECT_EQ(contents(target), "old contents");
    EXPECT_EQ(entries(dir.path()), QStringList{"target"});
}

// Small writes are gathered and large ones go to the file at once: mixed in any order, the bytes
// land in the order written, and a full disk met in either kind fails the save.
TEST(SaveLayer, WritesOfEverySizeLandInOrder)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("target");
    const std::vector<std::vector<int>> orders = {
        {1, 70000, 3},
        {65535, 1, 65536, 2},
        {200000, 10, 65537},
        {7, 7, 131072, 65535, 65536},
    };
    for (const std::vector<int> &sizes : orders) {
        QByteArray expected;
        for (const int size : sizes)
            expected += QByteArray(size, char('a' + expected.size() % 26));
        for (const qint64 fullAt : {qint64(-1), qint64(3), qint64(65540), expected.size() - 1}) {
            writeOld(target, 0644);
            std::optional<ScopedDiskFull> full;
            if (fullAt >= 0)
                full.emplace(fullAt);
            SaveFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            qsizetype at = 0;
            for (const int size : sizes) {
                f.write(expected.constData() + at, size);
                at += size;
            }
            EXPECT_EQ(f.commit(), fullAt < 0) << sizes.front() << " " << fullAt;
            EXPECT_EQ(contents(target), fullAt < 0 ? expected : QByteArray("old contents")) << sizes.front() << " " << fullAt;
            EXPECT_EQ(entries(dir.path()), QStringList{"target"});
        }
    }
}

TEST(SaveLayer, AProtectedFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString target = dir.filePath("protected");
    writeOld(target, 0444);
    QString error;
    bool saved = true;
    if (!asNobody([&] { saved = SaveBytes(target, "new", &error); }))
        GTEST_SKIP() << "cannot take the user nobody";
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". Existing file %1 is not writable").arg(target));
    EXPECT_EQ(contents(target), "old contents");
    EXPECT_EQ(entries(dir.path()), QStringList{"protected"});
}

// A FIFO or a device is written in place and stays what it was: nothing is made beside it, nothing
// renamed over it. Its reader gets the bytes; a full device says so; a reader that goes away
// fails the save without taking the process with it.
TEST(SaveLayer, SpecialFilesAreWrittenInPlace)
{
    QTemporaryDir dir;
    const QByteArray bytes(200000, 'b');
    QString error;
    const QString fifo = makeFifo(dir.path());
    ASSERT_FALSE(fifo.isEmpty());
    {
        FifoReader reader(fifo);
        EXPECT_TRUE(SaveBytes(fifo, bytes, &error)) << error.toStdString();
        EXPECT_EQ(reader.take(), bytes);
    }
    {
        FifoReader leaving(fifo, 10);
        EXPECT_FALSE(SaveBytes(fifo, QByteArray(4 << 20, 'b'), &error));
        EXPECT_TRUE(error.endsWith("Broken pipe")) << error.toStdString();
        EXPECT_EQ(leaving.take(), QByteArray(10, 'b'));
    }
    EXPECT_EQ(kindOf(fifo), mode_t(S_IFIFO));

    const QString null = makeDeviceNode(dir.path(), DeviceNode::Null);
    const QString full = makeDeviceNode(dir.path(), DeviceNode::Full);
    if (null.isEmpty() || full.isEmpty())
        GTEST_SKIP() << "device nodes need root";
    EXPECT_TRUE(SaveBytes(null, bytes, &error)) << error.toStdString();
    EXPECT_FALSE(SaveBytes(full, bytes, &error));
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". No space left on device").arg(full));
    // Through a link, and for a writer that opens its file by name.
    ASSERT_TRUE(QFile::link(null, dir.filePath("link")));
    EXPECT_TRUE(SaveBytes(dir.filePath("link"), bytes, &error)) << error.toStdString();
    for (const QString &device : {null, full}) {
        SaveFile byName(device);
        ASSERT_TRUE(byName.open(QIODevice::WriteOnly));
        const QString part = byName.partFileName();
        EXPECT_TRUE(part.startsWith(QDir::tempPath())) << part.toStdString();
        ASSERT_TRUE(writeFileBytes(part, bytes));
        const bool saved = byName.commit();
        EXPECT_EQ(saved, device == null);
        if (!saved) {
            EXPECT_EQ(byName.errorString(), QStringLiteral("No space left on device"));
        }
        EXPECT_FALSE(QFile::exists(part));
    }
    EXPECT_EQ(kindOf(null), mode_t(S_IFCHR));
    EXPECT_EQ(kindOf(full), mode_t(S_IFCHR));
    EXPECT_EQ(entries(dir.path()), (QStringList{"fifo", "full", "link", "null"}));
}

// A name near the longest a name may be (255 bytes) still saves: the new file beside it takes a
// shorter name than the target's own.
TEST(SaveLayer, TheLongestNamesSave)
{
    QTemporaryDir dir;
    for (const int length : {236, 237, 255}) {
        const QString name(length, QLatin1Char('n'));
        QString error;
        EXPECT_TRUE(SaveBytes(dir.filePath(name), "new", &error)) << length << ": " << error.toStdString();
        EXPECT_EQ(contents(dir.filePath(name)), "new");
        EXPECT_EQ(entries(dir.path()), QStringList{name});
        QFile::remove(dir.filePath(name));
    }
}

// A save that a signal ends (a kill, a logout) leaves no hidden file behind, and the signal
// still ends the process.
TEST(SaveLayer, ASignalLeavesNoNewFileBehind)
{
    QTemporaryDir dir;
    for (const int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            SaveFile file(dir.filePath("target"));
            if (file.open(QIODevice::WriteOnly) && file.write(QByteArray(300000, 'x')) > 0)
                ::kill(::getpid(), sig);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(entries(dir.path()), QStringList{});
    }
}

} // namespace
