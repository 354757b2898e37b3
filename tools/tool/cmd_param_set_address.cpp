// param-set-address: writes a new CAN address into a block's parameter file with fresh
// checksums, as the module set-up dialog's "Установить" does (other fields stay as read).
#include "app/core/blockfiles.h"
#include "common/strtoint.h"

#include <QDir>
#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_param_set_address_help[] = "DIR N: set the CAN address (1-125) in the block's parameter file";

int cmd_param_set_address(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 2) {
        err << "usage: tarmin-tool param-set-address " << cmd_param_set_address_help << "\n";
        return 2;
    }
    const auto address = strToInt(args[1]);
    // The number is checked before the folder is looked at, so a wrong one leaves the file unread.
    // The empty result is tested first because the comparisons read the value.
    if (!address || *address < 1 || *address > 125) {
        err << "the address must be a number from 1 to 125, not \"" << args[1] << "\"\n";
        return 2;
    }
    const QString folder = args[0];
    // The generation found in the folder selects the parameter file's name and is also handed to
    // ParamFile with the bytes.
    const auto g = detectGeneration(folder);
    if (!g) {
        err << "no block files in " << folder << "\n";
        return 1;
    }
    const QString path = QDir(folder).filePath(paramFileName(*g));
    const auto bytes = readFileHead(path, kParamFileSize);
    if (!bytes) {
        err << "cannot read " << path << "\n";
        return 1;
    }
    ParamFile p(*g, *bytes);
    p.setAddress(uint8_t(*address));
    // Must follow setAddress, since the checksums have to cover the new address. The range check
    // above keeps the value within a byte, so the cast loses nothing.
    p.seal();
    if (!writeParamFile(folder, p)) {
        err << "cannot write " << path << "\n";
        return 1;
    }
    out << path << ": address " << *address << "\n";
    return 0;
}
