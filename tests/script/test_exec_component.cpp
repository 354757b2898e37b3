// The script component as hosts use it: evaluate, call routines, line hook and stop,
// registration, saved intermediate form, and the report engine's call sequence.
#include "exec_support.h"
#include "script/vp_stmt.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace tarmin::script;
using namespace tarmin::script::test;

// Evaluate reports a bad expression through its result and FEvaluteRiseError instead of throwing.
// The good expression must leave the flag false and the bad one must set it, so a caller has to
// read the flag after each call to tell a value from an error text.
TEST(ScriptComponent, EvaluateInEveryLanguage)
{
    for (const char *lang : {"PascalScript", "C++Script", "JScript", "BasicScript"}) {
        SCOPED_TRACE(lang);
        QStringList out;
        auto script = newScript(QLatin1String(lang), QString(), out);
        const TvpValue v = script->Evaluate(QStringLiteral("1+1"));
        EXPECT_FALSE(script->FEvaluteRiseError);
        EXPECT_EQ(v.type(), varInteger);
        EXPECT_EQ(v.toInt(), 2);
        // An operator straight after another operator is meant to fail in all four languages, so
        // one text serves the whole loop.
        const TvpValue bad = script->Evaluate(QStringLiteral("1 +* 2"));
        EXPECT_TRUE(script->FEvaluteRiseError);
        EXPECT_FALSE(bad.toString().isEmpty());
    }
}

TEST(ScriptComponent, EvaluateSeesTheRunningRoutinesLocals)
{
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"),
                            QStringLiteral("procedure P; var loc: Integer; begin loc := 41; Hook; end; begin P; end."), out);
    TvpScript *s = script.get();
    // Hook is registered before Compile because the script text calls it. The handler is kept by
    // the script it evaluates in, so it holds a plain pointer rather than the owning one.
    script->AddMethod(QStringLiteral("procedure Hook"), TvpCallMethodNewEvent([s, &out](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *) {
                          out << s->Evaluate(QStringLiteral("loc + 1")).toString() << s->ProgName();
                          return TvpValue::null();
                      }));
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    script->Execute();
    // P sets loc to 41 before calling Hook, so the evaluation made inside the handler sees the
    // live local and gives 42, and ProgName gives the routine that called Hook rather than the
    // main program.
    EXPECT_EQ(out.join(QLatin1Char('|')), QStringLiteral("42|P"));
}

// A call of the routine from within itself ends while the outer call goes on: the outer call
// is still the running routine, by name and by scope, with every kind of locals.
TEST(ScriptComponent, TheRoutineStillRunsAfterItsNestedCallEnds)
{
    // The same routine runs with an Integer local alone and with a String local beside it, so that
    // both kinds of local frame are entered and left.
    for (const char *locals : {"loc: Integer", "loc: Integer; s: String"}) {
        SCOPED_TRACE(locals);
        QStringList out;
        auto script = newScript(QStringLiteral("PascalScript"),
                                QStringLiteral("procedure P(n: Integer); var %1; begin loc := 40 + n; if n > 0 then P(n - 1); Hook; end;\n"
                                               "begin P(1); end.")
                                    .arg(QLatin1String(locals)),
                                out);
        TvpScript *s = script.get();
        script->AddMethod(QStringLiteral("procedure Hook"), TvpCallMethodNewEvent([s, &out](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *) {
                              out << s->Evaluate(QStringLiteral("loc + 1")).toString() + s->ProgName();
                              return TvpValue::null();
                          }));
        ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
        script->Execute();
        // P(1) sets its loc to 41 and calls P(0), which sets its own loc to 40 and reports 41P.
        // Back in the outer call loc must be 41 again, which reports 42P. Locals shared between
        // the calls would give 41 twice, and a scope dropped by the inner call would lose loc or
        // the name.
        EXPECT_EQ(out.join(QLatin1Char('|')), QStringLiteral("41P|42P"));
    }
}

