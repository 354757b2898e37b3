#include "script/vp_iclassesrtti.h"

#include "common/exception.h"
#include "common/stringlist.h"
#include "script/vp_host.h"
#include "script/vp_xml.h"

#include <QBuffer>
#include <QFile>

namespace tarmin::script {

// ---- host classes of the module ----

const ClassInfo &TvpList::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TList"), &Object::staticClassInfo(), [] { return new TvpList; }, {}};
    return info;
}
const ClassInfo &TvpList::classInfo() const { return staticClassInfo(); }

const ClassInfo &TvpStream::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TStream"), &Object::staticClassInfo(), {}, {}};
    return info;
}
const ClassInfo &TvpStream::classInfo() const { return staticClassInfo(); }

QIODevice *TvpStream::device() const { return FDevice.get(); }

QIODevice &TvpStream::open() const
{
    if (!FDevice)
        throw Exception(QStringLiteral("The stream is not open"), QStringLiteral("EStreamError"));
    if (!FDevice->isOpen())
        FDevice->open(QIODevice::ReadWrite);
    return *FDevice;
}

const ClassInfo &TvpFileStream::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TFileStream"), &TvpStream::staticClassInfo(), [] { return new TvpFileStream; }, {}};
    return info;
}
const ClassInfo &TvpFileStream::classInfo() const { return staticClassInfo(); }

void TvpFileStream::create(const QString &fileName, int mode)
{
    auto file = std::make_unique<QFile>(fileName);
    const bool creating = (mode & 0xFF00) == 0xFF00;
    QIODevice::OpenMode m;
    if (creating)
        m = QIODevice::ReadWrite | QIODevice::Truncate;
    else if ((mode & 3) == 1)
        m = QIODevice::WriteOnly | QIODevice::ExistingOnly;
    else if ((mode & 3) == 2)
        m = QIODevice::ReadWrite | QIODevice::ExistingOnly;
    else
        m = QIODevice::ReadOnly;
    if (!file->open(m)) {
        if (creating)
            throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(fileName), QStringLiteral("EFCreateError"));
        throw Exception(QStringLiteral("Unable to open file \"%1\"").arg(fileName), QStringLiteral("EFOpenError"));
    }
    FDevice = std::move(file);
}

TvpMemoryStream::TvpMemoryStream()
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->open(QIODevice::ReadWrite);
    FDevice = std::move(buffer);
}

const ClassInfo &TvpMemoryStream::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TMemoryStream"), &TvpStream::staticClassInfo(), [] { return new TvpMemoryStream; }, {}};
    return info;
}
const ClassInfo &TvpMemoryStream::classInfo() const { return staticClassInfo(); }

void TvpMemoryStream::clear()
{
    auto *buffer = static_cast<QBuffer *>(FDevice.get());
    buffer->close();
    buffer->setData(QByteArray());
    buffer->open(QIODevice::ReadWrite);
}

