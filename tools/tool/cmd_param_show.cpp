// param-show: what the module set-up dialog reads from a block's drive folder.
#include "app/core/blockfiles.h"

#include <QDir>
#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_param_show_help[] = "DIR: show the block files in a block's drive folder";

namespace {

// The switch has no default; None leaves it by break, and any value without a case would also end
// at "none".
const char *familyName(ModelFamily f)
{
    switch (f) {
    case ModelFamily::Tkmn: return "ТКМН";
    case ModelFamily::Tremn: return "ТРЕМН";
    case ModelFamily::Tork: return "ТОРК";
    case ModelFamily::None: break;
    }
    return "none";
}

} // namespace

// Returns 2 for a wrong argument count and 1 when the folder has no block files or the parameter
// file cannot be read. Bad checksums or a missing versions file are only reported, and the result
// stays 0.
int cmd_param_show(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tarmin-tool param-show " << cmd_param_show_help << "\n";
        return 2;
    }
    const QString folder = args.first();
    const auto g = detectGeneration(folder);
    if (!g) {
        err << "no block files (logic.tl6 or param.tl6, or logic.tl2 with param.tl2) in " << folder << "\n";
        return 1;
    }
    const QString paramPath = QDir(folder).filePath(paramFileName(*g));
    const auto bytes = readFileHead(paramPath, kParamFileSize);
    if (!bytes) {
        err << "cannot read " << paramPath << "\n";
        return 1;
    }
    const ParamFile p(*g, *bytes);
    const QString name = modelName(p.modelCode());
    out << "generation: " << (*g == DriveGeneration::L6 ? "L6" : "L2") << "\n";
    // The size is that of the bytes just read. A different length only adds the note; the fields
    // below are printed all the same.
    out << "file size: " << bytes->size() << (bytes->size() == kParamFileSize ? "" : " (expected 164)") << "\n";
    out << "address: " << p.address() << "\n";
    // The code is padded to eight hex digits, so 0x1A2B prints as 0x00001A2B. An empty name means
    // that the lookup found no model.
    out << "model: 0x" << QString::number(p.modelCode(), 16).toUpper().rightJustified(8, u'0') << " "
        << (name.isEmpty() ? QStringLiteral("(not in the model table)") : name) << "\n";
    out << "family: " << familyName(p.family()) << "\n";
    // Both conditions are needed: an L2 folder, or an L6 one whose model belongs to no family,
    // gets neither line.
    if (*g == DriveGeneration::L6 && p.family() != ModelFamily::None) {
        out << "compatibility with L2: " << (p.compatibility() ? 1 : 0) << "\n";
        out << "CAN bit rate: " << p.bitRate() << "\n";
    }
    out << "checksums: " << (p.checksumsValid() ? "valid" : "INVALID") << "\n";
    if (*g == DriveGeneration::L6) {
        if (const auto v = readFileHead(QDir(folder).filePath(versionsFileName()), kVersionsFileSize)) {
            const BlockVersions versions = parseVersions(*v);
            out << "hardware version: " << versions.hardware << "\n";
            out << "software version: " << versions.software << "\n";
            out << "software date: " << versions.date << "\n";
        } else {
            out << "versions: no versions.tl6\n";
        }
    }
    return 0;
}
