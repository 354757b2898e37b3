#pragma once
#include "script/vp_script.h"

namespace tarmin::script {

// The first binding module of every script: the built-in type names, the constants True,
// False, nil and Null, the indexing items "__StringHelper" and "__ArrayHelper", the
// exception variables and the value-type codes.
class TvpSysFunctions : public TvpRTTIModule {
public:
    explicit TvpSysFunctions(TvpScript *script);
    static TvpRTTIModule *Make(TvpScript *script) { return new TvpSysFunctions(script); }

    QString FCatConv = QStringLiteral("ctConv");
    QString FCatDate = QStringLiteral("ctDate");
    QString FCatFormat = QStringLiteral("ctFormat");
    QString FCatMath = QStringLiteral("ctMath");
    QString FCatOther = QStringLiteral("ctOther");
    QString FCatStr = QStringLiteral("ctString");
};

// The 68 built-in functions, in their registration order.
void vpRegisterSysFunctions(TvpScript *script, TvpSysFunctions *module);

} // namespace tarmin::script
