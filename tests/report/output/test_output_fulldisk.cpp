// tarmin-report's writers on a small file system that fills up, with the temporary folder on
// it too (as /tmp is on a single disk): each exits non-zero, says why on stderr and leaves the
// file that was there as it was, with no file of its own behind.
#include "output_support.h"

#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

const QByteArray kOld = "old contents";
const QString kFiller = QStringLiteral("filler");
constexpr int kBlock = 4096;
// Room for the old files, the inputs stay outside.
constexpr const char *kSize = "size=256k";
// One block: a PDF starts but does not fit.
constexpr off_t kLittleRoom = kBlock;

class FullDisk : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }

    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "mounting the small file system needs root";
        fs_ = dir_.filePath(QStringLiteral("fs"));
        ASSERT_TRUE(QDir().mkpath(fs_));
        if (::mount("tmpfs", QFile::encodeName(fs_).constData(), "tmpfs", 0, kSize) != 0)
            GTEST_SKIP() << "mounting a tmpfs was refused: " << std::strerror(errno);
        mounted_ = true;
        NumberedPages design;
        TqnvPreviewPages pages;
        design.prepare(pages, 6);
        qp3_ = dir_.filePath(QStringLiteral("six.qp3"));
        pages.SaveToFile(qp3_);
    }
    void TearDown() override
    {
        if (mounted_)
            ::umount2(QFile::encodeName(fs_).constData(), MNT_DETACH);
    }

    QString onDisk(const QString &name) const { return QDir(fs_).filePath(name); }

    // Fills the file system to the last block, then gives `room` bytes back.
    void fill(off_t room)
    {
        const int fd = ::open(QFile::encodeName(onDisk(kFiller)).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray block(kBlock, 'f');
        off_t size = 0;
        ssize_t n = 0;
        while ((n = ::write(fd, block.constData(), kBlock)) > 0)
            size += n;
        EXPECT_EQ(errno, ENOSPC);
        EXPECT_EQ(::ftruncate(fd, std::max<off_t>(0, size - room)), 0);
        ::close(fd);
    }

    QString fs_;
    QString qp3_;
    bool mounted_ = false;
    QTemporaryDir dir_;
};

TEST_F(FullDisk, EveryCommandKeepsTheOldFileAndSaysWhy)
{
    const QString templ = dataPath(QStringLiteral("report/prepare/e1.qv3")), data = dataPath(QStringLiteral("report/prepare/e1.json"));
    const QString dump = dir_.filePath(QStringLiteral("dump.txt"));
    const struct {
        const char *name;
        QString target;
        QStringList args;
        // Output larger than the little room: it starts and is cut short.
        bool large = false;
    } commands[] = {
        {"print --pdf", "out.pdf", {"print", qp3_, "--pdf", onDisk("out.pdf")}, true},
        {"config-report --pdf", "out.pdf", {"config-report", "--model", dataPath("report/config/basic.json"), "--pdf", onDisk("out.pdf")}, true},
        {"prepare --pdf", "out.pdf", {"prepare", templ, "--data", data, "--dump", dump, "--pdf", onDisk("out.pdf")}},
        {"prepare --qp3", "out.qp3", {"prepare", templ, "--data", data, "--dump", dump, "--qp3", onDisk("out.qp3")}},
        {"prepare --dump", "dump.txt", {"prepare", templ, "--data", data, "--dump", onDisk("dump.txt")}},
        {"roundtrip", "out.qv3", {"roundtrip", templ, onDisk("out.qv3")}},
        {"svg render --png", "out.png", {"svg", "render", dataPath("report/pictures/drawing.svg"), "--png", onDisk("out.png")}},
        {"picture decode --png", "out.png", {"picture", "decode", dataPath("report/pictures/mark.gif"), "--png", onDisk("out.png")}},
    };
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("TMPDIR"), fs_);
    options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    for (const auto &c : commands) {
        for (const off_t room : {off_t(0), c.large ? kLittleRoom : 0}) {
            SCOPED_TRACE(testing::Message() << c.name << " with " << room << " bytes free");
            QFile old(onDisk(c.target));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(kOld);
            old.close();
            fill(room);
            const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), c.args, options);
            EXPECT_NE(r.code, 0);
            EXPECT_TRUE(r.errText().contains(QStringLiteral("No space left on device"))) << r.errText().toStdString();
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), kOld);
            old.close();
            QStringList left{kFiller, c.target};
            left.sort();
            EXPECT_EQ(QDir(fs_).entryList(QDir::Files | QDir::Hidden), left);
            QFile::remove(onDisk(kFiller));
            QFile::remove(onDisk(c.target));
        }
    }
}

} // namespace
