// What the report engine does with the interpreter, replayed call for call: one script with
// the bindings per report, report objects published by name, Get/Set and macro functions,
// compile, execute only when there are main statements, event handlers by name, expressions
// compiled as functions into a child script, a second run after ClearItems, and stopping.
#include "exec_support.h"
#include "host_support.h"
#include "script/vp_binding.h"
#include "script/vp_messages.h"
#include "script/vp_stmt.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// Stands for the report object (the owner tag of what each run registers).
class Report : public TvpObject {};

// The report engine's own binding module, added to the process-wide list for the test.
class ReportFunctions : public TvpRTTIModule {
public:
    // A script builds its modules from the process-wide list in AddRTTI. The counter tells how
    // many were built, and the constant tells whether their entries are present in the script.
    explicit ReportFunctions(TvpScript *script) : TvpRTTIModule(script)
    {
        ++made;
        script->AddConst(QStringLiteral("frxReportVersion"), QStringLiteral("Integer"), TvpValue(4));
    }
    static TvpRTTIModule *Make(TvpScript *script) { return new ReportFunctions(script); }
    static int made;
};
// Static because scripts make the modules themselves and the test holds no pointer to one. It has
// to be set back to 0 before each stretch that counts.
int ReportFunctions::made = 0;

// expr is declared below main and so is destroyed first, which matters because calc makes main its
// parent.
struct ReportHost {
    Report report;
    TTestObj memo;
    TTestObj page;
    std::unique_ptr<TvpScript> main;
    std::unique_ptr<TvpScript> expr;
    std::map<QString, TvpValue> variables;
    QStringList macroCalls;
    // Borrowed from main and null until the first prepare. Each prepare clears the report's items
    // and looks the variable up again, so a copy of this pointer must not be kept across runs.
    TvpCustomVariable *value = nullptr;
    int exprCount = 0;

    ReportHost()
    {
        vpRegisterBuiltinLanguages();
        memo.setName(QStringLiteral("Memo1"));
        page.setName(QStringLiteral("Page1"));
        main = std::make_unique<TvpScript>(nullptr);
        main->FExtendedCharset = true;
        // Runs before prepare sets FAddedBy, so the library's entries do not carry the report's
        // tag and survive ClearItems(&report). The expression script gets no bindings of its own
        // and finds them through its parent.
        main->AddRTTI();
        expr = std::make_unique<TvpScript>(nullptr);
        expr->FExtendedCharset = true;
    }

