/*
 * Turns one program line, a mnemonic plus operand text, into a 16-bit instruction word and a
 * status. The public functions differ in the operand map they choose and in where their
 * InputLocator comes from; all of them end in encode(), which looks up the opcode, recognises the
 * operand's form and packs both through place(). Input operands are resolved by the locator, an
 * index over the node records that is filled once, on construction. Callers must check the status,
 * because a refused operand still comes back with a word.
 */
#include "editor/instructions.h"

#include "editor/devicetypes.h"

namespace tarmin {

namespace {

constexpr int kSearchedRecords = 126; // records 0..125; the control unit has no inputs

// Strict numbers: digits only, not empty, short enough not to overflow.
bool parseDigits(QStringView text, int base, int &value)
{
    if (text.isEmpty() || text.size() > 8)
        return false;
    int v = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        int d;
        if (u >= '0' && u <= '9')
            d = u - '0';
        else if (base == 16 && u >= 'A' && u <= 'F')
            d = u - 'A' + 10;
        else if (base == 16 && u >= 'a' && u <= 'f')
            d = u - 'a' + 10;
        else
            return false;
        v = v * base + d;
    }
    // Written only after the whole text has parsed; on failure the caller's variable keeps its
    // content.
    value = v;
    return true;
}

bool opcodeOf(QStringView mnemonic, int &opcode, bool &hasOperand)
{
    static const struct {
        const char16_t *name;
        int opcode;
        bool operand;
    } table[] = {
        {u"AND", 0, true}, {u"ORL", 1, true}, {u"NOT", 2, false}, {u"ST0", 3, false},
        {u"ST1", 4, false}, {u"SAV", 5, true}, {u"RED", 6, true}, {u"END", 7, false},
    };
    for (const auto &e : table) {
        if (mnemonic == QStringView(e.name)) {
            opcode = e.opcode;
            hasOperand = e.operand;
            return true;
        }
    }
    return false;
}

uint16_t place(int opcode, int operand)
{
    // The opcode occupies bits 9-11, so operand bit 9 moves to bit 12: ORL with operand 976
    // (0x3D0) gives 0x01D0 | 0x0200 | 0x1000 = 0x13D0. Higher bits are dropped, so operands must
    // not exceed 1023, which RT19 reaches exactly in the default map (985 + 38).
    return uint16_t((operand & 0x1FF) | ((opcode & 7) << 9) | (((operand >> 9) & 1) << 12));
}

EncodedWord encode(QStringView mnemonic, QStringView operand, const InputLocator &inputs, bool kind1)
{
    int opcode = 0;
    bool hasOperand = false;
    if (!opcodeOf(mnemonic, opcode, hasOperand))
        return {kWordNop, EncodeStatus::Ok}; // "NOP" and any other mnemonic
    if (!hasOperand)
        return {place(opcode, 0), EncodeStatus::Ok};

    const OperandMap &map = kind1 ? kOperandMapK1 : kOperandMap;
    EncodedWord bad{0, EncodeStatus::BadNumber};

    if (operand.contains(u"FOS") || operand.contains(u"DIN")) {
        int record = 0, slot = 0;
        if (!inputs.find(operand, record, slot))
            return {place(opcode, 0), EncodeStatus::InputNotFound};
        const int value = 2 * record + slot;
        // Record 110, slot 1 gives 221, the last input cell; record 111 would already run into the
        // function results.
        if (value >= kFirstFunctionOperand)
            return {0, EncodeStatus::OutOfMap};
        uint16_t word = place(opcode, value);
        const uint8_t type = inputs.nodes()[size_t(record)].typeCode;
        // The mark follows the type of the block that owns the input, not the kind of the program
        // reading it, except for the one type tested here.
        if (typeAddressKind(type) == 1 && !(kind1 && type == kTypeWithoutKind1Mark))
            word |= kKind1InputBit;
        return {word, EncodeStatus::Ok};
    }
    // Must precede the timer test, since "FUNC" also contains a "U".
    if (operand.contains(u"FUNC")) {
        int n = 0;
        if (!parseDigits(operand.mid(4), 10, n))
            return bad;
        // The limit keeps results below the timer cells: 222 + 730 = 952 against 953, and 222 + 98
        // = 320 against 321.
        if (n < 1 || n > map.maxFunction)
            return {0, EncodeStatus::OutOfMap};
        return {place(opcode, kFirstFunctionOperand + n), EncodeStatus::Ok};
    }
    const bool rt = operand.contains(u"RT");
    if (rt || operand.contains(u"RP")) {
        int s = 0;
        if (!parseDigits(operand.mid(2), 10, s))
            return bad;
        if (s > kMaxOutputSlot)
            return {0, EncodeStatus::OutOfMap};
        // P and T cells alternate, hence the step of two: RP5 is 994 and RT5 is 995 in the default
        // map.
        return {place(opcode, (rt ? map.outputT : map.outputP) + 2 * s), EncodeStatus::Ok};
    }
    if (operand.contains(u'U')) {
        // The timer's number sits between the leading "U" and the store's two-letter suffix.
        int base = map.timerOutput;
        QStringView digits;
        if (operand.contains(u"_M")) {
            base = map.timerStoreM;
            // Drops the "U" and the suffix: "U3_M" has four characters, so one is taken, "3".
            digits = operand.mid(1, operand.size() - 3);
        } else if (operand.contains(u"_T")) {
            base = map.timerStoreT;
            digits = operand.mid(1, operand.size() - 3);
        } else {
            digits = operand.mid(1);
        }
        int h = 0;
        if (!parseDigits(digits, 16, h))
            return bad;
        // Must come before the range check, which would refuse 11; the opcode is discarded too.
        if (kind1 && base == map.timerStoreT && h == 11)
            return {0, EncodeStatus::Ok}; // kept exactly as the device expects it
        if (h > kMaxTimer)
            return {0, EncodeStatus::OutOfMap};
        return {place(opcode, base + h), EncodeStatus::Ok};
    }
    return {place(opcode, 0), EncodeStatus::UnknownOperand};
}

} // namespace

