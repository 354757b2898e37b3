// Compiles and runs arbitrary text as a script. The first byte picks the language; the rest is
// the source (UTF-8). Every input must end in a syntax error, a run-time error or a finished
// run, never in a crash. A step budget ends endless loops, which are scripts' right, not faults.
#include "common/exception.h"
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
    static const char *const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    vpRegisterBuiltinLanguages();
    if (size == 0)
        return 0;
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    TvpScript script;
    // The built-in functions only: host classes can read and write files.
    script.Add(QString(), TvpSysFunctions::Make(&script));
    script.AddMethod(QStringLiteral("procedure Print(V: Variant)"),
                     TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                         caller->GetVParam(0).toString();
                         return TvpValue::null();
                     }));
    // Units come from here, never from the file system.
    script.FOnGetUnit = [](TvpScript *, const QString &name, QString &text) {
        if (name.size() < 3)
            text = QStringLiteral("begin x := 1; end.\r\nx = 1\r\n");
    };
    int steps = 0;
    script.SetOnRunLine([&script, &steps](TvpScript *, const QString &, const QString &) {
        // Asked again on every later statement, as a host's stop button would be.
        if (++steps >= kStepBudget)
            script.Terminate();
    });
    // TARMIN_FUZZ_LANGUAGE (0 to 3) keeps every input in one language, for a run per language.
    static const int pinned = [] {
        bool ok = false;
        const int n = qEnvironmentVariableIntValue("TARMIN_FUZZ_LANGUAGE", &ok);
        return ok ? n & 3 : -1;
    }();
    script.FSyntaxType = QString::fromLatin1(languages[pinned >= 0 ? pinned : data[0] % 4]);
    script.SetLines(source.split(QLatin1Char('\n')));
    try {
        if (script.Compile())
            script.Execute();
    } catch (const tarmin::Exception &) {
        // A run-time error of the script, or a language named by a `#language` line that
        // does not exist.
    }
    return 0;
}
