/*
 * Gives scripts the basic object classes: lists, string lists, collections, components, streams
 * and the XML tree. The first half implements the list and stream classes and some helpers; the
 * TFunctions constructor at the end binds each class to a script, with its ancestor and with small
 * lambdas for its members. A call arrives as a TvpCall, the lambda takes the instance and the
 * arguments from it, and the helpers check ranges, turn text into bytes and back, and raise script
 * errors. Objects travel to and from scripts as integer handles. What lists, memory streams and
 * XML texts take is counted against the amount scripts may hold.
 */
#include "script/vp_iclassesrtti.h"

#include "common/boundedread.h"
#include "common/exception.h"
#include "common/savefile.h"
#include "common/stringlist.h"
#include "script/vp_binding.h"
#include "script/vp_host.h"
#include "script/vp_limits.h"
#include "script/vp_xml.h"

#include <QBuffer>
#include <QFile>

namespace tarmin::script {

// ---- host classes of the module ----

TVP_DEFINE_CLASS_INFO(TvpList, "TList", Object::staticClassInfo(), [] { return new TvpList; }, {})

void TvpList::Insert(int Index, int32_t Item)
{
    // Counted for the size after the insertion and before the vector grows, so an exception from
    // the count leaves the list as it was. With 3 items the new figure is 4 * 4 = 16 bytes.
    FHeld.set(qint64(FItems.size() + 1) * qint64(sizeof(int32_t)));
    // Index may equal the size, which appends. The range is not checked here; the script binding
    // calls checkListIndex with end set before it comes here.
    FItems.insert(FItems.begin() + Index, Item);
}

// Expects an index that is in range, since erasing at or past the end is undefined. The binding of
// Delete checks it first, and Remove passes only an index that it has just found.
void TvpList::Delete(int Index)
{
    FItems.erase(FItems.begin() + Index);
    // Here the count follows the change, because the list only shrinks: from 4 items to 3 it goes
    // from 16 bytes to 12.
    FHeld.set(qint64(FItems.size()) * qint64(sizeof(int32_t)));
}

// Drops the handles only. The objects behind them live on, as the list does not own them.
void TvpList::Clear()
{
    FItems.clear();
    FHeld.release();
}

// The empty braces stand where the other classes give a function that makes an instance. A plain
// TStream has no device of its own; the file and memory streams derive from it and fill FDevice.
TVP_DEFINE_CLASS_INFO(TvpStream, "TStream", Object::staticClassInfo(), {}, {})

QIODevice *TvpStream::device() const { return FDevice.get(); }

// The helpers stream and streamArg reach the device through here. FDevice is null in a file stream
// until its create has succeeded, and the test turns use of such a stream into an EStreamError
// instead of a null access.
QIODevice &TvpStream::open() const
{
    if (!FDevice)
        throw Exception(QStringLiteral("The stream is not open"), QStringLiteral("EStreamError"));
    if (!FDevice->isOpen())
        FDevice->open(QIODevice::ReadWrite);
    return *FDevice;
}

// The function given here makes a file stream without a device; the file is opened only when the
// script's constructor calls create.
TVP_DEFINE_CLASS_INFO(TvpFileStream, "TFileStream", TvpStream::staticClassInfo(), [] { return new TvpFileStream; }, {})

void TvpFileStream::create(const QString &fileName, int mode)
{
    // The file stays in a local until it is open, so each error below destroys it and leaves
    // FDevice untouched.
    auto file = std::make_unique<QFile>();
    // The whole high byte must be set for creation, and the low byte may still hold share bits:
    // 0xFF10 & 0xFF00 is 0xFF00, so it creates as well.
    const bool creating = (mode & 0xFF00) == 0xFF00;
    QIODevice::OpenMode m;
    // Without creation only the two lowest bits choose the access: 0x42 & 3 is 2, so the file is
    // opened for reading and writing, while 0x20 & 3 is 0 and gives reading only. The value 3 also
    // falls through to reading only. ExistingOnly keeps the writing modes from making a file that
    // is not there.
    if (creating)
        m = QIODevice::ReadWrite | QIODevice::Truncate;
    else if ((mode & 3) == 1)
        m = QIODevice::WriteOnly | QIODevice::ExistingOnly;
    else if ((mode & 3) == 2)
        m = QIODevice::ReadWrite | QIODevice::ExistingOnly;
    else
        m = QIODevice::ReadOnly;
    // Only a regular file, opened without waiting: a script reading a FIFO or a device would
    // wait or read for ever where nothing can stop it.
    const BoundedRead opened = openRegularFile(fileName, *file, m);
    if (opened != BoundedRead::Ok) {
        const QString why = boundedReadSuffix(opened, 0);
        // The error class depends on the mode, so a script can tell a failed creation
        // (EFCreateError) from a failed opening (EFOpenError).
        if (creating)
            throw Exception(QStringLiteral("Unable to create file \"%1\"%2").arg(fileName, why), QStringLiteral("EFCreateError"));
        throw Exception(QStringLiteral("Unable to open file \"%1\"%2").arg(fileName, why), QStringLiteral("EFOpenError"));
    }
    // Reached only with an open file. If create runs a second time on the same object, the former
    // file is destroyed, and so closed, here.
    FDevice = std::move(file);
}

namespace {

// A memory buffer that takes its share of what scripts may hold before it grows.
class HeldBuffer : public QBuffer {
public:
    // Empties the buffer and leaves it open at position 0, ready for the next write.
    void drop()
    {
        // The order matters: QBuffer ignores setData while it is open, so without the close the
        // old bytes would stay.
        close();
        setData(QByteArray());
        // Given back only after the bytes are gone, so the count is not lower than what the buffer
        // really holds.
        held_.release();
        open(QIODevice::ReadWrite);
    }

protected:
    // QIODevice::write ends up here, so whatever is written to a memory stream is counted, whether
    // it comes from Write, CopyFrom or a load.
    qint64 writeData(const char *data, qint64 length) override
    {
        // Only growth changes the figure. With 100 bytes and position 90, a write of 30 counts
        // 120; from position 10 it stays at 100. An exception from the count comes before the
        // write, so the contents are unchanged.
        if (length > 0)
            held_.set(std::max(size(), pos() + length));
        return QBuffer::writeData(data, length);
    }

private:
    HeldBytes held_;
};

} // namespace

// Unlike a file stream, a memory stream has its device, already open, from the start. The casts in
// bytes and clear rely on FDevice being the HeldBuffer made here.
TvpMemoryStream::TvpMemoryStream()
{
    auto buffer = std::make_unique<HeldBuffer>();
    buffer->open(QIODevice::ReadWrite);
    FDevice = std::move(buffer);
}

// Answers a reference to the buffer's own array, not a copy, so a later write or clear changes
// what the caller sees. The stream's position plays no part.
const QByteArray &TvpMemoryStream::bytes() const { return static_cast<const QBuffer *>(FDevice.get())->data(); }

TVP_DEFINE_CLASS_INFO(TvpMemoryStream, "TMemoryStream", TvpStream::staticClassInfo(), [] { return new TvpMemoryStream; }, {})

void TvpMemoryStream::clear() { static_cast<HeldBuffer *>(FDevice.get())->drop(); }

const ClassInfo &TvpXMLItem::staticClassInfo()
{
    // A local static: it is built on the first call and the same description is answered from then
    // on, so its address can stand for the class, as it does where a derived class points to its
    // ancestor.
    static const ClassInfo info{QStringLiteral("TvpXMLItem"), &Object::staticClassInfo(), [] { return new TvpXMLItem; }, {}};
    return info;
}
const ClassInfo &TvpXMLItem::classInfo() const { return staticClassInfo(); }

const ClassInfo &TvpXMLDocument::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TvpXMLDocument"), &Object::staticClassInfo(), [] { return new TvpXMLDocument; }, {}};
    return info;
}
const ClassInfo &TvpXMLDocument::classInfo() const { return staticClassInfo(); }

