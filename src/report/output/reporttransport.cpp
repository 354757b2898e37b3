/*
 * Runs a report's loading and saving through a transport, and plugs template files, compression
 * and encryption into the report runner's hooks. A load or save gives the transport its access,
 * name and report and opens it; the transport then processes the stream itself or leaves that to
 * the report, and it is closed on success and failure alike. A load asked for during a report
 * action is queued with a transport of its own. Writing encrypts first and compresses second, so
 * reading decompresses first and decrypts second.
 */
#include "report/output/reporttransport.h"

#include "common/cleanup.h"
#include "common/exception.h"
#include "common/cp1251.h"
#include "report/model/report.h"
#include "report/output/exportfilter.h"

#include <QFileInfo>

namespace tarmin::report {

namespace {

// False means the transport did not open, gave no stream, or the report did not accept what it
// read. The early returns free nothing here, because the caller's cleanup closes the transport in
// those cases too.
bool processOpened(TqnvReport &Report, TqnvCustomIOTransport &Transport, TqnvFilterAccess Access)
{
    if (!Transport.OpenFilter())
        return false;
    QIODevice *stream = Transport.GetStream(Transport.FileName);
    if (!stream)
        return false;
    // Set before the stream is processed, so the report keeps the new name even when the reading
    // or writing fails afterwards.
    Report.SetFileName(Transport.FileName);
    if (Access == faWrite)
        Report.RebaseParentReport();
    bool result = true;
    // A transport that returns true has handled the stream itself, and a load then counts as
    // successful without asking StreamLoaded.
    if (!Transport.DoFilterProcessStream(stream, &Report)) {
        if (Access == faRead) {
            Report.LoadFromStream(*stream);
            result = Report.StreamLoaded();
        } else {
            Report.SaveToStream(*stream, true, false);
        }
    }
    // For a file being written this is where it takes the target's name. A failure throws, so a
    // save returns true only after that step.
    Transport.FreeStream(stream, Transport.FileName);
    return result;
}

} // namespace

bool ProcessIOTransport(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName, TqnvFilterAccess Access)
{
    // Needed before opening, since GetStream and the creation of streams choose between reading
    // and writing by it.
    Transport.FilterAccess = Access;
    // The name stays in the transport for later calls that pass none. With no name on either side,
    // a report file "/data/a.rep" gives "a.rep", which is then looked for under the transport's
    // BasePath.
    if (!FileName.isEmpty())
        Transport.FileName = FileName;
    else if (Transport.FileName.isEmpty())
        Transport.FileName = QFileInfo(Report.FileName()).fileName();
    Transport.Report = &Report;
    // The transport is closed and let go of the report however the reading or writing ends;
    // closing writes what it still holds, which can fail, so it is not a destructor's work.
    bool done = false;
    // An exception leaves done false just as a false result does, so both ways of failing discard
    // the written files.
    return runThenCleanUp([&] { return done = processOpened(Report, Transport, Access); },
                          [&] {
                              // A file written for a failed save stays as it was.
                              if (!done)
                                  Transport.DiscardStreams();
                              // Closing finishes and renames files still open for writing, so the
                              // discarding has to come before it.
                              Transport.CloseFilter();
                              Transport.Report = nullptr;
                          });
}

bool LoadFromFilter(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName)
{
    if (Report.IsReportActionRunning()) {
        Report.CommandManager()->AddCommand(std::make_unique<TqnvLoadFromCommand>(&Report, Transport, FileName));
        return false;
    }
    return ProcessIOTransport(Report, Transport, FileName, faRead);
}

bool SaveToFilter(TqnvReport &Report, TqnvCustomIOTransport &Transport, const QString &FileName)
{
    return ProcessIOTransport(Report, Transport, FileName, faWrite);
}

TqnvLoadFromCommand::TqnvLoadFromCommand(TqnvReport *Report, const TqnvCustomIOTransport &Transport, const QString &FileName)
    : FReport(Report), FTransport(Transport.NewInstance()), FFileName(FileName)
{
    FTransport->AssignFilter(&Transport);
    FTransport->AssignSharedProperties(&Transport);
    // AssignFilter does not copy BasePath; without this line the delayed load would resolve its
    // file name against another folder.
    FTransport->BasePath = Transport.BasePath;
}

// Goes through the same check again: if a report action is still running, the load is queued once
// more with a fresh clone.
void TqnvLoadFromCommand::Run() { LoadFromFilter(*FReport, *FTransport, FFileName); }

namespace {

// A file transport on the file's own folder, named by its whole path.
bool processTemplateFile(TqnvReport &Report, const QString &FileName, TqnvFilterAccess Access)
{
    TqnvIOTransportFile transport(true);
    const QFileInfo file(FileName);
    transport.BasePath = file.absolutePath();
    // The absolute path begins with BasePath, which ResolvePath strips: "/data/a.rep" on the base
    // "/data" becomes the node "a.rep", and joining the two gives the same path back.
    return ProcessIOTransport(Report, transport, file.absoluteFilePath(), Access);
}

// Keeps the compressor and the crypter whose streams a template is read from.
struct UnpackedStreams {
    std::unique_ptr<TqnvCustomCompressor> compressor;
    std::unique_ptr<TqnvCustomCrypter> crypter;
};

// The bytes of Source a packer says are not its own are read again from where they began.
bool unpackedBy(const std::function<bool()> &Unpack, QIODevice &Source, QIODevice *Result)
{
    const qint64 start = Source.pos();
    if (!Unpack()) {
        Source.seek(start);
        return false;
    }
    Result->seek(0);
    return true;
}

// An empty Stream in the result tells that neither packer recognised the bytes, or that one of
// them failed and ErrorKey is set. A packer that declines is no error: the next step reads the
// same bytes from the same position.
TqnvUnpackedTemplate unpackTemplate(TqnvReport &Report, QIODevice &Source)
{
    TqnvUnpackedTemplate result;
    if (!CompressorClass() && !CrypterClass())
        return result;
    auto kept = std::make_shared<UnpackedStreams>();
    QIODevice *current = &Source;
    if (CompressorClass()) {
        kept->compressor = CompressorClass()();
        kept->compressor->SetReport(&Report);
        kept->compressor->SetIsQV3File(true);
        kept->compressor->CreateStream();
        TqnvCustomCompressor *compressor = kept->compressor.get();
        try {
            if (unpackedBy([&] { return compressor->Decompress(current); }, *current, compressor->Stream()))
                current = compressor->Stream();
        } catch (const Exception &) {
            result.ErrorKey = QStringLiteral("clDecompressError");
            return result;
        }
    }
    if (CrypterClass()) {
        kept->crypter = CrypterClass()();
        kept->crypter->CreateStream();
        TqnvCustomCrypter *crypter = kept->crypter.get();
        const QByteArray key = toCp1251(Report.ReportOptions()->Password);
        try {
            // Reads from the decompressed stream when there is one, which is why the compressor
            // must live as long as the crypter.
            if (unpackedBy([&] { return crypter->Decrypt(current, key); }, *current, crypter->Stream())) {
                current = crypter->Stream();
                result.Decrypted = true;
            }
        } catch (const Exception &) {
            result.ErrorKey = QStringLiteral("clDecryptError");
            return result;
        }
    }
    if (current != &Source)
        result.Stream = std::shared_ptr<QIODevice>(current, [kept](QIODevice *) {});
    return result;
}

// The report writes into the crypter's stream when it encrypts, else the compressor's; Finish
// encrypts into the compressor's stream or the target, then compresses into the target.
class TemplatePacker : public IqnvTemplatePacker {
public:
    TemplatePacker(std::unique_ptr<TqnvCustomCompressor> Compressor, std::unique_ptr<TqnvCustomCrypter> Crypter,
                   QByteArray Key, QIODevice &Target)
        : FCompressor(std::move(Compressor)), FCrypter(std::move(Crypter)), FKey(std::move(Key)), FTarget(Target)
    {
    }
    // One of the two packers is present, because packTemplate returns null when it made neither.
    QIODevice &Plain() override { return FCrypter ? *FCrypter->Stream() : *FCompressor->Stream(); }
    bool Encrypts() const override { return FCrypter != nullptr; }
    // To be called once the report has written everything to Plain(); until then the target
    // receives nothing. Each stream is rewound before it is packed, since writing left its
    // position at the end.
    void Finish() override
    {
        if (FCrypter) {
            FCrypter->Stream()->seek(0);
            FCrypter->Crypt(FCompressor ? FCompressor->Stream() : &FTarget, FKey);
        }
        if (FCompressor) {
            FCompressor->Stream()->seek(0);
            FCompressor->Compress(&FTarget);
        }
    }

private:
    std::unique_ptr<TqnvCustomCompressor> FCompressor;
    std::unique_ptr<TqnvCustomCrypter> FCrypter;
    QByteArray FKey;
    QIODevice &FTarget;
};

std::unique_ptr<IqnvTemplatePacker> packTemplate(TqnvReport &Report, QIODevice &Target)
{
    std::unique_ptr<TqnvCustomCompressor> compressor;
    std::unique_ptr<TqnvCustomCrypter> crypter;
    if (Report.ReportOptions()->Compressed && CompressorClass()) {
        compressor = CompressorClass()();
        compressor->SetReport(&Report);
        compressor->SetIsQV3File(true);
        compressor->CreateStream();
    }
    const QString password = Report.ReportOptions()->Password;
    if (!password.isEmpty() && CrypterClass()) {
        crypter = CrypterClass()();
        crypter->CreateStream();
    }
    if (!compressor && !crypter)
        return nullptr;
    // The key is the password as UTF-8 here, where reading hands the crypter 8-bit text: a
    // password of plain ASCII is the same either way.
    return std::make_unique<TemplatePacker>(std::move(compressor), std::move(crypter), password.toUtf8(), Target);
}

} // namespace

void InstallTemplateTransports(ReportRunner &Runner)
{
    Runner.LoadTemplateFile = [](TqnvReport &Report, const QString &FileName) { return processTemplateFile(Report, FileName, faRead); };
    // The result is dropped here; a write that fails reaches the caller as an exception thrown
    // while the stream or the transport is closed.
    Runner.SaveTemplateFile = [](TqnvReport &Report, const QString &FileName) { processTemplateFile(Report, FileName, faWrite); };
    Runner.UnpackTemplate = unpackTemplate;
    Runner.PackTemplate = packTemplate;
}

void UninstallTemplateTransports(ReportRunner &Runner)
{
    Runner.LoadTemplateFile = nullptr;
    Runner.SaveTemplateFile = nullptr;
    Runner.UnpackTemplate = nullptr;
    Runner.PackTemplate = nullptr;
}

} // namespace tarmin::report
