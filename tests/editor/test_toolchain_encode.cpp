/*
 * Checks the encoder that turns a mnemonic and an operand into a 16-bit instruction word, and the
 * splitter for comma-separated text. A small block model is built first, a locator over it
 * resolves input names to record and slot, and a table of cases goes through the encoder of either
 * operand map. Status and word are compared together, since a failed encoding still has a defined
 * word. The splitter cases need no model.
 */
#include "editor/commatext.h"
#include "editor/instructions.h"
#include "toolchain_support.h"

#include <gtest/gtest.h>

using namespace tarmin;
using namespace tarmin::test;

namespace {

// One row of the table. In these rows a missing input or an unknown operand keeps the mnemonic's
// own bits, as RED keeps 0x0C00, while a bad number or an operand outside the map gives 0.
struct EncodeCase {
    bool kind1Map;
    const char *mnemonic;
    const char *operand;
    uint16_t word;
    EncodeStatus status;
};

// Records 110 and 111 straddle the end of the input range: 2 x 110 + 1 = 221 is still accepted and
// 2 x 111 = 222 is refused, with FUNC1 following at 223.
std::unique_ptr<NodeArray> encoderModel()
{
    auto nodes = makeNodes();
    setBlock(*nodes, 2, 22);
    setInput(*nodes, 2, 4, QStringLiteral("DIN_TWICE"));
    setBlock(*nodes, 3, 22);
    setInput(*nodes, 3, 1, QStringLiteral("DIN_X"));
    setBlock(*nodes, 5, 1);                                  // kind 1
    setInput(*nodes, 5, 1, QStringLiteral("FOS_K1"), 2);
    setBlock(*nodes, 7, 76);                                 // kind 1, never marked in kind-1 programs
    setInput(*nodes, 7, 0, QStringLiteral("FOS_76"), 2);
    setBlock(*nodes, 9, 22);
    setInput(*nodes, 9, 0, QStringLiteral("DIN_TWICE"));
    setBlock(*nodes, 110, 22);
    setInput(*nodes, 110, 1, QStringLiteral("DIN_221"));
    setBlock(*nodes, 111, 22);
    setInput(*nodes, 111, 0, QStringLiteral("DIN_222"));
    // Not searched: a free record and the control unit.
    setInput(*nodes, 20, 0, QStringLiteral("DIN_FREE"));
    setBlock(*nodes, 126, 12);
    setInput(*nodes, 126, 0, QStringLiteral("DIN_CU"));
    return nodes;
}

} // namespace

