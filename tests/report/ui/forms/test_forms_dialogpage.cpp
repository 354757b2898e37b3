// A report's dialog page shown as a window before preparation, driven as a user would: what is
// entered reaches the prepared pages, a cancelled dialog prepares nothing, and the page's script
// hears the window's events.
#include "report/engine/engine.h"
#include "report/engine/pagedump.h"
#include "report/engine/previewpages.h"
#include "report/model/dialogcontrols.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "script/vp_host.h"
#include "script/vp_script.h"
#include "report/ui/forms/dialogforms.h"
#include "report/ui/forms/dialogrunner.h"
#include "forms_support.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextStream>
#include <functional>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// A dialog page asking for a name, a flag and a choice, and a title that shows them.
QString dialogReportXml(const QString &PageEvents, const QString &Script)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript" ScriptText.Text="%2">
  <TqnvPage Name="Data"/>
  <TqnvDialogPage Name="DialogPage1" Caption="Parameters" ClientWidth="300" ClientHeight="150" %1>
    <TqnvLabelControl Name="Label1" Left="8" Top="12" Caption="Name:"/>
    <TqnvEditControl Name="Edit1" Left="80" Top="8" Text="nobody"/>
    <TqnvCheckBoxControl Name="CheckBox1" Left="80" Top="40" Caption="Urgent"/>
    <TqnvComboBoxControl Name="ComboBox1" Left="80" Top="64" Items.Text="north&#13;&#10;south" ItemIndex="0"/>
    <TqnvButtonControl Name="OkB" Left="120" Top="112" Caption="OK" ModalResult="mrOk" Default="True"/>
    <TqnvButtonControl Name="CancelB" Left="208" Top="112" Caption="Cancel" ModalResult="mrCancel" Cancel="True"/>
  </TqnvDialogPage>
  <TqnvReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TqnvReportTitle Name="ReportTitle1" Height="30">
      <TqnvMemoView Name="Answer" Width="400" Height="20" Text="[Edit1.Text]|[CheckBox1.Checked]|[ComboBox1.Text]"/>
    </TqnvReportTitle>
  </TqnvReportPage>
</TqnvReport>)")
        .arg(PageEvents, Script);
}

QPushButton *buttonCaptioned(QWidget *form, const QString &caption)
{
    for (QPushButton *b : form->findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

class DialogPageTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override { InstallDialogRunner(); }
    void TearDown() override { UninstallDialogRunner(); }

    void load(const QString &PageEvents = QString(), const QString &Script = QStringLiteral("begin end."))
    {
        QByteArray bytes = dialogReportXml(PageEvents, Script).toUtf8();
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        report.LoadFromStream(buffer);
        ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join("\n").toStdString();
    }

    bool prepare()
    {
        pages.Clear();
        EXPECT_TRUE(report.PrepareScript()) << report.Errors().join("\n").toStdString();
        return PrepareReport(report, pages);
    }

    QString answer()
    {
        QString text;
        QTextStream out(&text);
        DumpPreparedPages(pages, out);
        out.flush();
        for (const QString &line : text.split(QLatin1Char('\n')))
            if (line.contains(QLatin1String(" Answer ")))
                return line.section(QLatin1Char('"'), 1, 1);
        return QStringLiteral("(none)");
    }

    TqnvReport report;
    TqnvPreviewPages pages;
};

// What the user enters in the window is what the report prints; the window stands where the
// page puts its controls.
TEST_F(DialogPageTest, OkPreparesWithTheEnteredValues)
{
    load();
    answerModal<TqnvDialogForm>([](TqnvDialogForm *f) {
        EXPECT_EQ(f->windowTitle(), "Parameters");
        EXPECT_EQ(f->size(), QSize(300, 150));
        auto *edit = f->findChild<QLineEdit *>();
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->text(), "nobody");
        EXPECT_EQ(edit->geometry(), QRect(80, 8, 121, 21));
        edit->clear();
        type(edit, QStringLiteral("Ivan"));
        f->findChild<QCheckBox *>()->click();
        f->findChild<QComboBox *>()->setCurrentIndex(1);
        buttonCaptioned(f, "OK")->click();
    });
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_EQ(pages.Count(), 1);
    EXPECT_EQ(answer(), "Ivan|True|south");
}

