#pragma once
#include <QString>
#include <functional>
#include <memory>

class QDialog;
class QWidget;

namespace tarmin {

// Installs the desktop message service (QMessageBox, always on top).
void installDesktopMessages();

// Every modal dialog of the program runs through execDialog, so that a test can answer it
// instead of blocking in a modal loop. With no hook installed it is QDialog::exec().
using DialogHook = std::function<int(QDialog &)>;
int execDialog(QDialog &dialog);
DialogHook setDialogHook(DialogHook hook);

// File choosers. A test replaces them with setFileChooser; empty text means cancelled.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) = 0;
    virtual QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                             const QString &defaultSuffix) = 0;
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &dir) = 0;
};
FileChooser &fileChooser();
FileChooser *setFileChooser(FileChooser *chooser); // not owned; nullptr restores QFileDialog
// A chooser on the toolkit's file dialog with a memory of its own (the folder last used), as
// the program's own one starts.
std::unique_ptr<FileChooser> newDesktopFileChooser();

} // namespace tarmin
