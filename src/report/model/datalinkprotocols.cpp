/*
 * Lists protocols under scheme names and uses them to fetch what a link points to. The text before
 * "://" is compared with the names in order of registration, and the first match does the loading.
 * One lock guards the list, but lookups return copies and release it before LoadBy runs, so a slow
 * fetch does not block other threads. A copy still holds plain pointers, so the protocol and its
 * data must outlive the call.
 */
#include "report/model/datalinkprotocols.h"
#include "report/base/utils.h"

#include "common/exception.h"

#include <QBuffer>

namespace tarmin::report {

namespace {

const QString kSchemeEnd = QStringLiteral("://");

} // namespace

bool TqnvCustomDatalinkProtocol::LoadBy(QString &, QIODevice &, Object *) const
{
    // LoadByLink lets this exception through to its caller, while LoadToObject turns it into
    // false.
    throw Exception(QStringLiteral("Method LoadBy in %1").arg(ClassName()), QStringLiteral("EAbstractError"));
}

// ---------------------------------------------------------------------------------------------
// The registry

void TqnvDataLinkProtocols::Register(const TqnvCustomDatalinkProtocol *Protocol, const QString &ProtocolName, Object *Data)
{
    if (!Protocol)
        return;
    std::lock_guard lock(FListCS);
    FList.push_back({ProtocolName, Protocol, Data});
}

void TqnvDataLinkProtocols::Unregister(const QString &ProtocolName)
{
    std::lock_guard lock(FListCS);
    const auto at = std::find_if(FList.begin(), FList.end(),
                                 [&](const TqnvProtocolItem &i) { return SameText(i.FProtocolName, ProtocolName); });
    // One entry goes per call, so a name registered twice needs two calls, and after the first the
    // later entry is the one found.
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
    // Checked under the same lock as the read. An index taken from an earlier Count may be out of
    // range by now and then gives nullopt.
    if (Index < 0 || size_t(Index) >= FList.size())
        return std::nullopt;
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
        if (SameText(item.FProtocolName, scheme))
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
        // The protocol writes to a buffer first, so LoadLinkedData is not called at all when the
        // fetch fails. Link is passed by reference, and a rewrite made by LoadBy remains even
        // then.
        QBuffer stream;
        stream.open(QIODevice::ReadWrite);
        if (!item->FProtocol->LoadBy(Link, stream, item->FData))
            return false;
        // Writing leaves the position at the end of the data; without going back the object would
        // read nothing.
        stream.seek(0);
        return Object->LoadLinkedData(stream);
    } catch (...) {
        // A protocol may fail in any way (network, format, its own faults): the object keeps
        // its content and the caller only learns that nothing was loaded.
        return false;
    }
}

} // namespace tarmin::report
