// Host classes as scripts use them: published properties from the class descriptions, handler
// properties, methods, indexed and default properties, constructors, owned components and
// events, in every language; host objects as handles that refuse freed and forged references.
#include "exec_support.h"
#include "host_support.h"
#include "script/vp_binding.h"

#include <gtest/gtest.h>
#include <map>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// What the handlers saw, for the checks of the calling convention.
struct HostLog {
    // Handlers append in call order and the tests compare the whole joined list, so a handler that
    // runs twice, or not at all, changes the result.
    QStringList calls;
    // Keyed by the instance number a handler receives; the values of Extra live here and not in
    // the object.
    std::map<int32_t, TvpValue> extra;
};

// The handlers capture log by reference, so it must outlive the script. ASSERT_NE returns from
// this function alone: after a refused class the caller goes on with a script that lacks these
// members.
void registerTestClass(TvpScript &script, HostLog &log)
{
    TvpClassVariable *cls = script.AddClass(TTestObj::staticClassInfo(), QStringLiteral("TComponent"));
    ASSERT_NE(cls, nullptr);
    // The instance number already resolves to a TTestObj when this handler runs, so it does just
    // the second half of the work: it hands the owner in parameter 0 to create and returns the
    // same number, which becomes the value of the constructor expression.
    cls->AddConstructor(QStringLiteral("constructor Create(AOwner: TComponent)"),
                        TvpCallMethodNewEvent([&log](int32_t instance, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
                            log.calls << name;
                            auto *o = vpObjectAs<TTestObj>(instance, "TTestObj");
                            o->create(vpObjectAs<Component>(vpHandleOfValue(caller->GetVParam(0)), "TComponent", true));
                            return TvpValue(int(instance));
                        }));
    // Logs the declaring class and then the class of the actual instance, which are both TTestObj
    // in these tests. Twice(21) gives 42.
    cls->AddMethod(QStringLiteral("function Twice(X: Integer): Integer"),
                   TvpCallMethodNewEvent([&log](int32_t instance, TvpClassVariable *classType, const QString &name, TvpMethodHelper *caller) {
                       log.calls << name + QLatin1Char(' ') + classType->Name() + QLatin1Char(' ') + vpHostClassNameOf(instance);
                       return TvpValue(caller->GetVParam(0).toInt() * 2);
                   }));
    // Despite its name it copies B into A and leaves B alone. A is the var parameter, so
    // SetVParam(0) has to reach the script's own variable: with a = 1, Swap(a, 8) leaves 8 in a.
    // Nothing goes to the log.
    cls->AddMethod(QStringLiteral("procedure Swap(var A: Integer; B: Integer)"),
                   TvpCallMethodNewEvent([](int32_t, TvpClassVariable *, const QString &, TvpMethodHelper *caller) {
                       caller->SetVParam(0, caller->GetVParam(1));
                       return TvpValue::null();
                   }));
    // The getter asks count before it uses the map's [] operator, which would insert an entry on a
    // mere read; an instance without a value gives 0. The setter logs and the getter does not, so
    // writing 9 and reading it back leaves a single EXTRA in the list.
    cls->AddProperty(
        QStringLiteral("Extra"), QStringLiteral("Integer"),
        [&log](int32_t instance, TvpClassVariable *, const QString &) { return log.extra.count(instance) ? log.extra[instance] : TvpValue(0); },
        [&log](int32_t instance, TvpClassVariable *, const QString &name, const TvpValue &v) {
            log.calls << name;
            log.extra[instance] = v;
        });
    // With no set handler given the property is read-only; ReadOnlyEventAndComponentRules relies
    // on that.
    cls->AddProperty(QStringLiteral("Constant"), QStringLiteral("Integer"),
                     [](int32_t, TvpClassVariable *, const QString &) { return TvpValue(5); });
    // One handler serves both reading and writing and tells them apart by the ending of the name
    // it is given.
    cls->AddIndexProperty(QStringLiteral("Cells"), QStringLiteral("Integer, Integer"), QStringLiteral("Integer"),
                          TvpCallMethodNewEvent([&log](int32_t, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
                              // Writing passes the value after the indices.
                              const int count = caller->Count() + (name.endsWith(QLatin1String(".SET")) ? 1 : 0);
                              QStringList args;
                              // With two indices the loop covers parameters 0 and 1 on a read and
                              // 0 to 2 on a write, so setting Cells[1, 2] to 7 is logged as
                              // CELLS.SET(1,2,7).
                              for (int i = 0; i < count; ++i)
                                  args << caller->GetVParam(i).toString();
                              log.calls << name + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
                              // The factor 10 makes the order of the indices visible: Cells[3, 4]
                              // gives 34, where exchanged indices would give 43.
                              return TvpValue(caller->GetVParam(0).toInt() * 10 + caller->GetVParam(1).toInt());
                          }));
    // There is one index, so a written value arrives as parameter 1. Obj[5] reads as item5 and
    // leaves no log entry; setting Obj[6] to x logs ITEMS.SET=x, without the index.
    cls->AddDefaultProperty(QStringLiteral("Items"), QStringLiteral("Integer"), QStringLiteral("String"),
                            TvpCallMethodNewEvent([&log](int32_t, TvpClassVariable *, const QString &name, TvpMethodHelper *caller) {
                                if (name.endsWith(QLatin1String(".SET")))
                                    log.calls << name + QLatin1Char('=') + caller->GetVParam(1).toString();
                                return TvpValue(QStringLiteral("item") + caller->GetVParam(0).toString());
                            }));
    // Registers the event by name. FormsPublishTheirComponentsAndEvents assigns OnChange after a
    // bare AddClass, so the event can also be reached without this call.
    cls->AddEvent(QStringLiteral("OnChange"), nullptr);
}

