#pragma once
// Scripts with every binding module, kept alive after they ran so that a test can reach the
// objects they made and fire their events.
#include "common/classinfo.h"
#include "exec_support.h"
#include "script/forms/vp_iformsrtti.h"

#include <gtest/gtest.h>

namespace tarmin::script::test {

struct BoundScript {
    std::unique_ptr<TvpScript> script;
    QStringList out;
    QString error;

    // The object that a script variable holds.
    template <class T>
    T *object(const char *variable) const
    {
        TvpCustomVariable *v = script->Find(QLatin1String(variable));
        return v ? objectAs<T>(v->GetValue().toInt()) : nullptr;
    }
};

inline std::unique_ptr<BoundScript> runBound(const QString &source)
{
    vpRegisterFormsBindings();
    auto r = std::make_unique<BoundScript>();
    r->script = newScript(QStringLiteral("PascalScript"), source, r->out);
    if (!r->script->Compile()) {
        r->error = r->script->FErrorPos + QStringLiteral(": ") + r->script->FErrorMsg;
        return r;
    }
    try {
        r->script->Execute();
    } catch (const tarmin::Exception &e) {
        r->error = r->script->FErrorPos + QStringLiteral(": ") + e.message();
    }
    return r;
}

} // namespace tarmin::script::test
