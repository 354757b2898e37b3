#include "common/ui/dialogs.h"

#include "common/messages.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace tarmin {
namespace {

class DesktopMessages final : public MessageService {
public:
    MsgResult show(const Message &m) override
    {
        QMessageBox box(QApplication::activeWindow());
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
        box.setText(m.text);
        if (m.plain) {
            box.setWindowTitle(QApplication::applicationDisplayName());
            box.setIcon(QMessageBox::NoIcon);
        } else {
            box.setWindowTitle(m.caption);
            switch (m.icon) {
            case MsgIcon::Error: box.setIcon(QMessageBox::Critical); break;
            case MsgIcon::Warning: box.setIcon(QMessageBox::Warning); break;
            case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
            case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
            case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
            }
        }
        switch (m.buttons) {
        case MsgButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
        case MsgButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        switch (execDialog(box)) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: return MsgResult::Cancel;
        }
    }
};

class DesktopFiles final : public FileChooser {
public:
    QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    }
    QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     const QString &defaultSuffix) override
    {
        QFileDialog d(parent, caption, dir, filter);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        d.setDefaultSuffix(defaultSuffix);
        if (execDialog(d) != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().constFirst();
    }
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &dir) override
    {
        return QFileDialog::getExistingDirectory(parent, caption, dir);
    }
};

DesktopMessages g_messages;
DesktopFiles g_files;
FileChooser *g_chooser = nullptr;
DialogHook g_hook;

} // namespace

void installDesktopMessages() { setMessageService(&g_messages); }

int execDialog(QDialog &dialog) { return g_hook ? g_hook(dialog) : dialog.exec(); }

DialogHook setDialogHook(DialogHook hook)
{
    DialogHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

FileChooser &fileChooser() { return g_chooser ? *g_chooser : g_files; }

FileChooser *setFileChooser(FileChooser *chooser)
{
    FileChooser *old = g_chooser;
    g_chooser = chooser;
    return old;
}

} // namespace tarmin
