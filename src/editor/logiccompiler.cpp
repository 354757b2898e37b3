#include "editor/logiccompiler.h"

#include "common/crc16.h"
#include "editor/commatext.h"
#include "editor/devicetypes.h"

namespace tarmin {

QString logicErrorText() { return QStringLiteral("Ошибка в файле"); }

const char *logicFaultName(LogicFault fault)
{
    switch (fault) {
    case LogicFault::None: return "no fault";
    case LogicFault::BadLevel: return "input that is no logic block, or a level of 25 or more";
    case LogicFault::LevelFull: return "more than 500 identifiers on one level";
    case LogicFault::UnknownOperation: return "logic block whose identifier begins with none of U, D, O, A";
    case LogicFault::NoInputs: return "output driven by a logic block without inputs";
    case LogicFault::LocalTableFull: return "more functions in one block than its local table holds";
    case LogicFault::UnresolvedOperand: return "operand that names no input of any block";
    case LogicFault::BadNumber: return "operand whose number does not parse";
    case LogicFault::OperandOutOfMap: return "operand outside the block's operand map";
    case LogicFault::ImageFull: return "code does not fit into the logic image";
    }
    return "fault";
}

// ---- LogicDesign ----------------------------------------------------------------------

LogicDesign::LogicDesign(std::span<const sLogicBlock> blocks)
    : blocks_(blocks)
{
    const int n = int(blocks.size());
    inputs_.reserve(size_t(n));
    byId_.reserve(n);
    for (int i = 0; i < n; ++i) {
        inputs_.push_back(splitCommaText(blocks[size_t(i)].InputList));
        Entry &e = byId_[blocks[size_t(i)].ID];
        if (e.first < 0)
            e.first = i;
        e.last = i;
    }
    int counted = 0;
    lastOfFirst_.assign(size_t(n), -1);
    funcIndexOfFirst_.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        Entry &e = byId_[blocks[size_t(i)].ID];
        lastOfFirst_[size_t(e.first)] = e.last;
        if (blocks[size_t(e.first)].Number == 0)
            continue;
        ++counted;
        if (e.funcIndex == 0)
            e.funcIndex = funcIndexOfFirst_[size_t(e.first)] = counted;
    }
    inputRefs_.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
        std::vector<int> &refs = inputRefs_[size_t(i)];
        refs.reserve(size_t(inputs_[size_t(i)].size()));
        for (const QString &x : inputs_[size_t(i)])
            refs.push_back(firstOf(x));
    }
}

int LogicDesign::firstOf(const QString &id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? -1 : it->first;
}

int LogicDesign::lastOf(const QString &id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? -1 : it->last;
}

int LogicDesign::blockNumberOf(const QString &id) const
{
    const int i = firstOf(id);
    return i < 0 ? kNoLevel : blocks_[size_t(i)].Number;
}

int LogicDesign::funcIndexOf(const QString &id) const
{
    const auto it = byId_.constFind(id);
    return it == byId_.constEnd() ? 0 : it->funcIndex;
}

// ---- LogicCompiler --------------------------------------------------------------------

LogicCompiler::LogicCompiler(const NodeArray &nodes, std::span<const sLogicBlock> blocks, LevelLists *levels)
    : nodes_(nodes)
    , design_(blocks)
    , inputs_(nodes)
    , ownLevels_(levels ? nullptr : std::make_unique<LevelLists>())
    , levels_(levels ? levels : ownLevels_.get())
    , placedStamp_(blocks.size(), 0)
{
}

bool LogicCompiler::fail(LogicFault fault, const QString &subject)
{
    fault_ = fault;
    faultSubject_ = subject;
    return false;
}

bool LogicCompiler::placeBlockLevels(const QString &id)
{
    struct Frame {
        int block;      // whose inputs are being filed; -1 none
        qsizetype next;
    };
    // Depth-first, each input's own inputs filed before the next input; iterative so that a
    // deep design cannot exhaust the stack. Placement reads the last block of an identifier.
    std::vector<Frame> stack;
    stack.push_back({design_.lastOf(id), 0});
    while (!stack.empty()) {
        Frame &f = stack.back();
        if (f.block < 0 || f.next >= qsizetype(design_.inputRefsOf(f.block).size())) {
            stack.pop_back();
            continue;
        }
        const qsizetype k = f.next++;
        const int ref = design_.inputRefsOf(f.block)[size_t(k)];
        if (ref < 0 || design_.block(ref).Number >= kLevelCount)
            return fail(LogicFault::BadLevel, design_.inputsOf(f.block)[k]);
        // An identifier's level is that of its first block, so it is on its level's list
        // exactly when it was filed during this compile.
        if (placedStamp_[size_t(ref)] == stamp_)
            continue;
        const int level = design_.block(ref).Number;
        int &count = levels_->levelCounts[size_t(level)];
        if (count >= kMaxLevelEntries)
            return fail(LogicFault::LevelFull, design_.block(ref).ID);
        levels_->ranges[size_t(level)].List[size_t(count)] = design_.block(ref).ID;
        ++count;
        levelBlocks_[size_t(level)].push_back(ref);
        placedStamp_[size_t(ref)] = stamp_;
        stack.push_back({design_.lastOfFirst(ref), 0});
    }
    return true;
}

