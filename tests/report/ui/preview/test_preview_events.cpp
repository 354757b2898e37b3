// Events of the preview: an object edited in place runs its content-changed script and stays
// edited when its page is built again; the scroll events may move a position the user or the
// program asks for and hear of every new range; the report hears the window close.
#include "preview_support.h"
#include "report/model/memoview.h"
#include "report/ui/preview/previewform.h"
#include "report/ui/preview/workspace.h"
#include "script/vp_host.h"
#include "support/fakes.h"

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace tarmin;
using namespace tarmin::report;

namespace {

// GoogleTest builds a new fixture for each test, so every test gets a freshly prepared report.
// Each test ties its own local preview or form to that report with Init and detaches it with
// UnInit before the local goes out of scope; the report, being a fixture member, outlives both.
class PreviewEventsTest : public tarmin::report::test::PreparingTest {
protected:
    void SetUp() override
    {
        tarmin::report::test::prepareDetailsReport(report);
    }

    TqnvReport report;
};

TEST_F(PreviewEventsTest, AnObjectEditedInPlaceRunsItsScriptAndKeepsTheEdit)
{
    TqnvPreview preview;
    preview.Init(&report, report.PreviewPages());
    // Trace starts empty because the check below compares the whole string: one extra or missing
    // run of the script would fail it.
    report.Script()->SetVariables(QStringLiteral("Trace"), script::TvpValue(QString()));
    TqnvMemoView *memo = nullptr;
    {
        const std::shared_ptr<TqnvComponent> page = preview.PreviewPages()->GetPage(0);
        for (TqnvComponent *c : page->AllObjects())
            if (c->name() == QLatin1String("MainText"))
                memo = dynamic_cast<TqnvMemoView *>(c);
        ASSERT_NE(memo, nullptr);
        memo->SetText(QStringLiteral("Edited"));
        preview.DoContentChanged(memo, true, true);
    }
    EXPECT_EQ(script::vpToVariant(report.Script()->GetVariables(QStringLiteral("Trace"))).toString(), QStringLiteral("changed;"));
    // The page is built again from what was stored.
    preview.PreviewPages()->ClearPageCache();
    const std::shared_ptr<TqnvComponent> again = preview.PreviewPages()->GetPage(0);
    // Stays empty if the rebuilt page has no MainText memo, so the comparison fails in that case
    // too.
    QString text;
    for (TqnvComponent *c : again->AllObjects())
        if (auto *m = dynamic_cast<TqnvMemoView *>(c); m && c->name() == QLatin1String("MainText"))
            text = m->Text().trimmed();
    EXPECT_EQ(text, QStringLiteral("Edited"));
    preview.UnInit(&report);
}

TEST_F(PreviewEventsTest, TheScrollEventsMayMoveAPositionAndHearOfEveryNewRange)
{
    TqnvPreview preview;
    preview.resize(600, 400);
    preview.Init(&report, report.PreviewPages());
    preview.show();
    QApplication::processEvents();
    TqnvPreviewWorkspace *ws = preview.Workspace();
    QList<int> maxima;
    // Set after the window is shown, so the list holds only the vertical maxima reported from here
    // on.
    ws->OnScrollMaxChange = [&](Qt::Orientation Orientation, int Value) {
        if (Orientation == Qt::Vertical)
            maxima << Value;
    };
    // Positions snap to whole hundreds.
    ws->OnScrollPosChange = [](Qt::Orientation Orientation, int &Value) {
        // Value is a reference, so what is written here replaces the position asked for; the
        // integer division drops the remainder.
        if (Orientation == Qt::Vertical)
            Value = Value / 100 * 100;
    };
    preview.SetZoom(3);
    ASSERT_FALSE(maxima.isEmpty());
    // The largest position is the one at which the bottom of the range meets the bottom of the
    // viewport.
    EXPECT_EQ(maxima.back(), ws->VertRange() - ws->viewport()->height());
    EXPECT_EQ(ws->verticalScrollBar()->maximum(), maxima.back());

    // 257 / 100 gives 2, times 100 gives 200.
    ws->SetVertPosition(257);
    EXPECT_EQ(ws->VertPosition(), 200);
    // The user's scrolling too.
    ws->verticalScrollBar()->setSingleStep(150);
    // One step leads from 200 to 350, which the handler cuts to 300.
    ws->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ws->VertPosition(), 300);
    preview.UnInit(&report);
}

TEST_F(PreviewEventsTest, TheReportHearsItsPreviewWindowClose)
{
    QObject *closed = nullptr;
    // The handler writes to a local, which is declared before the form and so outlives it.
    report.OnClosePreview = [&](TqnvReport *Sender, QObject *Form) {
        EXPECT_EQ(Sender, &report);
        closed = Form;
    };
    TqnvPreviewForm form;
    form.Init(&report, report.PreviewPages());
    form.show();
    QApplication::processEvents();
    form.close();
    EXPECT_EQ(closed, &form);
    form.Preview()->UnInit(&report);
}

// Counts the paints of a widget while a message is shown (as a modal box would let them run).
class PaintsDuringMessages : public tarmin::test::RecordingMessages, public QObject {
public:
    explicit PaintsDuringMessages(QWidget *Watched) { Watched->installEventFilter(this); }
    MsgResult show(const Message &m) override
    {
        // Keeps the running total so that the difference after the wait covers this message alone.
        paintsBefore = paints;
        // Runs the event loop, without which a repaint already queued would not be delivered
        // before the message returns.
        QTest::qWait(50);
        paintsWhileShown = paints - paintsBefore;
        return RecordingMessages::show(m);
    }
    bool eventFilter(QObject *, QEvent *Event) override
    {
        if (Event->type() == QEvent::Paint)
            ++paints;
        // The event is only counted; returning false lets the widget still paint itself.
        return false;
    }
    int paints = 0, paintsBefore = 0, paintsWhileShown = 0;
};

TEST_F(PreviewEventsTest, ASearchThatFindsNothingTakesThePreviousHitOffThePage)
{
    TqnvPreview preview;
    preview.resize(600, 400);
    preview.Init(&report, report.PreviewPages());
    preview.show();
    QApplication::processEvents();
    ASSERT_TRUE(preview.FindText(QStringLiteral("Main"), true, false));
    // Lets the paint of the found hit happen before the counter is attached, so it is not taken
    // for a repaint by the second search.
    QApplication::processEvents();
    PaintsDuringMessages messages(preview.Workspace()->viewport());
    EXPECT_FALSE(preview.FindText(QStringLiteral("Nowhere"), true, false));
    ASSERT_EQ(messages.shown.size(), 1);
    // A paint during the message means the view was refreshed while the user would still be
    // reading it, not just after it closed.
    EXPECT_GT(messages.paintsWhileShown, 0);
    preview.UnInit(&report);
}

} // namespace
