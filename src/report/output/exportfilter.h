#pragma once
// The base of every exporter, the slots for optional compressor and crypter components, and
// the transport that saves a compressed report.
#include "report/model/component.h"
#include "report/output/transport.h"

#include <QDateTime>
#include <QIODevice>
#include <QStringList>

#include <memory>

namespace tarmin::report {

namespace storage {
class TqnvPictureHashMap;
}

enum TqnvShowDialogOption { doShowExportSettings = 1, doShowSaveDialog = 2 };
using TqnvShowDialogOptions = unsigned;

// The folder part of a path (with its trailing separator, either spelling), empty for a bare
// name.
QString FileFolderOf(const QString &Path);

class TqnvCustomExportFilter;
// The export filters alive and not created unregistered, in creation order.
const std::vector<TqnvCustomExportFilter *> &ExportFilters();

class TqnvCustomExportFilter {
public:
    explicit TqnvCustomExportFilter(bool NoRegister = false);
    virtual ~TqnvCustomExportFilter();
    TqnvCustomExportFilter(const TqnvCustomExportFilter &) = delete;
    TqnvCustomExportFilter &operator=(const TqnvCustomExportFilter &) = delete;

    virtual void Finish() {}
    virtual void AfterFinish() {}
    virtual void BeforeStart();
    virtual bool Start() { return true; }
    virtual bool UsesPictureHash() const { return false; }
    virtual QString GetDescription() const { return QString(); }
    virtual void CreateDefaultIOTransport();
    virtual void ExportObject(TqnvComponent *Object) = 0;
    virtual void FinishPage(TqnvComponent *, int) {}
    virtual void StartPage(TqnvComponent *, int) {}
    virtual void BeginClip(TqnvComponent *) {}
    virtual void EndClip() {}
    virtual bool IsProcessInternal() const { return true; }

    bool DoStart();
    void DoFinish();

    bool ShowDialog() const;
    void SetShowDialog(bool Value);
    TqnvShowDialogOptions ShowDialogOptions = doShowExportSettings | doShowSaveDialog;

    QString FileName() const { return FName; }
    void SetFileName(const QString &Value);

    TqnvReport *Report() const;
    void SetReport(TqnvReport *Value);

    TqnvCustomIOTransport *IOTransport() const { return FIOTransport; }
    void SetIOTransport(TqnvCustomIOTransport *Value) { FIOTransport = Value; }
    TqnvCustomIOTransport *GetDefaultIOTransport();
    void SetDefaultIOTransport(std::unique_ptr<TqnvCustomIOTransport> Value);

    storage::TqnvPictureHashMap *PictureHashMap() const { return FqnvPictureHashMap.get(); }
    QStringList &Files() { return FFIles; }
    bool NoRegister() const { return FNoRegister; }

    bool CurPage = false;
    bool ExportNotPrintable = false;
    QString PageNumbers;
    QIODevice *Stream = nullptr;
    bool UseFileCache = true;
    QString DefaultPath;
    bool SlaveExport = false;
    bool ShowProgress = true;
    QString DefaultExt;
    QString FilterDesc;
    bool SuppressPageHeadersFooters = false;
    QString Title;
    bool OverwritePrompt = false;
    QDateTime CreationTime;
    bool DataOnly = false;
    bool OpenAfterExport = false;
    bool CalculatePictureHash = true;
    bool Terminated = false;

private:
    void Register();
    void Unregister();

    bool FNoRegister = false;
    QString FName;
    TqnvGuard<TqnvReport> FReport;
    QStringList FFIles;
    TqnvCustomIOTransport *FIOTransport = nullptr;
    std::unique_ptr<TqnvCustomIOTransport> FDefaultIOTransport;
    std::unique_ptr<storage::TqnvPictureHashMap> FqnvPictureHashMap;
};

// The transport that saves a compressed report (".qp3" prepared reports, templates otherwise).
class TqnvSaveToCompressedFilter : public TqnvIOTransportFile {
public:
    explicit TqnvSaveToCompressedFilter(bool NoRegister = false);
    std::unique_ptr<TqnvCustomIOTransport> NewInstance() const override;

    QString GetFilterString() const override;
    bool OpenFilter() override;
    QString GetDescription() const override;
    // The plain file transport refuses every list; this one keeps what it is given.
    void SetVisibility(TqnvFilterVisibility Value) override { FVisibility = Value; }

    bool IsQV3File() const { return FIsQV3File; }
    void SetIsQV3File(bool Value);

private:
    bool FIsQV3File = false;
};

class TqnvCustomCompressor;
class TqnvCustomCrypter;
// A compressor class makes an instance with no owner.
using TqnvCompressorClass = std::function<std::unique_ptr<TqnvCustomCompressor>()>;
using TqnvCrypterClass = std::function<std::unique_ptr<TqnvCustomCrypter>()>;

// The class of the newest compressor that still exists; empty when none does.
TqnvCompressorClass &CompressorClass();
TqnvCrypterClass &CrypterClass();

class TqnvCustomCompressor {
public:
    // Own is this compressor's class, pushed into CompressorClass for as long as it lives.
    TqnvCustomCompressor(TqnvCompressorClass Own, bool HasOwner = false);
    virtual ~TqnvCustomCompressor();
    TqnvCustomCompressor(const TqnvCustomCompressor &) = delete;
    TqnvCustomCompressor &operator=(const TqnvCustomCompressor &) = delete;

    // Leaves the plain data in Stream; false when Source was not compressed.
    virtual bool Decompress(QIODevice *Source) = 0;
    virtual void Compress(QIODevice *Dest) = 0;

    void CreateStream();
    QIODevice *Stream() const { return FStream.get(); }
    bool IsQV3File() const { return FIsQV3File; }
    void SetIsQV3File(bool Value);
    TqnvReport *Report() const;
    void SetReport(TqnvReport *Value);
    TqnvSaveToCompressedFilter *Filter() const { return FFilter.get(); }

private:
    void DropStream();

    bool FIsQV3File = false;
    TqnvCompressorClass FOldCompressor;
    TqnvGuard<TqnvReport> FReport;
    std::unique_ptr<QIODevice> FStream;
    QString FTempFile;
    std::unique_ptr<TqnvSaveToCompressedFilter> FFilter;
};

class TqnvCustomCrypter {
public:
    explicit TqnvCustomCrypter(TqnvCrypterClass Own);
    virtual ~TqnvCustomCrypter();
    virtual bool Decrypt(QIODevice *Source, const QByteArray &Key) = 0;
    virtual void Crypt(QIODevice *Dest, const QByteArray &Key) = 0;
    void CreateStream();
    QIODevice *Stream() const { return FStream.get(); }

private:
    std::unique_ptr<QIODevice> FStream;
};

} // namespace tarmin::report