bool LogicCompiler::functionNumber(int first, bool kind1, int &number)
{
    const int f = design_.funcIndexOfFirst(first);
    if (!kind1) {
        number = f;
        return true;
    }
    for (size_t p = 0; p < localFunctions_.size(); ++p) {
        if (localFunctions_[p] == f) {
            number = int(p) + 1;
            return true;
        }
    }
    if (int(localFunctions_.size()) >= kLocalFunctionTable)
        return fail(LogicFault::LocalTableFull, design_.block(first).ID);
    localFunctions_.push_back(f);
    number = int(localFunctions_.size());
    return true;
}

bool LogicCompiler::operandOf(const QString &input, int ref, bool kind1, QString &text)
{
    const int level = ref < 0 ? kNoLevel : design_.block(ref).Number;
    if (level == 0) {
        text = input;
        return true;
    }
    if (level >= kLevelCount)
        return fail(LogicFault::BadLevel, input);
    if (input.startsWith(u'U')) {
        text = input;
        return true;
    }
    if (input.startsWith(u'D')) {
        text = u'U' + input.mid(1);
        return true;
    }
    int n = 0;
    if (!functionNumber(ref, kind1, n))
        return false;
    text = QStringLiteral("FUNC") + QString::number(n);
    return true;
}

bool LogicCompiler::emitComputed(int b, bool kind1, QStringList &lines)
{
    const QString &id = design_.block(b).ID;
    const QStringList &in = design_.inputsOf(b);
    const std::vector<int> &refs = design_.inputRefsOf(b);
    const QChar op = id.isEmpty() ? QChar() : id[0];
    QString operand;
    if (op == u'U') {
        if (in.size() != 2)
            return true;
        if (!operandOf(in[0], refs[0], kind1, operand))
            return false;
        lines << QStringLiteral("RED ") + operand << QStringLiteral("SAV ") + id + QStringLiteral("_T");
        if (!operandOf(in[1], refs[1], kind1, operand))
            return false;
        lines << QStringLiteral("RED ") + operand << QStringLiteral("SAV ") + id + QStringLiteral("_M");
        return true;
    }
    if (op == u'D') {
        if (in.size() != 1)
            return true;
        const QString timer = u'U' + id.mid(1);
        if (!operandOf(in[0], refs[0], kind1, operand))
            return false;
        lines << QStringLiteral("RED ") + operand << QStringLiteral("SAV ") + timer + QStringLiteral("_T")
              << QStringLiteral("ST1") << QStringLiteral("SAV ") + timer + QStringLiteral("_M");
        return true;
    }
    if (op != u'O' && op != u'A')
        return fail(LogicFault::UnknownOperation, id);
    const bool isOr = op == u'O';
    lines << (isOr ? QStringLiteral("ST0") : QStringLiteral("ST1"));
    const QString mnemonic = isOr ? QStringLiteral("ORL ") : QStringLiteral("AND ");
    for (qsizetype k = 0; k < in.size(); ++k) {
        if (!operandOf(in[k], refs[size_t(k)], kind1, operand))
            return false;
        lines << mnemonic + operand;
    }
    if (design_.block(b).Inversion != 0)
        lines << QStringLiteral("NOT");
    int n = 0;
    if (!functionNumber(b, kind1, n))
        return false;
    lines << QStringLiteral("SAV FUNC") + QString::number(n);
    return true;
}

