/*
 * Loads, saves and partly unloads report XML trees, and holds the file-opening and text-conversion
 * helpers around them. A load runs through readInto, which resets the root, reads the header and
 * then the elements. Subtrees left out of memory come back through readBack, which takes them from
 * the page file or from the source stream kept by a partial load; LoadItem, UnloadItem and
 * SaveToStream share that path. Both stores must therefore outlive the unloaded elements that
 * point into them, so the tree is emptied before they are dropped wherever it is cleared for good.
 */
#include "report/base/xml.h"
#include "report/base/pagefile.h"
#include "report/base/xmltext.h"

#include "common/boundedread.h"
#include "common/datetime.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include "common/savefile.h"

namespace tarmin::report {

void TqnvXMLWriter::SetTempStream(QIODevice *TempStream)
{
    if (!TempStream) {
        SetReadBack({});
        return;
    }
    // The lambda keeps the bare pointer, so TempStream must stay open until the writer has written
    // its last element. Each call makes a fresh reader and moves it to the element's own offset.
    SetReadBack([TempStream](XmlItem *item) {
        TqnvXMLReader reader(*TempStream);
        reader.SetPosition(item->Offset());
        reader.ReadRootItem(item, true);
    });
}

TqnvXMLDocument::TqnvXMLDocument() : FRoot(std::make_unique<TqnvXMLItem>()) {}

TqnvXMLDocument::~TqnvXMLDocument()
{
    // The tree goes first: nothing may read back from the stores after them.
    FRoot.reset();
    DeleteTempFile();
}

QString TqnvXMLDocument::TempFile() const
{
    // The owner's page file takes precedence over the document's own, as in pageFile().
    const TqnvPageFile *file = pageFile_ ? pageFile_ : ownPageFile_.get();
    return file ? file->FileName() : QString();
}

TqnvPageFile &TqnvXMLDocument::pageFile()
{
    if (pageFile_)
        return *pageFile_;
    if (!ownPageFile_)
        ownPageFile_ = std::make_unique<TqnvPageFile>();
    // Set on every call, so a SetTempDir made after the page file was created is still passed on.
    ownPageFile_->SetFolder(FTempDir);
    return *ownPageFile_;
}

void TqnvXMLDocument::Clear()
{
    FRoot->Clear();
    DeleteTempFile();
}

void TqnvXMLDocument::DeleteTempFile()
{
    // Only the document's own stores go; the file given to SetPageFile belongs to its owner and
    // stays set.
    ownPageFile_.reset();
    source_.reset();
}

void TqnvXMLDocument::readInto(QIODevice &Stream, bool ReadChildren)
{
    TqnvXMLReader reader(Stream);
    // A root left unloaded by an earlier load must not keep that load's name.
    FRoot->Clear();
    FRoot->SetUnloadable(false);
    FRoot->SetLoaded(true);
    FRoot->SetName(QString());
    FRoot->SetText(QString());
    FRoot->SetOffset(0);
    openAtEnd_.clear();
    notes_.clear();
    // The notes of a read that fails midway go with it.
    const struct KeepNotes {
        std::vector<XmlNote> &notes;
        const TqnvXMLReader &reader;
        // Runs on a normal return and on an exception alike; declared after the reader, it is
        // destroyed first, while the reader's notes still exist.
        ~KeepNotes() { notes = reader.Notes(); }
    } keep{notes_, reader};
    // The header comes first because it settles the encoding, which readBack needs later for
    // elements left in the source.
    reader.ReadHeader();
    encoding_ = reader.Encoding();
    FElementCount = 0;
    reader.ReadRootItem(FRoot.get(), ReadChildren);
    openAtEnd_ = reader.OpenAtEnd();
    FElementCount = reader.ItemsRead();
}

QString TruncationWarning(const QString &OpenAtEnd)
{
    if (OpenAtEnd.isEmpty())
        return QString();
    return QStringLiteral("The file is cut short inside <%1>; the elements still open there were closed").arg(OpenAtEnd);
}

// The qualifier is needed: inside the class the member of the same name hides the free function.
QString TqnvXMLDocument::TruncationWarning() const { return report::TruncationWarning(openAtEnd_); }

void TqnvXMLDocument::LoadFromStream(QIODevice &Stream)
{
    DeleteTempFile();
    readInto(Stream, true);
}

void TqnvXMLDocument::LoadFromStream(std::unique_ptr<QIODevice> Stream, bool AllowPartialLoading)
{
    DeleteTempFile();
    readInto(*Stream, !AllowPartialLoading);
    // Kept only once the read has succeeded; if readInto throws, the stream is freed with the
    // parameter and source_ stays null.
    if (AllowPartialLoading)
        source_ = std::move(Stream);
}

void TqnvXMLDocument::readBack(XmlItem *item)
{
    if (TqnvPageFile::Holds(item)) {
        pageFile().ReadBack(item);
        return;
    }
    if (!source_)
        return;
    // This reader starts in the middle of the source and sees no header, so it has to be told the
    // encoding.
    TqnvXMLReader reader(*source_);
    // The source is in the encoding its header said.
    reader.SetEncoding(encoding_);
    reader.SetPosition(item->Offset());
    reader.ReadRootItem(item, true);
}

void TqnvXMLDocument::SaveToStream(QIODevice &Stream)
{
    TqnvXMLWriter writer(Stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.SetReadBack([this](XmlItem *item) { readBack(item); });
    writer.WriteHeader();
    writer.WriteRootItem(FRoot.get());
}

void TqnvXMLDocument::LoadFromFile(const QString &FileName)
{
    auto file = std::make_unique<QFile>();
    // Opened before the document is touched: a file that cannot be opened raises here and leaves
    // the loaded tree and its stores as they were.
    OpenFileForReading(FileName, *file);
    LoadFromStream(std::move(file), true);
}

void TqnvXMLDocument::SaveToFile(const QString &FileName)
{
    SaveFileWith(FileName, [this](QIODevice &out) { SaveToStream(out); });
    // Offsets of unloaded elements refer to the previous source; loading again makes them refer to
    // the file just written. The root object stays the same, but pointers to elements below it do
    // not survive this call.
    LoadFromFile(FileName);
}

void SaveFileWith(const QString &FileName, const std::function<void(QIODevice &)> &Write)
{
    tarmin::SaveFile file(FileName);
    const auto fail = [&] { throw Exception(file.failureMessage(), QStringLiteral("EFCreateError")); };
    if (!file.open(QIODevice::WriteOnly))
        fail();
    // An exception from Write skips the commit.
    Write(file);
    if (!file.commit())
        fail();
}

void OpenFileForReading(const QString &FileName, QFile &File)
{
    const BoundedRead opened = openRegularFile(FileName, File);
    if (opened == BoundedRead::Ok)
        return;
    // A file that is missing or not allowed says so as the system does; such a name opens no
    // FIFO, so asking the system cannot wait.
    QFile named(FileName);
    // The second open is tried for CannotOpen alone, to get the system's error text; if it
    // succeeds after all, the general message is used.
    const QString why = opened == BoundedRead::CannotOpen && !named.open(QIODevice::ReadOnly) ? named.errorString() : boundedReadProblem(opened, 0);
    throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(QDir::toNativeSeparators(FileName), why), QStringLiteral("EFOpenError"));
}

void ReadFileWith(const QString &FileName, const std::function<void(QIODevice &)> &Read)
{
    // The file closes when this function returns or throws, so Read must not keep the device.
    QFile file;
    OpenFileForReading(FileName, file);
    Read(file);
}

void TqnvXMLDocument::LoadItem(XmlItem *Item)
{
    if (!Item || !Item->Unloadable() || Item->Loaded())
        return;
    // With no store to read from, the element stays marked as unloaded instead of passing for a
    // loaded, empty one.
    if (!TqnvPageFile::Holds(Item) && !source_)
        return;
    readBack(Item);
    // Marked after the read, so an exception leaves the element unloaded and a later call can try
    // again.
    Item->SetLoaded(true);
}

void TqnvXMLDocument::UnloadItem(XmlItem *Item)
{
    if (!Item || !Item->Loaded() || !Item->Unloadable())
        return;
    pageFile().Unload(Item, [this](XmlItem *item) { readBack(item); });
}

QByteArray xmltext::utf8Of(QStringView Text)
{
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    return encoder.encode(Text);
}

QString EscapeXmlText(const QString &Text) { return xmlEscape(Text, kReportXmlRules); }

QString UnescapeXmlText(const QString &Text) { return xmlUnescape(Text, kReportXmlRules); }

QString UnescapeXmlTextKeeping(const QString &Text, QString &FirstBad) { return xmlUnescapeKeeping(Text, kReportXmlRules, FirstBad); }

QString VariantToXmlText(const QVariant &Value)
{
    switch (Value.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::UChar:
    // Character types are written as their code: a char 'A' gives "65".
    case QMetaType::Char:
        return QString::number(Value.toInt());
    case QMetaType::Float:
    case QMetaType::Double:
        return floatToStr(Value.toDouble());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        // Rebuilding the value from year, month and day drops the time of day, so 13:45 does not
        // reach the text.
        const QDate d = Value.typeId() == QMetaType::QDate ? Value.toDate() : Value.toDateTime().date();
        return dateTimeToStr(encodeDateTime(d.year(), d.month(), d.day()));
    }
    case QMetaType::QString:
        return EscapeXmlText(Value.toString());
    case QMetaType::Bool:
        return Value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return QString();
    }
}

QList<QPair<QString, QString>> SplitXmlAttributes(const QString &Text)
{
    QList<QPair<QString, QString>> out;
    // The views point into Text, so they are copied for a result that outlives it. For a="1" a="2"
    // both pairs are returned in that order, and an unclosed a="1 still gives the value 1.
    ForEachXmlAttribute(Text, [&](QStringView Name, QStringView Value) { out.append({Name.toString(), Value.toString()}); });
    return out;
}

} // namespace tarmin::report