TEST(ScriptComponent, CallFunctionAndWriteBack)
{
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"),
                            QStringLiteral("var g: Integer;\n"
                                           "function Add(a, b: Integer): Integer; begin Result := a + b; end;\n"
                                           "procedure Swap(var a, b: Variant); var t: Variant; begin t := a; a := b; b := t; end;\n"
                                           "procedure Fill(var s: String); begin s := s + '!'; end;\n"
                                           "begin end."),
                            out);
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    // The bounds are inclusive, so {0, 1} makes two elements. elementRef takes a pointer to the
    // indices and the number of dimensions, which is why the single index i is set before each
    // access.
    TvpValue args = TvpValue::array({{0, 1}});
    int i = 0;
    args.elementRef(&i, 1) = TvpValue(2);
    i = 1;
    args.elementRef(&i, 1) = TvpValue(40);
    // The routine is declared as Add and asked for as add: the lookup ignores case. The elements
    // are passed in order, 2 + 40 = 42.
    EXPECT_EQ(script->CallFunction(QStringLiteral("add"), args, false).toInt(), 42);
    TvpValue swap = args;
    // CallFunction1 writes var parameters back into the array it was given, so the call gets a
    // copy of its own: 2, 40 comes back as 40, 2. A procedure has no result and gives Null.
    EXPECT_TRUE(script->CallFunction1(QStringLiteral("Swap"), swap, true).isNull());
    i = 0;
    EXPECT_EQ(swap.element(&i, 1).toInt(), 40);
    i = 1;
    EXPECT_EQ(swap.element(&i, 1).toInt(), 2);
    TvpValue one = TvpValue::array({{0, 0}});
    i = 0;
    one.elementRef(&i, 1) = TvpValue("hi");
    // A var parameter of type String is written back as well, from an array of one element: 'hi'
    // becomes 'hi!'.
    script->CallFunction1(QStringLiteral("Fill"), one, true);
    EXPECT_EQ(one.element(&i, 1).toString(), QStringLiteral("hi!"));
    // A name that is no routine, or no name at all, gives Null.
    EXPECT_TRUE(script->CallFunction(QStringLiteral("g"), TvpValue(), true).isNull());
    EXPECT_TRUE(script->CallFunction(QStringLiteral("nothing"), TvpValue(), true).isNull());
    // More arguments than parameters are refused.
    TvpValue three = TvpValue::array({{0, 2}});
    // Bounds of 0 to 2 make three arguments for the two parameters of Add. Unlike an unknown name,
    // which quietly gives Null, this throws, so callers need to be ready for both.
    EXPECT_THROW(script->CallFunction(QStringLiteral("Add"), three, true), tarmin::Exception);
}

TEST(ScriptComponent, LineHookAndTerminate)
{
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"),
                            QStringLiteral("var i: Integer;\n"
                                           "procedure Loop;\n"
                                           "begin\n"
                                           "  while True do\n"
                                           "    i := i + 1;\n"
                                           "end;\n"
                                           "begin\n"
                                           "  i := 0;\n"
                                           "  Loop;\n"
                                           "  Print('after');\n"
                                           "end."),
                            out);
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    QStringList positions;
    TvpScript *s = script.get();
    bool stop = true;
    // The hook runs before the statement it reports. When it first sees i at 3 the next statement
    // would be the increment, and i staying at 3 shows that Terminate holds that statement back
    // too. Positions are line:column, both counted from 1.
    script->SetOnRunLine([&](TvpScript *, const QString &, const QString &pos) {
        positions << pos;
        if (stop && s->GetVariables(QStringLiteral("i")).toInt() >= 3)
            s->Terminate();
    });
    script->Execute();
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(script->GetVariables(QStringLiteral("i")).toInt(), 3);
    EXPECT_EQ(positions.first(), QStringLiteral("8:3"));
    EXPECT_EQ(positions.at(1), QStringLiteral("9:3"));
    EXPECT_EQ(positions.at(2), QStringLiteral("4:3"));
    EXPECT_TRUE(script->IsExecutableLine(5, QString()));
    EXPECT_FALSE(script->IsExecutableLine(6, QString()));
    // A later run starts afresh.
    stop = false;
    positions.clear();
    script->SetOnRunLine([&](TvpScript *, const QString &, const QString &) {
        if (s->GetVariables(QStringLiteral("i")).toInt() >= 5)
            s->Terminate();
    });
    // The first run left i at 3 and ended by a stop request. A request that outlived its run would
    // end this one at once, so i could not reach 5.
    script->Execute();
    EXPECT_EQ(script->GetVariables(QStringLiteral("i")).toInt(), 5);
}