// However the window is left without OK, nothing is prepared.
TEST_F(DialogPageTest, CancelledDialogPreparesNothing)
{
    const std::vector<std::pair<const char *, std::function<void(TqnvDialogForm *)>>> ways = {
        {"Cancel button", [](TqnvDialogForm *f) { buttonCaptioned(f, "Cancel")->click(); }},
        {"Escape", [](TqnvDialogForm *f) { key(f->findChild<QLineEdit *>(), Qt::Key_Escape); }},
        {"window closed", [](TqnvDialogForm *f) { f->close(); }},
    };
    load();
    for (const auto &[name, way] : ways) {
        answerModal<TqnvDialogForm>(way);
        EXPECT_FALSE(prepare()) << name;
        EXPECT_EQ(pages.Count(), 0) << name;
    }
}

// Whether the dialog pages come first is the run's to say, for one page as for the whole
// report (the report's own preparation asks them, a page it prepares alone does not).
TEST_F(DialogPageTest, TheRunSaysWhetherDialogsComeFirst)
{
    load();
    int asked = 0;
    SetDialogRunner([&asked](TqnvDialogPage &) {
        ++asked;
        return kModalOk;
    });
    auto *page = dynamic_cast<TqnvReportPage *>(report.FindObject(QStringLiteral("Page1")));
    ASSERT_TRUE(page);
    const struct {
        TqnvReportPage *page;
        bool dialogs;
        int asked;
    } cases[] = {{nullptr, true, 1}, {page, true, 1}, {nullptr, false, 0}, {page, false, 0}};
    for (const auto &c : cases) {
        asked = 0;
        pages.Clear();
        ASSERT_TRUE(report.PrepareScript());
        EXPECT_TRUE(RunPreparation(report, pages, c.page, c.dialogs));
        EXPECT_EQ(asked, c.asked) << "page " << (c.page != nullptr) << ", dialogs " << c.dialogs;
        EXPECT_EQ(pages.Count(), 1);
    }
}

// Without a window to show it (a headless run) the dialog passes with the template's values.
TEST_F(DialogPageTest, HeadlessRunTakesTheTemplatesValues)
{
    UninstallDialogRunner();
    load();
    ASSERT_TRUE(prepare());
    EXPECT_EQ(answer(), "nobody|False|north");
}

// The page's script hears the window: it fills a control when the window shows, turns typed
// characters into others or swallows them, and keeps the window open until it may close.
TEST_F(DialogPageTest, ScriptHearsTheWindowsEvents)
{
    load(QStringLiteral(R"(OnShow="Shown" OnKeyPress="Press" OnKeyDown="Down" OnCloseQuery="MayClose" OnActivate="Active")"),
         QStringLiteral("var Trace: String;&#13;&#10;"
                        "procedure Shown(Sender: TObject); begin Edit1.Text := ''; ComboBox1.Items.Add('east'); Trace := Trace + 'show;' end;&#13;&#10;"
                        "procedure Active(Sender: TObject); begin Trace := Trace + 'activate;' end;&#13;&#10;"
                        "procedure Down(Sender: TObject; var Key: Word; Shift: Integer); begin if Key = 90 then Key := 0 end;&#13;&#10;"
                        "procedure Press(Sender: TObject; var Key: String); begin if Key = 'a' then Key := 'A' end;&#13;&#10;"
                        "procedure MayClose(Sender: TObject; var CanClose: Boolean); begin CanClose := CheckBox1.Checked end;&#13;&#10;"
                        "begin end."));
    bool stayedOpen = false;
    answerModal<TqnvDialogForm>([&stayedOpen](TqnvDialogForm *f) {
        auto *edit = f->findChild<QLineEdit *>();
        EXPECT_EQ(edit->text(), "");
        EXPECT_EQ(f->findChild<QComboBox *>()->count(), 3);
        type(edit, QStringLiteral("zaza"));
        buttonCaptioned(f, "OK")->click();
        stayedOpen = f->isVisible();
        f->findChild<QCheckBox *>()->click();
        buttonCaptioned(f, "OK")->click();
    });
    ASSERT_TRUE(prepare()) << report.Errors().join("\n").toStdString();
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(answer(), "AA|True|north");
    const QString trace = script::vpToVariant(report.Script()->GetVariables(QStringLiteral("Trace"))).toString();
    EXPECT_TRUE(trace.startsWith("show;")) << trace.toStdString();
}

} // namespace
