// tarmin-tool dump-events and dump-faults.
#include "support/process.h"
#include "app/core/devicelogs.h"
#include "support/testenv.h"
#include "logs_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// Runs the built tarmin-tool as a process of its own on log files in a temporary folder and checks
// its exit code, printed rows and error text. Each log file is written from a configuration image
// and a buffer of raw records. The expected codes are 0 for a printed log, 1 for a file it cannot
// read and 2 for a call without the catalogue.
ProcessResult tool(const QStringList &args) { return runBuilt(QStringLiteral("tarmin-tool"), args); }

} // namespace

TEST(LogsTool, DumpsBothLogsAsTheirGridsShowThem)
{
    QTemporaryDir dir;
    const QString catalogue = dir.filePath("kestrin_devs.xml");
    writeLogsCatalogue(catalogue);
    const std::vector<uint8_t> image = logsFixtureImage();
    const QByteArray imageBytes(reinterpret_cast<const char *>(image.data()), kLogConfigImageSize);

    QByteArray events(kEventRawSize, '\0');
    // An event record takes 13 bytes: a mark of 1, 8 bytes of stamp, the block address and three
    // more. 0x31 gives two rows, which fits a high nibble naming inputs 0 and 1 and a low nibble
    // in which only input 0 is set: ПУСК, then СТОП.
    events.replace(0, 13, QByteArray(1, 1) + stampBytes(9) + QByteArray("\x05\x31\0\0", 4));
    events.replace(13, 13, QByteArray(1, 1) + stampBytes(8) + QByteArray("\x06\x10\0\0", 4));
    ASSERT_TRUE(writeLogFile(dir.filePath("a.ke5"), imageBytes, events));
    QByteArray faults(kFaultRawSize, '\0');
    faults.replace(0, 19, QByteArray(1, 1) + stampBytes(9) + QByteArray(1, 5) + QByteArray(5, '\0') +
                              QByteArray("\x1A\0\0\0", 4));
    // A fault record takes 1 + 8 + 1 + 5 + 4 = 19 bytes. The code has its low byte first, so 34 12
    // 00 00 prints as 0x1234.
    faults.replace(19, 19, QByteArray(1, 1) + stampBytes(8) + QByteArray(1, 0) + QByteArray(5, '\0') +
                               QByteArray("\x34\x12\0\0", 4));
    ASSERT_TRUE(writeLogFile(dir.filePath("a.kf5"), imageBytes, faults));

    ProcessResult r = tool({"dump-events", dir.filePath("a.ke5"), "--catalogue", catalogue});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(r.outLines(), QStringList({
                           "1 | 09.05.2024 | 12:00:00:000 | Датчик А | ПУСК",
                           "2 | 09.05.2024 | 12:00:00:000 | Датчик Б | СТОП",
                           "3 | 08.05.2024 | 12:00:00:000 | НЕИЗВЕСТНЫЙ БЛОК | Блок отсутствует в конфигурации ввиду ее изменения",
                       }));

    r = tool({"dump-faults", dir.filePath("a.kf5"), "--catalogue", catalogue});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // Faults are expected oldest first, although the newer record is stored first.
    EXPECT_EQ(r.outLines(), QStringList({
                           "1 | 08.05.2024 | 12:00:00:000 | НЕИЗВЕСТНЫЙ УЗЕЛ | [0x1234] Неизвестная ошибка",
                           "2 | 09.05.2024 | 12:00:00:000 | Блок 5 | [0x001A] Датчик Б Line break",
                       }));

    r = tool({"dump-events", dir.filePath("a.kf5"), "--catalogue", catalogue});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errText().contains("Ошибка чтения файла")) << r.errText().toStdString();
    EXPECT_EQ(tool({"dump-faults", dir.filePath("a.kf5")}).code, 2); // the catalogue is required
}
