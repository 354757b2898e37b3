/*
 * Checks how a design of logic blocks becomes the program of a node record, from text lines down
 * to code bytes. Helpers fill a node array and a design; LogicCompiler walks back from a record's
 * outputs through their inputs, places what it meets on levels and emits the lines level by level,
 * with the output writes last. The lines are then padded into groups of nine words, each closed by
 * a checksum. Single records go through compileNode, while the refusal and limit tests use
 * buildLogicImage, where one fault leaves the whole image empty.
 */
#include "common/crc16.h"
#include "editor/logiccompiler.h"
#include "editor/logicimage.h"
#include "toolchain_support.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarmin;
using namespace tarmin::test;

namespace {

using Design = std::vector<sLogicBlock>;

// The block of the worked example: type 22 in record 36, its discrete inputs DIN_A and DIN_B,
// one output in slot 0.
std::unique_ptr<NodeArray> exampleNodes(const QString &output = QStringLiteral("OUT_T1"))
{
    auto nodes = makeNodes();
    setBlock(*nodes, 36, 22, QStringLiteral("Блок выходов"));
    setInput(*nodes, 36, 0, QStringLiteral("DIN_A"));
    setInput(*nodes, 36, 1, QStringLiteral("DIN_B"));
    setOutput(*nodes, 36, 0, output);
    return nodes;
}

Design exampleDesign()
{
    return {logic("DIN_A", 0), logic("DIN_B", 0), logic("O1", 1, "DIN_A,DIN_B"), logic("OUT_T1", 2, "O1")};
}

// Compiles one record with a fresh compiler, so no state passes between calls. A failure is
// reported with EXPECT because ASSERT needs a function returning void; the lines are returned even
// then. Through out the caller also gets code, listing and outputs, replacing whatever it held.
QStringList programOf(const NodeArray &nodes, const Design &design, int record, NodeProgram *out = nullptr)
{
    LogicCompiler compiler(nodes, design);
    NodeProgram p;
    EXPECT_TRUE(compiler.compileNode(record, p)) << logicFaultName(compiler.fault()) << " "
                                                 << compiler.faultSubject().toStdString();
    if (out)
        *out = p;
    return p.lines;
}

// Padding for the expected programs: NOP lines fill a group so that END lands on its ninth line.
QStringList nops(int n) { return QStringList(n, QStringLiteral("NOP")); }

} // namespace

TEST(Compile, WorkedExampleListingAndCode)
{
    auto nodes = exampleNodes();
    const Design design = exampleDesign();
    LevelLists levels;
    LogicCompiler compiler(*nodes, design, &levels);
    NodeProgram p;
    ASSERT_TRUE(compiler.compileNode(36, p));
    // The OR of both inputs goes to FUNC1, which is then read back into the output. Input operands
    // count two channels per record: record 36 starts at 2 * 36 = 72 = 0x48, so DIN_A gives 0x0248
    // and DIN_B 0x0249. Six lines, two NOPs and END fill one group.
    const QStringList expected = {
        "NODE,36,Блок выходов",
        "ST0,0x0600,1536",
        "ORL DIN_A,0x0248,584",
        "ORL DIN_B,0x0249,585",
        "SAV FUNC1,0x0ADF,2783",
        "RED FUNC1,0x0CDF,3295",
        "SAV RT0,0x1BD9,7129",
        "NOP,0x0000,0",
        "NOP,0x0000,0",
        "END,0x0E00,3584",
    };
    EXPECT_EQ(p.listing, expected);
    EXPECT_EQ(p.outputs, QStringList{"OUT_T1"});

    // The expected bytes are built independently of the listing: nine words make 18 bytes, and the
    // checksum over them brings the group to 20.
    const uint16_t words[9] = {0x0600, 0x0248, 0x0249, 0x0ADF, 0x0CDF, 0x1BD9, 0, 0, 0x0E00};
    ASSERT_EQ(p.code.size(), 20);
    QByteArray expectedCode;
    // Words are stored low byte first, so 0x0ADF becomes DF 0A; the checksum below uses the
    // opposite order.
    for (uint16_t w : words)
        expectedCode.append(char(w & 0xFF)).append(char(w >> 8));
    const uint16_t c = crcModbus(reinterpret_cast<const uint8_t *>(expectedCode.constData()), 18);
    expectedCode.append(char(c >> 8)).append(char(c & 0xFF)); // high byte first
    EXPECT_EQ(p.code.toHex(), expectedCode.toHex());

    // Placement left O1 on level 1 and the two sources on level 0.
    EXPECT_EQ(levels.levelCounts[0], 2);
    EXPECT_EQ(levels.levelCounts[1], 1);
    // OUT_T1 is declared on level 2 but is the output being compiled, not an input of another
    // block, so it is not placed there.
    EXPECT_EQ(levels.levelCounts[2], 0);
    EXPECT_EQ(levels.ranges[0].List[0], "DIN_A");
    EXPECT_EQ(levels.ranges[0].List[1], "DIN_B");
    EXPECT_EQ(levels.ranges[1].List[0], "O1");
}

