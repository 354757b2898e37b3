#pragma once
// The truth table of the compiled trip logic: simulates the programs of the logic listing for
// every combination of one ВОД input with any set of discrete inputs and writes which outputs
// each combination sets, then one table per ВОД input. The work grows as 2^n in the discrete
// inputs, so it runs in steps that a window can interleave with its events, and a model past
// the limits below is refused with a message instead.
//
//   TruthTable t(listing, nodes);
//   if (!t.refusal().isEmpty()) { show it; return; }
//   while (!t.advance(1000)) { show t.progress(); process events }
//   memo = t.lines();
#include "blocks/nodes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace tarmin {

constexpr int kTruthTableMaxDiscreteInputs = 16;
constexpr int64_t kTruthTableMaxCombinations = int64_t(1) << 20; // ВОД inputs x discrete sets
constexpr int kTruthTableCells = 32;

class TruthTable {
public:
    // Reads the listing and the block records; nothing else is kept of them but the decoded
    // programs of the blocks of address kind 2 and the order numbers of their outputs.
    TruthTable(const QStringList &listing, const NodeArray &nodes);

    // Empty when the table can be built; otherwise the message to show.
    const QString &refusal() const { return refusal_; }
    int vodCount() const { return vodCount_; }
    int discreteCount() const { return dinCount_; }

    // Runs up to `budget` units of work (one simulation each, or one ВОД input's reduction).
    // True once everything is done (at once when refused).
    bool advance(int budget);
    bool done() const { return phase_ == Phase::Done; }
    // Units done and in all, for a progress bar.
    int64_t progress() const { return progress_; }
    int64_t total() const { return total_; }

    // The memo's lines once done: the combinations that set outputs, less those that another
    // one with fewer inputs already explains, then the table.
    const QStringList &lines() const { return lines_; }

    // The outputs that one combination sets: ВОД input `vod` (0-based) and the discrete inputs
    // whose bits are set in `mask` (bit i = order number i + 1); "7(P); 3(T)" or empty.
    QString simulate(int vod, uint32_t mask) const;

private:
    enum class Phase { Simulate, Reduce, Done };
    struct Op {
        uint8_t opcode;
        uint16_t operand;
    };
    struct Segment {
        int record;
        std::vector<Op> ops;
    };

    void decode(const QStringList &listing, const NodeArray &nodes);
    void findLastLine();
    // Appends the result entries (2 bytes each: output order number, 1 for T) to `out`.
    void run(const uint8_t *active, QByteArray &out) const;
    void prepareActive(int vod, uint32_t set, uint8_t *active) const;
    int intern(const QByteArray &key);
    QString resultText(int id) const;
    static QString keyText(const QByteArray &key);
    void reduce(int vod);
    void finish();
    QString inputsText(uint32_t set) const;

    QString refusal_;
    std::vector<Segment> segments_;
    std::vector<std::array<uint8_t, kOutputSlots>> outputOrders_; // by record
    std::vector<int> vodOperand_; // by ВОД number 0..count-1; -1 none
    std::vector<int> dinOperand_; // by discrete number 0..count-1; -1 none
    int vodCount_ = 0;
    int dinCount_ = 0;

    Phase phase_ = Phase::Simulate;
    int64_t progress_ = 0;
    int64_t total_ = 0;
    uint32_t sets_ = 1;          // 2^n discrete sets
    int64_t next_ = 0;           // next simulation: set index in memo order x vodCount + vod
    int nextReduce_ = 0;
    int lastVod_ = -1;        // the memo's last line: ВОД input and discrete set
    uint32_t lastSet_ = 0;
    std::vector<int32_t> ids_;   // by set x vodCount + vod: result id, -1 none
    std::vector<uint8_t> redundant_;
    QHash<QByteArray, int> idOf_;
    std::vector<QByteArray> keys_;
    QStringList lines_;
};

} // namespace tarmin
