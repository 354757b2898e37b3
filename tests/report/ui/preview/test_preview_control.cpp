// The preview control and window on the fixture report: navigation by keys and wheel, zoom
// modes, find, Open and Save of prepared reports, goldens of the page view, the window's
// tool bar and page counter, and closing while the report is prepared.
#include "preview_support.h"
#include "report/engine/pagedump.h"
#include "report/ui/preview/findtext.h"
#include "report/ui/preview/previewform.h"
#include "report/ui/preview/searchform.h"
#include "report/ui/preview/treepanel.h"
#include "report/ui/preview/workspace.h"
#include "report/ui/print/pagesettings.h"
#include "report/base/papersizes.h"
#include "support/fakes.h"
#include "common/ui/dialogs.h"
#include "support/process.h"
#include "report/model/reportrunner.h"
#include "report/model/pages.h"
#include "common/rounding.h"

#include <QApplication>
#include <QScreen>
#include <QToolBar>
#include <QWindow>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <functional>

using namespace tarmin;
using namespace tarmin::report;
using tarmin::report::test::FixtureReport;

namespace {

void key(QWidget *w, int k, Qt::KeyboardModifiers m = Qt::NoModifier, const QString &text = QString())
{
    QKeyEvent press(QEvent::KeyPress, k, m, text);
    QApplication::sendEvent(w, &press);
}

void wheel(QWidget *w, int delta, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    QWheelEvent e(QPointF(50, 50), QPointF(50, 50), QPoint(), QPoint(0, delta), Qt::NoButton, m, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

QString dump(TqnvPreviewPages &pages)
{
    QString text;
    QTextStream out(&text);
    DumpPreparedPages(pages, out);
    out.flush();
    return text;
}

class PreviewControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override
    {
        FindState() = TqnvFindState();
        ASSERT_TRUE(fx.Prepare());
        ASSERT_EQ(fx.pages->Count(), 3);
        preview.resize(900, 700);
        preview.Init(&fx.report, fx.pages);
        preview.show();
        QApplication::processEvents();
        preview.UpdatePages();
    }
    TqnvPreviewWorkspace *ws() const { return preview.Workspace(); }
    int pageTop(int pageNo) const { return ws()->PageList().Items(pageNo - 1).OffsetY; }

    FixtureReport fx;
    TqnvPreview preview;
};

class PreviewFormTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitReportObject(); }
    void SetUp() override { ASSERT_TRUE(fx.Prepare()); }
    FixtureReport fx;
};

TEST_F(PreviewControlTest, KeysAndWheelMoveByTheirSteps)
{
    EXPECT_EQ(preview.PageNo(), 1);
    EXPECT_EQ(ws()->VertPosition(), 0);
    key(&preview, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(preview.PageNo(), 2);
    EXPECT_EQ(ws()->VertPosition(), pageTop(2) - 10);
    key(&preview, Qt::Key_Home);
    EXPECT_EQ(preview.PageNo(), 1);
    EXPECT_EQ(ws()->VertPosition(), 0);

    key(&preview, Qt::Key_PageDown);
    EXPECT_EQ(ws()->VertPosition(), 300);
    key(&preview, Qt::Key_Down);
    EXPECT_EQ(ws()->VertPosition(), 308);
    key(&preview, Qt::Key_Up);
    EXPECT_EQ(ws()->VertPosition(), 300);
    wheel(ws()->viewport(), -120);
    EXPECT_EQ(ws()->VertPosition(), 320);
    wheel(ws()->viewport(), 120);
    EXPECT_EQ(ws()->VertPosition(), 300);

    // Scrolling makes the page under the view's top current: a fifth of a page counts.
    ws()->SetVertPosition(pageTop(2) - ws()->PageList().Items(1).Height / 5 + 2);
    EXPECT_EQ(preview.PageNo(), 2);

    key(&preview, Qt::Key_End);
    EXPECT_EQ(preview.PageNo(), 3);
    EXPECT_EQ(ws()->VertPosition(), std::min(pageTop(3) - 10, ws()->verticalScrollBar()->maximum()));

    wheel(ws()->viewport(), 120, Qt::ControlModifier);
    EXPECT_NEAR(preview.Zoom(), 1.1, 1e-9);
    EXPECT_EQ(ws()->PageList().Items(0).Width, 873); // Round(793.7 * 1.1)
}

TEST_F(PreviewControlTest, PageNumberAndZoomAreClamped)
{
    struct Case {
        int set, expected;
    } cases[] = {{0, 1}, {-5, 1}, {2, 2}, {99, 3}};
    for (const Case &c : cases) {
        preview.SetPageNo(c.set);
        EXPECT_EQ(preview.PageNo(), c.expected) << c.set;
    }
    preview.SetZoom(0.1);
    EXPECT_DOUBLE_EQ(preview.Zoom(), 0.25);
    EXPECT_EQ(preview.ZoomMode(), zmDefault);
    preview.SetZoom(1e9);
    EXPECT_DOUBLE_EQ(preview.Zoom(), kMaxZoom);

    preview.SetZoomMode(zmWholePage);
    const QPoint size = fx.pages->GetPageSize(0);
    const int sb = ws()->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, ws());
    EXPECT_DOUBLE_EQ(preview.Zoom(), WholePageZoom(ws()->width(), ws()->height(), sb, 3, size.x(), size.y()));
    EXPECT_LT(ws()->PageList().Items(0).Height, ws()->height());
    preview.SetZoomMode(zmPageWidth);
    EXPECT_DOUBLE_EQ(preview.Zoom(), PageWidthZoom(ws()->width(), sb, size.x()));
}

