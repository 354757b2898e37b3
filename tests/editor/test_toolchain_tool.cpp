/*
 * Runs the built command-line tool as a separate process and judges it by exit code, output
 * streams and written files. A compile reads a JSON design and writes the image and the listing to
 * the paths it is given. Exit code 1 stands for work that failed and 2 for a wrong command line,
 * and a failed compile must leave no image behind. The files live in temporary directories that
 * are removed when the test ends.
 */
#include "common/bytes.h"
#include "toolchain_support.h"
#include "support/files.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarmin::test;

namespace {

ProcessResult tool(const QStringList &args) { return runBuilt(QStringLiteral("tarmin-tool"), args); }


} // namespace

TEST(Tool, CompileDemoPrintsTheReferenceListing)
{
    const ProcessResult r = tool({"compile-demo"});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    // A code line holds the instruction, its word in hex and the same word in decimal. DIN_A is
    // input number 2 x 36 = 72, so ORL (0x0200) gives 0x0248 = 584. Two NOP before END fill the
    // group of nine lines.
    const QStringList expected = {
        "NODE,36,Блок выходов", "ST0,0x0600,1536", "ORL DIN_A,0x0248,584", "ORL DIN_B,0x0249,585",
        "SAV FUNC1,0x0ADF,2783", "RED FUNC1,0x0CDF,3295", "SAV RT0,0x1BD9,7129", "NOP,0x0000,0",
        "NOP,0x0000,0", "END,0x0E00,3584",
    };
    EXPECT_EQ(r.outText().split(u'\n', Qt::SkipEmptyParts), expected);
}

// Output that cannot be written is a failed command with the system's reason.
TEST(Tool, CompileDemoOnAFullDeviceFails)
{
    ProcessOptions options;
    // Linux lets this device be opened but fails writes to it with ENOSPC, so the error appears
    // only when output is written or flushed.
    options.standardOutputFile = QStringLiteral("/dev/full");
    const ProcessResult r = runBuilt(QStringLiteral("tarmin-tool"), {"compile-demo"}, options);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.errText().contains("No space left on device")) << r.errText().toStdString();
}

TEST(Tool, CompileDesignFileIntoImageAndListing)
{
    QTemporaryDir dir;
    const QString logic = dir.filePath("logic.bin"), listing = dir.filePath("listing.txt");
    const ProcessResult r = tool({"compile", tarmin::test::dataPath("editor/toolchain_design.json"), "--logic", logic,
                        "--listing", listing});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    const QByteArray img = readFileBytes(logic);
    // The file has the full image size; the length in its first bytes, 1260 + 3 x 20 + 2 = 1322,
    // tells how much of it is used.
    ASSERT_EQ(img.size(), 131072);
    EXPECT_EQ(get32(img, 0), 1322u);
    // Records 0, 4 and 36 in record order, one group each.
    const int records[] = {0, 4, 36};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(get32(img, 260 + 8 * records[k]), uint32_t(1260 + 20 * k));
        EXPECT_EQ(get32(img, 264 + 8 * records[k]), 20u);
    }
    const QStringList lines = readFileText(listing).split(u'\n', Qt::SkipEmptyParts);
    // Three programs of one NODE line and nine code lines each.
    ASSERT_EQ(lines.size(), 30);
    EXPECT_EQ(lines[0], "NODE,0,ВОД 1");
    EXPECT_EQ(lines[1], "RED FOS_1,0x8C00,35840");
    EXPECT_EQ(lines[10], "NODE,4,Реле");
    EXPECT_EQ(lines[20], "NODE,36,Блок выходов");
}

TEST(Tool, BadInputWritesNothing)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        const char *json;
        const char *message;
    } const cases[] = {
        {"refused design", R"({"blocks":[{"record":3,"type":22,"outputs":[{"slot":0,"id":"OUT_T1"}]}],
                              "logic":[{"id":"OUT_T1","number":2,"inputs":"NOWHERE"}]})",
         "Ошибка в файле"},
        {"not JSON", "{", "not JSON"},
        {"record past the model", R"({"blocks":[{"record":127,"type":1}]})", "\"record\""},
        {"slot past the block", R"({"blocks":[{"record":1,"type":1,"outputs":[{"slot":20,"id":"X"}]}]})", "\"slot\""},
        {"fractional level", R"({"logic":[{"id":"O1","number":1.5}]})", "\"number\""},
        {"record twice", R"({"blocks":[{"record":1,"type":1},{"record":1,"type":2}]})", "twice"},
    };
    for (const Case &c : cases) {
        // The cases share both paths, so the design is truncated on opening, and an image left by
        // one case would fail the next ones too.
        const QString design = dir.filePath("design.json"), logic = dir.filePath("logic.bin");
        QFile f(design);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.json);
        // Closed before the tool starts, so that buffered text has reached the file.
        f.close();
        const ProcessResult r = tool({"compile", design, "--logic", logic});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.errText().contains(QString::fromUtf8(c.message))) << c.name << ": " << r.errText().toStdString();
        EXPECT_FALSE(QFile::exists(logic)) << c.name;
    }
    EXPECT_EQ(tool({"no-such-command"}).code, 2);
    EXPECT_EQ(tool({"compile", "--logic"}).code, 2);
}
