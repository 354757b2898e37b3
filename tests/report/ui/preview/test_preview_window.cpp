// The preview window's own items: "Expand all" and "Collapse all" of drill-down groups, F1,
// minimising with the rest of the program, the outline click, highlighted editable objects,
// thumbnails that follow the picture cache, right-to-left pages and every report window
// following a change of the screen's density.
#include "preview_support.h"
#include "common/ui/help.h"
#include "report/base/resources.h"
#include "report/ui/forms/dialogforms.h"
#include "report/ui/forms/progress.h"
#include "report/ui/preview/previewform.h"
#include "report/ui/preview/treepanel.h"
#include "report/ui/preview/workspace.h"
#include "report/ui/print/pagesettings.h"
#include "report/ui/print/printdialog.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"

#include <QApplication>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace tarmin;
using namespace tarmin::report;
using tarmin::report::test::FixtureReport;

namespace {

// Pixels of the hatch that marks an object the user may edit (0xF0CAA6 in the engine's
// blue-green-red order).
int hatchPixels(const QImage &Image)
{
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            if (QColor(Image.pixel(x, y)) == QColor(0xA6, 0xCA, 0xF0))
                ++n;
    return n;
}

QImage viewImage(TqnvPreviewWorkspace *Workspace)
{
    QApplication::processEvents();
    return Workspace->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The fixture's pages are handed to the preview; a report that prepares itself (through the
// installed preparer) would bring its own.
class PreviewWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override { ASSERT_TRUE(fx.Prepare()); }
    FixtureReport fx;
};

struct PreparerInstalled {
    PreparerInstalled() { InstallPreparer(); }
    ~PreparerInstalled() { UninstallPreparer(); }
};

} // namespace

// The context menu's two drill-down items open every group header of the template, or close
// them all and show the top of page 1; a template without drill-down does not offer them.
TEST_F(PreviewWindowTest, ExpandAllAndCollapseAllOpenAndCloseEveryDrillDownGroup)
{
    const PreparerInstalled preparer;
    TqnvReport report;
    tarmin::report::test::prepareDrillReport(report);
    ASSERT_EQ(report.PreviewPages()->Count(), 1);
    TqnvPreviewForm form;
    form.resize(900, 700);
    form.Init(&report, report.PreviewPages());
    report.SetPreview(form.Preview());
    form.show();
    QApplication::processEvents();
    const QList<QAction *> items = form.RightMenu->actions();
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items.mid(0, 5), (QList<QAction *>{form.CopyCmd, form.PasteCmd, form.CollapseMI, form.ExpandMI, form.N1}));
    EXPECT_EQ(form.CollapseMI->text(), QStringLiteral("Collapse all"));
    EXPECT_EQ(form.ExpandMI->text(), QStringLiteral("Expand all"));
    for (QAction *a : {form.CollapseMI, form.ExpandMI, form.N1})
        EXPECT_TRUE(a->isVisible());

    form.ExpandMI->trigger();
    TqnvPreview *preview = form.Preview();
    EXPECT_EQ(preview->PageCount(), 3) << report.Errors().join(QLatin1Char(10)).toStdString();
    EXPECT_FALSE(preview->Locked());
    preview->SetPageNo(3);
    // A group closed by a click stays closed no longer: the state of single groups goes.
    report.DrillState() << QStringLiteral("opened by a click");
    form.CollapseMI->trigger();
    EXPECT_EQ(preview->PageCount(), 1);
    EXPECT_EQ(preview->PageNo(), 1);
    EXPECT_EQ(preview->Workspace()->VertPosition(), 0);
    EXPECT_TRUE(report.DrillState().isEmpty());
    EXPECT_FALSE(preview->Locked());
    report.SetPreview(nullptr);

    TqnvPreviewForm plain;
    plain.Init(&fx.report, fx.pages);
    for (QAction *a : {plain.CollapseMI, plain.ExpandMI, plain.N1})
        EXPECT_FALSE(a->isVisible());
}

// F1 asks the one help function for the engine's help file, without a topic.
TEST_F(PreviewWindowTest, F1OpensTheEnginesHelpFile)
{
    TqnvPreviewForm form;
    form.Init(&fx.report, fx.pages);
    QList<std::pair<QString, int>> asked;
    const HelpHook previous = setHelpHook([&](const QString &File, int Context) { asked.append({File, Context}); });
    for (QShortcut *key : form.findChildren<QShortcut *>())
        if (key->key() == QKeySequence(Qt::Key_F1))
            emit key->activated();
    setHelpHook(previous);
    EXPECT_EQ(asked, (QList<std::pair<QString, int>>{{GlobalResources().HelpFile(), 0}}));
}