    // Registration before a run, as the engine makes it.
    bool prepare(const QString &lang, const QStringList &lines)
    {
        // Removes what the previous run registered under this tag, so that the same names can be
        // added again below. On the first run there is nothing to remove.
        main->ClearItems(&report);
        // From here until it is set back to null after Compile, new entries carry the report's
        // tag, including the routines and globals that the compile itself creates.
        main->FAddedBy = &report;
        main->FMainProg = true;
        main->FParent = nullptr;
        main->AddClass(TTestObj::staticClassInfo(), QStringLiteral("TComponent"));
        main->AddObject(QStringLiteral("Memo1"), &memo);
        main->AddObject(QStringLiteral("Page1"), &page);
        // The page is published a second time under the name Report; two names may lead to one
        // object.
        main->AddObject(QStringLiteral("Report"), &page);
        main->AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), TvpValue::null());
        main->AddVariable(QStringLiteral("Self"), QStringLiteral("Variant"), TvpValue(0));
        // A macro function gets its arguments as source text, not as values. IIF(Total > 1, 'a',
        // 'b') is therefore recorded as IIF(Total > 1;'a';'b'), with the quotes kept.
        const auto macro = [this](const TvpCall &c) {
            QStringList args;
            for (int i = 0; i < c.argCount(); ++i)
                args << c.strArg(i);
            macroCalls << c.name() + QLatin1Char('(') + args.join(QLatin1Char(';')) + QLatin1Char(')');
            // The result is the number of macro calls so far, which lets a test see that the
            // macro's own result, and neither branch, reached the script.
            return TvpValue(int(macroCalls.size()));
        };
        vpBindFunctions(main.get(), QString(),
                        {{"function Get(Name: String): Variant",
                          [this](const TvpCall &c) {
                              // An unknown name gives null, and asking count first keeps a read
                              // from adding an entry to the map.
                              const QString name = c.strArg(0);
                              return variables.count(name) ? variables[name] : TvpValue::null();
                          }},
                         {"procedure Set(Name: String; Value: Variant)", [this](const TvpCall &c) { variables[c.strArg(0)] = c.arg(1); }},
                         {"macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant", macro},
                         {"macrofunction SUM(Expr: Variant; Band: Variant = 0; Flags: Integer = 0): Variant", macro},
                         {"macrofunction COUNT(Band: Variant = 0; Flags: Integer = 0): Variant", macro}});
        value = main->Find(QStringLiteral("Value"));
        main->SetLines(lines);
        main->FSyntaxType = lang;
        const bool ok = main->Compile();
        // Cleared after a failed compile as well, so that later additions are not taken for the
        // report's.
        main->FAddedBy = nullptr;
        return ok;
    }

    // A program of routines followed by an empty main block has a count of 0, and the host then
    // has no reason to call Execute.
    bool hasMainStatements() const { return main->Statement()->Count() > 0; }

    // A report expression: one more function in the expression script.
    TvpValue calc(const QString &expression)
    {
        // Names that the expression script does not know are looked up in the parent, which is how
        // Memo1, Value, Get and the script's globals become visible.
        expr->FParent = main.get();
        // Nothing here clears expr, so functions of earlier expressions may still be there; the
        // counter gives each new one a name of its own.
        const QString name = QStringLiteral("vpExpr%1").arg(++exprCount);
        // Both texts go into one arg call, which fills the markers in a single pass. A %1 inside
        // the expression itself is thus left as it is.
        expr->SetLines({QStringLiteral("function %1: Variant; begin Result := %2 end; begin end.").arg(name, expression)});
        // Unlike prepare, which returns false, a bad expression ends in an exception with the
        // compiler's message.
        if (!expr->Compile())
            throw Exception(expr->FErrorMsg);
        TvpCustomVariable *f = expr->Find(name);
        // Reading the value of the function's entry is what runs the expression.
        return f ? f->GetValue() : TvpValue::null();
    }
};

// Builds the argument list for the CallFunction methods: one dimension with bounds from 0 to the
// count less one, so three items give 0 to 2. The elements are reached through a pointer to the
// index and the number of dimensions.
TvpValue array1(std::initializer_list<TvpValue> items)
{
    TvpValue a = TvpValue::array({{0, int(items.size()) - 1}});
    int i = 0;
    for (const TvpValue &v : items) {
        a.elementRef(&i, 1) = v;
        ++i;
    }
    return a;
}

// Total starts at 100 in the main block and each Memo1OnBeforePrint adds Memo1.Count to it, so the
// later checks depend on both the main program and the handler calls.
const QStringList kReportScript = {
    QStringLiteral("var Total: Integer;"),
    QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);"),
    QStringLiteral("begin Total := Total + Memo1.Count; Set('Total', Total); end;"),
    QStringLiteral("procedure Page1OnManualBuild(Sender: TObject; var Handled: Boolean; var Text: String);"),
    QStringLiteral("begin Handled := True; Text := Text + '!'; end;"),
    QStringLiteral("begin"),
    QStringLiteral("  Total := 100; Memo1.Caption := 'started'; Set('Started', IIF(Total > 1, 'a', 'b'));"),
    QStringLiteral("end."),
};

} // namespace

