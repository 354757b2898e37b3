// The mouse over report objects in the preview: which object a point of a page hits at a zoom
// and with the page's margins, the cursor over links, and where a click on each kind of link
// leads (or, for a link that leads nowhere, that the view stays and says so).
#include "preview_support.h"
#include "common/rounding.h"
#include "report/model/datalinkprotocols.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/view.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/workspace.h"
#include "script/vp_host.h"
#include "support/fakes.h"

#include <QApplication>
#include <QJsonArray>
#include <QMimeData>
#include <QMouseEvent>
#include <QStyleHints>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QUrl>

using namespace tarmin;
using namespace tarmin::report;

namespace {

constexpr int kRows = 120;

// The links fixture: title links on page 1, rows over three pages, an anchor in the summary.
struct LinksReport {
    TqnvReport report;
    std::shared_ptr<TqnvPreviewPages> pages;

    bool Prepare()
    {
        report.EngineOptions()->NewSilentMode = simSilent;
        if (!report.LoadFromFile(tarmin::test::dataPath("report/preview/links.qv3")))
            return false;
        QJsonArray rows;
        for (int i = 0; i < kRows; ++i)
            rows.append(QJsonObject{{"N", i + 1}});
        FillUserDataSets(report, QJsonObject{{"rows", rows}});
        // Into the report's own pages, which a refresh prepares again.
        const bool prepared = report.PrepareReport(true);
        pages = report.PreviewPages();
        return prepared && pages;
    }
};

TqnvComponent *objectNamed(TqnvComponent &Page, const QString &Name)
{
    for (TqnvComponent *c : Page.AllObjects())
        if (c->name() == Name)
            return c;
    return nullptr;
}

// Records what the pages ask of their view.
class RecordingHost : public IqnvPagesMouseHost {
public:
    TqnvReport *Report() const override { return nullptr; }
    void GoToPosition(int PageNo, int Top) override { went.append({PageNo, Top}); }
    bool OpenURL(const QString &Url) override
    {
        urls << Url;
        return true;
    }
    void ShowLinkMessage(const QString &Message) override { messages << Message; }
    QList<QPair<int, int>> went;
    QStringList urls, messages;
};

// The in-place editors of every view, as a view's host hands them out: they log what reaches
// them, accept drags and take presses.
class LoggingEditors : public IqnvObjectEditors, public IqnvEditorsList {
public:
    IqnvObjectEditors *EditorsOf(const TqnvComponent *Component) const override
    {
        return dynamic_cast<const TqnvView *>(Component) ? const_cast<LoggingEditors *>(this) : nullptr;
    }
    void SetOffset(double, double, double Scale) override { scale = Scale; }
    void SetComponent(TqnvComponent *Value) override { object = Value ? Value->name() : QString(); }
    bool DoMouseDown(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) override
    {
        log << "down " + object;
        return true;
    }
    bool DoMouseUp(int, int, TqnvMouseButton, TqnvShiftState, TqnvInteractiveEventsParams &) override { return false; }
    bool DoMouseMove(int, int, TqnvShiftState, TqnvInteractiveEventsParams &) override { return false; }
    bool DoMouseWheel(TqnvShiftState, int, QPoint, TqnvInteractiveEventsParams &) override { return false; }
    bool DoCustomDragOver(void *Source, int X, int Y, TqnvDragState State, bool &Accept, TqnvInteractiveEventsParams &) override
    {
        log << QStringLiteral("drag %1 %2 over %3 at %4,%5").arg(*static_cast<QString *>(Source)).arg(int(State)).arg(object).arg(X).arg(Y);
        Accept = true;
        return true;
    }
    bool DoCustomDragDrop(void *Source, int X, int Y, TqnvInteractiveEventsParams &EventParams) override
    {
        log << QStringLiteral("drop %1 on %2 at %3,%4").arg(*static_cast<QString *>(Source)).arg(object).arg(X).arg(Y);
        EventParams.Modified = true;
        return true;
    }
    void InitializeUI(TqnvInteractiveEventsParams &) override { log << "enter " + object; }
    void FinalizeUI(TqnvInteractiveEventsParams &) override { log << "leave " + object; }
    void DrawEditors(Canvas &, int, int, int, int) override {}
    bool IsContain(int, int, int, int, double, double) const override { return false; }

