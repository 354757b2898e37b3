// The registry of offered transports and the file-dialog transport that saves prepared pages
// through the transport of the file type the user picks.
#include "preview_support.h"
#include "report/engine/pagedump.h"
#include "report/output/exportfilter.h"
#include "report/ui/preview/iotransports.h"

#include <QDir>
#include <QTemporaryDir>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// Tests the global registry of transports and the file dialog transport built on it. A small stub
// transport with a chosen visibility shows what the registry lists. The dialog tests put a runner
// in place of the real dialog: it records the request and replies with a file name and filter
// index set by the test. The registry and the runner are shared by the whole process, so the tests
// take out again what they put in.
class Registered : public TqnvIOTransportFile {
public:
    explicit Registered(TqnvFilterVisibility v) : TqnvIOTransportFile(true) { FVisibility = v; }
    std::unique_ptr<TqnvCustomIOTransport> NewInstance() const override { return std::make_unique<Registered>(FVisibility); }
    QString GetDescription() const override { return QStringLiteral("registered"); }
};

TEST(PreviewTransports, RegistryListsByVisibilityOnce)
{
    Registered preview(VisibleIn(fvPreview)), designer(VisibleIn(fvDesigner));
    TqnvIOTransportsCollection &all = GlobalIOTransports();
    const int before = all.Count();
    all.Register(&preview);
    // A pointer already registered and a null pointer add nothing, so four calls raise the count
    // by two.
    all.Register(&preview);
    all.Register(nullptr);
    all.Register(&designer);
    EXPECT_EQ(all.Count(), before + 2);
    TqnvIOTransportList list;
    FillIOTransportList(list, fvPreview);
    // Counts this one pointer instead of the list's size, because the registry may already hold
    // other transports.
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const auto &e) { return e.second == &preview; }), 1);
    EXPECT_EQ(std::count_if(list.begin(), list.end(), [&](const auto &e) { return e.second == &designer; }), 0);
    // No transport is visible in a state past fvOther. The list still held entries from the call
    // before, so an empty result also shows that filling replaces the old content.
    FillIOTransportList(list, TqnvFilterVisibleState(fvOther + 1));
    EXPECT_TRUE(list.empty());
    // The registry keeps the addresses of these local objects, so they must leave it before the
    // test returns.
    all.Unregister(&preview);
    all.Unregister(&designer);
    EXPECT_EQ(all.Count(), before);

    // A state without a file filter counterpart gives fvOther, and so does one that already is a
    // file filter state.
    const std::pair<TqnvFilterVisibleState, TqnvFilterVisibleState> states[] = {
        {fvDesigner, fvDesignerFileFilter}, {fvPreview, fvPreviewFileFilter}, {fvExport, fvExportFileFilter}, {fvOther, fvOther}, {fvPreviewFileFilter, fvOther}};
    for (const auto &[from, to] : states)
        EXPECT_EQ(FileFilterStateOf(from), to) << from;
}

class FileDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override
    {
        ASSERT_TRUE(fx.Prepare());
        SetFileDialogRunner([this](TqnvFileDialogRequest &r) {
            // Copied before the reply is filled in, so the tests see what the transport asked for
            // and not what was answered.
            asked = r;
            // An empty answer plays the user's cancel.
            if (answer.isEmpty())
                return false;
            r.FileName = answer;
            r.FilterIndex = index;
            return true;
        });
    }
    // The runner captures this fixture, which is destroyed after its test, so it must not stay
    // installed.
    void TearDown() override { SetFileDialogRunner(nullptr); }

    report::test::FixtureReport fx;
    QTemporaryDir dir;
    QString answer;
    // Filter entries count from 1: the first is the transport's own type, registered transports
    // follow.
    int index = 1;
    TqnvFileDialogRequest asked;
};

bool save(TqnvPreviewPages &pages, TqnvIOTransportFileDialog &t, TqnvReport *report)
{
    t.CreatedFrom = fvPreview;
    t.DefaultExt = QStringLiteral(".qp3");
    t.FFilterString = QStringLiteral("Prepared Report (*.qp3)|*.qp3");
    t.Report = report;
    return SavePagesToTransport(pages, t);
}

TEST_F(FileDialogTest, OwnTypeWritesThroughItself)
{
    fx.report.SetFileName(QStringLiteral("/some/folder/MBrep.qv3"));
    answer = dir.filePath(QStringLiteral("out.qp3"));
    // Read before saving, because a successful save moves the start folder to the one chosen.
    const QString startFolder = FileDialogStartFolder();
    TqnvIOTransportFileDialog t(true);
    ASSERT_TRUE(save(*fx.pages, t, &fx.report));
    EXPECT_TRUE(asked.Save);
    // The suggested name is the report's file name without folder and extension.
    EXPECT_EQ(asked.FileName, QStringLiteral("MBrep"));
    // Without a folder of its own the dialog starts where the preview's Open starts, and the
    // folder chosen is where both start next.
    EXPECT_EQ(asked.Folder, startFolder);
    EXPECT_EQ(FileDialogStartFolder(), dir.path());
    EXPECT_TRUE(asked.Filter.startsWith(QStringLiteral("Prepared Report (*.qp3)|*.qp3")));
    EXPECT_EQ(t.ChosenFilter(), nullptr);
    TqnvPreviewPages back;
    ASSERT_TRUE(back.LoadFromFile(answer));
    EXPECT_EQ(back.Count(), fx.pages->Count());
}

TEST_F(FileDialogTest, SecondTypeGoesThroughItsTransport)
{
    TqnvSaveToCompressedFilter compressed(true);
    // Must come before OpenFilter, since the dialog's filter string takes in the registered
    // transports.
    GlobalIOTransports().Register(&compressed);
    answer = dir.filePath(QStringLiteral("packed.qp3"));
    index = 2;
    TqnvIOTransportFileDialog t(true);
    bool chosenWasCompressed = false;
    // This test calls OpenFilter itself instead of going through the save helper, so it sets the
    // access mode and the dialog's fields by hand.
    t.FilterAccess = faWrite;
    t.CreatedFrom = fvPreview;
    t.DefaultExt = QStringLiteral(".qp3");
    t.FFilterString = QStringLiteral("Prepared Report (*.qp3)|*.qp3");
    ASSERT_TRUE(t.OpenFilter());
    // Both entries end in .qp3, so only the filter index can tell them apart. The outcome is kept
    // in a flag because it is checked after the filter is closed and the transport unregistered.
    chosenWasCompressed = dynamic_cast<TqnvSaveToCompressedFilter *>(t.ChosenFilter()) != nullptr;
    t.CloseFilter();
    GlobalIOTransports().Unregister(&compressed);
    EXPECT_TRUE(chosenWasCompressed);
    EXPECT_EQ(asked.Filter, QStringLiteral("Prepared Report (*.qp3)|*.qp3|Compressed prepared report (*.qp3)|*.qp3"));
}

TEST_F(FileDialogTest, CancelWritesNothing)
{
    TqnvIOTransportFileDialog t(true);
    // The answer was left empty, so the runner returns false and the save reports failure.
    EXPECT_FALSE(save(*fx.pages, t, &fx.report));
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

} // namespace
