// A program may keep the window, dialog and graphics modules out of its scripts until a script
// reaches for one of their names: the script must then see the table, the errors and the output
// it would have seen with every module added at once.
#include "bind_support.h"
#include "script/forms/vp_guinames.h"
#include "script/vp_librarynames.h"
#include "script/vp_helpers.h"

#include <map>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// The built-in names come at once; the ini files and the class library are the first tier a
// program may leave out, the graphics the second and the dialogs and windows, which come with
// the graphics, the third.
constexpr size_t kLibraryModules = 1;
constexpr size_t kEagerModules = 3;
constexpr size_t kWindowModules = 4;
int gLoads = 0;
int gLibraryLoads = 0;
void countLoad() { ++gLoads; }
void countLibraryLoad() { ++gLibraryLoads; }
const TvpDeferredModules kDeferred[] = {
    {kEagerModules, kGraphicsModuleNames, std::size(kGraphicsModuleNames), &countLoad, nullptr},
    {kWindowModules, kWindowModuleNames, std::size(kWindowModuleNames), nullptr, nullptr},
};
const TvpDeferredModules kTiers[] = {
    {kLibraryModules, kLibraryModuleNames, std::size(kLibraryModuleNames), &countLibraryLoad, nullptr},
    kDeferred[0],
    kDeferred[1],
};

// Nothing left out, the windows left out, or the library and the windows each left out on its own.
enum class Deferring { none, windows, tiers };

// Deferral is process-wide state: every case sets it up afresh and leaves it off.
struct Deferral {
    explicit Deferral(Deferring how)
    {
        vpRegisterFormsBindings();
        gLoads = gLibraryLoads = 0;
        if (how == Deferring::windows)
            vpDeferRTTIModules(kDeferred, std::size(kDeferred));
        else if (how == Deferring::tiers)
            vpDeferRTTIModules(kTiers, std::size(kTiers));
        else
            vpDeferRTTIModules(nullptr);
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
    int libraryLoads = 0;
};

// Listing the table to compare it brings the modules in, so whether they came is read before.
Outcome run(Deferring how, const QString &source, const char *language = "PascalScript")
{
    const Deferral deferral(how);
    Outcome o;
    auto script = newScript(QLatin1String(language), source, o.out);
    ScriptRun r;
    r.compiled = script->Compile();
    executeScript(*script, r);
    o.error = r.error;
    o.loads = gLoads;
    o.libraryLoads = gLibraryLoads;
    o.out += r.out;
    o.table = tableOf(*script);
    return o;
}

} // namespace

namespace {

// The names of a table made of the modules before `end`, counted with repeats, each spelt as
// its last entry has it.
std::map<QString, int> namesOfModules(size_t end, std::map<QString, QString> *spelt = nullptr)
{
    const Deferral deferral(Deferring::none);
    const std::vector<TvpRTTIModuleFactory> all = RTTIModuleClasses();
    TvpScript s;
    RTTIModuleClasses().resize(std::min(end, all.size()));
    s.AddRTTI();
    RTTIModuleClasses() = all;
    std::map<QString, int> names;
    for (int i = 0; i < s.Count(); ++i) {
        ++names[s.GetItemName(i).toLower()];
        if (spelt)
            (*spelt)[s.GetItemName(i).toLower()] = s.GetItemName(i);
    }
    return names;
}

// The names the modules from `first` to `end` put in the table that the list leaves out, and
// the names it holds that they do not put there.
void expectListHoldsNamesOfModules(size_t first, size_t end, const char *const *list, size_t count)
{
    std::map<QString, QString> spelt;
    const std::map<QString, int> whole = namesOfModules(end, &spelt);
    std::map<QString, int> before = namesOfModules(first);
    std::set<QString> listed;
    for (size_t i = 0; i < count; ++i)
        EXPECT_TRUE(listed.insert(QString::fromLatin1(list[i]).toLower()).second) << list[i];
    QStringList missing, extra;
    for (const auto &[name, n] : whole) {
        const bool published = !name.isEmpty() && n > before[name];
        if (published && !listed.count(name))
            missing << spelt.at(name);
        if (!published && listed.count(name))
            extra << name;
    }
    for (const QString &name : listed) {
        if (!whole.count(name))
            extra << name;
    }
    EXPECT_EQ(missing.join(QLatin1Char(' ')).toStdString(), "");
    EXPECT_EQ(extra.join(QLatin1Char(' ')).toStdString(), "");
}

} // namespace

