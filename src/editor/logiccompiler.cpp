/*
 * Compiles the logic behind one node's outputs into instruction words, checksums and listing
 * lines. Identifiers and input lists are first resolved to block indices. A compile then walks
 * back from the outputs in use, files the blocks it meets by level, emits lines from level 1
 * upward, adds the output stores, pads and encodes. Line texts and their encodings are kept across
 * nodes, whereas placement and local function numbers hold for one compile and are told apart by a
 * stamp.
 */
#include "editor/logiccompiler.h"

#include "common/crc16.h"
#include "editor/commatext.h"
#include "editor/devicetypes.h"

#include <algorithm>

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
        // A first of -1 marks an identifier not met before. Blocks 2 and 5 with the same ID end up
        // with first 2 and last 5.
        Entry &e = byId_[blocks[size_t(i)].ID];
        if (e.first < 0)
            e.first = i;
        e.last = i;
    }
    int counted = 0;
    lastOfFirst_.assign(size_t(n), -1);
    funcIndexOfFirst_.assign(size_t(n), 0);
    // Duplicates are counted too, but only the first occurrence gives an identifier its number:
    // computed blocks O1, O1, A2 give O1 number 1 and A2 number 3. Identifiers of level 0 keep 0.
    for (int i = 0; i < n; ++i) {
        Entry &e = byId_[blocks[size_t(i)].ID];
        lastOfFirst_[size_t(e.first)] = e.last;
        if (blocks[size_t(e.first)].Number == 0)
            continue;
        ++counted;
        if (e.funcIndex == 0)
            e.funcIndex = funcIndexOfFirst_[size_t(e.first)] = counted;
    }
    // Resolved only once the index is complete, because a block may name an input that stands
    // later in the list.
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
    , storeLines_(blocks.size(), {-1, -1})
{
    for (std::vector<int> &cache : operandLines_)
        cache.assign(blocks.size(), -1);
    // The member starts out zeroed, but 0 is a valid line index, that of NOP, so "not made yet"
    // has to be set to -1 here.
    for (auto &bySlot : outputLines_)
        bySlot.fill(-1);
    nopLine_ = newLine(QStringLiteral("NOP"));
    st0Line_ = newLine(QStringLiteral("ST0"));
    st1Line_ = newLine(QStringLiteral("ST1"));
    notLine_ = newLine(QStringLiteral("NOT"));
    endLine_ = newLine(QStringLiteral("END"));
}

bool LogicCompiler::fail(LogicFault fault, const QString &subject)
{
    fault_ = fault;
    faultSubject_ = subject;
    return false;
}

// Files the blocks that output `id` depends on, but not the output's own block unless some input
// names it. An identifier without a block starts at -1, so its frame is dropped and nothing is
// filed.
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
        // Reading through f must be finished before the push below, which may reallocate the stack
        // and leave f dangling.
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
        // Stamped before its own inputs are walked, so a loop such as A1 fed by O2 and O2 fed by
        // A1 meets the stamp and ends.
        placedStamp_[size_t(ref)] = stamp_;
        stack.push_back({design_.lastOfFirst(ref), 0});
    }
    return true;
}

// Gives the number for a FUNC operand. Kind 1 nodes count from 1 in order of first use, others
// take the design-wide number: asked for functions 7, 3 and 7, a kind 1 compile gives 1, 2 and 1.
bool LogicCompiler::functionNumber(int first, bool kind1, int &number)
{
    const int f = design_.funcIndexOfFirst(first);
    if (!kind1) {
        number = f;
        return true;
    }
    // The local number is the position in the block's table, found by the design-wide number.
    if (size_t(f) >= localNumber_.size()) {
        // New entries get stamp 0, which no compile uses, so they count as not numbered.
        localNumber_.resize(size_t(f) + 1, 0);
        localStamp_.resize(size_t(f) + 1, 0u);
    }
    if (localStamp_[size_t(f)] == stamp_) {
        number = localNumber_[size_t(f)];
        return true;
    }
    if (int(localFunctions_.size()) >= kLocalFunctionTable)
        return fail(LogicFault::LocalTableFull, design_.block(first).ID);
    localFunctions_.push_back(f);
    number = int(localFunctions_.size());
    localStamp_[size_t(f)] = stamp_;
    localNumber_[size_t(f)] = number;
    return true;
}

namespace {

const QString &prefixOf(int mnemonic)
{
    // The order must match the Mnemonic enum, whose values index this array. The trailing space
    // belongs to the text, as encode() takes the operand from the fifth character on.
    static const QString prefixes[] = {QStringLiteral("RED "), QStringLiteral("AND "), QStringLiteral("ORL "),
                                       QStringLiteral("SAV ")};
    return prefixes[mnemonic];
}

} // namespace

int LogicCompiler::newLine(QString text)
{
    lines_.emplace_back();
    lines_.back().text = std::move(text);
    return int(lines_.size()) - 1;
}

