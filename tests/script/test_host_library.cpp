// The class-library bindings (lists, string lists, streams, components, the XML classes) and
// late-bound automation objects, as scripts use them.
#include "common/cp1251.h"
#include "exec_support.h"
#include "host_support.h"
#include "script/vp_host.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

// Folds a whole run into one text so that a test needs a single comparison: printed items joined
// by bars, or "compile: " and the error when the source does not compile.
QString run(const QString &source, const QString &lang = QStringLiteral("PascalScript"))
{
    const ScriptRun r = runScript(lang, source);
    if (!r.compiled)
        return QStringLiteral("compile: ") + r.error;
    QString out = r.out.join(QLatin1Char('|'));
    // A runtime error follows the output as "|!", the class and the message. The section call
    // drops the text up to the first ": " and keeps later ones. With nothing printed the result
    // starts with the bar.
    if (!r.error.isEmpty())
        out += QStringLiteral("|!") + r.errorClass + QStringLiteral(": ") + r.error.section(QStringLiteral(": "), 1);
    return out;
}

} // namespace

TEST(HostLibrary, ListsAndStringLists)
{
    // The list takes the same object twice. Remove(a) takes out the first of the two and gives its
    // old index 0, while removing or finding the absent c gives -1. One slot is then overwritten
    // and b inserted, which leaves three items.
    EXPECT_EQ(run(QStringLiteral("var l: TList; a, b, c: TObject; begin l := TList.Create; a := TObject.Create; b := TObject.Create; "
                                 "c := TObject.Create; Print(l.Add(a)); Print(l.Add(b)); Print(l.Add(a)); Print(l.IndexOf(c)); "
                                 "Print(l.Remove(a)); Print(l.Remove(c)); l.Items[0] := c; Print(l[0] = c); l.Insert(0, b); "
                                 "Print(l.Count); Print(a.ClassName); l.Free; a.Free; b.Free; c.Free; end.")),
              QStringLiteral("0|1|2|-1|0|-1|True|3|TObject"));
    // The finally block frees the list, and the error still goes on to end the script.
    EXPECT_EQ(run(QStringLiteral("var l: TList; begin l := TList.Create; try Print(l.Items[0]); finally l.Free; end; end.")),
              QStringLiteral("|!EListError: List index (0) out of bounds"));
    // Sorting puts 'a=1' before 'b', so Find gives index 1 for 'b'. For the absent 'aa' it returns
    // False and sets i to 1, the place where it would be inserted. Adding a duplicate under
    // dupError and inserting into a sorted list are both refused.
    EXPECT_EQ(run(QStringLiteral("var s: TStringList; o: TList; i: Integer; begin s := TStringList.Create; o := TList.Create; "
                                 "s.AddObject('b', o); s.Add('a=1'); Print(s.IndexOfObject(o)); Print(s.Objects[0] = o); "
                                 "Print(s.Values['a'] + s.Names[1]); s.Sorted := True; Print(s.Find('b', i)); Print(i); "
                                 "Print(s.Find('aa', i)); Print(i); s.Duplicates := dupError; "
                                 "try s.Add('b'); except Print(ExceptionClassName + ': ' + ExceptionMessage); end; "
                                 "try s.Insert(0, 'x'); except Print(ExceptionMessage); end; "
                                 "s.Free; o.Free; end.")),
              QStringLiteral("0|True|1a|True|1|False|1|EStringListError: String list does not allow duplicates|"
                             "Operation not allowed on sorted list"));
    // A TStrings method used on a TStringList; C++Script and the default property.
    EXPECT_EQ(run(QStringLiteral("TStringList s; { s = new TStringList; s.Add(\"x\"); s[0] = \"y\"; Print(s[0] + s.Text); delete s; }"),
                  QStringLiteral("C++Script")),
              QStringLiteral("yy\r\n"));
}

