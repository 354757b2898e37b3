// The GIF codec against independent readers and writers: giflib's giftext and gifbuild and
// ImageMagick, over the GIFs that Debian ships with apache2-data and docbook-xsl and over
// fixtures that gifbuild and convert make here.
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace tarmin::test;

namespace {

const QString kConvert = QStringLiteral("/usr/bin/convert-im6.q16");
const QString kIdentify = QStringLiteral("/usr/bin/identify-im6.q16");

// Our tool once per file of the corpus, some 600 starts in all. Its leaks are the unit tests'
// and the fuzz targets' business; the exit scan for them would cost about half of each start.
ProcessResult runOurs(const QStringList &args)
{
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    const QString asan = options.environment.value(QStringLiteral("ASAN_OPTIONS"));
    options.environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               (asan.isEmpty() ? QString() : asan + QLatin1Char(':')) + QStringLiteral("detect_leaks=0"));
    return runBuilt(QStringLiteral("tarmin-report"), args, options);
}

QStringList corpus()
{
    QStringList files;
    for (const char *dir : {"/usr/share/apache2/icons", "/usr/share/xml/docbook/stylesheet/docbook-xsl"}) {
        QDirIterator it(QString::fromLatin1(dir), {QStringLiteral("*.gif")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

// gifbuild's text form of fixtures: interlaced, local maps, a loop count, transparency,
// disposal 2 and 3, a comment between images.
const char kFixture[] = R"(screen width 6
screen height 5
screen colors 4
screen background 0
pixel aspect byte 0
screen map
	rgb 000 000 000 is a
	rgb 255 000 000 is b
	rgb 000 255 000 is c
	rgb 000 000 255 is d
end
netscape loop 3
graphics control
	disposal mode 2
	delay 15
	transparent index 3
end
image # 1
image left 0
image top 0
image interlaced
image bits 6 by 5
aabbcc
abcdab
dddddd
cbacba
aaaddd
comment
between
end
graphics control
	disposal mode 3
	delay 7
	transparent index 0
end
image # 2
image left 2
image top 1
image map
	rgb 010 020 030 is x
	rgb 040 050 060 is y
end
image bits 3 by 3
xyx
yxy
xyx
)";

class GifOracle : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        s_files = new QStringList(corpus());
        ASSERT_GE(s_files->size(), 150) << "the GIFs of apache2-data and docbook-xsl (scripts/deps.sh installs them)";
        const QString txt = s_dir->filePath("fixture.txt");
        ASSERT_TRUE(writeFileBytes(txt, kFixture));
        const ProcessResult built = runProcess(QStringLiteral("gifbuild"), {txt});
        ASSERT_EQ(built.code, 0) << built.errText().toStdString();
        ASSERT_TRUE(writeFileBytes(s_dir->filePath("fixture.gif"), built.out));
        const QString anim = s_dir->filePath("anim.gif");
        const ProcessResult made = runProcess(kConvert, {"-delay", "20", "-size", "40x30", "xc:red", "xc:blue", "-page", "+5+4",
                                                          "-size", "10x8", "xc:lime", "-loop", "5", anim});
        ASSERT_EQ(made.code, 0) << made.errText().toStdString();
        *s_files << s_dir->filePath("fixture.gif") << anim;
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        delete s_dir;
    }

    static QTemporaryDir *s_dir;
    static QStringList *s_files;
};

QTemporaryDir *GifOracle::s_dir = nullptr;
QStringList *GifOracle::s_files = nullptr;

// gifbuild's dump without its comments and without the extensions after the last image, which
// the codec drops.
QString dumpWithoutTail(const QString &file)
{
    const ProcessResult r = runProcess(QStringLiteral("gifbuild"), {"-d", file});
    QStringList lines;
    for (const QString &line : r.outText().split('\n'))
        if (!line.startsWith('#'))
            lines << line;
    qsizetype last = -1;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith("image bits "))
            last = i;
    if (last >= 0) {
        qsizetype end = last + 1;
        while (end < lines.size() && !lines[end].isEmpty())
            ++end;
        lines = lines.mid(0, end);
    }
    return lines.join('\n');
}

// The "image N: left .. top .. width .. height .. delay .. disposal .." lines of `picture info`
// in identify's form.
QStringList ourFrames(const QString &file, int *loop)
{
    const ProcessResult r = runOurs({"picture", "info", file});
    static const QRegularExpression image(QStringLiteral(
        R"(^image \d+: left (\d+) top (\d+) width (\d+) height (\d+) delay (\d+) disposal (\d+))"));
    static const QRegularExpression loopLine(QStringLiteral(R"(^loop count: (-?\d+))"));
    static const char *const disposals[] = {"Undefined", "None", "Background", "Previous"};
    QStringList frames;
    for (const QString &line : r.outLines()) {
        if (const auto m = loopLine.match(line); m.hasMatch())
            *loop = m.captured(1).toInt();
        if (const auto m = image.match(line); m.hasMatch())
            frames << QStringLiteral("+%1 +%2 %3 %4 %5 %6")
                          .arg(m.captured(1), m.captured(2), m.captured(3), m.captured(4), m.captured(5),
                               QString::fromLatin1(disposals[m.captured(6).toInt()]));
    }
    return frames;
}

// The loop count as the file's bytes hold it: the NETSCAPE block's first sub-block 01 lo hi.
int loopFromBytes(const QByteArray &bytes)
{
    const qsizetype at = bytes.indexOf("NETSCAPE2.0");
    if (at < 0 || at + 15 > bytes.size() || bytes[at + 11] != 3)
        return -1;
    return uint8_t(bytes[at + 13]) | uint8_t(bytes[at + 14]) << 8;
}

} // namespace

