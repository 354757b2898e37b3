// Logic transfer files (*.tmd) and the developer commands over the block files.
#include "app/core/blockfiles.h"
#include "app/core/logicfile.h"
#include "common/cp1251.h"
#include "support/boundedrun.h"
#include "support/files.h"
#include "support/golden.h"
#include "support/process.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;

namespace {

// Copies just the first unitLength bytes, so comparisons ignore the unused rest of unitData.
std::vector<uint8_t> data(const sUnitZDZ &u) { return {u.unitData.begin(), u.unitData.begin() + u.unitLength}; }

// Ends each line with CR LF, the last one included, and encodes the text as Windows-1251.
QByteArray lines(const QStringList &l) { return toCp1251(l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")); }

} // namespace

TEST(DriveTmd, DataWords)
{
    // The two bytes expected for one data line, low byte first.
    struct Case {
        const char *line;
        uint8_t lo, hi;
    };
    // The number is cut to its low 16 bits: 70000 is 0x11170 and leaves 70 11, and -300 leaves D4
    // FE. Text that is no number still takes up a word, of zero. The rows stay within six
    // characters, since a seventh would make the line a block header.
    const Case cases[] = {
        {"300", 0x2C, 0x01}, {"$1F", 0x1F, 0x00}, {"0xABCD", 0xCD, 0xAB}, {"-1", 0xFF, 0xFF},
        {"-300", 0xD4, 0xFE}, {"70000", 0x70, 0x11}, {"A", 0, 0}, {"", 0, 0}, {"12 ", 0, 0},
        {" 5", 5, 0}, {"+7", 7, 0}, {"0x", 0, 0}, {"$FFFF", 0xFF, 0xFF}, {"123456", 0x40, 0xE2},
    };
    for (const Case &c : cases) {
        const TmdFile f = parseTmd(QByteArray("01234 12 Block\n") + c.line + "\n");
        ASSERT_EQ(f.units.size(), 1u) << c.line;
        EXPECT_EQ(data(f.units[0]), (std::vector<uint8_t>{c.lo, c.hi})) << c.line;
    }
}

TEST(DriveTmd, BlockLines)
{
    // A header holds the address in characters 6-9 and the name from character 11 on; character 10
    // is a separator and is dropped, as the x after "300?" shows.
    const TmdFile f = parseTmd(lines({
        "1",           // data before any block: ignored
        "xxxxx  37 Блок выходов 1",
        "1", "2", "",  // an empty line is a zero word
        "UNIT:abc: no address",
        "abcdefg",     // exactly 7 characters: a block with an empty name
        "NODE 300?x",  // characters 6-9 "300?" are no number: address 0
        "NODE   -1 minus one",
        "NODE  $7F hex",
        "NODE 0x10",   // 9 characters: no name
        "NODE  300 wraps",
    }));
    ASSERT_EQ(f.units.size(), 8u);
    EXPECT_EQ(f.units[0].unitName, QStringLiteral("Блок выходов 1"));
    EXPECT_EQ(f.units[0].unitAddress, 37);
    // Three data lines make three words, six bytes, with the empty line as the last.
    EXPECT_EQ(data(f.units[0]), (std::vector<uint8_t>{1, 0, 2, 0, 0, 0}));
    EXPECT_EQ(unitListItem(f.units[0]), QStringLiteral("Блок выходов 1 [37]"));
    EXPECT_EQ(f.units[1].unitAddress, 0);
    EXPECT_EQ(f.units[1].unitName, QStringLiteral("no address"));
    EXPECT_EQ(f.units[2].unitName, QString());
    EXPECT_EQ(f.units[2].unitAddress, 0);
    EXPECT_EQ(f.units[3].unitAddress, 0);
    EXPECT_EQ(f.units[3].unitName, QString());
    // Addresses keep their low byte, so -1 becomes 255 and 300 becomes 44.
    EXPECT_EQ(f.units[4].unitAddress, 255);
    EXPECT_EQ(f.units[5].unitAddress, 0x7F);
    EXPECT_EQ(f.units[6].unitAddress, 0x10);
    EXPECT_EQ(unitListItem(f.units[6]), QStringLiteral(" [16]"));
    // This includes the last block, so the line break that ends the text does not count as an
    // empty data line.
    for (size_t i = 1; i < f.units.size(); ++i)
        EXPECT_EQ(f.units[i].unitLength, 0);
    EXPECT_EQ(f.units[7].unitAddress, 300 % 256);
}

TEST(DriveTmd, TextEncodings)
{
    const QString name = QStringLiteral("Логика");
    // The two inputs also differ in line ends, LF here and a bare CR below, and both must split
    // into a header and one data line.
    const QByteArray utf8 = QByteArray("\xEF\xBB\xBF") + QStringLiteral("NODE    5 %1\n1\n").arg(name).toUtf8();
    const QByteArray ansi = toCp1251(QStringLiteral("NODE    5 %1\r1\r").arg(name));
    for (const QByteArray &bytes : {utf8, ansi}) {
        const TmdFile f = parseTmd(bytes);
        ASSERT_EQ(f.units.size(), 1u);
        EXPECT_EQ(f.units[0].unitName, name);
        EXPECT_EQ(f.units[0].unitLength, 2);
    }
    // UTF-8 without a mark is read as Windows-1251, as the files' makers write them.
    EXPECT_EQ(parseTmd(QStringLiteral("NODE    5 Ж\n").toUtf8()).units[0].unitName, fromCp1251(QByteArray("\xD0\x96")));
    EXPECT_TRUE(parseTmd(QByteArray()).units.empty());
    EXPECT_TRUE(parseTmd(QByteArray("\xEF\xBB\xBF")).units.empty());
    // Data lines with no header before them create no block.
    EXPECT_TRUE(parseTmd(QByteArray("1\n2\n3\n")).units.empty());
}

TEST(DriveTmd, LengthAndCountLimits)
{
    QStringList text{"NODE    1 full"};
    for (int i = 0; i < 128; ++i)
        text << QString::number(i * 257 + 1);
    text << "NODE    2 too long";
    for (int i = 0; i < 130; ++i)
        text << QString::number(i);
    const TmdFile f = parseTmd(lines(text));
    ASSERT_EQ(f.units.size(), 2u);
    // Exactly 256 bytes is a whole block, not an empty one.
    EXPECT_EQ(f.units[0].unitLength, 256);
    // The last word is 127 * 257 + 1 = 32640, or 0x7F80, so byte 254 is 0x80.
    EXPECT_EQ(f.units[0].unitData[254], uint8_t((127 * 257 + 1) & 0xFF));
    EXPECT_TRUE(f.overlongBlocks.contains(QStringLiteral("too long")));
    // The block of exactly 256 bytes must not be listed as overlong.
    EXPECT_EQ(f.overlongBlocks.size(), 1);
    // Data past 256 bytes is dropped, never wrapped onto the start.
    EXPECT_EQ(f.units[1].unitLength, 256);
    // Words 128 and 129 do not fit. Had they wrapped round, this byte would be 128 instead of 0.
    EXPECT_EQ(f.units[1].unitData[0], 0);
    EXPECT_EQ(f.units[1].unitData[254], 127);

    QStringList many;
    // Three blocks more than the limit, each with one data word. The width of 4 puts the address
    // in characters 6-9.
    for (int i = 0; i < kMaxTmdBlocks + 3; ++i)
        many << QStringLiteral("NODE %1 b%2").arg(i % 126 + 1, 4).arg(i) << "1";
    const TmdFile m = parseTmd(lines(many));
    EXPECT_EQ(int(m.units.size()), kMaxTmdBlocks);
    EXPECT_EQ(m.refusedBlocks, 3);
    // Names count from b0, so b110 ties this check to a limit of 111; a change of kMaxTmdBlocks
    // must change it too.
    EXPECT_EQ(m.units.back().unitName, QStringLiteral("b110"));
    EXPECT_EQ(m.units.back().unitLength, 2); // the refused block's data does not land in it
}

TEST(DriveTool, CommandsOverTheFormats)
{
    QTemporaryDir dir;
    const QString drive = dir.filePath("drive");
    QDir().mkpath(drive);
    // The tool rewrites param.tl6 below, so it works on copies and the shared fixtures stay as
    // they are.
    for (const char *f : {"param.tl6", "logic.tl6", "versions.tl6"})
        QFile::copy(test::dataPath(QStringLiteral("drive/l6/") + f), drive + '/' + f);
    // Returns the exit code, and hands over the standard output only when asked.
    auto run = [&](const QStringList &args, QString *out = nullptr) {
        const test::ProcessResult r = test::runBuilt("tarmin-tool", args);
        if (out)
            *out = r.outText();
        return r.code;
    };
    QString out;
    ASSERT_EQ(run({"param-show", drive}, &out), 0);
    EXPECT_TRUE(out.contains("model: 0x01010203 ТРЕМН-3-Л")) << out.toStdString();
    EXPECT_TRUE(out.contains("CAN bit rate: 500000"));
    EXPECT_TRUE(out.contains("checksums: valid"));
    EXPECT_TRUE(out.contains("software date: 12.03.2024"));

    // An address the command does not accept gives code 2, while a folder that is not there gives
    // code 1.
    EXPECT_EQ(run({"param-set-address", drive, "126"}), 2);
    EXPECT_EQ(run({"param-set-address", drive, "x"}), 2);
    EXPECT_EQ(run({"param-set-address", dir.filePath("none"), "3"}), 1);
    ASSERT_EQ(run({"param-set-address", drive, "17"}), 0);
    EXPECT_TRUE(test::matchesGoldenBytes(test::readFileBytes(drive + "/param.tl6"), "drive/expected/param_l6_addr17.tl6"));

    QFile tmd(dir.filePath("x.tmd"));
    ASSERT_TRUE(tmd.open(QIODevice::WriteOnly));
    tmd.write(lines({"NODE   12 Блок", "300", "$10"}));
    // Closing writes out the buffered bytes before the tool opens the file.
    tmd.close();
    ASSERT_EQ(run({"tmd-dump", tmd.fileName()}, &out), 0);
    EXPECT_TRUE(out.contains("Блок [12]: 4 bytes, 1 piece(s)")) << out.toStdString();
    // The words 300 and $10 appear low byte first, as 2C 01 and 10 00.
    EXPECT_TRUE(out.contains("0x5002: 2C 01 10 00 00"));
}

// What the logic-download dialog refuses, tmd-dump refuses with the same message: in bounded
// time and memory, whatever the file is.
TEST(DriveTmd, FilesThatAreNoLogicTransferFilesAreRefused)
{
    QTemporaryDir dir;
    // The lambda returns a value, so it has to use EXPECT_TRUE; ASSERT_TRUE works only where the
    // function returns void.
    auto file = [&](const char *name, const QByteArray &bytes) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(test::writeFileBytes(path, bytes));
        return path;
    };
    QByteArray random(64 * 1024, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (char &c : random) {
        state = state * 1103515245u + 12345u;
        // The high byte is taken because the low bits of such a generator repeat after short
        // cycles.
        c = char(state >> 24);
    }
    const QByteArray dataLine = "12345\r\n";
    QByteArray atLimit = "NODE   12 Блок\r\n";
    // Whole data lines fill the file as far as they fit, and line feeds make up the remainder, so
    // the size is exactly kMaxTmdFileSize and one more byte is too many.
    atLimit += dataLine.repeated((kMaxTmdFileSize - atLimit.size()) / dataLine.size());
    atLimit += QByteArray(kMaxTmdFileSize - atLimit.size(), '\n');
    struct Case {
        QString path;
        TmdLoad expected;
    };
    // The NUL row passes its length of 17, as the text would otherwise end at the zero byte. In
    // the bad UTF-8 row the mark announces UTF-8, in which the byte C0 is never valid. A tab or a
    // closing 1A byte does not make a file unreadable.
    const Case cases[] = {
        {file("random.tmd", random), TmdLoad::Unreadable},
        {QStringLiteral("/dev/zero"), TmdLoad::Unreadable},
        {file("too_large.tmd", atLimit + "\n"), TmdLoad::Unreadable},
        {file("nul.tmd", QByteArray("NODE   12 A\r\n1\0\r\n", 17)), TmdLoad::Unreadable},
        {file("bad_utf8.tmd", "\xEF\xBB\xBFNODE   12 \xC0\xC0\r\n1\r\n"), TmdLoad::Unreadable},
        {dir.filePath("missing.tmd"), TmdLoad::NotFound},
        {file("at_limit.tmd", atLimit), TmdLoad::Ok},
        {file("utf8.tmd", "\xEF\xBB\xBFNODE   12 \xD0\x91\r\n\t1\r\n\x1A"), TmdLoad::Ok},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        // A new object for each case, so units from an earlier file cannot satisfy the count
        // below.
        TmdFile loaded;
        EXPECT_EQ(loadTmdFile(c.path, loaded), c.expected);
        const test::BoundedRun r = test::runBounded(QStringLiteral("tarmin-tool"), {"tmd-dump", c.path});
        // The memory limit holds for accepted files as well as refused ones.
        EXPECT_LT(r.peakKb, test::kHostileMemoryLimitKb);
        if (c.expected == TmdLoad::Ok) {
            EXPECT_EQ(r.code, 0) << r.errText().toStdString();
            EXPECT_EQ(loaded.units.size(), 1u);
            continue;
        }
        EXPECT_EQ(r.code, 1);
        // A refusal prints nothing to standard output; the message goes to the error stream alone.
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.errText().trimmed(), c.expected == TmdLoad::NotFound ? QStringLiteral("Файл не найден") : QStringLiteral("Ошибка чтения файла"));
    }
}
