// What a report's script names besides its own objects: the prepared pages it fills
// ("PreviewPages"), their outline ("Outline"), the engine's post-processor, and dialog pages and
// controls. Each template is prepared the way the command-line tool prepares one.
#include "report/engine/engine.h"
#include "report/engine/enginescript.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/reportcomponent.h"
#include "report/model/reportinit.h"
#include "script/vp_host.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// One A4 page with a data band of rows of D.Grp and the script given.
QByteArray rowsTemplate(const QString &Script, const QString &BandAttributes = QString(), const QString &MoreBands = QString())
{
    QString script = Script;
    script.replace(QLatin1Char('&'), QLatin1String("&amp;")).replace(QLatin1Char('<'), QLatin1String("&lt;"));
    script.replace(QLatin1Char('>'), QLatin1String("&gt;")).replace(QLatin1Char('"'), QLatin1String("&quot;"));
    script.replace(QLatin1String("\n"), QLatin1String("&#13;&#10;"));
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript" ScriptText.Text="%1">
  <TqnvPage Name="Data"><TqnvUserDataSet Name="D" UserName="D" Fields.Text="Grp"/></TqnvPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvMasterData Name="Rows" Height="20" Left="0" Top="20" Width="718.1107" DataSet="D"%2>
      <TqnvMemoView Name="Cleared" Left="0" Top="0" Width="100" Height="20" Text="[D.&quot;Grp&quot;]" Duplicates="dmClear"/>
    </TqnvMasterData>
%3
  </TqnvReportPage>
  <Datasets><item DataSet="D" DataSetName="D"/></Datasets>
</TqnvReport>)")
        .arg(script, BandAttributes, MoreBands)
        .toUtf8();
}

class ScriptNames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InstallPreparer();
    }

    // Loads, fills D with the groups given and prepares into a store of the caller's, as the
    // tool does.
    bool prepare(const QByteArray &Template, const QStringList &Groups)
    {
        QBuffer buffer;
        buffer.setData(Template);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
        EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
        QJsonArray rows;
        for (const QString &g : Groups)
            rows.append(QJsonObject{{"Grp", g}});
        FillUserDataSets(report, QJsonObject{{"D", rows}});
        const bool prepared = report.PrepareScript() && PrepareReport(report, pages);
        EXPECT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
        return prepared;
    }

    // The texts of the memos of that name, in store order.
    QStringList texts(const QString &Name)
    {
        QString dump;
        QTextStream out(&dump);
        DumpPreparedPages(pages, out);
        out.flush();
        QStringList result;
        for (const QString &line : dump.split(QLatin1Char('\n')))
            if (line.section(QLatin1Char(' '), 2, 2) == Name)
                result << line.section(QLatin1Char('"'), 1, 1);
        return result;
    }

    QVariant scriptValue(const QString &Name) { return script::vpToVariant(report.Script()->GetVariables(Name)); }

    TqnvReport report;
    TqnvPreviewPages pages;
};

// Headings a script adds go into the outline of the pages being prepared, at the page the
// engine writes on; the post-processor's reset makes a repeated value print again.
TEST_F(ScriptNames, ScriptsReachTheOutlineAndThePostProcessor)
{
    ASSERT_TRUE(prepare(rowsTemplate("var N: Integer;\n"
                                     "procedure RowsAfterPrint(Sender: TqnvComponent);\n"
                                     "begin\n"
                                     "  N := N + 1;\n"
                                     "  Outline.AddItem('Row ' + IntToStr(N)); Outline.LevelUp;\n"
                                     "  if N = 2 then Engine.GetPostProcessor.ResetDuplicates('Rows');\n"
                                     "end;\n"
                                     "begin N := 0; end.",
                                     " OnAfterPrint=\"RowsAfterPrint\""),
                        {"A", "A", "A", "A"}));
    // Rows 2 repeats row 1 and is cleared; the reset after row 2 lets row 3 print; row 4 repeats.
    EXPECT_EQ(texts("Cleared"), QStringList({"A", "", "A", ""}));

    TqnvOutline &outline = pages.Outline();
    outline.LevelRoot();
    ASSERT_EQ(outline.Count(), 4);
    int lastTop = -1;
    for (int i = 0; i < outline.Count(); ++i) {
        QString text;
        int page = -1, top = -1;
        outline.GetItem(i, text, page, top);
        EXPECT_EQ(text, QStringLiteral("Row %1").arg(i + 1));
        EXPECT_EQ(page, 0);
        // Each heading points lower than the one before: where the engine stood.
        EXPECT_GT(top, lastTop) << i;
        lastTop = top;
    }
}