    QStringList log;
    QString object;
    double scale = 0;
};

// A view that hands its objects the logging editors, as a designer does (every object may be
// edited there).
class EditingHost : public RecordingHost {
public:
    void SetDefaultEventParams(TqnvInteractiveEventsParams &EventParams) override
    {
        EventParams.EventSender = esDesigner;
        EventParams.EditorsList = &editors;
    }
    void RepaintPages() override { ++repaints; }
    LoggingEditors editors;
    int repaints = 0;
};

// Reports made while the engine is installed: their scripts reach it as "Engine", and they
// prepare again through their own PrepareReport.
class EngineInstalled : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        InitReportObject();
        InstallPreparer();
    }
    static void TearDownTestSuite() { UninstallPreparer(); }
};

class ObjectOverTest : public EngineInstalled {};

class PreviewLinksTest : public EngineInstalled {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fx.Prepare()) << fx.report.Errors().join(QLatin1Char(10)).toStdString();
        ASSERT_EQ(fx.pages->Count(), 3);
        TqnvPreview::SetUrlOpener([this](const QUrl &Url) {
            opened << Url.toString();
            return opens;
        });
        preview.resize(900, 700);
        preview.Init(&fx.report, fx.pages);
        preview.show();
        QApplication::processEvents();
        preview.UpdatePages();
    }
    void TearDown() override { TqnvPreview::SetUrlOpener(nullptr); }

    TqnvPreviewWorkspace *ws() const { return preview.Workspace(); }
    QWidget *view() const { return ws()->viewport(); }
    // The middle of an object of page 1 in the page view.
    QPoint pointOf(const QString &Name)
    {
        const auto page = std::dynamic_pointer_cast<TqnvReportPage>(fx.pages->GetPage(0));
        TqnvComponent *object = objectNamed(*page, Name);
        EXPECT_NE(object, nullptr) << Name.toStdString();
        if (!object)
            return {};
        const Rect r = ws()->PageRectInView(0);
        const double zoom = ws()->Zoom();
        return QPoint(int(r.left + (page->LeftMargin() * kUnitsPerMm + object->AbsLeft() + object->Width() / 2) * zoom),
                      int(r.top + (page->TopMargin() * kUnitsPerMm + object->AbsTop() + object->Height() / 2) * zoom));
    }
    void move(QPoint At)
    {
        QMouseEvent e(QEvent::MouseMove, At, view()->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view(), &e);
    }
    void click(const QString &Name)
    {
        const QPoint at = pointOf(Name);
        move(at);
        QTest::mouseClick(view(), Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    }
    int maxScroll() const { return ws()->verticalScrollBar()->maximum(); }

    LinksReport fx;
    TqnvPreview preview;
    QStringList opened;
    bool opens = true;
};