std::size_t InputLocator::ViewHash::operator()(QStringView v) const noexcept { return qHash(v); }

InputLocator::InputLocator(const NodeArray &nodes)
    : nodes_(nodes)
{
    for (int r = 0; r < kSearchedRecords; ++r) {
        const sNode &node = nodes[size_t(r)];
        if (node.typeCode == 0)
            continue;
        for (int s = 0; s < kInputSlots; ++s) {
            const QString &id = node.inputs[size_t(s)].identifier;
            // The key is a view into the record's string, so identifiers must not change while the
            // locator is in use.
            if (!id.isEmpty())
                first_.emplace(QStringView(id), r * kInputSlots + s); // keeps the first
        }
    }
}

bool InputLocator::find(QStringView identifier, int &record, int &slot) const
{
    const auto it = first_.find(identifier);
    if (it == first_.end())
        return false;
    // Undoes the packing of the constructor: with eight slots, 43 is record 5, slot 3.
    record = it->second / kInputSlots;
    slot = it->second % kInputSlots;
    return true;
}

EncodedWord EncodeInstruction(QStringView mnemonic, QStringView operand, const InputLocator &inputs)
{
    return encode(mnemonic, operand, inputs, false);
}

EncodedWord EncodeInstructionK1(QStringView mnemonic, QStringView operand, const InputLocator &inputs)
{
    return encode(mnemonic, operand, inputs, true);
}

EncodedWord EncodeInstruction(const QString &mnemonic, const QString &operand, const NodeArray &nodes)
{
    // Indexes the records anew on each call; for whole programs, build one locator and use the
    // other overload.
    return encode(mnemonic, operand, InputLocator(nodes), false);
}

EncodedWord EncodeInstructionK1(const QString &mnemonic, const QString &operand, const NodeArray &nodes)
{
    return encode(mnemonic, operand, InputLocator(nodes), true);
}

} // namespace tarmin
