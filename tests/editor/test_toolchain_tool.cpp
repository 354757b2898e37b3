#include "support/testenv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ToolRun {
    int code = -1;
    QString out;
    QString err;
};

ToolRun tool(const QStringList &args)
{
    QProcess p;
    p.start(tarmin::test::binDir() + QStringLiteral("/tarmin-tool"), args);
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

uint32_t get32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const uint8_t *>(b.constData()) + at;
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Tool, CompileDemoPrintsTheReferenceListing)
{
    const ToolRun r = tool({"compile-demo"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QStringList expected = {
        "NODE,36,Блок выходов", "ST0,0x0600,1536", "ORL DIN_A,0x0248,584", "ORL DIN_B,0x0249,585",
        "SAV FUNC1,0x0ADF,2783", "RED FUNC1,0x0CDF,3295", "SAV RT0,0x1BD9,7129", "NOP,0x0000,0",
        "NOP,0x0000,0", "END,0x0E00,3584",
    };
    EXPECT_EQ(r.out.split(u'\n', Qt::SkipEmptyParts), expected);
}

TEST(Tool, CompileDesignFileIntoImageAndListing)
{
    QTemporaryDir dir;
    const QString logic = dir.filePath("logic.bin"), listing = dir.filePath("listing.txt");
    const ToolRun r = tool({"compile", tarmin::test::dataPath("editor/toolchain_design.json"), "--logic", logic,
                        "--listing", listing});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QByteArray img = readFile(logic);
    ASSERT_EQ(img.size(), 131072);
    EXPECT_EQ(get32(img, 0), 1322u);
    // Records 0, 4 and 36 in record order, one group each.
    const int records[] = {0, 4, 36};
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(get32(img, 260 + 8 * records[k]), uint32_t(1260 + 20 * k));
        EXPECT_EQ(get32(img, 264 + 8 * records[k]), 20u);
    }
    const QStringList lines = QString::fromUtf8(readFile(listing)).split(u'\n', Qt::SkipEmptyParts);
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
        const QString design = dir.filePath("design.json"), logic = dir.filePath("logic.bin");
        QFile f(design);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.json);
        f.close();
        const ToolRun r = tool({"compile", design, "--logic", logic});
        EXPECT_EQ(r.code, 1) << c.name;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << c.name << ": " << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(logic)) << c.name;
    }
    EXPECT_EQ(tool({"no-such-command"}).code, 2);
    EXPECT_EQ(tool({"compile", "--logic"}).code, 2);
}
