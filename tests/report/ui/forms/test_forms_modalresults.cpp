// A dialog button's modal result means one number wherever it is named: in the template (by its
// name or by its number), in the property editor and in the report's script, which compares the
// dialog's result with the constants it knows.
#include "report/model/dialogcontrols.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/reportinit.h"
#include "report/ui/host/propeditors.h"
#include "script/forms/vp_iformsrtti.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;

namespace {

QByteArray dialogTemplate(const QString &ModalResult)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TqnvReport Version="2023.1.3" ScriptLanguage="PascalScript">
  <TqnvPage Name="Data"/>
  <TqnvDialogPage Name="DialogPage1" Caption="Parameters" ClientWidth="300" ClientHeight="150">
    <TqnvButtonControl Name="OkB" Left="120" Top="112" Caption="Go" ModalResult="%1"/>
  </TqnvDialogPage>
</TqnvReport>)")
        .arg(ModalResult)
        .toUtf8();
}

QByteArray saved(TqnvReport &Report)
{
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    Report.SaveToStream(out);
    return out.data();
}

void load(TqnvReport &Report, QByteArray Bytes)
{
    QBuffer in(&Bytes);
    in.open(QIODevice::ReadOnly);
    Report.LoadFromStream(in);
}

class ModalResults : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        // The program's reports know the dialog module's constants.
        script::vpRegisterFormsBindings();
    }
};

TEST_F(ModalResults, OneTableForTheTemplateTheEditorAndScripts)
{
    // Scripts know the constants of the results that every dialog of theirs ends with; the
    // others are a template's and the editor's alone.
    const struct {
        const char *name;
        int value;
        bool scriptConstant;
    } cases[] = {{"mrNone", 0, true},     {"mrOk", 1, true},      {"mrCancel", 2, true},    {"mrAbort", 3, true},
                 {"mrRetry", 4, true},    {"mrIgnore", 5, true},  {"mrYes", 6, true},       {"mrNo", 7, true},
                 {"mrClose", 8, false},   {"mrHelp", 9, false},   {"mrTryAgain", 10, false}, {"mrContinue", 11, false},
                 {"mrAll", 12, true},     {"mrNoToAll", 13, true}, {"mrYesToAll", 14, true}};
    for (const auto &c : cases) {
        const QString name = QLatin1String(c.name);
        for (const QString &stored : {name, QString::number(c.value)}) {
            SCOPED_TRACE(stored.toStdString());
            TqnvReport report;
            load(report, dialogTemplate(stored));
            ASSERT_TRUE(report.Errors().isEmpty()) << report.Errors().join('\n').toStdString();
            auto *button = dynamic_cast<TqnvButtonControl *>(report.FindObject(QStringLiteral("OkB")));
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->ModalResult(), c.value);

            // Saved by name (none is the default, left out), and read back the same.
            const QByteArray text = saved(report);
            EXPECT_EQ(text.contains("ModalResult=\"" + name.toLatin1() + '"'), c.value != 0) << text.toStdString();
            TqnvReport again;
            load(again, text);
            ASSERT_TRUE(again.Errors().isEmpty()) << again.Errors().join('\n').toStdString();
            EXPECT_EQ(dynamic_cast<TqnvButtonControl *>(again.FindObject(QStringLiteral("OkB")))->ModalResult(), c.value);

            TqnvModalResultProperty editor({button}, QStringLiteral("ModalResult"));
            EXPECT_EQ(editor.GetValue(), name);

            // The button closes its dialog with its result, which the script compares.
            button->Click();
            auto *page = dynamic_cast<TqnvDialogPage *>(report.FindObject(QStringLiteral("DialogPage1")));
            ASSERT_NE(page, nullptr);
            EXPECT_EQ(page->ModalResult(), c.value);
            if (c.scriptConstant) {
                ASSERT_TRUE(report.PrepareScript()) << report.Errors().join('\n').toStdString();
                EXPECT_EQ(report.Calc(QStringLiteral("OkB.ModalResult = %1").arg(name)).toBool(), true);
                EXPECT_EQ(report.Calc(name).toInt(), c.value);
            }
        }
    }
}

} // namespace
