/*
 * Offers the output targets of the preview and saves prepared pages through the one chosen. The
 * registry and the dialogs' last folder live in the current report environment, and the registry
 * holds plain pointers it does not own. The file dialog transport gathers the visible transports
 * into one list of file types, runs the dialog and hands the later stream calls to a clone of the
 * chosen transport. A save goes through OpenFilter, GetStream, DoFilterProcessStream, FreeStream
 * and CloseFilter in that order, with DiscardStreams before the close when it did not finish.
 */
#include "report/ui/preview/iotransports.h"

#include "common/cleanup.h"
#include "common/paths.h"
#include "report/base/environment.h"
#include "report/base/resources.h"
#include "report/engine/previewpages.h"
#include "report/model/report.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace tarmin::report {

namespace {

// The environment's file dialog (tests answer it themselves).
struct FileDialogRunnerPart {
    TqnvFileDialogRunner runner;
};

TqnvFileDialogRunner &dialogRunner() { return ReportEnvironment::current().get<FileDialogRunnerPart>().runner; }

// The folder the file dialogs chose last.
struct FileDialogFolderPart {
    QString folder;
};

} // namespace

// Takes the parts in pairs and adds the pattern in brackets unless the description already has an
// opening one: "Text|*.txt|Pages (*.qp3)|*.qp3" gives "Text (*.txt)" and "Pages (*.qp3)". A last
// part without a partner is dropped, so an empty filter gives an empty list.
QStringList FileDialogNameFilters(const QString &Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2)
        out << (parts[i].contains(QLatin1Char('(')) ? parts[i] : parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')'));
    return out;
}

