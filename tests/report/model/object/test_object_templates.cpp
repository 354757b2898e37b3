// Templates: loading with errors, the settings a template must not change, passwords, parent
// templates and their cycles, and loads queued while the report is busy.
#include "object_support.h"

#include "report/model/band.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"

#include <algorithm>

namespace tarmin::test {
namespace {

using TemplateTest = ReportObjectTest;

// Orders counts to 5 and Lines to 2, so a test can tell by the number alone which data set it
// holds and whether a value came from here. Templates that override Orders use another number,
// such as 9 or 8.
const QByteArray kPage = "<TqnvPage Name=\"Page1\">"
                         "<TqnvUserDataSet Name=\"Orders\" RangeEndCount=\"5\"/>"
                         "<TqnvUserDataSet Name=\"Lines\" RangeEndCount=\"2\"/>"
                         "</TqnvPage>";

// One load meets both kinds of error and must go on after each. Lines stands last in the page, so
// finding it shows that neither the unknown class nor the second Orders ended the reading.
TEST_F(TemplateTest, UnknownClassesAndDuplicateNamesAreListedAndTheRestLoads)
{
    RecordingUi ui;
    TqnvReport r;
    loadReport(r, reportXml("", "<TqnvPage Name=\"Page1\">"
                                "<TqnvUserDataSet Name=\"Orders\"/>"
                                "<TqnvNoSuchView Name=\"X\"><TqnvUserDataSet Name=\"Inner\"/></TqnvNoSuchView>"
                                "<TqnvUserDataSet Name=\"Orders\"/>"
                                "<TqnvUserDataSet Name=\"Lines\"/>"
                                "</TqnvPage>"));
    EXPECT_TRUE(r.FindObject("Orders"));
    EXPECT_TRUE(r.FindObject("Lines"));
    EXPECT_FALSE(r.FindObject("Inner")); // skipped with its unknown parent
    // Both errors come in a single message at the end of the load, not one message each. The check
    // must stop the test on failure, as the next line reads the first entry.
    ASSERT_EQ(ui.shown.size(), 1);
    EXPECT_TRUE(ui.shown[0].startsWith("The following error(s) have occured:\r\n")) << ui.shown[0].toStdString();
    // The error says where the element stands ("line N: ...").
    EXPECT_TRUE(std::any_of(r.Errors().begin(), r.Errors().end(), [](const QString &e) {
        // Only the two ends of the message are compared, so the test does not depend on which line
        // the element lands on in the generated XML.
        return e.startsWith("line ") && e.endsWith(": Cannot find class TqnvNoSuchView");
    })) << r.Errors().join("|").toStdString();
    // Inner adds no error of its own: it is dropped with the element around it and never looked
    // up.
    EXPECT_EQ(r.Errors().size(), 2) << r.Errors().join("|").toStdString(); // and the duplicate name
    // Errors in single elements do not make the load a failed one. A refused password does: there
    // StreamLoaded answers false.
    EXPECT_TRUE(r.StreamLoaded());
}

// The report's style sheet travels in the template, and its memos take their styles from it.
TEST_F(TemplateTest, StylesAreStoredAndAppliedToMemos)
{
    TqnvReport r;
    auto *page = new TqnvReportPage;
    page->create(&r);
    page->SetName("Page1");
    auto *memo = new TqnvMemoView;
    memo->create(page);
    memo->SetName("M1");
    TqnvStyleItem *big = r.Styles()->Add();
    big->SetName("Big");
    big->Font()->SetSize(16);
    // The item is called "Big": the lookup ignores case, but the memo keeps the name as it was
    // given, so "big" is what is stored and read back below.
    memo->SetStyle("big");
    EXPECT_EQ(memo->Font()->Size(), 16);

    const QByteArray saved = savedBytes(r);
    EXPECT_TRUE(saved.contains("<Styles>")) << saved.toStdString();
    TqnvReport loaded;
    loadReport(loaded, saved);
    ASSERT_EQ(loaded.Styles()->count(), 1);
    // Size 16 was set on the style alone. It must come back both in the sheet and, through the
    // style's name, in the memo's font.
    EXPECT_EQ(loaded.Styles()->Find("BIG")->Font()->Size(), 16);
    auto *m = dynamic_cast<TqnvMemoView *>(loaded.FindObject("M1"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->Style(), "big");
    EXPECT_EQ(m->Font()->Size(), 16);
    // Clear empties the style sheet along with the objects, so the next template does not start
    // with the styles of the last one.
    loaded.Clear();
    EXPECT_EQ(loaded.Styles()->count(), 0);
}

TEST_F(TemplateTest, ProgramSettingsSurviveALoadAndTemplateSettingsAreTaken)
{
    TqnvReport r;
    // Each setting made here is the opposite of what the template says, so a value taken over by
    // mistake would show: 7 against 20, True against False, "program.ini" against "template.ini".
    r.EngineOptions()->MaxMemSize = 7;
    r.PreviewOptions()->Modal = true;
    r.SetIniFile("program.ini");
    r.SetShowProgress(false);
    loadReport(r, reportXml(" EngineOptions.MaxMemSize=\"20\" EngineOptions.ConvertNulls=\"False\" PreviewOptions.Modal=\"False\""
                            " PreviewOptions.PagesInCache=\"9\" IniFile=\"template.ini\" ShowProgress=\"True\"",
                            ""));
    // The split runs through the options objects, not between them. MaxMemSize and Modal stay with
    // the program, while ConvertNulls and PagesInCache, members of the same two objects, follow
    // the template.
    EXPECT_EQ(r.EngineOptions()->MaxMemSize, 7);
    EXPECT_FALSE(r.EngineOptions()->ConvertNulls);
    EXPECT_TRUE(r.PreviewOptions()->Modal);
    EXPECT_EQ(r.PreviewOptions()->PagesInCache, 9);
    EXPECT_EQ(r.IniFile(), "program.ini");
    EXPECT_FALSE(r.ShowProgress());
}

TEST_F(TemplateTest, PasswordIsStoredScrambledAndAskedForOnLoad)
{
    RecordingUi ui;
    TqnvReport saved;
    saved.ReportOptions()->Password = "Sesame";
    saved.ReportOptions()->Name = "Locked";
    const QByteArray bytes = savedBytes(saved);
    // Only the written text is scrambled; the report in memory keeps the plain password, as the
    // next line checks. The exact stored form is compared, so a change to the scrambling, which
    // would alter how saved files read, fails here.
    EXPECT_TRUE(bytes.contains("ReportOptions.Password=\"I[iWc[\"")) << bytes.toStdString();
    EXPECT_EQ(saved.ReportOptions()->Password, "Sesame");

    ui.password = "Sesame";
    TqnvReport right;
    loadReport(right, bytes);
    // One load asks once, however many steps look at the password.
    EXPECT_EQ(ui.asked, 1);
    EXPECT_EQ(right.ReportOptions()->Name, "Locked");
    EXPECT_EQ(right.ReportOptions()->Password, "Sesame");

    // Only the case of the first letter differs from the stored password, so this shows that the
    // comparison is exact, unlike the lookups of names and styles.
    ui.password = "sesame";
    TqnvReport wrong;
    loadReport(wrong, bytes);
    // The bytes carry the name "Locked", so an empty name shows that what had been read was thrown
    // away again.
    EXPECT_EQ(wrong.ReportOptions()->Name, ""); // cleared
    EXPECT_TRUE(wrong.Errors().contains("Invalid password"));
    ASSERT_FALSE(ui.shown.isEmpty());
    EXPECT_TRUE(ui.shown.last().contains("Invalid password"));

    TqnvReport open;
    EXPECT_EQ(savedBytes(open).contains("Password"), false); // an empty password stays empty

    // A file refused for its password is not loaded: the load answers false.
    QTemporaryDir dir;
    const QString file = writeFile(dir, "locked.qv3", bytes);
    TqnvReport fromFile;
    // The user still answers "sesame" here, so the file is refused. The same report object then
    // loads the file once the answer is right: a refusal leaves nothing behind that blocks a later
    // load.
    EXPECT_FALSE(fromFile.LoadFromFile(file));
    EXPECT_EQ(fromFile.ReportOptions()->Name, "");
    EXPECT_FALSE(fromFile.StreamLoaded());
    ui.password = "Sesame";
    EXPECT_TRUE(fromFile.LoadFromFile(file));
    EXPECT_EQ(fromFile.ReportOptions()->Name, "Locked");
}

// A report saved away from its parent template names the parent relative to where it is saved,
// and the saved file loads its parent again; an absolute name becomes relative too.
TEST_F(TemplateTest, AParentTemplateIsFoundFromWhereverTheReportIsSaved)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("a");
    QDir(dir.path()).mkpath("b/c");
    const QString parent = writeFile(dir, "a/parent.qv3", reportXml("", kPage));
    // The first member is the parent's name as the child stores it, with an empty one standing for
    // the absolute path; the second is where the report is saved, and the third the name it must
    // then hold. From b/c the way to the parent goes up twice and down into a, which gives
    // "../../a/parent.qv3".
    const struct {
        const char *stored;
        const char *savedAs;
        const char *expected;
    } cases[] = {
        {"parent.qv3", "b/moved.qv3", "../a/parent.qv3"},
        {"parent.qv3", "a/beside.qv3", "parent.qv3"},
        {"", "b/c/deeper.qv3", "../../a/parent.qv3"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.savedAs);
        // The absolute path is known only once the temporary folder exists, so it cannot stand in
        // the table.
        const QString stored = *c.stored ? QString::fromLatin1(c.stored) : parent;
        // The child overrides Orders with 9 and leaves Lines out, so that Lines can only come from
        // the parent.
        const QString child = writeFile(dir, "a/child.qv3",
                                        reportXml(" ParentReport=\"" + stored.toUtf8() + "\"",
                                                  "<TqnvPage Name=\"Page1\"><TqnvUserDataSet Name=\"Orders\" RangeEndCount=\"9\"/></TqnvPage>"));
        TqnvReport r;
        ASSERT_TRUE(r.LoadFromFile(child));
        const QString target = dir.filePath(QLatin1String(c.savedAs));
        r.SaveToFile(target);
        // Saving changes the property of the report itself, not just the text written, so later
        // saves start from the new name.
        EXPECT_EQ(r.ParentReport(), c.expected);
        TqnvReport back;
        ASSERT_TRUE(back.LoadFromFile(target));
        EXPECT_EQ(back.Errors(), QStringList());
        // Lines with 2 shows that the saved file found its parent, and Orders with 9 that the
        // child's own value was written and still wins over the parent's 5.
        EXPECT_EQ(dynamic_cast<TqnvDataSet *>(back.FindObject("Lines"))->RangeEndCount(), 2);
        EXPECT_EQ(dynamic_cast<TqnvDataSet *>(back.FindObject("Orders"))->RangeEndCount(), 9);
    }
    // Saved on from where it was saved last: the name follows again.
    TqnvReport twice;
    // The last pass of the loop left this child with an absolute parent name. The first save turns
    // it into a name relative to b, and the second must resolve that one from b, not from a,
    // before it makes it relative to b/c.
    ASSERT_TRUE(twice.LoadFromFile(dir.filePath("a/child.qv3")));
    twice.SaveToFile(dir.filePath("b/first.qv3"));
    twice.SaveToFile(dir.filePath("b/c/second.qv3"));
    EXPECT_EQ(twice.ParentReport(), "../../a/parent.qv3");
}

// Highlights of a memo that comes from the parent template are matched by their inherited
// names: a reload changes the parent's highlight rather than adding bare ones beside it.
TEST_F(TemplateTest, InheritedHighlightsAreMatchedByName)
{
    QTemporaryDir dir;
    // The two highlights differ in every attribute, and the uin of each is what its inherited name
    // is built from: uin 2 becomes "qnvUIN2" in the saved child.
    writeFile(dir, "parent.qv3",
              reportXml("", "<TqnvReportPage Name=\"Page1\"><TqnvMemoView Name=\"Memo1\" Width=\"100\" Height=\"20\">"
                            "<Highlights><item Condition=\"Value = 0\" Font.Color=\"255\" uin=\"1\"/>"
                            "<item Condition=\"Value &lt; 0\" Visible=\"False\" uin=\"2\"/></Highlights>"
                            "</TqnvMemoView></TqnvReportPage>"));
    // The child has no objects of its own, so the memo and both highlights come from the parent.
    const QString child = writeFile(dir, "child.qv3", reportXml(" ParentReport=\"parent.qv3\"", ""));
    TqnvReport r;
    ASSERT_TRUE(r.LoadFromFile(child));
    auto *memo = dynamic_cast<TqnvMemoView *>(r.FindObject("Memo1"));
    ASSERT_TRUE(memo);
    // Only the second highlight is changed, and only its condition; the rest must still come from
    // the parent after the reload.
    memo->Highlights()->Items(1)->SetCondition("Value < -10");
    const QString saved = dir.filePath("saved.qv3");
    r.SaveToFile(saved);
    EXPECT_TRUE(readFileText(saved).contains("InheritedName=\"qnvUIN2\"")) << readFileText(saved).toStdString();

    TqnvReport back;
    ASSERT_TRUE(back.LoadFromFile(saved));
    memo = dynamic_cast<TqnvMemoView *>(back.FindObject("Memo1"));
    // An item that found no match by name would be added beside the inherited ones and make the
    // count larger than 2.
    ASSERT_EQ(memo->Highlights()->count(), 2);
    EXPECT_EQ(memo->Highlights()->Items(0)->Condition(), "Value = 0");
    EXPECT_EQ(memo->Highlights()->Items(0)->Font()->Color(), 255);
    EXPECT_EQ(memo->Highlights()->Items(1)->Condition(), "Value < -10");
    // The condition above came from the child and this False from the parent's item, so the two
    // were merged into one highlight rather than one replacing the other.
    EXPECT_FALSE(memo->Highlights()->Items(1)->Visible());
}

TEST_F(TemplateTest, ChildTemplateInheritsOverridesAndSavesOnlyDifferences)
{
    QTemporaryDir dir;
    writeFile(dir, "parent.qv3", reportXml("", kPage + "<Styles><item Name=\"Big\"/></Styles>"));
    // The child repeats Page1 and Orders by name to reach the inherited objects, and adds Extra,
    // which the parent does not know. Lines is left out and must be inherited as it is.
    const QString child = writeFile(dir, "child.qv3",
                                    reportXml(" ParentReport=\"parent.qv3\"",
                                              "<TqnvPage Name=\"Page1\"><TqnvUserDataSet Name=\"Orders\" RangeEndCount=\"9\"/>"
                                              "<TqnvUserDataSet Name=\"Extra\" RangeEndCount=\"1\"/></TqnvPage>"));
    TqnvReport r;
    ASSERT_TRUE(r.LoadFromFile(child));
    EXPECT_EQ(r.Errors(), QStringList());
    auto *orders = dynamic_cast<TqnvDataSet *>(r.FindObject("Orders"));
    auto *lines = dynamic_cast<TqnvDataSet *>(r.FindObject("Lines"));
    ASSERT_TRUE(orders && lines && r.FindObject("Extra"));
    EXPECT_EQ(orders->RangeEndCount(), 9); // the child's value over the parent's
    EXPECT_EQ(lines->RangeEndCount(), 2);  // inherited unchanged
    EXPECT_TRUE(lines->IsAncestor());
    EXPECT_FALSE(r.FindObject("Extra")->IsAncestor());
    // Parent and child objects are matched by name, so an inherited object that took a new name
    // would lose its counterpart. The setter throws instead.
    EXPECT_THROW(lines->SetName("Renamed"), Exception); // introduced by the parent
    ASSERT_TRUE(r.ParentReportObject());
    ASSERT_EQ(r.Styles()->count(), 1);
    EXPECT_TRUE(r.Styles()->Items(0)->IsInherited());

    const QByteArray saved = savedBytes(r);
    EXPECT_TRUE(saved.contains("ParentReport=\"parent.qv3\""));
    // Lines is the one data set that counts to 2, so the absence of this text means that its
    // inherited value was left out, while the 9 of Orders, which differs from the parent's 5, is
    // written.
    EXPECT_FALSE(saved.contains("RangeEndCount=\"2\"")) << saved.toStdString(); // unchanged inherited values are not repeated
    EXPECT_TRUE(saved.contains("RangeEndCount=\"9\""));

    // The file has to lie beside parent.qv3, because the saved text names the parent by a relative
    // path.
    const QString again = writeFile(dir, "again.qv3", saved);
    TqnvReport reloaded;
    ASSERT_TRUE(reloaded.LoadFromFile(again));
    EXPECT_EQ(dynamic_cast<TqnvDataSet *>(reloaded.FindObject("Orders"))->RangeEndCount(), 9);
    EXPECT_EQ(dynamic_cast<TqnvDataSet *>(reloaded.FindObject("Lines"))->RangeEndCount(), 2);
    EXPECT_TRUE(reloaded.FindObject("Extra"));
}

// The copy of the parent that inherited objects are compared with keeps its pages' sizes as a
// custom paper: the child writes its own pages' paper sizes, whatever they are.
TEST_F(TemplateTest, ParentCopyPagesKeepTheirSizesAsACustomPaper)
{
    QTemporaryDir dir;
    // The size given is that of paper 9 (A4), so the parent itself does not ask for a custom
    // paper; the 256 found in the copy below is put there by the load.
    writeFile(dir, "parent.qv3", reportXml("", "<TqnvReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\"/>"));
    const QString child = writeFile(dir, "child.qv3", reportXml(" ParentReport=\"parent.qv3\"", ""));
    TqnvReport r;
    ASSERT_TRUE(r.LoadFromFile(child));
    ASSERT_TRUE(r.ParentReportObject());
    const auto *own = dynamic_cast<TqnvReportPage *>(r.FindObject("Page1"));
    const auto *copy = dynamic_cast<TqnvReportPage *>(r.ParentReportObject()->FindObject("Page1"));
    ASSERT_TRUE(own && copy);
    EXPECT_EQ(own->PaperSize(), 9);
    EXPECT_EQ(copy->PaperSize(), 256);
    EXPECT_EQ(copy->PaperWidth(), 210);
    EXPECT_EQ(copy->PaperHeight(), 297);
    // The child's paper size equals the one in the parent's file, and an unchanged value would
    // normally be left out. It is written because the comparison is made with the copy, where 9
    // meets 256.
    EXPECT_TRUE(savedBytes(r).contains("<inherited Name=\"Page1\" PaperSize=\"9\"")) << savedBytes(r).toStdString();
}

TEST_F(TemplateTest, ParentCyclesAndSelfReferencesStopWithAnError)
{
    QTemporaryDir dir;
    // Two shapes of cycle: a names b, which names a again, and self names itself. Without a check
    // either would load parents without end.
    writeFile(dir, "a.qv3", reportXml(" ParentReport=\"b.qv3\"", kPage));
    writeFile(dir, "b.qv3", reportXml(" ParentReport=\"a.qv3\"", ""));
    const QString self = writeFile(dir, "self.qv3", reportXml(" ParentReport=\"self.qv3\"", kPage));
    for (const QString &name : {dir.filePath("a.qv3"), self}) {
        // A new recorder for each file keeps the count of messages below from including those of
        // the file before.
        RecordingUi ui;
        TqnvReport r;
        r.LoadFromFile(name);
        ASSERT_FALSE(r.Errors().isEmpty()) << name.toStdString();
        EXPECT_TRUE(r.Errors().join("|").contains("refers back to a template that is loading")) << r.Errors().join("|").toStdString();
        // The error arises deep in the chain of parents, yet the user sees one message for the
        // whole load.
        EXPECT_EQ(ui.shown.size(), 1);
    }
}

TEST_F(TemplateTest, LoadsWhileBusyAreQueuedAndTheNewestWins)
{
    QTemporaryDir dir;
    const QString first = writeFile(dir, "first.qv3", reportXml("", "<TqnvPage Name=\"First\"/>"));
    const QString second = writeFile(dir, "second.qv3", reportXml("", "<TqnvPage Name=\"Second\"/>"));
    TqnvReport r;
    r.SetPreparing(true);
    // False means only that nothing is loaded yet; the request is kept as a command.
    EXPECT_FALSE(r.LoadFromFile(first));
    EXPECT_FALSE(r.LoadFromFile(second));
    {
        QBuffer stream;
        stream.setData(reportXml("", "<TqnvPage Name=\"FromStream\"/>"));
        stream.open(QIODevice::ReadOnly);
        // The buffer dies at the end of this block, long before the command runs, so the load has
        // to keep the data itself and not a reference to the stream.
        r.LoadFromStream(stream);
    } // the caller's stream is gone before the command runs
    EXPECT_EQ(r.ObjectCount(), 0);
    // Three loads leave two commands: the second file load takes the place of the first, which has
    // the same command name, and the stream load has a name of its own.
    EXPECT_EQ(r.CommandManager()->Count(), 2);
    r.SetPreparing(false);
    r.RunDelayedCommands();
    // Commands run in name order: the file load, then the stream load.
    EXPECT_TRUE(r.FindObject("FromStream"));
    EXPECT_EQ(r.CommandManager()->Count(), 0);
}

TEST_F(TemplateTest, CommandsAddedWhileRunningAreDropped)
{
    // A command that adds a fresh copy of itself each time it runs. If RunAll also took up
    // commands added meanwhile, it would not come to an end; if it kept them for later, the count
    // would be 1 afterwards.
    struct Reentrant : TqnvBaseDelayedCommand {
        TqnvDelayedCommandManager *manager;
        int *runs;
        Reentrant(TqnvDelayedCommandManager *m, int *r) : manager(m), runs(r) {}
        QString GetName() const override { return QStringLiteral("Reentrant"); }
        void Run() override
        {
            ++*runs;
            manager->AddCommand(std::make_unique<Reentrant>(manager, runs));
        }
    };
    TqnvDelayedCommandManager manager;
    int runs = 0;
    manager.AddCommand(std::make_unique<Reentrant>(&manager, &runs));
    manager.RunAll();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(manager.Count(), 0);
}

TEST_F(TemplateTest, MissingFileLeavesAnEmptyReportUnlessAsked)
{
    TqnvReport r;
    // The report is filled first, so that the empty one below shows that a failed load also
    // removes what was there before.
    loadReport(r, reportXml("", kPage));
    EXPECT_FALSE(r.LoadFromFile("/nonexistent/x.qv3"));
    EXPECT_EQ(r.ObjectCount(), 0);
    // The second argument turns the same failure from a false result into an exception.
    EXPECT_THROW(r.LoadFromFile("/nonexistent/x.qv3", true), Exception);
}

// The report's own objects that clash with the template's are merged under new names; its
// own references follow them, and a subreport's page becomes a page of its own.
TEST_F(TemplateTest, InheritingRenamesKeepTheReportsOwnReferences)
{
    QTemporaryDir dir;
    const QString base = writeFile(dir, "base.qv3", reportXml("", "<TqnvDataPage Name=\"Data\"><TqnvUserDataSet Name=\"Orders\"/></TqnvDataPage>"
                                                                   "<TqnvReportPage Name=\"Page1\"/><TqnvReportPage Name=\"Page2\"/>"));
    // Data, Orders, Page1 and Page2 all clash with the template. OwnBand refers to Orders and Sub
    // to Page2 by name, so after the renaming a reference looked up again by its old name would
    // land on the template's object.
    const QByteArray own = reportXml("", "<TqnvDataPage Name=\"Data\"><TqnvUserDataSet Name=\"Orders\"/></TqnvDataPage>"
                                         "<TqnvReportPage Name=\"Page1\"><TqnvMasterData Name=\"OwnBand\" DataSet=\"Orders\"/>"
                                         "<TqnvSubreport Name=\"Sub\" Page=\"Page2\"/></TqnvReportPage>"
                                         "<TqnvReportPage Name=\"Page2\"><TqnvMasterData Name=\"SubBand\"/></TqnvReportPage>");
    TqnvReport r;
    r.SetFileName(writeFile(dir, "own.qv3", own));
    loadReport(r, own);
    // Mode 2 keeps both objects of a clashing pair, the report's own under a new name.
    ASSERT_TRUE(r.InheritFromTemplate(base, 2));

    auto *band = dynamic_cast<TqnvDataBand *>(r.FindObject("OwnBand"));
    ASSERT_TRUE(band);
    ASSERT_TRUE(band->DataSet());
    // The name Orders now belongs to the template's data set, so the band has to point at a
    // different object, one that is not inherited and no longer has that name.
    EXPECT_NE(band->DataSet(), r.FindObject("Orders")); // not the template's data set
    EXPECT_FALSE(band->DataSet()->IsAncestor());
    EXPECT_NE(band->DataSet()->name(), "Orders");

    auto *sub = dynamic_cast<TqnvSubreport *>(r.FindObject("Sub"));
    ASSERT_TRUE(sub && sub->Page());
    EXPECT_NE(sub->Page(), r.FindObject("Page2"));
    // The band moves with the page it stood on, so the subreport still prints its own contents.
    EXPECT_EQ(r.FindObject("SubBand")->Parent(), sub->Page());
    EXPECT_TRUE(r.FindObject("Page2")->Objects().empty()); // the template's page is left alone
}

TEST_F(TemplateTest, InheritingAfterwardsMergesTheReportOverTheTemplate)
{
    QTemporaryDir dir;
    const QString base = writeFile(dir, "base.qv3", reportXml(" ScriptText.Text=\"// base script\"", kPage));
    const QByteArray own = reportXml("", "<TqnvPage Name=\"Page1\"><TqnvUserDataSet Name=\"Orders\" RangeEndCount=\"8\"/>"
                                         "<TqnvUserDataSet Name=\"Own\"/></TqnvPage>"
                                         "<Variables><item Name=\"V\" Value=\"1\"/></Variables>");
    // The report brings Orders and Own, the template Orders and Lines. Mode 1 merges the two
    // Orders, which leaves 3 data sets; mode 2 keeps both, which makes 4. Mode 0 asks the user:
    // answer 2 acts as mode 2, and answer 0 calls it off and leaves the report's own 2.
    struct Case {
        int mode, answer;
        bool inherits;
        int objects; // data sets afterwards
    } cases[] = {{1, 0, true, 3}, {2, 0, true, 4}, {0, 2, true, 4}, {0, 0, false, 2}};
    for (const Case &c : cases) {
        RecordingUi ui;
        ui.conflictAnswer = c.answer;
        TqnvReport r;
        // The report was loaded from bytes, so its file name is set by hand; the parent's name is
        // written relative to it, which gives "base.qv3" below.
        r.SetFileName(writeFile(dir, "own.qv3", own));
        loadReport(r, own);
        EXPECT_EQ(r.InheritFromTemplate(base, c.mode), c.inherits) << c.mode << c.answer;
        int dataSets = 0;
        for (TqnvComponent *o : r.AllObjects())
            dataSets += dynamic_cast<TqnvDataSet *>(o) != nullptr;
        EXPECT_EQ(dataSets, c.objects) << c.mode << c.answer;
        EXPECT_TRUE(r.FindObject("Own"));
        if (!c.inherits) {
            EXPECT_FALSE(r.FindObject("Lines"));
            EXPECT_EQ(r.ParentReport(), "");
            continue;
        }
        EXPECT_EQ(r.ParentReport(), "base.qv3");
        EXPECT_TRUE(r.FindObject("Lines")->IsAncestor());
        EXPECT_FALSE(r.FindObject("Own")->IsAncestor());
        // The template's script is carried over as text between braces, under a line that says
        // where it came from.
        EXPECT_TRUE(r.ScriptText()->text().contains("{\r\n**********Script from parent report**********\r\n// base script\r\n}"))
            << r.ScriptText()->text().toStdString();
        EXPECT_EQ(r.Variables()->Variables("V").toInt(), 1);
    }
    TqnvReport self;
    // A report whose own file is the template cannot inherit from it, as it would become its own
    // parent.
    self.SetFileName(base);
    EXPECT_FALSE(self.InheritFromTemplate(base));
}

TEST_F(TemplateTest, DataPageIsMadeFirstAndTakesTheDataSets)
{
    TqnvReport r;
    loadReport(r, reportXml("", "<TqnvPage Name=\"Data\"><TqnvUserDataSet Name=\"A\"/><TqnvUserDataSet Name=\"B\"/></TqnvPage>"));
    // The template holds one page, and the second object is the data page added by the load. The
    // page called "Data" does not count as one, because its class is TqnvPage.
    ASSERT_EQ(r.ObjectCount(), 2);
    TqnvComponent *dataPage = r.Objects()[0];
    EXPECT_EQ(dataPage->className(), "TqnvDataPage");
    EXPECT_NE(dataPage->name(), "Data"); // the name is taken: a unique one
    // The data sets had no position in the template. They are laid out in a row in their order, 64
    // apart: A at 60 and B at 60 + 64 = 124.
    for (const auto &[name, left] : {std::pair{"A", 60.0}, std::pair{"B", 124.0}}) {
        TqnvComponent *ds = r.FindObject(name);
        EXPECT_EQ(ds->Parent(), dataPage);
        EXPECT_EQ(ds->Left(), left);
        EXPECT_EQ(ds->Top(), 20);
    }
}

} // namespace
} // namespace tarmin::test
