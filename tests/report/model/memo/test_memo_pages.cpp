// Pages: paper sizes from our table, orientation, margins, columns, band layout, templates,
// the dialog page's window geometry and the data page.
#include "report/pictures/calllog.h"
#include "../views/views_support.h"

#include "report/base/papersizes.h"
#include "report/model/serializer.h"
#include "report/pictures/pngimage.h"
#include "common/rounding.h"
#include "report/base/environment.h"
#include "report/model/pages.h"
#include "report/model/printerchoice.h"
#include "support/testenv.h"

#include <QBuffer>
#include <QFile>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::report;
using namespace tarmin::test;

namespace {

// Fixture for the page tests: SetUp runs initViews() before a test body creates pages, bands or
// pictures, so a test added here needs no view setup of its own.
class Pages : public ::testing::Test {
protected:
    void SetUp() override { initViews(); }
};

} // namespace

TEST_F(Pages, PaperTable)
{
    // Sizes are in millimetres, as a portrait sheet: id 9 is A4, 210 by 297.
    struct Case {
        int id;
        double w, h;
    };
    const Case cases[] = {{1, 215.9, 279.4}, {9, 210, 297}, {47, 220, 220}, {50, 235.5, 304.8}, {68, 322, 445}};
    for (const Case &c : cases) {
        double w = 0, h = 0;
        ASSERT_TRUE(LookupPaperDimensions(c.id, w, h)) << c.id;
        EXPECT_DOUBLE_EQ(w, c.w) << c.id;
        EXPECT_DOUBLE_EQ(h, c.h) << c.id;
    }
    // Ids on both sides of the table's gaps and ends. A failed lookup must leave its output
    // arguments alone, which is why w and h start as 1 and 2 and are compared afterwards.
    for (int missing : {0, 48, 49, 69, 256, -1}) {
        double w = 1, h = 2;
        EXPECT_FALSE(LookupPaperDimensions(missing, w, h)) << missing;
        EXPECT_EQ(w, 1);
        EXPECT_EQ(h, 2);
    }
}

TEST_F(Pages, PaperOrientationMarginsColumns)
{
    TqnvReportPage p;
    EXPECT_EQ(p.PaperSize(), 9);
    EXPECT_EQ(p.PaperWidth(), 210);
    EXPECT_EQ(p.PaperHeight(), 297);
    // Pixel sizes are millimetres times kUnitsPerMm, rounded: 210 * 3.77953 = 793.7 gives 794, and
    // 297 gives 1122.5, so 1123.
    EXPECT_EQ(p.Width(), 794);
    EXPECT_EQ(p.Height(), 1123);

    // A width set by hand is rounded to eight decimals, so ...456789 reads back as ...45679, and
    // the paper id turns to 256 because the size no longer comes from the table.
    p.SetPaperWidth(100.123456789);
    EXPECT_DOUBLE_EQ(p.PaperWidth(), 100.12345679);
    EXPECT_EQ(p.PaperSize(), 256);
    p.SetPaperSize(300); // custom ids keep the size
    EXPECT_DOUBLE_EQ(p.PaperWidth(), 100.12345679);
    p.SetPaperSize(11); // A5
    EXPECT_EQ(p.PaperWidth(), 148);

    p.SetPaperSize(9);
    // Four different margins, so that the turn below shows where each one goes.
    p.SetLeftMargin(10);
    p.SetTopMargin(20);
    p.SetRightMargin(30);
    p.SetBottomMargin(40);
    // Turning to landscape rotates the margins along with the sheet: left takes the old top (20),
    // top the old right (30), right the old bottom (40) and bottom the old left (10).
    p.SetOrientation(poLandscape);
    EXPECT_EQ(p.LeftMargin(), 20);
    EXPECT_EQ(p.TopMargin(), 30);
    EXPECT_EQ(p.RightMargin(), 40);
    EXPECT_EQ(p.BottomMargin(), 10);
    EXPECT_EQ(p.PaperWidth(), 297);
    EXPECT_EQ(p.Width(), 1123);
    p.SetPaperSize(9); // the table's size turned for landscape
    EXPECT_EQ(p.PaperWidth(), 297);
    // Setting the orientation the page already has must not rotate the margins a second time; left
    // stays 20.
    p.SetOrientation(poLandscape);
    EXPECT_EQ(p.LeftMargin(), 20);
    // Going back to portrait undoes the rotation exactly, so switching back and forth loses
    // nothing.
    p.SetOrientation(poPortrait);
    EXPECT_EQ(p.LeftMargin(), 10);
    EXPECT_EQ(p.TopMargin(), 20);
    EXPECT_EQ(p.RightMargin(), 30);
    EXPECT_EQ(p.BottomMargin(), 40);

    p.SetDefaults();
    p.SetColumns(3);
    // The printable width is 210 - 10 - 10 = 190 mm, so three columns are 63.33 mm wide. The
    // positions are kept as strings in millimetres, starting from 0.
    EXPECT_NEAR(p.ColumnWidth(), 190.0 / 3, 1e-12);
    ASSERT_EQ(p.ColumnPositions()->count(), 3);
    EXPECT_EQ(p.ColumnPositions()->get(0), QStringLiteral("0"));
    EXPECT_TRUE(p.ColumnPositions()->get(1).startsWith(QLatin1String("63.333")));
    EXPECT_TRUE(p.ColumnPositions()->get(2).startsWith(QLatin1String("126.666")));
    // Zero columns empties the position list instead of leaving the old entries behind.
    p.SetColumns(0);
    EXPECT_EQ(p.ColumnPositions()->count(), 0);

    // Counts below 1 are not kept; the page still reports one.
    p.SetPageCount(0);
    p.SetPageCount(-3);
    EXPECT_EQ(p.PageCount(), 1);
    p.SetPageCount(4);
    EXPECT_EQ(p.PageCount(), 4);

    // With mirrored margins, offset 1 puts the right margin on the left side: 20 mm * 3.77953 =
    // 75.5906. Offset 0 uses the left margin, 10 mm = 37.7953. Clearing the offset brings Left
    // back to 0.
    p.SetMirrorMargins(true);
    p.SetRightMargin(20);
    p.SetMarginOffset(1);
    EXPECT_NEAR(p.Left(), 75.5906, 1e-9);
    p.SetMarginOffset(0);
    EXPECT_NEAR(p.Left(), 37.7953, 1e-9);
    EXPECT_NEAR(p.Top(), 37.7953, 1e-9);
    p.ClearMarginOffset();
    EXPECT_EQ(p.Left(), 0);
}

