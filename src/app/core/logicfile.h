#pragma once
// Logic transfer files (*.tmd): text files made by other tools that carry trip-logic data for
// single blocks, each with its CAN address, its name and up to 256 data bytes.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace tarmin {

constexpr int kMaxTmdBlocks = 111;
constexpr int kUnitDataSize = 256;
// A full table is 111 name lines and 111 x 128 data lines of at most 6 characters, some 130 KB;
// a file many times that size is no logic transfer file.
constexpr qint64 kMaxTmdFileSize = 1024 * 1024;

struct sUnitZDZ {
    QString unitName;
    uint8_t unitAddress = 0;
    std::array<uint8_t, kUnitDataSize> unitData{};
    uint16_t unitLength = 0; // data bytes taken from the file, 0 to 256
};

struct TmdFile {
    std::vector<sUnitZDZ> units;     // at most kMaxTmdBlocks
    int refusedBlocks = 0;           // block lines past the table's size
    QStringList overlongBlocks;      // blocks whose data ran past 256 bytes (the rest was dropped)
};

// UTF-8 after a byte-order mark, Windows-1251 otherwise.
QString decodeTmdText(const QByteArray &bytes);

// A line longer than 6 characters starts a block: characters 6-9 its CAN address (0 when not a
// number, kept modulo 256), characters 11 on its name. Any other line, an empty one included,
// is one 16-bit data word of the current block (0 when not a number), low byte first; data
// before the first block is ignored.
TmdFile parseTmd(const QByteArray &bytes);

// Whether the bytes are text as a logic transfer file holds it: no control characters but tabs
// and line ends (a DOS end-of-file mark may close it), and valid UTF-8 after a byte-order mark.
bool isTmdText(const QByteArray &bytes);

enum class TmdLoad {
    Ok,
    NotFound,   // "Файл не найден"
    Unreadable, // cannot be read, larger than kMaxTmdFileSize or no text: "Ошибка чтения файла"
};

// Reads and parses a file as the logic-download dialog loads it; `out` is set only when the
// file is taken.
TmdLoad loadTmdFile(const QString &path, TmdFile &out);

// The list's text for a block: name, " [", address, "]".
QString unitListItem(const sUnitZDZ &unit);

} // namespace tarmin