// A kind-1 block: timers of both forms, inversion, and local function numbers in order of
// first use (A2 is the design's second function but the block's first).
TEST(Compile, KindOneBlockWithTimersAndLocalNumbers)
{
    auto nodes = makeNodes();
    setBlock(*nodes, 0, 1);
    setInput(*nodes, 0, 0, QStringLiteral("FOS_1"), 2);
    setInput(*nodes, 0, 1, QStringLiteral("FOS_2"), 2);
    setOutput(*nodes, 0, 0, QStringLiteral("OUT_P1"));
    // O9 asks for U3 before D5, so A2 is met first and becomes FUNC1, and O1 becomes FUNC2. Timers
    // take no function number, which leaves FUNC3 for O9. Inputs are separated by a space in O1
    // and by a comma elsewhere; both forms must split. The last argument of O1 asks for inversion.
    const Design design = {
        logic("FOS_1", 0), logic("FOS_2", 0), logic("O1", 1, "FOS_1 FOS_2", 1), logic("A2", 1, "FOS_1,FOS_2"),
        logic("D5", 2, "O1"), logic("U3", 2, "A2,FOS_2"), logic("O9", 3, "U3,D5"), logic("OUT_P1", 4, "O9"),
    };
    NodeProgram p;
    programOf(*nodes, design, 0, &p);
    // U3 has two inputs: the first is saved to U3_T, the second to U3_M. D5 has one, so U5_M is
    // loaded from ST1 instead, and the timer is written and read under the letter U. The inversion
    // of O1 shows as NOT just before its SAV. 23 lines, three NOPs and END make 27, or three
    // groups.
    QStringList expected = {
        "NODE,0,Блок 1",
        "ST1,0x0800,2048",
        "AND FOS_1,0x8000,32768",
        "AND FOS_2,0x8001,32769",
        "SAV FUNC1,0x0ADF,2783",
        "ST0,0x0600,1536",
        "ORL FOS_1,0x8200,33280",
        "ORL FOS_2,0x8201,33281",
        "NOT,0x0400,1024",
        "SAV FUNC2,0x0AE0,2784",
        "RED FUNC1,0x0CDF,3295",
        "SAV U3_T,0x0B4E,2894",
        "RED FOS_2,0x8C01,35841",
        "SAV U3_M,0x0B44,2884",
        "RED FUNC2,0x0CE0,3296",
        "SAV U5_T,0x0B50,2896",
        "ST1,0x0800,2048",
        "SAV U5_M,0x0B46,2886",
        "ST0,0x0600,1536",
        "ORL U3,0x0358,856",
        "ORL U5,0x035A,858",
        "SAV FUNC3,0x0AE1,2785",
        "RED FUNC3,0x0CE1,3297",
        "SAV RP0,0x0B60,2912",
        "NOP,0x0000,0",
        "NOP,0x0000,0",
        "NOP,0x0000,0",
        "END,0x0E00,3584",
    };
    EXPECT_EQ(p.listing, expected);
    // Three groups, each followed by the checksum of its 18 bytes.
    ASSERT_EQ(p.code.size(), 60);
    for (int g = 0; g < 3; ++g) {
        // A group takes 20 bytes, 18 of code and two of checksum, and each checksum starts afresh
        // with its own group.
        const auto *at = reinterpret_cast<const uint8_t *>(p.code.constData()) + 20 * g;
        const uint16_t c = crcModbus(at, 18);
        EXPECT_EQ(at[18], c >> 8);
        EXPECT_EQ(at[19], c & 0xFF);
    }
}

