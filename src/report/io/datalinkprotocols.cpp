/*
 * Fetches data for report objects through links, choosing a registered protocol by the text before
 * "://", and puts a load button on objects that have such a link. The registry guards its list
 * with a mutex but holds plain pointers, so a protocol must outlive its registration and any load
 * in progress. In the editor, InitializeUI decides whether the button applies, DrawCustomEditor
 * paints it, and DoMouseUp tests the click and loads through the global registry.
 */
#include "report/io/datalinkprotocols.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/canvas/canvas.h"
#include "report/core/resources.h"

#include <QBuffer>

namespace tarmin::report {

namespace {

const QString kSchemeEnd = QStringLiteral("://");
constexpr int kButtonSize = 16;

bool SameName(const QString &a, const QString &b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

} // namespace

bool TqnvCustomDatalinkProtocol::LoadBy(QString &, QIODevice &, Object *) const
{
    // Reached when a protocol does not override LoadBy. LoadByLink lets this exception through to
    // its caller, while LoadToObject turns it into a plain false.
    throw Exception(QStringLiteral("Method LoadBy in %1").arg(ClassName()), QStringLiteral("EAbstractError"));
}

// ---------------------------------------------------------------------------------------------
// The registry

void TqnvDataLinkProtocols::Register(const TqnvCustomDatalinkProtocol *Protocol, const QString &ProtocolName, Object *Data)
{
    // Refusing null here lets the loading methods use the stored pointer without a check.
    if (!Protocol)
        return;
    std::lock_guard lock(FListCS);
    // Names may repeat. Lookups take the first match, so a later protocol of the same name stays
    // hidden until the earlier one is unregistered.
    FList.push_back({ProtocolName, Protocol, Data});
}

void TqnvDataLinkProtocols::Unregister(const QString &ProtocolName)
{
    std::lock_guard lock(FListCS);
    const auto at = std::find_if(FList.begin(), FList.end(),
                                 [&](const TqnvProtocolItem &i) { return SameName(i.FProtocolName, ProtocolName); });
    // Removes one entry per call, the oldest under that name in any letter case.
    if (at != FList.end())
        FList.erase(at);
}

void TqnvDataLinkProtocols::Clear()
{
    std::lock_guard lock(FListCS);
    FList.clear();
}

int TqnvDataLinkProtocols::Count() const
{
    std::lock_guard lock(FListCS);
    return int(FList.size());
}

std::optional<TqnvProtocolItem> TqnvDataLinkProtocols::GetItem(int Index) const
{
    std::lock_guard lock(FListCS);
    if (Index < 0 || size_t(Index) >= FList.size())
        return std::nullopt;
    // Returned as a copy, so the caller can use the item after the lock is gone even if the list
    // changes.
    return FList[size_t(Index)];
}

QString TqnvDataLinkProtocols::SchemeOf(const QString &Link)
{
    const qsizetype end = Link.indexOf(kSchemeEnd);
    return end < 0 ? QString() : Link.left(end);
}

std::optional<TqnvProtocolItem> TqnvDataLinkProtocols::GetProtocolItem(const QString &Link) const
{
    const QString scheme = SchemeOf(Link);
    std::lock_guard lock(FListCS);
    for (const TqnvProtocolItem &item : FList)
        if (SameName(item.FProtocolName, scheme))
            return item;
    return std::nullopt;
}

const TqnvCustomDatalinkProtocol *TqnvDataLinkProtocols::GetProtocol(const QString &Link) const
{
    const auto item = GetProtocolItem(Link);
    return item ? item->FProtocol : nullptr;
}

bool TqnvDataLinkProtocols::LoadByLink(QString &Link, QIODevice &Stream) const
{
    const auto item = GetProtocolItem(Link);
    if (!item)
        return false;
    // The lock was released when the lookup returned, so a slow load does not keep other threads
    // out of the registry. The protocol gets Link by reference and may change it.
    return item->FProtocol->LoadBy(Link, Stream, item->FData);
}

bool TqnvDataLinkProtocols::LoadToObject(QString &Link, IqnvDataLinkObject *Object) const
{
    if (!Object)
        return false;
    const auto item = GetProtocolItem(Link);
    if (!item)
        return false;
    try {
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        // The data goes to a buffer first, so the object is not touched unless the protocol
        // reports success.
        if (!item->FProtocol->LoadBy(Link, stream, item->FData))
            return false;
        // Writing leaves the position at the end of the data; without the rewind the object would
        // read nothing.
        stream.seek(0);
        return Object->LoadLinkedData(stream);
    } catch (...) {
        // A protocol may fail in any way (network, format, its own faults): the object keeps
        // its content and the caller only learns that nothing was loaded.
        return false;
    }
}

TqnvDataLinkProtocols &GlobalDataLinkProtocols()
{
    static TqnvDataLinkProtocols protocols;
    return protocols;
}

// ---------------------------------------------------------------------------------------------
// The load button

IqnvDataLinkObject *TqnvInPlaceDataLinkEditor::LinkedObject(QString *Link) const
{
    // The component may be null or of a kind without links; the cast gives null for both.
    auto *object = dynamic_cast<IqnvDataLinkObject *>(Component());
    if (!object)
        return nullptr;
    const QString link = object->LinkFor(dlmGetLink);
    if (link.isEmpty())
        return nullptr;
    // Written on success only; a null result leaves the caller's string as it was.
    if (Link)
        *Link = link;
    return object;
}

TRect TqnvInPlaceDataLinkEditor::ButtonRect(const TRect &ObjectRect)
{
    // The size is fixed whatever the object's: edges 0 and 100 give 42 to 58, and an object
    // narrower than 16 is overlapped on both sides.
    const int left = (ObjectRect.Left + ObjectRect.Right) / 2 - kButtonSize / 2;
    const int top = (ObjectRect.Top + ObjectRect.Bottom) / 2 - kButtonSize / 2;
    return {left, top, left + kButtonSize, top + kButtonSize};
}

void TqnvInPlaceDataLinkEditor::InitializeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceEditor::InitializeUI(EventParams);
    FDrawButton = LinkedObject() != nullptr;
    EventParams.Refresh = true;
}

void TqnvInPlaceDataLinkEditor::FinalizeUI(TqnvInteractiveEventsParams &EventParams)
{
    TqnvInPlaceEditor::FinalizeUI(EventParams);
    FDrawButton = false;
    FMouseDown = false;
    EventParams.Refresh = true;
}

void TqnvInPlaceDataLinkEditor::DrawCustomEditor(Canvas *aCanvas, const TRect &aRect)
{
    // Stored before the early returns, so the rectangle follows the object even when no button is
    // painted.
    FButtonRect = ButtonRect(aRect);
    if (!FDrawButton || !aCanvas)
        return;
    const QList<QImage> &images = GlobalResources().PreviewButtonImages();
    if (kDataLinkButtonImage >= images.size())
        return;
    aCanvas->stretchDraw({FButtonRect.Left, FButtonRect.Top, FButtonRect.Right, FButtonRect.Bottom},
                         images.at(kDataLinkButtonImage));
}

bool TqnvInPlaceDataLinkEditor::DoMouseUp(int X, int Y, TqnvMouseButton Button, TqnvShiftState Shift,
                                          TqnvInteractiveEventsParams &EventParams)
{
    // The base class handles the event first, and its result is returned on every path, whether or
    // not the button was hit.
    const bool result = TqnvInPlaceEditor::DoMouseUp(X, Y, Button, Shift, EventParams);
    if (!FDrawButton || !Component())
        return result;
    // Events come in pixels from the page's corner; the button sits at the object's centre.
    const double s = FScale;
    const TqnvComponent *c = Component();
    // At scale 1.5 an object at left 10 with width 20 spans pixels 15 to 45, which puts the button
    // at 22 to 38.
    const TRect object{roundToInt(c->AbsLeft() * s), roundToInt(c->AbsTop() * s),
                       roundToInt((c->AbsLeft() + c->Width()) * s), roundToInt((c->AbsTop() + c->Height()) * s)};
    const TRect button = ButtonRect(object);
    // Right and bottom edges are exclusive, so in that case X = 37 hits and X = 38 misses.
    if (X < button.Left || X >= button.Right || Y < button.Top || Y >= button.Bottom)
        return result;
    QString link;
    // Asked again because the link may have changed since InitializeUI set FDrawButton.
    IqnvDataLinkObject *linked = LinkedObject(&link);
    if (!linked)
        return result;
    GlobalDataLinkProtocols().LoadToObject(link, linked);
    EventParams.Modified = true;
    return result;
}

const TqnvInPlaceEditorClass kDataLinkEditorClass{
    QStringLiteral("TqnvInPlaceDataLinkEditor"),
    [](void *Owner) -> std::unique_ptr<TqnvInPlaceEditor> { return std::make_unique<TqnvInPlaceDataLinkEditor>(nullptr, Owner); }};

} // namespace tarmin::report
