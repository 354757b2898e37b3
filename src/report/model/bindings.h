#pragma once
// The report's binding module: what report scripts and expressions may name of the report
// engine (constants, enumerations, classes with their members, a few functions). The
// report object's init adds it to the interpreter's modules, so every script gets it.
#include "common/classinfo.h"
#include "report/base/widestrings.h"
#include "script/vp_script.h"

#include <functional>
#include <map>
#include <memory>

namespace tarmin::report {

class TFunctions : public script::TvpRTTIModule {
public:
    explicit TFunctions(script::TvpScript *Script);
    ~TFunctions() override;

    // An object the program keeps for scripts (a list of children, a memo's lines): one per
    // owner handle and kind, made on first use and freed with the script.
    template <class T>
    T *Temporary(int32_t Owner, int Kind)
    {
        std::unique_ptr<Object> &slot = FTemporaries[{Owner, Kind}];
        if (!slot)
            slot = std::make_unique<T>();
        return static_cast<T *>(slot.get());
    }

private:
    std::map<std::pair<int32_t, int>, std::unique_ptr<Object>> FTemporaries;
};

// The classes of the layers above the report object (prepared pages, the engine) reach every
// report script through binders they add here at init and remove at shutdown.
using TqnvReportBinder = std::function<void(script::TvpScript *Script)>;
int AddReportBinder(TqnvReportBinder Binder);
void RemoveReportBinder(int Id);

// The script's TWideStrings: lines of its own, or, with Read set, a view of lines kept
// elsewhere (a memo's), read through Read and written back through Write.
class TqnvScriptWideStrings : public Object {
public:
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
    static const ClassInfo &staticClassInfo();
    TqnvWideStrings Load() const;
    void Store(const TqnvWideStrings &Lines);
    std::function<QStringList()> Read;
    std::function<void(const QStringList &)> Write;

private:
    TqnvWideStrings FOwn;
};

script::TvpRTTIModule *MakeReportFunctions(script::TvpScript *Script);

} // namespace tarmin::report
