// Compiles and runs arbitrary text as a script. The first byte picks the language; the rest is
// the source (UTF-8). Every input must end in a syntax error, a run-time error or a finished
// run, never in a crash. A step budget ends endless loops, which are scripts' right, not faults.
#include "common/exception.h"
#include "fuzz_script_input.h"
#include "script/vp_grammar.h"
#include "script/vp_isysrtti.h"
#include "script/vp_script.h"

#include <cstdint>

using namespace tarmin::script;

namespace {

// Statements one input may run: enough for loops over small arrays, little enough that a
// run stays within milliseconds.
constexpr int kStepBudget = 20000;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vpRegisterBuiltinLanguages();
    if (size == 0)
        return 0;
    TvpScript script;
    // The built-in functions only: host classes can read and write files.
    script.Add(QString(), TvpSysFunctions::Make(&script));
    script.AddMethod(QStringLiteral("procedure Print(V: Variant)"),
                     TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                         caller->GetVParam(0).toString();
                         return TvpValue::null();
                     }));
    // Units come from here, never from the file system.
    script.FOnGetUnit = [](TvpScript *, const QString &name, QString &text) { fuzz::unitText(name, text); };
    int steps = 0;
    script.SetOnRunLine([&script, &steps](TvpScript *, const QString &, const QString &) {
        // Asked again on every later statement, as a host's stop button would be.
        if (++steps >= kStepBudget)
            script.Terminate();
    });
    script.FSyntaxType = fuzz::languageOf(data);
    script.SetLines(fuzz::sourceOf(data, size).split(QLatin1Char('\n')));
    try {
        if (script.Compile())
            script.Execute();
    } catch (const tarmin::Exception &) {
        // A run-time error of the script, or a language named by a `#language` line that
        // does not exist.
    }
    return 0;
}
