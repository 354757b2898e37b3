/*
 * Sets the option, variable and style records of a report, writes them as XML and reads them back,
 * and looks classes up by name in the registry. The written text is mostly compared whole, so the
 * order of attributes, the values left out as defaults and the line ends are all part of what is
 * checked. The later tests run the report tool as a process of its own on template files and judge
 * it by its exit code and by the files and text it produces. The fixture registers the test
 * classes before each test, since lookups by class name depend on it.
 */
#include "model_support.h"

#include "common/exception.h"
#include "support/files.h"
#include "report/model/variables.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

class Records : public ::testing::Test {
protected:
    void SetUp() override { registerTestClasses(); }
};

// Saved files start with exactly this text, including the CRLF at its end; it also heads the input
// that a test builds by hand.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n";

} // namespace

TEST_F(Records, Options)
{
    TqnvEngineOptions engine;
    engine.NewSilentMode = simReThrow;
    EXPECT_FALSE(engine.SilentMode());
    // SilentMode and NewSilentMode are two views of one setting: simReThrow reads as not silent,
    // and switching silence on stores simSilent.
    engine.SetSilentMode(true);
    EXPECT_EQ(engine.NewSilentMode, simSilent);
    engine.MaxMemSize = 20;
    engine.TempDir = QStringLiteral("/tmp/x");
    engine.UseFileCache = true;
    engine.ConvertNulls = false;
    // Clear resets only what belongs to a template. ConvertNulls goes back to True, while the
    // memory limit, the folder and the file cache stay as the program set them.
    engine.Clear();
    EXPECT_TRUE(engine.ConvertNulls);
    EXPECT_EQ(engine.MaxMemSize, 20);
    EXPECT_EQ(engine.TempDir, QStringLiteral("/tmp/x"));
    EXPECT_TRUE(engine.UseFileCache);
    TqnvEngineOptions other;
    other.UseGlobalDataSetList = false;
    // Assigning copies the memory limit but leaves the target's own UseGlobalDataSetList alone.
    other.assign(&engine);
    EXPECT_FALSE(other.UseGlobalDataSetList);
    EXPECT_EQ(other.MaxMemSize, 20);

    TqnvPrintOptions print;
    EXPECT_EQ(print.Printer, QStringLiteral("Default"));

    // Each options object writes only what differs from its defaults.
    TqnvXMLSerializer s;
    TqnvPreviewOptions preview;
    // Zoom is written even for an untouched object, so it appears in the longer text below too.
    // The same holds for Printer in the print options.
    EXPECT_EQ(s.ObjToXML(&preview), QStringLiteral(" Zoom=\"1\""));
    preview.Modal = false;
    preview.PagesInCache = 7;
    preview.Buttons &= ~PreviewButtonBit(pbPrint);
    // Attributes come in alphabetical order, not in the order they were set, and the set of
    // buttons is written as one number.
    EXPECT_EQ(s.ObjToXML(&preview), QStringLiteral(" Buttons=\"430078\" Modal=\"False\" PagesInCache=\"7\" Zoom=\"1\""));
    EXPECT_EQ(s.ObjToXML(&print), QStringLiteral(" Printer=\"Default\""));
    // ConvertNulls is missing because Clear put it back to its default. Both forms of the silent
    // setting are written.
    EXPECT_EQ(s.ObjToXML(&engine), QStringLiteral(" MaxMemSize=\"20\" NewSilentMode=\"simSilent\" SilentMode=\"True\" TempDir=\"/tmp/x\" UseFileCache=\"True\""));
    TqnvEngineOptions read;
    s.XMLToObj(QStringLiteral("NewSilentMode=\"simReThrow\" ConvertNulls=\"False\""), &read);
    EXPECT_EQ(read.NewSilentMode, simReThrow);
    EXPECT_FALSE(read.ConvertNulls);

    // The password: asked once, then known.
    TqnvReportOptions report;
    report.Password = QStringLiteral("secret");
    int asked = 0;
    // Gives the same answer each time and counts the calls, which shows whether a check asked at
    // all.
    const auto ask = [&asked](QString &entered) {
        ++asked;
        entered = QStringLiteral("secret");
        return true;
    };
    QStringList errors;
    EXPECT_TRUE(report.CheckPassword(ask, errors, simSilent));
    EXPECT_TRUE(report.CheckPassword(ask, errors, simSilent));
    EXPECT_EQ(asked, 1);
    // With a new password the earlier answer no longer counts, and "secret" does not match
    // "other". The silent mode adds the error to the list, and simReThrow throws it instead.
    report.Password = QStringLiteral("other");
    EXPECT_FALSE(report.CheckPassword(ask, errors, simSilent));
    EXPECT_EQ(errors, QStringList{"Invalid password"});
    EXPECT_THROW(report.CheckPassword(ask, errors, simReThrow), Exception);
    // With Info set, Clear keeps the author but still empties the password.
    report.Info = true;
    report.Author = QStringLiteral("me");
    report.Clear();
    EXPECT_EQ(report.Author, QStringLiteral("me"));
    EXPECT_EQ(report.Password, QString());
}

