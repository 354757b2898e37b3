// A program may keep the window, dialog and graphics modules out of its scripts until a script
// reaches for one of their names: the script must then see the table, the errors and the output
// it would have seen with every module added at once.
#include "bind_support.h"
#include "script/forms/vp_guinames.h"
#include "script/vp_helpers.h"

#include <map>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// The class library and what comes before it are added at once; dialogs, graphics and windows wait.
constexpr size_t kEagerModules = 3;
int gLoads = 0;
void countLoad() { ++gLoads; }
const TvpDeferredModules kDeferred{kEagerModules, kGuiModuleNames, std::size(kGuiModuleNames), &countLoad, nullptr};

// Deferral is process-wide state: every case sets it up afresh and leaves it off.
struct Deferral {
    explicit Deferral(bool on)
    {
        vpRegisterFormsBindings();
        gLoads = 0;
        vpDeferRTTIModules(on ? &kDeferred : nullptr);
    }
    ~Deferral() { vpDeferRTTIModules(nullptr); }
};

// What a script's table holds, in order: each name with what its entry is.
QStringList tableOf(const TvpScript &script)
{
    QStringList lines;
    for (int i = 0; i < script.Count(); ++i) {
        const auto *v = dynamic_cast<const TvpCustomVariable *>(script.GetItem(i));
        const auto *c = dynamic_cast<const TvpClassVariable *>(v);
        lines << script.GetItemName(i) + QLatin1Char(' ') + (v ? QString::number(int(v->FItemKind)) + v->FTypeName : QStringLiteral("module"))
                     + (c ? QLatin1Char(' ') + QString::number(c->MembersCount()) : QString());
    }
    return lines;
}

struct Outcome {
    QStringList out;
    QString error;
    QStringList table;
    int loads = 0;
};

// Listing the table to compare it brings the modules in, so whether they came is read before.
Outcome run(bool deferred, const QString &source)
{
    const Deferral deferral(deferred);
    Outcome o;
    auto script = newScript(QStringLiteral("PascalScript"), source, o.out);
    ScriptRun r;
    r.compiled = script->Compile();
    executeScript(*script, r);
    o.error = r.error;
    o.loads = gLoads;
    o.out += r.out;
    o.table = tableOf(*script);
    return o;
}

} // namespace

TEST(BindDeferred, TheNameListHoldsEveryNameTheDeferredModulesPublish)
{
    // The names the whole table has beyond those of the eager modules, counted with repeats.
    std::map<QString, int> whole, eager;
    std::map<QString, QString> spelt;
    {
        const Deferral deferral(false);
        TvpScript s;
        s.AddRTTI();
        for (int i = 0; i < s.Count(); ++i) {
            ++whole[s.GetItemName(i).toLower()];
            spelt[s.GetItemName(i).toLower()] = s.GetItemName(i);
        }
    }
    {
        const Deferral deferral(false);
        TvpScript s;
        const std::vector<TvpRTTIModuleFactory> all = RTTIModuleClasses();
        RTTIModuleClasses().resize(kEagerModules);
        s.AddRTTI();
        RTTIModuleClasses() = all;
        for (int i = 0; i < s.Count(); ++i)
            ++eager[s.GetItemName(i).toLower()];
    }
    std::set<QString> listed;
    for (const char *name : kGuiModuleNames)
        EXPECT_TRUE(listed.insert(QString::fromLatin1(name).toLower()).second) << name;
    QStringList missing, extra;
    for (const auto &[name, n] : whole) {
        const bool published = !name.isEmpty() && n > eager[name];
        if (published && !listed.count(name))
            missing << spelt[name];
        if (!published && listed.count(name))
            extra << name;
    }
    EXPECT_EQ(missing.join(QLatin1Char(' ')).toStdString(), "");
    EXPECT_EQ(extra.join(QLatin1Char(' ')).toStdString(), "");
}