// ---- helpers ----

namespace {

// Bytes of a text's memory: each character's low byte, then its high byte.
QByteArray textBytes(const QString &s, qint64 count)
{
    // A character gives two bytes, so a larger count is cut: "AB" has at most 4 bytes. An odd
    // count ends on a low byte; "AB" with 3 gives 41 00 42.
    const qint64 n = std::min<qint64>(count, qint64(s.size()) * 2);
    // A count below zero would make n negative; the array is then empty and the loop does not run.
    QByteArray out(n > 0 ? n : 0, '\0');
    for (qint64 i = 0; i < n; ++i) {
        // Bytes 2k and 2k + 1 both come from character k. For the character U+20AC the even one is
        // AC and the odd one is 20.
        const ushort u = s.at(i / 2).unicode();
        out[i] = char(i % 2 ? u >> 8 : u & 0xFF);
    }
    return out;
}

// The reverse of textBytes, except for the length: the text gets one character per byte, so a
// script can read the number of bytes from it. Passing the text back to Write with that number
// yields the same bytes.
QString bytesText(const QByteArray &bytes)
{
    // R characters whose first ceil(R/2) hold the data; the rest are zero.
    QString out(bytes.size(), QChar(0));
    // Each pass replaces one half of character i / 2 and keeps the other. The bytes 41 00 42 give
    // the characters U+0041, U+0042 and a zero.
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        ushort u = out.at(i / 2).unicode();
        const ushort b = uchar(bytes.at(i));
        u = i % 2 ? ushort((u & 0x00FF) | (b << 8)) : ushort((u & 0xFF00) | b);
        out[i / 2] = QChar(u);
    }
    return out;
}

