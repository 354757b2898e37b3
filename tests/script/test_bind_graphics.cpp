// Drawing from scripts: canvas operations land in the bitmap's pixels, colours as platform
// values, bitmaps saved and loaded through pictures.
#include "bind_support.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// Draws on a bitmap, reads pixels back through the canvas, then saves the file and loads it into a
// picture. The test also opens the file with Qt, so the check does not rest on the script's own
// reading.
TEST(BindGraphics, ScriptDrawsIntoABitmap)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drawn.bmp"));
    auto r = runBound(QStringLiteral(R"(var B: TBitmap; P: TPicture; C: TCanvas;
begin
  B := TBitmap.Create;
  B.Width := 40;
  B.Height := 30;
  C := B.Canvas;
  C.Brush.Color := clRed;
  C.Pen.Color := clBlue;
  C.Rectangle(0, 0, 20, 10);
  C.Pen.Color := clLime;
  C.MoveTo(0, 25);
  C.LineTo(39, 25);
  C.Pixels[30, 20] := clYellow;
  Print(C.Pixels[5, 5]);
  Print(C.Pixels[30, 20]);
  Print(C.Pixels[100, 100]);
  B.SaveToFile('%1');
  P := TPicture.Create;
  P.LoadFromFile('%1');
  Print(P.Width);
  Print(P.Height);
  P.Free;
  B.Free;
end.
)").arg(file));
    ASSERT_EQ(r->error, QString());
    const QImage img(file);
    ASSERT_EQ(img.size(), QSize(40, 30));
    // Drops the alpha byte and gives 0xRRGGBB, the reverse byte order of the script's colour
    // values.
    auto rgb = [&](int x, int y) { return img.pixelColor(x, y).rgb() & 0xFFFFFF; };
    EXPECT_EQ(rgb(5, 5), 0xFF0000u) << "filled with the brush";
    EXPECT_EQ(rgb(0, 0), 0x0000FFu) << "outlined with the pen";
    // Rectangle(0, 0, 20, 10) covers x from 0 to 19 and y from 0 to 9, so this is its last corner
    // and the next point is outside.
    EXPECT_EQ(rgb(19, 9), 0x0000FFu) << "the shape ends at X2-1, Y2-1";
    // A new bitmap is white where nothing was drawn.
    EXPECT_EQ(rgb(20, 10), 0xFFFFFFu);
    EXPECT_EQ(rgb(10, 25), 0x00FF00u);
    EXPECT_EQ(rgb(30, 20), 0xFFFF00u);
    // Red prints as 255. Yellow is red plus green, 255 + 65280 = 65535. A point outside the bitmap
    // reads as -1.
    EXPECT_EQ(r->out, (QStringList{QStringLiteral("255"), QStringLiteral("65535"), QStringLiteral("-1"), QStringLiteral("40"),
                                   QStringLiteral("30")}));

    // A picture's size follows its graphic and cannot be assigned.
    auto ro = runBound(QStringLiteral("var P: TPicture;\nbegin\n  P := TPicture.Create;\n  try\n    P.Width := 5;\n  finally\n    P.Free;\n  end;\nend."));
    // The script has finally but no except, so the picture is freed and the error still ends the
    // script.
    EXPECT_FALSE(ro->error.isEmpty());
}

TEST(BindGraphics, TextFontsAndStretchedDrawing)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("text.bmp"));
    auto r = runBound(QStringLiteral(R"(var Src, Dst: TBitmap; W, H: Integer;
begin
  Src := TBitmap.Create;
  Src.Width := 2;
  Src.Height := 2;
  Src.Canvas.Brush.Color := clNavy;
  Src.Canvas.Rectangle(-1, -1, 3, 3);
  Dst := TBitmap.Create;
  Dst.Width := 60;
  Dst.Height := 40;
  Dst.Canvas.StretchDraw(10, 10, 30, 30, Src);
  Dst.Canvas.Font.Size := 12;
  Dst.Canvas.Font.Style := [fsBold];
  W := Dst.Canvas.TextWidth('Wide text');
  H := Dst.Canvas.TextHeight('Wide text');
  Dst.Canvas.Brush.Style := bsClear;
  Dst.Canvas.TextOut(0, 0, 'Wide text');
  Dst.SaveToFile('%1');
  Src.Free;
  Dst.Free;
end.
)").arg(file));
    ASSERT_EQ(r->error, QString());
    const QImage img(file);
    // Rectangle(-1, -1, 3, 3) puts the outline just outside the 2 by 2 source and leaves it filled
    // with navy. Stretched over 10 to 30, it must cover this point.
    EXPECT_EQ(img.pixelColor(20, 20).rgb() & 0xFFFFFF, 0x000080u);
    EXPECT_EQ(img.pixelColor(35, 35).rgb() & 0xFFFFFF, 0xFFFFFFu);
    // Text sizes depend on the font found, so these are loose lower bounds.
    EXPECT_GT(r->script->Find(QStringLiteral("W"))->GetValue().toInt(), 40);
    EXPECT_GT(r->script->Find(QStringLiteral("H"))->GetValue().toInt(), 10);
    // One dark pixel is enough, and both loops stop at it. The search ends at y 9 because the navy
    // square starts at y 10 and would count as ink.
    bool inked = false;
    for (int x = 0; x < 40 && !inked; ++x)
        for (int y = 0; y < 10 && !inked; ++y)
            inked = img.pixelColor(x, y).lightness() < 128;
    EXPECT_TRUE(inked) << "the text was drawn";
}

// The recording canvas is freed before the metafile is drawn, so the drawing has to live on in the
// metafile itself.
TEST(BindGraphics, MetafileCanvasRecordsWhatADrawingReplays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("replay.bmp"));
    auto r = runBound(QStringLiteral(R"(var M: TMetafile; MC: TMetafileCanvas; B: TBitmap;
begin
  M := TMetafile.Create;
  M.Width := 10;
  M.Height := 10;
  MC := TMetafileCanvas.Create(M, 0);
  MC.Brush.Color := clGreen;
  MC.Pen.Color := clGreen;
  MC.Rectangle(0, 0, 10, 10);
  MC.Free;
  B := TBitmap.Create;
  B.Width := 40;
  B.Height := 40;
  B.Canvas.StretchDraw(0, 0, 20, 20, M);
  B.SaveToFile('%1');
  B.Free;
  M.Free;
end.
)").arg(file));
    ASSERT_EQ(r->error, QString());
    const QImage img(file);
    // The 10 by 10 recording is stretched to 20 by 20, so this point falls in its middle. The next
    // one lies beyond it and stays white.
    EXPECT_EQ(img.pixelColor(10, 10).rgb() & 0xFFFFFF, 0x008000u);
    EXPECT_EQ(img.pixelColor(30, 30).rgb() & 0xFFFFFF, 0xFFFFFFu);
}

TEST(BindGraphics, SystemColoursFollowThePalette)
{
    // Compared with the current palette and not a fixed colour, as the button colour depends on
    // the desktop.
    EXPECT_EQ(vpColorToQColor(int32_t(0xFF00000F)), QGuiApplication::palette().color(QPalette::Button));
    EXPECT_EQ(vpColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(vpColorToQColor(clNone).alpha(), 0);
    // Pins the size of the table: adding or removing a colour name means changing this number too.
    EXPECT_EQ(vpColorNames().size(), 52u);
}

} // namespace