TEST(ScriptComponent, NameTableAndRegistration)
{
    TvpScript script;
    script.AddRTTI();
    auto *x1 = new TvpVariable(QStringLiteral("x"), fvtInt, QStringLiteral("Integer"));
    auto *x2 = new TvpVariable(QStringLiteral("X"), fvtInt, QStringLiteral("Integer"));
    script.Add(QStringLiteral("x"), x1);
    script.Add(QStringLiteral("X"), x2);
    // Names that differ only in case are the same name, yet Add accepts both entries; the lookup
    // gives the one added last.
    EXPECT_EQ(script.Find(QStringLiteral("x")), x2);
    // Setting a name nobody has creates it as a Variant, whatever the type of the value.
    script.SetVariables(QStringLiteral("fresh"), TvpValue(5));
    EXPECT_EQ(script.Find(QStringLiteral("FRESH"))->FTyp, fvtVariant);
    EXPECT_EQ(script.GetVariables(QStringLiteral("fresh")).toInt(), 5);
    // AddVariable leaves a name that already exists alone: the 9 is dropped and the 5 stays.
    script.AddVariable(QStringLiteral("fresh"), QStringLiteral("Integer"), TvpValue(9));
    EXPECT_EQ(script.GetVariables(QStringLiteral("fresh")).toInt(), 5);
    // The constant is given as the text '12' and is converted to its declared type, so it reads
    // back as an integer.
    script.AddConst(QStringLiteral("K"), QStringLiteral("Integer"), TvpValue("12"));
    EXPECT_EQ(script.GetVariables(QStringLiteral("K")).type(), varInteger);
    script.AddEnumSet(QStringLiteral("TFlags"), QStringLiteral("fA, fB,fC"));
    // Members of a set type are numbered as bits, 1, 2, 4, so that they can be combined; the third
    // is 4 and not its ordinal 2.
    EXPECT_EQ(script.GetVariables(QStringLiteral("fC")).toInt(), 4);
    // Clear keeps the bindings, ClearItems removes one owner's items only.
    TvpObject owner;
    // Whatever is added while FAddedBy is set is marked as that owner's. It has to be put back to
    // null afterwards, or later items would be marked too and go with the owner's ClearItems.
    script.FAddedBy = &owner;
    script.AddVariable(QStringLiteral("owned"), QStringLiteral("Integer"), TvpValue(1));
    script.FAddedBy = nullptr;
    script.ClearItems(&owner);
    EXPECT_EQ(script.Find(QStringLiteral("owned")), nullptr);
    EXPECT_NE(script.Find(QStringLiteral("fresh")), nullptr);
    script.Clear();
    EXPECT_EQ(script.Find(QStringLiteral("fresh")), nullptr);
    EXPECT_NE(script.Find(QStringLiteral("Integer")), nullptr);
    // The built-in types added by AddRTTI outlast Clear, as the lookup of Integer above shows;
    // this is the call that takes them out.
    script.ClearRTTI();
    EXPECT_EQ(script.Find(QStringLiteral("Integer")), nullptr);
}

TEST(ScriptComponent, NameTableFindsEveryNameInAnyCase)
{
    // Names whose order depends on folding ('_' lies between the upper and lower letters) and
    // names outside ASCII, added out of order: each is found under another case.
    const struct {
        // Folding up puts '_' after 'B', folding down puts it before 'b', so a_b and ab change
        // places with the direction of the folding. A table that sorted by one and searched by the
        // other would miss names. The ß stays as it is in the asked form, so no folding that
        // changes a name's length is expected.
        const char16_t *added, *asked;
    } cases[] = {
        {u"Zeta", u"zETA"},     {u"a_b", u"A_B"},     {u"AZ", u"az"},       {u"A_", u"a_"},
        {u"ab", u"AB"},         {u"Größe", u"GRÖßE"}, {u"grun", u"GRUN"},   {u"Ärger", u"äRGER"},
        {u"x1", u"X1"},         {u"x", u"X"},         {u"xa", u"XA"},       {u"É", u"é"},
    };
    TvpScript script;
    std::vector<TvpVariable *> added;
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.added);
        auto *v = new TvpVariable(name, fvtInt, QStringLiteral("Integer"));
        script.Add(name, v);
        // The variables are kept in the order of cases, so index i pairs each asked name with the
        // very object that was added, not merely with some entry of that name.
        added.push_back(v);
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(script.FindLocal(QString::fromUtf16(cases[i].asked)), added[i]) << i;
    // Both names are only beginnings of names in the table (a of ab, Grö of Größe), and a
    // beginning must not count as a match.
    EXPECT_EQ(script.FindLocal(QStringLiteral("a")), nullptr);
    EXPECT_EQ(script.FindLocal(QStringLiteral("Grö")), nullptr);
}

