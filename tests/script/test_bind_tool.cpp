// Scripts run through `vpscript run`, which makes the window system's application only when a
// script first reaches for it: whatever a script touches first (a published property of the
// application, a font, a picture's canvas, a form, a dialog), it prints what it prints when
// the application was made before anything else.
#include "oracle_support.h"

#include <QTemporaryDir>

using namespace tarmin::test;

namespace {

struct FirstUse {
    const char *name;
    const char *declarations;
    const char *body;
};

const FirstUse firstUses[] = {
    {"published property of the application", "", "Print(Application.Title);"},
    {"bound property of the application", "", "Print(Application.ExeName <> '');"},
    {"font", "var F: TFont;", "F := TFont.Create; Print(F.Name); Print(F.Size); F.Free;"},
    {"text measured on a picture", "var B: TBitmap;",
     "B := TBitmap.Create; B.Width := 40; B.Height := 20; Print(B.Canvas.TextWidth('Hello')); "
     "Print(B.Canvas.TextHeight('Hello')); B.Free;"},
    {"system colour painted", "var B: TBitmap;",
     "B := TBitmap.Create; B.Width := 4; B.Height := 4; B.Canvas.Brush.Color := clBtnFace; "
     "B.Canvas.Rectangle(0, 0, 4, 4); Print(B.Canvas.Pixels[1, 1]); B.Free;"},
    {"form with a control", "var F: TForm; L: TLabel;",
     "F := TForm.Create(nil); L := TLabel.Create(F); L.Parent := F; L.Caption := 'abc'; Print(L.Width); "
     "Print(F.Font.Name); Print(F.Canvas.TextWidth('Hello')); F.Free;"},
    {"dialog", "var D: TOpenDialog;", "D := TOpenDialog.Create(nil); Print(D.FileName = ''); D.Free;"},
};

QString writeScript(const QTemporaryDir &dir, const QString &name, const QString &text)
{
    const QString path = dir.filePath(name);
    return writeFileBytes(path, text.toUtf8()) ? path : QString();
}

} // namespace

TEST(BindThroughTool, FirstUseOfTheWindowSystemPrintsAsWithTheApplicationMadeAtStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const FirstUse &c : firstUses) {
        SCOPED_TRACE(c.name);
        const QString declarations = QString::fromUtf8(c.declarations) + QLatin1Char('\n');
        const QString body = QString::fromUtf8(c.body);
        const QString late = writeScript(dir, QStringLiteral("late.pas"), declarations + QStringLiteral("begin ") + body + QStringLiteral(" end."));
        QString lateErr, earlyErr;
        const QString lateOut = runVpscript(QString(), late, &lateErr);
        const QString early = writeScript(dir, QStringLiteral("early.pas"),
                                          declarations + QStringLiteral("begin Application.ProcessMessages; ") + body + QStringLiteral(" end."));
        const QString earlyOut = runVpscript(QString(), early, &earlyErr);
        EXPECT_FALSE(lateOut.isEmpty());
        EXPECT_EQ(lateOut.toStdString(), earlyOut.toStdString());
        EXPECT_EQ(lateErr.toStdString(), "");
        EXPECT_EQ(earlyErr.toStdString(), "");
    }
}

TEST(BindThroughTool, TheApplicationIsNamedAfterTheTool)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = writeScript(dir, QStringLiteral("title.pas"), QStringLiteral("begin Print(Application.Title); end."));
    EXPECT_EQ(runVpscript(QString(), script).trimmed().toStdString(), "vpscript");
}
