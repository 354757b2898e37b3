#pragma once
// The class-library binding module: root object, persistent objects, collections, lists,
// string lists, streams, components and the script XML classes.
#include "common/classinfo.h"
#include "common/heldmemory.h"
#include "script/vp_binding.h"
#include "script/vp_script.h"

#include <QIODevice>
#include <memory>

namespace tarmin::script {

// A list of object references (held as handles, so a freed object reads back as its old
// handle and is refused where it is used). Items come and go through Insert, Delete and
// Clear, which keep the list's share of what scripts may hold (common/heldmemory.h).
class TvpList : public Object {
public:
    TVP_CLASS_INFO
    const std::vector<int32_t> &Items() const { return FItems; }
    int Count() const { return int(FItems.size()); }
    void Insert(int Index, int32_t Item);
    void Add(int32_t Item) { Insert(Count(), Item); }
    void Delete(int Index);
    void Put(int Index, int32_t Item) { FItems[size_t(Index)] = Item; }
    void Clear();

private:
    std::vector<int32_t> FItems;
    HeldBytes FHeld;
};

// A stream of bytes with 64-bit positions over a memory buffer or a file.
class TvpStream : public Object {
public:
    TVP_CLASS_INFO
    QIODevice *device() const;
    // Opens the device when it is not open yet (a memory stream opens on first use).
    QIODevice &open() const;
    std::unique_ptr<QIODevice> FDevice;
};

class TvpFileStream : public TvpStream {
public:
    TVP_CLASS_INFO
    // Mode: an access value (fmCreate, fmOpenRead, fmOpenWrite, fmOpenReadWrite) plus a
    // sharing value; raises EFOpenError / EFCreateError.
    void create(const QString &fileName, int mode);
};

// Its buffer holds its share of what scripts may hold (common/heldmemory.h): every write that
// would grow it past the limit raises "Out of memory" before it grows.
class TvpMemoryStream : public TvpStream {
public:
    TvpMemoryStream();
    TVP_CLASS_INFO
    void clear();
    const QByteArray &bytes() const;
};

namespace vp_iclassesrtti {
// The binding module (entry 2 of the module list).
class TFunctions : public TvpRTTIModule {
public:
    explicit TFunctions(TvpScript *script);
    static TvpRTTIModule *Make(TvpScript *script) { return new TFunctions(script); }
};
} // namespace vp_iclassesrtti

} // namespace tarmin::script
