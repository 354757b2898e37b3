#pragma once
// Moving a block of the model, with its signals, to another CAN address: the checks and the
// move behind the CAN address dialog.
#include "blocks/nodes.h"

#include <QString>

#include <array>
#include <cstdint>

namespace tarmin {

constexpr int kMovableAddresses = 125; // a block may be moved to addresses 1..125
constexpr uint8_t kFreeAddress = 127;   // address table entry of an address no block occupies

// Entry a - 1 holds the CAN address of the block occupying address a (its first address), or
// kFreeAddress. Every record with `occupied` set counts, whatever its type's address kind.
using AddressTable = std::array<uint8_t, kMovableAddresses>;
AddressTable buildAddressTable(const NodeArray &nodes);

// The refusal texts.
QString badAddressText(); // "Не соответствубщий адрес блока"
QString overlapText(const QString &blockName, const QString &enteredText);

struct NodeMoveResult {
    enum Outcome {
        Moved,      // the block now stands at the new address
        NoBlock,    // no block occupies the chosen address: nothing to move
        BadAddress, // the entered text is no address from 1 to 125, or the block would run past 125
        Overlap,    // another block, or the block itself, occupies the new addresses
    };
    Outcome outcome = NoBlock;
    QString message; // the error text to show (BadAddress, Overlap)
};

// Moves the block that occupies `selectedAddress` to the address in `enteredText`. The whole
// record moves (every field and every signal, whose block becomes the new record) and the old
// record is left free. Refused moves change nothing.
NodeMoveResult moveNodeAddress(NodeArray &nodes, int selectedAddress, const QString &enteredText);

} // namespace tarmin