TEST(BindDeferred, ScriptsSeeTheTableTheyWouldHaveSeenWithEveryModuleAtOnce)
{
    struct Case {
        const char *name;
        const char *source;
        bool loads;
    };
    const Case cases[] = {
        {"no window names", "var I: Integer; begin I := 2; Print(I * 3); end.", false},
        {"a list of strings", "var L: TStringList; begin L := TStringList.Create; L.Add('a'); Print(L.Count); L.Free; end.", false},
        {"a font", "var F: TFont; begin F := TFont.Create; F.Size := 12; Print(F.Size); F.Free; end.", true},
        {"a colour constant", "begin Print(clRed); end.", true},
        {"a graphics name named in lower case", "begin Print(CLRED <> clblue); end.", true},
        {"a type the graphics use but do not publish", "var C: TColor; begin C := 5; Print(C); end.", false},
        {"the application", "begin Print(Application.Title = ''); end.", true},
        {"a dialog's class", "var D: TOpenDialog; begin Print(1); end.", true},
        {"a variable named as a form class", "var TForm: Integer; begin TForm := 3; Print(TForm); end.", true},
        {"a routine named as a dialog routine",
         "function InputBox(A, B, C: String): String; begin Result := 'mine ' + A; end; begin Print(InputBox('x', 'y', 'z')); end.", true},
        {"a constant named as a colour", "const clRed = 7; begin Print(clRed); end.", true},
        {"a name the graphics build on redeclared before a window name",
         "var TPersistent: Integer; F: TFont; begin TPersistent := 4; F := TFont.Create; Print(F.Size + TPersistent); F.Free; end.", true},
        {"a string with a class name", "begin Print('TForm'); end.", false},
        {"an unknown name", "begin Print(NoSuchThing); end.", false},
        {"a cast to a window class", "var O: TObject; begin O := TStringList.Create; Print(O is TForm); O.Free; end.", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = QString::fromUtf8(c.source);
        const Outcome eager = run(false, source);
        const Outcome lazy = run(true, source);
        EXPECT_EQ(lazy.out.join(QLatin1Char('|')).toStdString(), eager.out.join(QLatin1Char('|')).toStdString());
        EXPECT_EQ(lazy.error.toStdString(), eager.error.toStdString());
        EXPECT_EQ(lazy.table, eager.table);
        EXPECT_EQ(eager.loads, 0);
        EXPECT_EQ(lazy.loads, c.loads ? 1 : 0);
    }
}

namespace {

// A deferred module whose names depend on what the table held when it was made.
struct ProbeModule : TvpRTTIModule {
    explicit ProbeModule(TvpScript *script) : TvpRTTIModule(script)
    {
        if (!script->Find(QStringLiteral("LaterName")) && !script->Find(QStringLiteral("ParentName")))
            script->AddVariable(QStringLiteral("Probe"), QStringLiteral("Integer"), TvpValue(1));
        script->AddVariable(QStringLiteral("Shared"), QStringLiteral("Integer"), TvpValue(2));
    }
    static TvpRTTIModule *Make(TvpScript *script) { return new ProbeModule(script); }
};
const char *const kProbeNames[] = {"Probe", "Shared"};
void noLoad() {}
const TvpDeferredModules kProbeDeferred{kEagerModules, kProbeNames, std::size(kProbeNames), &noLoad, nullptr};

// The module list of the case, put back afterwards.
struct ProbeModules {
    std::vector<TvpRTTIModuleFactory> saved = RTTIModuleClasses();
    explicit ProbeModules(bool deferred)
    {
        RTTIModuleClasses().resize(kEagerModules);
        RTTIModuleClasses().push_back(&ProbeModule::Make);
        vpDeferRTTIModules(deferred ? &kProbeDeferred : nullptr);
    }
    ~ProbeModules()
    {
        vpDeferRTTIModules(nullptr);
        RTTIModuleClasses() = saved;
    }
};

// Names added after the modules, by the script itself and through a parent set later, and then
// what the probe's names find.
QStringList probe(bool deferred)
{
    const ProbeModules modules(deferred);
    TvpScript parent;
    parent.AddVariable(QStringLiteral("ParentName"), QStringLiteral("Integer"), TvpValue(9));
    TvpScript script;
    script.AddRTTI();
    script.FParent = &parent;
    script.Add(QStringLiteral("LaterName"), new TvpVariable(QStringLiteral("LaterName"), fvtInt, QStringLiteral("Integer")));
    QStringList seen;
    for (const char *name : {"Probe", "Shared", "LaterName", "ParentName"}) {
        TvpCustomVariable *v = script.Find(QLatin1String(name));
        seen << QLatin1String(name) + QLatin1Char('=') + (v ? v->GetValue().toString() : QStringLiteral("none"));
    }
    script.Add(QStringLiteral("Shared"), new TvpVariable(QStringLiteral("Shared"), fvtInt, QStringLiteral("Integer")));
    seen << tableOf(script).filter(QStringLiteral("Shared"));
    script.FParent = nullptr;
    return seen;
}

} // namespace

TEST(BindDeferred, DeferredModulesAreMadeOnTheTableAsItStoodAtTheirTurn)
{
    const QStringList eager = probe(false);
    EXPECT_EQ(probe(true).join(QLatin1Char(' ')).toStdString(), eager.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(eager.contains(QStringLiteral("Probe=1")));
}