TEST_F(PreviewControlTest, FindsTextOnPageThree)
{
    tarmin::test::RecordingMessages messages;
    EXPECT_TRUE(preview.FindText(QStringLiteral("выход15"), true, false));
    EXPECT_EQ(preview.PageNo(), 3);
    const auto records = PageTextRecords(*fx.pages, 2);
    auto it = std::find_if(records.begin(), records.end(), [](const TqnvTextRecord &r) { return r.Text == QStringLiteral("Выход15"); });
    ASSERT_NE(it, records.end());
    EXPECT_EQ(FindState().FoundRect, it->Bounds);
    EXPECT_GT(it->Bounds.width(), 20);
    // The hit lies in the view.
    const int hitTop = pageTop(3) + it->Bounds.top;
    EXPECT_LE(ws()->VertPosition(), hitTop);
    EXPECT_GE(ws()->VertPosition() + ws()->viewport()->height(), hitTop);
    EXPECT_TRUE(messages.texts().isEmpty());

    // F3 goes on after the hit; the text is not on the pages after it.
    preview.FindNext();
    EXPECT_FALSE(preview.FindTextFound());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("Text not found")});
    EXPECT_FALSE(preview.FindText(QStringLiteral("Выход15"), true, true) && preview.PageNo() != 3);
    EXPECT_FALSE(preview.FindText(QStringLiteral("ВЫХОД15"), true, true));
}

// F3 after moving to another page starts with that page's first record: the record index of
// the last hit counts on its own page only.
TEST_F(PreviewControlTest, FindNextOnAnotherPageStartsAtItsFirstRecord)
{
    ASSERT_TRUE(preview.FindText(QStringLiteral("0592"), true, false));
    EXPECT_EQ(preview.PageNo(), 1);
    for (int i = 0; i < 5; ++i)
        preview.FindNext();
    EXPECT_EQ(preview.PageNo(), 1);
    preview.SetPageNo(2);
    preview.FindNext();
    EXPECT_EQ(preview.PageNo(), 2);
    const auto records = PageTextRecords(*fx.pages, 1);
    auto first = std::find_if(records.begin(), records.end(), [](const TqnvTextRecord &r) { return r.Text.contains(QStringLiteral("0592")); });
    ASSERT_NE(first, records.end());
    EXPECT_EQ(FindState().FoundRect, first->Bounds);
}

TEST_F(PreviewControlTest, ShowAllFoundListsHitsByPage)
{
    preview.SetFindFmVisible(true);
    TqnvSearchForm *form = preview.SearchForm();
    EXPECT_TRUE(form->isVisible());
    form->edtFind->setText(QStringLiteral("Выход1"));
    form->chkFindAll->setChecked(true);
    form->btnFind->click();
    QTreeWidget *tree = form->trvFind;
    QStringList pages;
    int hits = 0;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        pages << tree->topLevelItem(i)->text(0);
        hits += tree->topLevelItem(i)->childCount();
    }
    // Выход1 and Выход10 to Выход19.
    EXPECT_EQ(hits, 11);
    EXPECT_EQ(pages.last(), QStringLiteral("Pages 3"));
    EXPECT_TRUE(tree->isVisible());

    // A second click with the same text and options keeps the list.
    QTreeWidgetItem *first = tree->topLevelItem(0);
    form->btnFind->click();
    EXPECT_EQ(tree->topLevelItem(0), first);

    // Choosing a hit shows it and makes its page current.
    QTreeWidgetItem *last = tree->topLevelItem(tree->topLevelItemCount() - 1);
    tree->setCurrentItem(last->child(0));
    EXPECT_EQ(preview.PageNo(), 3);
    EXPECT_TRUE(FindState().Found);
    EXPECT_TRUE(last->child(0)->text(0).contains(QStringLiteral("Выход1")));
}

