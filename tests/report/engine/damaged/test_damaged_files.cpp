// Damaged files load what they hold and list what they lose: prepared reports cut short, with
// damaged pictures or outline headings; templates cut short; an empty wide-string list; and
// tarmin-report saying so.
#include "common/exception.h"
#include "report/base/widestrings.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/pictures/formats/pictureformats.h"
#include "support/files.h"
#include "support/process.h"
#include "support/saved.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

const QByteArray kHead = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><preparedreport>";
// One page whose picture view shows cache entry %1 (the view comes from its source page).
const QByteArray kPicturePage = "<sourcepages><TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\"><TqnvPictureView "
                                "Name=\"Picture1\" Width=\"40\" Height=\"30\"/></TqnvReportPage></sourcepages><dictionary><p1 "
                                "name=\"Page0.Picture1\"/></dictionary><previewpages><page0><p1 ImageIndex=\"%1\"/></page0></previewpages>";

QString damagedQp3() { return dataPath(QStringLiteral("fuzz/fuzz_report_qp3/outline-bad-reference.qp3")); }

class DamagedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        initPictureFormats();
    }
    static void TearDownTestSuite() { donePictureFormats(); }
};

// Builds every page, as the preview and the exports do: picture problems show only then.
QString loadAndBuild(TqnvPreviewPages &pages, const QByteArray &bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    try {
        pages.LoadFromStream(in);
    } catch (const Exception &e) {
        return e.message();
    }
    for (int i = 0; i < pages.Count(); ++i) {
        pages.GetPage(i);
        pages.GetPageSize(i);
    }
    return pages.Errors().join(QLatin1Char('\n'));
}

} // namespace