TEST_F(Records, VariablesAndCategories)
{
    TqnvVariables v;
    // A name that starts with a space is a category, and the names after it belong to it up to the
    // next such name: x and y to A, z to B.
    for (const char *n : {" A", "x", "y", " B", "z"})
        v.Add()->SetName(QLatin1String(n));
    QStringList l;
    v.GetVariablesList(QStringLiteral("a"), l);
    EXPECT_EQ(l, (QStringList{"x", "y"}));
    // The list passed in still holds x and y, so an empty result shows that it is cleared first.
    v.GetVariablesList(QString(), l);
    EXPECT_TRUE(l.isEmpty());
    v.GetCategoriesList(l);
    EXPECT_EQ(l, (QStringList{"A", "B"}));
    // A new variable goes to the end of its category, so w lands before " B" and t after z. An
    // unknown category C adds nothing. X already exists as x under A, so only its value becomes 4
    // and it is not moved to B.
    v.AddVariable(QStringLiteral("A"), QStringLiteral("w"), QStringLiteral("1"));
    v.AddVariable(QStringLiteral("B"), QStringLiteral("t"), QStringLiteral("2"));
    v.AddVariable(QStringLiteral("C"), QStringLiteral("u"), QStringLiteral("3"));
    v.AddVariable(QStringLiteral("B"), QStringLiteral("X"), QStringLiteral("4"));
    QStringList names;
    for (int i = 0; i < v.count(); ++i)
        names << v.Items(i)->Name();
    EXPECT_EQ(names, (QStringList{" A", "x", "y", "w", " B", "z", "t"}));
    EXPECT_EQ(v.Variables(QStringLiteral("X")), QVariant(QStringLiteral("4")));
    EXPECT_TRUE(v.Variables(QStringLiteral("none")).isNull());
    // The variables of the category go with it: x, y and w disappear, and B keeps its own.
    v.DeleteCategory(QStringLiteral("A"));
    names.clear();
    for (int i = 0; i < v.count(); ++i)
        names << v.Items(i)->Name();
    EXPECT_EQ(names, (QStringList{" B", "z", "t"}));

    // The file, byte for byte, and back.
    v.Items(1)->SetValue(QStringLiteral("\"quoted\""));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    v.SaveToStream(out);
    EXPECT_EQ(bytes, kHeader + "<variables>\r\n  <item Name=\" B\"/>\r\n  <item Name=\"z\" Value=\"&#34;quoted&#34;\"/>\r\n"
                               "  <item Name=\"t\" Value=\"2\"/>\r\n</variables>\r\n");
    TqnvVariables back;
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    back.LoadFromStream(in);
    EXPECT_EQ(back.count(), 3);
    EXPECT_EQ(back.Variables(QStringLiteral("z")), QVariant(QStringLiteral("\"quoted\"")));

    // Well-formed XML with another root is no error, but it loads nothing, and the three variables
    // from before are gone.
    QByteArray other = kHeader + "<values><item Name=\"a\"/></values>";
    QBuffer wrong(&other);
    wrong.open(QIODevice::ReadOnly);
    back.LoadFromStream(wrong);
    EXPECT_EQ(back.count(), 0);
    // One item is put in so that the count of 0 after the exception shows that the list is emptied
    // even when the text cannot be parsed.
    back.Add();
    QByteArray junk("junk");
    QBuffer bad(&junk);
    bad.open(QIODevice::ReadOnly);
    EXPECT_THROW(back.LoadFromStream(bad), Exception);
    EXPECT_EQ(back.count(), 0);

    TqnvArray array;
    array.SetVariables(QVariant(QStringLiteral("Key")), QVariant(5));
    EXPECT_EQ(array.Variables(QVariant(QStringLiteral("KEY"))), QVariant(5));
    EXPECT_TRUE(array.Variables(QVariant(1)).isNull());
}

