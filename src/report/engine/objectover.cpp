// The mouse over prepared pages: which object is under the point, hovering, cursors, hints,
// the object's own events and scripts, links and drill-down groups.
#include "report/engine/previewpages.h"

#include "common/classcast.h"
#include "common/classinfo.h"
#include "common/rounding.h"
#include "report/model/band.h"
#include "report/model/highlight.h"
#include "report/model/hyperlink.h"
#include "report/model/memoview.h"
#include "report/model/pages.h"
#include "report/model/report.h"
#include "report/model/view.h"

#include <QVariantList>
#include <limits>

namespace tarmin::report {

namespace {

// A report hint is "short|long": the tip shows the short part, the status line the long one.
constexpr QChar kHintSeparator = QLatin1Char('|');
// The tip sits lower when a tab strip is above the pages, so that it does not cover the mouse.
constexpr int kHintTabsShift = 22;
// A point no object and no parent of one contains: where the mouse is when it left the pages.
constexpr int kOffThePage = std::numeric_limits<int>::min() / 2;

TqnvGroupHeader *drillHeader(TqnvComponent *Component)
{
    auto *header = dynamic_cast<TqnvGroupHeader *>(Component);
    return header && header->DrillDown() ? header : nullptr;
}

bool insideDrillHeader(const TqnvGroupHeader &Header, double X, double Y, const TqnvPageOrigin &Origin)
{
    const int ox = roundToInt(Origin.OffsetX), oy = roundToInt(Origin.OffsetY);
    const int left = roundToInt(Header.AbsLeft() * Origin.Scale) + ox;
    const int top = roundToInt(Header.AbsTop() * Origin.Scale) + oy;
    const int right = roundToInt((Header.AbsLeft() + Header.Width()) * Origin.Scale) + ox;
    const int bottom = roundToInt((Header.AbsTop() + Header.Height()) * Origin.Scale) + oy;
    return X >= left && X < right && Y >= top && Y < bottom;
}

QVariant objectValue(const TqnvComponent *Object) { return QVariant(int(handleOf(Object))); }

// An interactive highlight of a text object (its first highlight, by its event) lights up while
// the mouse is over the object (ihEnter), once the mouse has left it (ieLeave) or from one
// click to the next (ihClick). True when the look changed and the pages need painting.
bool setInteractiveHighlight(TqnvComponent *Object, int Event, bool On)
{
    auto *memo = ClassCast<TqnvCustomMemoView>(Object);
    if (!memo || memo->HighlightCount() == 0)
        return false;
    TqnvHighlight *highlight = memo->Highlights()->Items(0);
    if (highlight->InteractiveType() != Event || highlight->Active() == On)
        return false;
    highlight->SetActive(On);
    if (On)
        memo->ApplyPreviewHighlight();
    else
        memo->UndoPreviewHighlight();
    return true;
}

bool toggleClickHighlight(TqnvComponent *Object)
{
    auto *memo = ClassCast<TqnvCustomMemoView>(Object);
    const bool on = memo && memo->HighlightCount() > 0 && memo->Highlights()->Items(0)->Active();
    return setInteractiveHighlight(Object, ihClick, !on);
}

// What a question names: a file by its path, anything else by its address.
QString targetText(const QUrl &Target)
{
    return Target.isLocalFile() ? Target.toLocalFile() : Target.toString();
}

// The report a detail link opens from, or null when there is nothing more to do: a tab the
// link opened before is shown again rather than prepared twice.
TqnvReport *detailLinkSource(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link)
{
    const QString name = Link.Value();
    if (!name.isEmpty() && Host.SwitchToNamedTab(name))
        return nullptr;
    TqnvReport *report = Host.Report();
    return report && !Link.DetailIsEmpty() ? report : nullptr;
}

} // namespace

void TqnvPreviewPages::hoverObject(IqnvPagesMouseHost &Host, TqnvComponent *Object, int X, int Y, TqnvInteractiveEventsParams &Params)
{
    TqnvComponent *previous = FLastObjectOver.get();
    if (previous == Object)
        return;
    if (previous)
        leaveObject(&Host, X, Y, Object, Params);
    FLastObjectOver = Object;
    Object->MouseEnter(previous, Params);
    if (setInteractiveHighlight(Object, ihEnter, true) || setInteractiveHighlight(Object, ieLeave, false))
        Host.RepaintPages();
    TqnvReport *report = Host.Report();
    auto *view = dynamic_cast<TqnvView *>(Object);
    if (!report || !view)
        return;
    if (report->OnMouseEnter)
        report->OnMouseEnter(view);
    QVariantList params{objectValue(view), Params.Refresh};
    report->DoParamEvent(view->OnMouseEnter(), params, true);
    Params.Refresh = params.value(1).toBool();
}

void TqnvPreviewPages::leaveObject(IqnvPagesMouseHost *Host, int X, int Y, TqnvComponent *Next, TqnvInteractiveEventsParams &Params)
{
    TqnvComponent *object = FLastObjectOver.get();
    FLastObjectOver = nullptr;
    if (!object)
        return;
    object->MouseLeave(X, Y, Next, Params);
    if ((setInteractiveHighlight(object, ihEnter, false) || setInteractiveHighlight(object, ieLeave, true)) && Host)
        Host->RepaintPages();
    TqnvReport *report = Host ? Host->Report() : nullptr;
    auto *view = dynamic_cast<TqnvView *>(object);
    if (!report || !view)
        return;
    if (report->OnMouseLeave)
        report->OnMouseLeave(view);
    QVariantList params{objectValue(view), Params.Refresh};
    report->DoParamEvent(view->OnMouseLeave(), params, true);
    Params.Refresh = params.value(1).toBool();
}

void TqnvPreviewPages::FireMouseLeave(IqnvPagesMouseHost *Host)
{
    TqnvInteractiveEventsParams params;
    if (Host)
        Host->SetDefaultEventParams(params);
    // The mouse left the pages: off every object, its parents as well.
    leaveObject(Host, kOffThePage, kOffThePage, nullptr, params);
    FLastDrill = nullptr;
    if (!Host)
        return;
    Host->ShowObjectHint(QString(), QPoint());
    if (params.Refresh)
        Host->RepaintPages();
}

void TqnvPreviewPages::ObjectOver(IqnvPagesMouseHost &Host, int Index, int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                                  double Scale, double OffsetX, double OffsetY, TqnvPreviewIntEventParams &EventParams)
{
    TqnvReport *report = Host.Report();
    if (Index < 0 || Index >= Count() || Scale <= 0 || EngineRunning || (report && report->EngineRunning()))
        return;
    // Held for the whole event: a refresh or a script may drop the page from the cache.
    const std::shared_ptr<TqnvComponent> page = GetPage(Index);
    if (!page)
        return;
    if (auto *reportPage = dynamic_cast<TqnvReportPage *>(page.get())) {
        const bool swap = reportPage->MirrorMargins() && Index % 2 == 1;
        OffsetX += (swap ? reportPage->RightMargin() : reportPage->LeftMargin()) * kUnitsPerMm * Scale;
        OffsetY += reportPage->TopMargin() * kUnitsPerMm * Scale;
    }
    const TqnvPageOrigin origin{OffsetX, OffsetY, Scale};
    const TqnvMouseIntEvents kind = EventParams.MouseEventType;
    TqnvInteractiveEventsParams events;
    Host.SetDefaultEventParams(events);
    events.OffsetX = OffsetX;
    events.OffsetY = OffsetY;
    events.Scale = Scale;
    events.EditMode = EventParams.EditMode;
    const int x = X - roundToInt(OffsetX), y = Y - roundToInt(OffsetY);
    const QPoint at(X, Y);
    QString hint;

    TqnvComponent *object = FLastObjectOver.get();
    // A drag moving over the pages finds the object under it as the mouse does.
    if (kind == meMouseMove || kind == meDragOver || !object) {
        const double x = (X - OffsetX) / Scale, y = (Y - OffsetY) / Scale;
        TqnvComponent *hit = page->GetContainedComponent(x, y, nullptr);
        // A move decides the drill-down header anew: one left behind must not take a click
        // on empty paper.
        TqnvGroupHeader *header = drillHeader(hit);
        FLastDrill = header && insideDrillHeader(*header, X, Y, origin) ? header : nullptr;
        if (!dynamic_cast<TqnvView *>(hit) || !hit->IsContain(x, y))
            hit = nullptr;
        object = hit;
    }

    auto *view = dynamic_cast<TqnvView *>(object);
    if (view) {
        hoverObject(Host, view, x, y, events);
        if (TqnvGroupHeader *header = drillHeader(view->Parent()))
            FLastDrill = header;
        if (view->Cursor() != crDefault)
            EventParams.Cursor = int16_t(view->Cursor());
        if (!view->Hyperlink()->Value().isEmpty()) {
            hint = view->Hyperlink()->Value();
            if (view->Cursor() == crDefault)
                EventParams.Cursor = crHandPoint;
        }
        if (!view->Hint().isEmpty() && view->ShowHint() && Host.WantsReportHints()) {
            const QString text = view->Hint();
            const qsizetype bar = text.indexOf(kHintSeparator);
            Host.ShowObjectHint(bar < 0 ? text : text.left(bar), QPoint(X, Y + (Host.ShowsTabs() ? kHintTabsShift : 0)));
            hint = bar < 0 ? text : text.mid(bar + 1);
        }

        bool modified = false;
        switch (kind) {
        case meClick:
        case meDbClick: {
            view->MouseClick(kind == meDbClick, events);
            if (kind == meClick && toggleClickHighlight(view))
                Host.RepaintPages();
            QVariantList params{objectValue(view), int(Button), int(Shift & 0xFF), false};
            if (report)
                report->DoParamEvent(kind == meDbClick ? view->OnPreviewDblClick() : view->OnPreviewClick(), params, true);
            modified = params.value(3).toBool();
            if (report) {
                auto &handler = kind == meDbClick ? report->OnDblClickObject : report->OnClickObject;
                if (handler)
                    handler(view, int(Button), modified, Shift);
            }
            break;
        }
        case meMouseMove: view->MouseMove(x, y, Shift, events); break;
        case meMouseUp: {
            view->MouseUp(x, y, Button, Shift, events);
            QVariantList params{objectValue(view), x, y, int(Button), int(Shift & 0xFF), false};
            if (report)
                report->DoParamEvent(view->OnMouseUp(), params, true);
            break;
        }
        case meMouseDown: EventParams.RetResult = view->MouseDown(x, y, Button, Shift, events); break;
        case meMouseWheel: EventParams.RetResult = view->MouseWheel(Shift, EventParams.WheelDelta, EventParams.MousePos, events); break;
        case meDragOver: view->DragOver(EventParams.Sender, x, y, EventParams.State, EventParams.Accept, events); break;
        // A drop is handed the point as the view gave it.
        case meDragDrop: view->DragDrop(EventParams.Sender, X, Y, events); break;
        }
        // What an editor changed is stored like what a click handler changed.
        modified = modified || events.Modified;
        // The view may have gone with a refresh a script asked for.
        view = dynamic_cast<TqnvView *>(FLastObjectOver.get());
        if ((kind == meClick || kind == meDbClick) && !FLastDrill && view) {
            TqnvHyperlink link;
            link.assign(view->Hyperlink());
            followHyperlink(Host, link);
        }
        if (modified && view) {
            ModifyObject(view);
            FLastDrill = nullptr;
            Host.RepaintPages();
        } else if (events.Refresh) {
            Host.RepaintPages();
        }
    } else if (FLastObjectOver) {
        leaveObject(&Host, x, y, nullptr, events);
        Host.ShowObjectHint(QString(), at);
        if (report)
            report->SetProgressMessage(QString(), true);
        if (events.Refresh)
            Host.RepaintPages();
    }
    if (!hint.isEmpty() && report)
        report->SetProgressMessage(hint, true);

    if (TqnvGroupHeader *header = drillHeader(FLastDrill.get())) {
        EventParams.Cursor = crHandPoint;
        if (kind == meClick && Button == mbLeft && report) {
            const QString name = header->DrillName();
            if (!report->DrillState().removeOne(name))
                report->DrillState().append(name);
            FireMouseLeave(&Host);
            Host.RefreshPreparedReport();
        }
    }
    if (report)
        report->RunDelayedCommands();
}

QUrl HyperlinkTarget(const QString &Value)
{
    return QUrl::fromUserInput(Value.trimmed(), QString(), QUrl::AssumeLocalFile);
}

bool IsWebLink(const QString &Value)
{
    const QString written = Value.trimmed();
    const QUrl target = HyperlinkTarget(written);
    if (!target.isValid())
        return false;
    const QString scheme = target.scheme();
    // The scheme as written, not one guessed for a bare name.
    if (!written.startsWith(scheme + QLatin1Char(':'), Qt::CaseInsensitive))
        return false;
    if (scheme == QLatin1String("mailto"))
        return true;
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !target.host().isEmpty();
}

void TqnvPreviewPages::followHyperlink(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link)
{
    const QString value = Link.Value();
    switch (Link.Kind()) {
    case hkURL: {
        if (value.isEmpty())
            break;
        // Anything but a web address may start a program: the user says whether it may.
        const QUrl target = HyperlinkTarget(value);
        if (target.isValid() && !IsWebLink(value) &&
            !Host.ConfirmLink(QStringLiteral("This link opens \"%1\", which is not a web address, with the program this computer "
                                             "has for it. Open it?")
                                  .arg(targetText(target))))
            break;
        if (!Host.OpenURL(value))
            Host.ShowLinkMessage(QStringLiteral("Cannot open \"%1\": no program on this computer opens it.").arg(value));
        break;
    }
    case hkAnchor: {
        TqnvXMLItem *anchor = FindAnchor(value);
        int page = -1, top = 0;
        if (anchor) {
            ReadIntProp(anchor, QStringLiteral("page"), page);
            ReadIntProp(anchor, QStringLiteral("top"), top);
        }
        if (page < 0 || page >= Count())
            Host.ShowLinkMessage(QStringLiteral("The anchor \"%1\" is not in this report.").arg(value));
        else
            Host.GoToPosition(page + 1, top);
        break;
    }
    case hkPageNumber: {
        bool ok = false;
        const int page = value.trimmed().toInt(&ok);
        if (!ok || page < 1 || page > Count())
            Host.ShowLinkMessage(QStringLiteral("The report has no page \"%1\" (pages 1 to %2).").arg(value).arg(Count()));
        else
            Host.GoToPosition(page, 0);
        break;
    }
    case hkDetailReport: openDetailReport(Host, Link); break;
    case hkDetailPage: openDetailPage(Host, Link); break;
    default: break;
    }
}

void TqnvPreviewPages::openDetailReport(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link)
{
    TqnvReport *report = detailLinkSource(Host, Link);
    if (!report)
        return;
    // Pages read from a file name a template of their own choosing, whose script would run.
    const QString file = Link.DetailReport();
    if (loadedFromFile_ && !Host.ConfirmLink(QStringLiteral("This link prepares the report \"%1\" and runs its script; the pages "
                                                           "showing it were read from a file. Open it?")
                                                 .arg(report->OnLoadDetailTemplate ? file : report->resolveTemplateName(file))))
        return;
    const QString name = Link.Value();
    FireMouseLeave(&Host);
    auto detail = std::make_unique<TqnvReport>();
    detail->PreviewOptions()->assign(report->PreviewOptions());
    detail->EngineOptions()->assign(report->EngineOptions());
    detail->OnLoadTemplate = report->OnLoadTemplate;
    detail->OnLoadDetailTemplate = report->OnLoadDetailTemplate;
    const bool loaded = report->OnLoadDetailTemplate ? report->OnLoadDetailTemplate(detail.get(), file)
                                                     : detail->LoadFromFile(report->resolveTemplateName(file));
    if (!loaded) {
        Host.ShowLinkMessage(QStringLiteral("The detail report \"%1\" cannot be read.").arg(file));
        return;
    }
    Link.AssignVariables(detail->Variables());
    // A preparation that failed has said why; nothing is shown.
    if (!detail->PrepareReport(true))
        return;
    Host.ShowDetailReport(std::move(detail), name, Link.TabCaption());
}

void TqnvPreviewPages::openDetailPage(IqnvPagesMouseHost &Host, const TqnvHyperlink &Link)
{
    TqnvReport *report = detailLinkSource(Host, Link);
    if (!report)
        return;
    const QString name = Link.Value();
    TqnvComponent *page = report->FindObject(Link.DetailPage());
    if (!dynamic_cast<TqnvReportPage *>(page)) {
        Host.ShowLinkMessage(QStringLiteral("The report has no page \"%1\" to show.").arg(Link.DetailPage()));
        return;
    }
    Link.AssignVariables(report->Variables());
    FireMouseLeave(&Host);
    report->SetTerminated(false);
    Host.ShowDetailPage(page, name, Link.TabCaption());
}

} // namespace tarmin::report
