// Scripts run through `vpscript run`, which makes the window system's application only when a
// script first reaches for it: whatever a script touches first (a published property of the
// application, a font, a picture's canvas, a form, a dialog), it prints what it prints when
// the application was made before anything else.
#include "oracle_support.h"

#include <QFile>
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

// The window system's libraries come with the module of windows, which the tool loads when a
// script first names one of its names or needs the application; a script that does not runs
// without them.
TEST(BindThroughTool, OnlyScriptsThatNeedWindowsLoadTheWindowSystem)
{
    struct Case {
        const char *name;
        const char *source;
        bool windows;
    };
    const Case cases[] = {
        {"plain", "var L: TStringList; begin L := TStringList.Create; L.Add('a'); Print(L.Count); L.Free; end.", false},
        {"a font", "var F: TFont; begin F := TFont.Create; Print(F.Size); F.Free; end.", true},
        {"the application", "begin Print(Application.Title); end.", true},
        {"a message to the user", "begin ShowMessage('x'); Print(1); end.", true},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.insert(QStringLiteral("LD_DEBUG"), QStringLiteral("files"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString script = writeScript(dir, QStringLiteral("s.pas"), QString::fromUtf8(c.source));
        const ProcessResult r = runBuilt(QStringLiteral("vpscript"), {QStringLiteral("run"), script}, options);
        EXPECT_EQ(r.code, 0);
        EXPECT_FALSE(r.outText().isEmpty());
        EXPECT_EQ(r.err.contains("libQt6Gui"), c.windows);
        EXPECT_EQ(r.err.contains("libvpscript_windows"), c.windows);
    }
}

// The window system's runtime folder and the C library's locale are settled when a script first
// needs the windows, not at the start: a script that makes the application late warns of no
// runtime folder, and writes a number after it as it did before.
TEST(BindThroughTool, TheWindowSystemSettledLateChangesNothingAScriptPrints)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessOptions options;
    options.environment = QProcessEnvironment::systemEnvironment();
    options.environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    // A locale whose own decimal separator is a comma, where it is installed.
    options.environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    const QString script = writeScript(dir, QStringLiteral("font.pas"),
                                       QStringLiteral("var F: TFont; begin Print(1.5); F := TFont.Create; Print(F.Size > 0); "
                                                      "Print(1.5); Print(Format('%.2f', [1.5])); F.Free; end."));
    const ProcessResult r = runBuilt(QStringLiteral("vpscript"), {QStringLiteral("run"), script}, options);
    EXPECT_EQ(r.code, 0);
    const QStringList lines = r.outText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0].toStdString(), lines[2].toStdString());
    EXPECT_EQ(lines[3].toStdString(), (lines[0] + QLatin1Char('0')).toStdString());
    EXPECT_EQ(r.errText().toStdString(), "");
}

TEST(BindThroughTool, AMissingModuleOfWindowsIsAnErrorThatNamesIt)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tool = dir.filePath(QStringLiteral("vpscript"));
    ASSERT_TRUE(QFile::copy(builtProgram(QStringLiteral("vpscript")), tool));
    const QString plain = writeScript(dir, QStringLiteral("plain.pas"), QStringLiteral("begin Print(6 * 7); end."));
    const QString font = writeScript(dir, QStringLiteral("font.pas"), QStringLiteral("var F: TFont; begin F := TFont.Create; Print(F.Size); end."));
    const ProcessResult fine = runProcess(tool, {QStringLiteral("run"), plain});
    EXPECT_EQ(fine.code, 0);
    EXPECT_EQ(fine.outText().trimmed().toStdString(), "42");
    const ProcessResult missing = runProcess(tool, {QStringLiteral("run"), font});
    EXPECT_EQ(missing.code, 2);
    EXPECT_TRUE(missing.errText().startsWith(QStringLiteral("vpscript: cannot load ") + dir.filePath(QStringLiteral("libvpscript_windows.so"))))
        << missing.errText().toStdString();
}

// Without a display vpscript cannot ask: a message that only informs goes to the error stream
// and the script goes on; a question ends the script with an error naming it, never answered.
TEST(BindThroughTool, WithoutADisplayMessagesAreWrittenAndQuestionsAreErrors)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ProcessOptions headless;
    headless.environment = QProcessEnvironment::systemEnvironment();
    headless.environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    headless.environment.remove(QStringLiteral("DISPLAY"));
    headless.environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    const QString told = writeScript(dir, QStringLiteral("told.pas"),
                                     QStringLiteral("begin ShowMessage('Prepared'); Print(MessageDlg('Done', mtInformation, [mbOK], 0)); end."));
    ProcessResult r = runBuilt(QStringLiteral("vpscript"), {QStringLiteral("run"), told}, headless);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.outText().trimmed().toStdString(), "1");
    EXPECT_EQ(r.errText().toStdString(), "message: Prepared\nmessage: Information: Done\n");

    const QString asked = writeScript(dir, QStringLiteral("asked.pas"),
                                      QStringLiteral("begin\n  Print(1);\n  Print(MessageDlg('Proceed?', mtConfirmation, [mbYes, mbNo], 0));\nend."));
    r = runBuilt(QStringLiteral("vpscript"), {QStringLiteral("run"), asked}, headless);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.outText().trimmed().toStdString(), "1");
    EXPECT_TRUE(r.errText().contains(QStringLiteral("3:3: cannot ask the user: MessageDlg \"Proceed?\" needs a display to be answered")))
        << r.errText().toStdString();
}