TEST_F(PreviewControlTest, OpenSaveRoundTrip)
{
    QFile expected(tarmin::test::dataPath("report/engine/hand.dump"));
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly));
    const QString handDump = QString::fromUtf8(expected.readAll());

    preview.LoadFromFile(tarmin::test::dataPath("report/engine/hand.qp3"));
    EXPECT_EQ(dump(*fx.pages), handDump);
    EXPECT_EQ(preview.PageNo(), 1);
    EXPECT_FALSE(preview.Locked());

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.qp3"));
    {
        tarmin::test::ScriptedFiles files;
        files.answers << saved;
        preview.SaveToFile();
    }
    FixtureReport other;
    ASSERT_TRUE(other.Load());
    TqnvPreview second;
    second.Init(&other.report, other.pages);
    {
        tarmin::test::ScriptedFiles files;
        files.answers << saved;
        second.LoadFromFile();
        // Open starts where the report was just saved.
        EXPECT_EQ(files.startFolders, QStringList{dir.path()});
    }
    EXPECT_EQ(dump(*other.pages), handDump);
    EXPECT_EQ(second.PageCount(), fx.pages->Count());

    // Cancelling the dialog writes nothing; Save As starts where Open was last used.
    tarmin::test::ScriptedFiles cancel;
    preview.SaveToFile();
    EXPECT_EQ(cancel.startFolders, QStringList{dir.path()});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("saved.qp3")});
}

TEST_F(PreviewControlTest, TabsKeepTheirPagesAndPlaces)
{
    FixtureReport other;
    ASSERT_TRUE(other.Load());
    ASSERT_TRUE(PrepareReport(other.report, *other.pages));
    other.pages->DeletePage(2);
    preview.SetPageNo(3);
    preview.EachReportInTab = true;
    EXPECT_FALSE(preview.Init(&other.report, other.pages));
    EXPECT_EQ(preview.TabCount(), 2);
    EXPECT_TRUE(preview.HasVisibleTabs());
    EXPECT_EQ(preview.Report(), &other.report);
    EXPECT_EQ(preview.PageCount(), 2);
    EXPECT_EQ(preview.PageNo(), 1);
    preview.SetPageNo(2);

    preview.SwitchToTab(&fx.report);
    EXPECT_EQ(preview.Report(), &fx.report);
    EXPECT_EQ(preview.PageCount(), 3);
    EXPECT_EQ(preview.PageNo(), 3);
    preview.SwitchToTab(&other.report);
    EXPECT_EQ(preview.PageNo(), 2);

    preview.RemoveTab(1);
    EXPECT_EQ(preview.TabCount(), 1);
    EXPECT_FALSE(preview.HasVisibleTabs());
    EXPECT_EQ(preview.Report(), &fx.report);
    EXPECT_EQ(preview.PageCount(), 3);
    preview.RemoveTab(0);
    EXPECT_FALSE(preview.Initialized());
    EXPECT_EQ(preview.PageCount(), 0);
    EXPECT_EQ(preview.Report(), nullptr);
}

TEST_F(PreviewControlTest, OutlineSortsFiltersAndJumps)
{
    TqnvOutline &outline = fx.pages->Outline();
    fx.pages->SetCurPage(2);
    outline.LevelRoot();
    outline.AddItem(QStringLiteral("Zeta"), 0);
    outline.AddItem(QStringLiteral("Inner"), 40);
    fx.pages->SetCurPage(0);
    outline.LevelRoot();
    outline.AddItem(QStringLiteral("Alpha"), 0);
    preview.UpdateOutline();
    preview.SetOutlineVisible(true);
    QTreeWidget *tree = preview.Outline()->TreeView();
    auto tops = [tree] {
        QStringList t;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            t << tree->topLevelItem(i)->text(0);
        return t;
    };
    EXPECT_EQ(tops(), (QStringList{"Zeta", "Alpha"}));
    preview.SetOutlineTreeSortType(dtsAscending);
    EXPECT_EQ(tops(), (QStringList{"Alpha", "Zeta"}));
    preview.SetOutlineTreeSortType(dtsDescending);
    EXPECT_EQ(tops(), (QStringList{"Zeta", "Alpha"}));
    preview.SetOutlineTreeSortType(dtsUnsorted);
    EXPECT_EQ(tops(), (QStringList{"Zeta", "Alpha"}));

    preview.Outline()->FilterEdit()->setText(QStringLiteral("inn"));
    EXPECT_FALSE(tree->topLevelItem(0)->isHidden());
    EXPECT_TRUE(tree->topLevelItem(1)->isHidden());
    preview.Outline()->FilterEdit()->clear();
    EXPECT_FALSE(tree->topLevelItem(1)->isHidden());

    QTreeWidgetItem *inner = tree->topLevelItem(0)->child(0);
    ASSERT_NE(inner, nullptr);
    emit tree->itemClicked(inner, 0);
    EXPECT_EQ(preview.PageNo(), 3);
    EXPECT_EQ(preview.GetTopPosition(), 40);
}

