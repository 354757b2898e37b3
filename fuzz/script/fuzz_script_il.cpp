// Source to intermediate form on arbitrary text. The first byte picks the language; the rest is
// the source (UTF-8). Every input must end in an IL document or a syntax error, never a crash.
#include "common/exception.h"
#include "fuzz_script_input.h"
#include "script/vp_grammar.h"
#include "script/vp_ilparser.h"

#include <cstdint>

using namespace tarmin::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vpRegisterBuiltinLanguages();
    if (size == 0)
        return 0;
    const QString source = fuzz::sourceOf(data, size);
    TvpILContext context;
    // Units come from here, never from the file system.
    context.OnGetUnit = fuzz::unitText;
    try {
        TvpILParser parser(context);
        parser.SelectLanguage(fuzz::languageOf(data));
        parser.MakeILScript(source);
    } catch (const tarmin::Exception &) {
        // An unknown language named by a `#language` line.
    }
    return 0;
}