const ClassInfo &TvpXMLItem::staticClassInfo()
{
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

// ---- dispatch ----

namespace {

template <class T>
T *self(int32_t instance, const char *cls)
{
    return vpObjectAs<T>(instance, cls);
}

TvpValue arg(TvpMethodHelper *caller, int i) { return caller->GetVParam(i); }
int intArg(TvpMethodHelper *caller, int i) { return caller->GetVParam(i).toInt(); }
QString strArg(TvpMethodHelper *caller, int i) { return caller->GetVParam(i).toString(); }
template <class T>
T *objArg(TvpMethodHelper *caller, int i, const char *cls, bool allowNil = false)
{
    return vpObjectAs<T>(vpHandleOfValue(caller->GetVParam(i)), cls, allowNil);
}
bool is(const QString &a, const char *b) { return a == QLatin1String(b); }

// Bytes of a text's memory: each character's low byte, then its high byte.
QByteArray textBytes(const QString &s, qint64 count)
{
    const qint64 n = std::min<qint64>(count, qint64(s.size()) * 2);
    QByteArray out(n > 0 ? n : 0, '\0');
    for (qint64 i = 0; i < n; ++i) {
        const ushort u = s.at(i / 2).unicode();
        out[i] = char(i % 2 ? u >> 8 : u & 0xFF);
    }
    return out;
}

QString bytesText(const QByteArray &bytes)
{
    // R characters whose first ceil(R/2) hold the data; the rest are zero.
    QString out(bytes.size(), QChar(0));
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        ushort u = out.at(i / 2).unicode();
        const ushort b = uchar(bytes.at(i));
        u = i % 2 ? ushort((u & 0x00FF) | (b << 8)) : ushort((u & 0xFF00) | b);
        out[i / 2] = QChar(u);
    }
    return out;
}

qint64 copyStream(QIODevice &to, QIODevice &from, qint64 count)
{
    if (count == 0) {
        from.seek(0);
        count = from.size();
    }
    constexpr qint64 kBuffer = 1048576;
    qint64 done = 0;
    while (done < count) {
        const QByteArray chunk = from.read(std::min(kBuffer, count - done));
        if (chunk.isEmpty())
            throw Exception(QStringLiteral("Stream read error"), QStringLiteral("EReadError"));
        if (to.write(chunk) != chunk.size())
            throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
        done += chunk.size();
    }
    return done;
}

void writeAll(QIODevice &to, const QByteArray &bytes)
{
    if (to.write(bytes) != bytes.size())
        throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
}

TvpValue callMethod(int32_t instance, TvpClassVariable *classType, const QString &name, TvpMethodHelper *caller)
{
    const QString cls = classType ? classType->Name() : QString();
    TvpValue result(0);
    if (is(cls, "TObject")) {
        if (is(name, "CREATE"))
            return TvpValue(int(instance));
        if (is(name, "FREE")) {
            vpFreeObject(instance);
            return result;
        }
        if (is(name, "CLASSNAME"))
            return TvpValue(vpObject(instance)->className());
    } else if (is(cls, "TPersistent")) {
        if (is(name, "ASSIGN"))
            self<Persistent>(instance, "TPersistent")->assign(objArg<Persistent>(caller, 0, "TPersistent", true));
    } else if (is(cls, "TCollection")) {
        auto *c = self<Collection>(instance, "TCollection");
        if (is(name, "CLEAR"))
            c->clear();
        else if (is(name, "ITEMS.GET"))
            return vpObjectValue(c->item(intArg(caller, 0)));
    } else if (is(cls, "TList")) {
        auto *l = self<TvpList>(instance, "TList");
        auto &items = l->FItems;
        auto check = [&](int i, bool end) {
            if (i < 0 || i > int(items.size()) - (end ? 0 : 1))
                throw Exception(QStringLiteral("List index (%1) out of bounds").arg(i), QStringLiteral("EListError"));
        };
        if (is(name, "ADD")) {
            items.push_back(vpHandleOfValue(arg(caller, 0)));
            return TvpValue(int(items.size()) - 1);
        }
        if (is(name, "CLEAR"))
            items.clear();
        else if (is(name, "DELETE")) {
            const int i = intArg(caller, 0);
            check(i, false);
            items.erase(items.begin() + i);
        } else if (is(name, "INDEXOF") || is(name, "REMOVE")) {
            const int32_t h = vpHandleOfValue(arg(caller, 0));
            const auto it = std::find(items.begin(), items.end(), h);
            const int index = it == items.end() ? -1 : int(it - items.begin());
            if (is(name, "REMOVE") && index >= 0)
                items.erase(it);
            return TvpValue(index);
        } else if (is(name, "INSERT")) {
            const int i = intArg(caller, 0);
            check(i, true);
            items.insert(items.begin() + i, vpHandleOfValue(arg(caller, 1)));
        } else if (is(name, "ITEMS.GET")) {
            const int i = intArg(caller, 0);
            check(i, false);
            return TvpValue(int(items[size_t(i)]));
        } else if (is(name, "ITEMS.SET")) {
            const int i = intArg(caller, 0);
            check(i, false);
            items[size_t(i)] = vpHandleOfValue(arg(caller, 1));
        }
    } else if (is(cls, "TStrings")) {
        if (is(name, "CREATE"))
            return TvpValue(int(instance));
        auto *s = self<StringList>(instance, "TStrings");
        if (is(name, "ADD"))
            return TvpValue(s->add(strArg(caller, 0)));
        if (is(name, "ADDOBJECT"))
            return TvpValue(s->addObject(strArg(caller, 0), objArg<Object>(caller, 1, "TObject", true)));
        if (is(name, "CLEAR"))
            s->clear();
        else if (is(name, "DELETE"))
            s->remove(intArg(caller, 0));
        else if (is(name, "INDEXOF"))
            return TvpValue(s->indexOf(strArg(caller, 0)));
        else if (is(name, "INDEXOFNAME"))
            return TvpValue(s->indexOfName(strArg(caller, 0)));
        else if (is(name, "INDEXOFOBJECT"))
            return TvpValue(s->indexOfObject(objectOfHandle(vpHandleOfValue(arg(caller, 0)))));
        else if (is(name, "INSERT"))
            s->insert(intArg(caller, 0), strArg(caller, 1));
        else if (is(name, "INSERTOBJECT"))
            s->insertObject(intArg(caller, 0), strArg(caller, 1), objArg<Object>(caller, 2, "TObject", true));
        else if (is(name, "LOADFROMFILE"))
            s->loadFromFile(strArg(caller, 0));
        else if (is(name, "LOADFROMSTREAM"))
            s->loadFromStream(objArg<TvpStream>(caller, 0, "TStream")->open());
        else if (is(name, "SAVETOFILE"))
            s->saveToFile(strArg(caller, 0));
        else if (is(name, "SAVETOSTREAM"))
            s->saveToStream(objArg<TvpStream>(caller, 0, "TStream")->open());
        else if (is(name, "MOVE"))
            s->move(intArg(caller, 0), intArg(caller, 1));
        else if (is(name, "NAMES.GET"))
            return TvpValue(s->name(intArg(caller, 0)));
        else if (is(name, "OBJECTS.GET"))
            return vpObjectValue(s->object(intArg(caller, 0)));
        else if (is(name, "OBJECTS.SET"))
            s->putObject(intArg(caller, 0), objArg<Object>(caller, 1, "TObject", true));
        else if (is(name, "VALUES.GET"))
            return TvpValue(s->value(strArg(caller, 0)));
        else if (is(name, "VALUES.SET"))
            s->setValue(strArg(caller, 0), strArg(caller, 1));
        else if (is(name, "STRINGS.GET"))
            return TvpValue(s->get(intArg(caller, 0)));
        else if (is(name, "STRINGS.SET"))
            s->put(intArg(caller, 0), strArg(caller, 1));
    } else if (is(cls, "TStringList")) {
        auto *s = self<StringList>(instance, "TStringList");
        if (is(name, "FIND")) {
            int index = 0;
            const bool found = s->find(strArg(caller, 0), index);
            caller->SetVParam(1, TvpValue(index));
            return TvpValue(found);
        }
        if (is(name, "SORT"))
            s->sort();
    } else if (is(cls, "TStream")) {
        QIODevice &d = self<TvpStream>(instance, "TStream")->open();
        if (is(name, "READ")) {
            const qint64 count = std::max(0, intArg(caller, 1));
            const QByteArray bytes = d.read(count);
            caller->SetVParam(0, TvpValue(bytesText(bytes)));
            return TvpValue(int(bytes.size()));
        }
        if (is(name, "WRITE")) {
            const QByteArray bytes = textBytes(strArg(caller, 0), std::max(0, intArg(caller, 1)));
            return TvpValue(int(std::max<qint64>(0, d.write(bytes))));
        }
        if (is(name, "SEEK")) {
            const qint64 offset = arg(caller, 0).toInt64();
            const int origin = intArg(caller, 1);
            const qint64 base = origin == 1 ? d.pos() : origin == 2 ? d.size() : 0;
            if (base + offset < 0 || !d.seek(base + offset))
                throw Exception(QStringLiteral("Seek error"), QStringLiteral("EStreamError"));
            return TvpValue(int64_t(d.pos()));
        }
        if (is(name, "COPYFROM"))
            return TvpValue(int64_t(copyStream(d, objArg<TvpStream>(caller, 0, "TStream")->open(), arg(caller, 1).toInt64())));
    } else if (is(cls, "TFileStream")) {
        if (is(name, "CREATE")) {
            self<TvpFileStream>(instance, "TFileStream")->create(strArg(caller, 0), intArg(caller, 1));
            return TvpValue(int(instance));
        }
    } else if (is(cls, "TMemoryStream")) {
        auto *m = self<TvpMemoryStream>(instance, "TMemoryStream");
        if (is(name, "CLEAR"))
            m->clear();
        else if (is(name, "LOADFROMSTREAM") || is(name, "LOADFROMFILE")) {
            QByteArray bytes;
            if (is(name, "LOADFROMFILE")) {
                QFile f(strArg(caller, 0));
                if (!f.open(QIODevice::ReadOnly))
                    throw Exception(QStringLiteral("Unable to open file \"%1\"").arg(f.fileName()), QStringLiteral("EFOpenError"));
                bytes = f.readAll();
            } else {
                QIODevice &src = objArg<TvpStream>(caller, 0, "TStream")->open();
                src.seek(0);
                bytes = src.readAll();
            }
            m->clear();
            writeAll(*m->FDevice, bytes);
            m->FDevice->seek(0);
        } else if (is(name, "SAVETOSTREAM")) {
            writeAll(objArg<TvpStream>(caller, 0, "TStream")->open(), static_cast<QBuffer *>(m->FDevice.get())->data());
        } else if (is(name, "SAVETOFILE")) {
            QFile f(strArg(caller, 0));
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(f.fileName()), QStringLiteral("EFCreateError"));
            writeAll(f, static_cast<QBuffer *>(m->FDevice.get())->data());
        }
    } else if (is(cls, "TComponent")) {
        if (is(name, "CREATE")) {
            self<Component>(instance, "TComponent")->create(objArg<Component>(caller, 0, "TComponent", true));
            return TvpValue(int(instance));
        }
    } else if (is(cls, "TvpXMLItem")) {
        if (is(name, "CREATE"))
            return TvpValue(int(instance));
        auto *x = self<TvpXMLItem>(instance, "TvpXMLItem");
        if (is(name, "ADDITEM"))
            x->AddItem(objArg<TvpXMLItem>(caller, 0, "TvpXMLItem"));
        else if (is(name, "CLEAR"))
            x->Clear();
        else if (is(name, "INSERTITEM")) {
            const int i = intArg(caller, 0);
            if (i < 0 || i > x->Count())
                throw Exception(QStringLiteral("List index (%1) out of bounds").arg(i), QStringLiteral("EListError"));
            x->InsertItem(i, objArg<TvpXMLItem>(caller, 1, "TvpXMLItem"));
        } else if (is(name, "ADD"))
            return vpObjectValue(x->Add());
        else if (is(name, "FIND"))
            return TvpValue(x->Find(strArg(caller, 0)));
        else if (is(name, "FINDITEM"))
            return vpObjectValue(x->FindItem(strArg(caller, 0)));
        else if (is(name, "ROOT"))
            return vpObjectValue(x->Root());
        else if (is(name, "ITEMS.GET"))
            return vpObjectValue(x->GetItems(intArg(caller, 0)));
        else if (is(name, "PROP.GET"))
            return TvpValue(x->GetProp(strArg(caller, 0)));
        else if (is(name, "PROP.SET"))
            x->SetProp(strArg(caller, 0), strArg(caller, 1));
    } else if (is(cls, "TvpXMLDocument")) {
        if (is(name, "CREATE"))
            return TvpValue(int(instance));
        auto *doc = self<TvpXMLDocument>(instance, "TvpXMLDocument");
        if (is(name, "SAVETOSTREAM"))
            doc->SaveToStream(objArg<TvpStream>(caller, 0, "TStream")->open());
        else if (is(name, "LOADFROMSTREAM"))
            doc->LoadFromStream(objArg<TvpStream>(caller, 0, "TStream")->open());
        else if (is(name, "SAVETOFILE"))
            doc->SaveToFile(strArg(caller, 0));
        else if (is(name, "LOADFROMFILE"))
            doc->LoadFromFile(strArg(caller, 0));
    }
    return result;
}