// Each damage is named in the error list; the pages and pictures around it stay.
TEST_F(DamagedTest, PreparedReportsListWhatTheyLose)
{
    const QByteArray hand = readFileBytes(dataPath(QStringLiteral("report/engine/hand.qp3")));
    ASSERT_FALSE(hand.isEmpty());
    // hand.qp3 cut right after the start tag of its second page.
    const qsizetype second = hand.indexOf("<page0 PaperSize");
    const QByteArray cut = hand.left(hand.indexOf('>', second) + 1);
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray pngBytes;
    {
        QBuffer b(&pngBytes);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
    }
    const QByteArray goodPicture = "<item stream=\"" + pngBytes.toHex().toUpper() + "\"><size w=\"4\" h=\"3\"/></item>";
    // A page whose picture view shows cache entry Index, over a cache of the given entries.
    const auto pictured = [](const char *index, const QByteArray &cache) {
        return kHead + QByteArray(kPicturePage).replace("%1", index) + "<picturecache>" + cache + "</picturecache></preparedreport>";
    };
    struct Case {
        const char *what;
        QByteArray bytes;
        int pages;         // pages that still load
        int pictures;      // entries the picture cache keeps
        const char *error; // part of the listed error
    };
    const Case cases[] = {
        {"cut after a start tag", cut, 2, 0, "cut short inside <page0>"},
        {"odd-length picture stream", pictured("1", "<item stream=\"ABC\"/>" + goodPicture), 1, 2,
         "picture 1: the stream has an odd number of digits (3)"},
        {"picture stream that is not hexadecimal", pictured("2", goodPicture + "<item stream=\"89504EZZ\"/>"), 1, 2,
         "picture 2: the stream holds a character that is no hexadecimal digit at position 7"},
        {"picture stream with a bad reference", pictured("2", "<item stream=\"&#zz;\"/>" + goodPicture), 1, 2,
         "picture 1: 'zz' is not a valid integer value"},
        {"image index beyond the cache", pictured("5", goodPicture), 1, 1, "Picture1: picture 5 is not in the picture cache, which holds 1"},
        {"negative image index", pictured("-1", ""), 1, 0, "Picture1: picture -1 is not in the picture cache, which holds 0"},
        {"outline heading with a bad reference", readFileBytes(damagedQp3()), 1, 0, "outline entry 1: '6x' is not a valid integer value"},
        {"nested outline heading with a bad page",
         kHead + "<outline><item text=\"a\" page=\"0\"><item text=\"b\" page=\"&#9z;\"/></item></outline></preparedreport>", 0, 0,
         "outline entry 1.1: '9z' is not a valid integer value"},
        {"paper size with a bad reference",
         kHead + "<sourcepages><TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\"/></sourcepages>"
                 "<previewpages><page0 PaperWidth=\"&#x;\" PaperHeight=\"100\"/></previewpages></preparedreport>",
         1, 0, "page 1: 'x' is not a valid integer value"},
        {"format error", kHead + "<previewpages><a x=\"<\"/>", 0, 0, "Invalid file format: '<' inside a tag at byte offset 90"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TqnvPreviewPages pages;
        const QString errors = loadAndBuild(pages, c.bytes);
        EXPECT_TRUE(errors.contains(QLatin1String(c.error))) << errors.toStdString();
        EXPECT_EQ(pages.Count(), c.pages);
        EXPECT_EQ(pages.PictureCache().Count(), c.pictures);
    }
    // The sound picture after a damaged one still decodes.
    TqnvPreviewPages pages;
    loadAndBuild(pages, kHead + "<picturecache><item stream=\"ABC\"/>" + goodPicture + "</picturecache></preparedreport>");
    EXPECT_EQ(pages.PictureCache().GetImage(2).size(), QSize(4, 3));
}

// Walking an outline with a damaged heading visits every heading; the damaged one is named and
// keeps what of it reads, and appending the store copies all of them.
TEST_F(DamagedTest, OutlineWalksPastADamagedHeading)
{
    TqnvPreviewPages pages;
    loadAndBuild(pages, kHead + "<outline><item text=\"&#6x;\" page=\"2\" top=\"7\"><item text=\"under\"/></item><item text=\"after\"/>"
                                "</outline></preparedreport>");
    QStringList seen;
    WalkOutline(
        pages.Outline(), 64,
        [&](const TqnvOutlineEntry &e) { seen << QStringLiteral("%1/%2/%3/%4").arg(e.Text).arg(e.Page).arg(e.Top).arg(!e.Error.isEmpty()); },
        [&] { seen << QStringLiteral(")"); });
    EXPECT_EQ(seen, QStringList({"/2/7/1", "under/0/0/0", ")", ")", "after/0/0/0", ")"}));
    // GetItem itself keeps raising the conversion error.
    pages.Outline().LevelRoot();
    QString text;
    int page = 0, top = 0;
    EXPECT_THROW(pages.Outline().GetItem(0, text, page, top), Exception);

    TqnvPreviewPages joined;
    joined.AddFrom(pages);
    int count = 0;
    WalkOutline(joined.Outline(), 64, [&](const TqnvOutlineEntry &) { ++count; }, [] {});
    EXPECT_EQ(count, 3);
}

// A template cut short after a start tag keeps what came before and says where it ends.
TEST_F(DamagedTest, TemplateCutShortIsListed)
{
    const QByteArray whole = readFileBytes(dataPath(QStringLiteral("report/prepare/e1.qv3")));
    const qsizetype header = whole.indexOf("<TqnvHeader ");
    ASSERT_GT(header, 0);
    const QByteArray cut = whole.left(whole.indexOf('>', header) + 1);
    TqnvReport report;
    report.EngineOptions()->NewSilentMode = simSilent;
    QBuffer in;
    in.setData(cut);
    in.open(QIODevice::ReadOnly);
    report.LoadFromStream(in);
    EXPECT_TRUE(report.Errors().join(QLatin1Char('\n')).contains(QStringLiteral("cut short inside <TqnvHeader>")))
        << report.Errors().join(QLatin1Char('\n')).toStdString();
    EXPECT_NE(report.FindObject(QStringLiteral("DeviceName")), nullptr);
    EXPECT_NE(report.FindObject(QStringLiteral("Header1")), nullptr);
    EXPECT_EQ(report.FindObject(QStringLiteral("MasterData1")), nullptr);

    // The whole template loads without the warning.
    TqnvReport sound;
    QBuffer all;
    all.setData(whole);
    all.open(QIODevice::ReadOnly);
    sound.LoadFromStream(all);
    EXPECT_FALSE(sound.Errors().join(QLatin1Char('\n')).contains(QStringLiteral("cut short")));
}

// An empty wide-string list saves as the byte-order mark alone and reads back empty.
TEST_F(DamagedTest, EmptyWideStringListReadsBackEmpty)
{
    TqnvWideStrings empty;
    const QByteArray saved = savedBytes(empty);
    EXPECT_EQ(saved, QByteArray("\xFF\xFE", 2));
    TqnvWideStrings back;
    back.Add(QStringLiteral("stale"));
    QBuffer in;
    in.setData(saved);
    in.open(QIODevice::ReadOnly);
    back.LoadFromStream(in);
    EXPECT_EQ(back.Count(), 0);
}

// tarmin-report says what it could not read: load lists the damaged heading, writes the dump of
// the rest and ends with status 1; roundtrip and prepare list a template cut short.
TEST_F(DamagedTest, CommandLineSaysWhatItLost)
{
    QTemporaryDir dir;
    const QString dump = dir.filePath(QStringLiteral("out.dump"));
    const ProcessResult load = runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("load"), damagedQp3(), QStringLiteral("--dump"), dump});
    EXPECT_EQ(load.code, 1);
    EXPECT_TRUE(load.errText().contains(QStringLiteral("error: outline entry 1: '6x' is not a valid integer value"))) << load.errText().toStdString();
    EXPECT_TRUE(QFile::exists(dump));

    const QByteArray whole = readFileBytes(dataPath(QStringLiteral("report/prepare/e1.qv3")));
    const QString cut = dir.filePath(QStringLiteral("cut.qv3"));
    ASSERT_TRUE(writeFileBytes(cut, whole.left(whole.indexOf('>', whole.indexOf("<TqnvHeader ")) + 1)));
    const ProcessResult roundtrip =
        runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("roundtrip"), cut, dir.filePath(QStringLiteral("back.qv3"))});
    EXPECT_TRUE(roundtrip.errText().contains(QStringLiteral("error: The file is cut short inside <TqnvHeader>"))) << roundtrip.errText().toStdString();
    // Preparing starts a new error list; what the load met is said before it.
    const ProcessResult prepare =
        runBuilt(QStringLiteral("tarmin-report"), {QStringLiteral("prepare"), cut, QStringLiteral("--data"), dataPath(QStringLiteral("report/prepare/e1.json")),
                                                   QStringLiteral("--dump"), dir.filePath(QStringLiteral("cut.dump"))});
    EXPECT_TRUE(prepare.errText().contains(QStringLiteral("error: The file is cut short inside <TqnvHeader>"))) << prepare.errText().toStdString();
}
