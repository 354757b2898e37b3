// Source to intermediate form on arbitrary text. The first byte picks the language; the rest is
// the source (UTF-8). Every input must end in an IL document or a syntax error, never a crash.
#include "common/exception.h"
#include "script/vp_grammar.h"
#include "script/vp_ilparser.h"

#include <cstdint>

using namespace tarmin::script;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const char *const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    vpRegisterBuiltinLanguages();
    if (size == 0)
        return 0;
    const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    TvpILContext context;
    // Units come from here, never from the file system.
    context.OnGetUnit = [](const QString &name, QString &text) {
        if (name.size() < 3)
            text = QStringLiteral("begin x := 1; end.\r\nx = 1\r\n");
    };
    try {
        TvpILParser parser(context);
        parser.SelectLanguage(QString::fromLatin1(languages[data[0] % 4]));
        parser.MakeILScript(source);
    } catch (const tarmin::Exception &) {
        // An unknown language named by a `#language` line.
    }
    return 0;
}