// A constructor that fails frees the instance it was given.
TvpValue dispatchMethod(int32_t instance, TvpClassVariable *classType, const QString &name, TvpMethodHelper *caller)
{
    try {
        return callMethod(instance, classType, name, caller);
    } catch (...) {
        if (name == QLatin1String("CREATE"))
            vpFreeObject(instance);
        throw;
    }
}

TvpValue getProp(int32_t instance, TvpClassVariable *classType, const QString &name)
{
    const QString cls = classType ? classType->Name() : QString();
    if (is(cls, "TCollection") && is(name, "COUNT"))
        return TvpValue(self<Collection>(instance, "TCollection")->count());
    if (is(cls, "TList") && is(name, "COUNT"))
        return TvpValue(int(self<TvpList>(instance, "TList")->FItems.size()));
    if (is(cls, "TStrings")) {
        auto *s = self<StringList>(instance, "TStrings");
        if (is(name, "COMMATEXT"))
            return TvpValue(s->commaText());
        if (is(name, "COUNT"))
            return TvpValue(s->count());
        if (is(name, "TEXT"))
            return TvpValue(s->text());
    }
    if (is(cls, "TStringList")) {
        auto *s = self<StringList>(instance, "TStringList");
        if (is(name, "DUPLICATES"))
            return TvpValue(int(s->duplicates()));
        if (is(name, "SORTED"))
            return TvpValue(s->sorted());
    }
    if (is(cls, "TStream")) {
        QIODevice &d = self<TvpStream>(instance, "TStream")->open();
        if (is(name, "POSITION"))
            return TvpValue(int64_t(d.pos()));
        if (is(name, "SIZE"))
            return TvpValue(int64_t(d.size()));
    }
    if (is(cls, "TComponent") && is(name, "OWNER"))
        return vpObjectValue(self<Component>(instance, "TComponent")->owner());
    if (is(cls, "TvpXMLItem")) {
        auto *x = self<TvpXMLItem>(instance, "TvpXMLItem");
        if (is(name, "DATA"))
            return TvpValue(int(reinterpret_cast<intptr_t>(x->Data())));
        if (is(name, "COUNT"))
            return TvpValue(x->Count());
        if (is(name, "NAME"))
            return TvpValue(x->Name());
        if (is(name, "PARENT"))
            return vpObjectValue(x->Parent());
        if (is(name, "TEXT"))
            return TvpValue(x->Text());
    }
    if (is(cls, "TvpXMLDocument") && is(name, "ROOT"))
        return vpObjectValue(self<TvpXMLDocument>(instance, "TvpXMLDocument")->Root());
    return TvpValue(0);
}

