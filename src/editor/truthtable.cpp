/*
 * Finds which outputs the decoded programs set for each pairing of one ВОД input with a set of
 * discrete inputs, and renders that as text lines. The constructor numbers the inputs, decodes the
 * programs and sizes the tables, or stops at Done with a refusal. After that advance drives the
 * work: it simulates the combinations into ids_, marks those that another one explains in
 * redundant_, and has finish write lines_. Both tables share the index set * vodCount_ + v; a
 * result is an integer from intern, and -1 means no output. The phases must keep this order, as
 * each reads what the one before stored.
 */
#include "editor/truthtable.h"

#include "common/strtoint.h"
#include "editor/commatext.h"
#include "editor/devicetypes.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tarmin {
namespace {

// Operand cells of the simulated machine. The timer cells follow the instruction encoder's
// bases, so that the programs it encodes read back their own timers.
constexpr int kLastInput = 220;
constexpr int kFirstFunction = 221;
constexpr int kTimerM = 953;
constexpr int kTimerT = 963;
constexpr int kTimerOut = 973;
constexpr int kTimerCount = 10;
constexpr int kFirstOutput = 984;
constexpr int kCellCount = 1024;
constexpr int kOrderMap = 256; // every order number a record can hold

} // namespace

TruthTable::TruthTable(const QStringList &listing, const NodeArray &nodes)
{
    // These map an order number to its operand cell, 2 * record + slot: slot 1 of record 3 becomes
    // cell 7. An order number used twice keeps the later slot but counts twice, and -1 marks a
    // number no input has.
    std::array<int, kOrderMap> vodMap, dinMap;
    vodMap.fill(-1);
    dinMap.fill(-1);
    outputOrders_.resize(size_t(kNodeCount));
    for (int r = 0; r < kNodeCount; ++r) {
        const sNode &n = nodes[size_t(r)];
        for (int s = 0; s < kOutputSlots; ++s)
            outputOrders_[size_t(r)][size_t(s)] = n.outputs[size_t(s)].orderNumber;
        if (!n.occupied)
            continue;
        for (int s = 0; s < kInputSlots; ++s) {
            const sSignal &in = n.inputs[size_t(s)];
            if (in.recordKind == 2) {
                vodMap[in.orderNumber] = 2 * r + s;
                ++vodCount_;
            } else if (in.recordKind == 3) {
                dinMap[in.orderNumber] = 2 * r + s;
                ++dinCount_;
            }
        }
    }
    // Input v (0-based) is the one with order number v + 1.
    for (int v = 0; v < vodCount_; ++v)
        vodOperand_.push_back(v + 1 < kOrderMap ? vodMap[size_t(v + 1)] : -1);
    // The numbers are taken as running from 1 to the count without a gap. A missing one gets -1,
    // and prepareActive then activates nothing for it.
    for (int d = 0; d < dinCount_; ++d)
        dinOperand_.push_back(d + 1 < kOrderMap ? dinMap[size_t(d + 1)] : -1);

    // The count is tested before the shift, which would be undefined for a large enough exponent.
    // With 16 discrete inputs, 16 ВОД inputs give exactly 2^20 combinations and still pass; 17 are
    // refused.
    const int64_t combinations = dinCount_ > kTruthTableMaxDiscreteInputs
                                     ? INT64_MAX
                                     : (int64_t(1) << dinCount_) * int64_t(vodCount_);
    if (dinCount_ > kTruthTableMaxDiscreteInputs || combinations > kTruthTableMaxCombinations) {
        refusal_ = QStringLiteral("Таблица истинности не строится: в конфигурации %1 дискретных входов и %2 входов ВОД. "
                                  "Допускается не более %3 дискретных входов и не более %4 сочетаний "
                                  "(входов ВОД, умноженных на 2 в степени числа дискретных входов).")
                       .arg(dinCount_)
                       .arg(vodCount_)
                       .arg(kTruthTableMaxDiscreteInputs)
                       .arg(kTruthTableMaxCombinations);
        phase_ = Phase::Done;
        return;
    }
    decode(listing, nodes);
    sets_ = uint32_t(1) << dinCount_;
    ids_.assign(size_t(sets_) * size_t(vodCount_), -1);
    redundant_.assign(ids_.size(), 0);
    total_ = int64_t(ids_.size()) + vodCount_;
    if (vodCount_ == 0)
        finish();
}

