/*
 * Holds the shared behaviour of exporters: the list of registered filters, the choice of output
 * transport, and the working out of a file name before an export starts. It also keeps the
 * environment's slots for a compressor and a crypter class, which their base constructors fill,
 * and gives both the stream they work on. A compressor owns a transport for compressed reports and
 * passes its file kind on to it. Compressors save and restore the slot, so their lifetimes have to
 * nest.
 */
#include "report/output/exportfilter.h"

#include "report/model/options.h"
#include "report/base/resources.h"
#include "report/base/utils.h"
#include "report/model/report.h"
#include "common/exception.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace tarmin::report {

namespace {

// The list does not own its filters; an entry must be erased before its object dies.
std::vector<TqnvCustomExportFilter *> &FilterList()
{
    static std::vector<TqnvCustomExportFilter *> list;
    return list;
}

bool EndsWithSeparator(const QString &Path)
{
    return Path.endsWith(QLatin1Char('\\')) || Path.endsWith(QLatin1Char('/'));
}

QString WithExtension(const QString &Name, const QString &Ext)
{
    // Only the last suffix is replaced: "a.tar.gz" with ".pdf" gives "a.tar.pdf". Ext has to bring
    // its own dot.
    const QFileInfo info(Name);
    const QString suffix = info.suffix();
    QString base = suffix.isEmpty() ? Name : Name.left(Name.size() - suffix.size() - 1);
    return base + Ext;
}

} // namespace

QString FileFolderOf(const QString &Path)
{
    // The later separator of either kind wins, and a missing one counts as -1: "C:\out/a.pdf" has
    // them at 2 and 6, so the first 7 characters, "C:\out/", are returned.
    const qsizetype cut = std::max(Path.lastIndexOf(QLatin1Char('/')), Path.lastIndexOf(QLatin1Char('\\')));
    return cut < 0 ? QString() : Path.left(cut + 1);
}

const std::vector<TqnvCustomExportFilter *> &ExportFilters() { return FilterList(); }

// ---------------------------------------------------------------------------------------------
// TqnvCustomExportFilter

void TqnvCustomExportFilter::Register()
{
    if (!FNoRegister)
        FilterList().push_back(this);
}

TqnvReport *TqnvCustomExportFilter::Report() const { return FReport.get(); }

void TqnvCustomExportFilter::SetReport(TqnvReport *Value) { FReport = Value; }

TqnvReport *TqnvCustomCompressor::Report() const { return FReport.get(); }

void TqnvCustomCompressor::SetReport(TqnvReport *Value) { FReport = Value; }

void TqnvCustomExportFilter::Unregister()
{
    if (!FNoRegister)
        std::erase(FilterList(), this);
}

bool TqnvCustomExportFilter::ShowDialog() const
{
    const TqnvShowDialogOptions both = doShowExportSettings | doShowSaveDialog;
    // True only when both bits are set: with the save dialog alone, 2 & 3 is 2, not 3.
    return (ShowDialogOptions & both) == both;
}

void TqnvCustomExportFilter::SetShowDialog(bool Value)
{
    const TqnvShowDialogOptions both = doShowExportSettings | doShowSaveDialog;
    ShowDialogOptions = Value ? (ShowDialogOptions | both) : (ShowDialogOptions & ~both);
}

void TqnvCustomExportFilter::SetFileName(const QString &Value)
{
    FName = Value;
    // Only a transport already attached gets the name; SetIOTransport does not pass it on later.
    if (FIOTransport) {
        FIOTransport->BasePath = FileFolderOf(Value);
        FIOTransport->FileName = Value;
    }
}

void TqnvCustomExportFilter::CreateDefaultIOTransport()
{
    // The save dialog's own bit is tested here, not ShowDialog(), which needs both. A slave export
    // or a given Stream rules the dialog out, and the plain default class is tried instead. If
    // neither class is set, the member stays as it was.
    const bool dialog = (ShowDialogOptions & doShowSaveDialog) && SaveDialogIOTransportClass() && !SlaveExport && !Stream;
    if (dialog)
        FDefaultIOTransport = SaveDialogIOTransportClass()();
    else if (DefaultIOTransportClass())
        FDefaultIOTransport = DefaultIOTransportClass()();
}

TqnvCustomIOTransport *TqnvCustomExportFilter::GetDefaultIOTransport()
{
    // Made on first request and then kept, so SlaveExport, Stream and the dialog options must be
    // set before. The filter remains the owner, and the result can be null.
    if (!FDefaultIOTransport)
        CreateDefaultIOTransport();
    return FDefaultIOTransport.get();
}

void TqnvCustomExportFilter::SetDefaultIOTransport(std::unique_ptr<TqnvCustomIOTransport> Value)
{
    FDefaultIOTransport = std::move(Value);
}