// Members are destroyed in reverse order, so script goes before log, which its handlers capture by
// reference, and before obj, which it publishes. Keep script declared below both.
struct HostRun {
    TTestObj obj;
    HostLog log;
    QStringList out;
    std::unique_ptr<TvpScript> script;
    QString error;

    // False means either a failed compile or an exception during the run. After a failed compile
    // error holds position and message, after an exception the message alone. What was printed
    // before the exception stays in out.
    bool run(const QString &lang, const QString &source)
    {
        // The script stays in the member after run returns, so a test can still fire events into
        // its routines.
        script = newScript(lang, source, out);
        registerTestClass(*script, log);
        obj.setName(QStringLiteral("Obj"));
        // The source names Obj, so the object has to be published before Compile; otherwise the
        // name would be undeclared.
        script->AddObject(QStringLiteral("Obj"), &obj);
        if (!script->Compile()) {
            error = script->FErrorPos + QStringLiteral(": ") + script->FErrorMsg;
            return false;
        }
        try {
            // Just tarmin::Exception is turned into a false result; an exception of another type
            // passes on to the test framework.
            script->Execute();
        } catch (const tarmin::Exception &e) {
            error = e.message();
            return false;
        }
        return true;
    }
};

} // namespace

// The four sources take the same steps in the same order, so one expected output and one expected
// call list serve them all. A step added to one source has to be added to the others too.
TEST(HostClasses, EveryMemberKindFromEveryLanguage)
{
    // The JScript and BasicScript sources give no types for the variable or the event parameters,
    // so there the same values pass through untyped variables, the var argument of Swap included.
    const struct {
        const char *lang;
        const char *source;
    } cases[] = {
        {"PascalScript",
         "procedure Changed(Sender: TObject; V: Integer); begin Print(V); end;\n"
         "var a: Integer;\n"
         "begin\n"
         "  Obj.Count := 5; Print(Obj.Count + 1);\n"
         "  Obj.Flag := True; Print(Obj.Flag);\n"
         "  Obj.Caption := 'ab'; Print(Obj.Caption + 'c');\n"
         "  Obj.Ratio := 1.25; Print(Obj.Ratio * 2);\n"
         "  Obj.Letter := 'qz'; Print(Obj.Letter);\n"
         "  Print(Obj.Twice(21));\n"
         "  Obj.Cells[1, 2] := 7; Print(Obj.Cells[3, 4]);\n"
         "  Print(Obj[5]); Obj[6] := 'x';\n"
         "  Obj.Extra := 9; Print(Obj.Extra);\n"
         "  a := 1; Obj.Swap(a, 8); Print(a);\n"
         "  Obj.OnChange := 'Changed';\n"
         "end."},
        {"C++Script",
         "void Changed(TObject Sender, int V) { Print(V); }\n"
         "int a;\n"
         "{\n"
         "  Obj.Count = 5; Print(Obj.Count + 1);\n"
         "  Obj.Flag = true; Print(Obj.Flag);\n"
         "  Obj.Caption = \"ab\"; Print(Obj.Caption + \"c\");\n"
         "  Obj.Ratio = 1.25; Print(Obj.Ratio * 2);\n"
         "  Obj.Letter = \"qz\"; Print(Obj.Letter);\n"
         "  Print(Obj.Twice(21));\n"
         "  Obj.Cells[1, 2] = 7; Print(Obj.Cells[3, 4]);\n"
         "  Print(Obj[5]); Obj[6] = \"x\";\n"
         "  Obj.Extra = 9; Print(Obj.Extra);\n"
         "  a = 1; Obj.Swap(a, 8); Print(a);\n"
         "  Obj.OnChange = \"Changed\";\n"
         "}"},
        {"JScript",
         "function Changed(Sender, V) { Print(V); }\n"
         "var a;\n"
         "Obj.Count = 5; Print(Obj.Count + 1);\n"
         "Obj.Flag = true; Print(Obj.Flag);\n"
         "Obj.Caption = \"ab\"; Print(Obj.Caption + \"c\");\n"
         "Obj.Ratio = 1.25; Print(Obj.Ratio * 2);\n"
         "Obj.Letter = \"qz\"; Print(Obj.Letter);\n"
         "Print(Obj.Twice(21));\n"
         "Obj.Cells[1, 2] = 7; Print(Obj.Cells[3, 4]);\n"
         "Print(Obj[5]); Obj[6] = \"x\";\n"
         "Obj.Extra = 9; Print(Obj.Extra);\n"
         "a = 1; Obj.Swap(a, 8); Print(a);\n"
         "Obj.OnChange = \"Changed\";\n"},
        {"BasicScript",
         "sub Changed(Sender, V)\n  Print(V)\nend sub\n"
         "dim a\n"
         "Obj.Count = 5 : Print(Obj.Count + 1)\n"
         "Obj.Flag = true : Print(Obj.Flag)\n"
         "Obj.Caption = \"ab\" : Print(Obj.Caption & \"c\")\n"
         "Obj.Ratio = 1.25 : Print(Obj.Ratio * 2)\n"
         "Obj.Letter = \"qz\" : Print(Obj.Letter)\n"
         "Print(Obj.Twice(21))\n"
         "Obj.Cells[1, 2] = 7 : Print(Obj.Cells[3, 4])\n"
         "Print(Obj[5]) : Obj[6] = \"x\"\n"
         "Obj.Extra = 9 : Print(Obj.Extra)\n"
         "a = 1 : Obj.Swap(a, 8) : Print(a)\n"
         "Obj.OnChange = \"Changed\"\n"},
    };
    for (const auto &c : cases) {
        // The passes check identical values, so a failure message needs the language to be of use.
        // The ASSERT_TRUE below ends the whole test at the first language that fails to compile or
        // run.
        SCOPED_TRACE(c.lang);
        HostRun r;
        ASSERT_TRUE(r.run(QLatin1String(c.lang), QString::fromUtf8(c.source))) << r.error.toStdString();
        // The main program has ended, but its script still exists in r, so the procedure attached
        // to OnChange can run and prints 3 as the last item.
        r.obj.fire(3);
        // In order: 5 + 1, the flag, the joined text, 1.25 * 2 printed with a decimal comma, the
        // first character of 'qz', then the results of Twice, Cells, Items, Extra and Swap, and
        // last the 3 from the event.
        EXPECT_EQ(r.out.join(QLatin1Char('|')), QStringLiteral("6|True|abc|2,5|q|42|34|item5|9|8|3"));
        // These look at the C++ object itself: the assignments must have reached its fields, not
        // merely read back correctly inside the script.
        EXPECT_EQ(r.obj.count, 5);
        EXPECT_TRUE(r.obj.flag);
        EXPECT_EQ(r.obj.letter, QLatin1Char('q'));
        // Handlers get the declaring class, the upper-cased name, ".GET"/".SET" on indexed
        // properties and, for a classic handler, the assigned value after the indices.
        EXPECT_EQ(r.log.calls.join(QLatin1Char('|')),
                  QStringLiteral("TWICE TTestObj TTestObj|CELLS.SET(1,2,7)|CELLS.GET(3,4)|ITEMS.SET=x|EXTRA"));
    }
}