void setProp(int32_t instance, TvpClassVariable *classType, const QString &name, const TvpValue &value)
{
    const QString cls = classType ? classType->Name() : QString();
    if (is(cls, "TStrings")) {
        auto *s = self<StringList>(instance, "TStrings");
        if (is(name, "COMMATEXT"))
            s->setCommaText(value.toString());
        else if (is(name, "TEXT"))
            s->setText(value.toString());
    } else if (is(cls, "TStringList")) {
        auto *s = self<StringList>(instance, "TStringList");
        if (is(name, "DUPLICATES")) {
            const int d = value.toInt();
            if (d < 0 || d > 2)
                throw Exception(QStringLiteral("Invalid value %1 for Duplicates").arg(d), QStringLiteral("ERangeError"));
            s->setDuplicates(StringList::Duplicates(d));
        } else if (is(name, "SORTED"))
            s->setSorted(value.toBool());
    } else if (is(cls, "TStream") && is(name, "POSITION")) {
        QIODevice &d = self<TvpStream>(instance, "TStream")->open();
        const qint64 pos = value.toInt64();
        if (pos < 0 || !d.seek(pos))
            throw Exception(QStringLiteral("Seek error"), QStringLiteral("EStreamError"));
    } else if (is(cls, "TvpXMLItem")) {
        auto *x = self<TvpXMLItem>(instance, "TvpXMLItem");
        if (is(name, "DATA"))
            x->SetData(reinterpret_cast<void *>(intptr_t(value.toInt())));
        else if (is(name, "NAME"))
            x->SetName(value.toString());
        else if (is(name, "TEXT"))
            x->SetText(value.toString());
    }
}

} // namespace

