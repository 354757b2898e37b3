// The picture cache of prepared pages: one copy per picture, kept through save and load, and
// still there after a second preparation into the same store; decoded once however often its
// pages are drawn; kept in files when asked; damaged entries.
#include "report/engine/picturecache.h"
#include "report/engine/previewpages.h"
#include "report/model/band.h"
#include "report/model/coreinit.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"
#include "report/model/viewsinit.h"
#include "report/pictures/formats/pictureformats.h"
#include "common/exception.h"
#include "support/files.h"
#include "support/fullbuffer.h"
#include "support/process.h"
#include "support/saved.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin::report;
using tarmin::test::savedBytes;

namespace {

QImage picture(QRgb colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixel(3, 4, qRgb(1, 2, 3));
    return image;
}

} // namespace

TEST(PagePictures, StoredOnceAndKeptThroughSaveAndLoad)
{
    const PictureFormatsScope formats;
    TqnvPreviewPages pages;
    pages.PictureCache().Options().SetCalculateHash(true);
    const int first = pages.AddPicture(picture(qRgb(51, 102, 204)));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(pages.AddPicture(picture(qRgb(51, 102, 204))), first);
    EXPECT_EQ(pages.AddPicture(picture(qRgb(200, 0, 0))), 2);
    EXPECT_EQ(pages.AddPicture(QImage()), 0);
    EXPECT_EQ(pages.PictureCache().Count(), 2);

    const QByteArray saved = savedBytes(pages);
    const QByteArray hex = pages.PictureCache().Bytes(1).toHex().toUpper();
    EXPECT_EQ(saved.count("<item stream="), 2);
    EXPECT_TRUE(saved.contains("stream=\"" + hex + "\"><size w=\"40\" h=\"30\"/>")) << saved.left(400).toStdString();

    TqnvPreviewPages again;
    again.PictureCache().Options().SetCalculateHash(true);
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    again.LoadFromStream(in);
    ASSERT_EQ(again.PictureCache().Count(), 2);
    EXPECT_EQ(again.PictureCache().OriginalSize(1), QSize(40, 30));
    EXPECT_EQ(again.PictureCache().GetImage(1).convertToFormat(QImage::Format_RGB32), picture(qRgb(51, 102, 204)));
    // A picture the loaded store already holds is not stored again.
    EXPECT_EQ(again.AddPicture(picture(qRgb(200, 0, 0))), 2);
}

// A second preparation clears the store: a picture seen in the first must be stored again,
// not answered with an index into the emptied cache.
TEST(PagePictures, SurviveSecondPreparation)
{
    const PictureFormatsScope formats;
    TqnvPreviewPages pages;
    pages.PictureCache().Options().SetCalculateHash(true);
    ASSERT_EQ(pages.AddPicture(picture(qRgb(9, 9, 9))), 1);
    pages.Clear();
    ASSERT_EQ(pages.AddPicture(picture(qRgb(9, 9, 9))), 1);
    EXPECT_FALSE(pages.PictureCache().GetImage(1).isNull());
}

TEST(PagePictures, HashOffHexAndBadEntries)
{
    TqnvPictureCache cache;
    EXPECT_EQ(cache.AddPictureBytes("abc", 1, 1), 1);
    EXPECT_EQ(cache.AddPictureBytes("abc", 1, 1), 2);
    EXPECT_EQ(cache.AddPictureBytes("abc", 0, 0), 0);
    EXPECT_EQ(cache.AddPictureBytes(QByteArray(), 5, 5), 0);
    EXPECT_TRUE(cache.GetImage(1).isNull());
    EXPECT_TRUE(cache.GetImage(0).isNull());
    EXPECT_TRUE(cache.GetImage(3).isNull());

    EXPECT_EQ(HexTextToBytes(QStringLiteral("00FFa1")), QByteArray("\x00\xFF\xA1", 3));
    EXPECT_EQ(HexTextToBytes(QStringLiteral("0AzzFF")), QByteArray("\x0A", 1));
    EXPECT_EQ(HexTextToBytes(QStringLiteral("ABC")), QByteArray("\xAB", 1));
    EXPECT_EQ(BytesToHexText(QByteArray("\x0A\xFF", 2)), QStringLiteral("0AFF"));
}