TEST_F(ObjectOverTest, HitsTheObjectUnderThePointWithTheMarginsAndTheScale)
{
    LinksReport fx;
    ASSERT_TRUE(fx.Prepare()) << fx.report.Errors().join(QLatin1Char(10)).toStdString();
    RecordingHost host;
    // The paper corner drawn at (30, 40) at zoom 2: a point is the page's printable origin
    // (the left margin, or on a second page the right one, as the margins are mirrored) plus
    // the object's place, doubled.
    constexpr double kScale = 2, kCornerX = 30, kCornerY = 40;
    const auto pointFor = [&](int Index, const QString &Name, double Dx, double Dy) {
        const auto page = std::dynamic_pointer_cast<TqnvReportPage>(fx.pages->GetPage(Index));
        TqnvComponent *object = objectNamed(*page, Name);
        const double margin = Index % 2 == 1 ? page->RightMargin() : page->LeftMargin();
        return QPoint(int(std::floor(kCornerX + (margin * kUnitsPerMm + object->AbsLeft() + Dx) * kScale)),
                      int(std::floor(kCornerY + (page->TopMargin() * kUnitsPerMm + object->AbsTop() + Dy) * kScale)));
    };
    struct Case {
        int index;
        const char *name;
        double dx, dy;
        const char *hit;
    };
    const Case cases[] = {
        {0, "ToPage3", 1, 1, "ToPage3"},    {0, "ToPage3", 199, 19, "ToPage3"}, {0, "ToPage3", -2, 5, ""},
        {0, "ToPage3", 5, 21, "ToAnchor"}, {0, "ToPage3", 202, 5, ""},       {1, "Row", 1, 1, "Row"},
        {1, "Row", -3, 1, ""},             {1, "Row", 99, 19, "Row"},
    };
    for (const Case &c : cases) {
        TqnvPreviewIntEventParams params;
        params.MouseEventType = meMouseMove;
        const QPoint at = pointFor(c.index, QString::fromLatin1(c.name), c.dx, c.dy);
        fx.pages->ObjectOver(host, c.index, at.x(), at.y(), mbLeft, 0, kScale, kCornerX, kCornerY, params);
        TqnvComponent *hit = fx.pages->LastObjectOver();
        const QString name = hit ? hit->name() : QString();
        EXPECT_EQ(name, QString::fromLatin1(c.hit)) << c.name << " " << c.dx << "," << c.dy << " page " << c.index;
        // Linked objects show the pointing hand; others leave the view's cursor.
        EXPECT_EQ(params.Cursor, name.startsWith(QLatin1String("To")) ? crHandPoint : crDefault) << c.name;
    }
    // A click on the hovered link follows it; an index past the pages does nothing.
    const QPoint link = pointFor(0, QStringLiteral("ToPage3"), 10, 10);
    TqnvPreviewIntEventParams move;
    move.MouseEventType = meMouseMove;
    fx.pages->ObjectOver(host, 0, link.x(), link.y(), mbLeft, 0, kScale, kCornerX, kCornerY, move);
    TqnvPreviewIntEventParams click;
    click.MouseEventType = meClick;
    fx.pages->ObjectOver(host, 0, link.x(), link.y(), mbLeft, 0, kScale, kCornerX, kCornerY, click);
    EXPECT_EQ(host.went, (QList<QPair<int, int>>{{3, 0}}));
    fx.pages->ObjectOver(host, 7, link.x(), link.y(), mbLeft, 0, kScale, kCornerX, kCornerY, click);
    EXPECT_EQ(host.went.size(), 1);
    fx.pages->FireMouseLeave(&host);
    EXPECT_EQ(fx.pages->LastObjectOver(), nullptr);
}

// The pages hand an object's own routines the mouse: entering and leaving attach and finish
// its editors, a press is theirs to take, and a drag from elsewhere reaches the object under it
// (its point from the page's printable origin; a drop the point as the view gave it), and what
// the drop changed is stored.
TEST_F(ObjectOverTest, PressesAndDragsReachTheObjectUnderThem)
{
    LinksReport fx;
    ASSERT_TRUE(fx.Prepare()) << fx.report.Errors().join(QLatin1Char(10)).toStdString();
    EditingHost host;
    constexpr double kScale = 2;
    const auto page = std::dynamic_pointer_cast<TqnvReportPage>(fx.pages->GetPage(0));
    TqnvComponent *link = objectNamed(*page, QStringLiteral("ToPage3"));
    const double left = page->LeftMargin() * kUnitsPerMm * kScale, top = page->TopMargin() * kUnitsPerMm * kScale;
    const QPoint at(int(left + (link->AbsLeft() + 10) * kScale), int(top + (link->AbsTop() + 5) * kScale));
    const QPoint onPage(at.x() - roundToInt(left), at.y() - roundToInt(top));
    QString source = QStringLiteral("Field");
    const auto send = [&](TqnvMouseIntEvents Kind, TqnvDragState State = dsDragMove) {
        TqnvPreviewIntEventParams params;
        params.MouseEventType = Kind;
        params.State = State;
        params.Sender = &source;
        fx.pages->ObjectOver(host, 0, at.x(), at.y(), mbLeft, 0, kScale, 0, 0, params);
        return params;
    };
    send(meMouseMove);
    EXPECT_TRUE(send(meMouseDown).RetResult);
    EXPECT_TRUE(send(meDragOver, dsDragEnter).Accept);
    send(meDragDrop);
    EXPECT_EQ(host.editors.scale, kScale);
    fx.pages->FireMouseLeave(&host);
    EXPECT_EQ(host.editors.log,
              QStringList({"enter ToPage3", "down ToPage3",
                           QStringLiteral("drag Field 0 over ToPage3 at %1,%2").arg(onPage.x()).arg(onPage.y()),
                           QStringLiteral("drop Field on ToPage3 at %1,%2").arg(at.x()).arg(at.y()), "leave ToPage3"}));
    EXPECT_EQ(host.repaints, 1); // the dropped-on object was stored and the view repainted
    EXPECT_FALSE(link->MouseInView());
}

