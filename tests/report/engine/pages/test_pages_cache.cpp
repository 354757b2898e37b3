// The page cache alone, over a document of page elements and a page file that fills up: a page
// leaves memory only once the file holds it, the run hears the disk's reason, and a page that
// cannot be read back is told apart from a page that cannot be built.
#include "common/exception.h"
#include "report/engine/pagecache.h"
#include "support/fullbuffer.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

constexpr int kPages = 6;
constexpr int kRows = 5;

QByteArray savedBytes(TqnvXMLDocument &Document)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Document.SaveToStream(out);
    return out.data();
}

// A store's document: pages of bands of memos, every page after the second unloadable, each
// element counted as the store counts what it writes. The page file is a FullBuffer.
struct PagesOnADisk {
    PagesOnADisk()
    {
        document.Root()->SetName(QStringLiteral("preparedreport"));
        pages = document.Root()->Add(QStringLiteral("previewpages"));
        for (int p = 0; p < kPages; ++p) {
            TqnvXMLItem *page = pages->Add(QStringLiteral("page0"));
            page->SetUnloadable(p >= 2);
            cache.Written(*page);
            for (int r = 0; r < kRows; ++r) {
                TqnvXMLItem *band = page->Add(QStringLiteral("b1"));
                band->SetProp(QStringLiteral("t"), QString::number(r * 20));
                TqnvXMLItem *memo = band->Add(QStringLiteral("m1"));
                memo->SetProp(QStringLiteral("x"), QStringLiteral("page %1 row %2").arg(p).arg(r));
                cache.Written(*band);
                cache.Written(*memo);
            }
        }
        cache.UseFileCache = true;
        cache.MaxMemSize = 0;
        cache.PageFile().SetOpener([this](const QString &, QString &FileName, QString &) {
            auto device = std::make_unique<FullBuffer>(room);
            device->open(QIODevice::ReadWrite);
            disk = device.get();
            FileName = QStringLiteral("/full/qv0001");
            return device;
        });
        whole = savedBytes(document);
    }
    TqnvXMLItem *page(int Index) const { return pages->Items(Index); }
    // The bytes one page takes in the file.
    qint64 pageBytes() const
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        TqnvXMLWriter writer(out);
        writer.WriteRootItem(page(2));
        return out.size();
    }

    TqnvXMLDocument document;
    TqnvPageCache cache{document};
    TqnvXMLItem *pages = nullptr;
    qint64 room = -1;
    FullBuffer *disk = nullptr;
    QByteArray whole;
};

} // namespace

// The file has room for one page and a half: the newest of the old pages goes there, the one
// before it fails midway and stays in memory with everything it held, and the one in the
// making (the last) and the first two never move. The document still saves whole, and the page
// that went out comes back.
TEST(PageCache, APageTheFileCannotTakeStaysInMemory)
{
    PagesOnADisk store;
    store.room = store.pageBytes() * 3 / 2;
    try {
        store.cache.UnloadOldPages(*store.pages);
        ADD_FAILURE() << "a page was taken by a full disk";
    } catch (const Exception &e) {
        EXPECT_EQ(e.className(), QStringLiteral("EWriteError"));
        EXPECT_EQ(e.message(), QStringLiteral("Cannot write the page file in \"/full\": No space left on device"));
    }
    const std::vector<bool> loaded{true, true, true, true, false, true};
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(store.page(i)->Loaded(), loaded[size_t(i)]) << "page " << i;
    EXPECT_EQ(store.page(3)->Count(), kRows);
    EXPECT_EQ(savedBytes(store.document), store.whole);

    store.cache.Load(store.page(4));
    EXPECT_TRUE(store.page(4)->Loaded());
    EXPECT_EQ(savedBytes(store.document), store.whole);
    EXPECT_TRUE(store.cache.ReadFailure().isEmpty());
}

// Below the limit nothing moves, and without the file cache nothing ever does.
TEST(PageCache, PagesMoveOnlyPastTheLimitWithTheFileCache)
{
    PagesOnADisk store;
    store.cache.MaxMemSize = 1;
    store.cache.UnloadOldPages(*store.pages);
    store.cache.MaxMemSize = 0;
    store.cache.UseFileCache = false;
    store.cache.UnloadOldPages(*store.pages);
    for (int i = 0; i < kPages; ++i)
        EXPECT_TRUE(store.page(i)->Loaded()) << "page " << i;
    EXPECT_TRUE(store.cache.TempFile().isEmpty());
}

// A page file that gives nothing back: the page cannot come back, the failure is remembered
// for the writers of the pages, and a store emptied forgets it with the file.
TEST(PageCache, APageTheFileCannotGiveBackIsRemembered)
{
    PagesOnADisk store;
    store.cache.UnloadOldPages(*store.pages);
    ASSERT_FALSE(store.page(2)->Loaded());
    store.disk->FailReads(true);
    EXPECT_THROW(store.cache.Load(store.page(2)), Exception);
    EXPECT_FALSE(store.page(2)->Loaded());
    EXPECT_EQ(store.cache.ReadFailure(), QStringLiteral("Cannot read the page file \"/full/qv0001\": Input/output error"));
    store.cache.Reset();
    EXPECT_TRUE(store.cache.ReadFailure().isEmpty());
    EXPECT_TRUE(store.cache.TempFile().isEmpty());
}