TEST_F(GifOracle, IndexRastersEqualGiftext)
{
    for (const QString &f : *s_files) {
        const ProcessResult theirs = runProcess(QStringLiteral("giftext"), {"-r", f});
        const ProcessResult ours = runOurs({"gif", "raw", f});
        ASSERT_EQ(ours.code, 0) << f.toStdString() << ours.errText().toStdString();
        ASSERT_FALSE(theirs.out.isEmpty()) << f.toStdString();
        EXPECT_TRUE(ours.out == theirs.out) << f.toStdString();
    }
}

TEST_F(GifOracle, ResavedFilesGiveTheOriginalsDump)
{
    for (const QString &f : *s_files) {
        const QString out = s_dir->filePath("resaved.gif");
        const ProcessResult r = runOurs({"gif", "resave", f, out});
        ASSERT_EQ(r.code, 0) << f.toStdString() << r.errText().toStdString();
        EXPECT_EQ(dumpWithoutTail(out).toStdString(), dumpWithoutTail(f).toStdString()) << f.toStdString();
    }
}

TEST_F(GifOracle, FirstFrameEqualsImageMagickWhereOpaque)
{
    for (const QString &f : *s_files) {
        const QString png = s_dir->filePath("first.png");
        const ProcessResult r = runOurs({"picture", "decode", f, "--png", png});
        ASSERT_EQ(r.code, 0) << f.toStdString() << r.errText().toStdString();
        const QImage ours = QImage(png).convertToFormat(QImage::Format_ARGB32);
        const ProcessResult geometry = runProcess(kIdentify, {"-format", "%w %h %X %Y\n", f});
        const QStringList g = geometry.outLines().value(0).split(' ');
        ASSERT_EQ(g.size(), 4) << f.toStdString();
        const int w = g[0].toInt(), h = g[1].toInt(), left = g[2].toInt(), top = g[3].toInt();
        const ProcessResult rgba = runProcess(kConvert, {f + "[0]", "rgba:-"});
        ASSERT_EQ(rgba.out.size(), qsizetype(w) * h * 4) << f.toStdString();
        int wrong = 0;
        for (int y = 0; y < h && y + top < ours.height(); ++y) {
            for (int x = 0; x < w && x + left < ours.width(); ++x) {
                const auto *p = reinterpret_cast<const uint8_t *>(rgba.out.constData()) + (qsizetype(y) * w + x) * 4;
                const QRgb o = ours.pixel(x + left, y + top);
                const bool same = p[3] == 255 ? o == qRgba(p[0], p[1], p[2], 255) : qAlpha(o) == p[3];
                wrong += same ? 0 : 1;
            }
        }
        EXPECT_EQ(wrong, 0) << f.toStdString();
    }
}

TEST_F(GifOracle, PropertiesEqualIdentify)
{
    for (const QString &f : *s_files) {
        int loop = -2;
        const QStringList ours = ourFrames(f, &loop);
        const ProcessResult theirs = runProcess(kIdentify, {"-format", "%X %Y %w %h %T %D\n", f});
        QStringList expected;
        for (QString line : theirs.outLines()) {
            // Without a delay identify says 0; the codec reads a missing delay as 1.
            QStringList parts = line.split(' ');
            if (parts.size() == 6 && parts[4] == "0")
                parts[4] = "1";
            expected << parts.join(' ');
        }
        EXPECT_EQ(ours, expected) << f.toStdString();
        EXPECT_EQ(loop, loopFromBytes(readFileBytes(f))) << f.toStdString();
    }
}

TEST_F(GifOracle, FixtureHoldsWhatItWasMadeWith)
{
    // The fixtures themselves: the loop count of gifbuild and of convert -loop 5 (written as 4).
    int loop = 0;
    EXPECT_EQ(ourFrames(s_dir->filePath("fixture.gif"), &loop).size(), 2);
    EXPECT_EQ(loop, 3);
    EXPECT_EQ(ourFrames(s_dir->filePath("anim.gif"), &loop).size(), 3);
    EXPECT_EQ(loop, 4);
}

TEST(GifHostile, HugeScreenEndsInItsErrorInLittleMemory)
{
    // 20 bytes declaring a 65535 x 65535 screen with one image cut short.
    QTemporaryDir dir;
    const QString f = dir.filePath("huge.gif");
    ASSERT_TRUE(writeFileBytes(f, QByteArray("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00\x2C\x00\x00\x00\x00\xFF\xFF", 20)));
    // The peak is measured by a small parent of its own, since this test program's other
    // children (ImageMagick) are larger.
    const char *measure = "import resource, subprocess, sys\n"
                          "p = subprocess.run(sys.argv[1:], capture_output=True)\n"
                          "sys.stderr.write(p.stderr.decode())\n"
                          "print(p.returncode, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n";
    const ProcessResult r =
        runProcess(QStringLiteral("python3"), {"-c", measure, builtProgram(QStringLiteral("tarmin-report")), "picture", "decode", f});
    const QStringList figures = r.outText().trimmed().split(' ');
    ASSERT_EQ(figures.size(), 2) << r.errText().toStdString();
    EXPECT_EQ(figures[0], "1");
    EXPECT_TRUE(r.errText().contains("TGif: Animated GIF too large")) << r.errText().toStdString();
    // Against the tool's own start-up peak (it links every report library and the interpreter).
    const ProcessResult idle =
        runProcess(QStringLiteral("python3"), {"-c", measure, builtProgram(QStringLiteral("tarmin-report")), "help"});
    const QStringList idleFigures = idle.outText().trimmed().split(' ');
    ASSERT_EQ(idleFigures.size(), 2) << idle.errText().toStdString();
    EXPECT_LT(figures[1].toLongLong() - idleFigures[1].toLongLong(), 64 * 1024);
}