TEST(Compile, ProgramShapes)
{
    struct Case {
        const char *name;
        Design design;
        QStringList lines;
    };
    const QStringList tail = {"RED FUNC1", "SAV RT0"};
    const Case cases[] = {
        {"no level 1: only the output is read",
         {logic("DIN_A", 0), logic("O7", 2, "DIN_A"), logic("OUT_T1", 3, "O7")},
         QStringList{"RED FUNC1", "SAV RT0"} + nops(6) + QStringList{"END"}},
        {"eight lines end with END as the ninth",
         {logic("DIN_A", 0), logic("O1", 1, "DIN_A DIN_B DIN_A DIN_B"), logic("DIN_B", 0), logic("OUT_T1", 2, "O1")},
         QStringList{"ST0", "ORL DIN_A", "ORL DIN_B", "ORL DIN_A", "ORL DIN_B", "SAV FUNC1"} + tail + QStringList{"END"}},
        {"nine lines take a second group",
         {logic("DIN_A", 0), logic("A1", 1, "DIN_A,DIN_A,DIN_A,DIN_A,DIN_A"), logic("OUT_T1", 2, "A1")},
         QStringList{"ST1", "AND DIN_A", "AND DIN_A", "AND DIN_A", "AND DIN_A", "AND DIN_A", "SAV FUNC1"} + tail
             + nops(8) + QStringList{"END"}},
        {"timers with the wrong number of inputs give no lines",
         {logic("DIN_A", 0), logic("DIN_B", 0), logic("U7", 1, "DIN_A"), logic("D8", 1, "DIN_A,DIN_B"),
          logic("O1", 2, "U7,D8"), logic("OUT_T1", 3, "O1")},
         QStringList{"ST0", "ORL U7", "ORL U8", "SAV FUNC3", "RED FUNC3", "SAV RT0"} + nops(2) + QStringList{"END"}},
        {"an output read through a timer",
         {logic("DIN_A", 0), logic("D4", 1, "DIN_A"), logic("OUT_T1", 2, "D4")},
         QStringList{"RED DIN_A", "SAV U4_T", "ST1", "SAV U4_M", "RED U4", "SAV RT0"} + nops(2) + QStringList{"END"}},
        {"an output without its logic block gets no lines",
         {logic("DIN_A", 0)},
         nops(8) + QStringList{"END"}},
    };
    auto nodes = exampleNodes();
    for (const Case &c : cases)
        EXPECT_EQ(programOf(*nodes, c.design, 36), c.lines) << c.name;
}

TEST(Compile, OutputsByKindAndBlocksWithoutOutputs)
{
    auto nodes = makeNodes();
    setBlock(*nodes, 10, 25);
    setInput(*nodes, 10, 0, QStringLiteral("DIN_A"));
    // The identifier decides between RP and RT and the slot gives the number: OUT_T1 in slot 0 was
    // RT0 earlier, and here slots 3 and 5 give RP3 and RT5.
    setOutput(*nodes, 10, 3, QStringLiteral("OUT_P3"));
    setOutput(*nodes, 10, 5, QStringLiteral("OUT_T5"));
    // No logic block drives this output, so it adds no lines, but it must still appear in the list
    // of outputs.
    setOutput(*nodes, 10, 6, QStringLiteral("OUT_FREE"));
    setBlock(*nodes, 11, 5); // logic flag 1
    setBlock(*nodes, 12, 3); // logic flag 0
    const Design design = {logic("DIN_A", 0), logic("OUT_P3", 1, "DIN_A"), logic("OUT_T5", 1, "DIN_A")};
    NodeProgram p;
    EXPECT_EQ(programOf(*nodes, design, 10, &p),
              QStringList({"RED DIN_A", "SAV RP3", "RED DIN_A", "SAV RT5"}) + nops(4) + QStringList{"END"});
    EXPECT_EQ(p.outputs, QStringList({"OUT_P3", "OUT_T5", "OUT_FREE"}));

    // With flag 1 and no outputs the record still gets a full group of padding, so its code has a
    // valid checksum.
    EXPECT_EQ(programOf(*nodes, design, 11, &p), nops(8) + QStringList{"END"});
    // Eight NOP words are 16 zero bytes; END, 0x0E00, follows low byte first.
    QByteArray nopCode(16, '\0');
    nopCode.append('\x00').append('\x0E');
    const uint16_t c = crcModbus(reinterpret_cast<const uint8_t *>(nopCode.constData()), 18);
    nopCode.append(char(c >> 8)).append(char(c & 0xFF));
    EXPECT_EQ(p.code.toHex(), nopCode.toHex());
    EXPECT_EQ(p.listing.size(), 10);
    EXPECT_TRUE(p.outputs.isEmpty());

    // With flag 0 compilation succeeds but yields nothing, not even the NODE header.
    EXPECT_TRUE(programOf(*nodes, design, 12, &p).isEmpty());
    EXPECT_TRUE(p.code.isEmpty());
    EXPECT_TRUE(p.listing.isEmpty());
}

