// What scripts hold (string lists, lists, memory streams, arrays, texts, objects, XML elements
// and pictures) is bounded together: a loop that fills one ends with "Out of memory" at the
// limit instead of taking the machine's memory, and whatever else would grow past it is refused
// before it grows. Reaching the limit costs a few megabytes, not one gigabyte: the lines added
// share one text (a line counts its characters whether or not it shares them), and the other
// cases run with the limit all but reached by a share of the test's own.
#include "exec_support.h"

#include "common/heldmemory.h"
#include "common/stringlist.h"
#include "script/forms/vp_iformsrtti.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

const QString kLimitMessage = QStringLiteral("Out of memory: scripts may hold at most 1024 MB in texts, arrays, lists, streams, objects and pictures");

QString heldOutcome(const ScriptRun &r)
{
    return r.error.isEmpty() ? r.out.join(QLatin1Char('|')) : QStringLiteral("!") + r.error.section(QStringLiteral(": "), 1);
}

// Compiles a Pascal script (every binding module at hand), then runs it with only `room` bytes
// left below the limit.
ScriptRun runWithRoom(const char *source, qint64 room)
{
    vpRegisterFormsBindings();
    ScriptRun r;
    auto script = newScript(QStringLiteral("PascalScript"), QString::fromUtf8(source), r.out);
    r.compiled = script->Compile();
    tarmin::HeldBytes filler;
    filler.set(tarmin::kMaxHeldBytes - tarmin::heldBytesInAll() - room);
    executeScript(*script, r);
    return r;
}

TEST(ScriptHeldMemory, AListFilledWithoutEndStopsAtTheLimit)
{
    const struct {
        int line;
        const char *lang;
        const char *source;
    } cases[] = {
        {__LINE__, "PascalScript",
         "var L: TStringList; s: String;\n"
         "begin\n"
         "  s := 'x';\n"
         "  while Length(s) < 65536 do s := s + s;\n"
         "  L := TStringList.Create;\n"
         "  try\n"
         "    while True do L.Add(s);\n"
         "  finally\n"
         "    Print(L.Count);\n"
         "    L.Free;\n"
         "  end;\n"
         "end."},
        {__LINE__, "C++Script",
         "TStringList L; String s;\n"
         "{\n"
         "  s = \"x\";\n"
         "  while (Length(s) < 65536) s = s + s;\n"
         "  L = new TStringList;\n"
         "  try { while (true) L.Add(s); } finally { Print(L.Count); delete L; }\n"
         "}"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        // What every run of the language keeps for good (its grammar) comes first.
        runScript(QLatin1String(c.lang), QString());
        const qint64 before = tarmin::heldBytesInAll();
        const ScriptRun r = runScript(QLatin1String(c.lang), QString::fromUtf8(c.source));
        EXPECT_EQ(heldOutcome(r), QStringLiteral("!") + kLimitMessage);
        EXPECT_EQ(r.errorClass, QStringLiteral("EOutOfMemory"));
        // The lines it held when the next one was refused: as many as fit beside what was held,
        // the script's own texts and elements (a few hundred kilobytes) included.
        const qint64 line = tarmin::kHeldLineBytes + 2 * 65536;
        ASSERT_EQ(r.out.size(), 1);
        const qint64 lines = r.out[0].toLongLong();
        EXPECT_LE(lines, (tarmin::kMaxHeldBytes - before) / line);
        EXPECT_GE(lines, (tarmin::kMaxHeldBytes - before - (qint64(1) << 20)) / line);
        // The list freed gives its share back.
        EXPECT_EQ(tarmin::heldBytesInAll(), before);
    }
}

// With the limit reached, every container a script grows is refused before it grows; once
// there is room again the same scripts run.
TEST(ScriptHeldMemory, EveryContainerSharesTheLimit)
{
    const struct {
        int line;
        const char *source;
    } cases[] = {
        {__LINE__, "var L: TStringList; begin L := TStringList.Create; try L.Add('a'); Print(L.Count); finally L.Free; end; end."},
        {__LINE__, "var L: TStringList; begin L := TStringList.Create; try L.CommaText := 'a,b'; Print(L.Count); finally L.Free; end; end."},
        {__LINE__, "var L: TList; begin L := TList.Create; try L.Add(nil); Print(L.Count); finally L.Free; end; end."},
        {__LINE__, "var M: TMemoryStream; begin M := TMemoryStream.Create; try Print(M.Write('ab', 4)); finally M.Free; end; end."},
        {__LINE__, "var a: array[5..6] of Integer; begin SetLength(a, 1000); Print(Length(a)); end."},
        {__LINE__, "var v: Variant; begin v := VarArrayCreate([0, 999], 12); v[999] := 7; Print(v[999]); end."},
    };
    const char *ran[] = {"1", "2", "1", "4", "1000", "7"};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(heldOutcome(runWithRoom(c.source, 0)), QStringLiteral("!") + kLimitMessage);
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(heldOutcome(runScript(QStringLiteral("PascalScript"), QString::fromUtf8(cases[i].source))), QLatin1String(ran[i]));
    }
}