// Bands take the printable width, a column's width on a page of columns, and the page its
// paper size back afterwards.
TEST_F(Pages, BandLayout)
{
    TqnvReportPage p;
    p.SetDefaults();
    auto *title = new TqnvReportTitle;
    title->SetParent(&p);
    auto *data = new TqnvMasterData;
    data->SetParent(&p);
    // The left offset is in pixels, so on a page without columns the band loses 5 from the 190 mm
    // it would otherwise fill.
    data->SetLeft(5);
    p.AlignChildren(false, 0);
    EXPECT_NEAR(title->Width(), 190 * kUnitsPerMm, 1e-9);
    EXPECT_NEAR(data->Width(), 190 * kUnitsPerMm - 5, 1e-9);
    p.SetColumns(2);
    p.AlignChildren(false, 0);
    EXPECT_NEAR(title->Width(), 190 * kUnitsPerMm, 1e-9);
    // With two columns the data band gets a full column, 190 / 2 = 95 mm, and its offset of 5 no
    // longer shortens it. The title ignores columns and keeps the whole width.
    EXPECT_NEAR(data->Width(), 95 * kUnitsPerMm, 1e-9);
    EXPECT_EQ(p.Width(), 794);
    EXPECT_EQ(p.FindBand(TqnvDataBand::staticClassInfo()), data);
    EXPECT_EQ(p.FindBand(TqnvPageFooter::staticClassInfo()), nullptr);

    // A subreport shows the page; either side going unlinks the other.
    {
        // The inner scope destroys the subreport while the page lives on; the page must then drop
        // its link, or it would go on pointing at a dead object.
        TqnvSubreport s;
        s.SetPage(&p);
        EXPECT_TRUE(p.IsSubReport());
    }
    EXPECT_FALSE(p.IsSubReport());
}

// A landscape page by hand: the sizes come out right whatever the attribute order rules,
// and it saves back byte for byte.
TEST_F(Pages, TemplateRoundTrip)
{
    QByteArray text;
    QStringList errors;
    std::unique_ptr<TqnvComponent> root = loadFixtureTemplate(QStringLiteral("report/memo/pages.qv3"), text, errors);
    ASSERT_TRUE(root);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    auto *page = dynamic_cast<TqnvReportPage *>(root->FindObject(QStringLiteral("Page1")));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->Orientation(), poLandscape);
    EXPECT_EQ(page->PaperWidth(), 297);
    EXPECT_EQ(page->PaperHeight(), 210);
    EXPECT_EQ(page->Width(), 1123);
    EXPECT_EQ(page->Columns(), 2);
    EXPECT_EQ(page->LeftMargin(), 20);
    auto *dialog = dynamic_cast<TqnvDialogPage *>(root->FindObject(QStringLiteral("Dialog1")));
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Choose"));
    auto *data = dynamic_cast<TqnvDataPage *>(root->FindObject(QStringLiteral("Data")));
    ASSERT_TRUE(data);
    // text holds the template as it was read, so any attribute written in another order, added or
    // dropped fails here.
    EXPECT_EQ(savedBytes(*root), text);
}