TEST(HostContract, ReportEngineCallSequence)
{
    // Must come before the ReportHost is made, because its constructor calls AddRTTI, which reads
    // the list.
    RTTIModuleClasses().push_back(&ReportFunctions::Make);
    ReportFunctions::made = 0;
    {
        ReportHost host;
        EXPECT_EQ(ReportFunctions::made, 1);
        // Counted before the first prepare, so it covers the bindings alone; the count must return
        // to it once the report's items are cleared.
        const int baseline = host.main->Count();
        host.memo.count = 7;
        // Works on a copy, since the sender's type is replaced in the next line and the shared
        // script must stay as it is.
        QStringList lines = kReportScript;
        lines[1].replace(QLatin1String("TfrxComponent"), QLatin1String("TObject"));
        ASSERT_TRUE(host.prepare(QStringLiteral("PascalScript"), lines)) << host.main->FErrorPos.toStdString() << host.main->FErrorMsg.toStdString();
        ASSERT_NE(host.value, nullptr);
        ASSERT_TRUE(host.hasMainStatements());
        host.main->Execute();
        EXPECT_EQ(host.memo.caption, QStringLiteral("started"));
        // 1 is the count the macro returns on its first call, not one of the branches 'a' and 'b'.
        EXPECT_EQ(host.variables[QStringLiteral("Started")].toInt(), 1);
        EXPECT_EQ(host.macroCalls, QStringList{QStringLiteral("IIF(Total > 1;'a';'b')")});

        // Event handlers by name, the sender as an object value.
        host.main->CallFunction(QStringLiteral("Memo1OnBeforePrint"), array1({TvpValue(int(host.memo.handle()))}), true);
        // The same handler called in lower case, to show that the case of the name does not
        // matter. The two calls bring Total to 100 + 7 + 7 = 114.
        host.main->CallFunction(QStringLiteral("memo1onbeforeprint"), array1({TvpValue(int(host.memo.handle()))}), true);
        EXPECT_EQ(host.variables[QStringLiteral("Total")].toInt(), 114);
        TvpValue params = array1({TvpValue(int(host.page.handle())), TvpValue(false), TvpValue(QStringLiteral("text"))});
        // CallFunction1 writes var parameters back into params, so Handled and the lengthened Text
        // can be read from elements 1 and 2 afterwards.
        host.main->CallFunction1(QStringLiteral("Page1OnManualBuild"), params, true);
        int i = 1;
        EXPECT_TRUE(params.element(&i, 1).toBool());
        i = 2;
        EXPECT_EQ(params.element(&i, 1).toString(), QStringLiteral("text!"));

        // Expressions see the report's objects, its variables and the script's globals.
        host.value->SetValue(TvpValue(5));
        EXPECT_EQ(host.calc(QStringLiteral("Memo1.Count + Value + Total")).toInt(), 7 + 5 + 114);
        EXPECT_EQ(host.calc(QStringLiteral("Get('Total') * 2")).toInt(), 228);
        // 114 / 8 is 14.25, written with a decimal comma.
        EXPECT_EQ(host.calc(QStringLiteral("FormatFloat('0.00', Total / 8)")).toString(), QStringLiteral("14,25"));
        // The value of a published object is its handle number, the same number the event calls
        // above pass as the sender.
        EXPECT_EQ(host.main->FindLocal(QStringLiteral("Memo1"))->GetValue().toInt(), host.memo.handle());

        // A second run starts from the bindings alone: nothing of the first run is left.
        ASSERT_TRUE(host.prepare(QStringLiteral("PascalScript"), {QStringLiteral("procedure P; begin end;"), QStringLiteral("begin end.")}));
        EXPECT_FALSE(host.hasMainStatements());
        EXPECT_EQ(host.main->FindLocal(QStringLiteral("Total")), nullptr);
        // Calling a routine that is no longer there gives null and raises nothing, so the host may
        // call handlers by name without looking first.
        EXPECT_TRUE(host.main->CallFunction(QStringLiteral("Memo1OnBeforePrint"), TvpValue(), true).isNull());
        host.main->ClearItems(&host.report);
        EXPECT_EQ(host.main->Count(), baseline);

        // A failed compile reports position and message and raises nothing.
        EXPECT_FALSE(host.prepare(QStringLiteral("PascalScript"), {QStringLiteral("begin Missing := 1; end.")}));
        EXPECT_TRUE(host.main->FErrorPos.startsWith(QLatin1String("1:")));
        EXPECT_EQ(host.main->FErrorMsg, SIdUndeclared() + QStringLiteral("'Missing'"));
    }
    // Bindings come once per script; after ClearRTTI a further AddRTTI makes fresh modules.
    {
        ReportFunctions::made = 0;
        ReportHost again;
        // The constructor has already called AddRTTI, so this second call must not build another
        // module.
        again.main->AddRTTI();
        EXPECT_EQ(ReportFunctions::made, 1);
        again.main->ClearRTTI();
        EXPECT_EQ(again.main->Find(QStringLiteral("frxReportVersion")), nullptr);
        again.main->AddRTTI();
        EXPECT_EQ(ReportFunctions::made, 2);
        EXPECT_EQ(again.main->Find(QStringLiteral("frxReportVersion"))->GetValue().toInt(), 4);
    }
    // The list belongs to the whole process; taking the entry out again keeps the module away from
    // scripts made later, which the last check confirms.
    RTTIModuleClasses().pop_back();
    ReportFunctions::made = 0;
    ReportHost without;
    EXPECT_EQ(ReportFunctions::made, 0);
}

