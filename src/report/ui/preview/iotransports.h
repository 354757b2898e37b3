#pragma once
// The transports offered to the user, in one registry, and the file-dialog transport: it puts
// the file type of every transport offered for its purpose into one open or save dialog and
// hands the work to the transport of the type the user picked.
#include "report/base/environment.h"
#include "report/output/transport.h"

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarmin::report {

class TqnvPreviewPages;

class TqnvIOTransportsCollection {
public:
    // Null is ignored; a transport already registered is not added twice.
    void Register(TqnvCustomIOTransport *Transport);
    void Unregister(TqnvCustomIOTransport *Transport);
    int Count() const { return int(FItems.size()); }
    TqnvCustomIOTransport *GetIOTransportItem(int Index) const { return FItems.at(size_t(Index)); }

private:
    std::vector<TqnvCustomIOTransport *> FItems;
};

// The current environment's transports.
inline TqnvIOTransportsCollection &GlobalIOTransports() { return ReportEnvironment::current().get<TqnvIOTransportsCollection>(); }

using TqnvIOTransportList = std::vector<std::pair<QString, TqnvCustomIOTransport *>>;
// The registered transports visible in State, in registry order, with their descriptions.
void FillIOTransportList(TqnvIOTransportList &List, TqnvFilterVisibleState State);
// Where a dialog's file types come from for a transport made for a purpose.
TqnvFilterVisibleState FileFilterStateOf(TqnvFilterVisibleState CreatedFrom);

// What the file dialog is asked and answers. Filter is "desc|pattern|desc|pattern";
// FilterIndex comes back 1-based. False when the user cancelled.
struct TqnvFileDialogRequest {
    bool Save = true;
    bool OverwritePrompt = false;
    QString Folder;
    QString FileName;
    QString Filter;
    QString DefaultExt;
    int FilterIndex = 1;
};
using TqnvFileDialogRunner = std::function<bool(TqnvFileDialogRequest &Request)>;
// "desc|pattern|desc|pattern" as the toolkit's name filters, one per file type.
QStringList FileDialogNameFilters(const QString &Filter);
// Replaces the toolkit's dialog (tests); an empty runner restores it.
void SetFileDialogRunner(TqnvFileDialogRunner Runner);
// Where the preview's file dialogs start when no folder is named: the folder of the file last
// opened or saved through them, else the user's documents folder. Open and Save As share it, so
// that a report saved is found where Open looks.
QString FileDialogStartFolder();
// Makes the folder of a file chosen in one of those dialogs the one they start in next.
void NoteFileDialogChoice(const QString &FileName);

class TqnvIOTransportFileDialog : public TqnvIOTransportFile {
public:
    explicit TqnvIOTransportFileDialog(bool NoRegister = false);
    ~TqnvIOTransportFileDialog() override;
    std::unique_ptr<TqnvCustomIOTransport> NewInstance() const override;

    bool OpenFilter() override;
    void CloseFilter() override;
    void DiscardStreams() override;
    QIODevice *GetStream(const QString &FileName = QString()) override;
    void FreeStream(QIODevice *Stream, const QString &FileName = QString()) override;
    bool DoFilterProcessStream(QIODevice *Stream, void *Data) override;
    void SetVisibility(TqnvFilterVisibility Value) override { FVisibility = Value; }
    QString GetDescription() const override;
    // The transport of the file type chosen, while open; none for the dialog's own type.
    TqnvCustomIOTransport *ChosenFilter() const { return FFilter.get(); }

private:
    std::unique_ptr<TqnvCustomIOTransport> FFilter;
};

// Makes the file-dialog transport the save dialog's class and registers one instance, so the
// dialog itself is offered as a target; Uninstall undoes both.
void InstallFileDialogTransport();
void UninstallFileDialogTransport();

// Writes prepared pages through a transport (opened for writing and closed again whatever
// happens). False when the user cancelled. The pages are written out whole or not at all.
bool SavePagesToTransport(TqnvPreviewPages &Pages, TqnvCustomIOTransport &Transport);

} // namespace tarmin::report
