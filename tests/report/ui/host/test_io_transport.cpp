// Transports: path resolution, stream reuse, folders made for writing, temporary containers,
// export-filter naming and registry, the compressed-save transport and the compressor slot.
#include "common/exception.h"
#include "report/base/resources.h"
#include "report/output/exportfilter.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Drives the file transport, the compressed-save transport, the compressor slot and the export
// filters against a real temporary folder. Each transport test sets the base path and the access
// first, asks for streams or containers by path, then compares the transport's node tree with what
// is on disk. The registries of transports and filters and the compressor slot are shared by the
// whole process, so those tests work by scope: an object enters on construction and must be gone
// when its block ends.
class IoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    QTemporaryDir dir;
    // The trailing slash is needed because the tests append relative names straight to this
    // string.
    QString base() const { return dir.path() + QLatin1Char('/'); }
};

TEST_F(IoTest, PathsResolveUnderTheBaseWithEitherSeparatorAndAnyCase)
{
    TqnvIOTransportFile t(true);
    t.BasePath = base();
    t.FilterAccess = faWrite;
    struct Case {
        QString path;
        QString file;
    };
    // The order matters: the first case creates "Sub", and the next two must find it under other
    // spellings. In "x/../c.txt" the parent step cancels "x", which leaves "c.txt"; a leading
    // slash does not mean the root of the disk, so "/etc/d.txt" lands in "etc" under the base.
    const Case cases[] = {
        {base() + QStringLiteral("Sub/a.txt"), QStringLiteral("Sub/a.txt")},
        {SlashesToBackslashes(base()) + QStringLiteral("SUB\\A.TXT"), QStringLiteral("Sub/a.txt")},
        {QStringLiteral("sub\\deeper/b.txt"), QStringLiteral("Sub/deeper/b.txt")},
        {QStringLiteral("x/../c.txt"), QStringLiteral("c.txt")},
        {QStringLiteral("/etc/d.txt"), QStringLiteral("etc/d.txt")},
    };
    for (const Case &c : cases) {
        QIODevice *s = t.GetStream(c.path);
        ASSERT_NE(s, nullptr) << c.path.toStdString();
        s->write("x");
        // The node outlives its stream: after the loop "Sub" still counts two children, "a.txt"
        // and "deeper", the first two cases having shared one node.
        t.FreeStream(s);
        EXPECT_TRUE(QFileInfo::exists(base() + c.file)) << c.path.toStdString();
    }
    // The case-insensitive lookup found the one "Sub" folder each time.
    EXPECT_EQ(t.DirTree()->Find(QStringLiteral("sub"), false)->Count(), 2);
    // This check needs a file system that tells case apart, since "Sub" does exist.
    EXPECT_FALSE(QFileInfo::exists(base() + QStringLiteral("SUB")));
}

TEST_F(IoTest, PathsThatWouldLeaveTheBaseAreRefusedWithTheExactText)
{
    TqnvIOTransportFile t(true);
    // The base lies one level below the temporary folder, so a path that climbed out would leave
    // its file where the last check looks for it.
    t.BasePath = base() + QStringLiteral("inner/");
    t.FilterAccess = faWrite;
    // Parent steps are counted along the path: in the second one the first ".." cancels "a" and
    // the next would climb above the base. The lone separator is refused because it names no node.
    const QString bad[] = {QStringLiteral("../escape.txt"), QStringLiteral("a\\..\\..\\escape.txt"), QStringLiteral("\\"),
                           QStringLiteral("..")};
    for (const QString &p : bad) {
        try {
            t.GetStream(p);
            ADD_FAILURE() << p.toStdString();
        } catch (const Exception &e) {
            // The message quotes the path as the caller gave it, separators included.
            EXPECT_EQ(e.message(), QStringLiteral("Unable to parse path : \"%1\" to Nodes").arg(p));
        }
    }
    EXPECT_FALSE(QFileInfo::exists(base() + QStringLiteral("escape.txt")));
}

