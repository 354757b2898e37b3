/*
 * Generates a synthetic design of 1000 logic blocks in two forms, as filled structures and as
 * UTF-8 XML text. In both, 200 input signals feed eight parallel chains of 23 levels, where each
 * level reads the one below, and output blocks on level 24 read the tops of the chains. chainLevel
 * gives both generators the same chains. They differ in their outputs, 600 in the structures and
 * 125 in the XML, so each adds its own number of unread spare blocks to reach the total.
 */
#include "designgen/largestdesign.h"

#include <QString>
#include <QStringList>

namespace tarmin::designgen {
namespace {

constexpr int kBlocks = 125;
constexpr int kSourceBlocks = 100; // inputs of kind-1 blocks read in logic must stay below operand 222
constexpr int kSources = 2 * kSourceBlocks;
constexpr int kColumns = 8;
constexpr int kTopLevel = 23; // computed levels 1..23; the output blocks sit on level 24

// Odd levels start with O and even ones with A: column 2 is OC2L3 on level 3 and AC2L4 on level 4.
// The exceptions are U0 to U4 on level 5 and D5 to D7 on level 9.
QString columnBlock(int c, int level)
{
    if (level == 5 && c < 5)
        return QStringLiteral("U%1").arg(c);
    if (level == 9 && c >= 5)
        return QStringLiteral("D%1").arg(c);
    return QStringLiteral("%1C%2L%3").arg(QChar(level % 2 ? u'O' : u'A')).arg(c).arg(level);
}

// Two signals to a block: source(7) is FOS_3_1.
QString source(int i) { return QStringLiteral("FOS_%1_%2").arg(i / 2).arg(i % 2); }

// Wraps round the columns, so callers can pass r + 1 or r + 2 unchecked: topOfChain(9) is OC1L23.
QString topOfChain(int c) { return columnBlock(c % kColumns, kTopLevel); }

// An output's identifier: its kind chosen by `kind`, then its number.
QString outputId(int kind, int n)
{
    return QStringLiteral("%1%2").arg(kind % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P")).arg(n);
}

// The chains' logic blocks of one level: id, inputs and inversion, shared by both generators.
struct ChainBlock {
    QString id;
    QString inputs;
    int inversion = 0;
};

std::vector<ChainBlock> chainLevel(int level)
{
    std::vector<ChainBlock> out;
    for (int c = 0; c < kColumns; ++c) {
        const QString id = columnBlock(c, level);
        const QString src = source((level * kColumns + c) % kSources);
        // Level 1 has no chain block below it and reads two sources: column 0 gets
        // FOS_4_0,FOS_5_1. A D block reads only the block below; it is recognised by its first
        // letter, so renaming in columnBlock changes the inputs too. The others add a source after
        // a space: column 1 on level 2 reads "OC1L1 FOS_8_1", with inversion 1 because 2 + 1 is a
        // multiple of three.
        if (level == 1)
            out.push_back({id, src + u',' + source((c * 37 + 11) % kSources), 0});
        else if (id.startsWith(u'D'))
            out.push_back({id, columnBlock(c, level - 1), 0});
        else
            out.push_back({id, columnBlock(c, level - 1) + u' ' + src, (level + c) % 3 == 0});
    }
    return out;
}

sLogicBlock block(const QString &id, int number, const QString &inputs = QString(), int inversion = 0)
{
    sLogicBlock b;
    b.ID = id;
    b.Number = uint8_t(number);
    b.InputList = inputs;
    b.Inversion = uint8_t(inversion);
    return b;
}

} // namespace

LargestDesign makeLargestDesign()
{
    LargestDesign d;
    NodeArray &nodes = *d.nodes;
    for (int i = 0; i < kSources; ++i)
        d.logic.push_back(block(source(i), 0));
    for (int level = 1; level <= kTopLevel; ++level)
        for (const ChainBlock &b : chainLevel(level))
            d.logic.push_back(block(b.id, level, b.inputs, b.inversion));
    // 200 sources, 184 chain blocks, these 16 and 600 outputs make 1000. The 16 is a plain number,
    // so a change to the constants means counting again. These level 1 blocks follow level 23, so
    // d.logic is not sorted by Number.
    for (int i = 0; i < 16; ++i)
        d.logic.push_back(block(QStringLiteral("ASPARE%1").arg(i), 1, source(i)));
    int outputNo = 0;
    for (int r = 0; r < kBlocks; ++r) {
        sNode &n = nodes[size_t(r)];
        n.typeCode = r < kSourceBlocks ? 1 : 25;
        n.canAddress = uint8_t(r + 1);
        n.occupied = 1;
        n.name = QStringLiteral("Блок %1").arg(r + 1);
        if (r < kSourceBlocks) {
            n.inputs[0].recordKind = 2;
            n.inputs[0].identifier = source(2 * r);
            n.inputs[1].recordKind = 2;
            n.inputs[1].identifier = source(2 * r + 1);
        }
        const int outputs = r < kSourceBlocks ? 1 : 20;
        // outputNo runs on across the blocks and keeps the identifiers unique: 0 to 99 for the
        // small blocks, 100 to 599 for the big ones. The kind follows s, which restarts in each
        // block, so the small blocks have only OUT_P.
        for (int s = 0; s < outputs; ++s, ++outputNo) {
            const QString id = outputId(s, outputNo);
            n.outputs[size_t(s)].recordKind = 4;
            n.outputs[size_t(s)].identifier = id;
            // A small block's output reads three chains; a big block's outputs all eight.
            const QString inputs = r < kSourceBlocks ? topOfChain(r) + u',' + topOfChain(r + 1) + u',' + topOfChain(r + 2)
                                                     : topOfChain(s);
            d.logic.push_back(block(id, 24, inputs));
        }
    }
    bindSignals(nodes);
    return d;
}

QByteArray makeLargestExport()
{
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Project client=\"ООО Заказчик\" "
                               "facility=\"ПС 110 кВ Главная\" serial=\"000125\" ordernum=\"1000\">\n");
    for (int b = 0; b < kBlocks; ++b) {
        // Blocks 0..99 sort among themselves (group numbers 0 and 1), the rest after them.
        const int group = b < kSourceBlocks ? (b * 7) % 2 : 2;
        x += QStringLiteral("  <device type=\"1\" name=\"Блок ввода-вывода %1\" number=\"%2\">\n").arg(b + 1).arg(group);
        // Type and ID joined give the name used in the logic: FOS with _3_1 is source(7). Blocks
        // from 100 on have such signals too, but level 0 does not list them.
        for (int s = 0; s < 2; ++s)
            x += QStringLiteral("    <signal type=\"FOS\" number=\"%1\" description=\"ВОД - %2.Яч. №%3 фаза %4\" ID=\"_%5_%6\"/>\n")
                     .arg(s + 1)
                     .arg((b * 13 + s) % 97 + 1)
                     .arg(b + 1)
                     .arg(s ? QStringLiteral("B") : QStringLiteral("A"))
                     .arg(b)
                     .arg(s);
        x += QStringLiteral("    <signal type=\"%1\" number=\"1\" description=\"Отключение - %2. Выключатель Q%3\" ID=\"%4\"/>\n")
                 .arg(b % 3 ? QStringLiteral("OUT_T") : QStringLiteral("OUT_P"))
                 .arg((b * 31) % 89 + 1)
                 .arg(b + 1)
                 .arg(b);
        x += QStringLiteral("  </device>\n");
    }
    x += QStringLiteral("  <Logic RANGE=\"25\">\n");
    int count = 0;
    QStringList level0;
    for (int i = 0; i < kSources; ++i)
        level0 << source(i);
    // Sources get no Logicblock element, so logicBlock never counts them.
    count += int(level0.size());
    x += QStringLiteral("    <Range Number=\"0\" List=\"%1\"/>\n").arg(level0.join(u','));
    // Gathered apart, because the Logicblock elements go after all the Range elements; a block's
    // level appears only in its Range list.
    QString blocks;
    auto logicBlock = [&](const QString &id, const QString &inputs, int inversion) {
        blocks += QStringLiteral("    <Logicblock ID=\"%1\" InputList=\"%2\" Inversion=\"%3\"/>\n")
                      .arg(id, inputs.toHtmlEscaped())
                      .arg(inversion);
        ++count;
    };
    for (int level = 1; level <= kTopLevel; ++level) {
        QStringList ids;
        for (const ChainBlock &b : chainLevel(level)) {
            ids << b.id;
            logicBlock(b.id, b.inputs, b.inversion);
        }
        if (level == 1) {
            // Functions that no output reads, up to 1000 logic blocks in all.
            const int spares = 1000 - kSources - kColumns * kTopLevel - kBlocks;
            // 1000 - 200 - 184 - 125 leaves 491 spares. They outnumber the sources, so the index
            // wraps: ASPARE490 reads source(90).
            for (int i = 0; i < spares; ++i) {
                ids << QStringLiteral("ASPARE%1").arg(i);
                logicBlock(ids.last(), source(i % kSources), 0);
            }
        }
        x += QStringLiteral("    <Range Number=\"%1\" List=\"%2\"/>\n").arg(level).arg(ids.join(u','));
    }
    QStringList outputs;
    for (int b = 0; b < kBlocks; ++b) {
        const QString id = outputId(b, b);
        outputs << id;
        logicBlock(id, topOfChain(b) + u',' + topOfChain(b + 1) + u',' + topOfChain(b + 2), 0);
    }
    x += QStringLiteral("    <Range Number=\"24\" List=\"%1\"/>\n").arg(outputs.join(u','));
    x += blocks + QStringLiteral("  </Logic>\n</Project>\n");
    // The spares fill whatever the constants leave free. If these already exceed 1000, spares is
    // negative, the loop adds none and the caller gets an empty array.
    return count == 1000 ? x.toUtf8() : QByteArray();
}

} // namespace tarmin::designgen