// Placement reads the last block of an identifier, compilation the first.
TEST(Compile, DuplicateIdentifiers)
{
    auto nodes = exampleNodes();
    // The two O1 blocks differ in their input, which tells the lookups apart: DIN_B ends up on
    // level 0, while the emitted line reads DIN_A.
    const Design design = {logic("DIN_A", 0), logic("DIN_B", 0), logic("O1", 1, "DIN_A"),
                           logic("O1", 1, "DIN_B"), logic("OUT_T1", 2, "O1")};
    LevelLists levels;
    LogicCompiler compiler(*nodes, design, &levels);
    NodeProgram p;
    ASSERT_TRUE(compiler.compileNode(36, p));
    EXPECT_EQ(levels.levelCounts[0], 1);
    EXPECT_EQ(levels.ranges[0].List[0], "DIN_B");
    EXPECT_EQ(p.lines.mid(0, 3), QStringList({"ST0", "ORL DIN_A", "SAV FUNC1"}));
}

// Every design the device could not run as written is refused as a whole: no image, the
// file error, and the fault that caused it.
TEST(Compile, RefusedDesigns)
{
    struct Case {
        const char *name;
        std::function<void(NodeArray &, Design &)> make;
        LogicFault fault;
        const char *subject;
    };
    // Appends the driving block of the output. It must run after a case assigns its design, since
    // the assignment would discard it.
    auto top = [](Design &d, const QString &inputs) { d.push_back(logic("OUT_T1", 24, inputs)); };
    // The subject is the block or operand at fault, in the compiler's spelling: a timer DA is
    // reported as UA_T. The digit is read as hexadecimal, so A is a number but too large, while X
    // is no number at all.
    const Case cases[] = {
        {"operation letter", [&](NodeArray &, Design &d) { d = {logic("DIN_A", 0), logic("X1", 1, "DIN_A")}; top(d, "X1"); },
         LogicFault::UnknownOperation, "X1"},
        {"input that is no logic block", [&](NodeArray &, Design &d) { d = {logic("O1", 1, "DIN_A")}; top(d, "O1"); },
         LogicFault::BadLevel, "DIN_A"},
        {"level 25", [&](NodeArray &, Design &d) { d = {logic("DIN_A", 0), logic("O1", 25, "DIN_A")}; top(d, "O1"); },
         LogicFault::BadLevel, "O1"},
        {"timer above 9", [&](NodeArray &, Design &d) { d = {logic("DIN_A", 0), logic("DA", 1, "DIN_A")}; top(d, "DA"); },
         LogicFault::OperandOutOfMap, "UA_T"},
        {"timer number not hexadecimal",
         [&](NodeArray &, Design &d) { d = {logic("DIN_A", 0), logic("UX", 1, "DIN_A,DIN_A")}; top(d, "UX"); },
         LogicFault::BadNumber, "UX_T"},
        {"source no block carries", [&](NodeArray &, Design &d) { d = {logic("DIN_Z", 0)}; top(d, "DIN_Z"); },
         LogicFault::UnresolvedOperand, "DIN_Z"},
        {"source of no known form", [&](NodeArray &, Design &d) { d = {logic("KEY", 0)}; top(d, "KEY"); },
         LogicFault::UnresolvedOperand, "KEY"},
        {"input past the input channels",
         [&](NodeArray &n, Design &d) {
             // The source sits in a record other than the output's. Counted as in the worked
             // example, its channel would be 2 * 111 = 222, which is beyond the inputs.
             setBlock(n, 111, 22);
             setInput(n, 111, 0, QStringLiteral("DIN_FAR"));
             d = {logic("DIN_FAR", 0)};
             top(d, "DIN_FAR");
         },
         LogicFault::OperandOutOfMap, "DIN_FAR"},
        {"driving block without inputs", [&](NodeArray &, Design &d) { top(d, ""); }, LogicFault::NoInputs, "OUT_T1"},
        {"more than 500 on a level",
         [&](NodeArray &, Design &d) {
             QStringList ids;
             // Identifiers run from DIN_0 to DIN_500, so the last is the 501st. No node carries
             // them, yet the fault is LevelFull: placement finishes before operands are resolved.
             for (int i = 0; i < 501; ++i) {
                 ids << QStringLiteral("DIN_%1").arg(i);
                 d.push_back(logic(ids.back(), 0));
             }
             d.push_back(logic("O1", 1, ids.join(u',')));
             top(d, "O1");
         },
         LogicFault::LevelFull, "DIN_500"},
        {"function past the kind-2 map",
         [&](NodeArray &, Design &d) {
             d.push_back(logic("DIN_A", 0));
             // O1 uses none of these functions, but kind-2 numbers follow the position in the
             // design, so 730 of them push O1 to FUNC731.
             for (int i = 0; i < 730; ++i)
                 d.push_back(logic(QStringLiteral("OF%1").arg(i), 1, "DIN_A"));
             d.push_back(logic("O1", 1, "DIN_A"));
             top(d, "O1");
         },
         LogicFault::OperandOutOfMap, "FUNC731"},
    };
    for (const Case &c : cases) {
        // Each case may change both nodes and design, so both are built anew.
        auto nodes = exampleNodes();
        Design d;
        c.make(*nodes, d);
        const LogicImageBuild r = buildLogicImage(*nodes, d);
        EXPECT_EQ(r.error, "Ошибка в файле") << c.name;
        // The error text is the same for every case; the fault and its subject are what tell them
        // apart.
        EXPECT_EQ(int(r.fault), int(c.fault)) << c.name;
        EXPECT_EQ(r.faultSubject, QString::fromUtf8(c.subject)) << c.name;
        EXPECT_TRUE(r.image.isEmpty()) << c.name;
        EXPECT_EQ(r.length, 0u) << c.name;
    }
}