TEST_F(PreviewControlTest, PageViewMatchesGoldens)
{
    const QString golden = tarmin::test::dataPath("report/preview");
    QTemporaryDir dir;
    struct Case {
        const char *name;
        TqnvZoomMode mode;
    } cases[] = {{"workspace_100.png", zmDefault}, {"workspace_whole.png", zmWholePage}};
    for (const Case &c : cases) {
        if (c.mode == zmDefault)
            preview.SetZoom(1.0);
        else
            preview.SetZoomMode(c.mode);
        preview.SetPageNo(1);
        const QImage shot = ws()->viewport()->grab().toImage();
        const QString out = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(shot.save(out));
        if (qEnvironmentVariableIsSet("TARMIN_UPDATE_GOLDENS"))
            shot.save(golden + QLatin1Char('/') + QString::fromLatin1(c.name));
        // Anti-aliased glyph edges may differ by a shade between font builds; nothing else may.
        const auto r = tarmin::test::runProcess(QStringLiteral("/usr/bin/compare"),
                                                {QStringLiteral("-metric"), QStringLiteral("AE"), QStringLiteral("-fuzz"), QStringLiteral("10%"),
                                                 golden + QLatin1Char('/') + QString::fromLatin1(c.name), out, QStringLiteral("null:")});
        bool ok = false;
        const double differing = r.errText().trimmed().toDouble(&ok);
        ASSERT_TRUE(ok) << c.name << ": " << r.errText().toStdString();
        EXPECT_LE(differing, shot.width() * shot.height() / 1000.0) << c.name;
    }
}

TEST_F(PreviewControlTest, PageViewPaintsFramesAndFoundText)
{
    preview.SetZoom(1.0);
    preview.SetPageNo(1);
    QImage shot = ws()->viewport()->grab().toImage();
    const Rect r = ws()->PageRectInView(0);
    EXPECT_EQ(QColor(shot.pixel(r.left - 5, r.top + 50)), QColor(128, 128, 128));
    EXPECT_EQ(QColor(shot.pixel(r.left - 1, r.top + 50)), QColor(255, 199, 60));
    EXPECT_EQ(QColor(shot.pixel(r.left, r.top + 50)), QColor(96, 96, 96));
    EXPECT_EQ(QColor(shot.pixel(r.left + 5, r.top + 5)), QColor(Qt::white));

    // Found text is inverted on its page.
    ASSERT_TRUE(preview.FindText(QStringLiteral("ФОС1"), true, true));
    const Rect f = FindState().FoundRect;
    shot = ws()->viewport()->grab().toImage();
    const Rect page = ws()->PageRectInView(0);
    EXPECT_EQ(QColor(shot.pixel(page.left + f.left + 1, page.top + f.top + 1)), QColor(Qt::black));
}

// The mouse on the page view as a user moves it: presses, moves and releases with the
// buttons and keys held.
void mouse(QWidget *w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::KeyboardModifiers m)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent e(type, at, w->mapToGlobal(at), button, held, m);
    QApplication::sendEvent(w, &e);
}

void shiftClick(QWidget *w, QPoint at)
{
    mouse(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::ShiftModifier);
    mouse(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::ShiftModifier);
}

// The selection mark of the preview: a hatch of the colour 0xF0CAA6 (platform order) over the
// object, under a pen of its own.
constexpr QRgb kSelectionHatch = qRgb(0xA6, 0xCA, 0xF0);

// Screen pixels of the selection hatch inside the named object of the first page.
int hatchPixels(TqnvPreview &preview, const QString &name)
{
    TqnvPreviewWorkspace *ws = preview.Workspace();
    const auto page = std::dynamic_pointer_cast<TqnvReportPage>(preview.PreviewPages()->GetPage(0));
    TqnvComponent *object = page ? page->FindObject(name) : nullptr;
    if (!object)
        return -1;
    const Rect r = ws->PageRectInView(0);
    const double zoom = preview.Zoom();
    const QRect box(roundToInt(r.left + (page->LeftMargin() * kUnitsPerMm + object->AbsLeft()) * zoom),
                    roundToInt(r.top + (page->TopMargin() * kUnitsPerMm + object->AbsTop()) * zoom),
                    roundToInt(object->Width() * zoom), roundToInt(object->Height() * zoom));
    const QImage shot = ws->viewport()->grab().toImage();
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            if (shot.valid(x, y) && shot.pixel(x, y) == kSelectionHatch)
                ++count;
    return count;
}