TEST(Encode, WordsOfBothOperandMaps)
{
    using S = EncodeStatus;
    // An operand number above 511 does not fit the nine low bits, so its tenth bit moves to bit
    // 12. FUNC300 is 222 + 300 = 522 = 0x20A, which turns SAV (0x0A00) into 0x1A0A. RT0 is 985 and
    // RT19 is 985 + 2 x 19 = 1023, the largest ten-bit number.
    const EncodeCase cases[] = {
        // Operand-less words; an unknown mnemonic and "NOP" give 0 whatever the operand.
        {false, "NOP", "", 0x0000, S::Ok},
        {false, "NOT", "", 0x0400, S::Ok},
        {false, "ST0", "", 0x0600, S::Ok},
        {false, "ST1", "", 0x0800, S::Ok},
        {true, "END", "FUNC1", 0x0E00, S::Ok},
        {false, "XYZ", "FUNC1", 0x0000, S::Ok},
        // Inputs: 2 x record + slot, bit 15 for inputs of kind-1 blocks.
        {false, "RED", "DIN_X", 0x0C07, S::Ok},
        {false, "RED", "FOS_K1", 0x8C0B, S::Ok},
        {true, "RED", "FOS_K1", 0x8C0B, S::Ok},
        {false, "ORL", "FOS_76", 0x820E, S::Ok},
        {true, "ORL", "FOS_76", 0x020E, S::Ok},
        {false, "AND", "DIN_TWICE", 0x0008, S::Ok}, // record 2 comes before record 9
        {false, "AND", "DIN_221", 0x00DD, S::Ok},
        {false, "AND", "DIN_222", 0, S::OutOfMap},
        {false, "AND", "DIN_NONE", 0x0000, S::InputNotFound},
        {false, "RED", "DIN_NONE", 0x0C00, S::InputNotFound},
        {false, "RED", "DIN_FREE", 0x0C00, S::InputNotFound},
        {false, "RED", "DIN_CU", 0x0C00, S::InputNotFound},
        // Function results.
        {false, "SAV", "FUNC1", 0x0ADF, S::Ok},
        {false, "SAV", "FUNC300", 0x1A0A, S::Ok},
        {false, "RED", "FUNC730", 0x1DB8, S::Ok},
        {false, "RED", "FUNC731", 0, S::OutOfMap},
        {false, "RED", "FUNC0", 0, S::OutOfMap},
        {true, "SAV", "FUNC98", 0x0B40, S::Ok},
        {true, "SAV", "FUNC99", 0, S::OutOfMap},
        {false, "SAV", "FUNC1A", 0, S::BadNumber},
        {false, "SAV", "FUNC", 0, S::BadNumber},
        // Outputs.
        {false, "SAV", "RT19", 0x1BFF, S::Ok},
        {false, "SAV", "RP0", 0x1BD8, S::Ok},
        {false, "SAV", "RT0", 0x1BD9, S::Ok},
        {true, "SAV", "RT19", 0x0B87, S::Ok},
        {true, "SAV", "RP0", 0x0B60, S::Ok},
        {false, "SAV", "RT20", 0, S::OutOfMap},
        {false, "SAV", "RT-1", 0, S::BadNumber},
        // Timers: "_M" and "_T" stores and the output read.
        {false, "SAV", "U3_T", 0x1BC6, S::Ok},
        {false, "SAV", "U3_M", 0x1BBC, S::Ok},
        {false, "RED", "U3", 0x1DD0, S::Ok},
        {false, "SAV", "U9_T", 0x1BCC, S::Ok},
        {true, "SAV", "U3_T", 0x0B4E, S::Ok},
        {true, "SAV", "U3_M", 0x0B44, S::Ok},
        {true, "ORL", "U3", 0x0358, S::Ok},
        {true, "SAV", "UB_T", 0x0000, S::Ok}, // the one store the kind-1 map encodes as 0
        {false, "SAV", "UB_T", 0, S::OutOfMap},
        {true, "SAV", "UB_M", 0, S::OutOfMap},
        {false, "RED", "UA", 0, S::OutOfMap},
        {false, "RED", "UZ", 0, S::BadNumber},
        {false, "RED", "U", 0, S::BadNumber},
        {false, "RED", "OUT_T1", 0, S::BadNumber},
        // No known form.
        {false, "ORL", "QQQ", 0x0200, S::UnknownOperand},
    };
    auto nodes = encoderModel();
    // The model is complete before the locator is built and is not changed afterwards, so both
    // kinds of lookup below see the same records.
    InputLocator locator(*nodes);
    for (const EncodeCase &c : cases) {
        const QString m = QString::fromLatin1(c.mnemonic), o = QString::fromLatin1(c.operand);
        const EncodedWord w = c.kind1Map ? EncodeInstructionK1(m, o, locator) : EncodeInstruction(m, o, locator);
        SCOPED_TRACE(std::string(c.mnemonic) + " " + c.operand + (c.kind1Map ? " (kind 1)" : ""));
        EXPECT_EQ(int(w.status), int(c.status));
        EXPECT_EQ(w.word, c.word);
    }
    // The forms that search the records themselves agree with the located ones.
    EXPECT_EQ(EncodeInstruction(QStringLiteral("RED"), QStringLiteral("FOS_76"), *nodes).word, 0x8C0E);
    // Type 76 separates the maps: the main one sets bit 15 for it and this one does not.
    EXPECT_EQ(EncodeInstructionK1(QStringLiteral("RED"), QStringLiteral("FOS_76"), *nodes).word, 0x0C0E);
}

// Commas and white space both separate items, but only commas make empty ones: "A,,B" has three
// items and blank text has none. Quotes keep spaces inside an item, a doubled quote stands for
// one, and an unclosed quote runs to the end of the text.
TEST(Encode, CommaTextItems)
{
    struct Case {
        const char *text;
        QStringList items;
    } const cases[] = {
        {"", {}},
        {"   ", {}},
        {"DIN_A,DIN_B", {"DIN_A", "DIN_B"}},
        {" U1 , U2 ,U3 ", {"U1", "U2", "U3"}},
        {"A B\tC", {"A", "B", "C"}},
        {"A,,B", {"A", "", "B"}},
        {"A,", {"A", ""}},
        {",A", {"", "A"}},
        {"\"A B\",C", {"A B", "C"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"\"open", {"open"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(splitCommaText(QString::fromUtf8(c.text)), c.items) << c.text;
}
