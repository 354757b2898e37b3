// Every SVG of two Debian packages (icons, and a renderer's test files including its crash and
// error cases) loads and renders at 256 x 256, or raises. Run under the sanitizers, this is the
// check that no outside document makes the model read or write out of bounds. How long the
// renders take is a figure of the benchmarks (bench/report_svg).
#include "common/exception.h"
#include "report/pictures/svg/svgelements.h"
#include "report/pictures/svg/svgrender.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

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

TEST(SvgCorpus, EveryFileRendersOrRaises)
{
    const QStringList files = corpusFiles();
    // Both packages are installed by the project's set-up; an empty corpus is a set-up fault.
    ASSERT_GT(files.size(), 1000);
    int raised = 0;
    for (const QString &file : files) {
        try {
            const QImage image = RenderSVGFile(file, 256, 256, Qt::white);
            EXPECT_EQ(image.size(), QSize(256, 256)) << file.toStdString();
        } catch (const tarmin::Exception &e) {
            ++raised;
            std::cout << file.toStdString() << ": " << e.message().toStdString() << "\n";
        }
    }
    std::cout << files.size() << " files, " << raised << " raised\n";
}

// Each hostile document is tens of megabytes; every one runs into a limit of the reader, which
// drops what lies past it: elements nested past the depth limit, a picture past the size limit,
// path data after its first error. A reader that loops is caught by the test's watchdog.
TEST(SvgCorpus, HostileDocumentsStopAtTheirLimits)
{
    QByteArray nested = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">";
    for (int i = 0; i < 100000; ++i)
        nested += "<g>";
    nested += "<rect id=\"deep\" width=\"5\" height=\"5\"/>";
    for (int i = 0; i < 100000; ++i)
        nested += "</g>";
    nested += "<rect id=\"after\" width=\"5\" height=\"5\"/></svg>";
    const QByteArray hugeAttribute = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><path id=\"path\" d=\"M 0 0"
        + QByteArray(10 * 1024 * 1024, 'L') + " 5 5\" stroke=\"red\"/><polygon points=\""
        + QByteArray("1 2 ").repeated(200000) + "\"/></svg>";
    const QByteArray bigDataUri = "<svg xmlns=\"http://www.w3.org/2000/svg\"><image id=\"picture\" width=\"5\" height=\"5\" href=\"data:image/png;base64,"
        + QByteArray(90 * 1024 * 1024, 'A') + "\"/></svg>";
    const auto render = [](TSVGRootObj &root, const QByteArray &document) {
        try {
            root.LoadFromStream(document);
            RenderSVGRoot(root, 64, 64, Qt::white);
        } catch (const tarmin::Exception &) {
        }
    };
    {
        TSVGRootObj root;
        render(root, nested);
        EXPECT_EQ(root.FindByID(QStringLiteral("deep")), nullptr);
        EXPECT_NE(root.FindByID(QStringLiteral("after")), nullptr);
    }
    {
        TSVGRootObj root;
        render(root, hugeAttribute);
        const auto *path = dynamic_cast<Tel_path *>(root.FindByID(QStringLiteral("path")));
        ASSERT_NE(path, nullptr);
        EXPECT_LE(path->CommandCount(), 1);
    }
    {
        TSVGRootObj root;
        render(root, bigDataUri);
        const auto *image = dynamic_cast<Tel_image *>(root.FindByID(QStringLiteral("picture")));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->Image(), nullptr);
    }
}
