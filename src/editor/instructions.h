#pragma once
// Instruction words of the device's one-bit accumulator machine, and the two encoders that turn
// a program line (mnemonic and operand text) into a word.
//
// Word: bits 0-8 operand bits 0-8, bits 9-11 opcode, bit 12 operand bit 9, bit 15 set on the
// read of an input that belongs to a block of address kind 1.
#include "blocks/nodes.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <unordered_map>

namespace tarmin {

enum class Opcode : uint8_t { AND = 0, ORL = 1, NOT = 2, ST0 = 3, ST1 = 4, SAV = 5, RED = 6, END = 7 };

constexpr uint16_t kWordNop = 0x0000;
constexpr uint16_t kWordNot = 0x0400;
constexpr uint16_t kWordSt0 = 0x0600;
constexpr uint16_t kWordSt1 = 0x0800;
constexpr uint16_t kWordEnd = 0x0E00;
constexpr uint16_t kKind1InputBit = 0x8000;
constexpr uint8_t kTypeWithoutKind1Mark = 76; // kind 1, but its inputs carry no bit 15 in kind-1 programs

// Where the cells of one operand map begin. Input operands (2 x record + slot) and function
// results (222 + n) are common to both maps.
struct OperandMap {
    int timerStoreM;  // + timer
    int timerStoreT;  // + timer
    int timerOutput;  // + timer
    int outputP;      // + 2 x slot
    int outputT;      // + 2 x slot
    int maxFunction;  // highest function number that stays clear of the timers
};
constexpr int kFirstFunctionOperand = 222; // function n is 222 + n; inputs stay below
constexpr int kMaxTimer = 9;
constexpr int kMaxOutputSlot = 19;
constexpr OperandMap kOperandMap{953, 963, 973, 984, 985, 730};       // blocks of kind 2 and others
constexpr OperandMap kOperandMapK1{321, 331, 341, 352, 353, 98};      // blocks of kind 1

enum class EncodeStatus {
    Ok,
    InputNotFound,  // a "FOS"/"DIN" operand that no block's input carries
    UnknownOperand, // an operand text of none of the known forms
    BadNumber,      // the number in a "FUNC", "RT", "RP" or timer operand does not parse
    OutOfMap,       // a number or an input outside the operand map
};

struct EncodedWord {
    uint16_t word = 0;
    EncodeStatus status = EncodeStatus::Ok;
    bool ok() const { return status == EncodeStatus::Ok; }
};

// Finds input signals by design identifier: the first input, in record order (records 0..125
// with a type code) and slot order, whose identifier equals the text. Built once per compile.
class InputLocator {
public:
    explicit InputLocator(const NodeArray &nodes);
    // False when no input carries the identifier.
    bool find(QStringView identifier, int &record, int &slot) const;
    const NodeArray &nodes() const { return nodes_; }

private:
    const NodeArray &nodes_;
    struct ViewHash {
        std::size_t operator()(QStringView v) const noexcept;
    };
    // Keys view the identifiers in the records, which outlive the locator.
    std::unordered_map<QStringView, int, ViewHash> first_; // record * 8 + slot
};

// Programs of blocks of address kind 2 (and of every kind other than 1).
EncodedWord EncodeInstruction(QStringView mnemonic, QStringView operand, const InputLocator &inputs);
// Programs of blocks of address kind 1.
EncodedWord EncodeInstructionK1(QStringView mnemonic, QStringView operand, const InputLocator &inputs);

// Convenience forms that look the inputs up in `nodes` directly.
EncodedWord EncodeInstruction(const QString &mnemonic, const QString &operand, const NodeArray &nodes);
EncodedWord EncodeInstructionK1(const QString &mnemonic, const QString &operand, const NodeArray &nodes);

} // namespace tarmin
