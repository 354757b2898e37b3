/*
 * Makes the report classes, enums, constants and functions known to a script, so that script code
 * can read and change report objects. A binding names its class, its ancestor and small lambdas
 * that unpack the call's arguments, call the C++ object and wrap the answer. The TFunctions
 * constructor runs the binding steps in a fixed order, ancestors ahead of the classes built on
 * them, and then the binders other code has added. Lists that scripts read as objects are kept by
 * the module per owner and refilled when read. Memo lines instead go through
 * TqnvScriptWideStrings, which loads, changes and stores the text.
 */
#include "report/model/bindings.h"

#include "common/exception.h"
#include "common/formatsettings.h"
#include "report/model/styles.h"
#include "report/pictures/graphicformats.h"
#include "report/model/report.h"
#include "report/model/band.h"
#include "report/model/datalink.h"
#include "report/model/dialogcontrols.h"
#include "report/model/dmp.h"
#include "report/model/hyperlink.h"
#include "report/model/fill.h"
#include "report/model/frame.h"
#include "report/model/highlight.h"
#include "report/model/memoview.h"
#include "report/model/view.h"
#include "script/vp_binding.h"
#include "script/vp_iclassesrtti.h"
#include "report/model/pages.h"
#include "report/model/pictureview.h"
#include "report/model/reflect.h"
#include "report/base/widestrings.h"

#include <QBuffer>
#include <QDate>
#include <QFile>