namespace {

// A design page whose band holds a picture view, prepared one band a page.
struct PictureDesign {
    std::unique_ptr<TqnvReportPage> page = std::make_unique<TqnvReportPage>();
    TqnvBand *band = nullptr;
    TqnvPictureView *view = nullptr;

    PictureDesign()
    {
        page->create(nullptr);
        page->SetName(QStringLiteral("Page1"));
        page->SetPaperWidth(100);
        page->SetPaperHeight(100);
        page->SetLeftMargin(0);
        page->SetTopMargin(0);
        band = new TqnvMasterData;
        band->create(page.get());
        band->SetParent(page.get());
        band->SetName(QStringLiteral("MasterData1"));
        band->SetHeight(40);
        view = new TqnvPictureView;
        view->create(page.get());
        view->SetParent(band);
        view->SetName(QStringLiteral("Logo"));
        view->SetBounds(0, 0, 40, 30);
    }
    void show(const QImage &image)
    {
        auto bitmap = std::make_unique<TBitmap>();
        bitmap->SetImage(image);
        view->Picture().TakeGraphic(std::move(bitmap));
    }
    // Each page shows the picture `pictureOf` gives for it.
    void prepare(TqnvPreviewPages &pages, int pageCount, const std::function<QImage(int)> &pictureOf)
    {
        view->BeforeStartReport();
        pages.AddSourcePage(page.get());
        QImage shown;
        for (int p = 0; p < pageCount; ++p) {
            const QImage next = pictureOf(p);
            if (next != shown)
                show(shown = next);
            pages.AddPage(page.get());
            pages.AddObject(band);
        }
        pages.Finish();
    }
};

class PictureCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportCore();
        InitReportViews();
    }
    const PictureFormatsScope formats;
};

QImage filled(QRgb colour, int width = 40, int height = 30)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

void drawOnPrinter(TqnvPreviewPages &pages, int index)
{
    QImage sheet(400, 400, QImage::Format_RGB32);
    PainterCanvas canvas(&sheet, DeviceKind::Printer);
    pages.DrawPage(index, canvas, 1, 1, 0, 0);
}

} // namespace

// A picture shown on every page is stored once and decoded once, however often its pages are
// built, drawn on the screen or printed, even with one page in memory at a time.
TEST_F(PictureCacheTest, OnePictureOnManyPagesIsDecodedOnce)
{
    PictureDesign design;
    TqnvPreviewPages pages;
    pages.PageCache().PagesInCache = 1;
    design.prepare(pages, 12, [](int) { return filled(qRgb(0, 0, 200)); });
    EXPECT_EQ(pages.PictureCache().Count(), 1);
    EXPECT_EQ(pages.PictureCache().DecodeCount(), 0);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < pages.Count(); ++i) {
            EXPECT_EQ(RenderPreparedPage(pages, i, 1).pixel(20, 15), qRgb(0, 0, 200)) << i;
            drawOnPrinter(pages, i);
            // As printing does after every sheet.
            pages.ClearPageCache();
        }
    EXPECT_EQ(pages.PictureCache().DecodeCount(), 1);
    EXPECT_TRUE(pages.Errors().isEmpty()) << pages.Errors().join(QLatin1Char('\n')).toStdString();

    // Views of one index share one decoded graphic.
    const auto first = pages.GetPage(0), second = pages.GetPage(1);
    const auto *a = dynamic_cast<TqnvPictureView *>(first->Objects()[0]->Objects()[0]);
    const auto *b = dynamic_cast<TqnvPictureView *>(second->Objects()[0]->Objects()[0]);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->GetGraphic(), b->GetGraphic());
    EXPECT_EQ(a->GraphicWidth(), 40);
}