void TruthTable::decode(const QStringList &listing, const NodeArray &nodes)
{
    Segment *current = nullptr;
    for (const QString &line : listing) {
        if (line.contains(QLatin1String("NODE"))) {
            const QStringList fields = splitCommaText(line);
            const std::optional<int32_t> record = fields.size() > 1 ? strToInt(fields[1]) : std::nullopt;
            // Dropping the pointer at each heading keeps the lines of a block that is not
            // simulated out of the previous one. It is also taken anew after push_back, which may
            // move the segments.
            current = nullptr;
            // Programs of changeable-address blocks use another operand map: not simulated.
            if (record && *record >= 0 && *record < kNodeCount &&
                typeAddressKind(nodes[size_t(*record)].typeCode) == 2) {
                segments_.push_back({*record, {}});
                current = &segments_.back();
            }
            continue;
        }
        if (!current)
            continue;
        const QStringList fields = splitCommaText(line);
        const std::optional<int32_t> word = fields.size() > 2 ? strToInt(fields[2]) : std::nullopt;
        if (!word)
            continue;
        // Bits 9 to 11 are the opcode; the operand is the low 9 bits plus 512 when bit 12 is set.
        // Word 0x1A05 gives opcode 5 and operand 517.
        const uint32_t w = uint32_t(*word);
        const uint8_t opcode = uint8_t((w >> 9) & 7);
        const uint16_t operand = uint16_t((w & 0x1FF) + ((w & 0x1000) ? 512 : 0));
        current->ops.push_back({opcode, operand});
        if (opcode == 7)
            current = nullptr;
    }
}

void TruthTable::prepareActive(int vod, uint32_t set, uint8_t *active) const
{
    std::memset(active, 0, 256);
    if (vod >= 0 && vod < vodCount_ && vodOperand_[size_t(vod)] >= 0)
        active[vodOperand_[size_t(vod)] & 0xFF] = 1;
    for (int d = 0; d < dinCount_; ++d)
        if ((set >> d) & 1u)
            if (dinOperand_[size_t(d)] >= 0)
                active[dinOperand_[size_t(d)] & 0xFF] = 1;
}

void TruthTable::run(const uint8_t *active, QByteArray &out) const
{
    // Every cell is 0 at the start of each block; only the cells a block stored are cleared
    // again after it.
    std::array<uint8_t, kCellCount> cells{};
    uint16_t stored[256];
    int storedCount = 0;
    for (const Segment &seg : segments_) {
        for (int i = 0; i < storedCount; ++i)
            cells[stored[i]] = 0;
        storedCount = 0;
        bool overflow = false;
        uint8_t acc = 0;
        // Reads an operand. Timer i has no stored result: reading 973 + i gives cell 953 + i AND
        // cell 963 + i, and those two read directly give 0. For an output operand `into` is left
        // alone, so callers pass in the accumulator's own value.
        auto value = [&](int x, uint8_t &into) {
            if (x <= kLastInput)
                into = active[x & 0xFF];
            else if (x < kTimerM)
                into = cells[size_t(x)];
            else if (x < kTimerOut)
                into = 0;
            else if (x < kTimerOut + kTimerCount)
                into = cells[size_t(x - kTimerOut + kTimerM)] & cells[size_t(x - kTimerOut + kTimerT)];
            else if (x < kFirstOutput)
                into = 0;
            // an output has no value: the accumulator stays
        };
        for (const Op &op : seg.ops) {
            const int x = op.operand;
            switch (op.opcode) {
            case 0: {
                // Starting from acc makes AND with an output operand leave the accumulator
                // unchanged; case 1 does the same for OR.
                uint8_t v = acc;
                value(x, v);
                acc &= v;
                break;
            }
            case 1: {
                uint8_t v = acc;
                value(x, v);
                acc |= v;
                break;
            }
            case 2: acc ^= 1; break;
            case 3: acc = 0; break;
            case 4: acc = 1; break;
            case 5:
                if (x >= kFirstFunction && x < kTimerOut) {
                    cells[size_t(x)] = acc;
                    if (storedCount < 256)
                        stored[storedCount++] = uint16_t(x);
                    else
                        overflow = true;
                } else if (x >= kFirstOutput && acc) {
                    // Outputs take two operands each, even for P and odd for T: 987 is slot 1 with
                    // T. Nothing is appended while the accumulator is 0.
                    const int slot = (x - kFirstOutput) / 2;
                    out.append(char(outputOrders_[size_t(seg.record)][size_t(slot)]));
                    out.append(char(x & 1));
                }
                break;
            case 6: value(x, acc); break;
            default: break; // the block's END
            }
        }
        // The list holds 256 stores; past that it no longer names every changed cell, so the whole
        // array is cleared for the next block.
        if (overflow) {
            cells.fill(0);
            storedCount = 0;
        }
    }
}

