// The module set-up dialog's logic: settings, reading a block through the temporary folder,
// rewriting its parameter file, and drives coming and going.
#include "drive_fixture.h"
#include "support/files.h"
#include "support/golden.h"
#include "app/core/modulesetup.h"
#include "common/inifile.h"
#include "support/fakes.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace tarmin;

namespace {

class ModuleSetupTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        QDir(root.path()).mkpath("docs");
        QDir(root.path()).mkpath("prog");
        docs = root.filePath("docs");
        config = root.filePath("prog/config.dat");
    }
    // A block's drive with the files of a fixture folder.
    QString makeDrive(const QString &name, const QString &fixture)
    {
        const QString drive = root.filePath(name);
        QDir().mkpath(drive);
        const QDir from(test::dataPath("drive/" + fixture));
        for (const QString &f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), QDir(drive).filePath(f));
        return drive + u'/';
    }
    std::unique_ptr<ModuleSetup> open()
    {
        auto w = std::make_unique<FakeVolumeWatcher>();
        watcher = w.get();
        return std::make_unique<ModuleSetup>(config, docs, std::move(w));
    }
    void setDevicePath(const QString &path) { ASSERT_TRUE(IniFile(config).writeString("MainParams", "DevFilesPath", path)); }
    QString tempFolder() const { return QDir(docs).filePath("Kestrin/Temp"); }

    QTemporaryDir root;
    QString docs, config;
    FakeVolumeWatcher *watcher = nullptr;
    test::RecordingMessages messages;
};

// Stands by a FIFO while a reader that must not open it runs. A reader that opens it anyway
// would wait for ever; the guard then gives it a writer with kFifoBytes, so that the test still
// ends and those bytes show up where the reader took them.
const QByteArray kFifoBytes = QByteArrayLiteral("FIFOFIFOFIFOFIFOFIFOFIFO");

class FifoGuard {
public:
    explicit FifoGuard(const QString &path) : path_(QFile::encodeName(path)), thread_([this] { serve(); }) {}
    ~FifoGuard()
    {
        stop_ = true;
        thread_.join();
    }
    FifoGuard(const FifoGuard &) = delete;
    FifoGuard &operator=(const FifoGuard &) = delete;

private:
    void serve()
    {
        while (!stop_) {
            // Opens only while a reader holds the FIFO open.
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                (void)!::write(fd, kFifoBytes.constData(), size_t(kFifoBytes.size()));
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    QByteArray path_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace

TEST_F(ModuleSetupTest, CreationMakesTheTemporaryFolderAndRecordsIt)
{
    auto setup = open();
    EXPECT_TRUE(QDir(tempFolder()).exists());
    EXPECT_EQ(IniFile(config).readString("MainParams", "TempFolder", ""), tempFolder());
    EXPECT_EQ(setup->view().tempFolder, tempFolder());
    EXPECT_EQ(setup->view().deviceFolderText, QStringLiteral("Путь к файлам устройства: "));
    EXPECT_EQ(setup->view().typeText, QStringLiteral("Тип блока: Нет данных"));
    EXPECT_EQ(setup->view().dateText, QStringLiteral("Дата ПО: Нет данных"));
    EXPECT_FALSE(setup->hasData());

    // Documents "folder" that is a file: no temporary folder, no dialog.
    QFile blocker(root.filePath("notadir"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        ModuleSetup s(config, root.filePath("notadir"), std::make_unique<FakeVolumeWatcher>());
        FAIL() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "Cannot create temp directory.");
    }

    // A documents folder that does not exist yet is made with ours.
    const QString missing = root.filePath("home/nodocs");
    ModuleSetup fresh(config, missing, std::make_unique<FakeVolumeWatcher>());
    EXPECT_TRUE(QDir(QDir(missing).filePath("Kestrin/Temp")).exists());
}

TEST_F(ModuleSetupTest, ReadsAnL6BlockThroughTheTemporaryFolder)
{
    setDevicePath(makeDrive("drive", "l6"));
    auto setup = open();
    int changed = 0;
    QObject::connect(setup.get(), &ModuleSetup::changed, [&] { ++changed; });
    setup->getBlock();
    ASSERT_TRUE(setup->hasData());
    EXPECT_GE(changed, 1);
    const ModuleSetupView &v = setup->view();
    EXPECT_EQ(v.typeText, QStringLiteral("Тип блока: ТРЕМН-3-Л"));
    EXPECT_EQ(v.addressText, QStringLiteral("Адрес блока: 5"));
    EXPECT_EQ(v.hardwareText, QStringLiteral("Версия АП: 0102"));
    EXPECT_EQ(v.softwareText, QStringLiteral("Версия ПО: 0315"));
    EXPECT_EQ(v.dateText, QStringLiteral("Дата ПО: 12.03.2024"));
    EXPECT_TRUE(v.compatibilityEnabled);
    EXPECT_TRUE(v.compatibilityChecked);
    EXPECT_EQ(v.bitRateItem, 1);
    EXPECT_EQ(setup->logic().size(), kLogicFileSize);
    EXPECT_EQ(setup->generation(), DriveGeneration::L6);
    // The copies are gone again.
    EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::Files).isEmpty());
}

// A drive may hold files of any size, or links to devices without end: only a regular file is
// read, only as far as its size, and it is copied at once.
TEST_F(ModuleSetupTest, HugeAndEndlessBlockFilesAreReadOnlyAsFarAsTheirSize)
{
    const QString drive = makeDrive("drive", "l6");
    QFile param(drive + "param.tl6");
    ASSERT_TRUE(param.resize(qint64(1) << 30)); // sparse: nothing but its head on the disk
    ASSERT_TRUE(QFile::remove(drive + "logic.tl6"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), drive + "logic.tl6"));
    setDevicePath(drive);
    auto setup = open();
    const qint64 before = test::bytesReadSoFar();
    setup->getBlock();
    // A gigabyte and a device without end: what was read stays within a block's own files.
    EXPECT_LT(test::bytesReadSoFar() - before, test::kHostileReadLimitBytes);
    ASSERT_TRUE(setup->hasData());
    EXPECT_EQ(setup->view().addressText, QStringLiteral("Адрес блока: 5"));
    EXPECT_TRUE(setup->logic().isEmpty());
    EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::Files).isEmpty());
}

