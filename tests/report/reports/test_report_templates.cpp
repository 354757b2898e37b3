// Templates keep everything through a save, a load and a save: the data-set links (written
// after the pages whose objects they name), variables, styles and the program's custom data;
// a report that inherits from a template afterwards keeps its own styles.
#include "report/model/object/object_support.h"
#include "support/qtprint.h"

#include "report/base/xml.h"
#include "report/model/band.h"
#include "report/model/pictureview.h"
#include "report/pictures/formats/pictureformats.h"

#include <QCoreApplication>
#include <QImage>
#include <atomic>
#include <thread>
#include "report/model/memoview.h"
#include "report/model/styles.h"

namespace tarmin::test {
namespace {

const QByteArray kFullTemplate = reportXml(
    "",
    "<TqnvDataPage Name=\"Data\"><TqnvUserDataSet Name=\"Orders\" UserName=\"Orders\" Fields.Text=\"N\"/></TqnvDataPage>"
    "<TqnvReportPage Name=\"Page1\"><TqnvMasterData Name=\"Rows\" Height=\"20\" DataSet=\"Orders\">"
    "<TqnvMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\" Style=\"Title\" Text=\"[Orders.&quot;N&quot;]\"/>"
    "</TqnvMasterData></TqnvReportPage>"
    "<Datasets><item DataSet=\"Orders\" DataSetName=\"Orders\"/></Datasets>"
    "<Variables><item Name=\"Rate\" Value=\"2\"/></Variables>"
    "<Styles><item Name=\"Title\" Font.Name=\"Arial\" Font.Size=\"14\"/></Styles>");

QByteArray saved(TqnvReport &r)
{
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    r.SaveToStream(buf);
    return buf.data();
}

// The names of the root's child elements, in order.
QStringList rootElements(const QByteArray &Xml)
{
    TqnvXMLDocument doc;
    QBuffer buf;
    buf.setData(Xml);
    buf.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buf);
    QStringList names;
    for (int i = 0; i < doc.Root()->Count(); ++i)
        names << doc.Root()->Items(i)->Name();
    return names;
}

void expectLinked(TqnvReport &r, const char *When)
{
    ASSERT_EQ(r.DataSets()->count(), 1) << When;
    EXPECT_EQ(r.DataSets()->Items(0)->DataSet(), r.FindObject("Orders")) << When;
    auto *band = dynamic_cast<TqnvDataBand *>(r.FindObject("Rows"));
    ASSERT_TRUE(band) << When;
    EXPECT_EQ(band->DataSet(), r.FindObject("Orders")) << When;
}

class TemplateRoundTrip : public ReportObjectTest {};

TEST_F(TemplateRoundTrip, SaveLoadSaveIsByteForByteWithEveryLink)
{
    TqnvReport first;
    loadReport(first, kFullTemplate);
    ASSERT_TRUE(first.Errors().isEmpty()) << first.Errors().join("\n").toStdString();
    expectLinked(first, "loaded");
    const QByteArray once = saved(first);
    // The collections follow the pages whose objects they name.
    EXPECT_EQ(rootElements(once), QStringList({"TqnvDataPage", "TqnvReportPage", "Datasets", "Variables", "Styles"}));

    TqnvReport second;
    loadReport(second, once);
    ASSERT_TRUE(second.Errors().isEmpty()) << second.Errors().join("\n").toStdString();
    expectLinked(second, "reloaded");
    EXPECT_EQ(second.Variables()->Variables("Rate").toInt(), 2);
    ASSERT_TRUE(second.Styles()->Find("Title"));
    EXPECT_EQ(second.Styles()->Find("Title")->Font()->Size(), 14);
    EXPECT_EQ(saved(second), once);
}

// Templates an earlier writer saved with the links before the pages still find their data sets.
TEST_F(TemplateRoundTrip, LinksWrittenBeforeThePagesAreFound)
{
    TqnvReport r;
    loadReport(r, reportXml("", "<Datasets><item DataSet=\"Orders\" DataSetName=\"Orders\"/></Datasets>"
                                "<TqnvDataPage Name=\"Data\"><TqnvUserDataSet Name=\"Orders\" UserName=\"Orders\"/></TqnvDataPage>"
                                "<TqnvReportPage Name=\"Page1\"><TqnvMasterData Name=\"Rows\" DataSet=\"Orders\"/></TqnvReportPage>"));
    expectLinked(r, "old order");
    TqnvReport again;
    loadReport(again, saved(r));
    expectLinked(again, "saved again");
}

TEST_F(TemplateRoundTrip, CustomDataIsWrittenLastAndHandedBackOnLoading)
{
    TqnvReport r;
    loadReport(r, kFullTemplate);
    r.OnSaveCustomData = [](TqnvReport *, TqnvXMLItem *Item) { Item->Add("Connection")->SetProp("Host", "db.local"); };
    const QByteArray xml = saved(r);
    EXPECT_EQ(rootElements(xml).last(), "QnvCustomData");

    TqnvReport back;
    QString host;
    back.OnGetCustomData = [&host](TqnvReport *, TqnvXMLItem *Item) {
        if (Item->Count() > 0)
            host = Item->Items(0)->Prop("Host");
    };
    loadReport(back, xml);
    EXPECT_EQ(host, "db.local");
    EXPECT_TRUE(back.Errors().isEmpty()) << back.Errors().join("\n").toStdString();
    // Without a handler the element is passed over, not read as an object.
    TqnvReport plain;
    loadReport(plain, xml);
    EXPECT_TRUE(plain.Errors().isEmpty()) << plain.Errors().join("\n").toStdString();
    expectLinked(plain, "with custom data");
}

TEST_F(TemplateRoundTrip, InheritingKeepsTheReportsOwnStyles)
{
    QTemporaryDir dir;
    const QString base = writeFile(dir, "base.qv3", reportXml("", "<TqnvReportPage Name=\"Page1\"/>"
                                                                   "<Styles><item Name=\"Title\" Font.Size=\"20\"/></Styles>"));
    const QByteArray own = reportXml("", "<TqnvReportPage Name=\"Page1\"/>"
                                         "<Styles><item Name=\"Title\" Font.Size=\"14\"/><item Name=\"Body\" Font.Size=\"9\"/>"
                                         "<item Name=\"Title_renamed\" Font.Size=\"11\"/></Styles>");
    const struct {
        int mode;
        QStringList names;
        QList<int> sizes;
    } cases[] = {
        {1, {"Title", "Body", "Title_renamed"}, {20, 9, 11}},
        // The report's Title is renamed before its own Title_renamed comes, which is renamed in turn.
        {2, {"Title", "Title_renamed", "Body", "Title_renamed_renamed"}, {20, 14, 9, 11}},
    };
    for (const auto &c : cases) {
        TqnvReport r;
        r.SetFileName(writeFile(dir, "own.qv3", own));
        loadReport(r, own);
        ASSERT_TRUE(r.InheritFromTemplate(base, c.mode)) << c.mode;
        QStringList names;
        QList<int> sizes;
        for (int i = 0; i < r.Styles()->count(); ++i) {
            names << r.Styles()->Items(i)->Name();
            sizes << r.Styles()->Items(i)->Font()->Size();
        }
        EXPECT_EQ(names, c.names) << c.mode;
        EXPECT_EQ(sizes, c.sizes) << c.mode;
        // Saved and loaded again, the report's own styles are still there.
        TqnvReport back;
        back.SetFileName(r.FileName());
        loadReport(back, saved(r));
        EXPECT_EQ(back.Styles()->count(), int(c.names.size())) << c.mode;
        EXPECT_EQ(saved(back), saved(r)) << c.mode;
    }
}

// Preparing the script gives every object its start-of-report step, also on a page prepared
// alone: a picture goes into the new pages' cache afresh.
TEST_F(TemplateRoundTrip, PreparingTheScriptStartsEveryObject)
{
    TqnvReport r;
    loadReport(r, reportXml("", "<TqnvReportPage Name=\"Page1\"><TqnvPictureView Name=\"Logo\"/></TqnvReportPage>"));
    auto *logo = dynamic_cast<TqnvPictureView *>(r.FindObject("Logo"));
    ASSERT_TRUE(logo);
    EXPECT_FALSE(logo->PictureChanged());
    ASSERT_TRUE(r.PrepareScript()) << r.Errors().join("\n").toStdString();
    EXPECT_TRUE(logo->PictureChanged());
}


// An object that notes which script its report offers while it starts.
class ScriptWatcher : public TqnvMemoView {
public:
    explicit ScriptWatcher(TqnvReport &Active) : active(Active) {}
    void BeforeStartReport() override { seen = active.Script(); }
    TqnvReport &active;
    script::TvpScript *seen = nullptr;
};

// A parent template preparing its script for the child that inherits it starts its own objects
// with the child's script swapped for the parent's, and gives the child its script back after.
TEST_F(TemplateRoundTrip, ParentObjectsStartUnderTheParentsScript)
{
    QTemporaryDir dir;
    writeFile(dir, "parent.qv3", reportXml("", "<TqnvReportPage Name=\"Page1\"/>"));
    const QString child = writeFile(dir, "child.qv3", reportXml(" ParentReport=\"parent.qv3\"", "<TqnvReportPage Name=\"Page1\"/>"));
    TqnvReport r;
    ASSERT_TRUE(r.LoadFromFile(child));
    TqnvReport *parent = r.ParentReportObject();
    ASSERT_TRUE(parent);
    auto *watcher = new ScriptWatcher(r);
    watcher->SetName("OnlyInParent");
    watcher->SetParent(parent->FindObject("Page1"));
    script::TvpScript *own = r.Script();

    ASSERT_TRUE(r.PrepareScript()) << r.Errors().join("\n").toStdString();
    EXPECT_EQ(watcher->seen, parent->Script());
    EXPECT_NE(watcher->seen, own);
    EXPECT_EQ(r.Script(), own);
}

// The report's descriptive picture is kept in the template; one this program cannot read is
// written back as it came.
TEST_F(TemplateRoundTrip, ReportPictureSurvivesTheRoundTrip)
{
    PictureFormatsScope formats;
    QTemporaryDir dir;
    const QString png = dir.filePath("thumb.png");
    QImage image(3, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    TqnvReport r;
    loadReport(r, kFullTemplate);
    r.ReportOptions()->Picture().LoadFromFile(png);
    ASSERT_TRUE(r.ReportOptions()->Picture().Graphic());
    const QByteArray once = saved(r);
    EXPECT_TRUE(once.contains("ReportOptions.Picture.PropData=")) << once.toStdString();

    TqnvReport back;
    loadReport(back, once);
    ASSERT_TRUE(back.ReportOptions()->Picture().Graphic());
    EXPECT_EQ(back.ReportOptions()->Picture().Width(), 3);
    EXPECT_EQ(saved(back), once);
    // Clearing the report drops it with the other descriptive options.
    back.Clear();
    EXPECT_FALSE(back.ReportOptions()->Picture().Graphic());
}

// Window work of a report's objects runs on the window thread when the report may run on
// another one, and at once otherwise.
TEST_F(TemplateRoundTrip, WindowWorkGoesToTheWindowThreadOfAThreadSafeReport)
{
    for (const bool threadSafe : {false, true}) {
        TqnvReport r;
        loadReport(r, kFullTemplate);
        r.EngineOptions()->EnableThreadSafe = threadSafe;
        TqnvComponent *memo = r.FindObject("Memo1");
        ASSERT_TRUE(memo);
        std::atomic<bool> done = false;
        std::thread::id ranOn;
        std::thread worker([&] {
            memo->SynchronizeCall([&] { ranOn = std::this_thread::get_id(); });
            done = true;
        });
        const std::thread::id workerId = worker.get_id();
        // The window thread serves the queued call (in a bounded number of turns); a report that
        // is not thread-safe never queues one.
        for (int turn = 0; threadSafe && turn < 10000000 && !done; ++turn)
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        worker.join();
        EXPECT_EQ(ranOn, threadSafe ? std::this_thread::get_id() : workerId) << threadSafe;
    }
}

} // namespace
} // namespace tarmin::test
