#pragma once
// Project files (*.kv5): the configuration image, the logic image and, when the model carries
// import data, a third part with the logic length and the project data block.
#include "blocks/nodes.h"
#include "common/imagesizes.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <memory>

namespace tarmin {

constexpr qint64 kProjectImagesSize = kConfigImageSize + kLogicImageSize; // 163840
constexpr qint64 kProjectFullSize = 230321;

// The part of the main window's model that a project file carries.
struct ProjectData {
    QByteArray configImage = QByteArray(kConfigImageSize, '\0');
    QByteArray logicImage = QByteArray(kLogicImageSize, '\0');
    uint8_t importDataFlag = 0;
    std::array<uint8_t, 256> canMap{};
    uint8_t nodeCount = 0;
    std::array<uint16_t, 4> counts{};
    int32_t logicLength = 0;
    std::array<int32_t, 3> words{};
    // Only the numbers of these records are stored; their texts are written as zero slots.
    std::array<sLogicBlock, kMaxLogicBlocks> logicBlocks{};
    std::array<sRange, kLevelCount> ranges{};
    std::array<uint8_t, 100> reserved{};
};

// The file's bytes: 163840 without import data, 230321 with it.
QByteArray encodeProject(const ProjectData &data);

enum class ProjectRead {
    Ok,          // whole file with import data
    NoLogicData, // whole file of the two images only: "Данные логики работы устройства не были загружены"
    Error,       // refused: "Ошибка при чтении файла"; the target is untouched
};

// Reads a whole file's bytes into `out` only when they form a whole project (163840 or 230321
// bytes) whose logic length (with import data) lies within the logic image; anything else is
// refused and leaves `out` as it was. Without import data the logic length comes from the logic
// image's own length word, taken as a load from the device takes it.
ProjectRead decodeProject(const QByteArray &bytes, ProjectData &out);

// File wrappers: the read takes the whole file first; the save goes through SaveFile so that
// a failure keeps the old file. They return false with `error` set to the program's message.
bool saveProjectFile(const QString &path, const ProjectData &data, QString *error);
ProjectRead loadProjectFile(const QString &path, ProjectData &out, QString *error);

} // namespace tarmin
