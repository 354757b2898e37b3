/*
 * Tells which generation of set-up files a folder holds, and reads, edits, checks and writes the
 * 164-byte parameter image of a block. ParamFile keeps the image as raw bytes: the model code in
 * it gives the family, and the family gives the offsets in kFamilies where the settings lie.
 * Changing a setting does not update the checksums, so an edit ends with seal() before
 * writeParamFile() stores the bytes. The model table, the bit-rate list and the versions parser
 * keep no state between calls.
 */
#include "app/core/blockfiles.h"

#include "common/boundedread.h"
#include "common/bytes.h"
#include "common/cp1251.h"
#include "common/crc16.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "common/savefile.h"

namespace tarmin {
namespace {

// One family's range of model codes, both ends included, and the byte offsets into the parameter
// image that differ between families.
struct FamilyLayout {
    ModelFamily family;
    uint32_t first, last;
    int l2Mark1, l2Mark2; // bytes set to 0x11 in an L2 file
    int l6Compat, l6Rate; // compatibility byte and 24-bit bit rate in an L6 file
};

// The ranges must not overlap, because familyOf() takes the first one that fits. The L6 offsets
// are multiples of four, so each is the start of a record whose fourth byte is a CRC-8.
constexpr std::array<FamilyLayout, 3> kFamilies = {{
    {ModelFamily::Tkmn, 0x01010101, 0x01010110, 80, 84, 96, 100},
    {ModelFamily::Tremn, 0x01010201, 0x01010205, 36, 40, 44, 48},
    {ModelFamily::Tork, 0x01010301, 0x01010302, 52, 56, 68, 72},
}};

const FamilyLayout *layoutOf(ModelFamily f)
{
    for (const FamilyLayout &l : kFamilies)
        if (l.family == f)
            return &l;
    // Reached for ModelFamily::None, which has no row; the callers test for the null pointer.
    return nullptr;
}

bool existsIn(const QString &folder, const QString &name) { return QFileInfo(QDir(folder).filePath(name)).isFile(); }

} // namespace

std::optional<DriveGeneration> detectGeneration(const QString &folder)
{
    if (folder.isEmpty())
        return std::nullopt;
    // Tested before L2, so a folder with param.tl6 beside both L2 files counts as L6.
    if (existsIn(folder, QStringLiteral("logic.tl6")) || existsIn(folder, QStringLiteral("param.tl6")))
        return DriveGeneration::L6;
    if (existsIn(folder, QStringLiteral("logic.tl2")) && existsIn(folder, QStringLiteral("param.tl2")))
        return DriveGeneration::L2;
    return std::nullopt;
}

QString paramFileName(DriveGeneration g) { return g == DriveGeneration::L6 ? QStringLiteral("param.tl6") : QStringLiteral("param.tl2"); }
QString logicFileName(DriveGeneration g) { return g == DriveGeneration::L6 ? QStringLiteral("logic.tl6") : QStringLiteral("logic.tl2"); }
QString versionsFileName() { return QStringLiteral("versions.tl6"); }

QStringList blockFileNames(DriveGeneration g)
{
    QStringList names{logicFileName(g), paramFileName(g)};
    if (g == DriveGeneration::L6)
        names << versionsFileName();
    return names;
}

const std::array<UnitModel, 13> &UnitName()
{
    static const std::array<UnitModel, 13> table = {{
        {0x01010101, u"ТКМН-1-Л", u"ТКМН-1"},
        {0x01010102, u"ТКМН-2-Л", u"ТКМН-2"},
        {0x01010103, u"ТКМН-3-Л", u"ТКМН-3"},
        {0x01010104, u"ТКМН-4-Л", u"ТКМН-4"},
        {0x0101010F, u"ТКМН-1-Л-NC", u"ТКМН-1-NC"},
        {0x01010110, u"ТКМН-2-Л-NC", u"ТКМН-2-NC"},
        {0x01010201, u"ТРЕМН-1-Л", u"ТРЕМН-1"},
        {0x01010202, u"ТРЕМН-2-Л", u"ТРЕМН-2"},
        {0x01010203, u"ТРЕМН-3-Л", u"ТРЕМН-3"},
        {0x01010204, u"ТРЕМН-4-Л", u"ТРЕМН-4"},
        {0x01010205, u"ТРЕМН-5-Л", u"ТРЕМН-5"},
        {0x01010301, u"ТОРК-1-Л", u"ТОРК-1"},
        {0x01010302, u"ТОРК-2-Л", u"ТОРК-2"},
    }};
    return table;
}

// The ranges are wider than the model table: 0x01010105 belongs to Tkmn although UnitName() has no
// row for it, so modelName() gives an empty string for it.
ModelFamily familyOf(uint32_t code)
{
    for (const FamilyLayout &l : kFamilies)
        if (code >= l.first && code <= l.last)
            return l.family;
    return ModelFamily::None;
}

QString modelName(uint32_t code)
{
    for (const UnitModel &m : UnitName())
        if (m.code == code)
            return QString::fromUtf16(m.name);
    return QString();
}

int bitRateItem(uint32_t rate)
{
    for (size_t i = 0; i < kCanBitRates.size(); ++i)
        if (kCanBitRates[i] == rate)
            return int(i);
    // An unlisted rate such as 250000 ends here, and bitRateOfItem(0) then gives 125000, so a trip
    // through both functions changes such a rate.
    return 0;
}

uint32_t bitRateOfItem(int item)
{
    return item >= 0 && size_t(item) < kCanBitRates.size() ? kCanBitRates[size_t(item)] : kCanBitRates[0];
}

// Bits are taken lowest first, so the register shifts right and 0xE0 is 0x07 with its bits
// reversed. With no bytes the result is the start value 0xFF.
uint8_t crc8Rohc(const uint8_t *data, size_t count)
{
    uint8_t crc = 0xFF;
    for (size_t i = 0; i < count; ++i) {
        crc ^= data[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? uint8_t((crc >> 1) ^ 0xE0) : uint8_t(crc >> 1);
    }
    return crc;
}

ParamFile::ParamFile(DriveGeneration g, const QByteArray &fileBytes) : generation_(g)
{
    bytes_.fill(0);
    const qsizetype n = std::min(fileBytes.size(), kParamFileSize);
    std::memcpy(bytes_.data(), fileBytes.constData(), size_t(n));
}

QByteArray ParamFile::toByteArray() const { return QByteArray(reinterpret_cast<const char *>(bytes_.data()), kParamFileSize); }

// The offset must leave four bytes inside the image, so 160 is the highest allowed.
uint32_t ParamFile::word(int offset) const
{
    return getLe32(bytes_.data() + offset);
}

void ParamFile::setWord(int offset, uint32_t value)
{
    putLe32(bytes_.data() + offset, value);
}

uint32_t ParamFile::modelCode() const
{
    if (generation_ == DriveGeneration::L2)
        return word(4);
    // The shift drops the upper half of the word at 4, and with it the CRC-8 in byte 7; the mask
    // drops the CRC-8 in byte 11. With 0x0101 at offset 4 and 0x0110 at offset 8 the code is
    // 0x01010000 | 0x0110 = 0x01010110.
    return (word(4) << 16) | (word(8) & 0xFFFFFF);
}

bool ParamFile::compatibility() const
{
    const FamilyLayout *l = layoutOf(family());
    return generation_ == DriveGeneration::L6 && l && bytes_[l->l6Compat] != 0;
}

uint32_t ParamFile::bitRate() const
{
    const FamilyLayout *l = layoutOf(family());
    if (generation_ != DriveGeneration::L6 || !l)
        return 0;
    // The rate is stored lowest byte first: 20 A1 07 reads as 0x07A120, which is 500000. The mask
    // removes the CRC-8 above it.
    return word(l->l6Rate) & 0xFFFFFF;
}

bool ParamFile::setModel(uint32_t code)
{
    // The settings lie at offsets chosen by family, so a model of another family is refused. An
    // image whose present code belongs to no family takes no model at all.
    const ModelFamily target = familyOf(code);
    if (target == ModelFamily::None || target != family())
        return false;
    if (generation_ == DriveGeneration::L2) {
        setWord(4, code);
    } else {
        // Each range in kFamilies has 0x0101 as its upper half, hence the constant. Both writes
        // put zero into the CRC-8 bytes of their records, which seal() has to fill again.
        setWord(4, 0x0101);
        setWord(8, code & 0xFFFF);
    }
    return true;
}

void ParamFile::applyFamilySettings(bool compatibility, uint32_t bitRate)
{
    const FamilyLayout *l = layoutOf(family());
    if (!l)
        return;
    if (generation_ == DriveGeneration::L2) {
        bytes_[l->l2Mark1] = 0x11;
        bytes_[l->l2Mark2] = 0x11;
        return;
    }
    bytes_[l->l6Compat] = compatibility ? 1 : 0;
    // A 24-bit field: the record's fourth byte is its CRC-8, which seal() recomputes.
    for (int i = 0; i < 3; ++i)
        bytes_[l->l6Rate + i] = uint8_t(bitRate >> (8 * i));
}

void ParamFile::seal()
{
    if (generation_ == DriveGeneration::L2) {
        storeCrcImageOrder(bytes_.data() + 160, Crc16(bytes_.data(), 160));
        return;
    }
    // Forty records of three data bytes and a CRC-8 cover bytes 0 to 159. They must be finished
    // before the CRC-16, which is taken over the CRC-8 bytes as well; bytes 160 and 161 are
    // covered by the CRC-16 alone.
    for (int r = 0; r < 40; ++r)
        bytes_[4 * r + 3] = crc8Rohc(bytes_.data() + 4 * r, 3);
    storeCrcImageOrder(bytes_.data() + 162, Crc16(bytes_.data(), 162));
}

// An L6 image of zeros, as an empty file gives, fails at the first record, because the CRC-8 of
// three zero bytes is not zero.
bool ParamFile::checksumsValid() const
{
    if (generation_ == DriveGeneration::L2)
        return loadCrcImageOrder(bytes_.data() + 160) == Crc16(bytes_.data(), 160);
    for (int r = 0; r < 40; ++r)
        if (bytes_[4 * r + 3] != crc8Rohc(bytes_.data() + 4 * r, 3))
            return false;
    return loadCrcImageOrder(bytes_.data() + 162) == Crc16(bytes_.data(), 162);
}

BlockVersions parseVersions(const QByteArray &fileBytes)
{
    // mid() gives fewer bytes or none past the end, so a short file yields short or empty strings,
    // not an error.
    auto field = [&](qsizetype from, qsizetype count) {
        QByteArray part = fileBytes.mid(from, count);
        const qsizetype nul = part.indexOf('\0');
        if (nul >= 0)
            part.truncate(nul);
        return fromCp1251(part);
    };
    return BlockVersions{field(0, 4), field(4, 4), field(8, 16)};
}

bool writeParamFile(const QString &folder, const ParamFile &param)
{
    // QDir takes an empty path for the current directory, so without this test the file would be
    // written there.
    if (folder.isEmpty())
        return false;
    return SaveBytes(QDir(folder).filePath(paramFileName(param.generation())), param.toByteArray());
}

std::optional<QByteArray> readFileHead(const QString &path, qsizetype limit)
{
    // A drive's folder may hold a FIFO, a device or a socket under a block file's name: opening
    // a FIFO would wait for a writer that never comes, so only a regular file is read.
    QFile f;
    if (openRegularFile(path, f) != BoundedRead::Ok)
        return std::nullopt;
    QByteArray bytes = f.read(limit);
    // The error state tells a failed read from a short file; an empty file gives an empty array,
    // not nullopt.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace tarmin
