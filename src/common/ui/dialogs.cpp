/*
 * Shows the program's message boxes and file dialogs on the desktop with Qt widgets. Every dialog
 * here runs through execDialog, where a hook can answer in place of the user. File dialogs are
 * reached through fileChooser, which returns the built-in chooser unless another one was set. The
 * hook and the chooser are plain globals that are replaced without any locking.
 */
#include "common/ui/dialogs.h"

#include "common/messages.h"
#include "common/paths.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QStyle>
#include <QTreeView>

namespace tarmin {
namespace {

// Builds one box per message, waits for it and translates the button pressed into a MsgResult.
class DesktopMessages final : public MessageService {
public:
    MsgResult show(const Message &m) override
    {
        // The active window may be null, in which case the box has no parent.
        QMessageBox box(QApplication::activeWindow());
        // The flag is added to those the box already has, as setWindowFlags replaces the whole
        // set.
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
        box.setText(m.text);
        // A plain message takes the program's name as title and no icon, whatever caption and icon
        // it carries. Its buttons still count.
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
        // Goes through execDialog, not box.exec(), so that a hook sees message boxes too. Any
        // result that is none of these three buttons counts as Cancel.
        switch (execDialog(box)) {
        case QMessageBox::Ok: return MsgResult::Ok;
        case QMessageBox::Yes: return MsgResult::Yes;
        case QMessageBox::No: return MsgResult::No;
        default: return MsgResult::Cancel;
        }
    }
};

// What the file list shows beside the names: kind, size and date in Russian whatever the
// desktop's language ("Папка", not "Folder"; "12.03.2024 08:15", not "3/12/24 8:15 AM").
class RussianFileColumns final : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    // Only the displayed text of the size, kind and date columns is replaced; names, icons and
    // other roles pass through unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || index.column() < kSizeColumn || index.column() > kDateColumn)
            return QIdentityProxyModel::data(index, role);
        // The file details are asked of the model underneath, so with any other source model the
        // columns stay as they are.
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (!files)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to this proxy, and the file model understands only its own.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale russian(QLocale::Russian, QLocale::Russia);
        switch (index.column()) {
        // Folders show no size. One byte and 1024 bytes both give 1, 1025 bytes give 2 and an
        // empty file 0.
        case kSizeColumn:
            // Whole kilobytes, rounded up, as file lists usually show them.
            return info.isDir() ? QString() : russian.toString((info.size() + 1023) / 1024) + QStringLiteral(" КБ");
        case kTypeColumn:
            if (info.isDir())
                return QStringLiteral("Папка");
            // Only the part after the last point counts, so "a.tar.gz" is a GZ file.
            return info.suffix().isEmpty() ? QStringLiteral("Файл") : QStringLiteral("Файл ") + info.suffix().toUpper();
        default:
            return russian.toString(info.lastModified(), QStringLiteral("dd.MM.yyyy HH:mm"));
        }
    }

    // The column order of QFileSystemModel, with the name at 0. data() tests them as one range, so
    // they must stay next to each other.
    static constexpr int kSizeColumn = 1;
    static constexpr int kTypeColumn = 2;
    static constexpr int kDateColumn = 3;
};

// Each call makes a new dialog, prepares it, sets its mode and leaves the rest to chosen(). What
// lasts between calls is the folder of the last choice, shared by opening, saving and choosing
// folders.
class DesktopFiles final : public FileChooser {
public:
    QString openFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter) override
    {
        QFileDialog d(parent, caption, startFolder(dir), filter);
        prepare(d);
        d.setAcceptMode(QFileDialog::AcceptOpen);
        d.setFileMode(QFileDialog::ExistingFile);
        return chosen(d);
    }
    QString saveFile(QWidget *parent, const QString &caption, const QString &dir, const QString &filter,
                     const QString &defaultSuffix) override
    {
        QFileDialog d(parent, caption, startFolder(dir), filter);
        prepare(d);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setFileMode(QFileDialog::AnyFile);
        // Qt adds this to a name typed without a suffix.
        d.setDefaultSuffix(defaultSuffix);
        return chosen(d);
    }
    QString chooseFolder(QWidget *parent, const QString &caption, const QString &dir) override
    {
        QFileDialog d(parent, caption, startFolder(dir));
        prepare(d);
        d.setFileMode(QFileDialog::Directory);
        d.setOption(QFileDialog::ShowDirsOnly);
        return chosen(d);
    }