vp_iclassesrtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    static const struct {
        const char *name;
        int value;
    } consts[] = {
        {"fmCreate", 0xFF00}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmShareExclusive", 0x10},
        {"fmShareDenyWrite", 0x20}, {"fmShareDenyNone", 0x40}, {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2},
    };
    for (const auto &c : consts)
        script->AddConst(QLatin1String(c.name), QStringLiteral("Integer"), TvpValue(c.value));
    script->AddEnum(QStringLiteral("TDuplicates"), QStringLiteral("dupIgnore, dupAccept, dupError"));
    script->AddEnum(QStringLiteral("TPrinterOrientation"), QStringLiteral("poPortrait, poLandscape"));

    const TvpCallMethodNewEvent call = &dispatchMethod;
    const TvpGetValueEvent get = &getProp;
    const TvpSetValueEvent set = &setProp;
    auto methods = [&](TvpClassVariable *c, std::initializer_list<const char *> list) {
        for (const char *m : list)
            c->AddMethod(QLatin1String(m), call);
    };
    auto s = [](const char *t) { return QLatin1String(t); };

    TvpClassVariable *c = script->AddClass(Object::staticClassInfo(), QString());
    c->AddConstructor(s("constructor Create"), call);
    methods(c, {"procedure Free", "function ClassName: String"});
    c = script->AddClass(Persistent::staticClassInfo(), s("TObject"));
    methods(c, {"procedure Assign(Source: TPersistent)"});
    script->AddClass(CollectionItem::staticClassInfo(), s("TPersistent"));
    c = script->AddClass(Collection::staticClassInfo(), s("TPersistent"));
    methods(c, {"procedure Clear"});
    c->AddProperty(s("Count"), s("Integer"), get);
    c->AddDefaultProperty(s("Items"), s("Integer"), s("TCollectionItem"), call, true);
    c = script->AddClass(TvpList::staticClassInfo(), s("TObject"));
    methods(c, {"function Add(Item: TObject): Integer", "procedure Clear", "procedure Delete(Index: Integer)",
                "function IndexOf(Item: TObject): Integer", "procedure Insert(Index: Integer; Item: TObject)",
                "function Remove(Item: TObject): Integer"});
    c->AddProperty(s("Count"), s("Integer"), get);
    c->AddDefaultProperty(s("Items"), s("Integer"), s("TObject"), call, false);
    c = script->AddClass(StringList::stringsClassInfo(), s("TPersistent"));
    c->AddConstructor(s("constructor Create"), call);
    methods(c, {"function Add(const S: string): Integer", "function AddObject(const S: string; AObject: TObject): Integer",
                "procedure Clear", "procedure Delete(Index: Integer)", "function IndexOf(const S: string): Integer",
                "function IndexOfName(const Name: string): Integer", "function IndexOfObject(AObject: TObject): Integer",
                "procedure Insert(Index: Integer; const S: string)",
                "procedure InsertObject(Index: Integer; const S: string; AObject: TObject)",
                "procedure LoadFromFile(const FileName: string)", "procedure LoadFromStream(Stream: TStream)",
                "procedure SaveToFile(const FileName: string)", "procedure Move(CurIndex, NewIndex: Integer)",
                "procedure SaveToStream(Stream: TStream)"});
    c->AddProperty(s("CommaText"), s("string"), get, set);
    c->AddProperty(s("Count"), s("Integer"), get);
    c->AddIndexProperty(s("Names"), s("Integer"), s("string"), call, true);
    c->AddIndexProperty(s("Objects"), s("Integer"), s("TObject"), call, false);
    c->AddIndexProperty(s("Values"), s("String"), s("string"), call, false);
    c->AddDefaultProperty(s("Strings"), s("Integer"), s("string"), call, false);
    c->AddProperty(s("Text"), s("string"), get, set);
    c = script->AddClass(StringList::staticClassInfo(), s("TStrings"));
    methods(c, {"function Find(s: String; var Index: Integer): Boolean", "procedure Sort"});
    c->AddProperty(s("Duplicates"), s("TDuplicates"), get, set);
    c->AddProperty(s("Sorted"), s("Boolean"), get, set);
    c = script->AddClass(TvpStream::staticClassInfo(), s("TObject"));
    methods(c, {"function Read(var Buffer: string; Count: Longint): Longint", "function Write(Buffer: string; Count: Longint): Longint",
                "function Seek(Offset: Longint; Origin: Word): Longint", "function CopyFrom(Source: TStream; Count: Longint): Longint"});
    c->AddProperty(s("Position"), s("Longint"), get, set);
    c->AddProperty(s("Size"), s("Longint"), get);
    c = script->AddClass(TvpFileStream::staticClassInfo(), s("TStream"));
    c->AddConstructor(s("constructor Create(Filename: String; Mode: Word)"), call);
    c = script->AddClass(TvpMemoryStream::staticClassInfo(), s("TStream"));
    methods(c, {"procedure Clear", "procedure LoadFromStream(Stream: TStream)", "procedure LoadFromFile(Filename: String)",
                "procedure SaveToStream(Stream: TStream)", "procedure SaveToFile(Filename: String)"});
    c = script->AddClass(Component::staticClassInfo(), s("TPersistent"));
    c->AddConstructor(s("constructor Create(AOwner: TComponent)"), call);
    c->AddProperty(s("Owner"), s("TComponent"), get);
    c = script->AddClass(TvpXMLItem::staticClassInfo(), s("TObject"));
    c->AddConstructor(s("constructor Create"), call);
    methods(c, {"procedure AddItem(Item: TvpXMLItem)", "procedure Clear", "procedure InsertItem(Index: Integer; Item: TvpXMLItem)",
                "function Add: TvpXMLItem", "function Find(const Name: String): Integer",
                "function FindItem(const Name: String): TvpXMLItem", "function Root: TvpXMLItem"});
    c->AddProperty(s("Data"), s("Integer"), get, set);
    c->AddProperty(s("Count"), s("Integer"), get);
    c->AddDefaultProperty(s("Items"), s("Integer"), s("TvpXMLItem"), call, true);
    c->AddIndexProperty(s("Prop"), s("String"), s("String"), call, false);
    c->AddProperty(s("Name"), s("String"), get, set);
    c->AddProperty(s("Parent"), s("TvpXMLItem"), get);
    c->AddProperty(s("Text"), s("String"), get, set);
    c = script->AddClass(TvpXMLDocument::staticClassInfo(), s("TObject"));
    c->AddConstructor(s("constructor Create"), call);
    methods(c, {"procedure SaveToStream(Stream: TStream)", "procedure LoadFromStream(Stream: TStream)",
                "procedure SaveToFile(const FileName: String)", "procedure LoadFromFile(const FileName: String)"});
    c->AddProperty(s("Root"), s("TvpXMLItem"), get);
}

} // namespace tarmin::script