// Something dragged over the page view reaches the object under it, which the pages then hover;
// a link takes no drops, and the drag leaving the view leaves the object.
TEST_F(PreviewLinksTest, ADragOverThePagesReachesTheObjectUnderIt)
{
    const QPoint at = pointOf(QStringLiteral("ToPage3"));
    QMimeData data;
    data.setText(QStringLiteral("dragged"));
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_NE(fx.pages->LastObjectOver(), nullptr);
    EXPECT_EQ(fx.pages->LastObjectOver()->name(), QStringLiteral("ToPage3"));
    EXPECT_TRUE(fx.pages->LastObjectOver()->MouseInView());
    QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view(), &move);
    EXPECT_FALSE(move.isAccepted());
    QDragLeaveEvent leave;
    QApplication::sendEvent(view(), &leave);
    EXPECT_EQ(fx.pages->LastObjectOver(), nullptr);
}

TEST_F(PreviewLinksTest, APageNumberLinkAndAnAnchorLinkLandWhereTheySay)
{
    click(QStringLiteral("ToPage3"));
    EXPECT_EQ(preview.PageNo(), 3);
    EXPECT_EQ(ws()->VertPosition(), std::min(ws()->PageList().Items(2).OffsetY - 10, maxScroll()));

    preview.SetPageNo(1);
    ASSERT_EQ(ws()->VertPosition(), 0);
    click(QStringLiteral("ToAnchor"));
    TqnvXMLItem *anchor = fx.pages->FindAnchor(QStringLiteral("Target"));
    ASSERT_NE(anchor, nullptr);
    const int page = anchor->GetProp(QStringLiteral("page")).toInt();
    const int top = anchor->GetProp(QStringLiteral("top")).toInt();
    EXPECT_EQ(page, 2);
    EXPECT_GT(top, 0);
    EXPECT_EQ(preview.PageNo(), page + 1);
    const auto target = std::dynamic_pointer_cast<TqnvReportPage>(fx.pages->GetPage(page));
    const int expected = ws()->PageList().Items(page).OffsetY + int(std::nearbyint((target->TopMargin() * kUnitsPerMm + top) * ws()->Zoom())) - 10;
    EXPECT_EQ(ws()->VertPosition(), std::min(expected, maxScroll()));
}

TEST_F(PreviewLinksTest, TheCursorIsTheHandOverALinkAndTheObjectsOwnOverOthersWithItsHint)
{
    move(pointOf(QStringLiteral("ToPage3")));
    EXPECT_EQ(view()->cursor().shape(), Qt::PointingHandCursor);
    move(pointOf(QStringLiteral("Plain")));
    EXPECT_EQ(view()->cursor().shape(), Qt::CrossCursor);
    // A report hint shows its short part at the mouse.
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Row numbers"));
    // Paper with no object shows the page view's own hand.
    move(pointOf(QStringLiteral("Plain")) + QPoint(300, 0));
    EXPECT_EQ(view()->cursor().shape(), Qt::OpenHandCursor);
    EXPECT_EQ(fx.pages->LastObjectOver(), nullptr);
}