// Shift and the rubber band select, Shift+click toggles one object, a plain click lets the
// selection go; what is selected is drawn selected and nothing else is.
TEST_F(PreviewControlTest, ShiftDragSelectsMemosAndDrawsThemSelected)
{
    preview.SetZoom(1.0);
    preview.SetPageNo(1);
    QWidget *view = ws()->viewport();
    const Rect r = ws()->PageRectInView(0);
    const QString title = QStringLiteral("TitleMemo"), device = QStringLiteral("DeviceName");
    EXPECT_EQ(hatchPixels(preview, title), 0);
    EXPECT_EQ(hatchPixels(preview, device), 0);

    // Around the title and the device name near the top of the first page.
    const QPoint from(r.left + 60, r.top + 20), to(r.left + 400, r.top + 140);
    mouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::ShiftModifier);
    mouse(view, QEvent::MouseMove, to, Qt::NoButton, Qt::ShiftModifier);
    mouse(view, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::ShiftModifier);
    QStringList names;
    for (TqnvComponent *c : preview.SelectionList())
        names << c->name();
    EXPECT_EQ(names, (QStringList{title, device}));
    EXPECT_GT(hatchPixels(preview, title), 100);
    EXPECT_GT(hatchPixels(preview, device), 100);

    // Shift+click takes one of them out again.
    shiftClick(view, QPoint(r.left + 80, r.top + 50));
    ASSERT_EQ(preview.SelectionList().size(), 1u);
    EXPECT_EQ(preview.SelectionList()[0]->name(), device);
    EXPECT_EQ(hatchPixels(preview, title), 0);
    EXPECT_GT(hatchPixels(preview, device), 100);

    // Moving to another page and back keeps it; a plain click ends it.
    preview.SetPageNo(2);
    preview.SetPageNo(1);
    EXPECT_GT(hatchPixels(preview, device), 100);
    mouse(view, QEvent::MouseButtonPress, QPoint(r.left + 80, r.top + 50), Qt::LeftButton, Qt::NoModifier);
    mouse(view, QEvent::MouseButtonRelease, QPoint(r.left + 80, r.top + 50), Qt::LeftButton, Qt::NoModifier);
    EXPECT_TRUE(preview.SelectionList().empty());
    EXPECT_EQ(hatchPixels(preview, device), 0);

    // Shift+click on bare paper ends it too.
    shiftClick(view, QPoint(r.left + 80, r.top + 50));
    ASSERT_EQ(preview.SelectionList().size(), 1u);
    shiftClick(view, QPoint(r.left + 4, r.top + 4));
    EXPECT_TRUE(preview.SelectionList().empty());

    // Preparing again makes new pages: the old selection goes with its page.
    shiftClick(view, QPoint(r.left + 80, r.top + 50));
    ASSERT_EQ(preview.SelectionList().size(), 1u);
    preview.RefreshReport();
    EXPECT_TRUE(preview.SelectionList().empty());
}

TEST_F(PreviewFormTest, CopyContentPutsTheSelectionOnTheClipboard)
{
    InstallPreview();
    TqnvPreviewForm form;
    form.resize(900, 700);
    form.Init(&fx.report, fx.pages);
    form.show();
    QApplication::processEvents();
    TqnvPreview *p = form.Preview();
    p->SetZoom(1.0);
    TqnvRect all;
    all.Right = 700;
    all.Bottom = 200;
    p->SelectViews(0, all, false);
    ASSERT_GE(p->SelectionList().size(), 2u);
    EXPECT_TRUE(form.CopyCmd->isEnabled());
    QApplication::clipboard()->clear();
    form.CopyCmd->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.contains(QStringLiteral("Конфигурация"))) << copied.toStdString();
    EXPECT_TRUE(copied.contains(QStringLiteral("Блок защиты"))) << copied.toStdString();
    UninstallPreview();
}

TEST_F(PreviewFormTest, ToolBarFollowsTheOptions)
{
    struct Case {
        int buttons;
        bool zoom, fullScreen, navigator;
    } cases[] = {
        {TqnvPreviewOptions::kDefaultButtons, true, true, true},
        {TqnvPreviewOptions::kDefaultButtons & ~PreviewButtonBit(pbZoom), false, false, true},
        {TqnvPreviewOptions::kDefaultButtons | PreviewButtonBit(pbNoFullScreen), true, false, true},
        {TqnvPreviewOptions::kDefaultButtons & ~PreviewButtonBit(pbNavigator), true, true, false},
    };
    for (const Case &c : cases) {
        fx.report.PreviewOptions()->Buttons = c.buttons;
        TqnvPreviewForm form;
        form.Init(&fx.report, fx.pages);
        for (QAction *a : {form.Sep1, form.ZoomPlusB, form.ZoomCBAction, form.ZoomMinusB})
            EXPECT_EQ(a->isVisible(), c.zoom) << c.buttons;
        EXPECT_EQ(form.FullScreenBtn->isVisible(), c.fullScreen) << c.buttons;
        EXPECT_EQ(form.NextB->isVisible(), c.navigator) << c.buttons;
        EXPECT_EQ(form.PrintB->toolTip(), QStringLiteral("Print"));
        EXPECT_EQ(form.OutlineB->toolTip(), QStringLiteral("Report outline"));
    }
}