TEST_F(Records, Styles)
{
    TTestReport report;
    TqnvStyles sheet(&report);
    sheet.SetName(QStringLiteral("Sheet"));
    TqnvStyleItem *s1 = sheet.Add();
    s1->SetName(QStringLiteral("Style1"));
    sheet.Add()->SetName(QStringLiteral("Style3"));
    TqnvStyleItem *s2 = sheet.Add();
    // Style1 and Style3 are taken, so the lowest free number is 2, although it is the third item.
    s2->CreateUniqueName();
    EXPECT_EQ(s2->Name(), QStringLiteral("Style2"));
    try {
        // Names are compared without regard to case, so this clashes with Style1. An item does not
        // clash with itself, which is why changing only the case of its own name works further
        // down.
        s2->SetName(QStringLiteral("STYLE1"));
        ADD_FAILURE();
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Duplicate name"));
    }
    s2->SetName(QStringLiteral("style2"));
    EXPECT_EQ(s2->Name(), QStringLiteral("style2"));

    s1->SetColor(255);
    EXPECT_EQ(s1->Color(), 255);
    s1->SetFillType(ftGradient);
    EXPECT_EQ(s1->FillType(), int(ftGradient));
    // Setting a colour does not turn the gradient into a plain fill: the saved text below still
    // has ftGradient.
    s1->SetColor(16);
    EXPECT_EQ(s1->Color(), 0x808080);

    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    sheet.SaveToStream(out);
    EXPECT_EQ(bytes, kHeader + "<style Name=\"Sheet\">\r\n"
                               "  <item Name=\"Style1\" Font.Height=\"-13\" Font.Name=\"Arial\" FillType=\"ftGradient\"/>\r\n"
                               "  <item Name=\"Style3\" Font.Height=\"-13\" Font.Name=\"Arial\"/>\r\n"
                               "  <item Name=\"style2\" Font.Height=\"-13\" Font.Name=\"Arial\"/>\r\n</style>\r\n");

    // Loading applies the sheet: a memo whose style the sheet lacks loses it.
    auto *kept = new TqnvTestMemoView;
    kept->create(&report);
    kept->SetStyle(QStringLiteral("Style3"));
    auto *lost = new TqnvTestMemoView;
    lost->create(&report);
    lost->SetStyle(QStringLiteral("Gone"));
    // The new sheet belongs to the same report as the two memos, and through it the load reaches
    // them.
    TqnvStyles loaded(&report);
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    loaded.LoadFromStream(in);
    EXPECT_EQ(loaded.count(), 3);
    EXPECT_EQ(loaded.Name(), QStringLiteral("Sheet"));
    EXPECT_EQ(loaded.Find(QStringLiteral("STYLE1"))->FillType(), int(ftGradient));
    EXPECT_EQ(kept->Style(), QStringLiteral("Style3"));
    EXPECT_EQ(lost->Style(), QString());
}

