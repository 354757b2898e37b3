/*
 * Gives scripts their ini file classes: a common base with typed reads and writes, a kind that
 * works on a file and a kind that works on lines in memory. A script object is a wrapper whose
 * FIni is filled by the script constructor, so Create has to run before the other members. Bound
 * members reach the wrapped object through iniObject() and ini(), and check() turns a failed write
 * into an exception. Dates and times travel as text in the layout of the global format settings,
 * so a value reads back properly only while those settings still agree with the text.
 */
#include "script/vp_iinirtti.h"

#include "common/datetime.h"
#include "common/exception.h"
#include "common/floatformat.h"
#include "common/formatsettings.h"
#include "common/inifile.h"
#include "common/stringlist.h"
#include "script/vp_binding.h"
#include "script/vp_host.h"
#include "script/vp_iclassesrtti.h"
#include "script/vp_limits.h"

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

// The class factories pass no file name, so a wrapper can exist before its Create has run. Going
// through this accessor turns that state into an EInvalidOperation the script can see, instead of
// a null dereference.
CustomIniFile &TvpCustomIniFile::ini() const
{
    if (!FIni)
        throw Exception(QStringLiteral("The ini file object was not created by its constructor"), QStringLiteral("EInvalidOperation"));
    return *FIni;
}

const ClassInfo &TvpIniFile::staticClassInfo()
{
    // The factory makes just the wrapper; the file name arrives later, with the script's Create.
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

// Pads but never cuts: pad(7, 2) gives "07", while pad(12, 1) still gives "12".
QString pad(int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); }

// Letters of a format ("dd", "yyyy", "nn") with their run length; other characters literal.
template <class Token>
QString render(const QString &format, Token token)
{
    // Walks the format run by run: "dd/mm/yyyy" reaches the callback as d2, /1, m2, /1, y4. For 7
    // March 2024 and a date separator of '.', vpDateToText thus gives "07.03.2024".
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        // Runs are compared in lower case, so "DD" and "dd" mean the same; literal text is copied
        // from the original format and keeps its case.
        const QChar c = format.at(i).toLower();
        qsizetype n = 1;
        while (i + n < format.size() && format.at(i + n).toLower() == c)
            ++n;
        // A null string from the callback means "not a format letter" and copies the run
        // unchanged. An empty but non-null string would drop the run instead, so the callbacks'
        // default case has to return QString().
        const QString piece = token(c.toLatin1(), int(n));
        out += piece.isNull() ? format.mid(i, n) : piece;
        i += n;
    }
    return out;
}