// Texts in arrays and variables, texts made short without a check of their own (the polls stop
// those), objects, XML elements and their texts, and pictures: each counts, and each script
// given room for a few megabytes stops at the limit instead of running to its end. What they
// held is given back once they are done.
TEST(ScriptHeldMemory, TextsObjectsElementsAndPicturesCount)
{
    constexpr qint64 kRoom = 4 << 20;
    const struct {
        int line;
        const char *source;
    } cases[] = {
        {__LINE__, "var a: array[0..99] of String; s: String; i: Integer;\n"
                   "begin SetLength(s, 100000); for i := 0 to 99 do a[i] := s + IntToStr(i); Print('all'); end."},
        {__LINE__, "var s, t, u: String; begin SetLength(s, 800000); t := s + 'a'; u := t + 'b'; Print('all'); end."},
        {__LINE__, "var s, t, u: Variant; begin s := ' '; SetLength(s, 800000); t := s + 'a'; u := t + 'b'; Print('all'); end."},
        {__LINE__, "var a: array[0..19999] of String; s: String; i: Integer;\n"
                   "begin SetLength(s, 1000); for i := 0 to 19999 do a[i] := Copy(s, 1, 999); Print('all'); end."},
        {__LINE__, "var a: array[0..99999] of TObject; o: TObject; i, n: Integer;\n"
                   "begin n := 0;\n"
                   "  try for i := 0 to 99999 do begin a[i] := TObject.Create; n := n + 1; end;\n"
                   "  finally for i := 0 to n - 1 do begin o := a[i]; o.Free; end; end;\n"
                   "  Print('all');\n"
                   "end."},
        {__LINE__, "var D: TvpXMLDocument; i: Integer;\n"
                   "begin D := TvpXMLDocument.Create; try for i := 1 to 100000 do D.Root.Add; finally D.Free; end; Print('all'); end."},
        {__LINE__, "var D: TvpXMLDocument; it: TvpXMLItem; s: String; i: Integer;\n"
                   "begin D := TvpXMLDocument.Create; SetLength(s, 100000);\n"
                   "  try for i := 1 to 100 do begin it := D.Root.Add; it.Text := s; end; finally D.Free; end; Print('all');\n"
                   "end."},
        {__LINE__, "var B: TBitmap; begin B := TBitmap.Create; try B.Width := 2000; B.Height := 2000; Print('all'); finally B.Free; end; end."},
        {__LINE__, "var s: String; begin SetLength(s, 800000); Print(Length(Format('%s%s%s', [s, s, s]))); end."},
    };
    // A first run brings in what every run shares for good (the language's grammar).
    runWithRoom("begin end.", kRoom);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const qint64 before = tarmin::heldBytesInAll();
        const ScriptRun r = runWithRoom(c.source, kRoom);
        EXPECT_EQ(heldOutcome(r), QStringLiteral("!") + kLimitMessage);
        EXPECT_EQ(tarmin::heldBytesInAll(), before);
    }
}

// Widths and precisions taken from the arguments by '*' are bounded as written ones are.
TEST(ScriptHeldMemory, FormatWidthsFromTheArgumentsAreBounded)
{
    const ScriptRun r = runScript(QStringLiteral("PascalScript"),
                                  QStringLiteral("begin Print(Length(Format('%.*f', [200000, 1.5]))); Print(Length(Format('%*d', [150000, 7])));\n"
                                                 "Print(Length(Format('%.100000f', [1.5]))); Print(Format('%*d|%.*f', [-3, 7, -2, 1.5])); end."));
    EXPECT_EQ(heldOutcome(r), QStringLiteral("100002|100000|100002|7|1,50"));
}

// A list's share follows its lines as they come, change and go, so that what a script frees
// is room again.
TEST(ScriptHeldMemory, AListsShareFollowsItsLines)
{
    const qint64 before = tarmin::heldBytesInAll();
    const auto held = [before] { return tarmin::heldBytesInAll() - before; };
    const qint64 line = tarmin::kHeldLineBytes;
    {
        tarmin::StringList l;
        l.add(QStringLiteral("abc"));
        l.insert(0, QStringLiteral("de"));
        EXPECT_EQ(held(), 2 * line + 2 * 5);
        l.put(1, QStringLiteral("abcdef"));
        // A name without a line of its own is a new line; then its value changes in place.
        l.setValue(QStringLiteral("de"), QStringLiteral("1"));
        l.setValue(QStringLiteral("de"), QStringLiteral("12"));
        EXPECT_EQ(held(), 3 * line + 2 * (2 + 6 + 5));
        l.remove(0);
        EXPECT_EQ(held(), 2 * line + 2 * (6 + 5));
        l.setText(QStringLiteral("a\r\nbb\r\n"));
        EXPECT_EQ(held(), 2 * line + 2 * 3);
        tarmin::StringList copy;
        copy.assign(&l);
        EXPECT_EQ(held(), 2 * (2 * line + 2 * 3));
        l.clear();
        EXPECT_EQ(held(), 2 * line + 2 * 3);
    }
    EXPECT_EQ(held(), 0);
}

} // namespace
