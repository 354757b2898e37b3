#pragma once
// Templates as the commands that look at them read them (dump, draw, roundtrip, property), and
// save them again.
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <memory>

namespace tarmin::report {
class TqnvComponent;
class TqnvReport;
}

// Opens the template file the command was given for reading; false, with "cannot read NAME" on
// Err, when it cannot be opened.
bool openTemplateFile(QFile &File, QTextStream &Err);

// The template's object tree. A report is read knowing its file, so that the parent template
// it names is found beside it; a report saved over a parent template has the root element
// "inherited". Problems go to Errors, what was probably meant otherwise to Warnings; a document
// that is no template raises.
std::unique_ptr<tarmin::report::TqnvComponent> readTemplateFile(QFile &File, QStringList &Errors, QStringList &Warnings);

// The load's messages as the commands write them: "error: " and "warning: " lines.
void writeLoadMessages(QTextStream &Err, const QStringList &Errors, const QStringList &Warnings);

// Why a report did not load its template, for a command that stops there: the errors the load
// listed (a document that is no template, a refused password), or "cannot read NAME" when the
// file was not there to read.
void writeLoadFailure(QTextStream &Err, const tarmin::report::TqnvReport &Report, const QString &FileName);

// Saves a report read by readTemplateFile as the report saves itself: objects of its parent
// template only where they differ, the parent named relative to the folder it is saved in.
// False, with the reason on Err, when the file cannot be written.
bool saveReportFile(tarmin::report::TqnvReport &Report, const QString &FileName, QTextStream &Err);