// Local and design-wide numbers share this cache. FUNC3 may mean different functions in two nodes,
// but its text is the same and its encoding is kept by kind.
int LogicCompiler::funcLine(int mnemonic, int n)
{
    std::vector<int> &cache = funcLines_[size_t(mnemonic)];
    if (size_t(n) >= cache.size())
        cache.resize(size_t(n) + 1, -1);
    int &line = cache[size_t(n)];
    if (line < 0)
        line = newLine(prefixOf(mnemonic) + QStringLiteral("FUNC") + QString::number(n));
    return line;
}

bool LogicCompiler::operandLine(int mnemonic, const QString &input, int ref, bool kind1, int &line)
{
    // An unresolved input gets kNoLevel, so the range check below refuses it as well, and ref is a
    // valid index from there on.
    const int level = ref < 0 ? kNoLevel : design_.block(ref).Number;
    if (level >= kLevelCount)
        return fail(LogicFault::BadLevel, input);
    // Sources and timers are named by their identifier, which is that of the first block `ref`.
    if (level == 0 || input.startsWith(u'U') || input.startsWith(u'D')) {
        // A computed D block is read under the U name that storeLine() gives it: D5 becomes "RED
        // U5", while a D5 of level 0 stays "RED D5".
        int &cached = operandLines_[size_t(mnemonic)][size_t(ref)];
        if (cached < 0)
            cached = newLine(level != 0 && input.startsWith(u'D') ? prefixOf(mnemonic) + u'U' + input.mid(1)
                                                                 : prefixOf(mnemonic) + input);
        line = cached;
        return true;
    }
    int n = 0;
    if (!functionNumber(ref, kind1, n))
        return false;
    line = funcLine(mnemonic, n);
    return true;
}

int LogicCompiler::storeLine(int b, int which)
{
    std::array<int, 2> &cached = storeLines_[size_t(b)];
    if (cached[size_t(which)] < 0) {
        const QString &id = design_.block(b).ID;
        const QString timer = id.startsWith(u'D') ? u'U' + id.mid(1) : id;
        cached[size_t(which)] = newLine(QStringLiteral("SAV ") + timer + (which == 0 ? QStringLiteral("_T") : QStringLiteral("_M")));
    }
    return cached[size_t(which)];
}

bool LogicCompiler::emitComputed(int b, bool kind1)
{
    const QString &id = design_.block(b).ID;
    const QStringList &in = design_.inputsOf(b);
    const std::vector<int> &refs = design_.inputRefsOf(b);
    const QChar op = id.isEmpty() ? QChar() : id[0];
    int line = 0;
    if (op == u'U') {
        // The count is checked before both inputs are indexed. Any other count adds no lines and
        // is not a fault.
        if (in.size() != 2)
            return true;
        if (!operandLine(kRed, in[0], refs[0], kind1, line))
            return false;
        program_.push_back(line);
        program_.push_back(storeLine(b, 0));
        if (!operandLine(kRed, in[1], refs[1], kind1, line))
            return false;
        program_.push_back(line);
        program_.push_back(storeLine(b, 1));
        return true;
    }
    if (op == u'D') {
        if (in.size() != 1)
            return true;
        if (!operandLine(kRed, in[0], refs[0], kind1, line))
            return false;
        program_.push_back(line);
        program_.push_back(storeLine(b, 0));
        // With only one input to read, the _M store of a D block follows ST1 instead of a second
        // RED.
        program_.push_back(st1Line_);
        program_.push_back(storeLine(b, 1));
        return true;
    }
    if (op != u'O' && op != u'A')
        return fail(LogicFault::UnknownOperation, id);
    const bool isOr = op == u'O';
    // An inverted A block with level 0 inputs X and Y and function number 4 becomes ST1, AND X,
    // AND Y, NOT, SAV FUNC4.
    program_.push_back(isOr ? st0Line_ : st1Line_);
    const int mnemonic = isOr ? kOrl : kAnd;
    for (qsizetype k = 0; k < in.size(); ++k) {
        if (!operandLine(mnemonic, in[k], refs[size_t(k)], kind1, line))
            return false;
        program_.push_back(line);
    }
    if (design_.block(b).Inversion != 0)
        program_.push_back(notLine_);
    // Numbered after the operands, so an operand first met here gets a lower local number than the
    // result.
    int n = 0;
    if (!functionNumber(b, kind1, n))
        return false;
    program_.push_back(funcLine(kSav, n));
    return true;
}

