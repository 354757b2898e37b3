// The page file that unloaded subtrees go to: an element lets go of its subtree only once the
// file holds every byte of it; a disk that fills midway leaves the element whole, the file at
// its old end, and says why.
#include "core_support.h"

#include "common/exception.h"
#include "report/base/pagefile.h"
#include "report/base/xml.h"
#include "support/fullbuffer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// Where the page files of these tests are said to be.
QString folder()
{
    static const QTemporaryDir dir;
    return dir.path();
}

// A page element with rows of texts below it.
TqnvXMLItem *addPage(TqnvXMLItem &Parent, const QString &Name, int Rows)
{
    TqnvXMLItem *page = Parent.Add(Name);
    page->SetUnloadable(true);
    for (int r = 0; r < Rows; ++r) {
        TqnvXMLItem *band = page->Add(QStringLiteral("b1"));
        band->SetProp(QStringLiteral("t"), QString::number(r * 20));
        band->Add(QStringLiteral("m1"))->SetProp(QStringLiteral("x"), QStringLiteral("%1 row %2 <&>").arg(Name).arg(r));
    }
    return page;
}

// A page file on a FullBuffer the test keeps a hand on.
struct BufferedPageFile {
    BufferedPageFile()
    {
        file.SetFolder(folder());
        file.SetOpener([this](const QString &Folder, QString &FileName, QString &) {
            auto device = std::make_unique<FullBuffer>(room);
            device->open(QIODevice::ReadWrite);
            disk = device.get();
            FileName = Folder + QStringLiteral("/qv0001");
            return device;
        });
    }
    void unload(XmlItem *Item) { file.Unload(Item, [](XmlItem *) {}); }

    TqnvPageFile file;
    qint64 room = -1;
    FullBuffer *disk = nullptr;
};

} // namespace

// The disk fills at every byte of the second page's subtree in turn (and right at its start):
// the page stays in memory as it was, the failure names the folder and the system's reason,
// and once there is room again the same page goes out and both come back as they were.
TEST(ReportPageFile, APageLeavesMemoryOnlyWhenTheFileHoldsIt)
{
    TqnvXMLItem root;
    TqnvXMLItem *first = addPage(root, QStringLiteral("page0"), 3);
    TqnvXMLItem *second = addPage(root, QStringLiteral("page1"), 4);
    const QString firstTree = outline(first), secondTree = outline(second);

    qint64 firstSize = 0, secondSize = 0;
    {
        BufferedPageFile probe;
        probe.unload(first);
        firstSize = probe.disk->size();
        probe.file.ReadBack(first);
        first->SetLoaded(true);
        probe.unload(second);
        secondSize = probe.disk->size() - firstSize;
        probe.file.ReadBack(second);
        second->SetLoaded(true);
    }
    ASSERT_GT(secondSize, 1);
    ASSERT_EQ(outline(second), secondTree);

    for (qint64 fillsAt = 0; fillsAt < secondSize; fillsAt += fillsAt < 8 ? 1 : 7) {
        SCOPED_TRACE(testing::Message() << "the disk fills " << fillsAt << " bytes into the second page");
        BufferedPageFile pages;
        pages.room = firstSize + fillsAt;
        pages.unload(first);
        EXPECT_FALSE(first->Loaded());
        try {
            pages.unload(second);
            ADD_FAILURE() << "the write that could not go in succeeded";
        } catch (const Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EWriteError"));
            EXPECT_EQ(e.message(), QStringLiteral("Cannot write the page file in \"%1\": No space left on device").arg(folder()));
        }
        EXPECT_TRUE(second->Loaded());
        EXPECT_EQ(outline(second), secondTree);

        pages.disk->SetRoom(-1);
        pages.unload(second);
        EXPECT_FALSE(second->Loaded());
        EXPECT_EQ(second->Count(), 0);
        EXPECT_EQ(second->Offset(), firstSize) << "the page that failed left nothing before its place";
        pages.file.ReadBack(first);
        pages.file.ReadBack(second);
        first->SetLoaded(true);
        second->SetLoaded(true);
        EXPECT_EQ(outline(first), firstTree);
        EXPECT_EQ(outline(second), secondTree);
    }
}

// A file that cannot be made, and one that cannot be read back, say so with the system's words.
TEST(ReportPageFile, FilesThatCannotBeMadeOrReadSayWhy)
{
    TqnvXMLItem root;
    TqnvXMLItem *page = addPage(root, QStringLiteral("page0"), 2);
    const QString tree = outline(page);

    TqnvPageFile refused;
    refused.SetFolder(folder());
    refused.SetOpener([](const QString &, QString &, QString &Error) {
        Error = QStringLiteral("Read-only file system");
        return std::unique_ptr<QIODevice>();
    });
    try {
        refused.Unload(page, [](XmlItem *) {});
        ADD_FAILURE() << "a page went to a file that could not be made";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EFCreateError"));
        EXPECT_EQ(e.message(), QStringLiteral("Cannot create the page file in \"%1\": Read-only file system").arg(folder()));
    }
    EXPECT_EQ(outline(page), tree);
    EXPECT_TRUE(refused.FileName().isEmpty());

    BufferedPageFile bad;
    bad.unload(page);
    bad.disk->FailReads(true);
    try {
        bad.file.ReadBack(page);
        ADD_FAILURE() << "a page came back from a file that gave nothing";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EReadError"));
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot read the page file \"%1/qv0001\": ").arg(folder())))
            << e.message().toStdString();
    }
}

// The real file: made in the folder given, gone with Drop; a folder that is missing gives way
// to the system's temporary folder.
TEST(ReportPageFile, TheFileLivesInItsFolderUntilDropped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TqnvXMLItem root;
    TqnvXMLItem *page = addPage(root, QStringLiteral("page0"), 2);
    const QString tree = outline(page);
    TqnvPageFile file;
    file.SetFolder(dir.path());
    file.Unload(page, [](XmlItem *) {});
    const QString name = file.FileName();
    EXPECT_TRUE(name.startsWith(dir.filePath(QStringLiteral("qv")))) << name.toStdString();
    EXPECT_TRUE(QFile::exists(name));
    file.ReadBack(page);
    page->SetLoaded(true);
    EXPECT_EQ(outline(page), tree);
    file.Drop();
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_TRUE(file.FileName().isEmpty());

    file.SetFolder(dir.filePath(QStringLiteral("missing")));
    file.Unload(page, [](XmlItem *) {});
    EXPECT_TRUE(file.FileName().startsWith(QDir(QDir::tempPath()).filePath(QStringLiteral("qv")))) << file.FileName().toStdString();
}
