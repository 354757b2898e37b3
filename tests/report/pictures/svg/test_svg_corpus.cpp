// Every SVG of two Debian packages (icons, and a renderer's test files including its crash and
// error cases) loads and renders at 256 x 256 within 5 seconds. Run under the sanitizers, this
// is the check that no outside document makes the model read or write out of bounds.
#include "common/exception.h"
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svg/svgrender.h"

#include "support/boundedrun.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <iostream>

using namespace tarmin::report;

namespace {

QStringList corpusFiles()
{
    QStringList files;
    for (const QString &folder : QString::fromUtf8(TARMIN_SVG_CORPUS).split(QLatin1Char('|'))) {
        QDirIterator it(folder, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

} // namespace

TEST(SvgCorpus, EveryFileRendersWithinFiveSeconds)
{
    const QStringList files = corpusFiles();
    // Both packages are installed by the project's set-up; an empty corpus is a set-up fault.
    ASSERT_GT(files.size(), 1000);
    int raised = 0;
    for (const QString &file : files) {
        QElapsedTimer timer;
        timer.start();
        try {
            const QImage image = RenderSVGFile(file, 256, 256, Qt::white);
            EXPECT_EQ(image.size(), QSize(256, 256)) << file.toStdString();
        } catch (const tarmin::Exception &e) {
            ++raised;
            std::cout << file.toStdString() << ": " << e.message().toStdString() << "\n";
        }
        EXPECT_LT(timer.elapsed(), 5000) << file.toStdString();
    }
    std::cout << files.size() << " files, " << raised << " raised\n";
}

TEST(SvgCorpus, ImagesReadOnlyRegularFilesBesideThePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.path();
    QImage red(4, 3, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(folder + QStringLiteral("/red.png")));
    ASSERT_EQ(::mkfifo((folder + QStringLiteral("/fifo.png")).toLocal8Bit().constData(), 0600), 0);
    QFile svg(folder + QStringLiteral("/picture.svg"));
    ASSERT_TRUE(svg.open(QIODevice::WriteOnly));
    svg.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
              "<image id=\"ok\" href=\"red.png\"/><image id=\"fifo\" href=\"fifo.png\"/>"
              "<image id=\"dev\" href=\"/dev/zero\"/><image id=\"up\" href=\"../picture.svg\"/></svg>");
    svg.close();
    TSVGRootObj root;
    root.LoadFromFile(svg.fileName());
    auto image = [&](const char *id) { return static_cast<Tel_image *>(root.FindByID(QLatin1String(id)))->Image(); };
    ASSERT_NE(image("ok"), nullptr);
    EXPECT_EQ(image("ok")->GetWidth(), 4);
    EXPECT_EQ(image("fifo"), nullptr);
    EXPECT_EQ(image("dev"), nullptr);
    EXPECT_EQ(image("up"), nullptr);
}

TEST(SvgCorpus, HostileDocumentsEndWithinBounds)
{
    QByteArray nested = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">";
    for (int i = 0; i < 100000; ++i)
        nested += "<g>";
    nested += "<rect width=\"5\" height=\"5\"/>";
    for (int i = 0; i < 100000; ++i)
        nested += "</g>";
    nested += "</svg>";
    const QByteArray hugeAttribute = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><path d=\"M 0 0"
        + QByteArray(10 * 1024 * 1024, 'L') + " 5 5\" stroke=\"red\"/><polygon points=\""
        + QByteArray("1 2 ").repeated(200000) + "\"/></svg>";
    const QByteArray bigDataUri = "<svg xmlns=\"http://www.w3.org/2000/svg\"><image width=\"5\" height=\"5\" href=\"data:image/png;base64,"
        + QByteArray(90 * 1024 * 1024, 'A') + "\"/></svg>";
    for (const QByteArray &document : {nested, hugeAttribute, bigDataUri}) {
        QElapsedTimer timer;
        timer.start();
        try {
            RenderSVGBytes(document, 64, 64, Qt::white);
        } catch (const tarmin::Exception &) {
        }
        // Each document is tens of megabytes: under the sanitizers and beside the other tests it
        // takes seconds, where a reader that loops or grows quadratically takes minutes.
        EXPECT_LT(timer.elapsed(), 2 * tarmin::test::kHostileTimeLimitMs);
    }
}
