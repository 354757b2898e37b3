/*
 * Gives report scripts their hold on the running engine, the prepared pages, their outline and
 * their post-processor. Engine is one shared object with no state of its own: its handlers go
 * through onEngine to the last entry of a stack of runs, which TqnvRunningEngineScope pushes and
 * pops, so a nested run hides the outer one until it ends. The page objects instead belong to one
 * store each and reach it through pagesOf. InstallEngineScript registers a binder for the classes
 * and a hook that names the objects in a script; NameScriptPages can later point those names at
 * another store.
 */
#include "report/engine/enginescript.h"

#include "common/exception.h"
#include "common/rounding.h"
#include "report/engine/engine.h"
#include "report/engine/previewpages.h"
#include "report/model/bindings.h"
#include "report/model/report.h"
#include "report/model/reportrunner.h"
#include "report/model/band.h"
#include "script/vp_host.h"
#include "script/vp_items.h"

#include <vector>

namespace tarmin::report {

using script::TvpCall;
using script::TvpValue;

// The script's face of the running engine.
class TqnvEngineScriptObject : public Persistent {
public:
    TVP_CLASS_INFO
    static TqnvEngine *Running() { return runs().empty() ? nullptr : runs().back(); }
    // The engines now running, outermost first. The pointers are borrowed: each is in the list
    // just as long as its TqnvRunningEngineScope lives.
    static std::vector<TqnvEngine *> &runs()
    {
        static std::vector<TqnvEngine *> list;
        return list;
    }
    static void Bind(script::TvpScript *Script);
};

namespace {

// The abstract classes scripts name between the bound ones and their ancestors.
const ClassInfo &abstractClass(const char *Name, const ClassInfo &Ancestor)
{
    // Entries are made on first use and stay until the program ends, because other class infos
    // keep their address as ancestor. Ancestor counts only in the call that creates the entry;
    // later calls with the same name get the existing one.
    static std::map<QString, std::unique_ptr<ClassInfo>> classes;
    std::unique_ptr<ClassInfo> &slot = classes[QLatin1String(Name)];
    if (!slot)
        slot = std::make_unique<ClassInfo>(ClassInfo{QLatin1String(Name), &Ancestor, {}, {}});
    return *slot;
}
const ClassInfo &customPreviewPagesInfo() { return abstractClass("TqnvCustomPreviewPages", Object::staticClassInfo()); }
const ClassInfo &customOutlineInfo() { return abstractClass("TqnvCustomOutline", Persistent::staticClassInfo()); }
const ClassInfo &customPreviewInfo() { return abstractClass("TqnvCustomPreview", Object::staticClassInfo()); }
// The engine's members are the abstract engine's; the report's engine is of the one concrete class.
const ClassInfo &customEngineInfo() { return abstractClass("TqnvCustomEngine", Persistent::staticClassInfo()); }

} // namespace

TVP_DEFINE_CLASS_INFO(TqnvEngineScriptObject, "TqnvEngine", customEngineInfo(), {}, {})

TVP_DEFINE_CLASS_INFO(TqnvPreviewPagesScriptObject, "TqnvPreviewPages", customPreviewPagesInfo(), {}, {})
TVP_DEFINE_CLASS_INFO(TqnvOutlineScriptObject, "TqnvOutline", customOutlineInfo(), {}, {})
TVP_DEFINE_CLASS_INFO(TqnvPostProcessorScriptObject, "TqnvPostProcessor", Persistent::staticClassInfo(), {}, {})

TqnvPostProcessorScriptObject::TqnvPostProcessorScriptObject(TqnvPreviewPages &Pages) : TqnvPagesScriptPart(Pages) {}

// Defined here because the header only forward declares TqnvScriptWideStrings, and the unique_ptrs
// in FLists need the complete type to delete their lists.
TqnvPostProcessorScriptObject::~TqnvPostProcessorScriptObject() = default;

// Returns null for a name the post-processor does not know at this moment. Otherwise the list
// stays owned by this object and the same pointer comes back on later calls, so callers must not
// delete it.
TqnvScriptWideStrings *TqnvPostProcessorScriptObject::MacroList(const QString &MacroName)
{
    TqnvPostProcessor &processor = Pages().PostProcessor();
    if (!processor.GetMacroList(MacroName))
        return nullptr;
    // The key is upper-cased, so "Memo1" and "MEMO1" share one list. Its lambdas go on looking the
    // item up by the spelling of the call that created it.
    std::unique_ptr<TqnvScriptWideStrings> &list = FLists[MacroName.toUpper()];
    if (!list) {
        list = std::make_unique<TqnvScriptWideStrings>();
        // The item is looked up on every use: the store drops its items when it is cleared.
        list->Read = [&processor, MacroName] {
            // Stays empty when the item has gone from the store since the script got the list.
            QStringList lines;
            if (const TqnvMacrosItem *item = processor.GetMacroList(MacroName))
                for (int i = 0; i < item->Count(); ++i)
                    lines << item->Items(i);
            return lines;
        };
        // A script sets the values memos print: lines past the memo's last value become values
        // of its own.
        list->Write = [&processor, MacroName](const QStringList &Lines) {
            TqnvMacrosItem *item = processor.GetMacroList(MacroName);
            // With the item gone there is nothing to write to, and the lines are dropped without
            // an error.
            if (!item)
                return;
            // Writing never removes values. Over an item of three values, five lines replace
            // values 0 to 2 and append two more, while two lines replace the first two and leave
            // the third as it was.
            for (int i = 0; i < Lines.size(); ++i) {
                if (i < item->Count())
                    item->SetItems(i, Lines[i]);
                else
                    item->AddObject(Lines[i], true, false);
            }
        };
    }
    return list.get();
}

namespace {

// The handle AddReportBinder gave, or 0 while no binder is registered; installing and uninstalling
// both test it.
int g_binder = 0;

// One object serves the scripts of all reports. That works because it holds no data and the engine
// is looked up at each call.
TqnvEngineScriptObject &scriptObject()
{
    static TqnvEngineScriptObject object;
    return object;
}

// Runs Action on the running engine, or answers Idle between runs.
template <class F, class R = std::invoke_result_t<F, TqnvEngine &>>
R onEngine(F Action, R Idle = R())
{
    // Idle is a parameter of type R, so R cannot be void. This is why actions around calls without
    // a useful result end in a comma and 0.
    TqnvEngine *engine = TqnvEngineScriptObject::Running();
    return engine ? Action(*engine) : Idle;
}

// Works for the pages, outline and post-processor objects alike, as all three derive from
// TqnvPagesScriptPart. The Engine object does not, so its handlers must not use this.
TqnvPreviewPages &pagesOf(const TvpCall &c) { return c.self<TqnvPagesScriptPart>()->Pages(); }

// The store's page a script names: an index outside its pages is the script's error.
int pageIndexArg(const TvpCall &c, int Index)
{
    const int page = c.intArg(Index);
    // Indexes start at 0: with three pages 0 to 2 pass and 3 throws, and an empty store refuses
    // every index.
    if (page < 0 || page >= pagesOf(c).Count())
        throw Exception(QStringLiteral("Page index out of bounds (%1)").arg(page), QStringLiteral("EListError"));
    return page;
}

void bindPreviewPages(script::TvpScript *Script)
{
    // Bound without members, so that scripts can name the class. Scripts see it under
    // TCustomControl, although its class info descends from Object.
    script::vpBindClass(Script, {.info = customPreviewInfo(), .ancestor = "TCustomControl"});
    script::vpBindClass(Script, {.info = customPreviewPagesInfo(), .ancestor = "TObject"});
    script::vpBindClass(
        Script,
        {.info = TqnvPreviewPagesScriptObject::staticClassInfo(),
         .ancestor = "TqnvCustomPreviewPages",
         .methods = {{"procedure ModifyObject(Component: TqnvComponent)",
                      [](const TvpCall &c) { pagesOf(c).ModifyObject(c.objArg<TqnvComponent>(0, "TqnvComponent", true)); }}},
         .properties = {{"Count", "Integer", [](const TvpCall &c) { return pagesOf(c).Count(); }},
                        {"CurPage", "Integer", [](const TvpCall &c) { return pagesOf(c).CurPage(); },
                         [](const TvpCall &c, const TvpValue &v) {
                             const int page = v.toInt();
                             // The same range as pageIndexArg, checked here again because a setter
                             // gets its value in v and not as an argument.
                             if (page < 0 || page >= pagesOf(c).Count())
                                 throw Exception(QStringLiteral("Page index out of bounds (%1)").arg(page), QStringLiteral("EListError"));
                             pagesOf(c).SetCurPage(page);
                         }}},
         .indexProperties = {{"Page", "Integer", "TqnvReportPage", [](const TvpCall &c) {
                                  auto *self = c.self<TqnvPreviewPagesScriptObject>();
                                  // The script receives a bare pointer, so LastPage has to take
                                  // its share of the page first. Asking for another page gives up
                                  // the hold on the former one. A bad index throws before the
                                  // assignment and leaves the held page alone.
                                  self->LastPage = pagesOf(c).GetPage(pageIndexArg(c, 0));
                                  return script::vpObjectValue(self->LastPage.get());
                              }}}});
}

void bindOutline(script::TvpScript *Script)
{
    // The members sit on the abstract class, and the concrete class bound below inherits them
    // without adding its own.
    script::vpBindClass(Script, {.info = customOutlineInfo(),
                                 .ancestor = "TPersistent",
                                 .methods = {// The heading points where the engine stands.
                                             {"procedure AddItem(const Text: String)",
                                              [](const TvpCall &c) {
                                                  // The position is the running engine's CurY as a
                                                  // whole number, or 0 between runs. When the outline
                                                  // refuses the item, the engine is told through
                                                  // OutlineTooDeep.
                                                  const int top = onEngine([](TqnvEngine &e) { return roundToInt(e.CurY()); });
                                                  if (!pagesOf(c).Outline().AddItem(c.strArg(0), top))
                                                      onEngine([](TqnvEngine &e) { return e.OutlineTooDeep(), 0; });
                                              }},
                                             {"procedure LevelRoot", [](const TvpCall &c) { pagesOf(c).Outline().LevelRoot(); }},
                                             {"procedure LevelUp", [](const TvpCall &c) { pagesOf(c).Outline().LevelUp(); }}}});
    script::vpBindClass(Script, {.info = TqnvOutlineScriptObject::staticClassInfo(), .ancestor = "TqnvCustomOutline"});
}

void bindPostProcessor(script::TvpScript *Script)
{
    script::vpBindClass(Script,
                        {.info = TqnvPostProcessorScriptObject::staticClassInfo(),
                         .ancestor = "TPersistent",
                         .methods = {{"function GetMacroList(const MacroName: String): TWideStrings",
                                      [](const TvpCall &c) {
                                          // An unknown name reaches the script as a null object,
                                          // which it has to test for before using the lines.
                                          return script::vpObjectValue(c.self<TqnvPostProcessorScriptObject>()->MacroList(c.strArg(0)));
                                      }},
                                     {"procedure ResetDuplicates(const BandName: String = '')",
                                      [](const TvpCall &c) { pagesOf(c).PostProcessor().ResetDuplicates(c.strArg(0)); }}}});
}

// Names Object in the script, or points the name at it again when the script has it from the
// pages that were current before; a report object of that name keeps it.
void nameObject(script::TvpScript &Script, const QString &Name, Object *O)
{
    // There are three outcomes: an unknown name is added, a variable of O's own class is pointed
    // at O, and a variable of another type is left alone. So "Outline" of type TqnvOutline moves
    // to the new store, while a report view called "Outline" stays what it was. Class names
    // compare without regard to case.
    script::TvpCustomVariable *v = Script.FindLocal(Name);
    if (!v)
        Script.AddObject(Name, O);
    else if (v->TypeRec().TypeName.compare(O->className(), Qt::CaseInsensitive) == 0)
        v->SetValue(script::vpObjectValue(O));
}

} // namespace

// Runs once for each script the binder is called with, and binds classes only; the objects get
// their names from the hook set in InstallEngineScript.
void TqnvEngineScriptObject::Bind(script::TvpScript *Script)
{
    // These come first: GetPostProcessor below is declared to return TqnvPostProcessor, which is
    // bound by then.
    bindPreviewPages(Script);
    bindOutline(Script);
    bindPostProcessor(Script);
    // The handlers ignore the object they are called on and ask for the running engine each time.
    // Between runs most answers are the zero value of their type, but GetAnchorPage answers 1 and
    // GetPostProcessor a null object.
    script::vpBindClass(
        Script,
        {.info = customEngineInfo(),
         .ancestor = "TPersistent",
         .methods = {{"procedure AddAnchor(const Text: String)",
                      [](const TvpCall &c) { onEngine([&](TqnvEngine &e) { return e.AddAnchor(c.strArg(0)), 0; }); }},
                     {"function GetAnchorPage(const Text: String): Integer",
                      [](const TvpCall &c) { return onEngine([&](TqnvEngine &e) { return e.GetAnchorPage(c.strArg(0)); }, 1); }},
                     {"procedure NewPage", [](const TvpCall &) { onEngine([](TqnvEngine &e) { return e.NewPage(), 0; }); }},
                     {"procedure NewColumn", [](const TvpCall &) { onEngine([](TqnvEngine &e) { return e.columns_.NewColumn(e.scriptPhase_), 0; }); }},
                     {"procedure ShowBand(Band: TqnvBand)",
                      [](const TvpCall &c) {
                          // The argument is read outside onEngine, so it is converted between runs
                          // too, when nothing is shown.
                          TqnvBand *band = c.objArg<TqnvBand>(0, "TqnvBand", true);
                          onEngine([band](TqnvEngine &e) { return e.ShowBand(band), 0; });
                      }},
                     {"procedure ProcessObject(ReportObject: TqnvView)",
                      [](const TvpCall &c) {
                          TqnvView *view = c.objArg<TqnvView>(0, "TqnvView", true);
                          onEngine([view](TqnvEngine &e) { return e.ProcessObject(view), 0; });
                      }},
                     {"procedure StopReport", [](const TvpCall &) { onEngine([](TqnvEngine &e) { return e.StopReport(), 0; }); }},
                     {"function FreeSpace: Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FreeSpace(); }); }},
                     {"function GetPostProcessor: TqnvPostProcessor",
                      [](const TvpCall &) {
                          // This is the post-processor of the store the engine is filling, which
                          // need not be the report's own.
                          return onEngine([](TqnvEngine &e) { return script::vpObjectValue(&e.FPages.ScriptObjects().PostProcessor); },
                                          script::vpObjectValue(nullptr));
                      }}},
         .properties = {{"CurColumn", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.cursor_.Column(); }); }},
                        {"CurX", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.CurX(); }); },
                         [](const TvpCall &, const TvpValue &v) { onEngine([&](TqnvEngine &e) { return e.cursor_.SetX(v.toDouble()), 0; }); }},
                        {"CurY", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.CurY(); }); },
                         [](const TvpCall &, const TvpValue &v) { onEngine([&](TqnvEngine &e) { return e.cursor_.SetY(v.toDouble()), 0; }); }},
                        {"CurLine", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.run_.FCurLine; }); }},
                        {"CurLineThrough", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.run_.FCurLineThrough; }); }},
                        {"FinalPass", "Boolean", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.run_.FFinalPass; }); }},
                        {"PageHeight", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.space_.PageHeight(); }); }},
                        {"PageWidth", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.space_.PageWidth(); }); }},
                        {"TotalPages", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.run_.FTotalPages; }); }}}});
    script::vpBindClass(Script, {.info = staticClassInfo(), .ancestor = "TqnvCustomEngine"});
}