TEST_F(PreviewLinksTest, AURLGoesToTheDesktopAndLinksThatLeadNowhereLeaveTheViewAndSaySo)
{
    tarmin::test::RecordingMessages messages;
    click(QStringLiteral("ToURL"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.invalid/docs")});
    EXPECT_TRUE(messages.shown.isEmpty());

    const int position = ws()->VertPosition();
    click(QStringLiteral("ToNowhere"));
    click(QStringLiteral("ToNoAnchor"));
    opens = false;
    click(QStringLiteral("ToURL"));
    EXPECT_EQ(preview.PageNo(), 1);
    EXPECT_EQ(ws()->VertPosition(), position);
    ASSERT_EQ(messages.shown.size(), 3);
    EXPECT_TRUE(messages.shown[0].text.contains(QLatin1String("\"99\""))) << messages.shown[0].text.toStdString();
    EXPECT_TRUE(messages.shown[1].text.contains(QLatin1String("\"Missing\""))) << messages.shown[1].text.toStdString();
    EXPECT_TRUE(messages.shown[2].text.contains(QLatin1String("example.invalid"))) << messages.shown[2].text.toStdString();
}

// Web and mail addresses open as they are written; anything else (a path, a file, another
// scheme, a bare name the desktop would guess an address for) could start a program, and opens
// only when the user, asked in a question that names what would be opened, says yes.
TEST_F(PreviewLinksTest, LinksThatAreNoWebAddressOpenOnlyWhenTheUserSaysSo)
{
    tarmin::test::RecordingMessages messages;
    struct Case {
        const char *object;
        const char *opened;
        const char *named; // null: opens without a question
    };
    const Case cases[] = {
        {"ToURL", "https://example.invalid/docs", nullptr},
        {"ToMail", "mailto:service@example.invalid", nullptr},
        {"ToFile", "file:///etc/passwd", "\"/etc/passwd\""},
        {"ToScript", "file:///tmp/run-me.sh", "\"/tmp/run-me.sh\""},
        {"ToOther", "javascript:alert(1)", "\"javascript:alert(1)\""},
        {"ToBareName", "http://run-me.exe", "\"http://run-me.exe\""},
    };
    for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.object) + (answer == MsgResult::Yes ? " yes" : " no"));
            opened.clear();
            messages.shown.clear();
            messages.answers = {answer};
            click(QString::fromLatin1(c.object));
            if (!c.named) {
                EXPECT_EQ(opened, QStringList{QString::fromLatin1(c.opened)});
                EXPECT_TRUE(messages.shown.isEmpty()) << messages.texts().join(u'|').toStdString();
                continue;
            }
            ASSERT_EQ(messages.shown.size(), 1);
            EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Confirm"));
            EXPECT_EQ(messages.shown[0].icon, MsgIcon::Question);
            EXPECT_TRUE(messages.shown[0].text.contains(QLatin1String(c.named))) << messages.shown[0].text.toStdString();
            EXPECT_EQ(opened, answer == MsgResult::Yes ? QStringList{QString::fromLatin1(c.opened)} : QStringList());
        }
    }
    // A command line is no address at all: nothing is asked or opened, the view says so.
    opened.clear();
    messages.shown.clear();
    click(QStringLiteral("ToCommand"));
    EXPECT_TRUE(opened.isEmpty()) << opened.join(u'|').toStdString();
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_TRUE(messages.shown[0].text.contains(QLatin1String("rm -rf"))) << messages.shown[0].text.toStdString();
}

TEST_F(PreviewLinksTest, TheObjectsScriptEventsRunOnEnterClickAndLeave)
{
    const auto trace = [this] { return script::vpToVariant(fx.report.Script()->GetVariables(QStringLiteral("Trace"))).toString(); };
    fx.report.Script()->SetVariables(QStringLiteral("Trace"), script::TvpValue(QString()));
    click(QStringLiteral("Plain"));
    move(pointOf(QStringLiteral("ToPage3")));
    EXPECT_EQ(trace(), QStringLiteral("enter;up;click 0;leave;"));
    // Moving over an object already entered enters nothing again.
    move(pointOf(QStringLiteral("Plain")));
    move(pointOf(QStringLiteral("Plain")) + QPoint(1, 1));
    EXPECT_EQ(trace(), QStringLiteral("enter;up;click 0;leave;enter;"));
    // The view going away ends the hover.
    fx.pages->FireMouseLeave(&preview);
    EXPECT_EQ(trace(), QStringLiteral("enter;up;click 0;leave;enter;leave;"));
}

TEST_F(EngineInstalled, AClickOnADrillDownHeaderOpensTheGroupAndAnotherClosesIt)
{
    TqnvReport report;
    tarmin::report::test::prepareDrillReport(report);
    ASSERT_EQ(report.PreviewPages()->Count(), 1);

    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&report, report.PreviewPages());
    report.SetPreview(&preview);
    preview.show();
    QApplication::processEvents();
    QWidget *view = preview.Workspace()->viewport();
    const auto clickHeader = [&] {
        // The first group's caption, 10 units into the printable area.
        const Rect r = preview.Workspace()->PageRectInView(0);
        const double zoom = preview.Workspace()->Zoom();
        const QPoint at(int(r.left + (10 * kUnitsPerMm + 40) * zoom), int(r.top + (10 * kUnitsPerMm + 10) * zoom));
        QMouseEvent move(QEvent::MouseMove, at, view->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &move);
        EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
        QApplication::processEvents();
    };
    clickHeader();
    EXPECT_EQ(report.DrillState().size(), 1);
    EXPECT_EQ(preview.PageCount(), 2) << report.Errors().join(QLatin1Char(10)).toStdString();
    EXPECT_EQ(preview.PageNo(), 1);
    // Past the double-click time a second click is a click again (the view keeps its own time).
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    clickHeader();
    EXPECT_TRUE(report.DrillState().isEmpty());
    EXPECT_EQ(preview.PageCount(), 1);
    report.SetPreview(nullptr);
}

