// tarmin-tool import: the images and the listing of an export, as files.
#include "import_support.h"
#include "support/files.h"
#include "support/process.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;

namespace {

ProcessResult tool(const QStringList &args) { return runBuilt(QStringLiteral("tarmin-tool"), args); }

} // namespace

TEST(ImportTool, WorkedExampleWritesTheReferenceListingAndADecodableImage)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("config.bin"), logic = dir.filePath("logic.bin"),
                  listing = dir.filePath("listing.txt");
    const QString exportPath = dataPath("import/worked_example.xml");
    const ProcessResult r = tool({"import", exportPath, "--config", config, "--logic", logic, "--listing", listing});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // SkipEmptyParts drops just the blank lines; the heading with no value still ends in a space,
    // so it keeps its place among the first four.
    const QStringList out = r.outText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_GE(out.size(), 4);
    EXPECT_EQ(out.mid(0, 4), (QStringList{"№ заказа: 7", "Зав.№: ", "Клиент:Нет данных", "Объект: Подстанция 110 кВ Северная"}));

    // One NODE header and nine program lines make ten. The header is matched by its prefix, the
    // rest line for line.
    const QStringList lines = readFileText(listing).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 10);
    EXPECT_TRUE(lines[0].startsWith(QLatin1String("NODE,36,")));
    EXPECT_EQ(lines.mid(1), workedExampleProgram());

    const QByteArray image = readFileBytes(config);
    ASSERT_EQ(image.size(), 32768);
    EXPECT_EQ(readFileBytes(logic).size(), 131072);
    // Imports the same export inside the test process, so the image written by the tool can be
    // compared with the nodes this session holds.
    ImportSession s;
    ASSERT_TRUE(s.run(exportPath));
    expectDecodesTo(reinterpret_cast<const uint8_t *>(image.constData()), s.nodes());
    const auto decoded = decodeImage(reinterpret_cast<const uint8_t *>(image.constData()));
    EXPECT_EQ((*decoded)[36].name, QStringLiteral("Блок выходов"));
    EXPECT_EQ((*decoded)[36].inputs[1].name, QStringLiteral("Вход B"));
}

TEST(ImportTool, FailureExitsNonZeroWithTheMessageAndWritesNothing)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("config.bin");
    // With --config as the sole output, the run has to fail on the export itself, and one path is
    // enough to show that nothing was written.
    const ProcessResult r = tool({"import", dataPath("import/hostile/no_project.xml"), "--config", config});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.errText().trimmed(), QStringLiteral("Ошибка чтения файла"));
    EXPECT_FALSE(QFile::exists(config));
}

// The configuration, the logic and the listing are written all or nothing: one output that
// cannot be written leaves the others as they were, and no temporary file behind.
TEST(ImportTool, OutputsAreWrittenAllOrNothing)
{
    QTemporaryDir dir;
    const QString config = dir.filePath("config.bin"), logic = dir.filePath("logic.bin");
    // Old content makes both outcomes visible: a failed run must leave these three bytes, a
    // successful one must replace them.
    ASSERT_TRUE(writeFileBytes(config, "old"));
    const QString exportPath = dataPath("import/worked_example.xml");
    // In both cases only the listing is unwritable: first its directory does not exist, then its
    // path is itself a directory. Writing the files one by one in this order would already have
    // replaced config.bin.
    const QStringList failing[] = {
        {"--logic", logic, "--listing", dir.filePath("missing/listing.txt")},
        {"--logic", logic, "--listing", dir.path()},
    };
    // Both passes share one directory, so the second relies on the first having left it unchanged.
    for (const QStringList &outputs : failing) {
        SCOPED_TRACE(outputs.join(' ').toStdString());
        const ProcessResult r = tool(QStringList{"import", exportPath, "--config", config} + outputs);
        EXPECT_EQ(r.code, 1);
        EXPECT_FALSE(r.errText().isEmpty());
        EXPECT_EQ(readFileBytes(config), QByteArray("old"));
        // Comparing the whole list of files catches a logic.bin as well as a leftover under
        // another name.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"config.bin"});
    }
    // Without the listing the same command succeeds, which ties the failures above to that one
    // output.
    const ProcessResult r = tool({"import", exportPath, "--config", config, "--logic", logic});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    EXPECT_EQ(readFileBytes(config).size(), 32768);
    EXPECT_EQ(readFileBytes(logic).size(), 131072);
}
