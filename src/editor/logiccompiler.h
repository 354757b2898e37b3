#pragma once
// The trip-logic compiler: turns the design's logic that drives the outputs of one block into
// that block's program (lines, instruction words, a checksum after every nine words) and its
// lines of the logic listing.
#include "blocks/nodes.h"
#include "editor/editorrecords.h"
#include "editor/instructions.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <deque>
#include <span>
#include <vector>

namespace tarmin {

constexpr int kNoLevel = 65535;          // level of an identifier that is no logic block
constexpr int kLocalFunctionTable = 100; // local function numbers of one kind-1 block
constexpr int kWordsPerGroup = 9;        // instruction words between two checksums

// Why a compile was refused. Every fault is shown to the user as "Ошибка в файле".
enum class LogicFault {
    None,
    BadLevel,          // an input that is no logic block, or a level of 25 or more
    LevelFull,         // more than 500 identifiers on one level
    UnknownOperation,  // a computed block whose identifier begins with none of U, D, O, A
    NoInputs,          // the driving block of an output has no inputs
    LocalTableFull,    // more functions in one kind-1 block than its local table holds
    UnresolvedOperand, // an input no block carries, or an operand of no known form
    BadNumber,         // a number in an operand that does not parse
    OperandOutOfMap,   // an operand outside the block's operand map
    ImageFull,         // the code does not fit into the logic image
};

// The one message for every refused design.
QString logicErrorText();
// A short English description of a fault, for logs and the developer tool.
const char *logicFaultName(LogicFault fault);

// Indexes over the design's logic blocks, built once per compile.
class LogicDesign {
public:
    explicit LogicDesign(std::span<const sLogicBlock> blocks);

    int size() const { return int(blocks_.size()); }
    const sLogicBlock &block(int i) const { return blocks_[size_t(i)]; }
    // Index of the first / last block with this identifier; -1 when none.
    int firstOf(const QString &id) const;
    int lastOf(const QString &id) const;
    // `Number` of the first block with this identifier; kNoLevel when none.
    int blockNumberOf(const QString &id) const;
    // Design-wide function number: the ordinal of the identifier's first block among the
    // blocks whose identifiers are computed (level not 0); 0 when it has none.
    int funcIndexOf(const QString &id) const;
    // The block's input list, split.
    const QStringList &inputsOf(int i) const { return inputs_[size_t(i)]; }
    // For each input of block i, the index of the first block with that identifier, or -1.
    const std::vector<int> &inputRefsOf(int i) const { return inputRefs_[size_t(i)]; }
    // The same lookups by the index of an identifier's first block.
    int lastOfFirst(int first) const { return lastOfFirst_[size_t(first)]; }
    int funcIndexOfFirst(int first) const { return funcIndexOfFirst_[size_t(first)]; }

private:
    struct Entry {
        int first = -1;
        int last = -1;
        int funcIndex = 0;
    };
    std::span<const sLogicBlock> blocks_;
    QHash<QString, Entry> byId_;
    std::vector<QStringList> inputs_;
    std::vector<std::vector<int>> inputRefs_;
    std::vector<int> lastOfFirst_;
    std::vector<int> funcIndexOfFirst_;
};

// What one block's compile gives.
struct NodeProgram {
    QStringList lines;    // program lines, "MNE" or "MNE operand"
    QByteArray code;      // the words, little-endian, with a checksum after every nine; empty = no program
    QStringList listing;  // "NODE,r,name" and one line per word
    QStringList outputs;  // the identifiers of the block's outputs in use
};

class LogicCompiler {
public:
    // `levels` receives the level lists of each block's compile (the editor's lists); when
    // null the compiler uses lists of its own. The references must outlive the compiler.
    LogicCompiler(const NodeArray &nodes, std::span<const sLogicBlock> blocks, LevelLists *levels = nullptr);

    // Compiles the block in `record` (0..126). False with fault() set when the design is
    // refused; `out` is then incomplete and must not be used.
    bool compileNode(int record, NodeProgram &out);

    // Whether compileNode() fills NodeProgram::lines (on by default); the image build needs only
    // the code and the listing.
    void setKeepLines(bool keep) { keepLines_ = keep; }

    LogicFault fault() const { return fault_; }
    // The identifier or operand at fault.
    const QString &faultSubject() const { return faultSubject_; }

    const LogicDesign &design() const { return design_; }
    const LevelLists &levels() const { return *levels_; }

private:
    bool fail(LogicFault fault, const QString &subject);
    bool placeBlockLevels(const QString &id);
    bool functionNumber(int first, bool kind1, int &number);
    // The program is built of lines kept once per compile (indices into lines_), so that the
    // many blocks whose programs share a design's lines neither rebuild nor re-encode them.
    enum Mnemonic { kRed = 0, kAnd = 1, kOrl = 2, kSav = 3 };
    int newLine(QString text);
    int funcLine(int mnemonic, int n);
    // The line "<mnemonic> <operand of input>" of block input `input` (first block `ref`).
    bool operandLine(int mnemonic, const QString &input, int ref, bool kind1, int &line);
    // The timer stores of block b: which 0 is "_T", 1 is "_M".
    int storeLine(int b, int which);
    bool emitComputed(int first, bool kind1);
    bool encode(bool kind1, NodeProgram &out);
    static QString listingLine(const QString &line, uint16_t word);

    const NodeArray &nodes_;
    LogicDesign design_;
    InputLocator inputs_;
    std::unique_ptr<LevelLists> ownLevels_;
    LevelLists *levels_;
    // Placement state of the current compile: the compile stamp at which each block's
    // identifier was filed (by the index of its first block), and the levels' blocks.
    std::vector<unsigned> placedStamp_;
    std::array<std::vector<int>, kLevelCount> levelBlocks_;
    unsigned stamp_ = 0;
    bool keepLines_ = true;
    std::vector<int> localFunctions_;
    // The local number of a design-wide function number in the current compile (valid where
    // the stamp is the compile's).
    std::vector<int> localNumber_;
    std::vector<unsigned> localStamp_;
    struct Line {
        QString text;
        bool encoded[2] = {false, false}; // by kind: [1] for blocks of address kind 1
        EncodeStatus status[2] = {EncodeStatus::Ok, EncodeStatus::Ok};
        uint16_t word[2] = {0, 0};
        QString listing[2];
    };
    std::deque<Line> lines_;
    std::vector<int> program_; // the current block's lines
    std::array<std::vector<int>, 4> operandLines_; // by mnemonic, by first block of the operand
    std::array<std::vector<int>, 4> funcLines_;    // by mnemonic, by function number
    std::vector<std::array<int, 2>> storeLines_;   // by block
    std::array<std::array<int, kOutputSlots>, 2> outputLines_{}; // "SAV RT", "SAV RP" by slot
    int nopLine_ = -1;
    int st0Line_ = -1;
    int st1Line_ = -1;
    int notLine_ = -1;
    int endLine_ = -1;
    LogicFault fault_ = LogicFault::None;
    QString faultSubject_;
};

} // namespace tarmin