// A modal preview minimised takes the program's other windows with it; the program coming to
// the front brings them all back with the preview active. A non-modal one goes alone.
TEST_F(PreviewWindowTest, MinimisingAModalPreviewMinimisesTheProgram)
{
    struct Case {
        bool modal;
        bool mdiChild;
        bool takesOthers;
    };
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        QWidget main;
        main.show();
        fx.report.PreviewOptions()->Modal = c.modal;
        fx.report.PreviewOptions()->MDIChild = c.mdiChild;
        TqnvPreviewForm form;
        form.Init(&fx.report, fx.pages);
        form.show();
        QApplication::processEvents();
        form.setWindowState(Qt::WindowMinimized);
        QApplication::processEvents();
        EXPECT_EQ(main.isMinimized(), c.takesOthers) << c.modal << c.mdiChild;
        emit qApp->applicationStateChanged(Qt::ApplicationActive);
        QApplication::processEvents();
        EXPECT_FALSE(main.isMinimized());
        EXPECT_EQ(form.isMinimized(), !c.takesOthers);
    }
    fx.report.PreviewOptions()->Modal = true;
    fx.report.PreviewOptions()->MDIChild = false;
}

// A click on an outline node moves the view to its place and makes its page current without
// a page-changed event of its own.
TEST_F(PreviewWindowTest, AnOutlineClickSetsThePageWithoutItsEvent)
{
    TqnvOutline &outline = fx.pages->Outline();
    fx.pages->SetCurPage(0);
    outline.LevelRoot();
    outline.AddItem(QStringLiteral("First"), 0);
    fx.pages->SetCurPage(2);
    outline.LevelRoot();
    outline.AddItem(QStringLiteral("Third"), 40);
    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&fx.report, fx.pages);
    preview.show();
    QApplication::processEvents();
    preview.SetOutlineVisible(true);
    QTreeWidget *tree = preview.Outline()->TreeView();
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QSignalSpy changed(&preview, &TqnvPreview::PageChanged);
    // The view already shows the node's place: nothing moves, nothing is told.
    emit tree->itemClicked(tree->topLevelItem(0), 0);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(preview.PageNo(), 1);
    emit tree->itemClicked(tree->topLevelItem(1), 0);
    EXPECT_EQ(preview.PageNo(), 3);
    EXPECT_EQ(preview.Workspace()->PageNo(), 3);
    EXPECT_EQ(preview.GetTopPosition(), 40);
}

// "Highlight editable" marks the objects the user may edit in the preview, and only those;
// pages printed or searched are drawn without the marks.
TEST_F(PreviewWindowTest, HighlightEditableMarksTheEditableObjects)
{
    FixtureReport editable;
    ASSERT_TRUE(editable.Load());
    editable.report.FindObject(QStringLiteral("TitleMemo"))->SetEditable(ferAllowInPreview);
    ASSERT_TRUE(PrepareReport(editable.report, *editable.pages));
    editable.report.PreviewOptions()->Buttons |= PreviewButtonBit(pbInplaceEdit);
    TqnvPreviewForm form;
    form.resize(900, 700);
    form.Init(&editable.report, editable.pages);
    form.show();
    QApplication::processEvents();
    TqnvPreview *preview = form.Preview();
    preview->SetZoom(1);
    ASSERT_TRUE(form.HighlightEditableTB->isVisible());
    EXPECT_EQ(hatchPixels(viewImage(preview->Workspace())), 0);
    form.HighlightEditableTB->trigger();
    EXPECT_TRUE(preview->HighlightEditable());
    const QImage marked = viewImage(preview->Workspace());
    EXPECT_GT(hatchPixels(marked), 100);
    // Only the title is marked: the hatch lies within its rectangle on the page.
    const Rect page = preview->Workspace()->PageRectInView(0);
    const auto *title = ClassCast<TqnvView>(editable.pages->GetPage(0)->FindObject(QStringLiteral("TitleMemo")));
    ASSERT_NE(title, nullptr);
    const auto *reportPage = dynamic_cast<TqnvReportPage *>(editable.pages->GetPage(0).get());
    const QRect titleRect(int(page.left + reportPage->LeftMargin() * kUnitsPerMm + title->AbsLeft()) - 1,
                          int(page.top + reportPage->TopMargin() * kUnitsPerMm + title->AbsTop()) - 1, int(title->Width()) + 3,
                          int(title->Height()) + 3);
    QImage outside = marked;
    QPainter(&outside).fillRect(titleRect, Qt::white);
    EXPECT_EQ(hatchPixels(outside), 0);
    form.HighlightEditableTB->trigger();
    EXPECT_EQ(hatchPixels(viewImage(preview->Workspace())), 0);

    // The same page rendered as a print or a search draws it: no marks.
    EXPECT_EQ(hatchPixels(RenderPreparedPage(*editable.pages, 0, 1).convertToFormat(QImage::Format_RGB32)), 0);
}

