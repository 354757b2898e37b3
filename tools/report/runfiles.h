#pragma once
// The files one run of a command reads and writes. An output that names one of the run's inputs
// would replace it (a template, the rows), and two outputs of one name would keep only the last
// written: both are refused before any work.
#include <QList>
#include <QString>

// A file the run reads or writes, with what names it on the command line ("--pdf", "the
// template").
struct RunFile {
    QString role;
    QString name;
};

// Whether two names lead to one file: the same file when it exists (through symbolic or hard
// links as well), else the same name in the same folder. A device or a FIFO is never replaced
// by a save, so it is no file here.
bool SameRunFile(const QString &A, const QString &B);

// What is wrong when an output names one of the inputs or another output, as a usage problem;
// empty when each output names a file of its own. Standard output ("-") is no file.
QString OutputsOverInputs(const QList<RunFile> &Inputs, const QList<RunFile> &Outputs);