// A name kept by a caller is found again only while the table it was found in is the same: an
// entry taken out, a table cleared, a name only the parent has, and a table freed with another
// made in its place are each seen at the next lookup.
TEST(ScriptComponent, KeptNameFollowsTheTable)
{
    TvpScript parent;
    parent.Add(QStringLiteral("Up"), new TvpVariable(QStringLiteral("Up"), fvtInt, QStringLiteral("Integer")));
    auto script = std::make_unique<TvpScript>();
    // FParent is a plain pointer. The parent is declared first, so it is destroyed after the child
    // that looks names up in it.
    script->FParent = &parent;
    // Both kept names are written in another case than the entries, so the kept lookup has to fold
    // case just as a lookup by text does.
    TvpNameCache kept(QStringLiteral("x")), up(QStringLiteral("UP"));
    // The lambda refers to the script variable itself and not to the object it now holds, so after
    // the table is replaced below it adds to the new one.
    const auto addX = [&] {
        auto *v = new TvpVariable(QStringLiteral("X"), fvtInt, QStringLiteral("Integer"));
        script->Add(QStringLiteral("X"), v);
        return v;
    };
    TvpVariable *x = addX();
    EXPECT_EQ(script->Find(kept), x);
    // The second lookup is made with nothing changed in between, so it may be answered from what
    // the first one kept.
    EXPECT_EQ(script->Find(kept), x);
    script->SetVariables(kept, TvpValue(5));
    EXPECT_EQ(script->GetVariables(QStringLiteral("X")).toInt(), 5);

    // Remove takes the entry out without freeing it, so the variable is deleted here. From then on
    // a pointer remembered by the kept name would dangle, and the next Find has to notice the
    // change instead of returning it.
    script->Remove(x);
    delete x;
    EXPECT_EQ(script->Find(kept), nullptr);
    // The new variable may well get the address of the deleted one, so a kept name cannot tell by
    // the pointer alone whether its entry is still good.
    x = addX();
    EXPECT_EQ(script->Find(kept), x);
    script->Clear();
    EXPECT_EQ(script->Find(kept), nullptr);
    script->SetVariables(kept, TvpValue(7)); // a name nobody has is added, as by its text
    EXPECT_EQ(script->GetVariables(kept).toInt(), 7);

    // Found only in the parent: the parent's own changes are seen.
    TvpCustomVariable *first = script->Find(up);
    ASSERT_NE(first, nullptr);
    // The child's own table does not change here. A check of that table alone would go on
    // returning the deleted variable, so the state of the parent has to count as well.
    parent.Remove(first);
    delete first;
    EXPECT_EQ(script->Find(up), nullptr);
    parent.Add(QStringLiteral("Up"), new TvpVariable(QStringLiteral("Up"), fvtInt, QStringLiteral("Integer")));
    EXPECT_EQ(script->Find(up), parent.FindLocal(QStringLiteral("Up")));

    // A table made after another was freed has a version of its own, wherever it lies.
    x = addX();
    EXPECT_EQ(script->Find(kept), x);
    const quint64 before = script->TableVersion();
    // The new table has no parent, since FParent was set on the old one; the lookup left to make
    // needs only x. Were its version equal to the one noted before, the kept name could take its
    // old result for a current one.
    script = std::make_unique<TvpScript>();
    x = addX();
    EXPECT_NE(script->TableVersion(), before);
    EXPECT_EQ(script->Find(kept), x);
}

