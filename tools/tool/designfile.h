#pragma once
// A block model and logic design described in a small JSON file, for compiling by hand and
// in tests:
//   { "blocks": [ { "record": 36, "type": 22, "name": "...",
//                   "inputs":  [ { "slot": 0, "id": "DIN_A", "kind": 3 } ],
//                   "outputs": [ { "slot": 0, "id": "OUT_T1" } ] } ],
//     "logic":  [ { "id": "O1", "number": 1, "inputs": "DIN_A,DIN_B", "inversion": 0 } ] }
// "kind" defaults to 3 for inputs and 4 for outputs; "name", "inputs" and "inversion" may be
// left out.
#include "blocks/nodes.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct DesignFile {
    std::unique_ptr<tarmin::NodeArray> nodes = std::make_unique<tarmin::NodeArray>();
    std::vector<tarmin::sLogicBlock> logic;
};

// False with the reason in `error` when the text is not such a design.
bool parseDesignFile(const QByteArray &json, DesignFile &design, QString &error);
bool loadDesignFile(const QString &path, DesignFile &design, QString &error);

// Writes through a save file, so that a failure leaves an existing file whole.
bool saveToolFile(const QString &path, const QByteArray &bytes, QString &error);

// One output of a command: its path and its whole content.
struct ToolOutput {
    QString path;
    QByteArray bytes;
};

// Writes several outputs all or nothing: each is written in full beside its target first, and
// only when all are do they replace the targets; a failure leaves every target as it was.
bool saveToolFiles(const std::vector<ToolOutput> &outputs, QString &error);