// A FIFO under a block file's name has no writer: neither the set-up's reader nor the tool waits
// for one. Without that file the block reads as it would if the file were missing.
TEST_F(ModuleSetupTest, AFifoInTheBlocksFolderIsNotWaitedFor)
{
    const struct {
        int line;
        const char *fifo;
        bool hasData;
        const char *hardware;
        int toolCode;
        const char *toolSays;
    } cases[] = {
        {__LINE__, "versions.tl6", true, "Версия АП: Нет данных", 0, "versions: no versions.tl6"},
        {__LINE__, "logic.tl6", true, "Версия АП: 0102", 0, "hardware version: 0102"},
        {__LINE__, "param.tl6", false, "Версия АП: Нет данных", 1, "cannot read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const QString drive = makeDrive(QStringLiteral("drive%1").arg(c.line), "l6");
        const QString fifo = drive + QLatin1String(c.fifo);
        ASSERT_TRUE(QFile::remove(fifo));
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const FifoGuard guard(fifo);

        setDevicePath(drive);
        auto setup = open();
        setup->getBlock();
        EXPECT_EQ(setup->hasData(), c.hasData);
        EXPECT_EQ(setup->view().hardwareText, QString::fromUtf8(c.hardware));
        EXPECT_FALSE(setup->logic().contains(kFifoBytes));
        EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::Files).isEmpty());

        test::ProcessOptions watchdog;
        watchdog.timeoutMs = 60000;
        const test::ProcessResult shown = test::runBuilt(QStringLiteral("tarmin-tool"), {"param-show", drive}, watchdog);
        EXPECT_EQ(shown.code, c.toolCode) << shown.errText().toStdString();
        EXPECT_TRUE((shown.outText() + shown.errText()).contains(QLatin1String(c.toolSays)))
            << shown.outText().toStdString() << shown.errText().toStdString();
        EXPECT_FALSE(shown.out.contains("FIFO"));
    }
}

TEST_F(ModuleSetupTest, SetAddressRewritesTheParameterFileAndReadsItBack)
{
    const QString drive = makeDrive("drive", "l6");
    setDevicePath(drive);
    auto setup = open();
    setup->getBlock();
    ASSERT_TRUE(setup->hasData());
    setup->setAddress(17);
    EXPECT_TRUE(test::matchesGoldenBytes(test::readFileBytes(drive + "param.tl6"), "drive/expected/param_l6_addr17.tl6"));
    EXPECT_TRUE(setup->hasData()); // read again
    EXPECT_EQ(setup->view().addressText, QStringLiteral("Адрес блока: 17"));
    EXPECT_TRUE(messages.shown.isEmpty());
    // No stray temporary files on the drive or in the temporary folder.
    EXPECT_EQ(QDir(drive).entryList(QDir::Files).size(), 3);
    EXPECT_TRUE(QDir(tempFolder()).entryList(QDir::Files).isEmpty());
}