TEST_F(PreviewFormTest, CounterZoomBoxAndPageEntry)
{
    TqnvPreviewForm form;
    form.Init(&fx.report, fx.pages);
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.StatusPanels[0]->text(), QStringLiteral("Page 1 of 3"));
    EXPECT_EQ(form.OfNL->text(), QStringLiteral("of 3"));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Preview"));
    EXPECT_EQ(form.CancelB->text(), QStringLiteral("Close"));

    // Typed into the zoom box as a user types (the box has the keys): only digits and
    // Backspace reach its text, a paste and an input method's letters neither; Enter confirms.
    form.ZoomCB->setFocus();
    form.ZoomCB->clearEditText();
    QTest::keyClicks(form.ZoomCB, QStringLiteral("15%a 7"));
    QTest::keyClick(form.ZoomCB, Qt::Key_Backspace);
    QApplication::clipboard()->setText(QStringLiteral("x%"));
    QTest::keyClick(form.ZoomCB, Qt::Key_V, Qt::ControlModifier);
    QInputMethodEvent composed;
    composed.setCommitString(QStringLiteral("д"));
    QApplication::sendEvent(form.ZoomCB, &composed);
    QTest::keyClicks(form.ZoomCB, QStringLiteral("0"));
    // What was typed, before the completion the box offers from its list ("150%").
    const QLineEdit *edit = form.ZoomCB->lineEdit();
    EXPECT_EQ(edit->text().left(edit->text().size() - edit->selectedText().size()), QStringLiteral("150"));
    QTest::keyClick(form.ZoomCB, Qt::Key_Return);
    EXPECT_DOUBLE_EQ(form.Preview()->Zoom(), 1.5);
    QApplication::processEvents();
    EXPECT_EQ(form.ZoomCB->currentText(), QStringLiteral("150%"));
    form.ZoomBoxConfirmed(6, form.ZoomCB->itemText(6));
    EXPECT_EQ(form.Preview()->ZoomMode(), zmPageWidth);
    EXPECT_EQ(form.ZoomCB->itemText(7), QStringLiteral("Whole page"));

    // The page box takes digits alone too.
    form.PageE->clear();
    QTest::keyClicks(form.PageE, QStringLiteral("x2."));
    EXPECT_EQ(form.PageE->text(), QStringLiteral("2"));
    QTest::keyClick(form.PageE, Qt::Key_Return);
    EXPECT_EQ(form.Preview()->PageNo(), 2);
    EXPECT_EQ(form.StatusPanels[0]->text(), QStringLiteral("Page 2 of 3"));
    form.PageEntryConfirmed(QStringLiteral("abc"));
    EXPECT_EQ(form.Preview()->PageNo(), 2);

    // Keys reach the preview from anywhere in the window; one nobody takes ends quietly.
    form.Preview()->Workspace()->setFocus();
    key(form.Preview()->Workspace(), Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    key(form.CancelB, Qt::Key_End);
    EXPECT_EQ(form.Preview()->PageNo(), 3);
    key(form.CancelB, Qt::Key_B, Qt::NoModifier, QStringLiteral("b"));

    QStringList menu;
    for (QAction *a : form.RightMenu->actions())
        if (a->isVisible())
            menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (QStringList{"Copy content", "Paste content", "Print", "Open", "Save", "-", "Zoom In", "Zoom Out", "Full Screen"}));
    ASSERT_EQ(form.ExportPopup->actions().size(), 2);
    EXPECT_EQ(form.ExportPopup->actions().first()->text(), QStringLiteral("Prepared Report..."));
}

// Answers the page settings window once it is open: Change sets its controls as the user
// would, then OK is pressed.
void answerPageSettings(std::function<void(TqnvPageSettingsForm &)> Change)
{
    QTimer::singleShot(0, [Change] {
        auto *w = qobject_cast<TqnvPageSettingsForm *>(QApplication::activeModalWidget());
        if (!w) {
            answerPageSettings(Change);
            return;
        }
        Change(*w);
        w->OKB->click();
    });
}