TEST(ScriptComponent, HostMethodsAndValueHook)
{
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"),
                            QStringLiteral("var a, b: Variant; n: Integer;\n"
                                           "begin\n"
                                           "  Split(7, a, b); Print(a); Print(b);\n"
                                           "  Print(IIF(n > 1, 'x', 'y'));\n"
                                           "  Print(n);\n"
                                           "  Print(Opt(1)); Print(Opt(1, 5));\n"
                                           "end."),
                            out);
    // Parameters are numbered from 0 in the order of the signature, and SetVParam on a var
    // parameter changes the script's variable: 7 gives a = 3 and b = 1. The handler gets the
    // method's name in upper case, whatever case it was declared in.
    script->AddMethod(QStringLiteral("procedure Split(V: Integer; var A, B: Variant)"),
                      TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
                          EXPECT_EQ(name, QStringLiteral("SPLIT"));
                          const int v = caller->GetVParam(0).toInt();
                          caller->SetVParam(1, TvpValue(v / 2));
                          caller->SetVParam(2, TvpValue(v % 2));
                          return TvpValue::null();
                      }));
    // A macrofunction gets the source text of its arguments instead of their values, so the first
    // is n > 1 and the second is 'x' with its quotes. Joined, they print as n > 1/'x', and the
    // condition is not worked out.
    script->AddMethod(QStringLiteral("macrofunction IIF(Expr: Boolean; TrueValue, FalseValue: Variant): Variant"),
                      TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                          return TvpValue(caller->GetVParam(0).toString() + QLatin1Char('/') + caller->GetVParam(1).toString());
                      }));
    // A parameter left out arrives with its default, so the handler need not test for it: Opt(1)
    // is 1 * 10 + 2 = 12 and Opt(1, 5) is 15.
    script->AddMethod(QStringLiteral("function Opt(A: Integer; B: Integer = 2): Integer"),
                      TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                          return TvpValue(caller->GetVParam(0).toInt() * 10 + caller->GetVParam(1).toInt());
                      }));
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    // The hook answers for n; an answer of Null would leave the stored value.
    auto *n = script->Find(QStringLiteral("n"));
    n->FOnGetVarValue = [](const QString &, TvpVarType, const TvpValue &) { return TvpValue(3); };
    script->Execute();
    EXPECT_EQ(out.join(QLatin1Char('|')), QStringLiteral("3|1|n > 1/'x'|3|12|15"));
    n->FOnGetVarValue = [](const QString &, TvpVarType, const TvpValue &) { return TvpValue::null(); };
    // The script never assigns n. The 3 printed above came from the hook alone, and the stored
    // value is still 0.
    EXPECT_EQ(n->GetValue().toInt(), 0);
}

TEST(ScriptComponent, SavedIntermediateFormRunsTheSame)
{
    QStringList out1, out2;
    auto first = newScript(QStringLiteral("C++Script"),
                           QStringLiteral("int Sq(int x) { return x * x; }\n{ Print(Sq(7)); }"), out1);
    QBuffer il;
    il.open(QIODevice::ReadWrite);
    ASSERT_TRUE(first->GetILCode(il));
    EXPECT_TRUE(first->Find(QStringLiteral("Sq")) == nullptr); // writing IL builds nothing
    // Writing left the buffer's position at its end, so without going back to the start there
    // would be nothing to read.
    il.seek(0);
    // The second script has no source text, so the routine it runs can come only from the saved
    // form. SetILCode also builds the program, which is why no Compile comes before Execute.
    auto second = newScript(QStringLiteral("C++Script"), QString(), out2);
    ASSERT_TRUE(second->SetILCode(il)) << second->FErrorMsg.toStdString();
    second->Execute();
    EXPECT_EQ(out2, QStringList{QStringLiteral("49")});
}

TEST(ScriptComponent, TrailingOperatorInTheFormIsAnError)
{
    // A form whose expression ends in an operator names that operator.
    const QByteArray il = "<?xml version=\"1.0\"?><program><var pos=\"1:5\"><ident text=\"x\" pos=\"1:6\"/><type text=\"Integer\" pos=\"1:15\"/></var>"
                          "<compoundstmt pos=\"1:17\"><assignstmt pos=\"1:23\"><dsgn pos=\"1:23\"><node text=\"x\" pos=\"1:24\"/></dsgn>"
                          "<expr pos=\"1:28\" pos1=\"1:31\"><number text=\"2\" pos=\"1:29\"/><op text=\"-\" pos=\"1:31\"/></expr>"
                          "</assignstmt></compoundstmt><types/></program>";
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"), QString(), out);
    QBuffer buffer;
    // QBuffer ignores setData while it is open, so the data goes in first.
    buffer.setData(il);
    buffer.open(QIODevice::ReadOnly);
    EXPECT_FALSE(script->SetILCode(buffer));
    EXPECT_EQ(script->FErrorMsg, QStringLiteral("Expression expected"));
    // The position is that of the operator with nothing after it, not 1:28, where the expression
    // begins.
    EXPECT_EQ(script->FErrorPos, QStringLiteral("1:31"));
}

