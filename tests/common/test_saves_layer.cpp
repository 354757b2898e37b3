// The save layer itself: what a save leaves behind, the mode of what it writes, links kept,
// protected files refused.
#include "common/saves_support.h"
#include "common/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

} // namespace
