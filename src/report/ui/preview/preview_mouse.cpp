// The preview's share of the mouse over report objects: their hints, and where their links lead.
#include "report/ui/preview/preview.h"
#include "report/ui/preview/workspace.h"

#include "common/messages.h"
#include "report/base/resources.h"

#include <QDesktopServices>
#include <QToolTip>
#include <QUrl>

namespace tarmin::report {

namespace {

// Holds one opener for all previews in the program. While it is empty, OpenURL goes to the desktop
// services.
TqnvPreview::UrlOpener &urlOpener()
{
    static TqnvPreview::UrlOpener opener;
    return opener;
}

} // namespace

void TqnvPreview::SetUrlOpener(UrlOpener Opener) { urlOpener() = std::move(Opener); }

void TqnvPreview::ShowObjectHint(const QString &Hint, QPoint At)
{
    QWidget *view = FWorkspace->viewport();
    if (Hint.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(view->mapToGlobal(At), Hint, view);
}

// A Top of 0 needs only the plain page change; any other Top sets the position first and the page
// number after it.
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
    // Text that yields no valid URL ends here with false, before either opener is asked.
    const QUrl url = HyperlinkTarget(Url);
    if (!url.isValid())
        return false;
    return urlOpener() ? urlOpener()(url) : QDesktopServices::openUrl(url);
}

bool TqnvPreview::ConfirmLink(const QString &Question)
{
    // Any result other than Yes counts as a refusal.
    return showMessage(ResourceText("mbConfirm"), MsgIcon::Question, Question, MsgButtons::YesNo) == MsgResult::Yes;
}

} // namespace tarmin::report
