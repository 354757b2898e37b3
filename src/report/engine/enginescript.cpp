#include "report/engine/enginescript.h"

#include "report/engine/engine.h"
#include "report/model/bindings.h"
#include "report/model/reportrunner.h"
#include "report/model/band.h"
#include "script/vp_binding.h"

#include <vector>

namespace tarmin::report {

using script::TvpCall;
using script::TvpValue;

// The script's face of the running engine.
class TqnvEngineScriptObject : public Persistent {
public:
    TVP_CLASS_INFO
    static TqnvEngine *Running() { return runs().empty() ? nullptr : runs().back(); }
    static std::vector<TqnvEngine *> &runs()
    {
        static std::vector<TqnvEngine *> list;
        return list;
    }
    static void Bind(script::TvpScript *Script);
};

TVP_DEFINE_CLASS_INFO(TqnvEngineScriptObject, "TqnvCustomEngine", Persistent::staticClassInfo(), {}, {})

namespace {

int g_binder = 0;

TqnvEngineScriptObject &scriptObject()
{
    static TqnvEngineScriptObject object;
    return object;
}

// Runs Action on the running engine, or answers Idle between runs.
template <class F, class R = std::invoke_result_t<F, TqnvEngine &>>
R onEngine(F Action, R Idle = R())
{
    TqnvEngine *engine = TqnvEngineScriptObject::Running();
    return engine ? Action(*engine) : Idle;
}

} // namespace

void TqnvEngineScriptObject::Bind(script::TvpScript *Script)
{
    script::vpBindClass(
        Script,
        {.info = staticClassInfo(),
         .ancestor = "TPersistent",
         .methods = {{"procedure AddAnchor(const Text: String)",
                      [](const TvpCall &c) { onEngine([&](TqnvEngine &e) { return e.AddAnchor(c.strArg(0)), 0; }); }},
                     {"function GetAnchorPage(const Text: String): Integer",
                      [](const TvpCall &c) { return onEngine([&](TqnvEngine &e) { return e.GetAnchorPage(c.strArg(0)); }, 1); }},
                     {"procedure NewPage", [](const TvpCall &) { onEngine([](TqnvEngine &e) { return e.NewPage(), 0; }); }},
                     {"procedure NewColumn", [](const TvpCall &) { onEngine([](TqnvEngine &e) { return e.NewColumn(), 0; }); }},
                     {"procedure ShowBand(Band: TqnvBand)",
                      [](const TvpCall &c) {
                          TqnvBand *band = c.objArg<TqnvBand>(0, "TqnvBand", true);
                          onEngine([band](TqnvEngine &e) { return e.ShowBand(band), 0; });
                      }},
                     {"procedure ProcessObject(ReportObject: TqnvView)",
                      [](const TvpCall &c) {
                          TqnvView *view = c.objArg<TqnvView>(0, "TqnvView", true);
                          onEngine([view](TqnvEngine &e) { return e.ProcessObject(view), 0; });
                      }},
                     {"procedure StopReport", [](const TvpCall &) { onEngine([](TqnvEngine &e) { return e.StopReport(), 0; }); }},
                     {"function FreeSpace: Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FreeSpace(); }); }}},
         .properties = {{"CurColumn", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.cursor_.Column(); }); }},
                        {"CurX", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.CurX(); }); },
                         [](const TvpCall &, const TvpValue &v) { onEngine([&](TqnvEngine &e) { return e.cursor_.SetX(v.toDouble()), 0; }); }},
                        {"CurY", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.CurY(); }); },
                         [](const TvpCall &, const TvpValue &v) { onEngine([&](TqnvEngine &e) { return e.cursor_.SetY(v.toDouble()), 0; }); }},
                        {"CurLine", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FCurLine; }); }},
                        {"CurLineThrough", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FCurLineThrough; }); }},
                        {"FinalPass", "Boolean", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FFinalPass; }); }},
                        {"PageHeight", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.PageHeight(); }); }},
                        {"PageWidth", "Extended", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FPageWidth; }); }},
                        {"TotalPages", "Integer", [](const TvpCall &) { return onEngine([](TqnvEngine &e) { return e.FTotalPages; }); }}}});
}

TqnvRunningEngineScope::TqnvRunningEngineScope(TqnvEngine *Engine) { TqnvEngineScriptObject::runs().push_back(Engine); }

TqnvRunningEngineScope::~TqnvRunningEngineScope() { TqnvEngineScriptObject::runs().pop_back(); }

void InstallEngineScript()
{
    if (!g_binder)
        g_binder = AddReportBinder([](script::TvpScript *Script) { TqnvEngineScriptObject::Bind(Script); });
    CurrentReportRunner().RegisterScriptObjects = [](TqnvReport &, script::TvpScript &Script) {
        Script.AddObject(QStringLiteral("Engine"), &scriptObject());
    };
}

void UninstallEngineScript()
{
    if (g_binder)
        RemoveReportBinder(g_binder);
    g_binder = 0;
    CurrentReportRunner().RegisterScriptObjects = nullptr;
}

} // namespace tarmin::report
