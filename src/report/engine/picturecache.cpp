#include "report/engine/picturecache.h"

#include "common/exception.h"
#include "report/base/md5.h"
#include "report/base/utils.h"
#include "report/engine/outline.h"

#include <QBuffer>
#include <QImageReader>

namespace tarmin::report {

namespace {

// Decoders are asked for no more than this many pixels; a stored size is not trusted.
constexpr qint64 kMaxCachedPicturePixels = 100'000'000;

QByteArray digestOf(const QByteArray &bytes)
{
    TqnvMD5 md5;
    md5.Update(bytes.constData(), bytes.size());
    md5.Finalize();
    return md5.Digest();
}

int readSize(const TqnvXMLItem *item, const char *name)
{
    bool ok = false;
    const int v = item->GetProp(QLatin1String(name)).toInt(&ok);
    return ok && v > 0 ? v : 0;
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
}

// Why a stored stream does not convert whole (the conversion stops at the first digit that is
// none and drops a last odd digit); empty when it does.
QString hexTextProblem(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!isHexDigit(text.at(i)))
            return QStringLiteral("the stream holds a character that is no hexadecimal digit at position %1; the picture "
                                  "ends before it")
                .arg(i + 1);
    if (text.size() % 2 != 0)
        return QStringLiteral("the stream has an odd number of digits (%1); the last one is dropped").arg(text.size());
    return QString();
}

} // namespace

QString BytesToHexText(const QByteArray &Bytes)
{
    QByteArray copy = Bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return StreamToHexText(buffer);
}

QByteArray HexTextToBytes(const QString &Text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    HexTextToStream(Text, buffer);
    return bytes;
}

int TqnvPictureCache::AddPicture(const QByteArray &Bytes, int Width, int Height)
{
    if (Bytes.isEmpty() || (Width <= 0 && Height <= 0))
        return 0;
    QByteArray digest;
    if (CalculateHash) {
        digest = digestOf(Bytes);
        const auto found = byDigest_.constFind(digest);
        if (found != byDigest_.constEnd())
            return found.value();
    }
    items_.push_back({Bytes, Width, Height});
    const int index = int(items_.size());
    if (CalculateHash)
        byDigest_.insert(digest, index);
    return index;
}

int TqnvPictureCache::AddImage(const QImage &Image)
{
    if (Image.isNull())
        return 0;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    Image.save(&buffer, "PNG");
    return AddPicture(bytes, Image.width(), Image.height());
}

QByteArray TqnvPictureCache::Bytes(int Index) const
{
    return Index >= 1 && Index <= Count() ? items_[size_t(Index - 1)].bytes : QByteArray();
}

QSize TqnvPictureCache::OriginalSize(int Index) const
{
    if (Index < 1 || Index > Count())
        return QSize();
    const Entry &e = items_[size_t(Index - 1)];
    return QSize(e.width, e.height);
}

QImage TqnvPictureCache::GetGraphic(int Index) const
{
    const QByteArray bytes = Bytes(Index);
    if (bytes.isEmpty())
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (!size.isValid() || qint64(size.width()) * size.height() > kMaxCachedPicturePixels)
        return QImage();
    return reader.read();
}

void TqnvPictureCache::Clear()
{
    items_.clear();
    byDigest_.clear();
}

void TqnvPictureCache::SaveToXML(TqnvXMLItem *Root) const
{
    TqnvXMLItem *store = Root->FindItem(QStringLiteral("picturecache"));
    store->Clear();
    for (const Entry &e : items_) {
        TqnvXMLItem *item = store->Add(QStringLiteral("item"));
        item->SetProp(QStringLiteral("stream"), BytesToHexText(e.bytes));
        TqnvXMLItem *size = item->Add(QStringLiteral("size"));
        size->SetProp(QStringLiteral("w"), QString::number(e.width));
        size->SetProp(QStringLiteral("h"), QString::number(e.height));
    }
}

void TqnvPictureCache::LoadFromXML(TqnvXMLItem *Root, QStringList &Errors)
{
    TqnvXMLItem *store = ExistingChild(Root, QStringLiteral("picturecache"));
    if (!store)
        return;
    Clear();
    for (int i = 0; i < store->Count(); ++i) {
        const TqnvXMLItem *item = store->Items(i);
        Entry e;
        // A damaged entry is listed and keeps its place; the pictures after it still load.
        QString problem;
        try {
            const QString text = item->GetProp(QStringLiteral("stream"));
            problem = hexTextProblem(text);
            e.bytes = HexTextToBytes(text);
            if (item->Count() > 0) {
                e.width = readSize(item->Items(0), "w");
                e.height = readSize(item->Items(0), "h");
            }
        } catch (const Exception &x) {
            problem = x.message();
        }
        if (problem.isEmpty() && e.bytes.isEmpty())
            problem = QStringLiteral("no picture data");
        if (!problem.isEmpty())
            Errors << QStringLiteral("picture %1: %2").arg(i + 1).arg(problem);
        // Every item keeps its place, so that image indexes on the pages still match.
        items_.push_back(e);
        if (CalculateHash && !e.bytes.isEmpty())
            byDigest_.insert(digestOf(e.bytes), int(items_.size()));
    }
}

} // namespace tarmin::report