// The store a script names is the one being filled, also when the caller holds it apart from
// the report's own; its values can be read and set through the post-processor's lists.
TEST_F(ScriptNames, ScriptsReadThePagesBeingPrepared)
{
    const QString footer = QStringLiteral(R"(<TqnvFooter Name="Foot" Height="20" Left="0" Top="60" Width="718.1107" OnBeforePrint="FootBeforePrint">
      <TqnvMemoView Name="Info" Left="0" Top="0" Width="300" Height="20" Text="[Facts]"/></TqnvFooter>)");
    ASSERT_TRUE(prepare(rowsTemplate("var Facts: String;\n"
                                     "procedure FootBeforePrint(Sender: TqnvComponent);\n"
                                     "var L: TWideStrings;\n"
                                     "begin\n"
                                     "  L := Engine.GetPostProcessor.GetMacroList('Cleared');\n"
                                     "  Facts := IntToStr(PreviewPages.Count) + ' ' + IntToStr(PreviewPages.CurPage) + ' ' +\n"
                                     "    PreviewPages.Page[0].Name + ' ' + IntToStr(L.Count) + ' ' + L[0];\n"
                                     "  L[0] := 'Z';\n"
                                     "end;\n"
                                     "begin end.",
                                     QString(), footer),
                        {"A", "B"}));
    EXPECT_EQ(texts("Info"), QStringList({"1 0 Page1 2 A"}));
    // The line the script set is what the first row prints.
    EXPECT_EQ(texts("Cleared"), QStringList({"Z", "B"}));
    // The script's names stay with the store it was run into.
    EXPECT_EQ(scriptValue("PreviewPages").toInt(), int(handleOf(&pages.ScriptObjects().Pages)));
}

TEST_F(ScriptNames, PagesAScriptCannotReachAreItsErrors)
{
    const QString footer = QStringLiteral(R"(<TqnvFooter Name="Foot" Height="20" Left="0" Top="60" Width="718.1107" OnBeforePrint="FootBeforePrint"/>)");
    QBuffer buffer;
    buffer.setData(rowsTemplate("procedure FootBeforePrint(Sender: TqnvComponent);\n"
                                "begin PreviewPages.CurPage := 5; end;\n"
                                "begin end.",
                                QString(), footer));
    buffer.open(QIODevice::ReadOnly);
    report.LoadFromStream(buffer);
    FillUserDataSets(report, QJsonObject{{"D", QJsonArray{QJsonObject{{"Grp", "A"}}}}});
    ASSERT_TRUE(report.PrepareScript());
    EXPECT_THROW(PrepareReport(report, pages), Exception);
    for (const char *expression : {"PreviewPages.Page[-1]", "PreviewPages.Page[1]"}) {
        report.ClearErrors();
        EXPECT_THROW(report.Calc(QString::fromLatin1(expression)), Exception) << expression;
        ASSERT_EQ(report.Errors().size(), 1) << expression;
        EXPECT_TRUE(report.Errors()[0].contains("Page index out of bounds")) << report.Errors()[0].toStdString();
    }
    // Between runs the engine has no post-processor to give.
    EXPECT_EQ(report.Calc("Engine.GetPostProcessor = nil").toBool(), true);
}

// A dialog control the window library would make: it only records the focus.
class FocusControl : public IqnvDialogControl {
public:
    explicit FocusControl(bool *Focused) : focused(Focused) {}
    void SetGeometry(int, int, int, int) override {}
    QRect Geometry() const override { return QRect(); }
    bool Enabled() const override { return true; }
    void SetEnabled(bool) override {}
    bool Visible() const override { return true; }
    void SetVisible(bool) override {}
    QString Hint() const override { return QString(); }
    void SetHint(const QString &) override {}
    bool ShowHint() const override { return false; }
    void SetShowHint(bool) override {}
    bool ShowsCaption() const override { return false; }
    QString Caption() const override { return QString(); }
    void SetCaption(const QString &) override {}
    Color ControlColor() const override { return 0; }
    void SetControlColor(Color) override {}
    bool HasWindow() const override { return true; }
    bool TabStop() const override { return true; }
    void SetTabStop(bool) override {}
    bool AcceptsControls() const override { return false; }
    void SetAnchors(int) override {}
    void SetFont(const TqnvFont &) override {}
    void SetParentControl(IqnvDialogControl *, TqnvComponent *) override {}
    void CreateHandle() override {}
    void PaintTo(QImage &) override {}
    void SetFocus() override { *focused = true; }
    bool *focused;
};

TEST_F(ScriptNames, DialogPagesShowModallyAndControlsTakeTheFocus)
{
    auto *dialog = new TqnvDialogPage;
    dialog->create(&report);
    dialog->SetName("Dialog1");
    bool focused = false;
    auto *control = new TqnvDialogControl(std::make_unique<FocusControl>(&focused));
    control->create(dialog);
    control->SetName("Edit1");
    ASSERT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();

    // Headless, a dialog passes as confirmed; with a window library its answer is the result.
    EXPECT_EQ(report.Calc("Dialog1.ShowModal").toInt(), kModalOk);
    SetDialogRunner([](TqnvDialogPage &Page) { return Page.name() == QLatin1String("Dialog1") ? 2 : 0; });
    EXPECT_EQ(report.Calc("Dialog1.ShowModal").toInt(), 2);
    EXPECT_EQ(dialog->ModalResult(), 2);
    SetDialogRunner(nullptr);
    report.Script()->SetLines({"begin Dialog1.ModalResult := 7; Edit1.SetFocus; end."});
    ASSERT_TRUE(report.Script()->Compile());
    report.Script()->Execute();
    EXPECT_EQ(report.Calc("Dialog1.ModalResult").toInt(), 7);
    EXPECT_TRUE(focused);
}

} // namespace
