#pragma once
// Test doubles for the program's message service and file choosers.
#include "common/messages.h"
#include "common/ui/dialogs.h"

#include <QList>
#include <QStringList>

namespace tarmin::test {

// Records every message and answers from a queue (Ok / Yes when the queue is empty).
// Installs itself for its lifetime.
class RecordingMessages : public MessageService {
public:
    RecordingMessages() { previous_ = setMessageService(this); }
    ~RecordingMessages() override { setMessageService(previous_); }
    MsgResult show(const Message &m) override
    {
        shown.append(m);
        if (!answers.isEmpty())
            return answers.takeFirst();
        return m.buttons == MsgButtons::YesNo || m.buttons == MsgButtons::YesNoCancel ? MsgResult::Yes : MsgResult::Ok;
    }
    QStringList texts() const
    {
        QStringList t;
        for (const Message &m : shown)
            t << m.text;
        return t;
    }
    QList<Message> shown;
    QList<MsgResult> answers;

private:
    MessageService *previous_ = nullptr;
};

// Answers file choosers with queued paths (empty = cancelled). Installs itself.
class ScriptedFiles : public FileChooser {
public:
    ScriptedFiles() { previous_ = setFileChooser(this); }
    ~ScriptedFiles() override { setFileChooser(previous_); }
    QString openFile(QWidget *, const QString &, const QString &dir, const QString &) override { return next(dir); }
    QString saveFile(QWidget *, const QString &, const QString &dir, const QString &, const QString &) override { return next(dir); }
    QString chooseFolder(QWidget *, const QString &, const QString &dir) override { return next(dir); }
    QStringList answers;
    // The folder each dialog was asked to start in, in order.
    QStringList startFolders;

private:
    QString next(const QString &dir)
    {
        startFolders << dir;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    FileChooser *previous_ = nullptr;
};

} // namespace tarmin::test