void TqnvCustomExportFilter::BeforeStart()
{
    if (SlaveExport && FName.isEmpty()) {
        const QString reportFile = Report() ? Report()->FileName() : QString();
        // Backslashes are turned into "/" because QFileInfo splits only at "/" outside Windows. A
        // report "C:\rep\sales.x" with DefaultExt ".pdf" yields "sales.pdf" in the temporary
        // folder.
        if (!reportFile.isEmpty())
            FName = TempFolder() + WithExtension(QFileInfo(SlashesToBackslashes(reportFile).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName(), DefaultExt);
        else
            FName = WithExtension(MakeTempFileName(), DefaultExt);
        if (FIOTransport)
            FIOTransport->BasePath = FileFolderOf(FName);
    }
    // Only a bare name is moved into DefaultPath: "a.pdf" with "D:\out" becomes "D:\out\a.pdf",
    // while a name that has a folder is left alone.
    if (!FName.isEmpty() && FileFolderOf(FName).isEmpty() && !DefaultPath.isEmpty())
        FName = DefaultPath + (EndsWithSeparator(DefaultPath) ? QString() : QStringLiteral("\\")) + FName;
}

// ---------------------------------------------------------------------------------------------
// TqnvSaveToCompressedFilter

TqnvSaveToCompressedFilter::TqnvSaveToCompressedFilter(bool NoRegister) : TqnvIOTransportFile(NoRegister)
{
    FFilterString = GetDescription();
    FVisibility = VisibleIn(fvDesignerFileFilter) | VisibleIn(fvPreviewFileFilter);
    DefaultExt = QStringLiteral(".qp3");
}

std::unique_ptr<TqnvCustomIOTransport> TqnvSaveToCompressedFilter::NewInstance() const
{
    // Passing true keeps the new instance unregistered.
    return std::make_unique<TqnvSaveToCompressedFilter>(true);
}

QString TqnvSaveToCompressedFilter::GetFilterString() const
{
    const QString filter = GlobalResources().Get(
        CreatedFrom == fvPreview ? QStringLiteral("clComprPreparedRepFilter") : QStringLiteral("dsComprRepFilter"));
    // The default extension follows the filter: "*.qp3" after the first "|" gives ".qp3".
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    // Skips the bar and the asterisk and takes all the rest, so the text must end with a single
    // pattern. The cast is needed because this const getter also updates DefaultExt; without a bar
    // the old extension stays.
    if (bar >= 0)
        const_cast<TqnvSaveToCompressedFilter *>(this)->DefaultExt = filter.mid(bar + 2);
    return filter;
}

void TqnvSaveToCompressedFilter::SetIsQV3File(bool Value)
{
    FIsQV3File = Value;
    FFilterString = GlobalResources().Get(Value ? QStringLiteral("dsComprRepFilter") : QStringLiteral("clComprPreparedRepFilter"));
}

bool TqnvSaveToCompressedFilter::OpenFilter()
{
    // Without a compressor the file is written plain; saying it is compressed would make a
    // reader try to unpack it.
    if (Report)
        Report->ReportOptions()->Compressed = bool(CompressorClass());
    return true;
}

QString TqnvSaveToCompressedFilter::GetDescription() const { return GlobalResources().Get(QStringLiteral("dsComprRepFilter")); }

// ---------------------------------------------------------------------------------------------
// Compressor and crypter

namespace {

// The environment's installed compressor and crypter.
struct PackingClasses {
    TqnvCompressorClass compressor;
    TqnvCrypterClass crypter;
};

} // namespace

TqnvCompressorClass &CompressorClass() { return ReportEnvironment::current().get<PackingClasses>().compressor; }

TqnvCrypterClass &CrypterClass() { return ReportEnvironment::current().get<PackingClasses>().crypter; }

// The current class is saved in the initializer list, before the body overwrites the slot. A
// compressor without an owner gets an unregistered filter.
TqnvCustomCompressor::TqnvCustomCompressor(TqnvCompressorClass Own, bool HasOwner)
    : FOldCompressor(CompressorClass()), FFilter(std::make_unique<TqnvSaveToCompressedFilter>(!HasOwner))
{
    CompressorClass() = std::move(Own);
}

TqnvCustomCompressor::~TqnvCustomCompressor()
{
    FFilter.reset();
    // Puts back the class found at construction, so compressors must be destroyed in reverse
    // order: if B was made after A, B's end reinstates A.
    CompressorClass() = std::move(FOldCompressor);
    DropStream();
}

void TqnvCustomCompressor::DropStream()
{
    // The stream goes first because Windows does not delete an open file. Clearing the name
    // afterwards keeps a second call from removing anything.
    FStream.reset();
    if (!FTempFile.isEmpty())
        QFile::remove(FTempFile);
    FTempFile.clear();
}

void TqnvCustomCompressor::SetIsQV3File(bool Value)
{
    FIsQV3File = Value;
    FFilter->SetIsQV3File(Value);
}

void TqnvCustomCompressor::CreateStream()
{
    DropStream();
    // The null test on Report() must precede the options, and it also covers their use in the file
    // branch below. SetIsQV3File has to be called before this to have an effect.
    const bool memory = FIsQV3File || !Report() || !Report()->EngineOptions()->UseFileCache;
    if (memory) {
        auto buffer = std::make_unique<QBuffer>();
        buffer->open(QIODevice::ReadWrite);
        FStream = std::move(buffer);
        return;
    }
    FTempFile = TempFileInFolder(Report()->EngineOptions()->TempDir);
    auto file = std::make_unique<QFile>(FTempFile);
    // FStream is still empty if this throws, while FTempFile is already set, so the next
    // DropStream tries to remove that path.
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(FTempFile, file->errorString()),
                        QStringLiteral("EFCreateError"));
    FStream = std::move(file);
}

// Unlike a compressor, a crypter saves no predecessor, and its class stays installed after the
// instance is gone.
TqnvCustomCrypter::TqnvCustomCrypter(TqnvCrypterClass Own) { CrypterClass() = std::move(Own); }

TqnvCustomCrypter::~TqnvCustomCrypter() = default;

void TqnvCustomCrypter::CreateStream()
{
    // Always in memory, so replacing the stream leaves no file to remove.
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    FStream = std::move(buffer);
}

} // namespace tarmin::report