private:
    // A folder the caller names is where the dialog starts; otherwise where the user last
    // chose a file, the documents folder the first time.
    QString startFolder(const QString &dir) const
    {
        if (!dir.isEmpty())
            return dir;
        if (!lastFolder_.isEmpty())
            return lastFolder_;
        const QString documents = documentsDir();
        // The documents folder may not exist, and then the home folder serves.
        return QFileInfo(documents).isDir() ? documents : QDir::homePath();
    }

    // The toolkit's own dialog, whose texts the program's Russian translation covers, large
    // enough that the file list shows its columns whole.
    static void prepare(QFileDialog &d)
    {
        // This comes first because Qt wants it set before other properties, and the proxy model
        // and the views used below belong to the toolkit's own dialog.
        d.setOption(QFileDialog::DontUseNativeDialog);
        // The dialog is the parent, so the proxy is deleted with it.
        d.setProxyModel(new RussianFileColumns(&d));
        d.setViewMode(QFileDialog::Detail);
        d.resize(kDialogSize);
        for (QTreeView *list : d.findChildren<QTreeView *>()) {
            QHeaderView *header = list->header();
            // Otherwise the last column would take the spare width that is meant for the names.
            header->setStretchLastSection(false);
            header->setSectionResizeMode(QHeaderView::ResizeToContents);
            // Must follow the call for all columns, which would overwrite this one. The name
            // column takes what the others leave.
            header->setSectionResizeMode(0, QHeaderView::Stretch);
        }
        // The places beside the list ("Компьютер", the home folder) are not cut short either.
        if (auto *places = d.findChild<QListView *>(QStringLiteral("sidebar")))
            places->setMinimumWidth(places->sizeHintForColumn(0) + 2 * places->frameWidth() +
                                    places->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, places));
    }

    // Runs the dialog and returns the first path, or an empty string if it was cancelled. A
    // cancelled dialog leaves the remembered folder as it was.
    QString chosen(QFileDialog &d)
    {
        if (execDialog(d) != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        const QString path = d.selectedFiles().constFirst();
        const QFileInfo info(path);
        // A chosen folder is remembered itself, a file by the folder it lies in; a file yet to be
        // saved counts as a file.
        lastFolder_ = info.isDir() ? info.absoluteFilePath() : info.absolutePath();
        return path;
    }

    static constexpr QSize kDialogSize{760, 480};
    // Kept in memory only and separately in each chooser object.
    QString lastFolder_;
};

DesktopMessages g_messages;
DesktopFiles g_files;
// Null means that g_files is used. The object is not owned here.
FileChooser *g_chooser = nullptr;
DialogHook g_hook;

} // namespace

// The service is a static object, so the pointer stays good while the program runs.
void installDesktopMessages() { setMessageService(&g_messages); }

// With a hook set the dialog is not run here; the hook's return value stands for the user's
// answer.
int execDialog(QDialog &dialog) { return g_hook ? g_hook(dialog) : dialog.exec(); }

// Returns the previous hook so that the caller can put it back later. An empty hook restores
// normal dialogs.
DialogHook setDialogHook(DialogHook hook)
{
    DialogHook old = std::move(g_hook);
    g_hook = std::move(hook);
    return old;
}

FileChooser &fileChooser() { return g_chooser ? *g_chooser : g_files; }

// Gives the caller a chooser of its own, with its own remembered folder, without making it the
// current one.
std::unique_ptr<FileChooser> newDesktopFileChooser() { return std::make_unique<DesktopFiles>(); }

// The caller keeps ownership and must keep the chooser alive until another is set. Null brings
// back the built-in one, and the return value is null if that was in use before.
FileChooser *setFileChooser(FileChooser *chooser)
{
    FileChooser *old = g_chooser;
    g_chooser = chooser;
    return old;
}

} // namespace tarmin
