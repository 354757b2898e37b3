#include "script/vp_xml.h"

#include "common/cp1251.h"
#include "common/exception.h"

#include <QFile>
#include <QSaveFile>

namespace tarmin::script {

namespace {

const QString kInvalidFormat = QStringLiteral("Invalid file format");
constexpr int kBufferSize = 4096;
// Nesting past this is treated as a broken document rather than recursed into.
constexpr int kMaxDepth = 2000;

} // namespace

// ---------------------------------------------------------------------------------------------
// TvpXMLItem

TvpXMLItem::~TvpXMLItem()
{
    Clear();
    detach();
}

void TvpXMLItem::detach()
{
    if (!FParent)
        return;
    if (FParent->FItems) {
        auto &list = *FParent->FItems;
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end())
            list.erase(it);
    }
    FParent = nullptr;
}

TvpXMLItem *TvpXMLItem::Add()
{
    auto *item = new TvpXMLItem;
    AddItem(item);
    return item;
}

void TvpXMLItem::AddItem(TvpXMLItem *Item)
{
    if (!Item)
        return;
    // An element cannot become its own descendant: that would free it twice.
    for (TvpXMLItem *p = this; p; p = p->FParent)
        if (p == Item)
            throw Exception(QStringLiteral("An element cannot be added to its own subtree"));
    Item->detach();
    if (!FItems)
        FItems = std::make_unique<std::vector<TvpXMLItem *>>();
    FItems->push_back(Item);
    Item->FParent = this;
}

void TvpXMLItem::InsertItem(int Index, TvpXMLItem *Item)
{
    AddItem(Item);
    if (!Item)
        return;
    auto &list = *FItems;
    const int last = int(list.size()) - 1;
    if (Index < 0 || Index > last)
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index), QStringLiteral("EListError"));
    list.erase(list.end() - 1);
    list.insert(list.begin() + Index, Item);
}

void TvpXMLItem::Clear()
{
    if (!FItems)
        return;
    // Children detach themselves from the list as they are freed.
    std::unique_ptr<std::vector<TvpXMLItem *>> items = std::move(FItems);
    for (TvpXMLItem *child : *items) {
        child->FParent = nullptr;
        delete child;
    }
}

