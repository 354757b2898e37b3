// vpscript run --lang NAME FILE [--expect-error]: compiles and runs a script with a host
// procedure Print(V: Variant) that writes the value's text and a line end to stdout. A compile
// or run-time error is written as "line:col: message" to stderr. With --expect-error the
// command succeeds only when the script fails.
#include "common/exception.h"
#include "common/standardoutput.h"
#include "script/vp_ilparser.h"
#include "script/vp_script.h"

#include <QFileInfo>
#include <QStringList>
#include <cstdio>

using namespace tarmin::script;

extern const char vpscript_run_usage[] = "--lang NAME FILE [--expect-error]   compile and run a script";

int vpscript_run(const QStringList &args)
{
    QString lang = QStringLiteral("PascalScript");
    QString fileName;
    bool expectError = false;
    bool bad = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--lang") && i + 1 < args.size())
            lang = args[++i];
        else if (args[i] == QLatin1String("--expect-error"))
            expectError = true;
        else if (fileName.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            fileName = args[i];
        else
            bad = true;
    }
    if (fileName.isEmpty() || bad) {
        std::fprintf(stderr, "usage: vpscript run %s\n", vpscript_run_usage);
        return 2;
    }
    // The compiled script is left to the end of the process, like the application: freeing it
    // node by node took a tenth of a large script's run, and the objects a script made live in
    // the process-wide handle table whatever becomes of the script. Kept reachable, so that leak
    // checkers do not count it.
    static TvpScript *const kept = new TvpScript;
    TvpScript &script = *kept;
    script.FSyntaxType = lang;
    script.FIncludePath = QStringList{QFileInfo(fileName).absolutePath()};
    script.AddRTTI();
    script.AddMethod(QStringLiteral("procedure Print(V: Variant)"),
                     TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                         const QByteArray text = caller->GetVParam(0).toString().toUtf8();
                         std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
                         std::fputc('\n', stdout);
                         return TvpValue::null();
                     }));
    {
        // The whole text is let go before the compile, while the heap has little to tidy: freed
        // after it, its large block made the allocator sort every small block the compile had
        // freed, 2 % of a large script's run.
        QString text = vpLoadScriptText(fileName);
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        script.SetText(text);
    }
    auto fail = [&](const QString &message) {
        FlushStandardOutput();
        const QString where = script.FErrorUnit.isEmpty() ? QString() : script.FErrorUnit + QLatin1Char(':');
        std::fprintf(stderr, "%s%s: %s\n", where.toUtf8().constData(), script.FErrorPos.toUtf8().constData(),
                     message.toUtf8().constData());
        return expectError ? 0 : 1;
    };
    if (!script.Compile())
        return fail(script.FErrorMsg);
    try {
        script.Execute();
    } catch (const tarmin::Exception &e) {
        return fail(e.message());
    }
    FlushStandardOutput();
    return expectError ? 1 : 0;
}
