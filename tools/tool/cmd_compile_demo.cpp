// compile-demo: compiles the small reference design (one output block of type 22 in record 36
// whose output OUT_T1 is the OR of its two discrete inputs) and prints its logic listing.
#include "editor/logicimage.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_compile_demo_help[] = "print the logic listing of the reference design";

// Needs no files: the node array and the logic are both built in memory. Errors go to err with
// code 1, so out carries nothing but the listing.
int cmd_compile_demo(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (!args.isEmpty()) {
        err << "compile-demo takes no arguments\n";
        return 2;
    }
    auto nodes = std::make_unique<NodeArray>();
    sNode &block = (*nodes)[36];
    block.typeCode = 22;
    block.canAddress = 37;
    block.occupied = 1;
    block.recordKind = 1;
    block.name = QStringLiteral("Блок выходов");
    block.inputs[0].recordKind = 3;
    block.inputs[0].identifier = QStringLiteral("DIN_A");
    block.inputs[1].recordKind = 3;
    block.inputs[1].identifier = QStringLiteral("DIN_B");
    block.outputs[0].recordKind = 4;
    block.outputs[0].identifier = QStringLiteral("OUT_T1");
    // Runs once the block's identifiers are filled in and before the image is built from the same
    // nodes.
    bindSignals(*nodes);

    // Makes one logic block from its id, its number and a comma-separated list of input ids.
    auto logic = [](const char *id, int number, const char *inputs) {
        sLogicBlock b;
        b.ID = QString::fromLatin1(id);
        b.Number = uint8_t(number);
        b.InputList = QString::fromLatin1(inputs);
        return b;
    };
    // The inputs have number 0 and no input list; O1, number 1, takes both of them, and OUT_T1,
    // number 2, takes O1. DIN_A, DIN_B and OUT_T1 repeat the identifiers set on the block above,
    // so change both places together.
    const std::vector<sLogicBlock> design = {logic("DIN_A", 0, ""), logic("DIN_B", 0, ""),
                                             logic("O1", 1, "DIN_A,DIN_B"), logic("OUT_T1", 2, "O1")};
    const LogicImageBuild r = buildLogicImage(*nodes, design);
    if (!r.ok()) {
        err << r.error << " (" << logicFaultName(r.fault) << ": " << r.faultSubject << ")\n";
        return 1;
    }
    for (const QString &line : r.listing)
        out << line << "\n";
    return 0;
}
