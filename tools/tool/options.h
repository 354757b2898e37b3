#pragma once
// Option parsing shared by the tool's commands: "--name value" pairs and positional arguments.
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextStream>

struct ToolOptions {
    QStringList positional;
    QMap<QString, QString> values; // "--name" -> value
};

// Splits `args` against the options that take a value; false (with the reason written to
// `err`) on an unknown option or a missing value.
bool parseToolOptions(const QStringList &args, const QStringList &valueOptions, ToolOptions &parsed, QTextStream &err);