namespace tarmin::report {

using namespace tarmin::script;

namespace {

// What 8-bit text in the memo's font's character set keeps of a text: a text the set cannot
// hold comes back empty, as the conversion gives nothing for it.
QString throughFontCharset(const TqnvCustomMemoView &Memo, const QString &Text)
{
    // The same character set has to serve both ways, or the bytes come back as other letters: byte
    // E9 is é in the Western set and й in the Cyrillic one.
    const int charset = Memo.FontValues().Charset();
    return AnsiToWideText(WideToAnsiText(Text, charset), charset);
}

// One Extended constant for the script. The name is read as Latin-1 by the constructor, so it has
// to stay plain ASCII or Latin-1 text.
struct FloatConst {
    const char *name;
    double value;
};
// The centimetre values follow from the inch ones: 96 / 2.54 = 37.7953, and the 01 names are a
// tenth of it, 3.77953 and 9.6. Change one and its relatives have to change with it, or sizes
// worked out by scripts in different units no longer agree.
const FloatConst kFloatConsts[] = {{"qv01cm", 3.77953}, {"qv1cm", 37.7953}, {"qv01in", 9.6},
                                   {"qv1in", 96},       {"qv1CharX", 9.6},  {"qv1CharY", 17}};

// One enum for the script. The names stay a single comma-separated text, which is handed over
// whole; isSet picks between AddEnumSet, for types whose values combine several names, and
// AddEnum, for types that hold one name at a time.
struct EnumDecl {
    const char *type;
    bool isSet;
    const char *names;
};
// The order inside a names list matters. Values cross to the script as bare numbers, as the field
// type does in fieldProperty, so comparing them with these names works only while a name's place
// in the list agrees with its C++ value. A new value therefore goes where the C++ enum has it.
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

// Gives a fill under its concrete class, so that a script holding it as TqnvCustomFill can reach
// the members of the real kind. The actual object decides: AsGlassFill on a gradient fill raises
// EInvalidCast instead of answering nil, so scripts should know the fill type before they ask.
template <class T>
TvpValue castFill(const TvpCall &c)
{
    // The object is first taken as the base class, for which the method is bound, and narrowed
    // only afterwards. That way a wrong kind of fill ends in the exception below.
    auto *fill = dynamic_cast<T *>(c.self<TqnvCustomFill>());
    if (!fill)
        throw Exception(QStringLiteral("Invalid class typecast"), QStringLiteral("EInvalidCast"));
    return vpObjectValue(fill);
}

// A date argument as day, month or year, read back through its text as the date functions do.
int datePart(const TvpCall &c, const char *format)
{
    // A TDateTime counts days from 30 December 1899, with the time of day as the fraction. The
    // cast drops the fraction: 45000.75 becomes day 45000, which is 15 March 2023, so DayOf gives
    // 15, MonthOf 3 and YearOf 2023. It cuts towards zero, which also suits dates before day 0,
    // where -1.25 still means day -1.
    const QDate date = QDate(1899, 12, 30).addDays(qint64(c.floatArg(0)));
    // A date outside the range of QDate is invalid and turns into an empty text, for which toInt
    // gives 0, so such an argument answers 0 and raises nothing.
    return date.toString(QLatin1String(format)).toInt();
}

// Classes scripts may name and pass around, with no members of their own beyond what they
// publish: each with its ancestor.
struct PlainClass {
    // A reference, so the class info has to outlive the binding call; the staticClassInfo
    // functions return objects that last as long as the program.
    const ClassInfo &info;
    // The ancestor goes by its script name, not by its C++ type, so the compiler does not notice a
    // misspelt or wrong one.
    const char *ancestor;
};

// Binds the classes in the order of the list. An ancestor from the same list therefore stands
// before its descendants, as TqnvCustomLineView does before TqnvLineView; keep that order when
// adding a class.
void bindPlainClasses(TvpScript *script, std::initializer_list<PlainClass> classes)
{
    for (const PlainClass &c : classes)
        vpBindClass(script, {.info = c.info, .ancestor = c.ancestor});
}

// Binds the fills with their shared base first, because the three concrete fills name
// TqnvCustomFill as their ancestor. The helper classes around them descend straight from
// TPersistent.
void bindFills(TvpScript *script)
{
    bindPlainClasses(script, {{TqnvDataLink::staticClassInfo(), "TPersistent"}, {TqnvHyperlink::staticClassInfo(), "TPersistent"}});
    // The conversions sit on the base class, so they can be called on a fill of unknown kind.
    // Their result types are bound a few lines further down: a signature here may name a class
    // that comes later, while an ancestor is bound beforehand.
    vpBindClass(script, {.info = TqnvCustomFill::staticClassInfo(), .ancestor = "TPersistent",
                         .methods = {{"function AsBrushFill: TqnvBrushFill", castFill<TqnvBrushFill>},
                                     {"function AsGradientFill: TqnvGradientFill", castFill<TqnvGradientFill>},
                                     {"function AsGlassFill: TqnvGlassFill", castFill<TqnvGlassFill>}}});
    vpBindClass(script, {.info = TqnvBrushFill::staticClassInfo(), .ancestor = "TqnvCustomFill"});
    vpBindClass(script, {.info = TqnvGradientFill::staticClassInfo(), .ancestor = "TqnvCustomFill"});
    vpBindClass(script, {.info = TqnvGlassFill::staticClassInfo(), .ancestor = "TqnvCustomFill"});
    bindPlainClasses(script, {{TqnvFillGaps::staticClassInfo(), "TPersistent"}, {TqnvObjectProcessing::staticClassInfo(), "TPersistent"}});
}

// Shared getter of the four indexed field properties of TqnvDataSet. The number in which is a
// private agreement with the lambdas in bindComponents: 0 is DisplayText, 1 DisplayWidth, 2
// FieldType and 3 Value, which the default branch answers. Renumber both places together.
TvpValue fieldProperty(const TvpCall &c, int which)
{
    auto *ds = c.self<TqnvDataSet>();
    const QString field = c.strArg(0);
    switch (which) {
    case 0: return ds->GetDisplayText(field);
    case 1: return ds->GetDisplayWidth(field);
    // The enum is passed as its number, which the script sees as a TqnvFieldType.
    case 2: return int(ds->GetFieldType(field));
    default: return vpFromVariant(ds->GetValue(field));
    }
}

// Kinds of the objects the module keeps per owner.
enum TemporaryKind { tkObjects, tkAllObjects, tkLines, tkDrillState };

// Asks the stream object for its device on each call, so a handler calls this once and keeps the
// reference while it works. The device stays with the stream object, and the handlers here do not
// close it.
QIODevice &streamArg(const TvpCall &c, int i) { return c.objArg<TvpStream>(i, "TStream")->open(); }

TqnvScriptWideStrings *wide(const TvpCall &c) { return c.self<TqnvScriptWideStrings>(); }

// Runs Change on the lines and stores them back.
template <class F>
auto changeLines(const TvpCall &c, F Change)
{
    // The edit works on a loaded copy, and the whole list is stored afterwards. If Change raises,
    // for instance on a file that cannot be read, Store is not reached and the lines stay as they
    // were. The price is one full load and store per call, so ten Adds on a memo set its text ten
    // times.
    TqnvScriptWideStrings *w = wide(c);
    TqnvWideStrings lines = w->Load();
    // The result goes into a variable, so Change has to return a value; this is why the lambdas
    // for script procedures end in return 0.
    auto result = Change(lines);
    w->Store(lines);
    return result;
}

void bindWideStrings(TvpScript *script)
{
    // Without the ancestor in the script, TWideStrings is left out altogether instead of being
    // bound to a class that is not there.
    if (!script->FindClass(QStringLiteral("TPersistent")))
        return;
    // Reading members call Load and use the fresh copy, while changing members go through
    // changeLines so that the change is stored. A member that edited the result of Load directly
    // would lose its edit. The constructor has nothing to do: a list created by a script has
    // neither Read nor Write and so works on its own lines.
    vpBindClass(
        script,
        {.info = TqnvScriptWideStrings::staticClassInfo(), .ancestor = "TPersistent",
         .constructors = {{"constructor Create", [](const TvpCall &) {}}},
         .methods = {{"function Add(const S: string): Integer",
                      [](const TvpCall &c) { return changeLines(c, [&](TqnvWideStrings &l) { return l.Add(c.strArg(0)); }); }},
                     {"function AddObject(const S: string; AObject: TObject): Integer",
                      [](const TvpCall &c) {
                          Object *o = c.objArg<Object>(1, "TObject", true);
                          return changeLines(c, [&](TqnvWideStrings &l) { return l.AddObject(c.strArg(0), o); });
                      }},
                     {"procedure Clear", [](const TvpCall &c) { changeLines(c, [](TqnvWideStrings &l) { l.Clear(); return 0; }); }},
                     {"procedure Delete(Index: Integer)",
                      [](const TvpCall &c) { changeLines(c, [&](TqnvWideStrings &l) { l.Delete(c.intArg(0)); return 0; }); }},
                     {"function IndexOf(const S: string): Integer", [](const TvpCall &c) { return wide(c)->Load().IndexOf(c.strArg(0)); }},
                     {"procedure Insert(Index: Integer; const S: string)",
                      [](const TvpCall &c) { changeLines(c, [&](TqnvWideStrings &l) { l.Insert(c.intArg(0), c.strArg(1)); return 0; }); }},
                     {"procedure LoadFromFile(const FileName: string)",
                      [](const TvpCall &c) { changeLines(c, [&](TqnvWideStrings &l) { l.LoadFromFile(c.strArg(0)); return 0; }); }},
                     {"procedure LoadFromStream(Stream: TStream)",
                      [](const TvpCall &c) {
                          // The device is fetched before the lines are loaded, so a bad argument
                          // ends the call before any work on the list.
                          QIODevice &stream = streamArg(c, 0);
                          changeLines(c, [&](TqnvWideStrings &l) { l.LoadFromStream(stream); return 0; });
                      }},
                     {"procedure SaveToFile(const FileName: string)", [](const TvpCall &c) { wide(c)->Load().SaveToFile(c.strArg(0)); }},
                     {"procedure SaveToStream(Stream: TStream)", [](const TvpCall &c) { wide(c)->Load().SaveToStream(streamArg(c, 0)); }}},
         .properties = {{"Count", "Integer", [](const TvpCall &c) { return wide(c)->Load().Count(); }},
                        {"Text", "string", [](const TvpCall &c) { return wide(c)->Load().Text(); },
                         [](const TvpCall &c, const TvpValue &v) {
                             // SetText replaces the whole list, so the lines loaded before it do
                             // not matter here; changeLines is used because it does the storing.
                             changeLines(c, [&](TqnvWideStrings &l) { l.SetText(v.toString()); return 0; });
                         }}},
         .indexProperties = {{"Objects", "Integer", "TObject",
                              [](const TvpCall &c) {
                                  // The script's two ways to store an object, AddObject and the
                                  // setter below, both hand it over as an Object pointer, which is
                                  // the type the cast takes back out.
                                  return vpObjectValue(static_cast<Object *>(wide(c)->Load().GetObject(c.intArg(0))));
                              },
                              [](const TvpCall &c) {
                                  // In the setter of an indexed property the index is argument 0
                                  // and the new value argument 1, unlike a plain property's
                                  // setter, which gets the value as a separate parameter.
                                  Object *o = c.objArg<Object>(1, "TObject", true);
                                  changeLines(c, [&](TqnvWideStrings &l) { l.PutObject(c.intArg(0), o); return 0; });
                              }},
                             {"Strings", "Integer", "string", [](const TvpCall &c) { return wide(c)->Load().Get(c.intArg(0)); },
                              [](const TvpCall &c) {
                                  changeLines(c, [&](TqnvWideStrings &l) { l.Put(c.intArg(0), c.strArg(1)); return 0; });
                              },
                              true}}});
}

// A list of components as the script's TList, kept by the module per owner.
TvpValue componentList(TFunctions *module, const TvpCall &c, TemporaryKind kind)
{
    // Gives the same TList for each read of the property on one owner. A script that keeps the
    // list in a variable sees a snapshot: a component added later shows up in it once the property
    // is read again, and that read refills the list the variable refers to.
    TqnvComponent *owner = c.self<TqnvComponent>();
    // The kind is part of the key, so Objects and AllObjects of one owner have separate lists and
    // reading one does not overwrite the other.
    TvpList *list = module->Temporary<TvpList>(c.instance(), kind);
    // The list may still hold the entries of an earlier read; without this a second read of a page
    // with three objects would show six.
    list->Clear();
    // The components are copied into a local vector first, so filling the script's list does not
    // depend on the owner's own list.
    const std::vector<TqnvComponent *> items = kind == tkObjects ? owner->Objects() : owner->AllObjects();
    // The list holds handles and not bare pointers, as that is the form in which script values
    // refer to objects.
    for (TqnvComponent *item : items)
        list->Add(handleOf(item));
    return vpObjectValue(list);
}

// A memo's lines as TWideStrings; the view lets go of the memo when the memo is freed.
TvpValue memoLines(TFunctions *module, const TvpCall &c)
{
    // One lines object per memo, reused on later reads; its Read and Write are set anew each time,
    // to closures over the same memo.
    auto *lines = module->Temporary<TqnvScriptWideStrings>(c.instance(), tkLines);
    // The script may keep the lines longer than the memo lives, so the closures hold a guard and
    // not a bare pointer.
    TqnvGuard<TqnvComponent> memo(c.self<TqnvCustomMemoView>());
    // Checks the memo at the moment of use. A freed memo leaves the guard empty, the cast then
    // gives null, and the script gets an EInvalidOperation it can handle instead of a call on a
    // dead object. The guard is captured by value, so each closure carries its own.
    const auto alive = [memo]() -> TqnvCustomMemoView * {
        auto *m = dynamic_cast<TqnvCustomMemoView *>(memo.get());
        if (!m)
            throw Exception(QStringLiteral("The memo of these lines no longer exists"), QStringLiteral("EInvalidOperation"));
        return m;
    };
    lines->Read = [alive] { return alive()->Lines(); };
    // The lines are joined with a break between them and none at the end: "a" and "b" become a, CR
    // LF, b. An empty list becomes an empty text.
    lines->Write = [alive](const QStringList &l) { alive()->SetText(l.join(QStringLiteral("\r\n"))); };
    return vpObjectValue(lines);
}

// Binds the component classes from the base down to the pages. The lambdas for Objects, AllObjects
// and Lines keep the bare module pointer, since the module holds their lists; it therefore has to
// exist for as long as the script can read these properties.
void bindComponents(TvpScript *script, TFunctions *module)
{
    // Members bound here can be used on the report, pages, bands and views alike, as their classes
    // descend from this one. The Page property names TqnvPage, which is bound much later in this
    // function.
    vpBindClass(script, {.info = TqnvComponent::staticClassInfo(), .ancestor = "TComponent",
                         .methods = {{"procedure Clear", [](const TvpCall &c) { c.self<TqnvComponent>()->Clear(); }},
                                     {"function FindObject(s: String): TqnvComponent",
                                      [](const TvpCall &c) { return vpObjectValue(c.self<TqnvComponent>()->FindObject(c.strArg(0))); }},
                                     {"procedure LoadFromStream(Stream: TStream)",
                                      [](const TvpCall &c) { c.self<TqnvComponent>()->LoadFromStream(streamArg(c, 0)); }},
                                     {"procedure SaveToStream(Stream: TStream; SaveChildren: Boolean = True)",
                                      [](const TvpCall &c) { c.self<TqnvComponent>()->SaveToStream(streamArg(c, 0), c.boolArg(1)); }},
                                     {"procedure SetBounds(ALeft, ATop, AWidth, AHeight: Extended)",
                                      [](const TvpCall &c) {
                                          c.self<TqnvComponent>()->SetBounds(c.floatArg(0), c.floatArg(1), c.floatArg(2), c.floatArg(3));
                                      }}},
                         .properties = {{"Objects", "TList", [module](const TvpCall &c) { return componentList(module, c, tkObjects); }},
                                        {"AllObjects", "TList", [module](const TvpCall &c) { return componentList(module, c, tkAllObjects); }},
                                        {"Parent", "TqnvComponent",
                                         [](const TvpCall &c) { return vpObjectValue(c.self<TqnvComponent>()->Parent()); },
                                         [](const TvpCall &c, const TvpValue &v) {
                                             // The value is checked to be a TqnvComponent before
                                             // SetParent sees it, so an object of an unrelated
                                             // class does not become a parent.
                                             c.self<TqnvComponent>()->SetParent(vpObjectAs<TqnvComponent>(vpHandleOfValue(v), "TqnvComponent", true));
                                         }},
                                        {"Page", "TqnvPage", [](const TvpCall &c) { return vpObjectValue(c.self<TqnvComponent>()->Page()); }},
                                        {"AbsLeft", "Extended", [](const TvpCall &c) { return c.self<TqnvComponent>()->AbsLeft(); }},
                                        {"AbsTop", "Extended", [](const TvpCall &c) { return c.self<TqnvComponent>()->AbsTop(); }}}});
    // This class and the next add no members for scripts, but they have to be bound because the
    // classes below name them as ancestors.
    vpBindClass(script, {.info = TqnvReportComponent::staticClassInfo(), .ancestor = "TqnvComponent"});
    vpBindClass(script, {.info = TqnvDialogComponent::staticClassInfo(), .ancestor = "TqnvReportComponent"});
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
                          // The data set fills a Qt list, while the script's TStrings is a
                          // StringList object, so the names are collected here and then handed
                          // over in one step.
                          QStringList fields;
                          c.self<TqnvDataSet>()->GetFieldList(fields);
                          c.objArg<StringList>(0, "TStrings")->setStrings(fields);
                      }}},
         .properties = {{"RecNo", "Integer", [](const TvpCall &c) { return c.self<TqnvDataSet>()->RecNo(); }}},
         .indexProperties = {{"DisplayText", "String", "String", [](const TvpCall &c) { return fieldProperty(c, 0); }},
                             {"DisplayWidth", "String", "Integer", [](const TvpCall &c) { return fieldProperty(c, 1); }},
                             {"FieldType", "String", "TqnvFieldType", [](const TvpCall &c) { return fieldProperty(c, 2); }},
                             {"Value", "String", "Variant", [](const TvpCall &c) { return fieldProperty(c, 3); }}}});
    vpBindClass(script, {.info = TqnvUserDataSet::staticClassInfo(), .ancestor = "TqnvDataSet"});
    bindPlainClasses(script, {{TqnvCustomDBDataSet::staticClassInfo(), "TqnvDataSet"}});
    vpBindClass(script, {.info = TqnvDialogControl::staticClassInfo(), .ancestor = "TqnvReportComponent",
                         .methods = {{"procedure SetFocus", [](const TvpCall &c) { c.self<TqnvDialogControl>()->SetFocus(); }}}});
    bindPlainClasses(script, {{TqnvLabelControl::staticClassInfo(), "TqnvDialogControl"},
                              {TqnvEditControl::staticClassInfo(), "TqnvDialogControl"},
                              {TqnvButtonControl::staticClassInfo(), "TqnvDialogControl"},
                              {TqnvCheckBoxControl::staticClassInfo(), "TqnvDialogControl"},
                              {TqnvComboBoxControl::staticClassInfo(), "TqnvDialogControl"}});
    vpBindClass(script, {.info = TqnvFrameLine::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvFrame::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvView::staticClassInfo(), .ancestor = "TqnvReportComponent",
                         .properties = {{"TagStr", "String", [](const TvpCall &c) { return c.self<TqnvView>()->TagStr(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvView>()->SetTagStr(v.toString()); }}}});
    vpBindClass(script, {.info = TqnvShapeView::staticClassInfo(), .ancestor = "TqnvView"});
    // Bound at this level so that memos and lines both get CalcHeight; shapes and pictures descend
    // from TqnvView directly and have no such method.
    vpBindClass(script, {.info = TqnvStretcheable::staticClassInfo(), .ancestor = "TqnvView",
                         .methods = {{"function CalcHeight: Extended", [](const TvpCall &c) { return c.self<TqnvStretcheable>()->CalcHeight(); }}}});
    vpBindClass(script, {.info = TqnvHighlight::staticClassInfo(), .ancestor = "TPersistent"});
    vpBindClass(script, {.info = TqnvFormat::staticClassInfo(), .ancestor = "TPersistent"});
    // The text members belong to the common memo class, so the plain, system and dot-matrix memo
    // classes bound below need none of their own.
    vpBindClass(script, {.info = TqnvCustomMemoView::staticClassInfo(), .ancestor = "TqnvStretcheable",
                         .methods = {{"function CalcWidth: Extended", [](const TvpCall &c) { return c.self<TqnvCustomMemoView>()->CalcWidth(); }}},
                         .properties = {{"Text", "String", [](const TvpCall &c) { return c.self<TqnvCustomMemoView>()->Text(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvCustomMemoView>()->SetText(v.toString()); }},
                                        // The text as 8-bit text in the memo's font's character set keeps it.
                                        {"AnsiText", "String",
                                         [](const TvpCall &c) { return throughFontCharset(*c.self<TqnvCustomMemoView>(), c.self<TqnvCustomMemoView>()->Text()); },
                                         [](const TvpCall &c, const TvpValue &v) {
                                             // Writing converts first, so what the character set
                                             // cannot hold is gone from the memo for good, even if
                                             // the font changes later. Reading AnsiText converts
                                             // only the answer and leaves the memo's text alone.
                                             c.self<TqnvCustomMemoView>()->SetText(throughFontCharset(*c.self<TqnvCustomMemoView>(), v.toString()));
                                         }},
                                        {"Lines", "TWideStrings", [module](const TvpCall &c) { return memoLines(module, c); }},
                                        {"Value", "Variant", [](const TvpCall &c) { return vpFromVariant(c.self<TqnvCustomMemoView>()->Value()); }}}});
    bindPlainClasses(script, {{TqnvMemoView::staticClassInfo(), "TqnvCustomMemoView"},
                              {TqnvSysMemoView::staticClassInfo(), "TqnvCustomMemoView"},
                              {TqnvDMPMemoView::staticClassInfo(), "TqnvCustomMemoView"},
                              {TqnvCustomLineView::staticClassInfo(), "TqnvStretcheable"},
                              {TqnvLineView::staticClassInfo(), "TqnvCustomLineView"},
                              {TqnvDMPLineView::staticClassInfo(), "TqnvCustomLineView"},
                              {TqnvDMPCommand::staticClassInfo(), "TqnvView"}});
    vpBindClass(script, {.info = TqnvPictureView::staticClassInfo(), .ancestor = "TqnvView",
                         .methods = {{"procedure LoadFromFile(filename: String)", [](const TvpCall &c) {
                                          // The whole file is read into memory, and the picture is
                                          // then loaded from that copy.
                                          QByteArray bytes = readPictureFile(c.strArg(0));
                                          // The buffer works directly on bytes and does not copy
                                          // them, so bytes has to be declared first and stay
                                          // unchanged until loading is done.
                                          QBuffer f(&bytes);
                                          f.open(QIODevice::ReadOnly);
                                          // Any result other than 0 means the data was not taken
                                          // as a picture; the script then gets an EInvalidGraphic
                                          // with the message from the resources.
                                          if (c.self<TqnvPictureView>()->LoadPictureFromStream(f, true) != 0)
                                              throw Exception(GlobalResources().Get(QStringLiteral("erInvalidImg")), QStringLiteral("EInvalidGraphic"));
                                      }}}});
    bindPlainClasses(script, {{TqnvDigitalSignatureView::staticClassInfo(), "TqnvPictureView"},
                              {TqnvSubreport::staticClassInfo(), "TqnvView"}});
    // Scripts call AlignChildren without arguments, and the binding supplies false and 0. Overflow
    // has a getter only, so a script can ask for the state but not set it, although the C++ class
    // has SetOverflow.
    vpBindClass(script, {.info = TqnvBand::staticClassInfo(), .ancestor = "TqnvReportComponent",
                         .methods = {{"procedure AlignChildren", [](const TvpCall &c) { c.self<TqnvBand>()->AlignChildren(false, 0); }}},
                         .properties = {{"Overflow", "Boolean", [](const TvpCall &c) { return c.self<TqnvBand>()->Overflow(); }}}});
    // TqnvDataBand comes first because the six data levels name it as their ancestor.
    // TqnvNullBand, the engine's temporary container, is not in the list. TqnvPage closes it,
    // ready for the page classes bound next.
    bindPlainClasses(script, {{TqnvDataBand::staticClassInfo(), "TqnvBand"},
                              {TqnvHeader::staticClassInfo(), "TqnvBand"},
                              {TqnvFooter::staticClassInfo(), "TqnvBand"},
                              {TqnvMasterData::staticClassInfo(), "TqnvDataBand"},
                              {TqnvDetailData::staticClassInfo(), "TqnvDataBand"},
                              {TqnvSubdetailData::staticClassInfo(), "TqnvDataBand"},
                              {TqnvDataBand4::staticClassInfo(), "TqnvDataBand"},
                              {TqnvDataBand5::staticClassInfo(), "TqnvDataBand"},
                              {TqnvDataBand6::staticClassInfo(), "TqnvDataBand"},
                              {TqnvPageHeader::staticClassInfo(), "TqnvBand"},
                              {TqnvPageFooter::staticClassInfo(), "TqnvBand"},
                              {TqnvColumnHeader::staticClassInfo(), "TqnvBand"},
                              {TqnvColumnFooter::staticClassInfo(), "TqnvBand"},
                              {TqnvGroupHeader::staticClassInfo(), "TqnvBand"},
                              {TqnvGroupFooter::staticClassInfo(), "TqnvBand"},
                              {TqnvReportTitle::staticClassInfo(), "TqnvBand"},
                              {TqnvReportSummary::staticClassInfo(), "TqnvBand"},
                              {TqnvChild::staticClassInfo(), "TqnvBand"},
                              {TqnvOverlay::staticClassInfo(), "TqnvBand"},
                              {TqnvPage::staticClassInfo(), "TqnvComponent"}});
    vpBindClass(script, {.info = TqnvReportPage::staticClassInfo(), .ancestor = "TqnvPage",
                         .methods = {{"procedure AlignChildren", [](const TvpCall &c) { c.self<TqnvReportPage>()->AlignChildren(false, 0); }}}});
    vpBindClass(script, {.info = TqnvDialogPage::staticClassInfo(), .ancestor = "TqnvPage",
                         .methods = {{"function ShowModal: Integer", [](const TvpCall &c) { return c.self<TqnvDialogPage>()->ShowModal(); }},
                                     {"procedure Initialize", [](const TvpCall &c) { c.self<TqnvDialogPage>()->Initialize(); }}},
                         .properties = {{"ModalResult", "Integer", [](const TvpCall &c) { return c.self<TqnvDialogPage>()->ModalResult(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvDialogPage>()->SetModalResult(v.toInt()); }}}});
    bindPlainClasses(script, {{TqnvDMPPage::staticClassInfo(), "TqnvReportPage"},
                              {TqnvDataPage::staticClassInfo(), "TqnvPage"}});
}

// Binds the report with its options, variables, styles and arrays. The module is needed for
// DrillState alone, whose list it keeps per report.
void bindReport(TvpScript *script, TFunctions *module)
{
    // DestroyForms is a plain C++ field without accessor methods, so the lambdas read and write it
    // directly.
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
                                                  // Script values and the report's variants are
                                                  // different types, so values are converted on the
                                                  // way in here and on the way out in the getter
                                                  // above.
                                                  c.self<TqnvVariables>()->SetVariables(c.strArg(0), vpToVariant(c.arg(1)));
                                              },
                                              true}}});
    vpBindClass(script, {.info = TqnvStyleItem::staticClassInfo(), .ancestor = "TCollectionItem"});
    // A shorthand for the object being called. It captures nothing, so the copies held by the
    // lambdas below stay valid after this function has returned.
    const auto styles = [](const TvpCall &c) { return c.self<TqnvStyles>(); };
    vpBindClass(script,
                {.info = TqnvStyles::staticClassInfo(), .ancestor = "TCollection",
                 .methods = {{"function Add: TqnvStyleItem", [styles](const TvpCall &c) { return vpObjectValue(styles(c)->Add()); }},
                             {"function Find(const Name: String): TqnvStyleItem",
                              [styles](const TvpCall &c) { return vpObjectValue(styles(c)->Find(c.strArg(0))); }},
                             {"procedure Apply", [styles](const TvpCall &c) { styles(c)->Apply(); }},
                             {"procedure GetList(List: TStrings)",
                              [styles](const TvpCall &c) {
                                  QStringList names;
                                  styles(c)->GetList(names);
                                  c.objArg<StringList>(0, "TStrings")->setStrings(names);
                              }},
                             {"procedure LoadFromFile(const FileName: String)", [styles](const TvpCall &c) { styles(c)->LoadFromFile(c.strArg(0)); }},
                             {"procedure LoadFromStream(Stream: TStream)", [styles](const TvpCall &c) { styles(c)->LoadFromStream(streamArg(c, 0)); }},
                             {"procedure SaveToFile(const FileName: String)", [styles](const TvpCall &c) { styles(c)->SaveToFile(c.strArg(0)); }},
                             {"procedure SaveToStream(Stream: TStream)", [styles](const TvpCall &c) { styles(c)->SaveToStream(streamArg(c, 0)); }}},
                 .indexProperties = {{"Items", "Integer", "TqnvStyleItem",
                                      [styles](const TvpCall &c) {
                                          const int i = c.intArg(0);
                                          // With three styles the indexes 0 to 2 pass, while -1
                                          // and 3 raise an EListError that names the index. In an
                                          // empty collection every index fails.
                                          if (i < 0 || i >= styles(c)->count())
                                              throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i), QStringLiteral("EListError"));
                                          // The property has no setter, so a script cannot put
                                          // another object in a style's place, though it can
                                          // change the style it gets from here.
                                          return vpObjectValue(styles(c)->Items(i));
                                      },
                                      nullptr, true}}});
    // Unlike TqnvVariables, which looks up by a name, this array takes a Variant as its index, so
    // the key is converted along with the value.
    vpBindClass(script, {.info = TqnvArray::staticClassInfo(), .ancestor = "TCollection",
                         .constructors = {{"constructor Create", [](const TvpCall &) {}}},
                         .indexProperties = {{"Variables", "Variant", "Variant",
                                              [](const TvpCall &c) { return vpFromVariant(c.self<TqnvArray>()->Variables(vpToVariant(c.arg(0)))); },
                                              [](const TvpCall &c) {
                                                  c.self<TqnvArray>()->SetVariables(vpToVariant(c.arg(0)), vpToVariant(c.arg(1)));
                                              },
                                              true}}});
    // Most members pass straight on to the report. Variables and Styles give the script the
    // report's own objects, so changes made through them take effect in the report; DrillState
    // gives a copy, so they do not.
    vpBindClass(script, {.info = TqnvReport::staticClassInfo(), .ancestor = "TqnvComponent",
                         .methods = {{"function Calc(const Expr: String): Variant",
                                      [](const TvpCall &c) { return vpFromVariant(c.self<TqnvReport>()->Calc(c.strArg(0), true)); }},
                                     {"function GetDataset(const Alias: String): TqnvDataset",
                                      [](const TvpCall &c) { return vpObjectValue(c.self<TqnvReport>()->GetDataset(c.strArg(0))); }},
                                     {"function LoadFromFile(const FileName: String): Boolean",
                                      [](const TvpCall &c) { return c.self<TqnvReport>()->LoadFromFile(c.strArg(0)); }},
                                     {"procedure SaveToFile(const FileName: String)",
                                      [](const TvpCall &c) { c.self<TqnvReport>()->SaveToFile(c.strArg(0)); }},
                                     {"procedure ShowReport", [](const TvpCall &c) { c.self<TqnvReport>()->ShowReport(); }},
                                     {"procedure PrepareReport", [](const TvpCall &c) { c.self<TqnvReport>()->PrepareReport(); }},
                                     {"procedure Print", [](const TvpCall &c) { c.self<TqnvReport>()->Print(); }}},
                         .properties = {{"Terminated", "Boolean", [](const TvpCall &c) { return c.self<TqnvReport>()->Terminated(); },
                                         [](const TvpCall &c, const TvpValue &v) { c.self<TqnvReport>()->SetTerminated(v.toBool()); }},
                                        {"Variables", "TqnvVariables",
                                         [](const TvpCall &c) { return vpObjectValue(c.self<TqnvReport>()->Variables()); }},
                                        {"Styles", "TqnvStyles", [](const TvpCall &c) { return vpObjectValue(c.self<TqnvReport>()->Styles()); }},
                                        // What the script reads is the drill-down state at that moment.
                                        {"DrillState", "TStrings", [module](const TvpCall &c) {
                                             // The same list is refilled on each read, so an
                                             // earlier result held in a script variable changes
                                             // too. Nothing copies it back: adding to it leaves
                                             // the report's drill-down state as it was.
                                             auto *list = module->Temporary<StringList>(c.instance(), tkDrillState);
                                             list->setStrings(c.self<TqnvReport>()->DrillState());
                                             return vpObjectValue(list);
                                         }}}});
}