bool LogicCompiler::encode(const QStringList &lines, bool kind1, NodeProgram &out)
{
    const qsizetype groups = lines.size() / kWordsPerGroup;
    out.code.resize(2 * (lines.size() + groups));
    uint8_t *code = reinterpret_cast<uint8_t *>(out.code.data());
    size_t at = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString &line = lines[i];
        const QString mnemonic = line.left(3);
        const QString operand = line.mid(4);
        const EncodedWord w = kind1 ? EncodeInstructionK1(mnemonic, operand, inputs_)
                                    : EncodeInstruction(mnemonic, operand, inputs_);
        switch (w.status) {
        case EncodeStatus::Ok: break;
        case EncodeStatus::InputNotFound:
        case EncodeStatus::UnknownOperand: return fail(LogicFault::UnresolvedOperand, operand);
        case EncodeStatus::BadNumber: return fail(LogicFault::BadNumber, operand);
        case EncodeStatus::OutOfMap: return fail(LogicFault::OperandOutOfMap, operand);
        }
        code[at] = uint8_t(w.word & 0xFF);
        code[at + 1] = uint8_t(w.word >> 8);
        at += 2;
        static const char16_t hex[] = u"0123456789ABCDEF";
        const char16_t digits[4] = {hex[w.word >> 12], hex[(w.word >> 8) & 0xF], hex[(w.word >> 4) & 0xF], hex[w.word & 0xF]};
        QString text;
        text.reserve(line.size() + 12);
        text.append(line).append(QLatin1String(",0x")).append(QStringView(digits, 4)).append(u',').append(QString::number(w.word));
        out.listing << text;
        if ((i + 1) % kWordsPerGroup == 0) {
            const size_t groupStart = at - 2 * kWordsPerGroup;
            storeCrcImageOrder(code + at, Crc16(code + groupStart, 2 * kWordsPerGroup));
            at += 2;
        }
    }
    return true;
}

bool LogicCompiler::compileNode(int record, NodeProgram &out)
{
    out = NodeProgram();
    fault_ = LogicFault::None;
    faultSubject_.clear();
    if (record < 0 || record >= kNodeCount)
        return true;
    const sNode &node = nodes_[size_t(record)];
    const bool kind1 = typeAddressKind(node.typeCode) == 1;

    // 1. The outputs in use.
    QList<int> usedSlots;
    for (int s = 0; s < kOutputSlots; ++s)
        if (node.outputs[size_t(s)].recordKind != 0)
            usedSlots << s;
    QStringList lines;
    if (usedSlots.isEmpty()) {
        if (typeLogicFlag(node.typeCode) == 0)
            return true;
        for (int i = 0; i < 8; ++i)
            lines << QStringLiteral("NOP");
    }

    // 2. Placement: fresh level lists for this block.
    ++stamp_;
    if (stamp_ == 0) {
        std::fill(placedStamp_.begin(), placedStamp_.end(), 0u);
        stamp_ = 1;
    }
    for (int l = 0; l < kLevelCount; ++l) {
        int &count = levels_->levelCounts[size_t(l)];
        for (int k = 0; k < count; ++k)
            levels_->ranges[size_t(l)].List[size_t(k)].clear();
        count = 0;
        levelBlocks_[size_t(l)].clear();
    }
    localFunctions_.clear();
    for (int s : usedSlots)
        if (!placeBlockLevels(node.outputs[size_t(s)].identifier))
            return false;

    // 3. The computed blocks, level by level; level 0 holds the sources.
    for (int l = 1; l < kLevelCount; ++l) {
        if (levelBlocks_[size_t(l)].empty())
            break;
        for (int b : levelBlocks_[size_t(l)])
            if (!emitComputed(b, kind1, lines))
                return false;
    }

    // 4, 5. The outputs.
    for (int s : usedSlots) {
        const sOutSignal &o = node.outputs[size_t(s)];
        out.outputs << o.identifier;
        const int b = design_.firstOf(o.identifier);
        if (b < 0)
            continue;
        const QStringList &in = design_.inputsOf(b);
        if (in.isEmpty())
            return fail(LogicFault::NoInputs, o.identifier);
        QString operand;
        if (!operandOf(in[0], design_.inputRefsOf(b)[0], kind1, operand))
            return false;
        const bool p = o.identifier.contains(u"OUT_P");
        lines << QStringLiteral("RED ") + operand
              << (p ? QStringLiteral("SAV RP") : QStringLiteral("SAV RT")) + QString::number(s);
    }

    // 6. Fill the last group and end.
    while ((lines.size() + 1) % kWordsPerGroup != 0)
        lines << QStringLiteral("NOP");
    lines << QStringLiteral("END");

    // 7, 8.
    out.listing << QStringLiteral("NODE,") + QString::number(record) + u',' + node.name;
    out.lines = lines;
    return encode(lines, kind1, out);
}

} // namespace tarmin
