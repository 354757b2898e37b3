/*
 * Type rules, declaration parsing and conversions that link script text to TvpValue. The type
 * checks reduce a type name to a TvpVarType through the script's items, then decide whether one
 * type may stand where another is expected, walking class ancestors where needed.
 * ParseMemberDeclaration moves a small reader over a declaration, builds an item with its
 * parameters, and turns default values into TvpValue through LiteralToVariant. Literals and source
 * positions share plainDigits as their fast path. The last two functions convert between values
 * and the tagged arguments of text formatting. No state is kept between calls.
 */
#include "script/vp_tools.h"

#include "common/floatformat.h"
#include "script/vp_errors.h"
#include "script/vp_script.h"

namespace tarmin::script {

// A name the script does not know, or a non-empty name with a null script, is taken as a class. An
// empty name, as a procedure's missing result type leaves it, means Variant.
TvpVarType VarTypeOfTypeName(const QString &typeName, const TvpScript *script)
{
    if (typeName.isEmpty())
        return fvtVariant;
    TvpCustomVariable *item = script ? script->Find(typeName) : nullptr;
    if (!item)
        return fvtClass;
    return item->FTyp;
}

// Climbs from className2 through FAncestor until it meets the item of className1, so a class is
// assignable to itself and to its ancestors. Both names must be found in the script: an unknown
// one gives false even when the two names are equal.
bool IsClassAssignable(const QString &className1, const QString &className2, const TvpScript *script)
{
    if (!script)
        return false;
    TvpClassVariable *target = script->FindClass(className1);
    TvpClassVariable *cls = script->FindClass(className2);
    if (!target || !cls)
        return false;
    // The depth limit ends the walk when ancestors form a loop, such as A naming B and B naming A;
    // after 256 steps the answer is false.
    for (int depth = 0; cls && depth < 256; ++depth) {
        if (cls == target)
            return true;
        if (cls->FAncestor.isEmpty())
            return false;
        cls = script->FindClass(cls->FAncestor);
    }
    return false;
}

// The outer switch is on the expected type a, and t is the type offered. The relation is not
// symmetric: a base class accepts a derived one but not the reverse, and Variant accepts a
// Constructor while a Constructor accepts nothing.
bool TypeRecsCompatible(const TvpTypeRec &a, const TvpTypeRec &b, const TvpScript *script)
{
    const TvpVarType t = b.Typ;
    switch (a.Typ) {
    case fvtInt:
    case fvtInt64:
        return t == fvtInt || t == fvtFloat || t == fvtVariant || t == fvtEnum || t == fvtInt64;
    case fvtBool:
        return t == fvtBool || t == fvtVariant;
    case fvtFloat:
        return t == fvtInt || t == fvtFloat || t == fvtVariant || t == fvtInt64;
    case fvtChar:
    case fvtString:
        return t == fvtChar || t == fvtString || t == fvtVariant;
    case fvtClass:
        return t == fvtVariant || (t == fvtClass && IsClassAssignable(a.TypeName, b.TypeName, script));
    case fvtArray:
        return t == fvtArray || t == fvtVariant;
    case fvtVariant:
        return true;
    // Two enums match by type name, ignoring case, so a value of one enum does not fit another
    // although both accept integers.
    case fvtEnum:
        return t == fvtInt || t == fvtVariant || t == fvtInt64
            || (t == fvtEnum && a.TypeName.compare(b.TypeName, Qt::CaseInsensitive) == 0);
    case fvtConstructor:
        return false;
    }
    return false;
}

// Stricter than TypeRecsCompatible in one case: that table lets a Float stand where an Int is
// expected, but a Float item may not be assigned to an Int item. v1 is the target.
bool VariablesAssignable(const TvpCustomVariable *v1, const TvpCustomVariable *v2, const TvpScript *script)
{
    if (v1->FTyp == fvtInt && v2->FTyp == fvtFloat)
        return false;
    return TypeRecsCompatible(v1->TypeRec(), v2->TypeRec(), script);
}

namespace {

// A small reader of declaration texts.
struct DeclReader {
    // A reference, not a copy: the text must outlive the reader.
    const QString &t;
    int p = 0;
    explicit DeclReader(const QString &text) : t(text) {}
    bool atEnd() const { return p >= t.size(); }
    QChar peek() const { return atEnd() ? QChar() : t.at(p); }
    void skipBlanks()
    {
        while (!atEnd() && t.at(p).unicode() <= ' ')
            ++p;
    }
    // ASCII, which every declaration of the class library is written in, without the Unicode tables.
    static bool identChar(QChar c)
    {
        // Codes from 127 up count as identifier characters, the same limit TvpParser::isWordChar
        // uses.
        const char16_t u = c.unicode();
        if (u >= 127)
            return true;
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
    }
    // Gives an empty string, with only blanks skipped, when no identifier starts here. The
    // parameter loop below relies on that to find the end of a name list.
    QString ident()
    {
        skipBlanks();
        const int start = p;
        while (!atEnd() && identChar(t.at(p)))
            ++p;
        return t.mid(start, p - start);
    }
    // Blanks before c are consumed even when c is not there; the rest of the position is kept. At
    // the end of the text peek() gives a null character, so a real punctuation character cannot
    // match.
    bool take(QChar c)
    {
        skipBlanks();
        if (peek() == c) {
            ++p;
            return true;
        }
        return false;
    }
    // A sign belongs to the number only straight after an exponent letter: "1e-5" is read whole,
    // while "1-5" stops after the 1. A leading minus is left to the caller.
    QString number()
    {
        const int start = p;
        if (peek() == QLatin1Char('$')) {
            ++p;
            while (!atEnd() && identChar(t.at(p)))
                ++p;
        } else {
            while (!atEnd() && (t.at(p).isDigit() || t.at(p) == QLatin1Char('.')
                                || t.at(p) == QLatin1Char('e') || t.at(p) == QLatin1Char('E')
                                || ((t.at(p) == QLatin1Char('+') || t.at(p) == QLatin1Char('-'))
                                    && p > start && (t.at(p - 1) == QLatin1Char('e') || t.at(p - 1) == QLatin1Char('E')))))
                ++p;
        }
        return t.mid(start, p - start);
    }
    // Must be called with p on the opening quote. Both quotes stay in the result, because
    // LiteralToVariant knows a text literal by its first quote and cuts off both ends.
    QString quoted()
    {
        const int start = p++;
        while (!atEnd() && t.at(p) != QLatin1Char('\''))
            ++p;
        if (!atEnd())
            ++p;
        return t.mid(start, p - start);
    }
};

} // namespace

// The first identifier is the kind word, such as "procedure", and is dropped; the second is the
// name. This must stay in step with how ParseMemberDeclaration finds the name.
QString MemberDeclarationName(const QString &text)
{
    DeclReader r(text);
    r.ident();
    return r.ident();
}

// Reads the kind word, the name, then groups of parameters split by ';'. For "function Add(A, B:
// Integer; S: string = 'x'): Integer" the item Add has the result type Integer and the parameters
// A, B and S, S with the default x. The item is created with new and handed to the caller.
TvpCustomVariable *ParseMemberDeclaration(const QString &text, const TvpScript *script)
{
    DeclReader r(text);
    QString first = r.ident();
    bool isMacro = false;
    // The prefix is joined to the kind word: "macrofunction" loses five characters and goes on as
    // "function".
    if (first.startsWith(QLatin1String("macro"), Qt::CaseInsensitive)) {
        isMacro = true;
        first = first.mid(5);
    }
    const bool isFunc = first.compare(QLatin1String("function"), Qt::CaseInsensitive) == 0;
    const QString name = r.ident();
    QString resultType;
    if (isFunc) {
        // Parameters have colons of their own, so the result type is looked for after the last one
        // in the text. A second reader is used, leaving r just behind the name for the parameters.
        const int colon = int(text.lastIndexOf(QLatin1Char(':')));
        if (colon >= 0) {
            DeclReader tail(text);
            tail.p = colon + 1;
            resultType = tail.ident();
        }
    }
    auto *item = new TvpCustomVariable(name, VarTypeOfTypeName(resultType, script), resultType);
    item->FIsMacro = isMacro;
    if (!r.take(QLatin1Char('(')))
        return item;
    for (;;) {
        bool isVar = false;
        QStringList names;
        // Collects the names of one group until ident() finds none, normally at the ':'. The comma
        // is optional because "var" and "const" are followed by a blank: "var Y, M: Word" sets
        // isVar, then takes Y and M. The flag holds for the whole group.
        for (;;) {
            const QString id = r.ident();
            if (id.isEmpty())
                break;
            if (id.compare(QLatin1String("var"), Qt::CaseInsensitive) == 0)
                isVar = true;
            else if (id.compare(QLatin1String("const"), Qt::CaseInsensitive) != 0)
                names << id;
            if (!r.take(QLatin1Char(',')))
                continue;
        }
        // An empty list "()" has no colon and ends here without parameters.
        if (!r.take(QLatin1Char(':')))
            break;
        const QString typeName = r.ident();
        TvpValue def = TvpValue::null();
        bool hasDefault = false;
        if (r.take(QLatin1Char('='))) {
            hasDefault = true;
            r.skipBlanks();
            const QChar c = r.peek();
            // The first character picks the reader: a digit or '$' for a number, a quote for text,
            // a minus for a negative number, otherwise the name of an item whose present value is
            // taken. A name that is not found gives Null, and the parameter still counts as having
            // a default.
            if (c.isDigit() || c == QLatin1Char('$'))
                def = LiteralToVariant(r.number());
            else if (c == QLatin1Char('\''))
                def = LiteralToVariant(r.quoted());
            else if (c == QLatin1Char('-')) {
                // Blanks between the sign and the digits are dropped, so "- 5" is converted as
                // "-5".
                ++r.p;
                r.skipBlanks();
                def = LiteralToVariant(QLatin1Char('-') + r.number());
            } else {
                const QString id = r.ident();
                TvpCustomVariable *found = script ? script->Find(id) : nullptr;
                def = found ? found->GetValue() : TvpValue::null();
            }
        }
        const TvpVarType typ = VarTypeOfTypeName(typeName, script);
        for (int i = 0; i < names.size(); ++i) {
            // The default goes to the last name of a group: in "A, B: Integer = 3" B is optional
            // and A is not.
            const bool last = i == names.size() - 1;
            auto *p = new TvpParamItem(names[i], typ, typeName, last && hasDefault, isVar);
            if (last && hasDefault)
                p->FDefValue = def;
            item->Add(p);
        }
        if (r.take(QLatin1Char(';')))
            continue;
        break;
    }
    return item;
}

namespace {
int plainDigits(QStringView s);
} // namespace

TvpValue LiteralToVariant(QStringView text)
{
    // At most nine digits: always an Integer, as the general reading finds it.
    const int plain = plainDigits(text);
    return plain >= 0 ? TvpValue(plain) : LiteralToVariant(text.toString());
}

// Tries a whole number first and a float second. "$FF" gives the Integer 255, "3000000000" an
// Int64 as it exceeds 2147483647, and "1.5" fails as a whole number and becomes a float. Empty
// text gives Null; text that fits none of these raises EConvertError.
TvpValue LiteralToVariant(const QString &text)
{
    if (text.isEmpty())
        return TvpValue::null();
    if (text.startsWith(QLatin1Char('\'')))
        return TvpValue(text.mid(1, text.size() - 2));
    TvpValue asText(text);
    bool whole = true;
    int64_t v = 0;
    // toInt64 reports text that is not a whole number by raising, which here just means that the
    // float reading comes next.
    try {
        v = asText.toInt64();
    } catch (const Exception &) {
        whole = false;
    }
    if (whole) {
        if (v > 2147483647 || v < -2147483647 - 1)
            return TvpValue(v);
        return TvpValue(int(v));
    }
    if (const auto d = parseFloat(text))
        return TvpValue(*d);
    throw Exception(QStringLiteral("'%1' is not a valid floating point value").arg(text), QStringLiteral("EConvertError"));
}

namespace {

// A number of at most nine plain digits, or -1.
int plainDigits(QStringView s)
{
    // Nine digits cannot overflow an int, as 999999999 is below 2147483647. Signs are refused, so
    // -1 cannot be mistaken for a value that was read.
    if (s.isEmpty() || s.size() > 9)
        return -1;
    int v = 0;
    for (const QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

} // namespace

qsizetype SourcePosColon(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == u':')
            return i;
    return -1;
}

// The text has the line first while the point has the column first: "12:5" gives x 5 and y 12.
// Text without a colon is a line alone, with column 0. The general way also accepts blanks around
// the numbers and raises EConvertError for a part that is not a number.
QPoint SourcePosToPoint(QStringView text)
{
    if (text.isEmpty())
        return QPoint(0, 0);
    const int colon = int(SourcePosColon(text));
    // The compiler's own "line:column" is read in place; anything else the general way below.
    if (colon > 0) {
        const int line = plainDigits(text.first(colon)), column = plainDigits(text.sliced(colon + 1));
        if (line >= 0 && column >= 0)
            return QPoint(column, line);
    }
    auto toInt = [&](const QString &s) {
        bool ok = false;
        const int v = s.trimmed().toInt(&ok);
        if (!ok)
            throw Exception(QStringLiteral("'%1' is not a valid integer value").arg(s), QStringLiteral("EConvertError"));
        return v;
    };
    if (colon < 0)
        return QPoint(0, toInt(text.toString()));
    return QPoint(toInt(text.mid(colon + 1, 255).toString()), toInt(text.left(colon).toString()));
}

// Object handles become plain Integers and the character kinds keep one character. The string
// kinds keep their own type codes where they have one, so text passed through VariantToOpenArgs
// comes back with the same code. A Pointer gives Null.
TvpValue OpenArgToVariant(const TvpOpenArg &item)
{
    switch (item.kind) {
    case TvpOpenArg::Integer:
    case TvpOpenArg::Object: return TvpValue(int(item.i));
    case TvpOpenArg::Boolean: return TvpValue(item.i != 0);
    case TvpOpenArg::Char:
    case TvpOpenArg::WideChar: return TvpValue(item.s.left(1));
    case TvpOpenArg::Extended:
    case TvpOpenArg::Currency: return TvpValue(item.d);
    case TvpOpenArg::ShortString: return TvpValue(item.s);
    case TvpOpenArg::AnsiString: return TvpValue::string(varString, item.s);
    case TvpOpenArg::WideString: return TvpValue::string(varOleStr, item.s);
    case TvpOpenArg::UnicodeString: return TvpValue(item.s);
    case TvpOpenArg::Int64: return TvpValue(int64_t(item.i));
    case TvpOpenArg::Variant: return item.v;
    default: return TvpValue::null();
    }
}

// Turns a one-dimensional array into an argument list; another value gives an empty list. Indexes
// run from 0 and those below the low bound are skipped, so an array 1..3 gives three arguments,
// the first from element 1.
TVarRecArray VariantToOpenArgs(const TvpValue &array)
{
    TVarRecArray out;
    if (!array.isArray() || array.dimCount() != 1)
        return out;
    const int high = array.highBound(1);
    for (int i = 0; i <= high; ++i) {
        if (i < array.lowBound(1))
            continue;
        const TvpValue &v = array.element(&i, 1);
        TvpOpenArg a;
        switch (v.type()) {
        case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
            a.kind = TvpOpenArg::Integer;
            a.i = v.toInt();
            break;
        case varSingle: case varDouble: case varCurrency: case varDate:
            a.kind = TvpOpenArg::Extended;
            a.d = v.toDouble();
            break;
        case varOleStr:
            a.kind = TvpOpenArg::WideString;
            a.s = v.rawString();
            break;
        case varBoolean:
            a.kind = TvpOpenArg::Boolean;
            a.i = v.rawInt();
            break;
        case varInt64:
            a.kind = TvpOpenArg::Int64;
            a.i = v.rawInt();
            break;
        case varString:
            // The 8-bit text is passed whole (no short-string cut).
            a.kind = TvpOpenArg::AnsiString;
            a.s = v.rawString();
            break;
        case varUString:
            a.kind = TvpOpenArg::UnicodeString;
            a.s = v.rawString();
            break;
        // A nested array is passed on as a Variant; what is left, Null and Empty among them,
        // becomes the Integer 0 so that later arguments keep their places.
        default:
            if (v.isArray()) {
                a.kind = TvpOpenArg::Variant;
                a.v = v;
            } else {
                a.kind = TvpOpenArg::Integer;
                a.i = 0;
            }
            break;
        }
        out.push_back(a);
    }
    return out;
}

} // namespace tarmin::script
