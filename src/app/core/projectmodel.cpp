#include "app/core/projectmodel.h"

#include "app/core/configdecode.h"
#include "app/core/mainmodel.h"
#include "common/imagecheck.h"
#include "common/messages.h"

#include <cstring>

namespace tarmin {

std::unique_ptr<ProjectData> projectDataOf(const MainModel &m)
{
    auto d = std::make_unique<ProjectData>();
    d->configImage = QByteArray(reinterpret_cast<const char *>(m.configImage.data()), qsizetype(m.configImage.size()));
    d->logicImage = QByteArray(reinterpret_cast<const char *>(m.logicImage.data()), qsizetype(m.logicImage.size()));
    d->importDataFlag = m.importDataFlag;
    d->canMap = m.projectCanMap;
    d->nodeCount = m.projectNodeCount;
    d->counts = m.projectCounts;
    d->logicLength = m.logicLength;
    d->words = m.projectWords;
    d->logicBlocks = m.projectLogicBlocks;
    d->ranges = m.projectRanges;
    d->reserved = m.projectReserved;
    return d;
}

void applyProjectData(MainModel &m, const ProjectData &d)
{
    std::memcpy(m.configImage.data(), d.configImage.constData(),
                size_t(qMin<qsizetype>(d.configImage.size(), qsizetype(m.configImage.size()))));
    std::memcpy(m.logicImage.data(), d.logicImage.constData(),
                size_t(qMin<qsizetype>(d.logicImage.size(), qsizetype(m.logicImage.size()))));
    m.importDataFlag = d.importDataFlag;
    m.projectCanMap = d.canMap;
    m.projectNodeCount = d.nodeCount;
    m.projectCounts = d.counts;
    m.logicLength = d.logicLength;
    m.projectWords = d.words;
    m.projectLogicBlocks = d.logicBlocks;
    m.projectRanges = d.ranges;
    m.projectReserved = d.reserved;
}

bool saveProject(const MainModel &model, const QString &path)
{
    QString error;
    if (saveProjectFile(path, *projectDataOf(model), &error))
        return true;
    showError(error);
    return false;
}

bool openProject(MainModel &model, DeviceCatalogue &catalogue, const QString &path)
{
    auto loaded = std::make_unique<ProjectData>();
    QString error;
    const ProjectRead read = loadProjectFile(path, *loaded, &error);
    if (read == ProjectRead::Error) {
        showError(error);
        return false;
    }
    if (read == ProjectRead::NoLogicData)
        showWarning(QStringLiteral("Данные логики работы устройства не были загружены"));

    // The decoder keeps the model when it refuses the image; the project's own fields are put
    // back as well, so that images and model never disagree.
    const std::unique_ptr<ProjectData> before = projectDataOf(model);
    const uint16_t configLength = model.configLength;
    applyProjectData(model, *loaded);
    if (BuildDeviceModel(model, catalogue, nullptr) != 1) {
        applyProjectData(model, *before);
        model.configLength = configLength;
        return false;
    }
    // Files written by other tools may carry images whose checksum is off and still be what the
    // user works with: they open, with a word that the images are not what the device checks.
    if (ConfigImageState(model.configImage) == ImageState::Damaged)
        showWarning(configChecksumMessage());
    if (LogicImageState(model.logicImage) == ImageState::Damaged)
        showWarning(logicChecksumMessage());
    return true;
}

} // namespace tarmin