QString TruthTable::simulate(int vod, uint32_t mask) const
{
    uint8_t active[256];
    prepareActive(vod, mask, active);
    QByteArray key;
    run(active, key);
    return keyText(key);
}

int TruthTable::intern(const QByteArray &key)
{
    const auto it = idOf_.constFind(key);
    if (it != idOf_.constEnd())
        return *it;
    const int id = int(keys_.size());
    keys_.push_back(key);
    idOf_.insert(key, id);
    return id;
}

QString TruthTable::resultText(int id) const { return keyText(keys_[size_t(id)]); }

// "7(P); 3(T)" from the pairs of output order number and T flag.
QString TruthTable::keyText(const QByteArray &key)
{
    QString text;
    for (qsizetype i = 0; i + 1 < key.size(); i += 2) {
        if (!text.isEmpty())
            text += QLatin1String("; ");
        text += QString::number(uint8_t(key[i])) + (key[i + 1] ? QLatin1String("(T)") : QLatin1String("(P)"));
    }
    return text;
}

QString TruthTable::inputsText(uint32_t set) const
{
    QStringList numbers;
    for (int d = 0; d < dinCount_; ++d)
        if ((set >> d) & 1u)
            numbers << QString::number(d + 1);
    return numbers.join(QLatin1String("; "));
}

bool TruthTable::advance(int budget)
{
    if (phase_ == Phase::Done)
        return true;
    uint8_t active[256];
    QByteArray key;
    const int64_t all = int64_t(ids_.size());
    while (budget > 0 && phase_ == Phase::Simulate) {
        if (next_ >= all) {
            // Must come before the first reduce, which exempts the line found here. Budget left
            // over goes on into the reduction.
            findLastLine();
            phase_ = Phase::Reduce;
            break;
        }
        const int64_t k = next_ / vodCount_;
        const int v = int(next_ % vodCount_);
        // Sets come in the order 1, 2, .. 2^n - 1, 0: with two discrete inputs k = 0..3 gives 1,
        // 2, 3, 0. findLastLine and finish use the same order.
        const uint32_t set = uint32_t(k + 1) & (sets_ - 1);
        prepareActive(v, set, active);
        key.resize(0);
        run(active, key);
        if (!key.isEmpty())
            ids_[size_t(set) * size_t(vodCount_) + size_t(v)] = intern(key);
        ++next_;
        ++progress_;
        --budget;
    }
    while (budget > 0 && phase_ == Phase::Reduce) {
        if (nextReduce_ >= vodCount_) {
            finish();
            break;
        }
        reduce(nextReduce_++);
        ++progress_;
        --budget;
    }
    // When the last unit of budget went into the last reduction, finishing here saves the caller
    // another call.
    if (phase_ == Phase::Reduce && nextReduce_ >= vodCount_)
        finish();
    return phase_ == Phase::Done;
}