// Only the pointer is stored, so the engine must outlive the scope.
TqnvRunningEngineScope::TqnvRunningEngineScope(TqnvEngine *Engine) { TqnvEngineScriptObject::runs().push_back(Engine); }

// Removes the last entry without checking whose it is, so scopes must end in the reverse order of
// their creation, as local variables do.
TqnvRunningEngineScope::~TqnvRunningEngineScope() { TqnvEngineScriptObject::runs().pop_back(); }

// Only repoints. nameObject would add a missing name, which is why FindLocal is asked first;
// nameObject still leaves a variable of another type untouched.
void NameScriptPages(TqnvReport &Report, TqnvPreviewPages &Pages)
{
    script::TvpScript &script = *Report.Script();
    // Only names the script has: a report prepared without this layer's names gets none.
    for (const auto &[name, object] : {std::pair<QString, Object *>{QStringLiteral("PreviewPages"), &Pages.ScriptObjects().Pages},
                                       std::pair<QString, Object *>{QStringLiteral("Outline"), &Pages.ScriptObjects().Outline}})
        if (script.FindLocal(name))
            nameObject(script, name, object);
}

void InstallEngineScript()
{
    // A second install keeps the binder already registered, so the classes are not bound twice to
    // a script.
    if (!g_binder)
        g_binder = AddReportBinder([](script::TvpScript *Script) { TqnvEngineScriptObject::Bind(Script); });
    CurrentReportRunner().RegisterScriptObjects = [](TqnvReport &Report, script::TvpScript &Script) {
        nameObject(Script, QStringLiteral("Engine"), &scriptObject());
        // A report that has no pages yet gets neither name here, and NameScriptPages will not add
        // them later. The shared pointer holds the store only for this block; the script is given
        // plain pointers to objects inside it.
        if (const std::shared_ptr<TqnvPreviewPages> pages = Report.PreviewPages()) {
            nameObject(Script, QStringLiteral("PreviewPages"), &pages->ScriptObjects().Pages);
            nameObject(Script, QStringLiteral("Outline"), &pages->ScriptObjects().Outline);
        }
    };
}

void UninstallEngineScript()
{
    if (g_binder)
        RemoveReportBinder(g_binder);
    // Back to 0, so that a later install registers a new binder and a second uninstall does not
    // remove the old one again.
    g_binder = 0;
    CurrentReportRunner().RegisterScriptObjects = nullptr;
}

} // namespace tarmin::report
