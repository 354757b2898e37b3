// The GIF codec against independent readers and writers: giflib's giftext and gifbuild and
// ImageMagick, over the GIFs that Debian ships with apache2-data and docbook-xsl and over
// fixtures that gifbuild and convert make here. Our side runs in this process, as the tool's
// `gif` and `picture` commands run it: the corpus costs no start of ours per file.
#include "report/pictures/gif/gifcodec.h"
#include "report/pictures/gif/gifimage.h"

#include "common/exception.h"
#include "report/canvas/paintercanvas.h"
#include "support/files.h"
#include "support/process.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using namespace tarmin::test;
using tarmin::report::TGif;
using tarmin::report::TGifImageDescriptor;

namespace {

const QString kConvert = QStringLiteral("/usr/bin/convert-im6.q16");
const QString kIdentify = QStringLiteral("/usr/bin/identify-im6.q16");

// Reads `path` with `read` (which loads from the open file); false, with the file named in a
// failure, when it cannot be opened or read.
template <typename Read>
bool readGifFile(const QString &path, Read read)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return false;
    }
    try {
        read(file);
    } catch (const tarmin::Exception &e) {
        ADD_FAILURE() << path.toStdString() << ": " << e.message().toStdString();
        return false;
    }
    return true;
}

// Every image's colour indices in stored order (interlaced rows by pass), as giftext -r writes
// them.
QByteArray storedRasters(const QString &path)
{
    TGif gif;
    if (!readGifFile(path, [&](QIODevice &f) { gif.LoadFromStream(f); }))
        return {};
    return tarmin::report::gifStoredRasters(gif);
}

// The file as the codec writes it back.
bool resaveGif(const QString &in, const QString &out)
{
    TGif gif;
    return readGifFile(in, [&](QIODevice &f) { gif.LoadFromStream(f); }) && writeFileBytes(out, gif.SaveToBytes());
}

// The picture as a report draws it at its own size, transparent where it is.
QImage drawnPicture(const QString &path)
{
    tarmin::report::TqnvGIFImage picture;
    if (!readGifFile(path, [&](QIODevice &f) { picture.LoadFromStream(f); }))
        return {};
    QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    tarmin::report::PainterCanvas canvas(&image);
    picture.Draw(canvas, tarmin::report::Rect::fromQRect(image.rect()));
    return image;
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

// Every image's "+left +top width height delay disposal" in identify's form.
QStringList ourFrames(const QString &file, int *loop)
{
    static const char *const disposals[] = {"Undefined", "None", "Background", "Previous"};
    TGif gif;
    if (!readGifFile(file, [&](QIODevice &f) { gif.LoadFromStream(f); }))
        return {};
    *loop = gif.LoopCount();
    QStringList frames;
    for (int i = 0; i < gif.ImageCount(); ++i) {
        const TGifImageDescriptor &d = gif.ImageDescriptor(i);
        const int disposal = gif.ImageDisposal(i);
        frames << QStringLiteral("+%1 +%2 %3 %4 %5 %6")
                      .arg(d.rLeft)
                      .arg(d.rTop)
                      .arg(d.rWidth)
                      .arg(d.rHeight)
                      .arg(gif.ImageDelay(i))
                      .arg(disposal >= 0 && disposal < 4 ? QString::fromLatin1(disposals[disposal]) : QString::number(disposal));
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
        ASSERT_FALSE(theirs.out.isEmpty()) << f.toStdString();
        EXPECT_TRUE(storedRasters(f) == theirs.out) << f.toStdString();
    }
}

TEST_F(GifOracle, ResavedFilesGiveTheOriginalsDump)
{
    for (const QString &f : *s_files) {
        const QString out = s_dir->filePath("resaved.gif");
        ASSERT_TRUE(resaveGif(f, out)) << f.toStdString();
        EXPECT_EQ(dumpWithoutTail(out).toStdString(), dumpWithoutTail(f).toStdString()) << f.toStdString();
    }
}

TEST_F(GifOracle, FirstFrameEqualsImageMagickWhereOpaque)
{
    for (const QString &f : *s_files) {
        const QImage ours = drawnPicture(f);
        ASSERT_FALSE(ours.isNull()) << f.toStdString();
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
    // Against the tool's own start-up peak for the same command (its module holds every report
    // library), on a file that is not there.
    const ProcessResult idle = runProcess(QStringLiteral("python3"), {"-c", measure, builtProgram(QStringLiteral("tarmin-report")), "picture",
                                                                      "decode", dir.filePath("missing.gif")});
    const QStringList idleFigures = idle.outText().trimmed().split(' ');
    ASSERT_EQ(idleFigures.size(), 2) << idle.errText().toStdString();
    EXPECT_LT(figures[1].toLongLong() - idleFigures[1].toLongLong(), 64 * 1024);
}
