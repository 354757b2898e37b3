#pragma once
// Protocols that fetch the content of a data link ("scheme://rest") and the registry of the
// report environment they are listed in under their scheme. The report loads links through it
// while it prepares and the prepared pages while they are read; it may be reached from any
// thread.
#include "report/base/environment.h"
#include "report/model/datalink.h"

#include <QIODevice>
#include <QString>

#include <mutex>
#include <optional>
#include <vector>

namespace tarmin::report {

// A protocol class: stateless, one instance per class, registered by address. LoadBy fetches
// the link's content into the stream (and may rewrite the link); Data is what was bound at
// registration.
class TqnvCustomDatalinkProtocol {
public:
    virtual ~TqnvCustomDatalinkProtocol() = default;
    virtual QString ClassName() const { return QStringLiteral("TqnvCustomDatalinkProtocol"); }
    // A class that does not fetch raises EAbstractError "Method LoadBy in <class name>".
    virtual bool LoadBy(QString &Link, QIODevice &Stream, Object *Data) const;
};

struct TqnvProtocolItem {
    QString FProtocolName;
    const TqnvCustomDatalinkProtocol *FProtocol = nullptr;
    Object *FData = nullptr; // not owned
};

class TqnvDataLinkProtocols {
public:
    // A null protocol is ignored; names may repeat (the first one listed is found).
    void Register(const TqnvCustomDatalinkProtocol *Protocol, const QString &ProtocolName, Object *Data = nullptr);
    // Removes the first protocol of that name, compared without regard to case.
    void Unregister(const QString &ProtocolName);
    void Clear();
    int Count() const;
    // Items are handed out as copies: another thread may unregister the listed one meanwhile.
    std::optional<TqnvProtocolItem> GetItem(int Index) const;
    // The scheme of a link is the text before its first "://" (empty without one).
    static QString SchemeOf(const QString &Link);
    std::optional<TqnvProtocolItem> GetProtocolItem(const QString &Link) const;
    const TqnvCustomDatalinkProtocol *GetProtocol(const QString &Link) const;
    // False without a protocol for the link's scheme; otherwise the protocol's answer.
    bool LoadByLink(QString &Link, QIODevice &Stream) const;
    // Fetches the link into a memory stream and loads the object from it. False without an
    // object or a protocol, or when anything on the way raises.
    bool LoadToObject(QString &Link, IqnvDataLinkObject *Object) const;

private:
    // One lock for reads and changes; recursive, because lookups nest inside lookups.
    mutable std::recursive_mutex FListCS;
    std::vector<TqnvProtocolItem> FList;
};

// The current environment's protocols.
inline TqnvDataLinkProtocols &GlobalDataLinkProtocols() { return ReportEnvironment::current().get<TqnvDataLinkProtocols>(); }

} // namespace tarmin::report