TEST_F(ModuleSetupTest, ModelButtonsActOnlyWithinTheFamilyAndWithData)
{
    const QString drive = makeDrive("drive", "l2");
    setDevicePath(drive);
    auto setup = open();
    const QByteArray original = test::readFileBytes(drive + "param.tl2");
    setup->setModel(0x01010302); // no data read yet
    EXPECT_EQ(test::readFileBytes(drive + "param.tl2"), original);

    setup->getBlock();
    EXPECT_EQ(setup->view().typeText, QStringLiteral("Тип блока: ТОРК-1-Л"));
    EXPECT_FALSE(setup->view().compatibilityEnabled);
    EXPECT_EQ(setup->view().hardwareText, QStringLiteral("Версия АП: Нет данных"));
    setup->setModel(0x01010203); // ТРЕМН-3 on a ТОРК block: nothing
    EXPECT_EQ(test::readFileBytes(drive + "param.tl2"), original);
    setup->setModel(0x01010302);
    EXPECT_TRUE(test::matchesGoldenBytes(test::readFileBytes(drive + "param.tl2"), "drive/expected/param_l2_tork2.tl2"));
    EXPECT_EQ(setup->view().typeText, QStringLiteral("Тип блока: ТОРК-2-Л"));
}

TEST_F(ModuleSetupTest, UnlistedBitRateIsWrittenBackAs125000)
{
    const QString drive = makeDrive("drive", "l6_oddrate");
    setDevicePath(drive);
    auto setup = open();
    setup->getBlock(); // param.tl6 alone is an L6 block
    ASSERT_TRUE(setup->hasData());
    EXPECT_EQ(setup->view().bitRateItem, 0);
    EXPECT_EQ(setup->view().hardwareText, QStringLiteral("Версия АП: Нет данных"));
    setup->setCompatibility(true);
    setup->setAddress(1);
    const ParamFile back(DriveGeneration::L6, test::readFileBytes(drive + "param.tl6"));
    EXPECT_EQ(back.bitRate(), 125000u);
    EXPECT_TRUE(back.compatibility());
    EXPECT_TRUE(back.checksumsValid());
    EXPECT_EQ(back.address(), 1);
}

TEST_F(ModuleSetupTest, MissingFilesAskForTheFolder)
{
    auto setup = open();
    QStringList asked;
    QStringList answers{QString(), root.filePath("docs"), root.filePath("nowhere")};
    setup->setFolderPicker([&] {
        asked << "?";
        return answers.takeFirst();
    });
    setup->getBlock(); // cancelled
    setup->getBlock(); // a folder without block files
    setup->getBlock(); // a folder that does not exist
    EXPECT_EQ(asked.size(), 3);
    EXPECT_EQ(IniFile(config).readString("MainParams", "DevFilesPath", "unset"), QStringLiteral("unset"));

    // An L2 folder with only param.tl2 is not a block; one with both files is taken, and the
    // next press reads it.
    const QString partial = makeDrive("partial", "l2");
    QFile::remove(partial + "logic.tl2");
    const QString drive = makeDrive("drive", "l2");
    answers = {partial, root.filePath("drive")};
    setup->getBlock();
    setup->getBlock();
    EXPECT_EQ(IniFile(config).readString("MainParams", "DevFilesPath", ""), drive);
    EXPECT_EQ(setup->view().deviceFolderText, "Путь к файлам устройства: " + QDir::toNativeSeparators(drive));
    EXPECT_FALSE(setup->hasData());
    setup->getBlock();
    EXPECT_TRUE(setup->hasData());
    EXPECT_EQ(asked.size(), 5);
}

TEST_F(ModuleSetupTest, TemporaryFolderCanBePicked)
{
    auto setup = open();
    const QString other = root.filePath("tmp2");
    QDir().mkpath(other);
    setup->setTempFolder(other);
    EXPECT_EQ(setup->view().tempFolder, other + u'/');
    EXPECT_EQ(IniFile(config).readString("MainParams", "TempFolder", ""), other + u'/');
    setDevicePath(makeDrive("drive", "l6"));
    auto again = open(); // a new dialog starts from the documents folder again
    again->setTempFolder(other);
    again->getBlock();
    EXPECT_TRUE(again->hasData());
    EXPECT_TRUE(QDir(other).entryList(QDir::Files).isEmpty());
}

