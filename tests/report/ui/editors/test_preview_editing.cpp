// Editing in place in the preview: with editable objects highlighted a click on a memo that
// allows it opens the text box over it, and the edited text goes into the prepared pages.
#include "report/engine/previewpages.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/preview_support.h"
#include "report/ui/preview/workspace.h"
#include "report/model/memoview.h"

#include <QApplication>
#include <QBuffer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using namespace tarmin;
using namespace tarmin::report;

// Press and release are delivered synchronously, so the widget has handled the whole click when
// this returns. The release names the left button as the one that changed but reports no button
// still held.
void Click(QWidget *W, QPoint At)
{
    QMouseEvent press(QEvent::MouseButtonPress, At, W->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(W, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, At, W->mapToGlobal(At), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(W, &release);
}

TqnvCustomMemoView *Memo(TqnvPreviewPages &Pages, const QString &Name)
{
    // Null comes back when there is no first page, no object of that name, or an object that is
    // not a memo. The shared pointer ends here, so the result is usable only while the pages
    // themselves keep that page.
    const std::shared_ptr<TqnvComponent> page = Pages.GetPage(0);
    return page ? dynamic_cast<TqnvCustomMemoView *>(page->FindObject(Name)) : nullptr;
}

TEST(PreviewEditing, AHighlightedMemoIsEditedInPlaceAndStored)
{
    InitReportObject();
    report::test::FixtureReport fx;
    ASSERT_TRUE(fx.Prepare());
    TqnvPreview preview;
    preview.resize(900, 700);
    preview.Init(&fx.report, fx.pages);
    preview.show();
    QApplication::processEvents();
    preview.UpdatePages();
    preview.SetZoom(1.0);
    preview.SetPageNo(1);
    TqnvPreviewWorkspace *ws = preview.Workspace();
    QWidget *view = ws->viewport();
    const Rect r = ws->PageRectInView(0);
    // Zoom and page number are set first because this point is derived from the page's rectangle
    // in the view. It has to fall on TitleMemo, 80 right and 50 down from the page's corner.
    const QPoint title(r.left + 80, r.top + 50);

    TqnvCustomMemoView *memo = Memo(*fx.pages, QStringLiteral("TitleMemo"));
    ASSERT_NE(memo, nullptr);
    const QString before = memo->Text();
    // The memo's own permission is given while highlighting is still off, so the first click shows
    // that permission alone opens nothing.
    memo->SetEditable(ferAllowInPreview);

    Click(view, title); // not highlighted: no box
    auto *box = view->findChild<QPlainTextEdit *>(QStringLiteral("TUnicodeMemo"));
    EXPECT_TRUE(!box || box->isHidden());

    ws->HighlightEditable = true;
    QMouseEvent move(QEvent::MouseMove, title, view->mapToGlobal(title), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view, &move);
    Click(view, title);
    // Looked up again, since the first search may have found no box at all.
    box = view->findChild<QPlainTextEdit *>(QStringLiteral("TUnicodeMemo"));
    ASSERT_NE(box, nullptr);
    ASSERT_FALSE(box->isHidden());
    // A final line break of the memo is not shown in the box: "Title\r\n" would be expected as
    // "Title", two characters shorter.
    EXPECT_EQ(box->toPlainText(), before.endsWith(QLatin1String("\r\n")) ? before.chopped(2) : before);
    EXPECT_TRUE(box->geometry().contains(title));

    // The wheel does not scroll the page while the box is open.
    const int top = ws->VertPosition();
    QWheelEvent wheel(QPointF(title), QPointF(view->mapToGlobal(title)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_EQ(ws->VertPosition(), top);

    // With everything selected, the insertion replaces the old text instead of adding to it.
    box->selectAll();
    box->insertPlainText(QStringLiteral("Edited title"));
    // Ctrl+Enter closes the box and keeps the edited text.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(box, &enter);
    EXPECT_TRUE(box->isHidden());

    // Stored in the prepared pages: saved and loaded again, they carry the text.
    QBuffer saved;
    saved.open(QIODevice::ReadWrite);
    fx.pages->SaveToStream(saved);
    // Saving leaves the position at the end, so loading needs the rewind to find any data.
    saved.seek(0);
    TqnvPreviewPages loaded;
    loaded.LoadFromStream(saved);
    TqnvCustomMemoView *again = Memo(loaded, QStringLiteral("TitleMemo"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Text(), QStringLiteral("Edited title"));
}

} // namespace
