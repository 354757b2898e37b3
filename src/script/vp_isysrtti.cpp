/*
 * Supplies the list of factories that create binding modules, and the module that gives a script
 * its basic vocabulary. A factory takes a script, and constructing the module does the whole
 * registration on it. The constructor works from types to constants, helper items and variables,
 * then hands over to vpRegisterSysFunctions for the functions, and ends with the value-type codes.
 */
#include "script/vp_isysrtti.h"

#include "script/vp_iclassesrtti.h"
#ifndef TARMIN_SCRIPT_HEADLESS
#include "script/vp_igraphicsrtti.h"
#endif
#include "script/vp_iinirtti.h"

namespace tarmin::script {

// The list is built on the first call, so it does not depend on the initialisation order of other
// statics. It is returned by reference: a factory appended by a caller stays for later calls.
std::vector<TvpRTTIModuleFactory> &RTTIModuleClasses()
{
    static std::vector<TvpRTTIModuleFactory> list{&TvpSysFunctions::Make, &vp_iinirtti::TFunctions::Make,
                                                  &vp_iclassesrtti::TFunctions::Make,
#ifndef TARMIN_SCRIPT_HEADLESS
                                                  // Without it, the module of windows brings the graphics in.
                                                  &vp_igraphicsrtti::TFunctions::Make
#endif
    };
    return list;
}

TvpSysFunctions::TvpSysFunctions(TvpScript *script) : TvpRTTIModule(script)
{
    static const struct {
        const char *name;
        TvpVarType typ;
    } types[] = {
        {"Byte", fvtInt}, {"Word", fvtInt}, {"Integer", fvtInt}, {"Int64", fvtInt64}, {"Longint", fvtInt},
        {"Cardinal", fvtInt}, {"TColor", fvtInt}, {"TAlphaColor", fvtInt}, {"Boolean", fvtBool}, {"Real", fvtFloat},
        {"Single", fvtFloat}, {"Double", fvtFloat}, {"Extended", fvtFloat}, {"Currency", fvtFloat}, {"TDate", fvtFloat},
        {"TTime", fvtFloat}, {"TDateTime", fvtFloat}, {"Char", fvtChar}, {"String", fvtString}, {"Variant", fvtVariant},
        {"Pointer", fvtVariant}, {"Array", fvtArray}, {"Constructor", fvtConstructor},
    };
    // Types go in first, because the constants and variables below refer to them by name.
    for (const auto &t : types)
        script->AddType(QLatin1String(t.name), t.typ);
    script->AddConst(QStringLiteral("True"), QStringLiteral("Boolean"), TvpValue(true));
    script->AddConst(QStringLiteral("False"), QStringLiteral("Boolean"), TvpValue(false));
    // nil is the integer 0, while Null is the null value, so the two are distinct.
    script->AddConst(QStringLiteral("nil"), QStringLiteral("Variant"), TvpValue(0));
    script->AddConst(QStringLiteral("Null"), QStringLiteral("Variant"), TvpValue::null());
    script->Add(QStringLiteral("__StringHelper"), new TvpStringHelper);
    script->Add(QStringLiteral("__ArrayHelper"), new TvpArrayHelper(QStringLiteral("__ArrayHelper"), -1, fvtVariant, QStringLiteral("Variant")));
    script->AddVariable(QStringLiteral("ExceptionClassName"), QStringLiteral("String"), TvpValue(QString()));
    script->AddVariable(QStringLiteral("ExceptionMessage"), QStringLiteral("String"), TvpValue(QString()));
    // The module's category strings have their values by now, since member initialisers run before
    // the constructor body.
    vpRegisterSysFunctions(script, this);
    static const struct {
        const char *name;
        int value;
    } codes[] = {
        {"varEmpty", 0}, {"varNull", 1}, {"varSmallint", 2}, {"varInteger", 3}, {"varSingle", 4},
        {"varDouble", 5}, {"varCurrency", 6}, {"varDate", 7}, {"varOleStr", 8}, {"varDispatch", 9},
        {"varError", 10}, {"varBoolean", 11}, {"varVariant", 12}, {"varUnknown", 13}, {"varShortInt", 16},
        {"varByte", 17}, {"varWord", 18}, {"varLongWord", 19}, {"varInt64", 20}, {"varStrArg", 72},
        {"varString", 256}, {"varAny", 257}, {"varTypeMask", 0xFFF}, {"varArray", 0x2000}, {"varByRef", 0x4000},
    };
    // varArray and varByRef lie outside varTypeMask, so masking recovers the element type: 0x2003
    // and 0xFFF give 3, varInteger.
    for (const auto &c : codes)
        script->AddConst(QLatin1String(c.name), QStringLiteral("Integer"), TvpValue(c.value));
}

} // namespace tarmin::script