// No print queue, as on most machines the configurator runs on: the window lists the virtual
// printer's papers by their names; OK without a change keeps the page as it was (A4), and every
// paper of the table can be chosen and reaches the current page with its size.
TEST_F(PreviewFormTest, PageSettingsKeepA4AndOfferEveryPaperOfTheVirtualPrinter)
{
    TqnvPreviewForm form;
    form.Init(&fx.report, fx.pages);
    form.Preview()->SetPageNo(2);
    const QString before = dump(*fx.pages);
    const auto page2 = [&] { return std::dynamic_pointer_cast<TqnvReportPage>(fx.pages->GetPage(1)); };

    QStringList names;
    answerPageSettings([&](TqnvPageSettingsForm &w) {
        for (int i = 0; i < w.SizeCB->count(); ++i)
            names << w.SizeCB->itemText(i);
        EXPECT_EQ(w.SizeCB->currentText(), QStringLiteral("A4"));
    });
    form.PageSettingsB->trigger();
    ASSERT_EQ(names.size(), PAPERCOUNT + 1);
    EXPECT_EQ(names.first(), QStringLiteral("Custom"));
    EXPECT_EQ(names.value(1), QStringLiteral("Letter"));
    EXPECT_EQ(names.value(27), QStringLiteral("Envelope DL"));
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size()) << names.join(u'|').toStdString();
    EXPECT_EQ(form.Preview()->PageNo(), 2);
    EXPECT_FALSE(form.Preview()->Locked());
    EXPECT_EQ(std::tuple(page2()->PaperSize(), page2()->PaperWidth(), page2()->PaperHeight()), std::tuple(kPaperA4, 210.0, 297.0));
    EXPECT_EQ(dump(*fx.pages), before);

    for (const TPaperInfo &paper : PaperInfo) {
        answerPageSettings([&](TqnvPageSettingsForm &w) {
            const int at = w.SizeCB->findData(paper.Typ);
            ASSERT_GT(at, 0) << paper.Typ;
            w.SizeCB->setCurrentIndex(at);
            emit w.SizeCB->activated(at);
        });
        form.PageSettingsB->trigger();
        EXPECT_EQ(std::tuple(page2()->PaperSize(), page2()->PaperWidth(), page2()->PaperHeight()),
                  std::tuple(paper.Typ, paper.X / 10.0, paper.Y / 10.0))
            << paper.Name;
    }
}

TEST_F(PreviewFormTest, EnterInTheFindBoxFindsOnce)
{
    tarmin::test::RecordingMessages messages;
    TqnvPreviewForm form;
    form.Init(&fx.report, fx.pages);
    form.show();
    QApplication::processEvents();
    form.FindB->trigger();
    TqnvSearchForm *panel = form.Preview()->SearchForm();
    panel->edtFind->setFocus();
    panel->edtFind->setText(QStringLiteral("Выход15"));
    key(panel->edtFind, Qt::Key_Return);
    EXPECT_TRUE(FindState().Found);
    EXPECT_EQ(form.Preview()->PageNo(), 3);
    EXPECT_TRUE(messages.texts().isEmpty());
}

// Closing the window while the report is prepared is refused; the close button is the way
// to stop it. A preparation starts from nothing: no earlier pages, every drill-down closed.
TEST_F(PreviewFormTest, ClosingWhilePreparingIsRefusedAndTheStartClearsThePages)
{
    int shown = 0;
    bool refused = false;
    bool prepared = false;
    fx.report.DrillState() << QStringLiteral("GroupHeader1.1");
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        if (form && prepared && !form->Preview()->Running())
            form->close();
    });
    closer.start();
    ShowPreviewWhilePreparing(fx.report, fx.pages, [&](TqnvPreview &p) {
        auto *form = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        EXPECT_NE(form, nullptr);
        EXPECT_EQ(form->CancelB->text(), QStringLiteral("Cancel"));
        EXPECT_EQ(fx.pages->Count(), 0);
        EXPECT_EQ(p.PageCount(), 0);
        EXPECT_TRUE(fx.report.DrillState().isEmpty());
        // The engine tells the preview of every page; the window's events run meanwhile.
        fx.report.OnProgress = [&](TqnvReport *, TqnvProgressType Type, int Page) {
            if (Type != ptRunning)
                return;
            ++shown;
            if (Page == 1)
                QTimer::singleShot(0, form, [&, form] {
                    form->close();
                    refused = form->isVisible();
                });
        };
        const bool ok = PrepareReport(fx.report, *fx.pages);
        fx.report.OnProgress = nullptr;
        prepared = true;
        return ok;
    });
    EXPECT_TRUE(refused);
    EXPECT_FALSE(fx.report.Terminated());
    EXPECT_EQ(shown, 3);
}

