#include "script/vp_iinirtti.h"

#include "common/datetime.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"
#include "common/stringlist.h"
#include "script/vp_host.h"
#include "script/vp_iclassesrtti.h"

#include <QDate>
#include <cmath>

namespace tarmin::script {

// ---- host classes ----

const ClassInfo &TvpCustomIniFile::staticClassInfo()
{
    // The common base has no file of its own, so it cannot be made by name.
    static const ClassInfo info{QStringLiteral("TCustomIniFile"), &Object::staticClassInfo(), {}, {}};
    return info;
}

CustomIniFile &TvpCustomIniFile::ini() const
{
    if (!FIni)
        throw Exception(QStringLiteral("The ini file object was not created by its constructor"), QStringLiteral("EInvalidOperation"));
    return *FIni;
}

const ClassInfo &TvpIniFile::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TIniFile"), &TvpCustomIniFile::staticClassInfo(), [] { return new TvpIniFile; }, {}};
    return info;
}

const ClassInfo &TvpMemIniFile::staticClassInfo()
{
    static const ClassInfo info{QStringLiteral("TMemIniFile"), &TvpCustomIniFile::staticClassInfo(), [] { return new TvpMemIniFile; }, {}};
    return info;
}

// ---- dates and times ----

namespace {

QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// Letters of a format ("dd", "yyyy", "nn") with their run length; other characters literal.
template <class Token>
QString render(const QString &format, Token token)
{
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format.at(i).toLower();
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n).toLower() == c)
            ++n;
        const QString piece = token(c.toLatin1(), int(n));
        out += piece.isNull() ? format.mid(i, n) : piece;
        i += n;
    }
    return out;
}

std::vector<int> numbers(const QString &text)
{
    std::vector<int> out;
    QString digits;
    for (const QChar c : text + QLatin1Char(' ')) {
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (digits.size() > 9)
                return {};
        } else {
            if (!digits.isEmpty())
                out.push_back(digits.toInt());
            digits.clear();
            if (c != QLatin1Char(' ') && c != formatSettings().dateSeparator && c != formatSettings().timeSeparator
                && c != QLatin1Char('.') && c != QLatin1Char('/') && c != QLatin1Char(':') && c != QLatin1Char('-'))
                return {};
        }
    }
    return out;
}

} // namespace

QString vpDateToText(double value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(value, y, mo, d, h, mi, s, ms);
    const FormatSettings &f = formatSettings();
    return render(f.shortDateFormat, [&](char c, int n) -> QString {
        switch (c) {
        case 'd': return pad(d, std::min(n, 2));
        case 'm': return pad(mo, std::min(n, 2));
        case 'y': return n <= 2 ? pad(y % 100, 2) : pad(y, 4);
        case '/': return QString(f.dateSeparator).repeated(n);
        default: return QString();
        }
    });
}

QString vpTimeToText(double value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(value, y, mo, d, h, mi, s, ms);
    const FormatSettings &f = formatSettings();
    return render(f.longTimeFormat, [&](char c, int n) -> QString {
        switch (c) {
        case 'h': return pad(h, std::min(n, 2));
        case 'n': return pad(mi, std::min(n, 2));
        case 's': return pad(s, std::min(n, 2));
        case ':': return QString(f.timeSeparator).repeated(n);
        default: return QString();
        }
    });
}

std::optional<double> vpTextToDate(const QString &text)
{
    const std::vector<int> n = numbers(text.trimmed());
    if (n.size() != 3)
        return std::nullopt;
    // The order of day, month and year follows the short date format.
    const QString fmt = formatSettings().shortDateFormat.toLower();
    std::vector<std::pair<qsizetype, char>> order{{fmt.indexOf(QLatin1Char('d')), 'd'}, {fmt.indexOf(QLatin1Char('m')), 'm'},
                                                  {fmt.indexOf(QLatin1Char('y')), 'y'}};
    std::sort(order.begin(), order.end());
    int d = 0, m = 0, y = 0;
    for (size_t i = 0; i < 3; ++i)
        (order[i].second == 'd' ? d : order[i].second == 'm' ? m : y) = n[i];
    if (y < 100)
        y += y < 50 ? 2000 : 1900;
    if (!QDate::isValid(y, m, d) || y > 9999)
        return std::nullopt;
    return encodeDateTime(y, m, d);
}

