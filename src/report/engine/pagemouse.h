#pragma once
// The mouse over prepared pages: the kinds of events a page view hands its pages, the record
// that travels with them, and what the pages ask of the view while they route an event to a
// report object (the event's record, hints, the status line, where a followed link leads).
#include "report/model/interactive.h"

#include <QPoint>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>

namespace tarmin::report {

class TqnvComponent;
class TqnvReport;

enum TqnvMouseIntEvents : uint8_t { meClick, meDbClick, meMouseMove, meMouseUp, meMouseDown, meDragOver, meDragDrop, meMouseWheel };

// Cursor numbers as report objects give them.
constexpr int16_t crDefault = 0;
constexpr int16_t crHandPoint = -21;
constexpr int16_t crHand = 150;

// What a preview hands its prepared pages with a mouse, drag or wheel event; Cursor, Accept
// and RetResult come back filled.
struct TqnvPreviewIntEventParams {
    TqnvMouseIntEvents MouseEventType = meClick;
    void *Sender = nullptr; // the object a drag started from
    int16_t Cursor = 0;
    TqnvDesignTool EditMode = dtHand;
    TqnvDragState State = dsDragEnter; // drag-over only
    bool Accept = false;
    int32_t WheelDelta = 0; // wheel only
    QPoint MousePos;        // wheel only
    bool RetResult = false;
};

// Where the printable area of the page an event is on lies in the view, and its zoom.
struct TqnvPageOrigin {
    double OffsetX = 0;
    double OffsetY = 0;
    double Scale = 1;
};

// The view the pages route an event for. Every answer has a harmless default, so that a view
// offers only what it has.
class IqnvPagesMouseHost {
public:
    virtual ~IqnvPagesMouseHost() = default;
    // The report whose pages are shown; none leaves script and drill-down events out.
    virtual TqnvReport *Report() const = 0;
    // The record an event carries to report objects and their in-place editors, with the
    // view's defaults (its editors, its selection, where finished edits go); the pages add the
    // page's origin and zoom.
    virtual void SetDefaultEventParams(TqnvInteractiveEventsParams &) {}
    // An object's hint at a point of the view; an empty text hides it.
    virtual void ShowObjectHint(const QString &, QPoint) {}
    virtual bool WantsReportHints() const { return false; }
    virtual bool ShowsTabs() const { return false; }
    // Where a followed link leads: a page (from 1) at Top page pixels below its top margin
    // (0 for the page's top edge).
    virtual void GoToPosition(int /*PageNo*/, int /*Top*/) {}
    // Opens a URL, a file or a mail address with the desktop's handler; false when nothing
    // could open it.
    virtual bool OpenURL(const QString &) { return false; }
    // Asks the user whether a link may go on; a view that cannot ask answers no.
    virtual bool ConfirmLink(const QString & /*Question*/) { return false; }
    // A link that leads nowhere: the view stays where it is and says why.
    virtual void ShowLinkMessage(const QString &) {}
    // The report prepares again and the view keeps its place (a drill-down group toggled).
    virtual void RefreshPreparedReport() {}
    virtual void RepaintPages() {}
    // Detail links. A view with tabs selects the tab of that name (true) when it has one.
    virtual bool SwitchToNamedTab(const QString &) { return false; }
    // A detail report, prepared: the view shows it in a tab of its own and frees it with the
    // tab; a view without tabs lets it go.
    virtual void ShowDetailReport(std::unique_ptr<TqnvReport>, const QString & /*TabName*/, const QString & /*TabCaption*/) {}
    // A page of the shown report prepared into a new set of pages, in a tab of its own.
    virtual void ShowDetailPage(TqnvComponent *, const QString & /*TabName*/, const QString & /*TabCaption*/) {}
};

// Where a URL link's value leads: written with a scheme it is that address; a path or a bare
// name is guessed as a file or a web address.
QUrl HyperlinkTarget(const QString &Value);
// A link written as a web or mail address (http, https, mailto), which opens without asking;
// anything else (a path, a file or any other scheme, a command line) may run a program.
bool IsWebLink(const QString &Value);

} // namespace tarmin::report