TEST_F(IoTest, StreamsAreReusedForTheSameAccessAndRemadeOtherwise)
{
    TqnvIOTransportFile t(true);
    t.BasePath = base();
    t.FilterAccess = faWrite;
    QIODevice *first = t.GetStream(QStringLiteral("f.txt"));
    first->write("hello");
    // The same access and the same node, found without regard to case, give back the very same
    // stream, so callers share its position.
    EXPECT_EQ(t.GetStream(QStringLiteral("F.TXT")), first);
    EXPECT_EQ(t.DirTree()->FilesCount(), 1);

    t.FilterAccess = faRead;
    QIODevice *reader = t.GetStream(QStringLiteral("f.txt"));
    EXPECT_TRUE(reader->isReadable());
    EXPECT_FALSE(reader->isWritable());
    // The text was never flushed by the test, so it can be read in full only if the writing stream
    // was closed or flushed before the reader was opened.
    EXPECT_EQ(reader->readAll(), QByteArray("hello"));
    EXPECT_EQ(t.DirTree()->FilesCount(), 1);

    // Streams kept on close survive an access change.
    t.FreeStreamsOnClose = false;
    t.FilterAccess = faWrite;
    // The caller asked for write access but gets the object that was made for reading: with the
    // flag off, an existing stream wins over the access.
    EXPECT_EQ(t.GetStream(QStringLiteral("f.txt")), reader);
}

TEST_F(IoTest, ReadAccessCreatesNoFolders)
{
    TqnvIOTransportFile t(true);
    t.BasePath = base();
    t.FilterAccess = faRead;
    // The refusal has to come before any folder is made, which the next check confirms on disk.
    EXPECT_THROW(t.GetStream(QStringLiteral("missing/f.txt")), Exception);
    EXPECT_FALSE(QFileInfo::exists(base() + QStringLiteral("missing")));
}

TEST_F(IoTest, TemporaryContainerRemovesOnlyWhatItRecorded)
{
    TqnvIOTransportFile t(true);
    t.FilterAccess = faWrite;
    t.CreateTempContainer();
    const QString folder = t.BasePath;
    ASSERT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith(QStringLiteral("qv")));
    // Neither stream is handed back, so freeing the container must cope with streams still out,
    // and must also remove the nested folders "a" and "a/b".
    t.GetStream(QStringLiteral("a/b/one.bin"))->write("1");
    t.GetStream(QStringLiteral("two.bin"))->write("2");
    t.FreeTempContainer();
    EXPECT_FALSE(QFileInfo::exists(folder));

    // A file put there by someone else stays, and keeps its folder.
    TqnvIOTransportFile u(true);
    u.FilterAccess = faWrite;
    u.CreateTempContainer();
    const QString kept = u.BasePath + QStringLiteral("/a/foreign.txt");
    // This call also creates the folder "a", without which the foreign file below could not be
    // opened.
    u.GetStream(QStringLiteral("a/mine.txt"));
    QFile foreign(kept);
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.close();
    u.FreeTempContainer();
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(u.BasePath + QStringLiteral("/a/mine.txt")));
    QDir(QFileInfo(kept).dir().path() + QStringLiteral("/..")).removeRecursively();
}

