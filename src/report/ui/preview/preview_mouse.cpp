// The preview's share of the mouse over report objects: their editors on the page view, their
// hints, and where their links lead.
#include "report/ui/editors/workspaceeditors.h"
#include "report/ui/preview/preview.h"
#include "report/ui/preview/workspace.h"

#include "common/messages.h"
#include "report/base/resources.h"

#include <QDesktopServices>
#include <QToolTip>
#include <QUrl>

namespace tarmin::report {

namespace {

TqnvPreview::UrlOpener &urlOpener()
{
    static TqnvPreview::UrlOpener opener;
    return opener;
}

} // namespace

void TqnvPreview::SetUrlOpener(UrlOpener Opener) { urlOpener() = std::move(Opener); }

bool TqnvPreview::ObjectMouseEvent(TqnvComponent *Object, TqnvMouseIntEvents Kind, int X, int Y, TqnvMouseButton Button,
                                   TqnvShiftState Shift, const TqnvPageOrigin &Origin, TqnvPreviewIntEventParams &Params)
{
    TqnvWorkspaceEditors *editors = FWorkspace->Editors();
    if (!editors)
        return false;
    if (editors->Hovered() != Object)
        editors->Enter(Object, QPointF(Origin.OffsetX, Origin.OffsetY), Origin.Scale);
    return editors->ObjectEvent(Kind, X, Y, Params.MousePos, Button, Shift, Params.WheelDelta);
}

void TqnvPreview::ObjectMouseEnter(TqnvComponent *Object, const TqnvPageOrigin &Origin)
{
    if (TqnvWorkspaceEditors *editors = FWorkspace->Editors())
        editors->Enter(Object, QPointF(Origin.OffsetX, Origin.OffsetY), Origin.Scale);
}

void TqnvPreview::ObjectMouseLeave(TqnvComponent *Object)
{
    TqnvWorkspaceEditors *editors = FWorkspace->Editors();
    if (editors && editors->Hovered() == Object)
        editors->Leave();
}

void TqnvPreview::ShowObjectHint(const QString &Hint, QPoint At)
{
    QWidget *view = FWorkspace->viewport();
    if (Hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(view->mapToGlobal(At), Hint, view);
}

void TqnvPreview::GoToPosition(int PageNo, int Top)
{
    if (Top == 0) {
        SetPageNo(PageNo);
        return;
    }
    SetPosition(PageNo, Top);
    SetPageNoKeepingView(PageNo);
}

bool TqnvPreview::OpenURL(const QString &Url)
{
    const QUrl url = HyperlinkTarget(Url);
    if (!url.isValid())
        return false;
    return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
}

bool TqnvPreview::ConfirmLink(const QString &Question)
{
    return showMessage(ResourceText("mbConfirm"), MsgIcon::Question, Question, MsgButtons::YesNo) == MsgResult::Yes;
}

} // namespace tarmin::report
