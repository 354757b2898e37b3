// tmd-dump: the blocks of a logic transfer file as the logic-download dialog loads them.
#include "app/core/logicfile.h"

#include <QStringList>
#include <QTextStream>

using namespace tarmin;

extern const char cmd_tmd_dump_help[] = "FILE.tmd: list the blocks of a logic transfer file with their data";

// Returns 2 for a wrong argument count, 1 when the file cannot be loaded, and 0 otherwise, even
// when blocks were refused or cut.
int cmd_tmd_dump(const QStringList &args, QTextStream &out, QTextStream &err)
{
    if (args.size() != 1) {
        err << "usage: tarmin-tool tmd-dump " << cmd_tmd_dump_help << "\n";
        return 2;
    }
    TmdFile tmd;
    switch (loadTmdFile(args.first(), tmd)) {
    case TmdLoad::NotFound:
        err << "Файл не найден\n";
        return 1;
    case TmdLoad::Unreadable:
        err << "Ошибка чтения файла\n";
        return 1;
    case TmdLoad::Ok:
        break;
    }
    out << "blocks: " << tmd.units.size() << "\n";
    for (const sUnitZDZ &u : tmd.units) {
        // Rounds up to whole pieces of 16 bytes: a length of 17 gives (17 + 15) / 16 = 2, and a
        // length of 0 gives none.
        const int pieces = (u.unitLength + 15) / 16;
        out << unitListItem(u) << ": " << u.unitLength << " bytes, " << pieces << " piece(s)\n";
        for (int i = 0; i < pieces; ++i) {
            out << "  0x" << QString::number(0x5002 + i, 16).toUpper() << ":";
            // Prints full pieces, including bytes past unitLength: for length 17, the piece
            // labelled 0x5003 shows indexes 16 to 31, though only index 16 lies within the length.
            for (int b = 16 * i; b < 16 * i + 16; ++b)
                out << " " << QString::number(u.unitData[size_t(b)], 16).toUpper().rightJustified(2, u'0');
            out << "\n";
        }
    }
    if (tmd.refusedBlocks > 0)
        out << "refused: " << tmd.refusedBlocks << " block(s) past the first " << kMaxTmdBlocks << "\n";
    for (const QString &name : tmd.overlongBlocks)
        out << "cut: \"" << name << "\" has more than " << kUnitDataSize << " data bytes\n";
    return 0;
}
