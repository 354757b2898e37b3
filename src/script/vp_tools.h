#pragma once
#include "script/vp_items.h"

#include <QPoint>
#include <vector>

namespace tarmin::script {

class TvpScript;

TvpVarType VarTypeOfTypeName(const QString &typeName, const TvpScript *script);
bool IsClassAssignable(const QString &className1, const QString &className2, const TvpScript *script);
// May a value of static type B be used where A is expected?
bool TypeRecsCompatible(const TvpTypeRec &a, const TvpTypeRec &b, const TvpScript *script);
// May item V2 be assigned to item V1?
bool VariablesAssignable(const TvpCustomVariable *v1, const TvpCustomVariable *v2, const TvpScript *script);
// A new item from a declaration text such as "procedure DecodeDate(D: TDateTime; var Y, M, D: Word)";
// its children are the parameters.
TvpCustomVariable *ParseMemberDeclaration(const QString &text, const TvpScript *script);
// The name a declaration text declares, as ParseMemberDeclaration reads it.
QString MemberDeclarationName(const QString &text);
TvpValue LiteralToVariant(const QString &text);
// The same for a literal seen where it stands: plain digits are read in place.
TvpValue LiteralToVariant(QStringView text);
// Where the first colon of a "line:col" stands, or -1; looked for by hand, as positions are a
// few characters long and a general search cost more than reading them.
qsizetype SourcePosColon(QStringView text);
// "line:col" as a point (X column, Y line); empty text gives (0, 0).
QPoint SourcePosToPoint(QStringView text);

// One argument of the text-formatting functions.
struct TvpOpenArg {
    enum Kind { Integer, Boolean, Char, Extended, ShortString, Object, WideChar, AnsiString, Currency,
                Variant, WideString, Int64, UnicodeString, Pointer };
    Kind kind = Integer;
    int64_t i = 0;
    double d = 0;
    QString s;
    TvpValue v;
};
using TVarRecArray = std::vector<TvpOpenArg>;

TvpValue OpenArgToVariant(const TvpOpenArg &item);
TVarRecArray VariantToOpenArgs(const TvpValue &array);

} // namespace tarmin::script