TEST(ScriptComponent, ReportEngineSequence)
{
    // The main script with a routine, and a child script in which expressions are compiled
    // as appended functions and read while the main script is the main program.
    QStringList out;
    // The report is only a mark of ownership here: its address is what the items are tagged with
    // and later cleared by.
    TvpObject report;
    auto mainScript = newScript(QStringLiteral("PascalScript"), QString(), out);
    mainScript->ClearItems(&report);
    // The mark stays set through Compile, so the variables and routines that the script text
    // declares belong to the report as well as Value does. That is what lets ClearItems remove
    // Total at the end.
    mainScript->FAddedBy = &report;
    mainScript->FMainProg = true;
    mainScript->AddVariable(QStringLiteral("Value"), QStringLiteral("Variant"), TvpValue::null());
    mainScript->SetLines({QStringLiteral("var Total: Integer;"), QStringLiteral("procedure OnBefore(Sender: Variant); begin Total := Total + Sender; end;"),
                    QStringLiteral("begin Total := 10; end.")});
    ASSERT_TRUE(mainScript->Compile()) << mainScript->FErrorMsg.toStdString();
    mainScript->FAddedBy = nullptr;
    ASSERT_GT(mainScript->Statement()->Count(), 0);
    mainScript->Execute();
    TvpValue sender = TvpValue::array({{0, 0}});
    int i = 0;
    sender.elementRef(&i, 1) = TvpValue(5);
    // The main block set Total to 10 and this call adds the 5 passed as Sender, so the expressions
    // below read 15.
    mainScript->CallFunction(QStringLiteral("OnBefore"), sender, true);

    TvpScript expressions;
    expressions.FExtendedCharset = true;
    // Total is not declared in the expressions; they find it through the parent, which therefore
    // has to be compiled before them.
    expressions.FParent = mainScript.get();
    for (int k = 0; k < 3; ++k) {
        const QString name = QStringLiteral("vpExpr%1").arg(k);
        // Each pass replaces the source and compiles again in the same script, adding one
        // function. Reading the value of a function's entry runs it: with Total at 15 the three
        // give 0, 15 and 30.
        expressions.SetLines({QStringLiteral("function %1: Variant; begin Result := Total * %2 end; begin end.").arg(name).arg(k)});
        ASSERT_TRUE(expressions.Compile()) << expressions.FErrorMsg.toStdString();
        TvpCustomVariable *f = expressions.Find(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->GetValue().toInt(), 15 * k);
    }
    // The first functions stay after later ones were compiled.
    EXPECT_EQ(expressions.Find(QStringLiteral("vpExpr1"))->GetValue().toInt(), 15);
    // The compiled expressions read Total, so their values are checked before this call takes it
    // away. The statements of the main block go with the owner's items.
    mainScript->ClearItems(&report);
    EXPECT_EQ(mainScript->FindLocal(QStringLiteral("Total")), nullptr);
    EXPECT_EQ(mainScript->Statement()->Count(), 0);
}

TEST(ScriptComponent, LinesEndInCrLf)
{
    TvpScript script;
    script.SetLines({QStringLiteral("a"), QStringLiteral("b")});
    // The last line gets an ending too, so the text is longer by one CR LF than the lines joined
    // together.
    EXPECT_EQ(script.LinesText(), QStringLiteral("a\r\nb\r\n"));
}

// A text given whole reads back as the same lines as when it is given line by line, before and
// after the lines are asked for, and the lines then edited are what a compile reads.
TEST(ScriptComponent, TextGivenWholeIsItsLines)
{
    const QStringList texts{QString(), QStringLiteral("a"), QStringLiteral("a\r\nb"), QStringLiteral("a\r\n"),
                            QStringLiteral("a\nb\r\n\r\nc")};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        TvpScript byLines;
        // Only CR LF separates lines: a single LF stays inside its line, and a text that ends in
        // CR LF has an empty last line. So the last text is three lines, the first of them holding
        // an LF.
        byLines.SetLines(text.split(QStringLiteral("\r\n")));
        TvpScript whole;
        whole.SetText(text);
        EXPECT_EQ(whole.LinesText(), byLines.LinesText());
        EXPECT_EQ(whole.Lines(), byLines.Lines());
        // The text is compared again because asking for Lines may change how a text given whole is
        // held.
        EXPECT_EQ(whole.LinesText(), byLines.LinesText());
    }
    TvpScript edited;
    edited.SetText(QStringLiteral("begin\r\nend."));
    // Lines gives access to the script's own list, so a change to an element shows in LinesText
    // without another SetLines.
    edited.Lines()[0] = QStringLiteral("begin Print(1);");
    EXPECT_EQ(edited.LinesText(), QStringLiteral("begin Print(1);\r\nend.\r\n"));
    // A text set after such an edit replaces the edited lines completely, and neither of the two
    // old lines may remain.
    edited.SetText(QStringLiteral("x"));
    EXPECT_EQ(edited.Lines(), QStringList{QStringLiteral("x")});
}