// A handler gets its member's name in capitals whatever letters it is written in: names of
// plain ASCII letters, digits and underscores are capitalised the quick way, others by Unicode.
TEST(HostClasses, HandlersGetTheMembersNameInCapitals)
{
    // HostRun is just a holder here. Its run method compiles straight after registering the class
    // and would leave no moment to add these methods first.
    HostRun r;
    QStringList out;
    r.script = newScript(QStringLiteral("PascalScript"), QStringLiteral("begin Obj.lower_1; Obj.UPPER; Obj.Ёлка_x2; end."), out);
    TvpClassVariable *cls = r.script->AddClass(TTestObj::staticClassInfo(), QStringLiteral("TComponent"));
    ASSERT_NE(cls, nullptr);
    // The first two names are plain ASCII, one to be capitalised and one already in capitals; the
    // Cyrillic letters send the third the other way.
    for (const char *name : {"lower_1", "UPPER", "Ёлка_x2"})
        cls->AddMethod(QStringLiteral("procedure ") + QString::fromUtf8(name),
                       TvpCallMethodNewEvent([&r](int32_t, TvpClassVariable *, const QString &called, TvpMethodHelper *) {
                           r.log.calls << called;
                           return TvpValue::null();
                       }));
    r.script->AddObject(QStringLiteral("Obj"), &r.obj);
    ASSERT_TRUE(r.script->Compile()) << r.script->FErrorMsg.toStdString();
    r.script->Execute();
    EXPECT_EQ(r.log.calls.join(QLatin1Char('|')), QStringLiteral("LOWER_1|UPPER|ЁЛКА_X2"));
}

