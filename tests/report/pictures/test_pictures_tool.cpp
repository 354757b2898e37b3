// tarmin-report picture info|decode over each format: a raster picture is read without the GUI
// application or the report's set-up, a vector one (with text) with them, and both say the
// same as before that split; a file that is not what its first bytes claim is an error.
#include "support/process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using namespace tarmin::test;

namespace {

// The texts are kept as the tool prints them, so they can be put straight into the expected output
// lines.
struct PictureCase {
    const char *file;
    const char *format;
    const char *size;
};

// Made by ImageMagick from one photograph-like picture; the SVG has a text element.
const PictureCase kCases[] = {
    {"p.jpg", "JPG", "64 x 48"},
    {"p.png", "PNG", "64 x 48"},
    {"p.bmp", "BMP", "64 x 48"},
    {"p.ico", "ICO", "32 x 24"},
    {"p.svg", "SVG", "200 x 120"},
};

// It has no XML declaration, so it serves as the bare case and can also be appended to a prolog to
// make the declared one.
const char kSvg[] = "<svg xmlns='http://www.w3.org/2000/svg' width='200' height='120'>"
                    "<rect x='10' y='10' width='80' height='50' fill='#c04020'/>"
                    "<text x='20' y='100' font-size='20'>Text</text></svg>";

class PictureTool : public ::testing::Test {
protected:
    // Runs once for the whole suite, since making the files starts several processes. The tests
    // share the directory, so each new file needs a name that doesn't clash with the p.* sources.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString jpg = s_dir->filePath("p.jpg");
        ASSERT_EQ(runProcess("convert", {"-size", "64x48", "gradient:red-blue", "-quality", "90", jpg}).code, 0);
        for (const char *other : {"p.png", "p.bmp"})
            ASSERT_EQ(runProcess("convert", {jpg, s_dir->filePath(other)}).code, 0);
        // The resize fits the picture into 32x32 and keeps its ratio: 64x48 halves to 32x24, which
        // is the size the case table expects.
        ASSERT_EQ(runProcess("convert", {jpg, "-resize", "32x32", s_dir->filePath("p.ico")}).code, 0);
        QFile svg(s_dir->filePath("p.svg"));
        ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
        // The text is flushed when svg goes out of scope at the end of this function, before a
        // test hands the file to another process.
        svg.write(kSvg);
    }
    static void TearDownTestSuite()
    {
        // Deleting the object also removes the directory with everything the tests wrote into it.
        delete s_dir;
        s_dir = nullptr;
    }
    static QTemporaryDir *s_dir;
};

QTemporaryDir *PictureTool::s_dir = nullptr;

TEST_F(PictureTool, EveryFormatReadsAndDecodes)
{
    for (const PictureCase &c : kCases) {
        SCOPED_TRACE(c.file);
        const QString file = s_dir->filePath(c.file);
        const QString size = QStringLiteral("size: %1").arg(QLatin1String(c.size));
        const ProcessResult info = runBuilt("tarmin-report", {"picture", "info", file});
        ASSERT_EQ(info.code, 0) << info.errText().toStdString();
        EXPECT_TRUE(info.outLines().contains(QStringLiteral("format: %1").arg(QLatin1String(c.format))));
        EXPECT_TRUE(info.outLines().contains(size)) << info.outText().toStdString();
        const ProcessResult decode = runBuilt("tarmin-report", {"picture", "decode", file});
        ASSERT_EQ(decode.code, 0) << decode.errText().toStdString();
        EXPECT_TRUE(decode.outLines().contains(size)) << decode.outText().toStdString();
        // The suffix is added to the full name, so p.jpg gives p.jpg.png. Replacing the extension
        // instead would overwrite the source p.png.
        const QString png = s_dir->filePath(QStringLiteral("%1.png").arg(QLatin1String(c.file)));
        const ProcessResult written = runBuilt("tarmin-report", {"picture", "decode", file, "--png", png});
        ASSERT_EQ(written.code, 0) << written.errText().toStdString();
        // An outside program checks the written file, so a PNG that just our own reader would
        // accept doesn't pass.
        EXPECT_EQ(runProcess("pngcheck", {"-q", png}).code, 0);
    }
}

