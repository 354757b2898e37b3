/*
 * Sorts arguments in one pass into positional ones and option values, stopping at the first error.
 */
#include "options.h"

bool parseToolOptions(const QStringList &args, const QStringList &valueOptions, ToolOptions &parsed, QTextStream &err)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            parsed.positional << a;
            continue;
        }
        if (!valueOptions.contains(a)) {
            err << "unknown option " << a << "\n";
            return false;
        }
        if (i + 1 >= args.size()) {
            err << "option " << a << " needs a value\n";
            return false;
        }
        // Takes the next argument whatever it looks like, even "--x"; a repeated option keeps its
        // last value.
        parsed.values.insert(a, args[++i]);
    }
    return true;
}