TEST(HostContract, OtherLanguagesAndStopping)
{
    ReportHost host;
    ASSERT_TRUE(host.prepare(QStringLiteral("BasicScript"),
                             {QStringLiteral("sub Memo1OnBeforePrint(Sender)"), QStringLiteral("  Memo1.Count = Memo1.Count + 1"),
                              QStringLiteral("  while true"), QStringLiteral("    Memo1.Tag = Memo1.Count"), QStringLiteral("  wend"),
                              QStringLiteral("end sub")}))
        << host.main->FErrorMsg.toStdString();
    // The program consists of a single sub, so there is nothing for Execute to do and the routine
    // is called by name.
    EXPECT_FALSE(host.hasMainStatements());
    // The engine stops a run from the line hook; the endless loop ends at its next statement.
    int lines = 0;
    TvpScript *main = host.main.get();
    host.main->SetOnRunLine([&lines, main](TvpScript *, const QString &, const QString &) {
        // Compared with == so that Terminate is called once, although the hook may still be
        // reached a few times while the run winds down.
        if (++lines == 20)
            main->Terminate();
    });
    host.main->CallFunction(QStringLiteral("Memo1OnBeforePrint"), array1({TvpValue(int(host.memo.handle()))}), true);
    // The statement before the loop ran exactly once; the loop itself only copies the count into
    // Tag.
    EXPECT_EQ(host.memo.count, 1);
    // At least 20 lines show that the endless loop was really going, and fewer than 30 that it
    // stopped soon after Terminate.
    EXPECT_GE(lines, 20);
    EXPECT_LT(lines, 30);
}

TEST(HostContract, EventsAttachedByARunDieWithItsRoutines)
{
    ReportHost host;
    ASSERT_TRUE(host.prepare(QStringLiteral("PascalScript"),
                             {QStringLiteral("procedure Changed(Sender: TObject; V: Integer); begin Set('v', V); end;"),
                              QStringLiteral("begin Memo1.OnChange := 'Changed'; end.")}));
    // The main program attaches Changed to the object, which belongs to the host and outlives this
    // run's routines.
    host.main->Execute();
    host.memo.fire(6);
    EXPECT_EQ(host.variables[QStringLiteral("v")].toInt(), 6);
    // The next run frees the routine; the event it left on the object calls nothing.
    ASSERT_TRUE(host.prepare(QStringLiteral("PascalScript"), {QStringLiteral("begin end.")}));
    // The value stays 6: a handler still attached would have stored 7.
    host.memo.fire(7);
    EXPECT_EQ(host.variables[QStringLiteral("v")].toInt(), 6);
}

TEST(HostContract, MessageTextsComeFromTheHostsProvider)
{
    // The host gives one text; the others stay the interpreter's English.
    struct Provider : MessageProvider {
        // An empty result tells the interpreter to use its own text for that message.
        std::optional<QString> text(script::Message Id) const override
        {
            if (Id == script::Message::IdUndeclared)
                return QStringLiteral("Неизвестный идентификатор: ");
            return std::nullopt;
        }
    } provider;
    // The provider is a local object and is installed for the whole process, so it has to be taken
    // out again before this function ends.
    setMessageProvider(&provider);
    ReportHost host;
    EXPECT_FALSE(host.prepare(QStringLiteral("PascalScript"), {QStringLiteral("begin Nope; end.")}));
    // The provider gives just the opening of the message; the quoted name is added after it.
    EXPECT_EQ(host.main->FErrorMsg, QStringLiteral("Неизвестный идентификатор: 'Nope'"));
    EXPECT_EQ(SIncompatibleTypes(), QStringLiteral("Incompatible types"));
    setMessageProvider(nullptr);
    EXPECT_EQ(SIdUndeclared(), QStringLiteral("Undeclared identifier: "));
}