namespace {

bool runToolkitDialog(TqnvFileDialogRequest &Request)
{
    QFileDialog dialog(nullptr, QString(), Request.Folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(Request.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(Request.Save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !Request.OverwritePrompt);
    const QStringList filters = FileDialogNameFilters(Request.Filter);
    dialog.setNameFilters(filters);
    QString ext = Request.DefaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    dialog.setDefaultSuffix(ext);
    dialog.selectFile(Request.FileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    Request.FileName = dialog.selectedFiles().first();
    // Counts from 1 in the order of the filters; a filter that is not found gives -1 + 1 = 0.
    Request.FilterIndex = int(filters.indexOf(dialog.selectedNameFilter())) + 1;
    return true;
}

bool runDialog(TqnvFileDialogRequest &Request)
{
    if (Request.Folder.isEmpty())
        Request.Folder = FileDialogStartFolder();
    // Only a chosen file moves the remembered folder; a cancelled dialog leaves it as it was.
    const bool chosen = dialogRunner() ? dialogRunner()(Request) : runToolkitDialog(Request);
    if (chosen)
        NoteFileDialogChoice(Request.FileName);
    return chosen;
}

// The environment's own file dialog transport, offered by Save.
struct FileDialogTransportPart {
    std::unique_ptr<TqnvIOTransportFileDialog> instance;
};

std::unique_ptr<TqnvIOTransportFileDialog> &installedInstance()
{
    return ReportEnvironment::current().get<FileDialogTransportPart>().instance;
}

} // namespace

void SetFileDialogRunner(TqnvFileDialogRunner Runner) { dialogRunner() = std::move(Runner); }

QString FileDialogStartFolder()
{
    const QString &last = ReportEnvironment::current().get<FileDialogFolderPart>().folder;
    if (!last.isEmpty())
        return last;
    const QString documents = documentsDir();
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void NoteFileDialogChoice(const QString &FileName)
{
    if (!FileName.isEmpty())
        ReportEnvironment::current().get<FileDialogFolderPart>().folder = QFileInfo(FileName).absolutePath();
}

void TqnvIOTransportsCollection::Register(TqnvCustomIOTransport *Transport)
{
    // The list keeps the order of registration, in which FillIOTransportList offers the
    // transports. It does not own them, so a registered one must unregister before it goes.
    if (!Transport || std::find(FItems.begin(), FItems.end(), Transport) != FItems.end())
        return;
    FItems.push_back(Transport);
}

void TqnvIOTransportsCollection::Unregister(TqnvCustomIOTransport *Transport)
{
    FItems.erase(std::remove(FItems.begin(), FItems.end(), Transport), FItems.end());
}

void FillIOTransportList(TqnvIOTransportList &List, TqnvFilterVisibleState State)
{
    List.clear();
    if (State > fvOther)
        return;
    // The list is searched by pointer, so a transport found both in the registry and among
    // IOTransports() is offered once, at its registry place.
    const auto offer = [&List, State](TqnvCustomIOTransport *t) {
        const bool listed = std::any_of(List.begin(), List.end(), [t](const auto &entry) { return entry.second == t; });
        if (!listed && (t->GetVisibility() & VisibleIn(State)))
            List.emplace_back(t->GetDescription(), t);
    };
    const TqnvIOTransportsCollection &all = GlobalIOTransports();
    for (int i = 0; i < all.Count(); ++i)
        offer(all.GetIOTransportItem(i));
    // A transport made to be offered (not created unregistered) is offered from its creation.
    for (TqnvCustomIOTransport *t : IOTransports())
        offer(t);
}

TqnvFilterVisibleState FileFilterStateOf(TqnvFilterVisibleState CreatedFrom)
{
    switch (CreatedFrom) {
    case fvDesigner: return fvDesignerFileFilter;
    case fvPreview: return fvPreviewFileFilter;
    case fvExport: return fvExportFileFilter;
    default: return fvOther;
    }
}

TqnvIOTransportFileDialog::TqnvIOTransportFileDialog(bool NoRegister) : TqnvIOTransportFile(NoRegister)
{
    FVisibility = VisibleIn(fvDesigner) | VisibleIn(fvPreview) | VisibleIn(fvExport);
}

TqnvIOTransportFileDialog::~TqnvIOTransportFileDialog()
{
    // Runs for unregistered instances too; removing a pointer the registry does not hold changes
    // nothing.
    GlobalIOTransports().Unregister(this);
}

std::unique_ptr<TqnvCustomIOTransport> TqnvIOTransportFileDialog::NewInstance() const
{
    return std::make_unique<TqnvIOTransportFileDialog>(true);
}

QString TqnvIOTransportFileDialog::GetDescription() const { return GlobalResources().ResourceById(163); }

bool TqnvIOTransportFileDialog::OpenFilter()
{
    TqnvFileDialogRequest request;
    request.Save = FilterAccess == faWrite;
    request.OverwritePrompt = OverwritePrompt;
    request.DefaultExt = DefaultExt;
    QString name = FileName;
    // Without a name of its own the transport borrows the report's: "jobs/sales.rep" becomes
    // "sales.rep" and, with ".qp3" as DefaultExt, "sales.qp3". The separators are unified first,
    // so either kind is cut off.
    if (name.isEmpty() && Report) {
        QString reportName = Report->FileName();
        reportName.replace(QLatin1Char('/'), QLatin1Char('\\'));
        name = reportName.mid(reportName.lastIndexOf(QLatin1Char('\\')) + 1);
        if (!name.isEmpty())
            name = QFileInfo(name).completeBaseName() + DefaultExt;
    }
    // Outside the transport tree names use the system's separators.
    QString native = name;
    native.replace(QLatin1Char('\\'), QLatin1Char('/'));
    request.FileName = QFileInfo(native).completeBaseName();
    const QString folder = QFileInfo(native).path();
    // A bare name has "." as its path, which counts as no folder, so DefaultPath is used; when
    // that is empty too, runDialog takes the remembered start folder.
    request.Folder = !name.isEmpty() && folder != QLatin1String(".") ? folder : DefaultPath;

    TqnvIOTransportList listed;
    FillIOTransportList(listed, FileFilterStateOf(CreatedFrom));
    // The clones stand in the order of their file types in the filter, after the dialog's own
    // type. The index arithmetic below relies on that, and on one description and pattern pair for
    // each of them.
    std::vector<std::unique_ptr<TqnvCustomIOTransport>> clones;
    QString filter = GetFilterString();
    for (const auto &entry : listed) {
        clones.push_back(entry.second->CreateFilterClone(CreatedFrom));
        if (!filter.isEmpty())
            filter += QLatin1Char('|');
        filter += clones.back()->GetFilterString();
    }
    request.Filter = filter;
    if (!runDialog(request))
        return false;
    // The tree takes the name, the base path the folder.
    FileName = QFileInfo(request.FileName).fileName();
    BasePath = QFileInfo(request.FileName).path();
    // Index 1 is the dialog's own type and index 2 the first clone, so 3 gives clones[1]. A result
    // below 0 or past the end leaves the work to the file transport itself.
    const int chosen = request.FilterIndex - 2;
    if (chosen < 0 || chosen >= int(clones.size()))
        return true;
    // The other clones go with the vector; the chosen one does the work from here.
    FFilter = std::move(clones[size_t(chosen)]);
    FFilter->FilterAccess = FilterAccess;
    FFilter->Report = Report;
    // The extension follows the chosen type: "sales.qp3" with a clone whose DefaultExt is ".txt"
    // becomes "sales.txt". Both objects get the same name, because writePagesTo asks for the
    // stream by the name held here.
    FileName = QFileInfo(FileName).completeBaseName() + FFilter->DefaultExt;
    FFilter->BasePath = BasePath;
    FFilter->FileName = FileName;
    return FFilter->OpenFilter();
}

void TqnvIOTransportFileDialog::CloseFilter()
{
    TqnvIOTransportFile::CloseFilter();
    // The chosen transport is closed before it is freed; afterwards stream calls go to the file
    // transport again.
    if (FFilter) {
        FFilter->CloseFilter();
        FFilter.reset();
    }
}

void TqnvIOTransportFileDialog::DiscardStreams()
{
    TqnvIOTransportFile::DiscardStreams();
    if (FFilter)
        FFilter->DiscardStreams();
}

QIODevice *TqnvIOTransportFileDialog::GetStream(const QString &Name)
{
    return FFilter ? FFilter->GetStream(Name) : TqnvIOTransportFile::GetStream(Name);
}

void TqnvIOTransportFileDialog::FreeStream(QIODevice *Stream, const QString &Name)
{
    if (FFilter)
        FFilter->FreeStream(Stream, Name);
    else
        TqnvIOTransportFile::FreeStream(Stream, Name);
}

bool TqnvIOTransportFileDialog::DoFilterProcessStream(QIODevice *Stream, void *Data)
{
    return FFilter ? FFilter->DoFilterProcessStream(Stream, Data) : TqnvIOTransportFile::DoFilterProcessStream(Stream, Data);
}

void InstallFileDialogTransport()
{
    // A class that is already set is kept. The instance is created unregistered and put into the
    // registry by hand, so a second call adds nothing.
    if (!SaveDialogIOTransportClass())
        SaveDialogIOTransportClass() = [] { return std::make_unique<TqnvIOTransportFileDialog>(true); };
    if (!installedInstance()) {
        installedInstance() = std::make_unique<TqnvIOTransportFileDialog>(true);
        GlobalIOTransports().Register(installedInstance().get());
    }
}

void UninstallFileDialogTransport()
{
    // Freeing the instance also takes it out of the registry, through its destructor.
    installedInstance().reset();
    SaveDialogIOTransportClass() = nullptr;
}

namespace {

bool writePagesTo(TqnvPreviewPages &Pages, TqnvCustomIOTransport &Transport)
{
    if (!Transport.OpenFilter())
        return false;
    // The document is made in memory first: a failure while writing it leaves an existing
    // file as it was.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        Pages.SaveToStream(buffer);
    }
    // The name is read only after OpenFilter, since the dialog transport settles it there.
    QIODevice *stream = Transport.GetStream(Transport.FileName);
    if (!stream)
        return false;
    // True means that the transport has dealt with the stream itself; only on false are the
    // prepared bytes written.
    if (!Transport.DoFilterProcessStream(stream, &Pages))
        stream->write(bytes);
    Transport.FreeStream(stream, Transport.FileName);
    return true;
}

} // namespace

bool SavePagesToTransport(TqnvPreviewPages &Pages, TqnvCustomIOTransport &Transport)
{
    Transport.FilterAccess = faWrite;
    // Closing writes what the transport still holds, which can fail: not in a destructor.
    bool saved = false;
    // The flag stays false when the user cancels, when there is no stream and when the work
    // throws. DiscardStreams then has to come before CloseFilter, so that the close finds nothing
    // half-made to write.
    return runThenCleanUp([&] { return saved = writePagesTo(Pages, Transport); },
                          [&] {
                              if (!saved)
                                  Transport.DiscardStreams();
                              Transport.CloseFilter();
                          });
}

} // namespace tarmin::report