// The picture classes of the registered formats, so scripts may name them; the abstract
// default picture class is not one of them.
void bindPictureClasses(TvpScript *script)
{
    // Both are needed: formats to take the classes from, and TGraphic in the script as the
    // ancestor they are added under.
    if (!GraphicFormatsExist() || !script->FindClass(QStringLiteral("TGraphic")))
        return;
    const TqnvGraphicFormats &formats = GlobalGraphicFormats();
    for (int i = 0; i < formats.Count(); ++i) {
        // A pointer, because the reference returned inside the try block has to be kept for use
        // after it.
        const GraphicClass *cls = nullptr;
        try {
            cls = &formats.Items(i)->GetGraphicClass();
        } catch (const Exception &) {
            // A format whose class cannot be obtained is passed over, so the remaining formats
            // still get bound.
            continue;
        }
        const QString name = cls->className();
        // A class without a create function is abstract and is left out, as is one without a name.
        // The last test keeps a class from being added twice: where two formats share one picture
        // class, the first adds it and the second finds it there.
        if (cls->create && !name.isEmpty() && !script->FindClass(name))
            script->AddClass(name, QStringLiteral("TGraphic"));
    }
}

// The list is made on first use, so a binder can be added while other static objects are still
// being set up. The map is ordered by id, and so the binders run in the order they were added.
std::map<int, TqnvReportBinder> &binders()
{
    static std::map<int, TqnvReportBinder> list;
    return list;
}

} // namespace

