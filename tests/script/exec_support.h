#pragma once
// Runs scripts with a host procedure Print(V: Variant) that collects the value's text.
#include "common/exception.h"
#include "common/formatsettings.h"
#include "script/vp_grammar.h"
#include "script/vp_script.h"

#include <QStringList>
#include <memory>

namespace tarmin::script::test {

struct ScriptRun {
    bool compiled = false;
    QString error;      // "line:col: message" of a compile or run-time error
    QString errorClass; // class name of a run-time error
    QStringList out;
};

inline void addPrint(TvpScript &script, QStringList &out)
{
    script.AddMethod(QStringLiteral("procedure Print(V: Variant)"),
                     TvpCallMethodNewEvent([&out](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                         out << caller->GetVParam(0).toString();
                         return TvpValue::null();
                     }));
}

inline std::unique_ptr<TvpScript> newScript(const QString &lang, const QString &source, QStringList &out)
{
    vpRegisterBuiltinLanguages();
    formatSettings().decimalSeparator = QLatin1Char(',');
    auto script = std::make_unique<TvpScript>();
    script->AddRTTI();
    addPrint(*script, out);
    script->FSyntaxType = lang;
    script->SetLines(source.split(QLatin1Char('\n')));
    return script;
}

// The run of a script that compiled (r.compiled), or its compile error, into r.
inline void executeScript(TvpScript &script, ScriptRun &r)
{
    if (!r.compiled) {
        r.error = script.FErrorPos + QStringLiteral(": ") + script.FErrorMsg;
        return;
    }
    try {
        script.Execute();
    } catch (const tarmin::Exception &e) {
        r.error = script.FErrorPos + QStringLiteral(": ") + e.message();
        r.errorClass = e.className();
    }
}

inline ScriptRun runScript(const QString &lang, const QString &source)
{
    ScriptRun r;
    auto script = newScript(lang, source, r.out);
    r.compiled = script->Compile();
    executeScript(*script, r);
    return r;
}

} // namespace tarmin::script::test