TEST(HostClasses, ObjectLongIntegerTextAndSetProperties)
{
    HostRun r;
    // Its count of 41 shows where Obj.Partner leads: Obj.Partner.Count + 1 prints 42 when the
    // property gives back this object.
    TTestObj other;
    other.count = 41;
    QStringList out;
    // 5000000000 does not fit in 32 bits, so the number and its double show that Big is not cut
    // short. VarType reads Code before the assignment, and the 256 it reports becomes part of the
    // text then stored. Styles takes an integer and gives the same integer back.
    r.script = newScript(QStringLiteral("PascalScript"),
                         QStringLiteral("begin Obj.Partner := Other; Print(Obj.Partner.Count + 1); Obj.Big := 5000000000; "
                                        "Print(Obj.Big * 2); Obj.Code := 'Ёж' + IntToStr(VarType(Obj.Code)); Print(Obj.Code); "
                                        "Obj.Styles := 5; Print(Obj.Styles); Obj.Partner := nil; Print(Obj.Partner = nil); end."),
                         out);
    registerTestClass(*r.script, r.log);
    r.script->AddObject(QStringLiteral("Obj"), &r.obj);
    r.script->AddObject(QStringLiteral("Other"), &other);
    ASSERT_TRUE(r.script->Compile()) << r.script->FErrorMsg.toStdString();
    r.script->Execute();
    EXPECT_EQ(out.join(QLatin1Char('|')), QStringLiteral("42|10000000000|Ёж256|5|True"));
    EXPECT_EQ(r.obj.big, 5000000000LL);
    EXPECT_EQ(r.obj.partner, nullptr);
}