bool LogicCompiler::encode(bool kind1, NodeProgram &out)
{
    const size_t count = program_.size();
    const size_t groups = count / kWordsPerGroup;
    // Two bytes per word and two per group: 18 words need 2 * (18 + 2) = 40 bytes. The size is
    // final here, which keeps the code pointer below valid.
    out.code.resize(qsizetype(2 * (count + groups)));
    if (keepLines_)
        out.lines.reserve(qsizetype(count));
    out.listing.reserve(out.listing.size() + qsizetype(count));
    uint8_t *code = reinterpret_cast<uint8_t *>(out.code.data());
    const size_t k = kind1 ? 1 : 0;
    size_t at = 0;
    for (size_t i = 0; i < count; ++i) {
        // A line's word and listing line depend only on its text and the kind, so each distinct
        // line is encoded once for the whole image.
        Line &line = lines_[size_t(program_[i])];
        const QStringView operand = line.text.size() > 4 ? QStringView(line.text).sliced(4) : QStringView();
        if (!line.encoded[k]) {
            const QStringView mnemonic = QStringView(line.text).first(std::min<qsizetype>(line.text.size(), 3));
            const EncodedWord w = kind1 ? EncodeInstructionK1(mnemonic, operand, inputs_)
                                        : EncodeInstruction(mnemonic, operand, inputs_);
            // Set for a failed encoding too, so that its status is reused. The listing text stays
            // empty then, and the switch below returns before it is read.
            line.encoded[k] = true;
            line.status[k] = w.status;
            line.word[k] = w.word;
            if (w.ok())
                line.listing[k] = listingLine(line.text, w.word);
        }
        switch (line.status[k]) {
        case EncodeStatus::Ok: break;
        case EncodeStatus::InputNotFound:
        case EncodeStatus::UnknownOperand: return fail(LogicFault::UnresolvedOperand, operand.toString());
        case EncodeStatus::BadNumber: return fail(LogicFault::BadNumber, operand.toString());
        case EncodeStatus::OutOfMap: return fail(LogicFault::OperandOutOfMap, operand.toString());
        }
        const uint16_t word = line.word[k];
        code[at] = uint8_t(word & 0xFF);
        code[at + 1] = uint8_t(word >> 8);
        at += 2;
        if (keepLines_)
            out.lines.append(line.text);
        out.listing.append(line.listing[k]);
        if ((i + 1) % kWordsPerGroup == 0) {
            // The checksum covers the 18 instruction bytes of its own group: the second group lies
            // at bytes 20 to 37 and its checksum at 38.
            const size_t groupStart = at - 2 * kWordsPerGroup;
            storeCrcImageOrder(code + at, Crc16(code + groupStart, 2 * kWordsPerGroup));
            at += 2;
        }
    }
    return true;
}

QString LogicCompiler::listingLine(const QString &line, uint16_t word)
{
    // "<line>,0x%04X,<decimal>"
    static const char16_t hex[] = u"0123456789ABCDEF";
    char16_t tail[14] = {u',', u'0', u'x', hex[word >> 12], hex[(word >> 8) & 0xF], hex[(word >> 4) & 0xF],
                         hex[word & 0xF], u','};
    char16_t decimal[5];
    int digits = 0;
    // Digits come out lowest first and are reversed below. The test after storing lets 0 keep one
    // digit. NOT with word 0x012C gives "NOT,0x012C,300".
    for (unsigned v = word;; v /= 10) {
        decimal[digits++] = char16_t(u'0' + v % 10);
        if (v < 10)
            break;
    }
    int n = 8;
    while (digits > 0)
        tail[n++] = decimal[--digits];
    QString text;
    text.reserve(line.size() + n);
    text.append(line).append(QStringView(tail, n));
    return text;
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
    program_.clear();
    // Without outputs in use, a type lacking the logic flag gets no code, and the level lists keep
    // the previous compile's content. With the flag, eight NOPs and the END below form one group,
    // 20 bytes with its checksum.
    if (usedSlots.isEmpty()) {
        if (typeLogicFlag(node.typeCode) == 0)
            return true;
        for (int i = 0; i < 8; ++i)
            program_.push_back(nopLine_);
    }

    // 2. Placement: fresh level lists for this block.
    ++stamp_;
    if (stamp_ == 0) {
        std::fill(placedStamp_.begin(), placedStamp_.end(), 0u);
        std::fill(localStamp_.begin(), localStamp_.end(), 0u);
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
            if (!emitComputed(b, kind1))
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
        int line = 0;
        if (!operandLine(kRed, in[0], design_.inputRefsOf(b)[0], kind1, line))
            return false;
        program_.push_back(line);
        const int p = o.identifier.contains(u"OUT_P") ? 1 : 0;
        int &store = outputLines_[size_t(p)][size_t(s)];
        if (store < 0)
            store = newLine((p ? QStringLiteral("SAV RP") : QStringLiteral("SAV RT")) + QString::number(s));
        program_.push_back(store);
    }

    // 6. Fill the last group and end.
    while ((program_.size() + 1) % kWordsPerGroup != 0)
        program_.push_back(nopLine_);
    program_.push_back(endLine_);

    // 7, 8.
    out.listing << QStringLiteral("NODE,") + QString::number(record) + u',' + node.name;
    return encode(kind1, out);
}

} // namespace tarmin
