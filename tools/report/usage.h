#pragma once
// Usage errors of the commands: each names the argument at fault before the command's usage
// line, so that a user sees what to change without comparing the two.
#include <QString>
#include <QStringList>
#include <QTextStream>

// Writes "tarmin-report COMMAND: PROBLEM" and the command's usage line; the exit status of a
// usage error.
int usageError(QTextStream &err, const char *command, const char *help, const QString &problem);
// What is wrong with args[i], which the command's loop could not take: an option that wants a
// value given last, an option the command does not know, or an operand beyond those it takes
// (operands: what the command took already, by name).
QString unusableArgument(const QStringList &args, int i, const QStringList &valueOptions, const QString &operands);
// "OPTION takes WHAT, not 'VALUE'".
QString badValue(const QString &option, const QString &what, const QString &value);