namespace {

// A class with a method, an indexed default property and a constructor, and TObject.Free.
std::unique_ptr<TvpScript> bagScript(const QString &lang, QStringList &out, QStringList &calls)
{
    auto script = newScript(lang, QString(), out);
    // This test's own TObject replaces the class library's, so that Free only records the call.
    if (TvpClassVariable *library = script->FindClass(QStringLiteral("TObject"))) {
        // Remove gives the class back to the caller, which has to free it.
        script->Remove(library);
        delete library;
    }
    // TObject is added before TBag, which names it as its ancestor and so inherits Free. The
    // handlers hold calls by reference, so the caller's list must outlive the runs of the script.
    TvpClassVariable *object = script->AddClass(QStringLiteral("TObject"), QString());
    object->AddMethod(QStringLiteral("procedure Free"),
                      TvpCallMethodNewEvent([&calls](int32_t inst, TvpClassVariable *, const QString &name, TvpMethodHelper *) {
                          calls << QStringLiteral("%1:%2").arg(name).arg(inst);
                          return TvpValue::null();
                      }));
    TvpClassVariable *bag = script->AddClass(QStringLiteral("TBag"), QStringLiteral("TObject"));
    // The constructor's result is the instance itself, a plain number here. 77 is therefore what
    // the handlers get as inst when a script calls a method on the object it created.
    bag->AddMethod(QStringLiteral("function Create: Constructor"),
                   TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *) { return TvpValue(77); }));
    bag->AddMethod(QStringLiteral("function Twice(V: Integer): Integer"),
                   TvpCallMethodNewEvent([&calls](int32_t inst, TvpClassVariable *cls, const QString &name, TvpMethodHelper *caller) {
                       calls << QStringLiteral("%1:%2:%3").arg(name, cls->Name()).arg(inst);
                       return TvpValue(caller->GetVParam(0).toInt() * 2);
                   }));
    // One handler serves both reading and writing, told apart by the ending of the name it is
    // given. On a write the assigned value follows the index, as parameter 1. Reading index 3
    // gives 103.
    TvpMethodHelper *items = bag->AddMethod(QStringLiteral("function Items(p0: Integer): Variant"),
                                            TvpCallMethodNewEvent([&calls](int32_t, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
                                                QString call = name + QLatin1Char('(') + caller->GetVParam(0).toString();
                                                if (name.endsWith(QLatin1String(".SET")))
                                                    call += QLatin1Char('=') + caller->GetVParam(1).toString();
                                                calls << call + QLatin1Char(')');
                                                return TvpValue(caller->GetVParam(0).toInt() + 100);
                                            }));
    // Items takes its argument in brackets and may be assigned to; as the default property it also
    // answers to Bag[3] without being named.
    items->FIndexMethod = true;
    items->FIsReadOnly = false;
    bag->FDefProperty = items;
    script->AddObject(QStringLiteral("Bag"), QStringLiteral("TBag"), 5);
    return script;
}

} // namespace

TEST(ScriptComponent, HostClassMembersFromScripts)
{
    QStringList out, calls;
    auto script = bagScript(QStringLiteral("PascalScript"), out, calls);
    script->SetLines({QStringLiteral("var b: TBag; begin"),
                      QStringLiteral("  Print(Bag.Twice(21)); Print(Bag[3]); Bag.Items[4] := 'x';"),
                      QStringLiteral("  with Bag do Print(Twice(2));"),
                      QStringLiteral("  b := TBag.Create; Print(b); b.Free;"),
                      QStringLiteral("  Print(TBag(9).Twice(1));"),
                      QStringLiteral("end.")});
    ASSERT_TRUE(script->Compile()) << script->FErrorPos.toStdString() << script->FErrorMsg.toStdString();
    script->Execute();
    // In order: 21 * 2, 3 + 100, 2 * 2 inside the with, the created instance, and 1 * 2 on the
    // number 9 cast to TBag.
    EXPECT_EQ(out.join(QLatin1Char('|')), QStringLiteral("42|103|4|77|2"));
    // The instance shows which object each call reached: 5 for the registered Bag, also inside the
    // with, 77 for the created one and 9 for the cast. Create leaves no entry, as its handler
    // records nothing.
    EXPECT_EQ(calls.join(QLatin1Char(' ')),
              QStringLiteral("TWICE:TBag:5 ITEMS.GET(3) ITEMS.SET(4=x) TWICE:TBag:5 FREE:77 TWICE:TBag:9"));

    // The same objects from C++Script, with new and delete.
    QStringList out2, calls2;
    auto cpp = bagScript(QStringLiteral("C++Script"), out2, calls2);
    cpp->SetLines({QStringLiteral("TBag b; { b = new TBag; Print(b); delete b; Print(Bag[1]); }")});
    ASSERT_TRUE(cpp->Compile()) << cpp->FErrorPos.toStdString() << cpp->FErrorMsg.toStdString();
    cpp->Execute();
    EXPECT_EQ(out2.join(QLatin1Char('|')), QStringLiteral("77|101"));
    // The delete statement ends in the class's Free, called with the instance that new returned.
    EXPECT_EQ(calls2.join(QLatin1Char(' ')), QStringLiteral("FREE:77 ITEMS.GET(1)"));

    // Members that the class lacks, and misuse.
    const char *bad[][2] = {
        {"{ Bag.Missing(); }", "Undeclared identifier: 'Missing'"},
        {"int i; { delete i; }", "Class type required"},
        {"{ Print(Bag.Items); }", "Not enough actual parameters"},
        {"{ Print(Bag.Items.Count); }", "Index required"},
    };
    for (const auto &b : bad) {
        QStringList o, c;
        // Every case gets a script of its own, so an error left by one compile cannot pass for
        // that of the next.
        auto s = bagScript(QStringLiteral("C++Script"), o, c);
        s->SetLines({QLatin1String(b[0])});
        EXPECT_FALSE(s->Compile()) << b[0];
        EXPECT_EQ(s->FErrorMsg.toStdString(), b[1]);
    }
}

