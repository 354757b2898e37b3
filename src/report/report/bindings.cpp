/*
 * Makes the report library known to a script. Building a TFunctions registers, in this order,
 * constants, enumerations, classes, the global variables object and the date and aggregate
 * functions, all on the one script passed in. A class is bound by its class info and the name of
 * its ancestor; members written out here are lambdas that fetch the target object with self, read
 * arguments by position and turn results into script values. Report classes are bound before the
 * classes that name them as ancestor, and the enumerations before the properties that use them as
 * types.
 */
#include "report/report/bindings.h"

#include "common/exception.h"
#include "common/formatsettings.h"
#include "report/core/styles.h"
#include "report/report/report.h"
#include "report/views/band.h"
#include "report/views/fill.h"
#include "report/views/frame.h"
#include "report/views/highlight.h"
#include "report/views/memoview.h"
#include "report/views/view.h"
#include "script/vp_binding.h"

#include <QDate>

namespace tarmin::report {

using namespace tarmin::script;

namespace {

struct FloatConst {
    const char *name;
    double value;
};
// The inch and centimetre entries follow from 96 units to the inch: 96 / 2.54 = 37.7953 to the
// centimetre, and a tenth of each gives 9.6 and 3.77953.
const FloatConst kFloatConsts[] = {{"qv01cm", 3.77953}, {"qv1cm", 37.7953}, {"qv01in", 9.6},
                                   {"qv1in", 96},       {"qv1CharX", 9.6},  {"qv1CharY", 17}};

// The names form one comma-separated list, as in a Pascal enumeration. isSet is for types whose
// values combine, such as several frame sides at once, and decides between AddEnumSet and AddEnum.
struct EnumDecl {
    const char *type;
    bool isSet;
    const char *names;
};
// Keep the order inside a list in step with the C++ enumeration: fieldProperty, for one, hands a
// field type to the script as a bare number, which names the right value only while both orders
// agree.
const EnumDecl kEnums[] = {
    {"TqnvStretchMode", false, "smDontStretch, smActualHeight, smMaxHeight"},
    {"TqnvShiftMode", false, "smDontShift, smAlways, smWhenOverlapped"},
    {"TqnvDuplexMode", false, "dmNone, dmVertical, dmHorizontal, dmSimplex"},
    {"TqnvAlign", false, "baNone, baLeft, baRight, baCenter, baWidth, baBottom, baClient, baHidden"},
    {"TqnvFrameStyle", false, "fsSolid, fsDash, fsDot, fsDashDot, fsDashDotDot, fsDouble"},
    {"TqnvFrameTypes", true, "ftLeft, ftRight, ftTop, ftBottom"},
    {"TqnvAnchors", true, "fraLeft, fraTop, fraRight, fraBottom"},
    {"TqnvHAlign", false, "haLeft, haRight, haCenter, haBlock"},
    {"TqnvVAlign", false, "vaTop, vaBottom, vaCenter"},
    {"TqnvRestrictions", true, "rfDontModify, rfDontSize, rfDontMove, rfDontDelete, rfDontEdit, rfDontEditInPreview, rfDontCopy"},
    {"TqnvShapeKind", false, "skRectangle, skRoundRectangle, skEllipse, skTriangle, skDiamond, skDiagonal1, skDiagonal2"},
    {"TqnvPreviewButtons", true,
     "pbPrint, pbLoad, pbSave, pbExport, pbZoom, pbFind, pbOutline, pbPageSetup, pbTools, pbEdit, pbNavigator, pbExportQuick, "
     "pbNoClose, pbNoFullScreen, pbNoEmail, pbCopy, pbPaste, pbSelection, pbInplaceEdit"},
    {"TqnvZoomMode", false, "zmDefault, zmWholePage, zmPageWidth, zmManyPages"},
    {"TqnvPrintPages", false, "ppAll, ppOdd, ppEven"},
    {"TqnvDMPFontStyles", true, "fsxBold, fsxItalic, fsxUnderline, fsxSuperScript, fsxSubScript, fsxCondensed, fsxWide, fsx12cpi, fsx15cpi"},
    {"TqnvRangeBegin", false, "rbFirst, rbCurrent"},
    {"TqnvRangeEnd", false, "reLast, reCurrent, reCount"},
    {"TqnvFieldType", false, "fftNumeric, fftString, fftBoolean"},
    {"TqnvFormatKind", false, "fkText, fkNumeric, fkDateTime, fkBoolean"},
    {"TqnvFillType", false, "ftBrush, ftGradient, ftGlass"},
    {"TqnvPrintMode", false, "pmDefault, pmSplit, pmJoin, pmScale"},
    {"TqnvVisibilityTypes", true, "vsPreview, vsExport, vsPrint"},
    {"TqnvUnderlinesTextMode", false, "ulmNone, ulmUnderlinesAll, ulmUnderlinesText, ulmUnderlinesTextAndEmptyLines"},
    {"TqnvHyperlinkKind", false, "hkURL, hkAnchor, hkPageNumber, hkDetailReport, hkDetailPage, hkCustom, hkNone"},
    {"TqnvProcessAtMode", false,
     "paDefault, paReportFinished, paReportPageFinished, paPageFinished, paColumnFinished, paDataFinished, paGroupFinished, paCustom"},
    {"TPDFSignatureKind", false, "skInvisible, skVisible, skEmpty"},
    {"TqnvDataLinkProcessing", false, "dpString, dpExpression"},
    {"TqnvDataLinkLoading", true, "dltOnGetData, dltOnPreview"},
};

// Serves the three As functions of a fill. The script holds the fill under its base class, and the
// real kind is tested when the function is called.
template <class T>
TvpValue castFill(const TvpCall &c)
{
    // The cast gives null for a fill of another kind, so AsBrushFill on a gradient fill raises
    // EInvalidCast in place of handing the script an empty object.
    auto *fill = dynamic_cast<T *>(c.self<TqnvCustomFill>());
    if (!fill)
        throw Exception(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
    // Passes on the fill itself, not a new one, so what a script sets through the result changes
    // the fill it started from.
    return vpObjectValue(fill);
}

// A date argument as day, month or year, read back through its text as the date functions do.
int datePart(const TvpCall &c, const char *format)
{
    // Day 0 is 30 December 1899 and the fraction, the time of day, is cut off: 2.75 becomes 2,
    // which is 1 January 1900, so the formats d, M and yyyy give 1, 1 and 1900.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(c.floatArg(0)));
    return date.toString(QLatin1String(format)).toInt();
}

// The As functions are declared once, on the base class. The three kinds below name it as ancestor
// and add no members here, so a script can ask any fill for its kind.
void bindFills(TvpScript *script)
{
    vpBindClass(script, {.info = TqnvCustomFill::staticClassInfo(), .ancestor = "TPersistent",
                         .methods = {{"function AsBrushFill: TqnvBrushFill", castFill<TqnvBrushFill>},
                                     {"function AsGradientFill: TqnvGradientFill", castFill<TqnvGradientFill>},
                                     {"function AsGlassFill: TqnvGlassFill", castFill<TqnvGlassFill>}}});
    vpBindClass(script, {.info = TqnvBrushFill::staticClassInfo(), .ancestor = "TqnvCustomFill"});
    vpBindClass(script, {.info = TqnvGradientFill::staticClassInfo(), .ancestor = "TqnvCustomFill"});
    vpBindClass(script, {.info = TqnvGlassFill::staticClassInfo(), .ancestor = "TqnvCustomFill"});
}

// One reader for the four indexed properties of a data set. The number is fixed by the lambdas in
// bindComponents: 0 display text, 1 display width, 2 field type and 3, by way of default, the
// value; a new property needs a new number in both places.
TvpValue fieldProperty(const TvpCall &c, int which)
{
    auto *ds = c.self<TqnvDataSet>();
    // The index between the brackets in the script arrives as the first argument, here the name of
    // the field.
    const QString field = c.strArg(0);
    switch (which) {
    case 0: return ds->GetDisplayText(field);
    case 1: return ds->GetDisplayWidth(field);
    // An enumeration value travels as its number; the property is declared as TqnvFieldType, which
    // gives the script the names for it.
    case 2: return int(ds->GetFieldType(field));
    default: return vpFromVariant(ds->GetValue(field));
    }
}

// Binds from the base class downwards, because an ancestor is given only as text: with this order
// a report class named there has been bound before. TComponent, TPersistent and other names
// outside the report library have to be known to the script already.
void bindComponents(TvpScript *script)
{
    vpBindClass(script, {.info = TqnvComponent::staticClassInfo(), .ancestor = "TComponent",
                         .methods = {{"procedure Clear", [](const TvpCall &c) { c.self<TqnvComponent>()->Clear(); }},
                                     {"function FindObject(s: String): TqnvComponent",
                                      [](const TvpCall &c) { return vpObjectValue(c.self<TqnvComponent>()->FindObject(c.strArg(0))); }},
                                     {"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)",
                                      [](const TvpCall &c) {
                                          // The arguments are read by position, so their order
                                          // must follow the declaration text above: left, top,
                                          // width, height.
                                          c.self<TqnvComponent>()->SetBounds(c.floatArg(0), c.floatArg(1), c.floatArg(2), c.floatArg(3));
                                      }}},
                         .properties = {{"Parent", "TqnvComponent",
                                         [](const TvpCall &c) { return vpObjectValue(c.self<TqnvComponent>()->Parent()); },
                                         [](const TvpCall &c, const TvpValue &v) {
                                             // The script value is first resolved to its object as
                                             // a TqnvComponent, and only that pointer reaches
                                             // SetParent. AbsLeft and AbsTop below have no second
                                             // lambda and can only be read.
                                             c.self<TqnvComponent>()->SetParent(vpObjectAs<TqnvComponent>(vpHandleOfValue(v), "TqnvComponent", true));
                                         }},
                                        {"AbsLeft", "Extended", [](const TvpCall &c) { return c.self<TqnvComponent>()->AbsLeft(); }},
                                        {"AbsTop", "Extended", [](const TvpCall &c) { return c.self<TqnvComponent>()->AbsTop(); }}}});
    // Bound for its place in the chain: data sets, views and bands below name it, directly or
    // through others, as ancestor.
    vpBindClass(script, {.info = TqnvReportComponent::staticClassInfo(), .ancestor = "TqnvComponent"});
    vpBindClass(script, {.info = TqnvDialogComponent::staticClassInfo(), .ancestor = "TqnvReportComponent"});
    // The moves act on the very object the engine steps through. A script that calls Next on the
    // data set of a running band makes RunDataBand miss a record, and First would send it back to
    // the start.
    vpBindClass(
        script,
        {.info = TqnvDataSet::staticClassInfo(), .ancestor = "TqnvDialogComponent",
         .methods = {{"procedure Open", [](const TvpCall &c) { c.self<TqnvDataSet>()->Open(); }},
                     {"procedure Close", [](const TvpCall &c) { c.self<TqnvDataSet>()->Close(); }},
                     {"procedure First", [](const TvpCall &c) { c.self<TqnvDataSet>()->First(); }},
                     {"procedure Next", [](const TvpCall &c) { c.self<TqnvDataSet>()->Next(); }},
                     {"procedure Prior", [](const TvpCall &c) { c.self<TqnvDataSet>()->Prior(); }},
                     {"function Eof: Boolean", [](const TvpCall &c) { return c.self<TqnvDataSet>()->Eof(); }},
                     {"function FieldsCount: Integer", [](const TvpCall &c) { return c.self<TqnvDataSet>()->FieldsCount(); }},
                     {"function HasField(const fName: String): Boolean",
                      [](const TvpCall &c) { return c.self<TqnvDataSet>()->HasField(c.strArg(0)); }},
                     {"function IsBlobField(const fName: String): Boolean",
                      [](const TvpCall &c) { return c.self<TqnvDataSet>()->IsBlobField(c.strArg(0)); }},
                     {"function RecordCount: Integer", [](const TvpCall &c) { return c.self<TqnvDataSet>()->RecordCount(); }},
                     {"procedure GetFieldList(List: TStrings)",
                      [](const TvpCall &c) {
                          // The field names are gathered in a local Qt list, the type GetFieldList
                          // fills, and then handed to the script's TStrings object in one call.
                          QStringList fields;
                          c.self<TqnvDataSet>()->GetFieldList(fields);
                          c.objArg<StringList>(0, "TStrings")->setStrings(fields);
                      }}},
         .properties = {{"RecNo", "Integer", [](const TvpCall &c) { return c.self<TqnvDataSet>()->RecNo(); }}},
         .indexProperties = {{"DisplayText", "String", "String", [](const TvpCall &c) { return fieldProperty(c, 0); }},
                             {"DisplayWidth", "String", "Integer", [](const TvpCall &c) { return fieldProperty(c, 1); }},
                             {"FieldType", "String", "TqnvFieldType", [](const TvpCall &c) { return fieldProperty(c, 2); }},
                             {"Value", "String", "Variant", [](const TvpCall &c) { return fieldProperty(c, 3); }}}});
    // Both kinds of data set add no members here and rely on those bound for TqnvDataSet just
    // above.
    vpBindClass(script, {.info = TqnvUserDataSet::staticClassInfo(), .ancestor = "TqnvDataSet"});
    vpBindClass(script, {.info = TqnvCustomDBDataSet::staticClassInfo(), .ancestor = "TqnvDataSet"});
    vpBindClass(script, {.info = TqnvFrameLine::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvFrame::staticClassInfo(), .ancestor = "TPersistent"});
    // TagStr is bound on the base view, so shapes, memos and other views below it share this one
    // pair of lambdas.
    vpBindClass(script, {.info = TqnvView::staticClassInfo(), .ancestor = "TqnvReportComponent",
                         .properties = {{"TagStr", "String", [](const TvpCall &c) { return c.self<TqnvView>()->TagStr(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvView>()->SetTagStr(v.toString()); }}}});
    vpBindClass(script, {.info = TqnvShapeView::staticClassInfo(), .ancestor = "TqnvView"});
    // CalcHeight is the same call TqnvEngine::Stretch uses to find a new height. The binding only
    // returns the number; a script that wants the object to take it has to set the height itself.
    vpBindClass(script, {.info = TqnvStretcheable::staticClassInfo(), .ancestor = "TqnvView",
                         .methods = {{"function CalcHeight: Extended", [](const TvpCall &c) { return c.self<TqnvStretcheable>()->CalcHeight(); }}}});
    vpBindClass(script, {.info = TqnvHighlight::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvFormat::staticClassInfo(), .ancestor = "TPersistent"});
    // Text goes through the memo's own accessors, and a value of another type is turned into a
    // string first. TqnvMemoView gets the property through its ancestor.
    vpBindClass(script, {.info = TqnvCustomMemoView::staticClassInfo(), .ancestor = "TqnvStretcheable",
                         .properties = {{"Text", "String", [](const TvpCall &c) { return c.self<TqnvCustomMemoView>()->Text(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvCustomMemoView>()->SetText(v.toString()); }}}});
    vpBindClass(script, {.info = TqnvMemoView::staticClassInfo(), .ancestor = "TqnvCustomMemoView"});
    vpBindClass(script, {.info = TqnvBand::staticClassInfo(), .ancestor = "TqnvReportComponent"});
    vpBindClass(script, {.info = TqnvDataBand::staticClassInfo(), .ancestor = "TqnvBand"});
    vpBindClass(script, {.info = TqnvPage::staticClassInfo(), .ancestor = "TqnvComponent"});
}

// Has to run after bindComponents, since TqnvReport names TqnvComponent as its ancestor.
void bindReport(TvpScript *script)
{
    // DestroyForms is a plain data member, so the lambdas read and write it directly and no setter
    // of the class takes part.
    vpBindClass(script, {.info = TqnvEngineOptions::staticClassInfo(), .ancestor = "TPersistent",
                         .properties = {{"DestroyForms", "Boolean", [](const TvpCall &c) { return c.self<TqnvEngineOptions>()->DestroyForms; },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvEngineOptions>()->DestroyForms = v.toBool(); }}}});
    vpBindClass(script, {.info = TqnvPrintOptions::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvPreviewOptions::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvReportOptions::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvVariable::staticClassInfo(), .ancestor = "TCollectionItem"});
    vpBindClass(script, {.info = TqnvVariables::staticClassInfo(), .ancestor = "TCollection",
                         .indexProperties = {{"Variables", "String", "Variant",
                                              [](const TvpCall &c) { return vpFromVariant(c.self<TqnvVariables>()->Variables(c.strArg(0))); },
                                              [](const TvpCall &c) {
                                                  // The setter of an indexed property gets no separate
                                                  // value parameter as other setters do: argument 0 is
                                                  // the variable's name and argument 1 the new value.
                                                  c.self<TqnvVariables>()->SetVariables(c.strArg(0), vpToVariant(c.arg(1)));
                                              },
                                              true}}});
    vpBindClass(script, {.info = TqnvStyleItem::staticClassInfo(), .ancestor = "TCollectionItem"});
    // Setting Terminated from a script reaches the running engine: it tests the flag before each
    // page, each data band and each row, so the current row is still finished and the last page
    // still gets its footer.
    vpBindClass(script, {.info = TqnvReport::staticClassInfo(), .ancestor = "TqnvComponent",
                         .methods = {{"function Calc(const Expr: String): Variant",
                                      [](const TvpCall &c) { return vpFromVariant(c.self<TqnvReport>()->Calc(c.strArg(0), true)); }},
                                     {"function GetDataset(const Alias: String): TqnvDataset",
                                      [](const TvpCall &c) { return vpObjectValue(c.self<TqnvReport>()->GetDataset(c.strArg(0))); }},
                                     {"function LoadFromFile(const FileName: String): Boolean",
                                      [](const TvpCall &c) { return c.self<TqnvReport>()->LoadFromFile(c.strArg(0)); }},
                                     {"procedure SaveToFile(const FileName: String)",
                                      [](const TvpCall &c) { c.self<TqnvReport>()->SaveToFile(c.strArg(0)); }}},
                         .properties = {{"Terminated", "Boolean", [](const TvpCall &c) { return c.self<TqnvReport>()->Terminated(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvReport>()->SetTerminated(v.toBool()); }},
                                        {"Variables", "TqnvVariables",
                                         [](const TvpCall &c) { return vpObjectValue(c.self<TqnvReport>()->Variables()); }}}});
}

} // namespace

// The base class receives the script first; everything after that is added to the same script in
// the body, and the module keeps no data of its own here.
TFunctions::TFunctions(TvpScript *Script) : TvpRTTIModule(Script)
{
    // The values are held as double, so whole ones such as 96 and 17 reach the script as Extended
    // like the rest and not as integers.
    for (const FloatConst &c : kFloatConsts)
        Script->AddConst(QLatin1String(c.name), QStringLiteral("Extended"), TvpValue(c.value));
    vpBindConsts(Script, {{"clTransparent", clTransparent}, {"crHand", 150}, {"crZoom", 151}, {"crFormat", 152}});
    // Done before the classes are bound, as the indexed property FieldType is declared with one of
    // these types.
    for (const EnumDecl &e : kEnums) {
        if (e.isSet)
            Script->AddEnumSet(QLatin1String(e.type), QLatin1String(e.names));
        else
            Script->AddEnum(QLatin1String(e.type), QLatin1String(e.names));
    }
    bindFills(Script);
    bindComponents(Script);
    bindReport(Script);
    // The object is added only if it exists; otherwise the script does not get this name from
    // here. Its class, TqnvVariables, was bound by bindReport just before.
    if (GlobalVariables())
        Script->AddObject(QStringLiteral("qnvGlobalVariables"), GlobalVariables());
    // The report's own script declares IIF and the aggregates again with its handlers; other
    // scripts see them answer 0.
    const auto zero = [](const TvpCall &) { return TvpValue(0); };
    // The declaration text tells the script the parameters and result, the lambda does the work.
    // All three share datePart and differ only in the format, so a change there changes them
    // together.
    vpBindFunctions(Script, QStringLiteral("ctDate"),
                    {{"function DayOf(Date: TDateTime): Integer", [](const TvpCall &c) { return datePart(c, "d"); }},
                     {"function MonthOf(Date: TDateTime): Integer", [](const TvpCall &c) { return datePart(c, "M"); }},
                     {"function YearOf(Date: TDateTime): Integer", [](const TvpCall &c) { return datePart(c, "yyyy"); }}});
    // One handler serves all six because it ignores its arguments. The declarations still count:
    // they let a script that uses these names compile, and with Band and Flags defaulting to 0 a
    // call such as SUM(x) is complete.
    vpBindFunctions(Script, QStringLiteral("ctOther"),
                    {{"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", zero},
                     {"function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", zero}});
}

// Hands out a bare pointer from new; nothing here keeps or deletes the module, so its lifetime is
// a matter for the receiving side.
TvpRTTIModule *MakeReportFunctions(TvpScript *Script) { return new TFunctions(Script); }

} // namespace tarmin::report
