// vpscript il --lang NAME FILE: prints the intermediate form of a script, or the first syntax
// error as "line:col: message" on stderr.
#include "script/vp_ilparser.h"

#include <QBuffer>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

using namespace tarmin::script;

extern const char vpscript_il_usage[] = "--lang NAME FILE   print the intermediate form";

int vpscript_il(const QStringList &args)
{
    QString lang = QStringLiteral("PascalScript");
    QString fileName;
    bool valid = true;
    for (int i = 0; i < args.size() && valid; ++i) {
        if (args[i] == QLatin1String("--lang") && i + 1 < args.size())
            lang = args[++i];
        else if (fileName.isEmpty() && !args[i].startsWith(QLatin1String("--")))
            fileName = args[i];
        else
            valid = false;
    }
    if (!valid || fileName.isEmpty()) {
        std::fprintf(stderr, "usage: vpscript il %s\n", vpscript_il_usage);
        return 2;
    }
    TvpILContext context;
    // Units are looked for beside the script.
    context.IncludePath = QStringList{QFileInfo(fileName).absolutePath()};
    TvpILParser parser(context);
    parser.SelectLanguage(lang);
    if (!parser.MakeILScript(vpLoadScriptText(fileName))) {
        const QString where = context.ErrorUnit.isEmpty() ? QString() : context.ErrorUnit + QLatin1Char(':');
        std::fprintf(stderr, "%s%s: %s\n", where.toUtf8().constData(), context.ErrorPos.toUtf8().constData(),
                     context.ErrorMsg.toUtf8().constData());
        return 1;
    }
    QByteArray text;
    QBuffer out(&text);
    out.open(QIODevice::WriteOnly);
    parser.ILScript()->SetAutoIndent(true);
    parser.ILScript()->SaveToStream(out);
    // Through the C library's standard output, whose end the tool checks.
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return 0;
}