TEST(HostClasses, ReadOnlyEventAndComponentRules)
{
    HostRun r;
    // The object passed to the constructor becomes the owner and later frees the child, so the
    // test does not delete it. The name is set before the run because the script reaches the child
    // as Obj.Child1.
    auto *child = new TTestObj(&r.obj);
    child->setName(QStringLiteral("Child1"));
    child->count = 12;
    // Assigning '0' detaches the handler. 'v' names a variable, not a procedure, and is refused,
    // as is replacing an owned component. Both refusals come while the script runs, so its own
    // except blocks can print the messages.
    ASSERT_TRUE(r.run(QStringLiteral("PascalScript"),
                      QStringLiteral("procedure Changed(Sender: TObject; V: Integer); begin Print(V * 2); end;\n"
                                     "var v: Variant;\n"
                                     "begin\n"
                                     "  Print(Obj.Constant);\n"
                                     "  Print(Obj.Child1.Count);\n"
                                     "  Obj.OnChange := 'Changed'; Obj.OnChange := '0';\n"
                                     "  try Obj.OnChange := 'v'; except Print(ExceptionMessage); end;\n"
                                     "  try Obj.Child1 := nil; except Print(ExceptionMessage); end;\n"
                                     "end.")))
        << r.error.toStdString();
    // The handler was detached, so this must print nothing; one still attached would add 8 to the
    // output.
    r.obj.fire(4);
    EXPECT_EQ(r.out.join(QLatin1Char('|')),
              QStringLiteral("5|12|Event handler must be a procedure|Can not assign value to component field Child1"));
    // A property without a set handler cannot be assigned at all.
    HostRun ro;
    EXPECT_FALSE(ro.run(QStringLiteral("PascalScript"), QStringLiteral("begin Obj.Constant := 9; end.")));
    // The error may begin with a position, so the check looks at the end of the text.
    EXPECT_TRUE(ro.error.endsWith(QLatin1String("Left side cannot be assigned to"))) << ro.error.toStdString();
}

TEST(HostClasses, HandlesRefuseFreedAndForgedObjects)
{
    {
        HostRun r;
        auto gone = std::make_unique<TTestObj>();
        r.script = newScript(QStringLiteral("PascalScript"), QStringLiteral("begin Print(Gone.Count); end."), r.out);
        registerTestClass(*r.script, r.log);
        r.script->AddObject(QStringLiteral("Gone"), gone.get());
        ASSERT_TRUE(r.script->Compile());
        // The object dies after the compile and before the run, so the script is left with a
        // number that no longer leads to an object. Looking it up in Execute must raise an
        // exception instead of touching the freed memory.
        gone.reset();
        EXPECT_THROW(r.script->Execute(), tarmin::Exception);
    }
    HostRun r;
    // A failed compile would also return false, so the message is checked as well to show that the
    // invented reference was what stopped the script.
    EXPECT_FALSE(r.run(QStringLiteral("PascalScript"), QStringLiteral("var o: TTestObj; begin o := TTestObj(1234567); o.Count := 1; end.")));
    EXPECT_TRUE(r.error.contains(QLatin1String("Invalid object reference"))) << r.error.toStdString();
    // On the C++ side the lookup does not throw: an unknown number and zero both give null.
    EXPECT_EQ(objectOfHandle(1234567), nullptr);
    EXPECT_EQ(objectOfHandle(0), nullptr);
}

TEST(HostClasses, ScriptConstructsAnOwnedObject)
{
    HostRun r;
    // The CREATE handler passes Obj on as the owner. The script therefore has no need to free what
    // it made; the object lives until r.obj is destroyed.
    ASSERT_TRUE(r.run(QStringLiteral("PascalScript"),
                      QStringLiteral("var o: TTestObj; begin o := TTestObj.Create(Obj); o.Caption := 'made'; Print(o.Caption); "
                                     "Print(o is TTestObj); end.")))
        << r.error.toStdString();
    EXPECT_EQ(r.out.join(QLatin1Char('|')), QStringLiteral("made|True"));
    // An ASSERT, because the next line asks for component 0 and casts it to TTestObj without a
    // check.
    ASSERT_EQ(r.obj.componentCount(), 1);
    EXPECT_EQ(static_cast<TTestObj *>(r.obj.component(0))->caption, QStringLiteral("made"));
    EXPECT_EQ(r.log.calls.first(), QStringLiteral("CREATE"));
}