// Copies count bytes from the source's current position to the target's current position and
// answers the number copied. A negative count copies nothing and answers 0.
qint64 copyStream(QIODevice &to, QIODevice &from, qint64 count)
{
    // Zero means the whole source: it is rewound first, so its position before the call does not
    // matter. An empty source then gives 0 without an error.
    if (count == 0) {
        from.seek(0);
        count = from.size();
    }
    constexpr qint64 kBuffer = 1048576;
    qint64 done = 0;
    // Works in pieces to bound the memory in use: 2500000 bytes go as 1048576, 1048576 and 402848.
    // A short read is accepted and the loop asks for the rest.
    while (done < count) {
        const QByteArray chunk = from.read(std::min(kBuffer, count - done));
        // Nothing more to read although count is not reached, as when a script asks for more than
        // the source has left. The pieces copied so far stay in the target.
        if (chunk.isEmpty())
            throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
        if (to.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
        done += chunk.size();
    }
    return done;
}

// Turns a short or failed write into an exception, so callers need not look at a result.
void writeAll(QIODevice &to, const QByteArray &bytes)
{
    if (to.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

} // namespace

// ---- the bound classes ----

namespace {

// With end set, the position just behind the last item is allowed too, as an insertion needs. For
// 3 items the range is 0 to 2, or 0 to 3 with end. In an empty list no index passes without end.
void checkListIndex(const std::vector<int32_t> &items, int i, bool end)
{
    if (i < 0 || i > int(items.size()) - (end ? 0 : 1))
        throw Exception(QStringLiteral("List index (%1) out of bounds").arg(i), QStringLiteral("EListError"));
}

// Compares handles, not the objects behind them, and answers the first match or -1. A handle that
// is in the list twice is found at its lower index.
int indexOfItem(const std::vector<int32_t> &items, int32_t item)
{
    const auto it = std::find(items.begin(), items.end(), item);
    return it == items.end() ? -1 : int(it - items.begin());
}

// Shorthands for the instance of a call and, in streamArg, for a stream argument. The two that
// answer a device go through open, so the lambdas below need no test of their own.
TvpList *list(const TvpCall &c) { return c.self<TvpList>(); }
StringList *strings(const TvpCall &c) { return c.self<StringList>(); }
QIODevice &stream(const TvpCall &c) { return c.self<TvpStream>()->open(); }
QIODevice &streamArg(const TvpCall &c, int i) { return c.objArg<TvpStream>(i, "TStream")->open(); }
TvpMemoryStream *memory(const TvpCall &c) { return c.self<TvpMemoryStream>(); }
TvpXMLItem *xml(const TvpCall &c) { return c.self<TvpXMLItem>(); }
TvpXMLDocument *document(const TvpCall &c) { return c.self<TvpXMLDocument>(); }

// A script's texts on an element, counted in what scripts hold.
void setText(TvpXMLItem *item, const TvpValue &v, void (TvpXMLItem::*set)(const QString &))
{
    const QString text = v.toString();
    // Two bytes for each UTF-16 unit, so 1000 characters ask for 2000 bytes. The check comes
    // before the element takes the text, which leaves the old one in place if there is no room.
    checkHeldRoom(2 * int64_t(text.size()));
    (item->*set)(text);
    // Brings the element's own count up to date with the text just set; the check above only asks
    // whether there is room.
    item->HoldTexts();
}

void setProp(TvpXMLItem *item, const QString &name, const QString &value)
{
    // The attribute text grows by the escaped value: checked before it is made.
    vpCheckTextRoom(int64_t(item->Text().size()) + name.size() + EncodeXMLText(value).size() + 4);
    // SetProp changes the attribute text, so the element's texts are counted anew right after it.
    item->SetProp(name, value);
    item->HoldTexts();
}

TvpXMLItem *found(TvpXMLItem *item, const QString &name)
{
    TvpXMLItem *child = item->FindItem(name);
    // The child's texts enter the count here too, since scripts can reach an element this way
    // without setting a text on it.
    child->HoldTexts();
    return child;
}
// A constructor with nothing to do but answer its instance.
const auto noInit = [](const TvpCall &) {};

// Origin 1 counts from the current position, 2 from the end, and other values from the start, in
// line with the soFrom constants. With 100 bytes, offset -10 and origin 2 lead to 90. A target
// before the start raises and does not move the position.
qint64 seekTo(QIODevice &d, qint64 offset, int origin)
{
    const qint64 base = origin == 1 ? d.pos() : origin == 2 ? d.size() : 0;
    if (base + offset < 0 || !d.seek(base + offset))
        throw Exception(QStringLiteral("Seek error"), QStringLiteral("EStreamError"));
    return d.pos();
}


void loadMemory(TvpMemoryStream *m, const QByteArray &bytes)
{
    // Must come before the write: it empties the buffer and puts it at position 0, so no older
    // bytes remain behind shorter new ones.
    m->clear();
    writeAll(*m->FDevice, bytes);
    // The write leaves the position at the end; without this the script's first Read would get
    // nothing.
    m->FDevice->seek(0);
}


} // namespace

// Registers constants and enumerations first, then the classes with each ancestor ahead of its
// descendants, since a binding names its ancestor by text. Keep a new class below the one it
// derives from.
vp_iclassesrtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    // The share constants touch neither the high byte nor the two lowest bits, so adding one to an
    // open mode does not change how TvpFileStream::create opens the file. The soFrom values are
    // those that seekTo tests.
    vpBindConsts(script, {{"fmCreate", 0xFF00}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmShareExclusive", 0x10},
                          {"fmShareDenyWrite", 0x20}, {"fmShareDenyNone", 0x40}, {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2}});
    script->AddEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
    script->AddEnum(QStringLiteral("TPrinterOrientation"), QStringLiteral("poPortrait, poLandscape"));

    // Free and ClassName work from the handle rather than from a pointer, so a handle whose object
    // is gone raises. Free also refuses objects that no script made.
    vpBindClass(script, {.info = Object::staticClassInfo(), .ancestor = "",
                         .constructors = {{"constructor Create", noInit}},
                         .methods = {{"procedure Free", [](const TvpCall &c) { vpFreeObject(c.instance()); }},
                                     {"function ClassName: String", [](const TvpCall &c) { return vpObject(c.instance())->className(); }}}});
    vpBindClass(script, {.info = Persistent::staticClassInfo(), .ancestor = "TObject",
                         .methods = {{"procedure Assign(Source: TPersistent)", [](const TvpCall &c) {
                                          c.self<Persistent>()->assign(c.objArg<Persistent>(0, "TPersistent", true));
                                      }}}});
    // Has no members of its own; the binding gives scripts the type that the collection's Items
    // property names, along with what it inherits from TPersistent.
    vpBindClass(script, {.info = CollectionItem::staticClassInfo(), .ancestor = "TPersistent"});
    // Items has no setter and Count none either, so scripts can read the items and clear the
    // collection, but not replace an item.
    vpBindClass(script, {.info = Collection::staticClassInfo(), .ancestor = "TPersistent",
                         .methods = {{"procedure Clear", [](const TvpCall &c) { c.self<Collection>()->clear(); }}},
                         .properties = {{"Count", "Integer", [](const TvpCall &c) { return c.self<Collection>()->count(); }}},
                         .indexProperties = {{"Items", "Integer", "TCollectionItem",
                                              [](const TvpCall &c) { return vpObjectValue(c.self<Collection>()->item(c.intArg(0))); },
                                              nullptr, true}}});
    // The list stores handles as plain integers and does not own the objects. When one is freed
    // its handle stays in the list; Items still answers it, and the error comes when the script
    // uses it as an object.
    vpBindClass(script,
                {.info = TvpList::staticClassInfo(), .ancestor = "TObject",
                 .methods = {{"function Add(Item: TObject): Integer",
                              [](const TvpCall &c) {
                                  list(c)->Add(vpHandleOfValue(c.arg(0)));
                                  // The new item's index follows from the count: adding to a list
                                  // of 3 makes the count 4 and answers 3. This relies on Add
                                  // appending at the end.
                                  return list(c)->Count() - 1;
                              }},
                             {"procedure Clear", [](const TvpCall &c) { list(c)->Clear(); }},
                             {"procedure Delete(Index: Integer)",
                              [](const TvpCall &c) {
                                  const int i = c.intArg(0);
                                  // Has to come before the call, because TvpList::Delete erases
                                  // without a check.
                                  checkListIndex(list(c)->Items(), i, false);
                                  list(c)->Delete(i);
                              }},
                             {"function IndexOf(Item: TObject): Integer",
                              [](const TvpCall &c) { return indexOfItem(list(c)->Items(), vpHandleOfValue(c.arg(0))); }},
                             {"procedure Insert(Index: Integer; Item: TObject)",
                              [](const TvpCall &c) {
                                  const int i = c.intArg(0);
                                  // The true lets the index equal Count, so a script can insert
                                  // behind the last item or into an empty list.
                                  checkListIndex(list(c)->Items(), i, true);
                                  list(c)->Insert(i, vpHandleOfValue(c.arg(1)));
                              }},
                             {"function Remove(Item: TObject): Integer",
                              [](const TvpCall &c) {
                                  // Takes out the first match only and answers where it was, or -1
                                  // with the list unchanged. Removing 7 from 7, 9, 7 answers 0 and
                                  // leaves 9, 7.
                                  const int index = indexOfItem(list(c)->Items(), vpHandleOfValue(c.arg(0)));
                                  if (index >= 0)
                                      list(c)->Delete(index);
                                  return index;
                              }}},
                 .properties = {{"Count", "Integer", [](const TvpCall &c) { return list(c)->Count(); }}},
                 .indexProperties = {{"Items", "Integer", "TObject",
                                      [](const TvpCall &c) {
                                          const int i = c.intArg(0);
                                          checkListIndex(list(c)->Items(), i, false);
                                          return int(list(c)->Items()[size_t(i)]);
                                      },
                                      [](const TvpCall &c) {
                                          const int i = c.intArg(0);
                                          checkListIndex(list(c)->Items(), i, false);
                                          list(c)->Put(i, vpHandleOfValue(c.arg(1)));
                                      },
                                      true}}});
    // Binds the ancestor under its own class description, though the lambdas work on StringList,
    // as those of TStringList below do. Index arguments are handed to StringList as they come, so
    // the rules for their range are kept there and not here.
    vpBindClass(
        script,
        {.info = StringList::stringsClassInfo(), .ancestor = "TPersistent",
         .constructors = {{"constructor Create", noInit}},
         .methods = {{"function Add(const S: string): Integer", [](const TvpCall &c) { return strings(c)->add(c.strArg(0)); }},
                     {"function AddObject(const S: string; AObject: TObject): Integer",
                      [](const TvpCall &c) { return strings(c)->addObject(c.strArg(0), c.objArg<Object>(1, "TObject", true)); }},
                     {"procedure Clear", [](const TvpCall &c) { strings(c)->clear(); }},
                     {"procedure Delete(Index: Integer)", [](const TvpCall &c) { strings(c)->remove(c.intArg(0)); }},
                     {"function IndexOf(const S: string): Integer", [](const TvpCall &c) { return strings(c)->indexOf(c.strArg(0)); }},
                     {"function IndexOfName(const Name: string): Integer",
                      [](const TvpCall &c) { return strings(c)->indexOfName(c.strArg(0)); }},
                     {"function IndexOfObject(AObject: TObject): Integer",
                      [](const TvpCall &c) { return strings(c)->indexOfObject(objectOfHandle(vpHandleOfValue(c.arg(0)))); }},
                     {"procedure Insert(Index: Integer; const S: string)", [](const TvpCall &c) { strings(c)->insert(c.intArg(0), c.strArg(1)); }},
                     {"procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
                      [](const TvpCall &c) { strings(c)->insertObject(c.intArg(0), c.strArg(1), c.objArg<Object>(2, "TObject", true)); }},
                     {"procedure LoadFromFile(const FileName: string)", [](const TvpCall &c) { strings(c)->loadFromFile(c.strArg(0)); }},
                     {"procedure LoadFromStream(Stream: TStream)", [](const TvpCall &c) { strings(c)->loadFromStream(streamArg(c, 0)); }},
                     {"procedure SaveToFile(const FileName: string)", [](const TvpCall &c) { strings(c)->saveToFile(c.strArg(0)); }},
                     {"procedure Move(CurIndex, NewIndex: Integer)", [](const TvpCall &c) { strings(c)->move(c.intArg(0), c.intArg(1)); }},
                     {"procedure SaveToStream(Stream: TStream)", [](const TvpCall &c) { strings(c)->saveToStream(streamArg(c, 0)); }}},
         .properties = {{"CommaText", "string", [](const TvpCall &c) { return strings(c)->commaText(); },
                         [](const TvpCall &c, const TvpValue &v) { strings(c)->setCommaText(v.toString()); }},
                        {"Count", "Integer", [](const TvpCall &c) { return strings(c)->count(); }},
                        {"Text", "string", [](const TvpCall &c) { return strings(c)->text(); },
                         [](const TvpCall &c, const TvpValue &v) { strings(c)->setText(v.toString()); }}},
         .indexProperties = {{"Names", "Integer", "string", [](const TvpCall &c) { return strings(c)->name(c.intArg(0)); }},
                             {"Objects", "Integer", "TObject", [](const TvpCall &c) { return vpObjectValue(strings(c)->object(c.intArg(0))); },
                              [](const TvpCall &c) { strings(c)->putObject(c.intArg(0), c.objArg<Object>(1, "TObject", true)); }},
                             {"Values", "String", "string", [](const TvpCall &c) { return strings(c)->value(c.strArg(0)); },
                              [](const TvpCall &c) { strings(c)->setValue(c.strArg(0), c.strArg(1)); }},
                             {"Strings", "Integer", "string", [](const TvpCall &c) { return strings(c)->get(c.intArg(0)); },
                              [](const TvpCall &c) { strings(c)->put(c.intArg(0), c.strArg(1)); }, true}}});
    // Adds only what goes beyond TStrings: searching, sorting and the handling of duplicates.
    vpBindClass(script, {.info = StringList::staticClassInfo(), .ancestor = "TStrings",
                         .methods = {{"function Find(s: String; var Index: Integer): Boolean",
                                      [](const TvpCall &c) {
                                          int index = 0;
                                          const bool found = strings(c)->find(c.strArg(0), index);
                                          // The var parameter is written whether or not the text
                                          // was found, so the script's variable gets whatever find
                                          // left in index, or 0 if it left it alone.
                                          c.setArg(1, TvpValue(index));
                                          return found;
                                      }},
                                     {"procedure Sort", [](const TvpCall &c) { strings(c)->sort(); }}},
                         .properties = {{"Duplicates", "TDuplicates", [](const TvpCall &c) { return int(strings(c)->duplicates()); },
                                         [](const TvpCall &c, const TvpValue &v) {
                                             const int d = v.toInt();
                                             // A script may write any integer to the property, so
                                             // the range is tested before the cast: 0 to 2 for the
                                             // three names of TDuplicates. Otherwise the list
                                             // would hold a value outside the enumeration.
                                             if (d < 0 || d > 2)
                                                 throw Exception(QStringLiteral("Invalid value %1 for Duplicates").arg(d), QStringLiteral("ERangeError"));
                                             strings(c)->setDuplicates(StringList::Duplicates(d));
                                         }},
                                        {"Sorted", "Boolean", [](const TvpCall &c) { return strings(c)->sorted(); },
                                         [](const TvpCall &c, const TvpValue &v) { strings(c)->setSorted(v.toBool()); }}}});
    vpBindClass(script, {.info = TvpStream::staticClassInfo(), .ancestor = "TObject",
                         .methods = {{"function Read(var Buffer: string; Count: Longint): Longint",
                                      [](const TvpCall &c) {
                                          // Count is cut to what is left in the stream: with size
                                          // 100 and position 70, a Count of 50 reads 30. A
                                          // negative Count reads nothing, and a huge one does not
                                          // make a huge text.
                                          QIODevice &from = stream(c);
                                          // The text has a character for each byte read.
                                          const qint64 count = std::min<qint64>(std::max(0, c.intArg(1)), std::max<qint64>(0, from.size() - from.pos()));
                                          // Checked before the read, so if there is no room for
                                          // the text the stream's position has not moved.
                                          vpCheckTextRoom(count);
                                          const QByteArray bytes = from.read(count);
                                          c.setArg(0, TvpValue(bytesText(bytes)));
                                          return int(bytes.size());
                                      }},
                                     {"function Write(Buffer: string; Count: Longint): Longint",
                                      [](const TvpCall &c) {
                                          // Count is in bytes, two to a character, and is cut to
                                          // the text's memory: "AB" with a Count of 10 writes 4
                                          // bytes.
                                          const QByteArray bytes = textBytes(c.strArg(0), std::max(0, c.intArg(1)));
                                          // A failed write gives -1 in Qt, which scripts see as 0.
                                          // Unlike CopyFrom, Write raises no error for it; the
                                          // script has to compare the result with what it asked
                                          // for.
                                          return int(std::max<qint64>(0, stream(c).write(bytes)));
                                      }},
                                     {"function Seek(Offset: Longint; Origin: Word): Longint",
                                      [](const TvpCall &c) { return int64_t(seekTo(stream(c), c.int64Arg(0), c.intArg(1))); }},
                                     {"function CopyFrom(Source: TStream; Count: Longint): Longint",
                                      [](const TvpCall &c) { return int64_t(copyStream(stream(c), streamArg(c, 0), c.int64Arg(1))); }}},
                         .properties = {{"Position", "Longint", [](const TvpCall &c) { return int64_t(stream(c).pos()); },
                                         [](const TvpCall &c, const TvpValue &v) {
                                             const qint64 pos = v.toInt64();
                                             // Behaves as Seek from the beginning does: a negative
                                             // position or one the device refuses raises the same
                                             // error.
                                             if (pos < 0 || !stream(c).seek(pos))
                                                 throw Exception(QStringLiteral("Seek error"), QStringLiteral("EStreamError"));
                                         }},
                                        {"Size", "Longint", [](const TvpCall &c) { return int64_t(stream(c).size()); }}}});
    vpBindClass(script, {.info = TvpFileStream::staticClassInfo(), .ancestor = "TStream",
                         .constructors = {{"constructor Create(Filename: String; Mode: Word)",
                                           [](const TvpCall &c) { c.self<TvpFileStream>()->create(c.strArg(0), c.intArg(1)); }}}});
    // SaveToStream and SaveToFile write the whole contents wherever the memory stream's position
    // is. SaveToStream puts them at the target's current position, without rewinding or emptying
    // the target.
    vpBindClass(script, {.info = TvpMemoryStream::staticClassInfo(), .ancestor = "TStream",
                         .methods = {{"procedure Clear", [](const TvpCall &c) { memory(c)->clear(); }},
                                     {"procedure LoadFromStream(Stream: TStream)",
                                      [](const TvpCall &c) {
                                          QIODevice &src = streamArg(c, 0);
                                          // Loads the source from its start, whatever its position
                                          // was.
                                          src.seek(0);
                                          // The source is read completely before loadMemory clears
                                          // the target, so a stream can even be loaded from
                                          // itself. The limit bounds the read before the bytes
                                          // reach the counted buffer.
                                          loadMemory(memory(c), vpReadRest(src, kMaxHeldBytes));
                                      }},
                                     {"procedure LoadFromFile(Filename: String)", [](const TvpCall &c) { loadMemory(memory(c), vpReadFile(c.strArg(0), kMaxHeldBytes)); }},
                                     {"procedure SaveToStream(Stream: TStream)",
                                      [](const TvpCall &c) { writeAll(streamArg(c, 0), memory(c)->bytes()); }},
                                     {"procedure SaveToFile(Filename: String)", [](const TvpCall &c) {
                                          QString error;
                                          // SaveBytes reports a failure through its result and a
                                          // text, which is passed on to the script as an
                                          // exception.
                                          if (!SaveBytes(c.strArg(0), memory(c)->bytes(), &error))
                                              throw Exception(error, QStringLiteral("EFCreateError"));
                                      }}}});
    // The script's constructor hands the owner to Component::create on an instance that exists
    // already. Owner has no setter, and reads as 0 for a component without one.
    vpBindClass(script, {.info = Component::staticClassInfo(), .ancestor = "TPersistent",
                         .constructors = {{"constructor Create(AOwner: TComponent)",
                                           [](const TvpCall &c) { c.self<Component>()->create(c.objArg<Component>(0, "TComponent", true)); }}},
                         .properties = {{"Owner", "TComponent", [](const TvpCall &c) { return vpObjectValue(c.self<Component>()->owner()); }}}});
    vpBindClass(
        script,
        {.info = TvpXMLItem::staticClassInfo(), .ancestor = "TObject",
         .constructors = {{"constructor Create", noInit}},
         .methods = {{"procedure AddItem(Item: TvpXMLItem)", [](const TvpCall &c) { xml(c)->AddItem(c.objArg<TvpXMLItem>(0, "TvpXMLItem")); }},
                     {"procedure Clear", [](const TvpCall &c) { xml(c)->Clear(); }},
                     {"procedure InsertItem(Index: Integer; Item: TvpXMLItem)",
                      [](const TvpCall &c) {
                          TvpXMLItem *x = xml(c);
                          const int i = c.intArg(0);
                          // An index equal to Count is allowed and appends: with 3 children the
                          // range is 0 to 3. The test comes before the item argument is looked at,
                          // so a bad index is reported first.
                          if (i < 0 || i > x->Count())
                              throw Exception(QStringLiteral("List index (%1) out of bounds").arg(i), QStringLiteral("EListError"));
                          x->InsertItem(i, c.objArg<TvpXMLItem>(1, "TvpXMLItem"));
                      }},
                     {"function Add: TvpXMLItem", [](const TvpCall &c) { return vpObjectValue(xml(c)->Add()); }},
                     {"function Find(const Name: String): Integer", [](const TvpCall &c) { return xml(c)->Find(c.strArg(0)); }},
                     {"function FindItem(const Name: String): TvpXMLItem", [](const TvpCall &c) { return vpObjectValue(found(xml(c), c.strArg(0))); }},
                     {"function Root: TvpXMLItem", [](const TvpCall &c) { return vpObjectValue(xml(c)->Root()); }}},
         .properties = {{"Data", "Integer", [](const TvpCall &c) { return int(reinterpret_cast<intptr_t>(xml(c)->Data())); },
                         [](const TvpCall &c, const TvpValue &v) { xml(c)->SetData(reinterpret_cast<void *>(intptr_t(v.toInt()))); }},
                        {"Count", "Integer", [](const TvpCall &c) { return xml(c)->Count(); }},
                        {"Name", "String", [](const TvpCall &c) { return xml(c)->Name(); },
                         [](const TvpCall &c, const TvpValue &v) { setText(xml(c), v, &TvpXMLItem::SetName); }},
                        {"Parent", "TvpXMLItem", [](const TvpCall &c) { return vpObjectValue(xml(c)->Parent()); }},
                        {"Text", "String", [](const TvpCall &c) { return xml(c)->Text(); },
                         [](const TvpCall &c, const TvpValue &v) { setText(xml(c), v, &TvpXMLItem::SetText); }}},
         .indexProperties = {{"Items", "Integer", "TvpXMLItem", [](const TvpCall &c) { return vpObjectValue(xml(c)->GetItems(c.intArg(0))); },
                              nullptr, true},
                             {"Prop", "String", "String", [](const TvpCall &c) { return xml(c)->GetProp(c.strArg(0)); },
                              [](const TvpCall &c) { setProp(xml(c), c.strArg(0), c.strArg(1)); }}}});
    // The document has no text or child members itself; scripts reach the tree through Root, which
    // answers the handle of an element and cannot be replaced. The stream methods work on the
    // argument's open device without rewinding it here.
    vpBindClass(script, {.info = TvpXMLDocument::staticClassInfo(), .ancestor = "TObject",
                         .constructors = {{"constructor Create", noInit}},
                         .methods = {{"procedure SaveToStream(Stream: TStream)", [](const TvpCall &c) { document(c)->SaveToStream(streamArg(c, 0)); }},
                                     {"procedure LoadFromStream(Stream: TStream)", [](const TvpCall &c) { document(c)->LoadFromStream(streamArg(c, 0)); }},
                                     {"procedure SaveToFile(const FileName: String)", [](const TvpCall &c) { document(c)->SaveToFile(c.strArg(0)); }},
                                     {"procedure LoadFromFile(const FileName: String)", [](const TvpCall &c) { document(c)->LoadFromFile(c.strArg(0)); }}},
                         .properties = {{"Root", "TvpXMLItem", [](const TvpCall &c) { return vpObjectValue(document(c)->Root()); }}}});
}

} // namespace tarmin::script
