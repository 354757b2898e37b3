/*
 * Converts project data to the bytes of a project file and back, and moves those bytes to and from
 * disk. Encoder and decoder share one table of fixed offsets, so a field moved in one moves in
 * both. Saving encodes the whole file in memory before opening it; loading fills a copy of the
 * caller's data and hands it over only once the checks have passed. The import flag decides
 * whether the third part is written, the byte count whether it is read.
 */
#include "app/core/projectfile.h"

#include "common/bytes.h"

#include <QFile>
#include "common/savefile.h"

#include <cstring>

namespace tarmin {
namespace {

// Offsets count from the start of the file, and each field starts where the one before it ends:
// 163840 + 127 = 163967, then 163967 + 127 = 164094.
constexpr qint64 kOffCanMapA = 163840;
constexpr qint64 kOffCanMapB = 163967;
constexpr qint64 kOffCanCountA = 164094;
constexpr qint64 kOffCanCountB = 164095;
constexpr qint64 kOffNodeCount = 164096;
constexpr qint64 kOffCounts = 164097;
constexpr qint64 kOffLogicLength = 164105;
constexpr qint64 kOffWords = 164109;
constexpr qint64 kOffLogicBlocks = 164121;
constexpr qint64 kLogicBlockRecord = 16;
constexpr qint64 kOffRanges = 180121;
constexpr qint64 kRangeRecord = 2004;
constexpr qint64 kOffReserved = 230221;

// Changing a record size or count without moving the later offsets stops the build: 164121 + 1000
// * 16 = 180121, and 180121 + 25 * 2004 = 230221.
static_assert(kOffLogicBlocks + kMaxLogicBlocks * kLogicBlockRecord == kOffRanges);
static_assert(kOffRanges + kLevelCount * kRangeRecord == kOffReserved);
static_assert(kOffReserved + 100 == kProjectFullSize);

} // namespace

QByteArray encodeProject(const ProjectData &d)
{
    const bool full = d.importDataFlag == 1;
    // The zero fill is needed: bytes that no later line sets, such as the first twelve of each
    // logic block record or the tail of a short image, reach the file as zeros.
    QByteArray out(full ? kProjectFullSize : kProjectImagesSize, '\0');
    uint8_t *b = reinterpret_cast<uint8_t *>(out.data());
    std::memcpy(b, d.configImage.constData(), size_t(qMin<qsizetype>(d.configImage.size(), kConfigImageSize)));
    std::memcpy(b + kConfigImageSize, d.logicImage.constData(), size_t(qMin<qsizetype>(d.logicImage.size(), kLogicImageSize)));
    if (!full)
        return out;
    // Both copies skip entries 127 and 255 of the map, which go into single bytes behind the two
    // halves.
    std::memcpy(b + kOffCanMapA, d.canMap.data(), 127);
    std::memcpy(b + kOffCanMapB, d.canMap.data() + 128, 127);
    b[kOffCanCountA] = d.canMap[127];
    b[kOffCanCountB] = d.canMap[255];
    b[kOffNodeCount] = d.nodeCount;
    for (int i = 0; i < 4; ++i)
        putLe16(b + kOffCounts + 2 * i, d.counts[size_t(i)]);
    putLe32(b + kOffLogicLength, uint32_t(d.logicLength));
    for (int i = 0; i < 3; ++i)
        putLe32(b + kOffWords + 4 * i, uint32_t(d.words[size_t(i)]));
    for (int i = 0; i < kMaxLogicBlocks; ++i) {
        uint8_t *r = b + kOffLogicBlocks + kLogicBlockRecord * i;
        r[12] = d.logicBlocks[size_t(i)].Number;
        r[13] = d.logicBlocks[size_t(i)].Inversion;
    }
    for (int i = 0; i < kLevelCount; ++i)
        putLe32(b + kOffRanges + kRangeRecord * i, uint32_t(d.ranges[size_t(i)].Reserved));
    std::memcpy(b + kOffReserved, d.reserved.data(), 100);
    return out;
}

ProjectRead decodeProject(const QByteArray &bytes, ProjectData &out)
{
    // A partial third part or a longer file is not a project this program wrote: refusing it
    // keeps the model whole instead of mixing old and new fields.
    if (bytes.size() != kProjectImagesSize && bytes.size() != kProjectFullSize)
        return ProjectRead::Error;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(bytes.constData());
    // Starting from the caller's data means a file with only the two images keeps the caller's
    // map, counts, words and records. Working on a copy lets the length check refuse midway
    // without touching `out`.
    auto d = std::make_unique<ProjectData>(out);
    d->configImage = bytes.left(kConfigImageSize);
    d->logicImage = bytes.mid(kConfigImageSize, kLogicImageSize);
    d->importDataFlag = 0;
    if (bytes.size() == kProjectImagesSize) {
        // The logic image states its own length in its first word.
        d->logicLength = int32_t(getLe32(b + kConfigImageSize));
        out = std::move(*d);
        return ProjectRead::NoLogicData;
    }
    std::memcpy(d->canMap.data(), b + kOffCanMapA, 127);
    std::memcpy(d->canMap.data() + 128, b + kOffCanMapB, 127);
    d->canMap[127] = b[kOffCanCountA];
    d->canMap[255] = b[kOffCanCountB];
    d->nodeCount = b[kOffNodeCount];
    for (int i = 0; i < 4; ++i)
        d->counts[size_t(i)] = getLe16(b + kOffCounts + 2 * i);
    d->logicLength = int32_t(getLe32(b + kOffLogicLength));
    // The write sends the logic image up to this length: a length outside the image is none
    // that the program stores, and taking it would leave a model that no write can send.
    if (d->logicLength < 0 || d->logicLength > kLogicImageSize)
        return ProjectRead::Error;
    for (int i = 0; i < 3; ++i)
        d->words[size_t(i)] = int32_t(getLe32(b + kOffWords + 4 * i));
    for (int i = 0; i < kMaxLogicBlocks; ++i) {
        const uint8_t *r = b + kOffLogicBlocks + kLogicBlockRecord * i;
        sLogicBlock lb;
        lb.Number = r[12];
        lb.Inversion = r[13];
        d->logicBlocks[size_t(i)] = lb;
    }
    for (int i = 0; i < kLevelCount; ++i) {
        sRange r;
        r.Reserved = int32_t(getLe32(b + kOffRanges + kRangeRecord * i));
        d->ranges[size_t(i)] = std::move(r);
    }
    std::memcpy(d->reserved.data(), b + kOffReserved, 100);
    d->importDataFlag = 1;
    out = std::move(*d);
    return ProjectRead::Ok;
}

bool saveProjectFile(const QString &path, const ProjectData &data, QString *error)
{
    SaveFile f(path);
    const QByteArray bytes = encodeProject(data);
    // Evaluated left to right, so the commit runs only after the full byte count was accepted; a
    // short write counts as a failure.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        if (error)
            *error = QStringLiteral("Ошибка сохранения файла\n%1").arg(f.errorString());
        return false;
    }
    return true;
}

ProjectRead loadProjectFile(const QString &path, ProjectData &out, QString *error)
{
    QFile f(path);
    QByteArray bytes;
    // Read at most one byte past the largest project, so a huge file is refused cheaply.
    if (f.open(QIODevice::ReadOnly))
        bytes = f.read(kProjectFullSize + 1);
    // The error state is tested first because a read that broke off at exactly 163840 bytes would
    // otherwise pass as a project without import data.
    const ProjectRead r = f.error() == QFileDevice::NoError ? decodeProject(bytes, out) : ProjectRead::Error;
    if (r == ProjectRead::Error && error)
        *error = QStringLiteral("Ошибка при чтении файла");
    return r;
}

} // namespace tarmin
