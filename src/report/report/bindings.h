#pragma once
// The report's binding module: what report scripts and expressions may name of the report
// engine (constants, enumerations, classes with their members, a few functions). The
// report object's init adds it to the interpreter's modules, so every script gets it.
#include "script/vp_script.h"

namespace tarmin::report {

class TFunctions : public script::TvpRTTIModule {
public:
    explicit TFunctions(script::TvpScript *Script);
};

script::TvpRTTIModule *MakeReportFunctions(script::TvpScript *Script);

} // namespace tarmin::report