// Thumbnails are painted from pictures they keep; when the picture cache of the pages changes
// they are painted again from the pages.
TEST_F(PreviewWindowTest, ThumbnailsRepaintWhenThePictureCacheChanges)
{
    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&fx.report, fx.pages);
    preview.show();
    preview.SetThumbnailVisible(true);
    const QImage before = viewImage(preview.Thumbnail());
    auto *memo = ClassCast<TqnvCustomMemoView>(fx.pages->GetPage(0)->FindObject(QStringLiteral("TitleMemo")));
    ASSERT_NE(memo, nullptr);
    memo->SetText(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    fx.pages->ModifyObject(memo);
    // Nothing told the view: it still shows the picture it kept.
    EXPECT_EQ(viewImage(preview.Thumbnail()), before);
    fx.pages->PictureCache().Clear();
    EXPECT_NE(viewImage(preview.Thumbnail()), before);
}

// A language read right to left: the first page of a row is the rightmost, the outline sits at
// the right edge, and a page wider than the view shows its right edge first and scrolls to its
// left one.
TEST_F(PreviewWindowTest, RightToLeftLanguageMirrorsThePreview)
{
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&fx.report, fx.pages);
    preview.show();
    QApplication::processEvents();
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_TRUE(fx.report.PreviewOptions()->RTLPreview);
    TqnvPreviewWorkspace *ws = preview.Workspace();
    EXPECT_TRUE(ws->RTLLanguage);

    preview.SetZoom(0.25);
    ASSERT_EQ(ws->PageList().Items(2).OffsetY, ws->PageList().Items(0).OffsetY); // one row
    EXPECT_GT(ws->PageRectInView(0).left, ws->PageRectInView(1).left);
    EXPECT_GT(ws->PageRectInView(1).left, ws->PageRectInView(2).left);
    const Rect third = ws->PageRectInView(2);
    QTest::mouseClick(ws->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(third.left + 20, third.top + 20));
    EXPECT_EQ(preview.PageNo(), 3);

    preview.SetOutlineVisible(true);
    QApplication::processEvents();
    EXPECT_GT(preview.Outline()->geometry().left(), ws->geometry().left());

    preview.SetZoom(3);
    const int width = ws->viewport()->width();
    EXPECT_EQ(ws->PageRectInView(0).right, width - 10);
    ws->SetHorzPosition(ws->horizontalScrollBar()->maximum());
    EXPECT_EQ(ws->PageRectInView(0).left, 10);
    // The view moved to the right shows what lies right of it again.
    const int left = ws->PageRectInView(0).left;
    ws->ScrollBy(50, 0);
    EXPECT_EQ(ws->PageRectInView(0).left, left - 50);
    fx.report.PreviewOptions()->RTLPreview = false;
}

// Every window of the engine follows a change of its screen's density: the preview, the print
// dialog, the page settings, the password and conflict questions, a dialog page's window and
// the progress window; the outline's filter box and corner button and the tool strip follow.
TEST_F(PreviewWindowTest, EveryReportWindowFollowsTheScreensDensity)
{
    TqnvPreviewForm preview;
    preview.Init(&fx.report, fx.pages);
    TqnvPrintDialog print;
    TqnvPageSettingsForm settings;
    TqnvPasswordForm password;
    TqnvInheritErrorForm conflict;
    TqnvDialogForm dialog(nullptr);
    TqnvProgress progress;
    const std::vector<TqnvBaseForm *> forms{&preview, &print, &settings, &password, &conflict, &dialog, &progress};
    for (TqnvBaseForm *f : forms)
        f->show();
    QApplication::processEvents();
    TqnvTreePanel *outline = preview.Preview()->Outline();
    const QSize passwordSize = password.size();
    QScreen *screen = QGuiApplication::primaryScreen();
    emit screen->logicalDotsPerInchChanged(144);
    for (TqnvBaseForm *f : forms)
        EXPECT_EQ(f->CurrentFormPPI(), 144) << f->metaObject()->className();
    EXPECT_EQ(password.size(), passwordSize * 3 / 2);
    EXPECT_EQ(outline->FileterMinWidth, 60);
    EXPECT_EQ(outline->FileterMaxWidth, 300);
    EXPECT_EQ(outline->TreeView()->ExpandButtonRect().width(), 25);
    EXPECT_EQ(outline->ToolPanel()->Buttons().at(1)->size(), QSize(32, 32));
    EXPECT_EQ(outline->ToolPanel()->Buttons().at(0)->size(), QSize(48, 32));
    EXPECT_EQ(outline->ToolPanel()->height(), 32);
    EXPECT_EQ(preview.Sep3->width(), preview.ZoomCB->width() + 6);
    emit screen->logicalDotsPerInchChanged(96);
    for (TqnvBaseForm *f : forms)
        EXPECT_EQ(f->CurrentFormPPI(), 96) << f->metaObject()->className();
    EXPECT_EQ(password.size(), passwordSize);
    EXPECT_EQ(outline->FileterMinWidth, 40);
    EXPECT_EQ(outline->ToolPanel()->Buttons().at(1)->size(), QSize(24, 24));
    GlobalResources().SetImagesPPI(96);
}
