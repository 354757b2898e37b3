// tarmin-report's writers on a small file system that fills up, with the temporary folder on
// it too (as /tmp is on a single disk): each exits non-zero, says why on stderr and leaves the
// file that was there as it was, with no file of its own behind.
#include "output_support.h"

#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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
        {"config-report --pdf", "out.pdf", {"config-report", "--model", dataPath("report/config/basic.json"), "--dump", dump, "--pdf", onDisk("out.pdf")}, true},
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
            // The run's other output lies on a disk with room: it goes with the one that fails.
            ASSERT_TRUE(writeFileBytes(dump, kOld));
            fill(room);
            const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), c.args, options);
            EXPECT_NE(r.code, 0);
            EXPECT_TRUE(r.errText().contains(QStringLiteral("No space left on device"))) << r.errText().toStdString();
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            EXPECT_EQ(old.readAll(), kOld);
            old.close();
            EXPECT_TRUE(readFileBytes(dump) == kOld) << "the dump of the failed run replaced the old one";
            QStringList left{kFiller, c.target};
            left.sort();
            EXPECT_EQ(QDir(fs_).entryList(QDir::Files | QDir::Hidden), left);
            QFile::remove(onDisk(kFiller));
            QFile::remove(onDisk(c.target));
        }
    }
}

// Rows enough for pages whose XML passes the little room many times over.
QString manyRows(const QString &folder)
{
    constexpr int kRows = 600;
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i)
        rows.append(QJsonObject{{"Name", QStringLiteral("Feeder %1 of the western busbar section").arg(i + 1)}, {"Value", i * 7}});
    const QString path = QDir(folder).filePath(QStringLiteral("rows.json"));
    QFile json(path);
    if (json.open(QIODevice::WriteOnly))
        json.write(QJsonDocument(QJsonObject{{"Rows", rows}}).toJson());
    return path;
}

// The page file's folder fills up while a report prepares, or cannot be written at all: the run
// fails with the system's reason and the folder, and the dump, the prepared report and the PDF
// of an earlier run stay as they were (outside the full disk). No page goes missing silently.
TEST_F(FullDisk, APageFileThatCannotTakeThePagesFailsTheRunAndKeepsTheOldFiles)
{
    const QDir out(dir_.filePath(QStringLiteral("out")));
    ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
    const QString templ = dataPath(QStringLiteral("report/prepare/rows.qv3")), data = manyRows(dir_.path());
    const QStringList outputs{out.filePath(QStringLiteral("out.dump")), out.filePath(QStringLiteral("out.pdf")),
                              out.filePath(QStringLiteral("out.qp3"))};
    const QStringList args{QStringLiteral("prepare"), templ, QStringLiteral("--data"), data, QStringLiteral("--dump"), outputs[0],
                           QStringLiteral("--pdf"), outputs[1], QStringLiteral("--qp3"), outputs[2], QStringLiteral("--file-cache"),
                           QStringLiteral("--max-mem"), QStringLiteral("0"), QStringLiteral("--temp-dir"), fs_};
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    const struct {
        const char *name;
        const char *reason;
    } faults[] = {{"full", "No space left on device"}, {"read-only", "Read-only file system"}};
    for (const auto &fault : faults) {
        SCOPED_TRACE(fault.name);
        for (const QString &output : outputs)
            ASSERT_TRUE(writeFileBytes(output, kOld));
        if (QLatin1String(fault.name) == QLatin1String("full")) {
            fill(kLittleRoom);
        } else {
            QFile::remove(onDisk(kFiller));
            ASSERT_EQ(::mount(nullptr, QFile::encodeName(fs_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
                << std::strerror(errno);
        }
        const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), args, options);
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.errText().contains(QLatin1String(fault.reason))) << r.errText().toStdString();
        EXPECT_TRUE(r.errText().contains(QStringLiteral("\"%1\"").arg(fs_))) << r.errText().toStdString();
        for (const QString &output : outputs)
            EXPECT_TRUE(readFileBytes(output) == kOld) << output.toStdString() << " was replaced";
        EXPECT_EQ(out.entryList(QDir::Files | QDir::Hidden), QStringList({QStringLiteral("out.dump"), QStringLiteral("out.pdf"), QStringLiteral("out.qp3")}));
    }
}

// Rows of distinct pictures, each a PNG of its own that does not compress: their cache passes
// the little room many times over and fits the empty disk.
QString rowsOfPictures(const QString &folder)
{
    constexpr int kPictures = 40;
    constexpr int kSide = 32;
    QJsonArray rows;
    for (int i = 0; i < kPictures; ++i) {
        QImage image(kSide, kSide, QImage::Format_RGB32);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                image.setPixel(x, y, qRgb((x * 37 + y * 11 + i * 7) % 256, (x * y + i * 13) % 256, (x ^ y ^ i) % 256));
        const QString file = QDir(folder).filePath(QStringLiteral("shot%1.png").arg(i));
        image.save(file);
        rows.append(QJsonObject{{"File", file}});
    }
    const QString path = QDir(folder).filePath(QStringLiteral("pictures.json"));
    QFile json(path);
    if (json.open(QIODevice::WriteOnly))
        json.write(QJsonDocument(QJsonObject{{"Rows", rows}}).toJson());
    return path;
}

// The picture cache's folder fills up while a report of many pictures prepares: the run fails
// with the system's reason and the folder, and the files of an earlier run stay as they were.
// No output holds some of the pictures and not the others.
TEST_F(FullDisk, APictureCacheThatCannotTakeThePicturesFailsTheRunAndKeepsTheOldFiles)
{
    const QDir out(dir_.filePath(QStringLiteral("out")));
    ASSERT_TRUE(out.mkpath(QStringLiteral(".")));
    const QString data = rowsOfPictures(out.filePath(QStringLiteral("..")));
    const QStringList outputs{out.filePath(QStringLiteral("out.dump")), out.filePath(QStringLiteral("out.pdf")),
                              out.filePath(QStringLiteral("out.qp3"))};
    const QStringList args{QStringLiteral("prepare"), dataPath(QStringLiteral("report/prepare/pictures.qv3")), QStringLiteral("--data"), data,
                           QStringLiteral("--dump"), outputs[0], QStringLiteral("--pdf"), outputs[1], QStringLiteral("--qp3"), outputs[2],
                           QStringLiteral("--picture-cache-in-file"), QStringLiteral("--temp-dir"), fs_};
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.path());
    for (const QString &output : outputs)
        ASSERT_TRUE(writeFileBytes(output, kOld));
    fill(kLittleRoom);
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-report"), args, options);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errText().contains(QStringLiteral("Cannot write the picture cache file in \"%1\": No space left on device").arg(fs_)))
        << r.errText().toStdString();
    for (const QString &output : outputs)
        EXPECT_TRUE(readFileBytes(output) == kOld) << output.toStdString() << " was replaced";
    EXPECT_EQ(QDir(fs_).entryList(QDir::Files | QDir::Hidden), QStringList{kFiller}) << "the cache file stayed behind";

    // With room, the same run writes every picture.
    QFile::remove(onDisk(kFiller));
    const ProcessResult done = runBuilt(QStringLiteral("tarmin-report"), args, options);
    ASSERT_EQ(done.code, 0) << done.errText().toStdString();
    EXPECT_EQ(readFileBytes(outputs[2]).count("<item stream="), 40);
}

} // namespace