TEST(BindDeferred, TheNameListsHoldEveryNameTheirModulesPublish)
{
    {
        SCOPED_TRACE("ini files and the class library");
        expectListHoldsNamesOfModules(kLibraryModules, kEagerModules, kLibraryModuleNames, std::size(kLibraryModuleNames));
    }
    {
        SCOPED_TRACE("graphics");
        expectListHoldsNamesOfModules(kEagerModules, kWindowModules, kGraphicsModuleNames, std::size(kGraphicsModuleNames));
    }
    {
        SCOPED_TRACE("dialogs and windows");
        expectListHoldsNamesOfModules(kWindowModules, size_t(-1), kWindowModuleNames, std::size(kWindowModuleNames));
    }
}

TEST(BindDeferred, ScriptsSeeTheTableTheyWouldHaveSeenWithEveryModuleAtOnce)
{
    // Whether the library's tier and the windows' tier are made; the windows' brings the
    // library's with it, as their modules build on the class library.
    struct Case {
        const char *name;
        const char *source;
        bool library;
        bool windows;
        const char *language = "PascalScript";
    };
    const Case cases[] = {
        {"no window names", "var I: Integer; begin I := 2; Print(I * 3); end.", false, false},
        {"a list of strings", "var L: TStringList; begin L := TStringList.Create; L.Add('a'); Print(L.Count); L.Free; end.", true, false},
        {"a font", "var F: TFont; begin F := TFont.Create; F.Size := 12; Print(F.Size); F.Free; end.", true, true},
        {"a colour constant", "begin Print(clRed); end.", true, true},
        {"a graphics name named in lower case", "begin Print(CLRED <> clblue); end.", true, true},
        {"a type the graphics use but do not publish", "var C: TColor; begin C := 5; Print(C); end.", false, false},
        {"the application", "begin Print(Application.Title = ''); end.", true, true},
        {"a dialog's class", "var D: TOpenDialog; begin Print(1); end.", true, true},
        {"a variable named as a form class", "var TForm: Integer; begin TForm := 3; Print(TForm); end.", true, true},
        {"a routine named as a dialog routine",
         "function InputBox(A, B, C: String): String; begin Result := 'mine ' + A; end; begin Print(InputBox('x', 'y', 'z')); end.", true, true},
        {"a constant named as a colour", "const clRed = 7; begin Print(clRed); end.", true, true},
        {"a name the graphics build on redeclared before a window name",
         "var TPersistent: Integer; F: TFont; begin TPersistent := 4; F := TFont.Create; Print(F.Size + TPersistent); F.Free; end.", true, true},
        {"a string with a class name", "begin Print('TForm'); end.", false, false},
        {"an unknown name", "begin Print(NoSuchThing); end.", false, false},
        {"a cast to a window class", "var O: TObject; begin O := TStringList.Create; Print(O is TForm); O.Free; end.", true, true},
        {"an ini file's class", "var F: TIniFile; begin Print(1); end.", true, false},
        {"a library constant in upper case", "begin Print(FMCREATE + SOFROMEND); end.", true, false},
        {"a routine named as a library class", "function TList(A: Integer): Integer; begin Result := A + 1; end; begin Print(TList(3)); end.",
         true, false},
        {"a variable named as a library class before a window name",
         "var TStrings: Integer; begin TStrings := 5; Print(TStrings + clRed); end.", true, true},
        {"a list of strings in C++", "TStringList s; { s = new TStringList; s.Add(\"x\"); Print(s.Count); delete s; }", true, false,
         "C++Script"},
        {"a library constant in JScript", "Print(fmCreate);", true, false, "JScript"},
        {"a library constant in Basic", "Print(soFromEnd)", true, false, "BasicScript"},
        {"an unknown name in JScript", "Print(NoSuchThing);", false, false, "JScript"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString source = QString::fromUtf8(c.source);
        const Outcome eager = run(Deferring::none, source, c.language);
        for (const Deferring how : {Deferring::windows, Deferring::tiers}) {
            SCOPED_TRACE(how == Deferring::tiers ? "in two tiers" : "the windows alone");
            const Outcome lazy = run(how, source, c.language);
            EXPECT_EQ(lazy.out.join(QLatin1Char('|')).toStdString(), eager.out.join(QLatin1Char('|')).toStdString());
            EXPECT_EQ(lazy.error.toStdString(), eager.error.toStdString());
            EXPECT_EQ(lazy.table, eager.table);
            EXPECT_EQ(lazy.loads, c.windows ? 1 : 0);
            EXPECT_EQ(lazy.libraryLoads, how == Deferring::tiers && c.library ? 1 : 0);
        }
        EXPECT_EQ(eager.loads + eager.libraryLoads, 0);
    }
}

namespace {

// A deferred module whose names depend on what the table held when it was made.
struct ProbeModule : TvpRTTIModule {
    explicit ProbeModule(TvpScript *script) : TvpRTTIModule(script)
    {
        if (!script->Find(QStringLiteral("LaterName")) && !script->Find(QStringLiteral("ParentName"))
            && !script->Find(QStringLiteral("AfterLibrary")))
            script->AddVariable(QStringLiteral("Probe"), QStringLiteral("Integer"), TvpValue(1));
        script->AddVariable(QStringLiteral("Shared"), QStringLiteral("Integer"), TvpValue(2));
    }
    static TvpRTTIModule *Make(TvpScript *script) { return new ProbeModule(script); }
};
const char *const kProbeNames[] = {"Probe", "Shared"};
void noLoad() {}
const TvpDeferredModules kProbeDeferred{kEagerModules, kProbeNames, std::size(kProbeNames), &noLoad, nullptr};
const TvpDeferredModules kProbeTiers[] = {
    {kLibraryModules, kLibraryModuleNames, std::size(kLibraryModuleNames), &noLoad, nullptr},
    kProbeDeferred,
};

// The module list of the case, put back afterwards.
struct ProbeModules {
    std::vector<TvpRTTIModuleFactory> saved = RTTIModuleClasses();
    explicit ProbeModules(Deferring how)
    {
        RTTIModuleClasses().resize(kEagerModules);
        RTTIModuleClasses().push_back(&ProbeModule::Make);
        if (how == Deferring::tiers)
            vpDeferRTTIModules(kProbeTiers, std::size(kProbeTiers));
        else
            vpDeferRTTIModules(how == Deferring::windows ? &kProbeDeferred : nullptr);
    }
    ~ProbeModules()
    {
        vpDeferRTTIModules(nullptr);
        RTTIModuleClasses() = saved;
    }
};

// Names added after the modules, by the script itself and through a parent set later, and after
// a name of the class library; then what the probe's names find.
QStringList probe(Deferring how)
{
    const ProbeModules modules(how);
    TvpScript parent;
    parent.AddVariable(QStringLiteral("ParentName"), QStringLiteral("Integer"), TvpValue(9));
    TvpScript script;
    script.AddRTTI();
    script.FParent = &parent;
    script.Add(QStringLiteral("LaterName"), new TvpVariable(QStringLiteral("LaterName"), fvtInt, QStringLiteral("Integer")));
    QStringList seen;
    seen << QStringLiteral("list class=%1").arg(script.FindClass(QStringLiteral("TStringList")) != nullptr);
    script.Add(QStringLiteral("AfterLibrary"), new TvpVariable(QStringLiteral("AfterLibrary"), fvtInt, QStringLiteral("Integer")));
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
    const QStringList eager = probe(Deferring::none);
    EXPECT_EQ(probe(Deferring::windows).join(QLatin1Char(' ')).toStdString(), eager.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(probe(Deferring::tiers).join(QLatin1Char(' ')).toStdString(), eager.join(QLatin1Char(' ')).toStdString());
    EXPECT_TRUE(eager.contains(QStringLiteral("Probe=1")));
    EXPECT_TRUE(eager.contains(QStringLiteral("list class=1")));
}

namespace {

// An item as a compile sees it: kind, type, whether read-only and the parameters.
QString declarationOf(const TvpCustomVariable *v)
{
    QString line = QStringLiteral("%1 %2 %3 %4%5").arg(v->Name()).arg(int(v->FItemKind)).arg(int(v->FTyp)).arg(v->FTypeName, v->FIsReadOnly ? QStringLiteral(" ro") : QString());
    if (v->FIsMacro)
        line += QStringLiteral(" macro");
    for (int p = 0; p < v->Count(); ++p)
        line += QStringLiteral(" %1:%2%3%4").arg(v->GetParam(p)->Name()).arg(int(v->GetParam(p)->FTyp)).arg(v->GetParam(p)->FTypeName, v->GetParam(p)->FDefValue.toString());
    return line;
}

// Every host function of the table, and every class with its members and default property.
QStringList membersOf(TvpScript &script)
{
    QStringList lines;
    for (int i = 0; i < script.Count(); ++i) {
        if (auto *f = dynamic_cast<TvpMethodHelper *>(script.GetItem(i))) {
            lines << declarationOf(f);
            continue;
        }
        auto *c = dynamic_cast<TvpClassVariable *>(script.GetItem(i));
        if (!c)
            continue;
        lines << c->Name() + QStringLiteral(" members ") + QString::number(c->MembersCount());
        for (int m = 0; m < c->MembersCount(); ++m)
            lines << QStringLiteral("  ") + declarationOf(c->GetMembers(m));
        lines << QStringLiteral("  default ") + (c->DefProperty() ? c->DefProperty()->Name() : QStringLiteral("none"));
    }
    return lines;
}

// A module that binds a class and a function whose declarations name a type it registers only
// afterwards: made at once, they see no such type yet.
struct LateTypeModule : TvpRTTIModule {
    explicit LateTypeModule(TvpScript *script) : TvpRTTIModule(script)
    {
        static const tarmin::ClassInfo info{QStringLiteral("TLateBound"), &tarmin::Object::staticClassInfo(), {}, {}};
        vpBindClass(script, {.info = info,
                             .ancestor = "TObject",
                             .methods = {{"function Pick(K: TLateKind): TLateKind", [](const TvpCall &) { return TvpValue(0); }}},
                             .properties = {{"Kind", "TLateKind", [](const TvpCall &) { return TvpValue(0); }}}});
        vpBindFunction(script, QStringLiteral("function LatePick(K: TLateKind = lkSecond): TLateKind"), [](const TvpCall &) { return TvpValue(0); });
        script->AddEnum(QStringLiteral("TLateKind"), QStringLiteral("lkFirst, lkSecond"));
    }
    static TvpRTTIModule *Make(TvpScript *script) { return new LateTypeModule(script); }
};

struct WithLateTypeModule {
    std::vector<TvpRTTIModuleFactory> saved = RTTIModuleClasses();
    WithLateTypeModule() { RTTIModuleClasses().push_back(&LateTypeModule::Make); }
    ~WithLateTypeModule() { RTTIModuleClasses() = saved; }
};

} // namespace

// A script's classes get their members when first looked into; a script with names of its own
// before its modules makes them at once. Both must list the same members with the same types,
// though names a binding's types may mean (enumerations, classes) come into the table after it.
TEST(BindDeferred, MembersMadeLateAreThoseMadeAtOnce)
{
    const Deferral deferral(Deferring::none);
    const WithLateTypeModule lateTypes;
    TvpScript late;
    late.AddRTTI();
    TvpScript atOnce;
    atOnce.AddVariable(QStringLiteral("OwnName"), QStringLiteral("Integer"), TvpValue(1));
    atOnce.AddRTTI();
    const QStringList expected = membersOf(atOnce);
    ASSERT_GT(expected.size(), 800);
    EXPECT_TRUE(expected.contains(QStringLiteral("  Kind %1 %2 TLateKind ro").arg(int(TvpCustomVariable::ikHelper)).arg(int(fvtClass))));
    EXPECT_TRUE(expected.contains(QStringLiteral("LatePick %1 %2 TLateKind ro K:%2TLateKind").arg(int(TvpCustomVariable::ikHelper)).arg(int(fvtClass))));
    EXPECT_EQ(membersOf(late).join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

// A class reached first through what it inherits: the ancestors' members and the default
// property must be there though nothing looked into the ancestors before.
TEST(BindDeferred, DerivedClassUsedBeforeItsAncestorWasLookedInto)
{
    const Deferral deferral(Deferring::none);
    const ScriptRun r = runScript(QStringLiteral("PascalScript"), QStringLiteral("var L: TStringList;\n"
                                                                               "begin\n"
                                                                               "  L := TStringList.Create;\n"
                                                                               "  L.Add('a'); L.Add('b');\n"
                                                                               "  L[0] := 'c';\n"
                                                                               "  Print(L[0] + L.Strings[1] + IntToStr(L.Count) + L.ClassName);\n"
                                                                               "  L.Free;\n"
                                                                               "end."));
    EXPECT_EQ(r.error, QString());
    EXPECT_EQ(r.out, QStringList{QStringLiteral("cb2TStringList")});
}
