// What scripts hold in the containers they fill (string lists, lists, memory streams, arrays)
// is bounded together: a loop that fills one ends with "Out of memory" at the limit instead of
// taking the machine's memory, and whatever else would grow past it is refused before it grows.
// The lines added share one text, so that reaching the limit costs a few megabytes, not one
// gigabyte: a line counts its characters whether or not it shares them.
#include "exec_support.h"

#include "common/heldmemory.h"
#include "common/stringlist.h"

#include <gtest/gtest.h>

#include <memory>

using namespace tarmin::script;
using namespace tarmin::script::test;

namespace {

const QString kLimitMessage = QStringLiteral("Out of memory: scripts may hold at most 1024 MB in string lists, lists, memory streams and arrays");

QString heldOutcome(const ScriptRun &r)
{
    return r.error.isEmpty() ? r.out.join(QLatin1Char('|')) : QStringLiteral("!") + r.error.section(QStringLiteral(": "), 1);
}

TEST(ScriptHeldMemory, AListFilledWithoutEndStopsAtTheLimit)
{
    const qint64 before = tarmin::heldBytesInAll();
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
        const ScriptRun r = runScript(QLatin1String(c.lang), QString::fromUtf8(c.source));
        EXPECT_EQ(heldOutcome(r), QStringLiteral("!") + kLimitMessage);
        EXPECT_EQ(r.errorClass, QStringLiteral("EOutOfMemory"));
        // The lines it held when the next one was refused: as many as fit beside what was held.
        const qint64 line = tarmin::kHeldLineBytes + 2 * 65536;
        EXPECT_EQ(r.out, QStringList{QString::number((tarmin::kMaxHeldBytes - before) / line)});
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
    auto filler = std::make_unique<tarmin::HeldBytes>();
    filler->set(tarmin::kMaxHeldBytes - tarmin::heldBytesInAll());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptRun r = runScript(QStringLiteral("PascalScript"), QString::fromUtf8(c.source));
        EXPECT_EQ(heldOutcome(r), QStringLiteral("!") + kLimitMessage);
    }
    filler.reset();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].line);
        EXPECT_EQ(heldOutcome(runScript(QStringLiteral("PascalScript"), QString::fromUtf8(cases[i].source))), QLatin1String(ran[i]));
    }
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