// A picture that changes from page to page is stored again each time; with CalculateHash the
// pictures stored before are found by their bytes.
TEST_F(PictureCacheTest, ChangedPicturesAndCalculateHash)
{
    const struct {
        bool hash;
        int stored;
    } cases[] = {{false, 6}, {true, 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.hash);
        PictureDesign design;
        TqnvPreviewPages pages;
        EXPECT_FALSE(pages.PictureCache().Options().CalculateHash()) << "off unless asked for";
        pages.PictureCache().Options().SetCalculateHash(c.hash);
        design.prepare(pages, 6, [](int p) { return filled(p % 2 ? qRgb(200, 0, 0) : qRgb(0, 200, 0)); });
        EXPECT_EQ(pages.PictureCache().Count(), c.stored);
        EXPECT_EQ(RenderPreparedPage(pages, 5, 1).pixel(20, 15), qRgb(200, 0, 0));
        EXPECT_EQ(RenderPreparedPage(pages, 4, 1).pixel(20, 15), qRgb(0, 200, 0));
    }
}

// With the cache in files, pictures go to "qvPic" files in the temporary folder, a new file once
// one is full, and the files go when the cache is cleared. A file cut short loses only its own
// picture, with an error that says so.
TEST_F(PictureCacheTest, FileSegmentsAndACutFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    PictureDesign design;
    TqnvPreviewPages pages;
    pages.PictureCache().SetUseFileCache(true);
    pages.PictureCache().SetTempDir(dir.path());
    pages.PictureCache().Originals().SetSegmentLimit(1);
    design.prepare(pages, 4, [](int p) { return filled(p < 2 ? qRgb(200, 0, 0) : qRgb(0, 200, 0)); });
    ASSERT_EQ(pages.PictureCache().Count(), 2);
    const QStringList files = pages.PictureCache().Originals().TempFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("qvPic*")}, QDir::Files).size(), 2);
    const QByteArray saved = savedBytes(pages);
    EXPECT_EQ(saved.count("<item stream="), 2);

    ASSERT_TRUE(QFile::resize(files[0], 10));
    EXPECT_EQ(RenderPreparedPage(pages, 0, 1).pixel(20, 15), qRgb(255, 255, 255));
    EXPECT_EQ(RenderPreparedPage(pages, 3, 1).pixel(20, 15), qRgb(0, 200, 0));
    EXPECT_TRUE(pages.Errors().join(QLatin1Char('\n')).contains(QLatin1String("picture 1: the picture cache holds 10 of its")))
        << pages.Errors().join(QLatin1Char('\n')).toStdString();

    // Loading a saved report into a file cache puts its pictures into files as well.
    TqnvPreviewPages again;
    again.PictureCache().SetUseFileCache(true);
    again.PictureCache().SetTempDir(dir.path());
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    again.LoadFromStream(in);
    EXPECT_EQ(again.PictureCache().Originals().TempFiles().size(), 1);
    EXPECT_EQ(again.PictureCache().GetImage(2).pixel(0, 0), qRgb(0, 200, 0));

    pages.Clear();
    again.Clear();
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("qvPic*")}, QDir::Files).isEmpty());
}

// The cache file fills up at every byte of the second picture in turn (and right at its start):
// the store raises the disk's reason with the folder, keeps the first picture and nothing of the
// second, and once there is room again takes the second whole at the place it failed at.
TEST_F(PictureCacheTest, APictureIsCountedOnlyOnceTheCacheFileHoldsIt)
{
    TBitmap first(40, 30, TPixelFormat::pf24bit), second(50, 20, TPixelFormat::pf24bit);
    first.MutableImage().fill(qRgb(200, 0, 0));
    second.MutableImage().fill(qRgb(0, 0, 200));
    const QByteArray firstBytes = savedBytes(first), secondBytes = savedBytes(second);
    const QString folder = QStringLiteral("/full");
    for (qint64 fillsAt = 0; fillsAt < secondBytes.size(); fillsAt += fillsAt < 8 ? 1 : 977) {
        SCOPED_TRACE(testing::Message() << "the disk fills " << fillsAt << " bytes into the second picture");
        tarmin::test::FullBuffer *disk = nullptr;
        TqnvInternalPictureCache store;
        store.SetUseFileCache(true);
        store.SetTempDir(folder);
        store.SetOpener([&](const QString &, QString &) {
            auto device = std::make_unique<tarmin::test::FullBuffer>(firstBytes.size() + fillsAt);
            device->open(QIODevice::ReadWrite);
            disk = device.get();
            return device;
        });
        ASSERT_EQ(store.AddPicture(&first), 1);
        try {
            store.AddPicture(&second);
            ADD_FAILURE() << "the picture that could not go in was stored";
        } catch (const tarmin::Exception &e) {
            EXPECT_EQ(e.className(), QStringLiteral("EWriteError"));
            EXPECT_EQ(e.message(), QStringLiteral("Cannot write the picture cache file in \"/full\": No space left on device"));
        }
        EXPECT_EQ(store.Count(), 1);
        EXPECT_EQ(disk->size(), firstBytes.size()) << "the part that went in was given back";

        disk->SetRoom(-1);
        ASSERT_EQ(store.AddPicture(&second), 2);
        EXPECT_EQ(store.Bytes(1), firstBytes);
        EXPECT_EQ(store.Bytes(2), secondBytes);
        EXPECT_EQ(store.GetSize(2), QSize(50, 20));
    }
}

