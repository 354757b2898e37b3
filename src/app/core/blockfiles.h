#pragma once
// The set-up files on a block's own drive: the parameter file (address, model, CAN settings,
// with its checksums), the logic file and the versions file, in their two generations.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

namespace tarmin {

enum class DriveGeneration { L2, L6 };

constexpr qsizetype kParamFileSize = 164;
constexpr qsizetype kLogicFileSize = 902;
constexpr qsizetype kVersionsFileSize = 60;

// The generation found in a folder: L6 when "logic.tl6" or "param.tl6" is there (looked for
// first), L2 when both "logic.tl2" and "param.tl2" are. An empty path is no folder.
std::optional<DriveGeneration> detectGeneration(const QString &folder);
QString paramFileName(DriveGeneration g);
QString logicFileName(DriveGeneration g);
QString versionsFileName(); // L6 only
// The files that are copied from the drive: logic, param and, for L6, versions.
QStringList blockFileNames(DriveGeneration g);

// Block models, by family.
enum class ModelFamily { None, Tkmn, Tremn, Tork };
struct UnitModel {
    uint32_t code;
    const char16_t *name;   // shown as the block's type
    const char16_t *button; // caption of its button
};
const std::array<UnitModel, 13> &UnitName();
ModelFamily familyOf(uint32_t code);
// The table's name for a model code, empty when the table has no such row.
QString modelName(uint32_t code);

// CAN bit rates of the set-up dialog's list: item 0 125000, 1 500000, 2 1000000.
constexpr std::array<uint32_t, 3> kCanBitRates = {125000, 500000, 1000000};
int bitRateItem(uint32_t rate);     // a rate not in the list shows item 0
uint32_t bitRateOfItem(int item);   // no item (or an unknown one) is 125000

// CRC-8/ROHC (polynomial 0x07 reflected, initial 0xFF, no final XOR) of the L6 records.
uint8_t crc8Rohc(const uint8_t *data, size_t count);

// The 164 bytes of a parameter file. Bytes this class does not name are kept as read.
class ParamFile {
public:
    ParamFile() { bytes_.fill(0); }
    // The first 164 bytes of a file; a shorter file is padded with zeros.
    ParamFile(DriveGeneration g, const QByteArray &fileBytes);

    DriveGeneration generation() const { return generation_; }
    const std::array<uint8_t, kParamFileSize> &bytes() const { return bytes_; }
    QByteArray toByteArray() const;

    uint8_t address() const { return bytes_[0]; }
    // L2: the word at offset 4. L6: that word shifted left by 16, with the low 24 bits of the
    // word at offset 8.
    uint32_t modelCode() const;
    ModelFamily family() const { return familyOf(modelCode()); }
    // L6 only: the family's compatibility flag and CAN bit rate (false and 0 otherwise).
    bool compatibility() const;
    uint32_t bitRate() const;

    void setAddress(uint8_t address) { bytes_[0] = address; }
    // Only a model of the current family is taken; false (and nothing changed) otherwise.
    bool setModel(uint32_t code);
    // For the family of the model now held: L2 marks the family's two bytes with 0x11, L6
    // stores the compatibility flag and bit rate. A model outside the families changes nothing.
    void applyFamilySettings(bool compatibility, uint32_t bitRate);
    // Recomputes the checksums (L6: the CRC-8 of every record, then the file's CRC-16).
    void seal();
    bool checksumsValid() const;

private:
    uint32_t word(int offset) const;
    void setWord(int offset, uint32_t value);

    std::array<uint8_t, kParamFileSize> bytes_;
    DriveGeneration generation_ = DriveGeneration::L2;
};

// The L6 versions file: 8-bit text, characters 1-4 the hardware version, 5-8 the software
// version, 9-24 the software date (each cut at a NUL).
struct BlockVersions {
    QString hardware;
    QString software;
    QString date;
};
BlockVersions parseVersions(const QByteArray &fileBytes);

// Replaces the parameter file of its generation in `folder` through a temporary file on the
// same drive, renamed over the old one, so that a failure never leaves half a file.
bool writeParamFile(const QString &folder, const ParamFile &param);

// Reads at most `limit` bytes of a regular file; nullopt when it is missing, no regular file
// (nothing waits on a FIFO), or cannot be read.
std::optional<QByteArray> readFileHead(const QString &path, qsizetype limit);

} // namespace tarmin