// The link's text after its scheme, as the loaded content.
class EchoProtocol : public TqnvCustomDatalinkProtocol {
public:
    bool LoadBy(QString &Link, QIODevice &Stream, Object *) const override
    {
        Stream.write(Link.mid(Link.indexOf(QStringLiteral("://")) + 3).toUtf8());
        return true;
    }
};

// A memo with a link that loads at preview time, editable in the preview, shows the load button
// at its middle while the mouse is over it (a memo without a link shows none); a click on the
// button loads the memo through the link's protocol and the pages keep what it loaded. The
// program registers no protocol: without one the click loads nothing; the test registers one.
TEST_F(EngineInstalled, TheLoadButtonShowsOnALinkedMemoAndLoadsThroughTheProtocol)
{
    TqnvReport report;
    report.EngineOptions()->NewSilentMode = simSilent;
    ASSERT_TRUE(report.LoadFromFile(tarmin::test::dataPath("report/preview/datalink.qv3")));
    ASSERT_TRUE(report.PrepareReport(true)) << report.Errors().join(QLatin1Char(10)).toStdString();
    const std::shared_ptr<TqnvPreviewPages> pages = report.PreviewPages();
    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&report, pages);
    preview.show();
    QApplication::processEvents();
    preview.SetZoom(1.0);
    QWidget *view = preview.Workspace()->viewport();
    const auto memo = [&](const QString &Name) {
        return dynamic_cast<TqnvCustomMemoView *>(pages->GetPage(0)->FindObject(Name));
    };
    // The middle of a memo in the view; the button covers 16 x 16 pixels from 8 before it.
    const auto middle = [&](const QString &Name) {
        const auto page = std::dynamic_pointer_cast<TqnvReportPage>(pages->GetPage(0));
        const TqnvComponent *m = page->FindObject(Name);
        const Rect r = preview.Workspace()->PageRectInView(0);
        const int left = r.left + roundToInt(page->LeftMargin() * kUnitsPerMm), top = r.top + roundToInt(page->TopMargin() * kUnitsPerMm);
        return QPoint(left + (roundToInt(m->AbsLeft()) + roundToInt(m->AbsLeft() + m->Width())) / 2,
                      top + (roundToInt(m->AbsTop()) + roundToInt(m->AbsTop() + m->Height())) / 2);
    };
    // Pixels of the button's square that are not the memo's white paper.
    const auto buttonPixels = [&](QPoint At) {
        const QImage shot = view->grab().toImage();
        int count = 0;
        for (int y = At.y() - 8; y < At.y() + 8; ++y)
            for (int x = At.x() - 8; x < At.x() + 8; ++x)
                count += shot.pixel(x, y) != qRgb(255, 255, 255);
        return count;
    };
    const auto hover = [&](QPoint At) {
        QMouseEvent e(QEvent::MouseMove, At, view->mapToGlobal(At), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view, &e);
        QApplication::processEvents();
    };
    const QPoint linked = middle(QStringLiteral("Linked")), unlinked = middle(QStringLiteral("Unlinked"));
    EXPECT_EQ(buttonPixels(linked), 0);
    hover(unlinked);
    EXPECT_EQ(buttonPixels(unlinked), 0);
    hover(linked);
    EXPECT_GT(buttonPixels(linked), 40);

    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, linked);
    EXPECT_EQ(memo(QStringLiteral("Linked"))->Text(), QStringLiteral("Not loaded yet"));

    const EchoProtocol echo;
    GlobalDataLinkProtocols().Register(&echo, QStringLiteral("echotest"));
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, linked);
    GlobalDataLinkProtocols().Unregister(QStringLiteral("echotest"));
    EXPECT_EQ(memo(QStringLiteral("Linked"))->Text(), QStringLiteral("Loaded through the protocol"));
    // Kept by the pages: a page built again from them holds it.
    pages->ClearPageCache();
    EXPECT_EQ(memo(QStringLiteral("Linked"))->Text(), QStringLiteral("Loaded through the protocol"));
    // A click beside the button loads nothing more.
    EXPECT_EQ(memo(QStringLiteral("Unlinked"))->Text(), QStringLiteral("No link"));
}

} // namespace