// A kind-1 block has room for 98 local functions; its table holds 100.
TEST(Compile, LocalFunctionLimits)
{
    // Puts the given number of functions on level 1 and gathers them all in A1 on level 2, so the
    // block uses one more than the argument.
    auto build = [](int functions) {
        auto nodes = makeNodes();
        setBlock(*nodes, 0, 1);
        setInput(*nodes, 0, 0, QStringLiteral("FOS_1"), 2);
        setOutput(*nodes, 0, 0, QStringLiteral("OUT_T1"));
        Design d = {logic("FOS_1", 0)};
        QStringList ids;
        for (int i = 0; i < functions; ++i) {
            ids << QStringLiteral("O%1").arg(i);
            d.push_back(logic(ids.back(), 1, "FOS_1"));
        }
        d.push_back(logic("A1", 2, ids.join(u' ')));
        d.push_back(logic("OUT_T1", 3, "A1"));
        return buildLogicImage(*nodes, d);
    };
    const LogicImageBuild fits = build(97); // 97 + A1 = 98
    EXPECT_TRUE(fits.ok()) << logicFaultName(fits.fault);
    // FUNC1 is saved with 0x0ADF, so FUNC98 gets 0x0ADF + 97 = 0x0B40. The next word, 0x0B41, is
    // where the timers' _M operands begin, counting back three from U3_M at 0x0B44.
    EXPECT_TRUE(fits.listing.contains("SAV FUNC98,0x0B40,2880"));
    EXPECT_EQ(int(build(98).fault), int(LogicFault::OperandOutOfMap));
    // A1 is the 101st function here. FUNC99 would be out of the map too, but the full table is
    // reported, so numbering comes before encoding.
    const LogicImageBuild over = build(100);
    EXPECT_EQ(int(over.fault), int(LogicFault::LocalTableFull));
    EXPECT_EQ(over.faultSubject, "A1");
}