// A screen of another density: the zoom box's button, the tool bar and the preview's scale
// follow; moving back to the first screen undoes it.
TEST_F(PreviewFormTest, AnotherScreenDensityScalesTheControls)
{
    TqnvPreviewForm form;
    form.Init(&fx.report, fx.pages);
    form.show();
    QApplication::processEvents();
    ASSERT_EQ(form.CurrentFormPPI(), 96);
    const int boxWidth = form.ZoomCB->width();
    form.ChangePPI(144);
    EXPECT_EQ(form.CurrentFormPPI(), 144);
    EXPECT_EQ(form.ZoomCB->ButtonWidth(), 17);
    EXPECT_EQ(form.ZoomCB->width(), boxWidth * 3 / 2);
    EXPECT_EQ(form.ToolBar->iconSize(), QSize(24, 24));
    EXPECT_DOUBLE_EQ(form.Preview()->ScaleFactor(), 1.5);
    EXPECT_DOUBLE_EQ(form.Preview()->Thumbnail()->Zoom(), 0.15);
    ASSERT_NE(form.windowHandle(), nullptr);
    emit form.windowHandle()->screenChanged(QGuiApplication::primaryScreen());
    EXPECT_EQ(form.CurrentFormPPI(), 96);
    EXPECT_EQ(form.ZoomCB->ButtonWidth(), 11);
    EXPECT_DOUBLE_EQ(form.Preview()->ScaleFactor(), 1.0);
}

TEST_F(PreviewFormTest, FailingOpenIsShownAndTheWindowCarriesOn)
{
    tarmin::test::RecordingMessages messages;
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.qp3"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a prepared report");
    f.close();
    TqnvPreviewForm form;
    form.Init(&fx.report, fx.pages);
    tarmin::test::ScriptedFiles files;
    files.answers << bad;
    form.OpenB->trigger();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Error"));
    EXPECT_FALSE(form.Preview()->Locked());
    EXPECT_FALSE(form.Preview()->MessagePanel()->isVisible());
}

// The report's own road: ShowReport opens the window at once, prepares 50 ms later inside
// it and the pages appear one by one; the window is the report's preview while it is open.
TEST_F(PreviewFormTest, ShowReportOpensTheWindowAndPagesAppear)
{
    ReportRunner &runner = CurrentReportRunner();
    const ReportRunner saved = runner;
    std::vector<int> laidOut;
    bool attached = false;
    bool runningMeanwhile = true;
    int thumbnailsMeanwhile = 0;
    runner.NewPages = [](TqnvReport &) { return std::make_shared<TqnvPreviewPages>(); };
    runner.ClearPages = [](TqnvPreviewPages &Pages) { Pages.Clear(); };
    // An engine double: prepares, then tells the report of every page as the engine does.
    runner.Prepare = [&](TqnvReport &Report, TqnvPreviewPages &Pages, TqnvComponent *, bool) {
        // Prepared aside first: the start of the progress clears the shown pages.
        TqnvPreviewPages prepared;
        if (!PrepareReport(Report, prepared))
            return false;
        auto *form = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        attached = form && Report.Preview() == form->Preview();
        Report.InternalOnProgressStart(ptRunning);
        Pages.AddFrom(prepared);
        for (int i = 0; i < Pages.Count(); ++i) {
            Report.InternalOnProgress(ptRunning, i);
            if (!form)
                continue;
            laidOut.push_back(form->Preview()->Workspace()->PageList().Count());
            runningMeanwhile = runningMeanwhile && form->Preview()->Running() && form->CancelB->text() == QStringLiteral("Cancel");
            thumbnailsMeanwhile += form->Preview()->Thumbnail()->PageList().Count();
        }
        Report.InternalOnProgressStop(ptRunning);
        return true;
    };
    InstallPreview();
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto *form = qobject_cast<TqnvPreviewForm *>(QApplication::activeModalWidget());
        if (form && !laidOut.empty() && !form->Preview()->Running()) {
            EXPECT_EQ(form->StatusPanels[0]->text(), QStringLiteral("Page 1 of 3"));
            EXPECT_EQ(form->CancelB->text(), QStringLiteral("Close"));
            // Thumbnails are laid out once preparing has ended.
            EXPECT_EQ(form->Preview()->Thumbnail()->PageList().Count(), 3);
            form->close();
        }
    });
    closer.start();
    fx.report.ShowReport();
    UninstallPreview();
    runner = saved;
    EXPECT_TRUE(attached);
    // Every page is in the view as soon as it is reported (this double reports them after
    // preparing all three, so the first report already finds three).
    ASSERT_EQ(laidOut.size(), 3u);
    for (size_t i = 0; i < laidOut.size(); ++i)
        EXPECT_GE(laidOut[i], int(i) + 1);
    EXPECT_TRUE(runningMeanwhile);
    EXPECT_EQ(thumbnailsMeanwhile, 0);
    EXPECT_EQ(fx.report.Preview(), nullptr);
}

} // namespace
