#pragma once
// The class-library binding module: root object, persistent objects, collections, lists,
// string lists, streams, components and the script XML classes.
#include "common/classinfo.h"
#include "script/vp_binding.h"
#include "script/vp_script.h"

#include <QIODevice>
#include <memory>

namespace tarmin::script {

// A list of object references (held as handles, so a freed object reads back as its old
// handle and is refused where it is used).
class TvpList : public Object {
public:
    TVP_CLASS_INFO
    std::vector<int32_t> FItems;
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

class TvpMemoryStream : public TvpStream {
public:
    TvpMemoryStream();
    TVP_CLASS_INFO
    void clear();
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