// Keeps a binder for the modules created from now on; a script whose module already exists does
// not get it. The returned id is what RemoveReportBinder needs.
int AddReportBinder(TqnvReportBinder Binder)
{
    // Ids start at 1 and are not used again: after 1 and 2 are given out and 2 is removed, the
    // next is 3. An old id therefore cannot remove somebody else's binder.
    static int lastId = 0;
    binders()[++lastId] = std::move(Binder);
    return lastId;
}

// An id that is unknown or already removed is ignored. Scripts bound earlier keep what the binder
// gave them.
void RemoveReportBinder(int Id) { binders().erase(Id); }

const ClassInfo &TqnvScriptWideStrings::staticClassInfo()
{
    // Built once, on the first call. The name given here is the one the memo's Lines property uses
    // as its type, so the two have to match.
    static const ClassInfo info = makeClassInfo<TqnvScriptWideStrings, Persistent>("TWideStrings", nullptr);
    return info;
}

// Gives a copy in both cases, so changing it has no effect until Store is called. With Read set
// the lines are fetched again on each call, and so a change made to the memo in the meantime is
// seen.
TqnvWideStrings TqnvScriptWideStrings::Load() const
{
    if (!Read)
        return FOwn;
    TqnvWideStrings lines;
    lines.Assign(Read());
    return lines;
}