TEST_F(Records, RegistryAndTool)
{
    // Lookups ignore case and answer the one static description of the class, so pointers can be
    // compared.
    EXPECT_EQ(FindClass(QStringLiteral("ttestkinds")), &TTestKinds::staticClassInfo());
    EXPECT_EQ(FindTemplateClass(QStringLiteral("TQNVPAGE")), &TqnvPage::staticClassInfo());
    EXPECT_EQ(FindClass(QStringLiteral("TNothing")), nullptr);
    // Registered but outside the template group: a fill is no template element.
    EXPECT_NE(FindClass(QStringLiteral("TqnvBrushFill")), nullptr);
    EXPECT_EQ(FindTemplateClass(QStringLiteral("TqnvBrushFill")), nullptr);

    // The tool writes a template of the core classes back byte for byte, and xmllint agrees.
    QTemporaryDir dir;
    const QString in = dataPath(QStringLiteral("report/templates/core-page.qv3"));
    const QString out = dir.filePath(QStringLiteral("out.qv3"));
    const ProcessResult run = runProcess(tarminReport(), {QStringLiteral("roundtrip"), in, out});
    // The test stops here if the tool failed, as there would be no output file worth comparing.
    ASSERT_EQ(run.code, 0) << run.err.constData();
    QFile a(in), b(out);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(b.readAll(), a.readAll());
    EXPECT_EQ(runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out}).code, 0);
    const ProcessResult dump = runProcess(tarminReport(), {QStringLiteral("dump"), in});
    EXPECT_TRUE(dump.out.contains("TqnvComponent Obj1\n    Tag = 5\n")) << dump.out.constData();
}

// Highlights that only the mouse lights, without a condition, survive the tool's round trip and
// a second one unchanged.
TEST_F(Records, ToolKeepsHighlightsWithoutACondition)
{
    QTemporaryDir dir;
    const QString in = dataPath(QStringLiteral("report/reports/interactive-highlights-without-condition/report.qv3"));
    const QString once = dir.filePath(QStringLiteral("once.qv3")), twice = dir.filePath(QStringLiteral("twice.qv3"));
    // The second pass reads what the first one wrote. The first result is only searched for the
    // attributes that matter, as the tool may write the source differently, but from then on the
    // text must not change at all.
    for (const auto &[from, to] : {std::pair{in, once}, {once, twice}}) {
        const ProcessResult run = runProcess(tarminReport(), {QStringLiteral("roundtrip"), from, to});
        ASSERT_EQ(run.code, 0) << run.err.constData();
    }
    const QString saved = readFileText(once);
    for (const char *kept : {R"(Highlight.InteractiveType="ihEnter")", R"(Highlight.Fill.BackColor="65535")",
                             R"(Highlight.InteractiveType="ihClick")", R"(Highlight.Frame.Typ="15")"})
        EXPECT_TRUE(saved.contains(QLatin1String(kept))) << kept << "\n" << saved.toStdString();
    EXPECT_EQ(readFileText(twice), saved);
}

// A report over a parent template, saved by the tool into another folder, is written as the
// report writes it (root "inherited", only what differs) with the parent named from the new
// folder; the tool opens what it wrote, parent and all, from anywhere.
TEST_F(Records, ToolSavesAndOpensAReportOverAParentTemplate)
{
    QTemporaryDir dir;
    const QString in = dataPath(QStringLiteral("report/reports/inherited-template/report.qv3"));
    const QString out = dir.filePath(QStringLiteral("elsewhere/saved.qv3"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const ProcessResult run = runProcess(tarminReport(), {QStringLiteral("roundtrip"), in, out});
    ASSERT_EQ(run.code, 0) << run.err.constData();
    // The exit code alone is not enough, so the error text is searched for reported errors as
    // well.
    EXPECT_FALSE(run.errText().contains(QLatin1String("error:"))) << run.err.constData();
    const QString saved = readFileText(out);
    EXPECT_TRUE(saved.contains(QLatin1String("<inherited ParentReport=\""))) << saved.toStdString();
    // NameCell is unchanged from the parent, so nothing but its name is written.
    EXPECT_TRUE(saved.contains(QLatin1String("<inherited Name=\"NameCell\"/>"))) << saved.toStdString();
    EXPECT_EQ(runProcess(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out}).code, 0);

    // The saved file holds only differences, so full objects in the dump show that the parent was
    // found from the new folder.
    const ProcessResult dump = runProcess(tarminReport(), {QStringLiteral("dump"), out});
    ASSERT_EQ(dump.code, 0);
    EXPECT_FALSE(dump.errText().contains(QLatin1String("error:"))) << dump.err.constData();
    for (const char *object : {"TqnvMemoView TitleText", "TqnvMemoView NameCell", "TqnvMemoView ValueCell", "TqnvFooter ListFooter"})
        EXPECT_TRUE(dump.out.contains(object)) << object << "\n" << dump.out.constData();
    EXPECT_TRUE(dump.out.contains("Text = Feeder 3 settings")) << dump.out.constData();
}