// A picture that cannot be decoded leaves its view empty and says so once; it is not decoded
// again on every draw, and the pictures around it still show.
TEST_F(PictureCacheTest, UndecodablePicture)
{
    TqnvPictureCache cache;
    QStringList errors;
    cache.OnError = [&errors](const QString &e) { errors << e; };
    ASSERT_EQ(cache.AddPictureBytes("no picture at all", 4, 4), 1);
    ASSERT_EQ(cache.AddImage(filled(qRgb(1, 2, 3), 4, 4)), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(cache.GetCachedBitmap(cgOriginal, 1), nullptr);
    EXPECT_EQ(cache.DecodeCount(), 1);
    EXPECT_EQ(errors, QStringList{QStringLiteral("picture 1 cannot be decoded")});
    const auto good = cache.GetCachedBitmap(cgOriginal, 2);
    ASSERT_TRUE(good);
    EXPECT_EQ(good->OriginalSize(), QSize(4, 4));
    EXPECT_EQ(cache.GetCachedBitmap(cgOriginal, 0), nullptr);
    EXPECT_EQ(cache.GetCachedBitmap(cgOriginal, 3), nullptr);
}

// Thumbnails by build type: made while preparing (reduced by the thumbnail reducer, the entry
// keeping the original's size) or while saving, or never; the screen draws them and printing
// the originals. A thumbnail asked for where there is none is the original, marked as asked.
TEST_F(PictureCacheTest, ThumbnailsByBuildType)
{
    const struct {
        TqnvThumbnailBuildType build;
        int thumbnailsPrepared;
        bool thumbnailsSaved;
        QSize shownOnScreen;
    } cases[] = {
        {tbtNone, 0, false, QSize(400, 300)},
        {tbtAtPrepare, 1, true, QSize(200, 150)},
        {tbtAtSave, 0, true, QSize(200, 150)},
        {tbtAtPreview, 0, false, QSize(400, 300)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.build));
        PictureDesign design;
        TqnvPreviewPages pages;
        TqnvPictureCacheOptions &options = pages.PictureCache().Options();
        options.SetCachedImagesBuildType(c.build);
        options.ThumbnailQualityReducer()->SetReducePercent(50);
        design.prepare(pages, 2, [](int) { return filled(qRgb(0, 0, 200), 400, 300); });
        TqnvPictureCache &cache = pages.PictureCache();
        EXPECT_EQ(cache.Thumbnails().Count(), c.thumbnailsPrepared);
        const QByteArray saved = savedBytes(pages);
        EXPECT_EQ(saved.contains("<thumbnailcache><item stream="), c.thumbnailsSaved);
        if (c.thumbnailsSaved) {
            EXPECT_EQ(cache.Thumbnails().GetSize(1), QSize(400, 300));
            EXPECT_TRUE(saved.contains("<size w=\"400\" h=\"300\"/></item></thumbnailcache>"));
        }

        const auto thumbnail = cache.GetCachedBitmap(cgThumbnail, 1);
        ASSERT_TRUE(thumbnail);
        EXPECT_EQ(thumbnail->CacheType(), cgThumbnail);
        EXPECT_EQ(QSize(thumbnail->GetGraphic(cgThumbnail)->Width(), thumbnail->GetGraphic(cgThumbnail)->Height()), c.shownOnScreen);
        EXPECT_EQ(thumbnail->OriginalSize(), QSize(400, 300));
        const auto original = cache.GetCachedBitmap(cgOriginal, 1);
        ASSERT_TRUE(original);
        EXPECT_EQ(original->GetGraphic(cgOriginal)->Width(), 400);
        EXPECT_EQ(RenderPreparedPage(pages, 1, 1).pixel(20, 15), qRgb(0, 0, 200));
    }
}