TEST(ScriptComponent, UsedUnitsAndTheirErrors)
{
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"), QStringLiteral("uses 'sq.pas', 'bad.pas';\nbegin Print(Sq(9)); end."), out);
    // The host supplies the text of each unit by its name, filling the string passed by reference.
    script->FOnGetUnit = [](TvpScript *, const QString &name, QString &text) {
        if (name == QLatin1String("sq.pas"))
            text = QStringLiteral("function Sq(x: Integer): Integer;\r\nbegin Result := x * x; end;\r\nbegin end.\r\n");
        else
            text = QStringLiteral("var s: String;\r\nbegin\r\n  s := 1 - 'x';\r\nend.\r\n");
    };
    EXPECT_FALSE(script->Compile());
    EXPECT_EQ(script->FErrorUnit, QStringLiteral("bad.pas"));
    // The position counts within the unit's own text. The main script has only two lines, so a
    // host has to read FErrorUnit along with the position to find the place.
    EXPECT_EQ(script->FErrorPos, QStringLiteral("3:11"));
    EXPECT_EQ(script->FErrorMsg, QStringLiteral("Incompatible types"));
    auto good = newScript(QStringLiteral("PascalScript"), QStringLiteral("uses 'sq.pas';\nbegin Print(Sq(9)); end."), out);
    good->FOnGetUnit = script->FOnGetUnit;
    ASSERT_TRUE(good->Compile()) << good->FErrorMsg.toStdString();
    good->Execute();
    // The script that failed to compile was never run, so the shared list holds only the 9 * 9 of
    // the good one.
    EXPECT_EQ(out, QStringList{QStringLiteral("81")});
}

TEST(ScriptComponent, TerminateStopsEveryLevelOfARecursiveRoutine)
{
    // One stop request inside the innermost call: the outer calls, which loop for ever
    // after their inner call returns, must not go on.
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"),
                            QStringLiteral("var n: Integer;\n"
                                           "procedure R(d: Integer);\n"
                                           "begin\n"
                                           "  if d < 3 then R(d + 1);\n"
                                           "  while True do n := n + 1;\n"
                                           "end;\n"
                                           "begin R(0); Print('after'); end."),
                            out);
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    TvpScript *s = script.get();
    int stops = 0;
    script->SetOnRunLine([&](TvpScript *, const QString &, const QString &) {
        // The counter lets the request be made once only. While n is still 5 an outer call could
        // report a line again, and a second request there would hide that the first had stopped
        // only the innermost call.
        if (s->GetVariables(QStringLiteral("n")).toInt() == 5 && stops++ == 0)
            s->Terminate();
        if (s->GetVariables(QStringLiteral("n")).toInt() > 1000)
            s->Terminate(); // keeps a broken build from hanging the test
    });
    script->Execute();
    // R(0) to R(3) are nested when the innermost loop brings n to 5. Had any outer call gone on
    // into its own loop, n would have risen until the limit in the hook ended the run.
    EXPECT_EQ(script->GetVariables(QStringLiteral("n")).toInt(), 5);
    EXPECT_TRUE(out.isEmpty());
}