TEST(HostClasses, RegisteringAClassAgainGivesItsEntry)
{
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"), QString(), out);
    TvpClassVariable *a = script->AddClass(TTestObj::staticClassInfo(), QStringLiteral("TComponent"));
    // The overload taking a name finds the entry that the ClassInfo overload made and returns the
    // same pointer, so a host may register a class again without getting a second entry.
    EXPECT_EQ(script->AddClass(QStringLiteral("TTestObj"), QStringLiteral("TComponent")), a);
    // A variable now holds the name, and a class of that name is refused with null rather than
    // replacing it.
    script->AddVariable(QStringLiteral("Taken"), QStringLiteral("Integer"), TvpValue(1));
    EXPECT_EQ(script->AddClass(QStringLiteral("Taken"), QString()), nullptr);
    // A bound class whose name is taken is refused the same way, and the name keeps its entry.
    static const ClassInfo takenInfo{QStringLiteral("Taken"), &Component::staticClassInfo(), {}, {}};
    EXPECT_EQ(vpBindClass(script.get(), {.info = TTestObj::staticClassInfo(), .ancestor = "TComponent"}), a);
    EXPECT_EQ(vpBindClass(script.get(), {.info = takenInfo, .ancestor = "TComponent", .methods = {{"function Twice: Integer", {}}}}), nullptr);
    // FindClass gives null because the entry is not a class, while Find still returns the
    // variable.
    EXPECT_EQ(script->FindClass(QStringLiteral("Taken")), nullptr);
    EXPECT_NE(script->Find(QStringLiteral("Taken")), nullptr);
}

namespace {

// This class is not registered with the script; what counts is its chain of descriptions, from
// TTestForm through TForm to Component.
class TTestForm : public Component {
public:
    // Describes a TForm level that has no C++ class of its own here. The test form names it as its
    // parent, so a walk up the chain meets TForm.
    static const ClassInfo &formInfo()
    {
        // A static inside the function is built on the first call and keeps its address until the
        // program ends, so staticClassInfo can point to it whichever is called first.
        static const ClassInfo info{QStringLiteral("TForm"), &Component::staticClassInfo(), {}, {}};
        return info;
    }
    static const ClassInfo &staticClassInfo()
    {
        // Unlike formInfo this description carries a factory, so an object can be made from the
        // description alone.
        static const ClassInfo info{QStringLiteral("TTestForm"), &formInfo(), [] { return new TTestForm; }, {}};
        return info;
    }
    // Being virtual, it gives the real class to code that holds a mere Component reference.
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
};

// The opposite case to TTestForm: it descends straight from Component, with no form level in
// between.
class TOther : public Component {
public:
    static const ClassInfo &staticClassInfo()
    {
        static const ClassInfo info{QStringLiteral("TOther"), &Component::staticClassInfo(), {}, {}};
        return info;
    }
    const ClassInfo &classInfo() const override { return staticClassInfo(); }
};

} // namespace

TEST(HostClasses, FormsPublishTheirComponentsAndEvents)
{
    TTestForm form;
    form.setName(QStringLiteral("Form1"));
    auto *edit = new TTestObj(&form);
    edit->setName(QStringLiteral("Edit1"));
    QStringList out;
    auto script = newScript(QStringLiteral("PascalScript"),
                            QStringLiteral("procedure Changed(Sender: TObject; V: Integer); begin Print(V); end;\n"
                                           "begin Form1.Edit1.Count := 3; Form1.Edit1.OnChange := 'Changed'; Print(Form1.Edit1.Count); end."),
                            out);
    // TTestObj is registered because the script uses its members through the form. TTestForm is
    // not, and AddComponent still publishes the form, together with the Edit1 it owns.
    script->AddClass(TTestObj::staticClassInfo(), QStringLiteral("TComponent"));
    script->AddComponent(&form);
    // A component of an unregistered class that is no form, data module or frame is ignored.
    TOther plain;
    plain.setName(QStringLiteral("Plain"));
    script->AddComponent(&plain);
    EXPECT_EQ(script->Find(QStringLiteral("Plain")), nullptr);
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    script->Execute();
    // Fired after the run, so 9 follows the 3 printed by the main program.
    edit->fire(9);
    EXPECT_EQ(edit->count, 3);
    EXPECT_EQ(out.join(QLatin1Char('|')), QStringLiteral("3|9"));
}