TEST_F(IoTest, TempFilterOfATransportIsFreedOnClose)
{
    TqnvIOTransportFile t(true);
    t.FilterAccess = faWrite;
    TqnvCustomIOTransport *temp = t.GetTempFilter();
    ASSERT_NE(temp, nullptr);
    // The path is copied while the temporary transport is in use; after CloseFilter only the path
    // is touched, not the pointer.
    const QString folder = temp->BasePath;
    temp->GetStream(QStringLiteral("x.tmp"))->write("x");
    EXPECT_EQ(t.GetTempFilter(), temp);
    t.CloseFilter();
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(IoTest, NodesCountFilesAndTellTheRoot)
{
    TqnvNode root;
    QStringList added;
    // The handler is set on the root alone, yet it also hears of "f1", which is added to a child
    // folder.
    root.OnAddItem = [&](const QString &name, bool, QIODevice *) { added << name; };
    TqnvNode *folder = root.Add(QStringLiteral("B"));
    folder->Add(QStringLiteral("f1"), new QFile);
    root.Add(QStringLiteral("a"), new QFile);
    // Folders are not counted: the two are "f1" inside "B" and "a" beside it.
    EXPECT_EQ(root.FilesCount(), 2);
    // "B" was added first and would also come first by character code (66 against 97), so only a
    // caseless sort puts "a" at index 0.
    EXPECT_EQ(root.GetNode(0)->Name(), QStringLiteral("a")); // sorted without case
    EXPECT_EQ(added, (QStringList{QStringLiteral("B"), QStringLiteral("f1"), QStringLiteral("a")}));
    // Removing a folder takes its files out of the count as well: two less "f1" leaves one.
    root.RemoveNode(folder);
    EXPECT_EQ(root.FilesCount(), 1);
}

TEST_F(IoTest, ContainersAndCurrentNode)
{
    TqnvIOTransportFile t(true);
    t.BasePath = base();
    t.FilterAccess = faWrite;
    EXPECT_TRUE(t.CreateContainer(QStringLiteral("pages")));
    EXPECT_TRUE(t.CreateContainer(QStringLiteral("pages\\1")));
    EXPECT_TRUE(QFileInfo(base() + QStringLiteral("pages/1")).isDir());
    // Only the last part of a path is created; a missing parent makes the call fail.
    EXPECT_FALSE(t.CreateContainer(QStringLiteral("nowhere\\1")));
    t.SetCurrentContainer(QStringLiteral("pages"));
    EXPECT_EQ(t.GetCurrentContainer(), QStringLiteral("pages"));
    // The name is taken relative to the current container, so "1" here means "pages/1".
    EXPECT_TRUE(t.DeleteContainer(QStringLiteral("1")));
    EXPECT_EQ(t.CurNode()->Count(), 0);
    t.SetCurrentContainer(QString());
    EXPECT_EQ(t.CurNode(), t.DirTree());
}

TEST_F(IoTest, FileTransportIsNeverListedButTheCompressedOneIs)
{
    TqnvIOTransportFile file;
    file.SetVisibility(VisibleIn(fvExport));
    // The setter has no effect on this class: the mask stays zero even after a request for the
    // export list.
    EXPECT_EQ(file.GetVisibility(), 0u);
    EXPECT_EQ(file.GetDescription(), QStringLiteral("File"));

    TqnvSaveToCompressedFilter compressed;
    EXPECT_EQ(compressed.GetVisibility(), VisibleIn(fvDesignerFileFilter) | VisibleIn(fvPreviewFileFilter));
    EXPECT_EQ(compressed.DefaultExt, QStringLiteral(".qp3"));
    compressed.CreatedFrom = fvPreview;
    EXPECT_EQ(compressed.GetFilterString(), QStringLiteral("Compressed prepared report (*.qp3)|*.qp3"));
    EXPECT_EQ(compressed.DefaultExt, QStringLiteral(".qp3"));
    // Held by reference, so the later search for the clone sees the list as it is then.
    const auto &all = IOTransports();
    EXPECT_NE(std::find(all.begin(), all.end(), &compressed), all.end());
    {
        auto clone = compressed.CreateFilterClone(fvDesigner);
        EXPECT_EQ(clone->OriginalCopy, &compressed);
        // A clone stays out of the registry and is tied to the listed object only through
        // OriginalCopy.
        EXPECT_EQ(std::find(all.begin(), all.end(), clone.get()), all.end());
    }
}

class FakeCompressor : public TqnvCustomCompressor {
public:
    explicit FakeCompressor(int Tag) : TqnvCustomCompressor(ClassOf(Tag)), tag(Tag) {}
    static TqnvCompressorClass ClassOf(int Tag)
    {
        // The tag is captured by value, so the factory stays usable after the compressor that
        // supplied it is gone.
        return [Tag] { return std::make_unique<FakeCompressor>(Tag); };
    }
    bool Decompress(QIODevice *) override { return false; }
    void Compress(QIODevice *) override {}
    int tag;
};

// Tells which compressor's factory is in the slot. Zero means an empty slot, so the fakes need
// non-zero tags, and the cast holds only while every factory in the slot makes a FakeCompressor.
int TagOfCompressorClass()
{
    if (!CompressorClass())
        return 0;
    // Making an instance pushes and pops the slot again; read the tag, then let it go.
    TqnvCompressorClass saved = CompressorClass();
    // Called through the copy, because the constructor changes the slot while the factory is still
    // running.
    auto made = saved();
    const int tag = static_cast<FakeCompressor *>(made.get())->tag;
    made.reset();
    return tag;
}

TEST_F(IoTest, CompressorsPushAndPopTheirClass)
{
    EXPECT_EQ(TagOfCompressorClass(), 0);
    {
        FakeCompressor one(1);
        EXPECT_EQ(TagOfCompressorClass(), 1);
        {
            FakeCompressor two(2);
            EXPECT_EQ(TagOfCompressorClass(), 2);
        }
        // The slot works as a stack: the end of the inner compressor brings back the factory of
        // the outer one, giving 1, 2, 1 and then 0.
        EXPECT_EQ(TagOfCompressorClass(), 1);
    }
    EXPECT_EQ(TagOfCompressorClass(), 0);
}

TEST_F(IoTest, CompressedSaveClaimsCompressionOnlyWithACompressor)
{
    TqnvReport report;
    TqnvSaveToCompressedFilter filter(true);
    filter.Report = &report;
    // Set beforehand so that the first OpenFilter has a claim to withdraw.
    report.ReportOptions()->Compressed = true;
    EXPECT_TRUE(filter.OpenFilter());
    EXPECT_FALSE(report.ReportOptions()->Compressed);
    // The filter is never given this object; being alive, and so filling the slot, is enough to
    // change the next OpenFilter.
    FakeCompressor c(1);
    EXPECT_TRUE(filter.OpenFilter());
    EXPECT_TRUE(report.ReportOptions()->Compressed);
}

TEST_F(IoTest, CompressorStreamIsMemoryOrATempFileThatGoesWithIt)
{
    TqnvReport report;
    report.EngineOptions()->UseFileCache = true;
    report.EngineOptions()->TempDir = dir.path();
    QString temp;
    {
        FakeCompressor c(1);
        c.SetReport(&report);
        c.CreateStream();
        auto *file = dynamic_cast<QFile *>(c.Stream());
        ASSERT_NE(file, nullptr);
        // The name is copied now because the second CreateStream replaces the stream this pointer
        // refers to.
        temp = file->fileName();
        EXPECT_TRUE(temp.startsWith(dir.path()));
        c.SetIsQV3File(true);
        EXPECT_EQ(c.Filter()->GetFilterString().isEmpty(), false);
        // The file cache is still switched on, so it is the QV3 setting that turns the new stream
        // away from a file.
        c.CreateStream();
        EXPECT_EQ(dynamic_cast<QFile *>(c.Stream()), nullptr);
    }
    EXPECT_FALSE(QFileInfo::exists(temp));
}

class RecordingFilter : public TqnvCustomExportFilter {
public:
    using TqnvCustomExportFilter::TqnvCustomExportFilter;
    void ExportObject(TqnvComponent *) override {}
    bool UsesPictureHash() const override { return true; }
    bool Start() override
    {
        // Recorded inside Start to prove that DoStart builds the picture map before calling it;
        // DoFinish drops the map again.
        sawHashMap = PictureHashMap() != nullptr;
        return true;
    }
    bool sawHashMap = false;
};

TEST_F(IoTest, ExportFilterDialogsRegistryAndNaming)
{
    // Counted relative to the start, since other filters may already be registered.
    const size_t before = ExportFilters().size();
    {
        RecordingFilter f;
        EXPECT_EQ(ExportFilters().size(), before + 1);
        EXPECT_EQ(ExportFilters().back(), &f);
        RecordingFilter hidden(true);
        EXPECT_EQ(ExportFilters().size(), before + 1);

        EXPECT_TRUE(f.ShowDialog());
        f.ShowDialogOptions = doShowSaveDialog;
        // ShowDialog reports the export settings flag alone; the save dialog flag does not make it
        // true, though SetShowDialog sets or clears both.
        EXPECT_FALSE(f.ShowDialog());
        f.SetShowDialog(true);
        EXPECT_EQ(f.ShowDialogOptions, unsigned(doShowExportSettings | doShowSaveDialog));
        f.SetShowDialog(false);
        EXPECT_EQ(f.ShowDialogOptions, 0u);

        // Without a save-dialog class the default transport is the file transport.
        EXPECT_NE(dynamic_cast<TqnvIOTransportFile *>(f.GetDefaultIOTransport()), nullptr);

        f.SetFileName(QStringLiteral("out.txt"));
        f.DefaultPath = QStringLiteral("/data/exports");
        EXPECT_TRUE(f.DoStart());
        EXPECT_TRUE(f.sawHashMap);
        // DoStart rewrites the bare name with DefaultPath in front, joined by a backslash even
        // when the path itself uses forward slashes.
        EXPECT_EQ(f.FileName(), QStringLiteral("/data/exports\\out.txt"));
        f.DoFinish();
        EXPECT_EQ(f.PictureHashMap(), nullptr);

        TqnvReport report;
        report.SetFileName(QStringLiteral("/reports/Main.qv3"));
        RecordingFilter slave(true);
        slave.SlaveExport = true;
        slave.DefaultExt = QStringLiteral(".pdf");
        slave.SetReport(&report);
        slave.BeforeStart();
        // A slave export takes its name from the report: "/reports/Main.qv3" loses its folder and
        // extension, gains ".pdf" and moves to the temporary folder. TempFolder must end with a
        // separator for this to match.
        EXPECT_EQ(slave.FileName(), TempFolder() + QStringLiteral("Main.pdf"));
    }
    EXPECT_EQ(ExportFilters().size(), before);
}

} // namespace