// The position matters throughout: streams are set back to 0 before they are read again, and after
// Seek(-1, soFromEnd) on four bytes the position is 3, so asking for 10 more yields 1.
TEST(HostLibrary, StreamsAndFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("list.txt"));
    // Two characters written with Count 4 are four bytes, low byte first; read back they give
    // four characters whose first two are the ones written.
    EXPECT_EQ(run(QStringLiteral("var m: TMemoryStream; s: String; begin m := TMemoryStream.Create; "
                                 "Print(m.Write('AЖ', 4)); Print(m.Size); m.Position := 0; Print(m.Read(s, 4)); Print(Length(s)); "
                                 "Print(Copy(s, 1, 2)); Print(m.Seek(-1, soFromEnd)); Print(m.Read(s, 10)); m.Free; end.")),
              QStringLiteral("4|4|4|4|AЖ|3|1"));
    // The list takes 6 + 2 + 1 + 2 = 11 bytes, one for each letter and two for each line end.
    // CopyFrom with 0 copies the whole file, and SaveToStream writes all 11 bytes although loading
    // the list has moved the position. Each %1 is filled with the same path.
    const QString script = QStringLiteral(
        "var s: TStringList; f, g: TFileStream; m: TMemoryStream; begin s := TStringList.Create; s.Add('Привет'); s.Add('x'); "
        "s.SaveToFile('%1'); f := TFileStream.Create('%1', fmOpenRead); Print(f.Size); m := TMemoryStream.Create; "
        "Print(m.CopyFrom(f, 0)); s.Clear; m.Position := 0; s.LoadFromStream(m); Print(s.CommaText); "
        "g := TFileStream.Create('%1.copy', fmCreate); m.SaveToStream(g); Print(g.Position); g.Free; f.Free; m.Free; "
        "try f := TFileStream.Create('%1.none', fmOpenRead); except Print(ExceptionClassName); end; s.Free; end.")
                               .arg(file);
    EXPECT_EQ(run(script), QStringLiteral("11|11|Привет,x|11|EFOpenError"));
    // Read back outside the interpreter, so that the encoding and line ends are checked on the
    // bytes themselves.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), toCp1251(QStringLiteral("Привет\r\nx\r\n")));
}

TEST(HostLibrary, ComponentsXmlAndFreeing)
{
    // Freeing an owner frees what it owns; the freed object's reference is refused.
    const QString freed = run(QStringLiteral("var c, d: TComponent; begin c := TComponent.Create(nil); d := TComponent.Create(c); "
                                             "d.Name := 'Kid'; Print(d.Owner = c); Print(c.Owner = nil); c.Free; Print(d.Name); end."));
    // Only the beginning is compared, so the check does not depend on what follows the message.
    EXPECT_TRUE(freed.startsWith(QLatin1String("True|True|!EAccessViolation: Invalid object reference"))) << freed.toStdString();
    // Objects the program owns are not freed by scripts.
    QStringList out;
    // Lives on the stack and belongs to the test; deleting it from a script would be an error, so
    // Free must be refused.
    TTestObj host;
    auto script = newScript(QStringLiteral("PascalScript"), QStringLiteral("begin Host.Free; end."), out);
    script->AddClass(TTestObj::staticClassInfo(), QStringLiteral("TComponent"));
    script->AddObject(QStringLiteral("Host"), &host);
    ASSERT_TRUE(script->Compile()) << script->FErrorMsg.toStdString();
    EXPECT_THROW(script->Execute(), tarmin::Exception);
    // The handle still leads to the object, so the refused Free has left it alive.
    EXPECT_EQ(objectOfHandle(host.handle()), &host);

    // Find ignores case and gives index 0. FindItem creates the missing 'other', which is why the
    // reloaded root has two items. The quote inside the property survives saving and loading, and
    // Data stays with the item in memory.
    EXPECT_EQ(run(QStringLiteral("var d, e: TvpXMLDocument; m: TMemoryStream; i: TvpXMLItem; begin d := TvpXMLDocument.Create; "
                                 "d.Root.Name := 'cfg'; i := d.Root.Add; i.Name := 'item'; i.Prop['x'] := 'a\"b'; i.Data := 7; "
                                 "Print(d.Root.Find('ITEM')); Print(d.Root.FindItem('other').Parent.Name); m := TMemoryStream.Create; "
                                 "d.SaveToStream(m); m.Position := 0; e := TvpXMLDocument.Create; e.LoadFromStream(m); "
                                 "Print(e.Root.Count); Print(e.Root[0].Prop['x']); Print(e.Root[1].Name); Print(i.Data); "
                                 "Print(i.Root.Name); d.Free; e.Free; m.Free; end.")),
              QStringLiteral("0|cfg|2|a\"b|other|7|cfg"));
    // Copying state between persistent objects, and refusing what cannot be copied.
    EXPECT_EQ(run(QStringLiteral("var a, b: TStringList; l: Variant; begin a := TStringList.Create; b := TStringList.Create; "
                                 "a.CommaText := 'x,y'; b.Assign(a); Print(b.CommaText); l := TList.Create; "
                                 "try b.Assign(l); except Print(ExceptionMessage); end; a.Free; b.Free; l.Free; end.")),
              QStringLiteral("x,y|TPersistent expected, TList found"));
}

