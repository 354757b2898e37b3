/*
 * Builds the wording for an argument a command cannot take; usageError writes it to err and
 * returns the command's exit status.
 */
#include "usage.h"

int usageError(QTextStream &err, const char *command, const char *help, const QString &problem)
{
    err << "tarmin-report " << command << ": " << problem << "\n";
    err << "usage: tarmin-report " << command << " " << help << "\n";
    return 2;
}

QString unusableArgument(const QStringList &args, int i, const QStringList &valueOptions, const QString &operands)
{
    const QString &a = args[i];
    // Must come before the prefix test: a final "--pdf" without its value would otherwise be
    // reported as unknown.
    if (valueOptions.contains(a) && i + 1 >= args.size())
        return QStringLiteral("%1 needs a value").arg(a);
    if (a.startsWith(QLatin1String("--")))
        return QStringLiteral("unknown option %1").arg(a);
    // One arg call fills both places, so a "%2" typed in the argument stays literal.
    return QStringLiteral("one argument too many: %1 (%2 given already)").arg(a, operands);
}

QString badValue(const QString &option, const QString &what, const QString &value)
{
    return QStringLiteral("%1 takes %2, not '%3'").arg(option, what, value);
}