// Splits a date or time text into its unsigned numbers. An empty result stands both for a text
// without digits and for one with a character that is neither digit nor separator; callers reject
// both by the count. A minus sign is a mere separator here, so "-5" gives 5.
std::vector<int> numbers(const QString &text)
{
    std::vector<int> out;
    QString digits;
    // The appended blank ends the last run of digits, which would otherwise never be pushed.
    for (const QChar c : text + QLatin1Char(' ')) {
        // QChar::isDigit also accepts digits of other alphabets; the range test limits the match
        // to 0 to 9.
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            // Nine digits are at most 999999999, which fits an int, so toInt below cannot
            // overflow.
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

// Writes the date part only. Here m is the month; minutes have the letter n in vpTimeToText.
QString vpDateToText(double value)
{
    int y, mo, d, h, mi, s, ms;
    decodeDateTime(value, y, mo, d, h, mi, s, ms);
    const FormatSettings &f = formatSettings();
    return render(f.shortDateFormat, [&](char c, int n) -> QString {
        switch (c) {
        case 'd': return pad(d, std::min(n, 2));
        case 'm': return pad(mo, std::min(n, 2));
        // One or two letters give the last two digits of the year, three or more the full year:
        // 2024 becomes "24" or "2024". The short form relies on the century rule in vpTextToDate
        // when it is read back.
        case 'y': return n <= 2 ? pad(y % 100, 2) : pad(y, 4);
        case '/': return QString(f.dateSeparator).repeated(n);
        default: return QString();
        }
    });
}

// Minutes are the letter n; an m in the time format is copied as it stands. Milliseconds are
// decoded but not written, so a fraction of a second does not survive a write and a read.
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

// Reads three numbers in the order of the short date format. The separators between them need not
// match the format, as numbers() accepts several; nothing is returned for any other count or for a
// day that does not exist.
std::optional<double> vpTextToDate(const QString &text)
{
    const std::vector<int> n = numbers(text.trimmed());
    if (n.size() != 3)
        return std::nullopt;
    // The order of day, month and year follows the short date format.
    const QString fmt = formatSettings().shortDateFormat.toLower();
    // Each letter is paired with the position of its first occurrence, and sorting the pairs gives
    // the order of the fields. With "dd/mm/yyyy" the positions are 0, 3 and 6, so "5/3/24" is day
    // 5, month 3, year 24; with "yyyy-mm-dd" the first number would be the year.
    std::vector<std::pair<qsizetype, char>> order{{fmt.indexOf(QLatin1Char('d')), 'd'}, {fmt.indexOf(QLatin1Char('m')), 'm'},
                                                  {fmt.indexOf(QLatin1Char('y')), 'y'}};
    std::sort(order.begin(), order.end());
    int d = 0, m = 0, y = 0;
    for (size_t i = 0; i < 3; ++i)
        (order[i].second == 'd' ? d : order[i].second == 'm' ? m : y) = n[i];
    // Years 0 to 49 become 2000 to 2049, and 50 to 99 become 1950 to 1999. This has to come before
    // the validity check, because leap years depend on the full year.
    if (y < 100)
        y += y < 50 ? 2000 : 1900;
    if (!QDate::isValid(y, m, d) || y > 9999)
        return std::nullopt;
    return encodeDateTime(y, m, d);
}

// Takes hours and minutes, with optional seconds and milliseconds that default to 0. The result is
// a fraction of a day below 1, so "24:00" is refused.
std::optional<double> vpTextToTime(const QString &text)
{
    const std::vector<int> n = numbers(text.trimmed());
    if (n.size() < 2 || n.size() > 4)
        return std::nullopt;
    const int h = n[0], mi = n[1], s = n.size() > 2 ? n[2] : 0, ms = n.size() > 3 ? n[3] : 0;
    if (h > 23 || mi > 59 || s > 59 || ms > 999)
        return std::nullopt;
    // A day has 86400000 milliseconds: "6:00" is 21600000 / 86400000 = 0.25.
    return (h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / 86400000.0;
}

// The first blank divides date from time, so the date itself must not contain one. Without a blank
// the whole text is a date, which is the form WriteDateTime uses for midnight.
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
    // In a TDateTime the fraction counts away from zero even for negative days: day -1 at 6:00 is
    // -1.25, not -0.75.
    return *date < 0 ? *date - *time : *date + *time;
}

// ---- the bound classes ----

namespace {

TvpCustomIniFile *iniObject(const TvpCall &c) { return vpObjectAs<TvpCustomIniFile>(c.instance(), "TCustomIniFile"); }
CustomIniFile &ini(const TvpCall &c) { return iniObject(c)->ini(); }

// The write calls report failure by their result; this makes it an exception that names the file.
void check(bool written, const CustomIniFile &ini)
{
    if (!written)
        throw Exception(QStringLiteral("Unable to write to %1").arg(ini.fileName()), QStringLiteral("EIniFileException"));
}

StringList *listArg(const TvpCall &c, int i) { return c.objArg<StringList>(i, "TStrings"); }

// Two characters per byte, which is why WriteBinaryStream limits its input to half of
// kVpMaxStringLength.
QString hex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

// The text of the ini file: the file's bytes for a TIniFile, the memory image for a
// TMemIniFile. Bytes are copied as they are, so no character is lost to a code page.
QByteArray iniBytes(TvpCustomIniFile *obj)
{
    // The kind of the wrapped object decides, not the class of the wrapper. In the memory case the
    // result holds the current lines, whether or not they have been written to disk.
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

// The counterpart of iniBytes: the memory kind has its lines replaced, the other kind has its file
// written with the bytes given, without a merge with former content.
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

// A date, time or both read back; a text that is no date reads as the default, like a
// missing key.
TvpValue readMoment(const TvpCall &c, std::optional<double> (*parse)(const QString &))
{
    // The empty default makes a missing key and an empty value look alike; both skip the parser
    // and give the script's own default.
    const QString text = ini(c).readString(c.strArg(0), c.strArg(1), QString());
    const std::optional<double> v = text.isEmpty() ? std::nullopt : parse(text);
    return TvpValue::date(v ? *v : c.arg(2).toDouble());
}

void writeText(const TvpCall &c, const QString &text)
{
    CustomIniFile &file = ini(c);
    check(file.writeString(c.strArg(0), c.strArg(1), text), file);
}

// Nothing happens without a stream.
TvpStream *optionalStream(const TvpCall &c) { return c.objArg<TvpStream>(0, "TStream", true); }

// Null when the wrapped object is not the memory kind, so callers test the result. An object whose
// Create has not run still raises in ini().
MemIniFile *memIni(const TvpCall &c) { return dynamic_cast<MemIniFile *>(&ini(c)); }

// The members of both kinds of file.
const std::vector<TvpBoundMethod> &fileMembers()
{
    static const std::vector<TvpBoundMethod> members = {
        {"procedure WriteString(const Section, Ident, Value: String)", [](const TvpCall &c) { writeText(c, c.strArg(2)); }},
        {"function ReadString(const Section, Ident, Default: String): String;",
         [](const TvpCall &c) { return ini(c).readString(c.strArg(0), c.strArg(1), c.strArg(2)); }},
        {"procedure ReadSectionValuesEx(const Section: String; Strings: TStrings)",
         [](const TvpCall &c) {
             // Only the values, one per key line; a repeated name gives the first line's value.
             StringList temp;
             // The values are collected before the target list is cleared, so an exception from
             // the read leaves the script's list as it was. Lines a=1 and a=2 yield "1" twice,
             // since value() looks up by name.
             temp.setStrings(ini(c).readSectionValues(c.strArg(0)));
             StringList *list = listArg(c, 1);
             list->clear();
             for (int i = 0; i < temp.count(); ++i)
                 list->add(temp.value(temp.name(i)));
         }},
        {"procedure DeleteKey(const Section, Ident: String)",
         [](const TvpCall &c) {
             CustomIniFile &file = ini(c);
             check(file.deleteKey(c.strArg(0), c.strArg(1)), file);
         }},
        {"procedure ReadSection(const Section: String; Strings: TStrings)",
         [](const TvpCall &c) { listArg(c, 1)->setStrings(ini(c).readSection(c.strArg(0))); }},
        {"procedure ReadSections(Strings: TStrings)", [](const TvpCall &c) { listArg(c, 0)->setStrings(ini(c).readSections()); }},
        {"procedure ReadSectionValues(const Section: String; Strings: TStrings)",
         [](const TvpCall &c) { listArg(c, 1)->setStrings(ini(c).readSectionValues(c.strArg(0))); }},
        {"procedure EraseSection(const Section: String)",
         [](const TvpCall &c) {
             CustomIniFile &file = ini(c);
             check(file.eraseSection(c.strArg(0)), file);
         }},
    };
    return members;
}

const std::vector<TvpBoundMethod> &streamMembers()
{
    static const std::vector<TvpBoundMethod> members = {
        {"procedure SaveIniFileToStream(oStream: TStream)",
         [](const TvpCall &c) {
             // With no stream the ini object is not touched either, so even one that was never
             // created raises nothing here.
             TvpStream *stream = optionalStream(c);
             if (!stream)
                 return;
             QIODevice &d = stream->open();
             const QByteArray bytes = iniBytes(iniObject(c));
             // A short write counts as a failure too, not just an error result.
             if (d.write(bytes) != bytes.size())
                 throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
         }},
        {"procedure LoadIniFileFromStream(oStream: TStream)",
         [](const TvpCall &c) {
             if (TvpStream *stream = optionalStream(c))
                 setIniBytes(iniObject(c), vpReadRest(stream->open(), kMaxIniFileBytes));
         }},
    };
    return members;
}

// Copies the tables in the order given, so that both file classes can share the common members
// while each is bound with a single list.
std::vector<TvpBoundMethod> joined(std::initializer_list<const std::vector<TvpBoundMethod> *> parts)
{
    std::vector<TvpBoundMethod> all;
    for (const auto *part : parts)
        all.insert(all.end(), part->begin(), part->end());
    return all;
}

} // namespace

// The base is bound first, then the two classes that name it as ancestor. Typed reads and writes
// sit in the base's table; string, section and stream members are listed for the two descendants.
vp_iinirtti::TFunctions::TFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    vpBindClass(
        script,
        {.info = TvpCustomIniFile::staticClassInfo(),
         .ancestor = "TObject",
         .constructors = {{"constructor Create(const FileName: String)",
                           [](const TvpCall &c) {
                               // Serves both kinds, so the wrapper's class picks the ini object to
                               // make. Running Create again on the same object replaces the former
                               // ini object.
                               TvpCustomIniFile *obj = iniObject(c);
                               if (dynamic_cast<TvpMemIniFile *>(obj))
                                   obj->FIni = std::make_unique<MemIniFile>(c.strArg(0));
                               else
                                   obj->FIni = std::make_unique<IniFile>(c.strArg(0));
                           }}},
         .methods = {{"function ReadInteger(const Section, Ident: String; Default: LongInt): LongInt",
                      [](const TvpCall &c) { return int(ini(c).readInteger(c.strArg(0), c.strArg(1), c.intArg(2))); }},
                     {"procedure WriteInteger(const Section, Ident: String; Value: LongInt)",
                      [](const TvpCall &c) {
                          CustomIniFile &file = ini(c);
                          check(file.writeInteger(c.strArg(0), c.strArg(1), c.intArg(2)), file);
                      }},
                     {"function ReadBool(const Section, Ident: String; Default: Boolean): Boolean",
                      [](const TvpCall &c) { return ini(c).readBool(c.strArg(0), c.strArg(1), c.boolArg(2)); }},
                     {"procedure WriteBool(const Section, Ident: String; Value: Boolean)",
                      [](const TvpCall &c) {
                          CustomIniFile &file = ini(c);
                          check(file.writeBool(c.strArg(0), c.strArg(1), c.boolArg(2)), file);
                      }},
                     {"function ReadDate(const Section, Name: String; Default: TDateTime): TDateTime",
                      [](const TvpCall &c) { return readMoment(c, vpTextToDate); }},
                     {"procedure WriteDate(const Section, Name: String; Value: TDateTime)",
                      [](const TvpCall &c) { writeText(c, vpDateToText(c.floatArg(2))); }},
                     {"function ReadDateTime(const Section, Name: String; Default: TDateTime): TDateTime",
                      [](const TvpCall &c) { return readMoment(c, vpTextToDateTime); }},
                     {"procedure WriteDateTime(const Section, Name: String; Value: TDateTime)",
                      [](const TvpCall &c) {
                          const double v = c.floatArg(2);
                          // A whole number is midnight and is written as the date alone: 45000.5
                          // gives date, blank and noon, 45000.0 only the date. vpTextToDateTime
                          // reads both forms.
                          const bool hasTime = v != std::trunc(v);
                          writeText(c, hasTime ? vpDateToText(v) + QLatin1Char(' ') + vpTimeToText(v) : vpDateToText(v));
                      }},
                     {"function ReadFloat(const Section, Name: String; Default: Double): Double",
                      [](const TvpCall &c) {
                          // A missing key reads as an empty text; whatever parseFloat gives no
                          // value for falls back to the default.
                          const auto v = parseFloat(ini(c).readString(c.strArg(0), c.strArg(1), QString()));
                          return v ? *v : c.floatArg(2);
                      }},
                     {"procedure WriteFloat(const Section, Name: String; Value: Double)",
                      [](const TvpCall &c) { writeText(c, floatToStr(c.floatArg(2), formatSettings().decimalSeparator)); }},
                     {"function ReadTime(const Section, Name: String; Default: TDateTime): TDateTime",
                      [](const TvpCall &c) { return readMoment(c, vpTextToTime); }},
                     {"procedure WriteTime(const Section, Name: String; Value: TDateTime);",
                      [](const TvpCall &c) { writeText(c, vpTimeToText(c.floatArg(2))); }},
                     {"function ReadBinaryStream(const Section, Name: String; Value: TStream): Integer",
                      [](const TvpCall &c) {
                          QIODevice &d = c.objArg<TvpStream>(2, "TStream")->open();
                          QString text = ini(c).readString(c.strArg(0), c.strArg(1), QString());
                          // Clears the lowest bit of the length, so an odd last digit is dropped:
                          // "ABC" becomes "AB", one byte. QByteArray::fromHex pairs digits from
                          // the end and would otherwise shift every byte, giving 0A BC.
                          text.truncate(text.size() & ~qsizetype(1));
                          const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
                          // Written at the stream's position, which is left at the start of the data read.
                          const qint64 start = d.pos();
                          if (d.write(bytes) != bytes.size())
                              throw Exception(QStringLiteral("Stream write error"), QStringLiteral("EWriteError"));
                          // Going back to the start lets the script read the data at once. The
                          // return value tells it how many bytes belong to this key, as the stream
                          // may hold older data behind them.
                          d.seek(start);
                          return int(bytes.size());
                      }},
                     {"procedure WriteBinaryStream(const Section, Name: String; Value: TStream)",
                      [](const TvpCall &c) { writeText(c, hex(vpReadRest(c.objArg<TvpStream>(2, "TStream")->open(), kVpMaxStringLength / 2))); }},
                     {"function SectionExists(const Section: String): Boolean", [](const TvpCall &c) { return ini(c).sectionExists(c.strArg(0)); }},
                     {"function ValueExists(const Section, Ident: String): Boolean",
                      [](const TvpCall &c) { return ini(c).valueExists(c.strArg(0), c.strArg(1)); }},
                     {"procedure WriteTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True)",
                      [](const TvpCall &c) {
                          CustomIniFile &file = ini(c);
                          check(file.writeStrings(c.strArg(0), listArg(c, 1)->strings(), c.boolArg(2)), file);
                      }},
                     {"function ReadTStrings(const Section :String; Value :TStrings; IsClear :Boolean = True): String;",
                      [](const TvpCall &c) {
                          StringList *list = listArg(c, 1);
                          // The present lines are passed in along with IsClear, and the script's
                          // list is set once, after the read has succeeded.
                          QStringList lines = list->strings();
                          ini(c).readStrings(c.strArg(0), lines, c.boolArg(2));
                          list->setStrings(lines);
                          return TvpValue(0);
                      }}},
         .properties = {{"FileName", "String", [](const TvpCall &c) { return ini(c).fileName(); }}}});
    // These work on the lines in memory and do nothing when memIni() finds another kind of object.
    static const std::vector<TvpBoundMethod> memoryMembers = {
        {"procedure Clear", [](const TvpCall &c) { if (MemIniFile *mem = memIni(c)) mem->clear(); }},
        {"procedure GetStrings(List: TStrings)",
         [](const TvpCall &c) {
             if (MemIniFile *mem = memIni(c))
                 listArg(c, 0)->setStrings(mem->strings());
         }},
        {"procedure SetStrings(List: TStrings)",
         [](const TvpCall &c) {
             if (MemIniFile *mem = memIni(c))
                 mem->setStrings(listArg(c, 0)->strings());
         }},
    };
    vpBindClass(script, {.info = TvpMemIniFile::staticClassInfo(),
                         .ancestor = "TCustomIniFile",
                         .constructors = {{"constructor Create(const FileName: String)",
                                           [](const TvpCall &c) {
                                               c.self<TvpMemIniFile>()->FIni = std::make_unique<MemIniFile>(c.strArg(0));
                                           }}},
                         .methods = joined({&fileMembers(), &memoryMembers, &streamMembers()})});
    // No constructor is listed here: the base's Create has the branch that makes the IniFile for
    // this class.
    vpBindClass(script, {.info = TvpIniFile::staticClassInfo(), .ancestor = "TCustomIniFile", .methods = joined({&fileMembers(), &streamMembers()})});
}

} // namespace tarmin::script
