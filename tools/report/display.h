#pragma once
#include "common/messages.h"

#include <QList>
#include <QStringList>
#include <QTextStream>

// The tool does its file work without a display (Qt's offscreen platform, chosen at start when
// the environment names no display); the commands that open windows ask first.
void chooseOffscreenWithoutDisplay();
// False, with a message on err, when the tool runs without a display.
bool displayAvailableFor(const char *what, QTextStream &err);
// Whether windows could be shown and answered, judged before the application exists: a
// display, and a platform other than the offscreen ones.
bool windowsCanShow(int argc, char **argv);
// Whether this command's windows can be shown and answered now: its application has widgets,
// on a display, not the offscreen platform.
bool displayAvailable();

// Answers a test gives beforehand to the message boxes of a preparation without a display, in
// the environment variable TARMIN_TEST_ANSWERS ("No,Ok"). The preparation then has the
// application with widgets, on the offscreen platform, so that its scripts can make forms.
bool testAnswersGiven();
// The answers; false, with a message on err, when the variable holds a word that is none.
bool readTestAnswers(QList<tarmin::MsgResult> &answers, QTextStream &err);
// Writes as errors the refusals of questions asked where no one could answer that are not among
// the errors already written (a script may have caught one: the run still asked), adding them.
void writeRefusals(const QStringList &refusals, QStringList &written, QTextStream &err);