namespace {

// A late-bound calculator: Add(a, b), a Value property, and nothing else.
class Calc : public TvpAutomationObject {
public:
    // Logs before it looks at the member, so that a failing call is recorded too. Names match in
    // any case; Add with a number of arguments other than two falls through to the error.
    TvpValue Invoke(const QString &member, int kind, std::vector<TvpValue> &args) override
    {
        calls << QStringLiteral("%1/%2/%3").arg(member).arg(kind).arg(args.size());
        if (member.compare(QLatin1String("Add"), Qt::CaseInsensitive) == 0 && args.size() == 2)
            return vpBinary(TvpBinOp::Add, args[0], args[1]);
        if (member.compare(QLatin1String("Value"), Qt::CaseInsensitive) == 0) {
            // kind is a set of flags, hence the bit test. On a write the new value is the last
            // argument, so args must not be empty then.
            if (kind & ikPropertyPut)
                value = args.back();
            return value;
        }
        // The interpreter turns the code, the source and the description into the message that the
        // script sees.
        throw TvpAutomationError{0x80020006u, QStringLiteral("Calc"), QStringLiteral("no member ") + member};
    }
    TvpValue value = TvpValue(0);
    // Static because the script creates the object through the factory, so the test has no
    // instance to ask.
    static QStringList calls;
};
QStringList Calc::calls;

} // namespace

TEST(HostLibrary, LateBoundAutomationObjects)
{
    // The script asks for 'test.calc' in lower case, so the class must be found whatever the case
    // of its name.
    vpRegisterAutomationClass(QStringLiteral("Test.Calc"), [] { return new Calc; });
    Calc::calls.clear();
    EXPECT_EQ(run(QStringLiteral("var c: Variant; begin c := CreateOleObject('test.calc'); Print(c.Add(2, 3)); c.Value := 4; "
                                 "c.Add(1, 1); Print(c.Value + 1); "
                                 "try c.Missing(1); except Print(ExceptionMessage); end; end.")),
              QStringLiteral("5|5|OLE error 80020006: Missing: Unknown name.\r\nSource        ::  Calc\r\nDescription ::  no member Missing"));
    // A call for a result reads or calls; a statement only calls; a write puts.
    EXPECT_EQ(Calc::calls.join(QLatin1Char(' ')), QStringLiteral("Add/3/2 Value/4/1 Add/1/2 Value/3/0 Missing/1/1"));
    // The registration holds for the whole process. Once it is removed the same request must fail
    // with an error the script can catch.
    vpUnregisterAutomationClass(QStringLiteral("Test.Calc"));
    EXPECT_EQ(run(QStringLiteral("var c: Variant; begin c := CreateOleObject('Test.Calc'); end.")),
              QStringLiteral("|!EOleSysError: Invalid class string: no automation object is registered as 'Test.Calc'"));
}