// Looks at Write, while Load looks at Read, so the two have to be set or left empty together, as
// memoLines does. With Read alone, a change would land in FOwn and the next Load would not show
// it.
void TqnvScriptWideStrings::Store(const TqnvWideStrings &Lines)
{
    if (Write)
        Write(Lines.ToStringList());
    else
        FOwn.Assign(Lines);
}

TFunctions::~TFunctions() = default;

// Does all the binding, so the script knows the report's names as soon as the module exists. The
// steps depend on one another: enums come before the classes whose properties use them, and report
// classes before the added binders.
TFunctions::TFunctions(TvpScript *Script) : TvpRTTIModule(Script)
{
    for (const FloatConst &c : kFloatConsts)
        Script->AddConst(QLatin1String(c.name), QStringLiteral("Extended"), TvpValue(c.value));
    vpBindConsts(Script, {{"clTransparent", clTransparent}, {"crHand", 150}, {"crZoom", 151}, {"crFormat", 152}});
    for (const EnumDecl &e : kEnums) {
        if (e.isSet)
            Script->AddEnumSet(QLatin1String(e.type), QLatin1String(e.names));
        else
            Script->AddEnum(QLatin1String(e.type), QLatin1String(e.names));
    }
    // Comes ahead of the other classes and needs nothing from them, just TGraphic, which has to be
    // in the script already.
    bindPictureClasses(Script);
    bindFills(Script);
    bindWideStrings(Script);
    bindComponents(Script, this);
    bindReport(Script, this);
    // The added binders run after the report's classes are bound, so they can use these as
    // ancestors. A binder that raises ends the constructor, and the module is then not created.
    for (const auto &[id, binder] : binders())
        binder(Script);
    // The object is added only if global variables exist at this moment; a module created before
    // them leaves its script without the name qnvGlobalVariables.
    if (GlobalVariables())
        Script->AddObject(QStringLiteral("qnvGlobalVariables"), GlobalVariables());
    // The report's own script declares IIF and the aggregates again with its handlers; other
    // scripts see them answer 0.
    const auto zero = [](const TvpCall &) { return TvpValue(0); };
    // The texts are Qt date formats, where the month is a capital M; a small m does not stand for
    // it.
    vpBindFunctions(Script, QStringLiteral("ctDate"),
                    {{"function DayOf(Date: TDateTime): Integer", [](const TvpCall &c) { return datePart(c, "d"); }},
                     {"function MonthOf(Date: TDateTime): Integer", [](const TvpCall &c) { return datePart(c, "M"); }},
                     {"function YearOf(Date: TDateTime): Integer", [](const TvpCall &c) { return datePart(c, "yyyy"); }}});
    // The handler does not look at its arguments, so with this declaration alone IIF(True, 5, 7)
    // gives 0, not 5.
    vpBindFunctions(Script, QStringLiteral("ctOther"), {{"function IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", zero}});
    // SUM, AVG, MIN and MAX have two forms, one taking an expression and one just a band. The
    // defaults let SUM(x) stand without a band or flags. COUNT needs no second form, as a band is
    // already its first argument.
    vpBindFunctions(Script, QStringLiteral("ctAggregate"),
                    {{"function SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function AVG(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function MIN(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function MAX(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", zero},
                     {"function SUM(Band: TqnvComponent): Variant", zero},
                     {"function AVG(Band: TqnvComponent): Variant", zero},
                     {"function MIN(Band: TqnvComponent): Variant", zero},
                     {"function MAX(Band: TqnvComponent): Variant", zero}});
}

// The constructor does the binding, so the script is ready when this returns. The module is a
// plain new object and this function keeps no hold on it.
TvpRTTIModule *MakeReportFunctions(TvpScript *Script) { return new TFunctions(Script); }

} // namespace tarmin::report