TEST_F(PictureTool, DamagedJpegIsAnError)
{
    const QString file = s_dir->filePath("bad.jpg");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The first two bytes are enough for the JPG format to claim the file, so the error has to
    // come from decoding. The \xE0 escape ends before "g", which is not a hex digit.
    static const char kBad[] = "\xFF\xD8\xFF\xE0garbage after the marker";
    // The size is reduced by one to leave out the terminating zero of the literal.
    f.write(kBad, sizeof kBad - 1);
    // Closing flushes the bytes; the tool runs while f is still in scope and would otherwise find
    // an incomplete file.
    f.close();
    for (const char *command : {"info", "decode"}) {
        SCOPED_TRACE(command);
        const ProcessResult r = runBuilt("tarmin-report", {"picture", command, file});
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.errText().contains("JPEG datastream contains no image")) << r.errText().toStdString();
    }
}

// svg render and svg tree take an SVG picture, with or without its XML declaration and doctype;
// a file of another kind (a PNG, a text, an HTML page) is said to be none, and nothing is
// written for it.
TEST_F(PictureTool, SvgCommandsTakeOnlySvgPictures)
{
    // Uses EXPECT because ASSERT returns without a value, which a lambda returning a path can't
    // do. The file is closed on return, so the path is ready for another process.
    const auto write = [](const QString &name, const QByteArray &bytes) {
        const QString path = s_dir->filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    };
    const QString declared = write("declared.svg", QByteArray("<?xml version='1.0' encoding='UTF-8'?>\n"
                                                              "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' "
                                                              "'http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd'>\n") +
                                                       kSvg);
    for (const QString &svg : {s_dir->filePath("p.svg"), declared}) {
        SCOPED_TRACE(svg.toStdString());
        const QString png = s_dir->filePath("svg.png");
        const ProcessResult render = runBuilt("tarmin-report", {"svg", "render", svg, "--png", png});
        ASSERT_EQ(render.code, 0) << render.errText().toStdString();
        // The whole output is compared, so an extra warning or line on standard output fails the
        // test too.
        EXPECT_EQ(render.outText(), png + QStringLiteral(": 200x120\n"));
        const ProcessResult tree = runBuilt("tarmin-report", {"svg", "tree", svg});
        ASSERT_EQ(tree.code, 0) << tree.errText().toStdString();
        EXPECT_TRUE(tree.outText().startsWith(QStringLiteral("svg "))) << tree.outText().toStdString();
    }
    // The order matters: others[2], the HTML page, is used again below. It is markup like SVG, so
    // being markup must not be enough to be accepted.
    const QString others[] = {s_dir->filePath("p.png"), write("note.txt", "just a line of text\n"),
                              write("page.html", "<html><body><p>a page</p></body></html>\n")};
    for (const QString &file : others) {
        SCOPED_TRACE(file.toStdString());
        const QString notSvg = file + QStringLiteral(" is not an SVG picture");
        // One name serves all the refused files and nothing may create it, for any of them.
        const QString png = s_dir->filePath("never.png");
        const ProcessResult render = runBuilt("tarmin-report", {"svg", "render", file, "--png", png});
        EXPECT_EQ(render.code, 1);
        EXPECT_EQ(render.errText(), QStringLiteral("svg: ") + notSvg + QLatin1Char('\n'));
        EXPECT_FALSE(QFile::exists(png));
        const ProcessResult tree = runBuilt("tarmin-report", {"svg", "tree", file});
        EXPECT_EQ(tree.code, 1);
        // With a single file the refusal goes to standard error alone; the listing of several
        // files below puts it into standard output.
        EXPECT_TRUE(tree.out.isEmpty()) << tree.outText().toStdString();
        EXPECT_EQ(tree.errText(), QStringLiteral("svg: ") + notSvg + QLatin1Char('\n'));
    }
    // Among several files the others are still listed.
    const ProcessResult several = runBuilt("tarmin-report", {"svg", "tree", others[2], declared});
    // One refused file is enough for exit code 1, even though the other one is listed in full.
    EXPECT_EQ(several.code, 1);
    // Each file gets a "# " heading and a refusal becomes a "! " line under it. Both paths go into
    // one arg call, which fills the places in a single pass, so a percent sign in a path isn't
    // taken for a place.
    EXPECT_TRUE(several.outText().startsWith(QStringLiteral("# %1\n! %1 is not an SVG picture\n# %2\nsvg ").arg(others[2], declared)))
        << several.outText().toStdString();
}

} // namespace