TEST_F(ModuleSetupTest, TemporaryFolderOnTheBlocksOwnFolderKeepsItsFiles)
{
    const QString drive = makeDrive("drive", "l6");
    setDevicePath(drive);
    auto setup = open();
    setup->setTempFolder(root.filePath("drive/../drive"));
    setup->getBlock();
    EXPECT_TRUE(setup->hasData());
    EXPECT_EQ(setup->view().addressText, QStringLiteral("Адрес блока: 5"));
    EXPECT_EQ(QDir(drive).entryList(QDir::Files), (QStringList{"logic.tl6", "param.tl6", "versions.tl6"}));
    setup->setAddress(17);
    EXPECT_EQ(setup->view().addressText, QStringLiteral("Адрес блока: 17"));
    EXPECT_EQ(QDir(drive).entryList(QDir::Files).size(), 3);
}

TEST_F(ModuleSetupTest, DrivesArrivingAndGoing)
{
    const QString drive = makeDrive("drive", "l6");
    setDevicePath(drive);
    auto setup = open();
    setup->getBlock();
    ASSERT_TRUE(setup->hasData());

    // Another drive went away: the block's folder is still there.
    watcher->remove();
    EXPECT_TRUE(setup->hasData());

    ASSERT_TRUE(QDir(root.filePath("drive")).rename(root.filePath("drive"), root.filePath("gone")));
    watcher->remove();
    EXPECT_FALSE(setup->hasData());
    EXPECT_EQ(setup->view().typeText, QStringLiteral("Тип блока: Нет данных"));
    EXPECT_EQ(setup->view().addressText, QStringLiteral("Адрес блока: Нет данных"));
    EXPECT_EQ(setup->view().dateText, QStringLiteral("Дата ПО: Нет данных"));
    EXPECT_FALSE(setup->view().compatibilityChecked);
    EXPECT_FALSE(setup->view().compatibilityEnabled);
    setup->setAddress(9); // no data: nothing to write, no folder asked for
    watcher->arrive();    // some other drive: the block's folder is still missing
    EXPECT_FALSE(setup->hasData());

    ASSERT_TRUE(QDir(root.path()).rename("gone", "drive"));
    watcher->arrive();
    EXPECT_TRUE(setup->hasData());
    EXPECT_EQ(setup->view().addressText, QStringLiteral("Адрес блока: 5"));
}

TEST_F(ModuleSetupTest, AFailedWriteIsReportedAndLeavesNoHalfFile)
{
    const QString drive = makeDrive("drive", "l6");
    setDevicePath(drive);
    auto setup = open();
    setup->getBlock();
    ASSERT_TRUE(setup->hasData());
    // The drive is pulled out between reading and writing.
    ASSERT_TRUE(QDir(root.path()).rename("drive", "gone"));
    setup->setAddress(17);
    EXPECT_EQ(messages.texts(), QStringList{"Ошибка при сохранении файла"});
    EXPECT_FALSE(setup->hasData());
    EXPECT_EQ(test::readFileBytes(root.filePath("gone/param.tl6")), test::readFileBytes(test::dataPath("drive/l6/param.tl6")));
}

TEST(DriveVolumeWatcher, PollReportsArrivalsAndRemovals)
{
    QStringList volumes{"/", "/media/a"};
    MountedVolumeWatcher w(0, [&] { return volumes; });
    QStringList arrived, removed;
    QObject::connect(&w, &VolumeWatcher::volumeArrived, [&](const QString &r) { arrived << r; });
    QObject::connect(&w, &VolumeWatcher::volumeRemoved, [&](const QString &r) { removed << r; });
    w.poll();
    EXPECT_TRUE(arrived.isEmpty() && removed.isEmpty());
    volumes = {"/", "/media/b", "/media/c"};
    w.poll();
    EXPECT_EQ(arrived, (QStringList{"/media/b", "/media/c"}));
    EXPECT_EQ(removed, QStringList{"/media/a"});

    // The factory hands out a test's watcher while one is installed.
    auto previous = setVolumeWatcherFactory([] { return std::make_unique<FakeVolumeWatcher>(); });
    EXPECT_NE(dynamic_cast<FakeVolumeWatcher *>(createVolumeWatcher().get()), nullptr);
    setVolumeWatcherFactory(previous);
    EXPECT_NE(dynamic_cast<MountedVolumeWatcher *>(createVolumeWatcher().get()), nullptr);
}