int TvpXMLItem::Find(const QString &Name) const
{
    if (!FItems)
        return -1;
    for (size_t i = 0; i < FItems->size(); ++i)
        if (QString::compare((*FItems)[i]->FName, Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

TvpXMLItem *TvpXMLItem::FindItem(const QString &Name)
{
    const int i = Find(Name);
    if (i >= 0)
        return (*FItems)[size_t(i)];
    TvpXMLItem *item = Add();
    item->FName = Name;
    return item;
}

int TvpXMLItem::IndexOf(const TvpXMLItem *Item) const
{
    if (!FItems)
        return -1;
    auto it = std::find(FItems->begin(), FItems->end(), Item);
    return it == FItems->end() ? -1 : int(it - FItems->begin());
}

TvpXMLItem *TvpXMLItem::Root()
{
    TvpXMLItem *p = this;
    while (p->FParent)
        p = p->FParent;
    return p;
}

TvpXMLItem *TvpXMLItem::GetItems(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(Index), QStringLiteral("EListError"));
    return (*FItems)[size_t(Index)];
}

void TvpXMLItem::Assign(const TvpXMLItem *Item)
{
    Clear();
    if (!Item || Item == this)
        return;
    FName = Item->FName;
    FText = Item->FText;
    FData = Item->FData;
    // Iterative copy: trees read from outside may be deep.
    std::vector<std::pair<const TvpXMLItem *, TvpXMLItem *>> work{{Item, this}};
    while (!work.empty()) {
        auto [from, to] = work.back();
        work.pop_back();
        for (int i = 0; i < from->Count(); ++i) {
            const TvpXMLItem *src = (*from->FItems)[size_t(i)];
            TvpXMLItem *dst = to->Add();
            dst->FName = src->FName;
            dst->FText = src->FText;
            dst->FData = src->FData;
            work.emplace_back(src, dst);
        }
    }
}

void TvpXMLItem::SetParent(TvpXMLItem *Parent)
{
    detach();
    FParent = Parent;
}

qsizetype TvpXMLItem::findProp(const QString &Name) const
{
    // Searched case-insensitively in " " + Text, so the match index is where the name begins
    // in Text itself.
    const QString key = QLatin1Char(' ') + Name + QLatin1String("=\"");
    const QString text = QLatin1Char(' ') + FText;
    return text.indexOf(key, 0, Qt::CaseInsensitive);
}

QString TvpXMLItem::GetProp(const QString &Name) const
{
    const qsizetype at = findProp(Name);
    if (at < 0)
        return QString();
    const qsizetype from = at + Name.size() + 2;
    const qsizetype to = FText.indexOf(QLatin1Char('"'), from);
    return DecodeXMLText(to < 0 ? FText.mid(from) : FText.mid(from, to - from));
}

void TvpXMLItem::SetProp(const QString &Name, const QString &Value)
{
    qsizetype at = findProp(Name);
    if (at >= 0) {
        const qsizetype close = FText.indexOf(QLatin1Char('"'), at + Name.size() + 2);
        FText.remove(at, close < 0 ? FText.size() - at : close + 1 - at);
    } else {
        at = FText.size();
    }
    QString attr = Name + QLatin1String("=\"") + EncodeXMLText(Value) + QLatin1Char('"');
    if (at > 0 && FText.at(at - 1) != QLatin1Char(' '))
        attr.prepend(QLatin1Char(' '));
    FText.insert(at, attr);
}

bool TvpXMLItem::PropExists(const QString &Name) const { return findProp(Name) >= 0; }

// ---------------------------------------------------------------------------------------------
// Text escapes

QString EncodeXMLText(const QString &Text)
{
    const auto special = [](QChar c) {
        const char16_t u = c.unicode();
        return u == 10 || u == 13 || u == 34 || u == 38 || u == 60 || u == 62;
    };
    if (std::none_of(Text.begin(), Text.end(), special))
        return Text;
    QString out;
    out.reserve(Text.size() + 16);
    const qsizetype n = Text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = Text.at(i);
        switch (c.unicode()) {
        case 10:
        case 13:
        case 34:
        case 60:
        case 62:
            out += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
            break;
        case 38:
            if (QStringView(Text).sliced(i + 1).startsWith(QLatin1String("quot;"))) {
                out += QLatin1String("&#34;");
                i += 5;
            } else {
                out += c;
            }
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString DecodeXMLText(const QString &Text)
{
    if (!Text.contains(QLatin1Char('&')))
        return Text;
    QString out;
    out.reserve(Text.size());
    const qsizetype n = Text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = Text.at(i);
        // Only characters before the last one can start a reference.
        if (c == QLatin1Char('&') && i < n - 1) {
            if (Text.at(i + 1) == QLatin1Char('#') && i + 3 < n) {
                const qsizetype semi = Text.indexOf(QLatin1Char(';'), i + 3);
                if (semi >= 0) {
                    const QString digits = Text.mid(i + 2, semi - i - 2);
                    bool ok = false;
                    const int code = digits.toInt(&ok, 10);
                    if (!ok)
                        throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(digits),
                                        QStringLiteral("EConvertError"));
                    if (code < 0 || code > 0xFFFF)
                        throw Exception(QStringLiteral("'%1' is not a valid character code").arg(digits),
                                        QStringLiteral("EConvertError"));
                    out += QChar(char16_t(code));
                    i = semi + 1;
                    continue;
                }
                // No closing semicolon anywhere: not a reference, kept as it stands.
            } else if (QStringView(Text).sliced(i + 1).startsWith(QLatin1String("quot;"))) {
                out += QLatin1Char('"');
                i += 6;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

// ---------------------------------------------------------------------------------------------
// TvpXMLReader

TvpXMLReader::TvpXMLReader(QIODevice &Stream) : FBuffer(kBufferSize, '\0'), FStream(Stream)
{
    FPosition = Stream.pos();
    FSize = Stream.size();
}

TvpXMLReader::~TvpXMLReader()
{
    if (!FStream.isSequential())
        FStream.seek(FPosition);
}

void TvpXMLReader::SetPosition(qint64 Value)
{
    FPosition = Value;
    FBufPos = FBufEnd = 0;
    if (!FStream.isSequential())
        FStream.seek(Value);
}

void TvpXMLReader::RaiseException() { throw Exception(kInvalidFormat); }

bool TvpXMLReader::readByte(char &c)
{
    if (FBufPos >= FBufEnd) {
        if (FPosition >= FSize)
            return false;
        const qint64 want = std::min<qint64>(kBufferSize, FSize - FPosition);
        const qint64 got = FStream.read(FBuffer.data(), want);
        if (got <= 0)
            return false;
        FBufPos = 0;
        FBufEnd = int(got);
    }
    c = FBuffer[FBufPos++];
    ++FPosition;
    return true;
}

void TvpXMLReader::readTag(QString &Name, QString &Text)
{
    enum { Outside, InTag, InComment } state = Outside;
    QByteArray &tag = FTag;
    tag.resize(0);
    int dashes = 0;
    char c = 0;
    for (;;) {
        if (!readByte(c)) {
            if (state != Outside)
                RaiseException();
            Name.clear();
            Text.clear();
            return;
        }
        if (state == Outside) {
            if (c == '<')
                state = InTag;
        } else if (state == InTag) {
            if (c == '>')
                break;
            if (c == '<')
                RaiseException();
            tag += c;
            if (tag.size() == 3 && tag == "!--") {
                tag.resize(0);
                dashes = 0;
                state = InComment;
            }
        } else {
            if (c == '-' && dashes < 2) {
                ++dashes;
            } else if (c == '>' && dashes == 2) {
                state = Outside;
            } else {
                dashes = 0;
            }
        }
    }
    if (tag.endsWith(' '))
        tag.chop(1);
    const qsizetype space = tag.indexOf(' ');
    if (space < 0) {
        Name = fromCp1251(tag);
        Text.clear();
    } else {
        Name = fromCp1251(tag.constData(), space);
        Text = QString::fromUtf8(tag.constData() + space + 1, tag.size() - space - 1);
    }
}

void TvpXMLReader::ReadHeader()
{
    QString name, text;
    readTag(name, text);
    if (!name.startsWith(QLatin1String("?xml")))
        RaiseException();
}

void TvpXMLReader::ReadRootItem(TvpXMLItem *Item)
{
    FLastTag.clear();
    readItem(Item, 0);
}

// True when the tag read was an end tag (or the end of the stream): the caller drops Item.
bool TvpXMLReader::readItem(TvpXMLItem *Item, int depth)
{
    if (depth > kMaxDepth)
        RaiseException();
    QString name, text;
    readTag(name, text);
    FLastTag = name;
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return true;
    if (name.endsWith(QLatin1Char('/'))) {
        name.chop(1);
        Item->SetName(name);
        Item->SetText(text);
        return false;
    }
    Item->SetName(name);
    if (text.endsWith(QLatin1Char('/'))) {
        text.chop(1);
        Item->SetText(text);
        return false;
    }
    Item->SetText(text);
    for (;;) {
        // Joined before it is read, so that what was read survives a format error below it.
        TvpXMLItem *child = Item->Add();
        if (readItem(child, depth + 1)) {
            delete child;
            break;
        }
    }
    if (!FLastTag.isEmpty()
        && QString::compare(FLastTag, QLatin1Char('/') + Item->Name(), Qt::CaseInsensitive) != 0)
        RaiseException();
    return false;
}

// ---------------------------------------------------------------------------------------------
// TvpXMLWriter

TvpXMLWriter::TvpXMLWriter(QIODevice &Stream) : FStream(Stream) {}

void TvpXMLWriter::flush()
{
    if (FBuffer.isEmpty())
        return;
    const qint64 written = FStream.write(FBuffer);
    if (written != FBuffer.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
    FBuffer.clear();
}

void TvpXMLWriter::writeLine(const QByteArray &line)
{
    FBuffer += line;
    if (FAutoIndent)
        FBuffer += "\r\n";
    if (FBuffer.size() > kBufferSize)
        flush();
}

void TvpXMLWriter::WriteHeader() { writeLine(QByteArrayLiteral("<?xml version=\"1.0\"?>")); }

void TvpXMLWriter::writeItem(const TvpXMLItem *item, int level)
{
    const QByteArray indent = FAutoIndent ? QByteArray(level, ' ') : QByteArray();
    const QByteArray name = toCp1251(item->Name());
    QByteArray line = indent + '<' + name;
    if (!item->Text().isEmpty()) {
        if (!item->Text().startsWith(QLatin1Char(' ')))
            line += ' ';
        line += item->Text().toUtf8();
    }
    line += item->Count() > 0 ? QByteArrayLiteral(">") : QByteArrayLiteral("/>");
    writeLine(line);
    if (item->Count() == 0)
        return;
    for (int i = 0; i < item->Count(); ++i)
        writeItem(item->GetItems(i), level + 2);
    writeLine(indent + "</" + name + '>');
}

void TvpXMLWriter::WriteRootItem(const TvpXMLItem *RootItem)
{
    writeItem(RootItem, 0);
    flush();
}

// ---------------------------------------------------------------------------------------------
// TvpXMLDocument

TvpXMLDocument::TvpXMLDocument() : FRoot(std::make_unique<TvpXMLItem>()) {}

TvpXMLDocument::~TvpXMLDocument() = default;

void TvpXMLDocument::Clear() { FRoot->Clear(); }

void TvpXMLDocument::LoadFromStream(QIODevice &Stream)
{
    TvpXMLReader reader(Stream);
    FRoot->Clear();
    reader.ReadHeader();
    reader.ReadRootItem(FRoot.get());
}

void TvpXMLDocument::SaveToStream(QIODevice &Stream) const
{
    TvpXMLWriter writer(Stream);
    writer.SetAutoIndent(FAutoIndent);
    writer.WriteHeader();
    writer.WriteRootItem(FRoot.get());
}

void TvpXMLDocument::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()),
                        QStringLiteral("EFOpenError"));
    LoadFromStream(file);
}

void TvpXMLDocument::SaveToFile(const QString &FileName) const
{
    QSaveFile file(FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()),
                        QStringLiteral("EFCreateError"));
    SaveToStream(file);
    if (!file.commit())
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(FileName, file.errorString()),
                        QStringLiteral("EFCreateError"));
}

} // namespace tarmin::script