std::optional<double> vpTextToTime(const QString &text)
{
    const std::vector<int> n = numbers(text.trimmed());
    if (n.size() < 2 || n.size() > 4)
        return std::nullopt;
    const int h = n[0], mi = n[1], s = n.size() > 2 ? n[2] : 0, ms = n.size() > 3 ? n[3] : 0;
    if (h > 23 || mi > 59 || s > 59 || ms > 999)
        return std::nullopt;
    return (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

std::optional<double> vpTextToDateTime(const QString &text)
{
    const QString t = text.trimmed();
    const qsizetype blank = t.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return vpTextToDate(t);
    const auto date = vpTextToDate(t.left(blank));
    const auto time = vpTextToTime(t.mid(blank + 1));
    if (!date || !time)
        return std::nullopt;
    return *date < 0 ? *date - *time : *date + *time;
}

// ---- dispatch ----

namespace {

bool is(const QString &a, const char *b) { return a == QLatin1String(b); }
QString strArg(TvpMethodHelper *caller, int i) { return caller->GetVParam(i).toString(); }

TvpCustomIniFile *self(int32_t instance) { return vpObjectAs<TvpCustomIniFile>(instance, "TCustomIniFile"); }

void check(bool written, const CustomIniFile &ini)
{
    if (!written)
        throw Exception(QStringLiteral("Unable to write to %1").arg(ini.fileName()), QStringLiteral("EIniFileException"));
}

StringList *listArg(TvpMethodHelper *caller, int i) { return vpObjectAs<StringList>(vpHandleOfValue(caller->GetVParam(i)), "TStrings"); }

QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// The text of the ini file: the file's bytes for a TIniFile, the memory image for a
// TMemIniFile. Bytes are copied as they are, so no character is lost to a code page.
QByteArray iniBytes(TvpCustomIniFile *obj)
{
    CustomIniFile &ini = obj->ini();
    if (auto *mem = dynamic_cast<MemIniFile *>(&ini)) {
        IniText text;
        text.setLines(mem->strings());
        return text.toBytes();
    }
    QByteArray bytes;
    if (!readIniBytes(ini.fileName(), &bytes))
        throw Exception(QStringLiteral("Unable to open file \"%1\"").arg(ini.fileName()), QStringLiteral("EFOpenError"));
    return bytes;
}

void setIniBytes(TvpCustomIniFile *obj, const QByteArray &bytes)
{
    CustomIniFile &ini = obj->ini();
    if (auto *mem = dynamic_cast<MemIniFile *>(&ini)) {
        mem->setStrings(IniText::fromBytes(bytes).lines());
        return;
    }
    if (!writeIniBytes(ini.fileName(), bytes))
        throw Exception(QStringLiteral("Unable to create file \"%1\"").arg(ini.fileName()), QStringLiteral("EFCreateError"));
}

TvpValue commonMember(TvpCustomIniFile *obj, const QString &name, TvpMethodHelper *caller)
{
    CustomIniFile &ini = obj->ini();
    const QString section = strArg(caller, 0);
    auto ident = [&] { return strArg(caller, 1); };
    auto value = [&] { return caller->GetVParam(2); };
    if (is(name, "READINTEGER"))
        return TvpValue(int(ini.readInteger(section, ident(), value().toInt())));
    if (is(name, "WRITEINTEGER"))
        check(ini.writeInteger(section, ident(), value().toInt()), ini);
    else if (is(name, "READBOOL"))
        return TvpValue(ini.readBool(section, ident(), value().toBool()));
    else if (is(name, "WRITEBOOL"))
        check(ini.writeBool(section, ident(), value().toBool()), ini);
    else if (is(name, "READDATE") || is(name, "READDATETIME") || is(name, "READTIME")) {
        // A text that is no date reads as the default, like a missing key.
        const QString text = ini.readString(section, ident(), QString());
        const std::optional<double> v = text.isEmpty()          ? std::nullopt
                                        : is(name, "READDATE") ? vpTextToDate(text)
                                        : is(name, "READTIME") ? vpTextToTime(text)
                                                               : vpTextToDateTime(text);
        return v ? TvpValue::date(*v) : TvpValue::date(value().toDouble());
    } else if (is(name, "WRITEDATE"))
        check(ini.writeString(section, ident(), vpDateToText(value().toDouble())), ini);
    else if (is(name, "WRITEDATETIME")) {
        const double v = value().toDouble();
        const bool hasTime = v != std::trunc(v);
        check(ini.writeString(section, ident(), hasTime ? vpDateToText(v) + QLatin1Char(' ') + vpTimeToText(v) : vpDateToText(v)), ini);
    } else if (is(name, "WRITETIME"))
        check(ini.writeString(section, ident(), vpTimeToText(value().toDouble())), ini);
    else if (is(name, "READFLOAT")) {
        const auto v = parseFloat(ini.readString(section, ident(), QString()));
        return TvpValue(v ? *v : value().toDouble());
    } else if (is(name, "WRITEFLOAT"))
        check(ini.writeString(section, ident(), floatToStr(value().toDouble(), formatSettings().decimalSeparator)), ini);
    else if (is(name, "READBINARYSTREAM")) {
        QIODevice &d = vpObjectAs<TvpStream>(vpHandleOfValue(value()), "TStream")->open();
        QString text = ini.readString(section, ident(), QString());
        text.truncate(text.size() & ~qsizetype(1));
        const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
        // Written at the stream's position, which is left at the start of the data read.
        const qint64 start = d.pos();
        if (d.write(bytes) != bytes.size())
            throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
        d.seek(start);
        return TvpValue(int(bytes.size()));
    } else if (is(name, "WRITEBINARYSTREAM")) {
        QIODevice &d = vpObjectAs<TvpStream>(vpHandleOfValue(value()), "TStream")->open();
        check(ini.writeString(section, ident(), hex(d.readAll())), ini);
    } else if (is(name, "SECTIONEXISTS"))
        return TvpValue(ini.sectionExists(section));
    else if (is(name, "VALUEEXISTS"))
        return TvpValue(ini.valueExists(section, ident()));
    else if (is(name, "WRITETSTRINGS")) {
        StringList *list = listArg(caller, 1);
        check(ini.writeStrings(section, list->strings(), caller->GetVParam(2).toBool()), ini);
    } else if (is(name, "READTSTRINGS")) {
        StringList *list = listArg(caller, 1);
        QStringList lines = list->strings();
        ini.readStrings(section, lines, caller->GetVParam(2).toBool());
        list->setStrings(lines);
    }
    return TvpValue(0);
}

TvpValue fileMember(TvpCustomIniFile *obj, const QString &name, TvpMethodHelper *caller)
{
    CustomIniFile &ini = obj->ini();
    if (is(name, "WRITESTRING"))
        check(ini.writeString(strArg(caller, 0), strArg(caller, 1), strArg(caller, 2)), ini);
    else if (is(name, "READSTRING"))
        return TvpValue(ini.readString(strArg(caller, 0), strArg(caller, 1), strArg(caller, 2)));
    else if (is(name, "READSECTIONVALUESEX")) {
        // Only the values, one per key line; a repeated name gives the first line's value.
        StringList temp;
        temp.setStrings(ini.readSectionValues(strArg(caller, 0)));
        StringList *list = listArg(caller, 1);
        list->clear();
        for (int i = 0; i < temp.count(); ++i)
            list->add(temp.value(temp.name(i)));
    } else if (is(name, "DELETEKEY"))
        check(ini.deleteKey(strArg(caller, 0), strArg(caller, 1)), ini);
    else if (is(name, "READSECTION"))
        listArg(caller, 1)->setStrings(ini.readSection(strArg(caller, 0)));
    else if (is(name, "READSECTIONS"))
        listArg(caller, 0)->setStrings(ini.readSections());
    else if (is(name, "READSECTIONVALUES"))
        listArg(caller, 1)->setStrings(ini.readSectionValues(strArg(caller, 0)));
    else if (is(name, "ERASESECTION"))
        check(ini.eraseSection(strArg(caller, 0)), ini);
    else if (is(name, "SAVEINIFILETOSTREAM") || is(name, "LOADINIFILEFROMSTREAM")) {
        // Nothing without a stream.
        auto *stream = vpObjectAs<TvpStream>(vpHandleOfValue(caller->GetVParam(0)), "TStream", true);
        if (!stream)
            return TvpValue(0);
        QIODevice &d = stream->open();
        if (is(name, "SAVEINIFILETOSTREAM")) {
            const QByteArray bytes = iniBytes(obj);
            if (d.write(bytes) != bytes.size())
                throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
        } else {
            setIniBytes(obj, d.readAll());
        }
    } else if (auto *mem = dynamic_cast<MemIniFile *>(&ini)) {
        if (is(name, "CLEAR"))
            mem->clear();
        else if (is(name, "GETSTRINGS"))
            listArg(caller, 0)->setStrings(mem->strings());
        else if (is(name, "SETSTRINGS"))
            mem->setStrings(listArg(caller, 0)->strings());
    }
    return TvpValue(0);
}

TvpValue callMethod(int32_t instance, TvpClassVariable *classType, const QString &name, TvpMethodHelper *caller)
{
    const QString cls = classType ? classType->Name() : QString();
    if (is(cls, "TCustomIniFile")) {
        TvpCustomIniFile *obj = self(instance);
        if (is(name, "CREATE")) {
            const QString fileName = strArg(caller, 0);
            if (dynamic_cast<TvpMemIniFile *>(obj))
                obj->FIni = std::make_unique<MemIniFile>(fileName);
            else
                obj->FIni = std::make_unique<IniFile>(fileName);
            return TvpValue(int(instance));
        }
        return commonMember(obj, name, caller);
    }
    if (is(cls, "TMemIniFile")) {
        if (is(name, "CREATE")) {
            auto *obj = vpObjectAs<TvpMemIniFile>(instance, "TMemIniFile");
            obj->FIni = std::make_unique<MemIniFile>(strArg(caller, 0));
            return TvpValue(int(instance));
        }
        return fileMember(self(instance), name, caller);
    }
    if (is(cls, "TIniFile"))
        return fileMember(self(instance), name, caller);
    return TvpValue(0);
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

TvpValue getProp(int32_t instance, TvpClassVariable *, const QString &name)
{
    if (is(name, "FILENAME"))
        return TvpValue(self(instance)->ini().fileName());
    return TvpValue(0);
}

} // namespace

vp_iinirtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    const TvpCallMethodNewEvent call = &dispatchMethod;
    auto methods = [&](TvpClassVariable *c, std::initializer_list<const char *> list) {
        for (const char *m : list)
            c->AddMethod(QLatin1String(m), call);
    };
    auto s = [](const char *t) { return QLatin1String(t); };

    TvpClassVariable *c = script->AddClass(TvpCustomIniFile::staticClassInfo(), s("TObject"));
    c->AddConstructor(s("constructor Create(const FileName: String)"), call);
    methods(c, {"function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
                "procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
                "function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
                "procedure WriteBool(const Section, Ident: String; Value: Boolean)",
                "function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
                "procedure WriteDate(const Section, Name: String; Value: TDateTime)",
                "function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
                "procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
                "function ReadFloat(const Section, Name: String; Default: Double): Double",
                "procedure WriteFloat(const Section, Name: String; Value: Double)",
                "function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
                "procedure WriteTime(const Section, Name: String; Value: TDateTime);",
                "function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
                "procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
                "function SectionExists(const Section: String): Boolean",
                "function ValueExists(const Section, Ident: String): Boolean",
                "procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
                "function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;"});
    c->AddProperty(s("FileName"), s("String"), TvpGetValueEvent(&getProp));

    static const char *const fileMembers[] = {
        "procedure WriteString(const Section, Ident, Value: String)",
        "function ReadString(const Section, Ident, Default: String): String;",
        "procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
        "procedure DeleteKey(const Section, Ident: String)",
        "procedure ReadSection(const Section: String; Strings: TStrings)",
        "procedure ReadSections(Strings: TStrings)",
        "procedure ReadSectionValues(const Section: String; Strings: TStrings)",
        "procedure EraseSection(const Section: String)",
    };
    c = script->AddClass(TvpMemIniFile::staticClassInfo(), s("TCustomIniFile"));
    c->AddConstructor(s("constructor Create(const FileName: String)"), call);
    for (const char *m : fileMembers)
        c->AddMethod(QLatin1String(m), call);
    methods(c, {"procedure Clear", "procedure GetStrings(List: TStrings)", "procedure SetStrings(List: TStrings)",
                "procedure SaveIniFileToStream(oStream: TStream)", "procedure LoadIniFileFromStream(oStream: TStream)"});
    c = script->AddClass(TvpIniFile::staticClassInfo(), s("TCustomIniFile"));
    for (const char *m : fileMembers)
        c->AddMethod(QLatin1String(m), call);
    methods(c, {"procedure SaveIniFileToStream(oStream: TStream)", "procedure LoadIniFileFromStream(oStream: TStream)"});
}

} // namespace tarmin::script