// A combination is left out when another one of the same ВОД input sets the same outputs with
// fewer discrete inputs, all among its own. The memo's last line never counts as that other
// one.
void TruthTable::reduce(int v)
{
    const size_t stride = size_t(vodCount_);
    auto idAt = [&](uint32_t set) { return ids_[size_t(set) * stride + size_t(v)]; };
    // lastSet_ belongs to one ВОД input, so the exemption applies just there. If sets 0 to 3 all
    // give one result and set 0 is the last line, set 3 is dropped because of 1 or 2, but 1 and 2
    // stay.
    const bool lastIsThis = lastVod_ == v;
    auto counts = [&](uint32_t set, int id) { return idAt(set) == id && !(lastIsThis && set == lastSet_); };

    std::vector<int> distinct;
    int64_t enumerateCost = 0;
    for (uint32_t s = 0; s < sets_; ++s) {
        const int id = idAt(s);
        if (id < 0)
            continue;
        distinct.push_back(id);
        enumerateCost += int64_t(1) << std::popcount(s);
    }
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    const int n = dinCount_;
    const int64_t closureCost = int64_t(distinct.size()) * std::max(1, n) * int64_t(sets_);

    // The cheaper method is chosen by a count of steps. If all 16 sets of 4 inputs share one
    // result, trying every subset costs 81 and the closure 1 * 4 * 16 = 64, so the closure is
    // used.
    if (enumerateCost <= closureCost) {
        for (uint32_t s = 0; s < sets_; ++s) {
            const int id = idAt(s);
            if (id < 0)
                continue;
            // Every proper subset of s, the empty one included.
            for (uint32_t sub = (s - 1) & s;; sub = (sub - 1) & s) {
                // Subsets come in falling order: for s = 5 they are 4, 1, 0. For s = 0 the first
                // sub equals s, hence the test that they differ. The loop must stop at 0, since
                // the next step would wrap round to s.
                if (sub != s && counts(sub, id)) {
                    redundant_[size_t(s) * stride + size_t(v)] = 1;
                    break;
                }
                if (sub == 0)
                    break;
            }
        }
        return;
    }
    // Otherwise per result: the sets that hold a counting subset with it (closure over subsets).
    std::vector<uint8_t> below(sets_);
    for (int id : distinct) {
        for (uint32_t s = 0; s < sets_; ++s)
            below[s] = counts(s, id) ? 1 : 0;
        // After pass b each entry also covers the subsets that lack some of bits 0 to b, so at the
        // end below[s] tells whether s or any subset of it counts.
        for (int b = 0; b < n; ++b)
            for (uint32_t s = 0; s < sets_; ++s)
                if ((s >> b) & 1u)
                    below[s] |= below[s ^ (1u << b)];
        for (uint32_t s = 0; s < sets_; ++s) {
            if (idAt(s) != id)
                continue;
            // below[s] includes s itself, so the test goes through s less one bit; every proper
            // subset lies within one of those.
            for (int b = 0; b < n; ++b)
                if (((s >> b) & 1u) && below[s ^ (1u << b)]) {
                    redundant_[size_t(s) * stride + size_t(v)] = 1;
                    break;
                }
        }
    }
}

// The memo's last line: the last combination, in mask order (masks 1..2^n, the last one
// standing for no discrete input) and then ВОД order, that sets an output.
void TruthTable::findLastLine()
{
    // Stays -1 when nothing sets an output, which matches no ВОД input in reduce.
    lastVod_ = -1;
    for (int64_t i = int64_t(ids_.size()) - 1; i >= 0; --i) {
        const uint32_t set = uint32_t(i / vodCount_ + 1) & (sets_ - 1);
        const int v = int(i % vodCount_);
        if (ids_[size_t(set) * size_t(vodCount_) + size_t(v)] >= 0) {
            lastVod_ = v;
            lastSet_ = set;
            return;
        }
    }
}

void TruthTable::finish()
{
    const size_t stride = size_t(vodCount_);
    lines_.clear();
    for (uint32_t k = 0; k < sets_ && vodCount_ > 0; ++k) {
        const uint32_t set = (k + 1) & (sets_ - 1);
        for (int v = 0; v < vodCount_; ++v) {
            const size_t i = size_t(set) * stride + size_t(v);
            if (ids_[i] < 0 || redundant_[i])
                continue;
            lines_ << inputsText(set) + QLatin1String(", ") + QString::number(v + 1) + QLatin1String(", ") +
                          resultText(ids_[i]);
        }
    }

    // One row per ВОД input: the outputs of each single discrete input; a ВОД input whose row
    // equals the one before shares that row.
    struct Row {
        QString caption;
        std::array<QString, kTruthTableCells> cells;
    };
    std::vector<Row> rows;
    for (int v = 0; v < vodCount_; ++v) {
        Row row;
        for (int d = 0; d < dinCount_ && d < kTruthTableCells; ++d) {
            // Set 1 << d holds input d alone. redundant_ is not looked at, so a result left out of
            // the lines above still fills its cell.
            const int id = ids_[size_t(1u << d) * stride + size_t(v)];
            if (id < 0)
                continue;
            row.cells[size_t(d)] = u' ' + resultText(id);
            row.caption = u' ' + QString::number(v + 1);
        }
        // Only neighbours are compared: equal rows 1 and 3 with a different row 2 between them
        // stay apart.
        if (!rows.empty() && rows.back().cells == row.cells)
            rows.back().caption += QLatin1String("; ") + row.caption;
        else
            rows.push_back(std::move(row));
    }
    for (const Row &row : rows) {
        lines_ << row.caption;
        for (int d = 0; d < kTruthTableCells; ++d)
            lines_ << u'\t' + QString::number(d) + QLatin1String(": ") + row.cells[size_t(d)];
    }
    progress_ = total_;
    phase_ = Phase::Done;
}

} // namespace tarmin