namespace {

// A window that keeps its bounds; its frame adds 8 pixels each way to the client area.
class FakeForm : public IqnvDialogForm {
public:
    QRect Bounds() const override { return bounds; }
    void SetBounds(const QRect &r) override { bounds = r; }
    // ClientSize and SetClientSize are inverses: a client width of 150 makes bounds 158 wide, and
    // reading it back gives 150 again.
    QSize ClientSize() const override { return bounds.size() - QSize(8, 8); }
    void SetClientSize(const QSize &s) override { bounds.setSize(s + QSize(8, 8)); }
    void SetCaption(const QString &v) override { caption = v; }
    void SetColor(Color) override {}
    void SetFont(const TqnvFont &) override {}
    QRect bounds;
    QString caption;
};

} // namespace

TEST_F(Pages, DialogPageWindow)
{
    TqnvDialogPage d;
    EXPECT_EQ(d.Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(d.Font()->Size(), 8);
    EXPECT_EQ(d.Color(), -16777201);
    EXPECT_EQ(d.Position(), poScreenCenter);
    EXPECT_TRUE(d.IsDialogPage());
    // The raw pointer stays usable for the checks after SetForm takes ownership, but only as long
    // as d keeps this form.
    auto *form = new FakeForm;
    // The caption is set before there is a window, so SetForm has to hand on what the page already
    // holds.
    d.SetCaption(QStringLiteral("Ask"));
    d.SetForm(std::unique_ptr<IqnvDialogForm>(form));
    EXPECT_EQ(form->caption, QStringLiteral("Ask"));
    // 144 dpi against the base 96 is a scale of 1.5: left 100 becomes 150 on the form and width
    // 200 becomes 300.
    d.UpdateDialogPPI(144);
    d.SetLeft(100);
    d.SetWidth(200);
    EXPECT_EQ(form->bounds.left(), 150);
    EXPECT_EQ(form->bounds.width(), 300);
    // The client width is scaled first and the frame added after, unscaled: 100 * 1.5 + 8 = 158.
    // The page's outer width is then read back from the form as 158 / 1.5 = 105.33.
    d.SetClientWidth(100);
    EXPECT_EQ(form->bounds.width(), 158);
    EXPECT_NEAR(d.Width(), 158 / 1.5, 1e-4);
    EXPECT_NEAR(d.ClientWidth(), 100, 1e-4);
    // While loading, a client size already read wins over the outer size.
    d.SetIsLoading(true);
    d.SetWidth(500);
    EXPECT_EQ(form->bounds.width(), 158);
    d.SetIsLoading(false);

    TqnvDataPage data;
    EXPECT_EQ(data.Width(), 1000);
    EXPECT_EQ(data.Height(), 1000);
}

namespace {

// Records calls like its base but reports itself as a printer, which lets a test tell printed
// output from screen output.
class PrinterLog : public CallLogCanvas {
public:
    DeviceKind deviceKind() const override { return DeviceKind::Printer; }
};

// Draws the page at scale 1 with no offset and returns just the image calls. The log is cleared
// first because it would otherwise still hold the calls of the previous draw.
QStringList imageCalls(TqnvReportPage &Page, CallLogCanvas &Canvas)
{
    Canvas.calls.clear();
    Page.Draw(Canvas, 1, 1, 0, 0);
    return Canvas.calls.filter(QStringLiteral("image"));
}

} // namespace

TEST_F(Pages, BackPicture)
{
    TqnvReportPage p;
    p.SetLeftMargin(10);
    p.SetRightMargin(10);
    p.SetTopMargin(20);
    p.SetBottomMargin(20);
    auto png = std::make_unique<TPNGObject>();
    png->CreateBlank(COLOR_RGB, 8, 20, 10);
    p.BackPictureView()->Picture().TakeGraphic(std::move(png));

    CallLogCanvas screen;
    PrinterLog printer;
    // Stretched over the printable area (the aspect ratio is not kept), from the margin corner.
    EXPECT_EQ(imageCalls(p, screen), QStringList{"image (38,76,756,1047) 20x10"});
    p.SetBackPictureStretched(false);
    // Unstretched, the picture keeps its pixel size from the same corner: 38 + 20 = 58 and 76 + 10
    // = 86.
    EXPECT_EQ(imageCalls(p, screen), QStringList{"image (38,76,58,86) 20x10"});
    EXPECT_EQ(imageCalls(p, printer), QStringList{"image (38,76,58,86) 20x10"});
    // Printable affects the printer alone; the screen still shows the picture.
    p.SetBackPicturePrintable(false);
    EXPECT_EQ(imageCalls(p, screen).size(), 1);
    EXPECT_TRUE(imageCalls(p, printer).isEmpty());
    // Printable is switched back on so that the next check depends on visibility only.
    p.SetBackPicturePrintable(true);
    p.SetBackPictureVisible(false);
    EXPECT_TRUE(imageCalls(p, screen).isEmpty());

    // The page's colour and frame are the picture's.
    EXPECT_EQ(p.Color(), clTransparent);
    p.SetColor(0x0000FF);
    EXPECT_EQ(p.BackPictureView()->Color(), 0x0000FF);
    EXPECT_EQ(p.Frame(), p.BackPictureView()->Frame());
}

namespace {

// A printer layer whose selected printer has the given default paper (or none).
class DefaultPaperChoice : public PrinterChoice {
public:
    DefaultPaperChoice(bool Has, int Paper, double Width, double Height, int Orientation)
        : has_(Has), paper_(Paper), width_(Width), height_(Height), orientation_(Orientation)
    {
    }
    void Select(const QString &) override {}
    // Without a paper the arguments stay untouched, so a caller has to check the result before
    // using them.
    bool DefaultPaper(int &Paper, double &Width, double &Height, int &Orientation) const override
    {
        if (has_)
            Paper = paper_, Width = width_, Height = height_, Orientation = orientation_;
        return has_;
    }

private:
    bool has_;
    int paper_;
    double width_, height_;
    int orientation_;
};

} // namespace

// A page set to its defaults takes the selected printer's paper and orientation, and A4
// portrait when no printer gives one; the margins are 10 mm either way.
TEST_F(Pages, DefaultsTakeThePrintersPaper)
{
    struct Case {
        bool has;
        int paper;
        double width, height;
        int orientation;
        int wantPaper;
        double wantWidth, wantHeight;
    };
    // The landscape row gives 297 by 210, already turned, and the page must not swap it again. Id
    // 256 is a custom size, so its 100 by 150 can come only from the printer.
    const Case cases[] = {
        {true, 1, 215.9, 279.4, poPortrait, 1, 215.9, 279.4},
        {true, 9, 297, 210, poLandscape, 9, 297, 210},
        {true, 256, 100, 150, poPortrait, 256, 100, 150},
        {false, 0, 0, 0, 0, 9, 210, 297},
    };
    for (const Case &c : cases) {
        // The choice lives in the shared environment, which takes ownership, and must be in place
        // before SetDefaults asks for the paper.
        ReportEnvironment::current().setPrinterChoice(std::make_unique<DefaultPaperChoice>(c.has, c.paper, c.width, c.height, c.orientation));
        TqnvReportPage p;
        // The page starts with another paper and, where the printer names an orientation, the
        // opposite one, so a SetDefaults that changed nothing would fail.
        p.SetPaperSize(5);
        p.SetOrientation(c.orientation == poLandscape ? poPortrait : poLandscape);
        p.SetDefaults();
        SCOPED_TRACE(c.paper);
        EXPECT_EQ(p.PaperSize(), c.wantPaper);
        EXPECT_EQ(p.Orientation(), c.has ? c.orientation : int(poPortrait));
        EXPECT_DOUBLE_EQ(p.PaperWidth(), c.wantWidth);
        EXPECT_DOUBLE_EQ(p.PaperHeight(), c.wantHeight);
        // The pixel width has to follow the new paper: 215.9 mm gives 816.
        EXPECT_EQ(p.Width(), roundToInt(c.wantWidth * kUnitsPerMm));
        EXPECT_EQ(p.LeftMargin(), 10);
        EXPECT_EQ(p.BottomMargin(), 10);
    }
    // Removes the fake, since the environment outlives this test and later pages would otherwise
    // take its paper.
    ReportEnvironment::current().setPrinterChoice(nullptr);
}