// A prepared report with thumbnails read back serves them, though its reader asked for none.
TEST_F(PictureCacheTest, ThumbnailCacheReadBack)
{
    PictureDesign design;
    TqnvPreviewPages pages;
    pages.PictureCache().Options().SetCachedImagesBuildType(tbtAtPrepare);
    pages.PictureCache().Options().ThumbnailQualityReducer()->SetReducePercent(75);
    pages.PictureCache().Options().OriginalQualityReducer()->SetReducePercent(50);
    design.prepare(pages, 1, [](int) { return filled(qRgb(0, 150, 0), 400, 300); });
    EXPECT_EQ(pages.PictureCache().GetImage(1).size(), QSize(200, 150)) << "the original reduced";
    EXPECT_EQ(pages.PictureCache().OriginalSize(1), QSize(400, 300));

    TqnvPreviewPages again;
    QBuffer in;
    in.setData(savedBytes(pages));
    in.open(QIODevice::ReadOnly);
    again.LoadFromStream(in);
    EXPECT_TRUE(again.Errors().isEmpty()) << again.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(again.PictureCache().Options().CachedImagesBuildType(), tbtOriginal);
    ASSERT_EQ(again.PictureCache().Thumbnails().Count(), 1);
    const auto thumbnail = again.PictureCache().GetCachedBitmap(cgThumbnail, 1);
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->GetGraphic(cgThumbnail)->Width(), 100);
    EXPECT_EQ(thumbnail->OriginalSize(), QSize(400, 300));
    EXPECT_EQ(RenderPreparedPage(again, 0, 1).pixel(20, 15), qRgb(0, 150, 0));
}

// The report tool prepares with the thumbnails asked for; the prepared report keeps them.
TEST_F(PictureCacheTest, PrepareCommandKeepsThumbnails)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("none.json")), qp3 = dir.filePath(QStringLiteral("pictures.qp3"));
    QFile json(data);
    ASSERT_TRUE(json.open(QIODevice::WriteOnly));
    json.write("{}");
    json.close();
    const tarmin::test::ProcessResult r = tarmin::test::runBuilt(
        QStringLiteral("tarmin-report"),
        {QStringLiteral("prepare"), tarmin::test::dataPath(QStringLiteral("report/output/pictures-page.qv3")), QStringLiteral("--data"), data,
         QStringLiteral("--dump"), dir.filePath(QStringLiteral("dump.txt")), QStringLiteral("--qp3"), qp3, QStringLiteral("--thumbnails"),
         QStringLiteral("prepare"), QStringLiteral("--thumbnail-reduce"), QStringLiteral("50")});
    ASSERT_EQ(r.code, 0) << r.errText().toStdString();
    TqnvPreviewPages pages;
    ASSERT_TRUE(pages.LoadFromFile(qp3));
    EXPECT_EQ(pages.PictureCache().Count(), 2);
    ASSERT_EQ(pages.PictureCache().Thumbnails().Count(), 2);
    const auto drawing = pages.PictureCache().GetCachedBitmap(cgThumbnail, 2);
    ASSERT_TRUE(drawing);
    EXPECT_EQ(drawing->GetGraphic(cgThumbnail)->Width(), 20);
    EXPECT_EQ(drawing->OriginalSize(), QSize(40, 30));
}
