#include "app/core/modulesetup.h"

#include "common/messages.h"
#include "common/savefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace tarmin {
namespace {

const QString kSection = QStringLiteral("MainParams");
const QString kDevFilesPath = QStringLiteral("DevFilesPath");
const QString kTempFolder = QStringLiteral("TempFolder");

QString withTrailingSlash(const QString &folder)
{
    return folder.endsWith(u'/') || folder.endsWith(u'\\') ? folder : folder + u'/';
}

bool makeFolder(const QString &path) { return QDir(path).exists() || QDir().mkdir(path); }

} // namespace

ModuleSetup::ModuleSetup(const QString &settingsFile, const QString &documentsFolder,
                         std::unique_ptr<VolumeWatcher> watcher, QObject *parent)
    : QObject(parent), settings_(std::make_unique<IniFile>(settingsFile)),
      watcher_(watcher ? std::move(watcher) : createVolumeWatcher())
{
    // The platform default ("E:\") has no meaning here: no folder until one is picked.
    deviceFolder_ = settings_->readString(kSection, kDevFilesPath, QString());

    if (documentsFolder.isEmpty())
        throw std::runtime_error("Cannot create temp directory.");
    const QString kestrin = QDir(documentsFolder).filePath(QStringLiteral("Kestrin"));
    const QString temp = QDir(kestrin).filePath(QStringLiteral("Temp"));
    // A user who never made a documents folder (usual on a fresh desktop account) still gets
    // the dialog: the folder is made along with ours.
    if (!QDir().mkpath(kestrin) || !makeFolder(temp))
        throw std::runtime_error("Cannot create temp directory.");
    view_.tempFolder = temp;
    // Failing to remember the folder is no reason to refuse the dialog.
    (void)settings_->writeString(kSection, kTempFolder, temp);

    view_.deviceFolderText = QStringLiteral("Путь к файлам устройства: ") + QDir::toNativeSeparators(deviceFolder_);
    clearTexts(true);

    connect(watcher_.get(), &VolumeWatcher::volumeArrived, this, [this] { volumeArrived(); });
    connect(watcher_.get(), &VolumeWatcher::volumeRemoved, this, [this] { volumeRemoved(); });
}

ModuleSetup::~ModuleSetup() = default;

QString ModuleSetup::tempPath(const QString &name) const { return QDir(view_.tempFolder).filePath(name); }

bool ModuleSetup::deviceFolderExists() const { return !deviceFolder_.isEmpty() && QDir(deviceFolder_).exists(); }

void ModuleSetup::clearTexts(bool withDate)
{
    const QString none = QStringLiteral("Нет данных");
    view_.typeText = QStringLiteral("Тип блока: ") + none;
    view_.addressText = QStringLiteral("Адрес блока: ") + none;
    view_.hardwareText = QStringLiteral("Версия АП: ") + none;
    view_.softwareText = QStringLiteral("Версия ПО: ") + none;
    if (withDate)
        view_.dateText = QStringLiteral("Дата ПО: ") + none;
}

void ModuleSetup::getBlock()
{
    if (const auto g = detectGeneration(deviceFolder_)) {
        readBlock(*g);
        emit changed();
        return;
    }
    if (!folderPicker_)
        return;
    const QString picked = folderPicker_();
    if (picked.isEmpty() || !detectGeneration(picked))
        return;
    // The engineer reads the block with the next "Получить".
    deviceFolder_ = withTrailingSlash(picked);
    (void)settings_->writeString(kSection, kDevFilesPath, deviceFolder_);
    view_.deviceFolderText = QStringLiteral("Путь к файлам устройства: ") + QDir::toNativeSeparators(deviceFolder_);
    emit changed();
}

namespace {

// The bytes of a block file that are read: a longer file is read only up to this size.
qsizetype blockFileSize(const QString &name)
{
    if (name.startsWith(QLatin1String("param.")))
        return kParamFileSize;
    if (name.startsWith(QLatin1String("logic.")))
        return kLogicFileSize;
    return kVersionsFileSize;
}

// Copies the part of a file that is read from the copy: a drive may hold a file of any size, or
// a link to a device that never ends, and copying it whole would only take time and disk.
void copyFileHead(const QString &from, const QString &to, qsizetype size)
{
    const std::optional<QByteArray> head = readFileHead(from, size);
    if (!head)
        return;
    // A copy that could not be written whole must not be read as the block's file.
    if (!SaveBytes(to, *head))
        QFile::remove(to);
}

} // namespace

bool ModuleSetup::readBlock(DriveGeneration g)
{
    // With the temporary folder picked as the block's own folder, the "copies" are the block's
    // files: read them where they are, and never delete them.
    const QString deviceCanon = QFileInfo(deviceFolder_).canonicalFilePath();
    const bool sameFolder = !deviceCanon.isEmpty() && deviceCanon == QFileInfo(view_.tempFolder).canonicalFilePath();
    const QStringList names = blockFileNames(g);
    for (const QString &name : names) {
        if (sameFolder)
            break;
        const QString temp = tempPath(name);
        // Never read a copy left over from an earlier block when this copy fails.
        QFile::remove(temp);
        copyFileHead(QDir(deviceFolder_).filePath(name), temp, blockFileSize(name));
    }
    auto take = [this, sameFolder](const QString &name, qsizetype size) {
        const QString temp = tempPath(name);
        std::optional<QByteArray> bytes = readFileHead(temp, size);
        if (!sameFolder)
            QFile::remove(temp);
        return bytes;
    };
    const std::optional<QByteArray> logic = take(logicFileName(g), kLogicFileSize);
    const std::optional<QByteArray> param = take(paramFileName(g), kParamFileSize);
    const std::optional<QByteArray> versions =
        g == DriveGeneration::L6 ? take(versionsFileName(), kVersionsFileSize) : std::nullopt;
    if (!param) {
        // Whatever was read before belongs to another block: the change buttons must not write it.
        hasData_ = false;
        return false;
    }
    generation_ = g;
    param_ = ParamFile(g, *param);
    logic_ = logic.value_or(QByteArray());
    versions_ = versions.value_or(QByteArray());
    hasData_ = true;
    showData();
    return true;
}

void ModuleSetup::showData()
{
    const QString none = QStringLiteral("Нет данных");
    view_.addressText = QStringLiteral("Адрес блока: ") + QString::number(param_.address());
    if (generation_ == DriveGeneration::L2) {
        view_.compatibilityChecked = false;
        view_.compatibilityEnabled = false;
        // An L2 block has no versions file: show none rather than another block's.
        view_.hardwareText = QStringLiteral("Версия АП: ") + none;
        view_.softwareText = QStringLiteral("Версия ПО: ") + none;
        view_.dateText = QStringLiteral("Дата ПО: ") + none;
    } else {
        const bool known = !versions_.isEmpty();
        const BlockVersions v = parseVersions(versions_);
        view_.hardwareText = QStringLiteral("Версия АП: ") + (known ? v.hardware : none);
        view_.softwareText = QStringLiteral("Версия ПО: ") + (known ? v.software : none);
        view_.dateText = QStringLiteral("Дата ПО: ") + (known ? v.date : none);
        view_.compatibilityEnabled = true;
        if (param_.family() != ModelFamily::None) {
            view_.compatibilityChecked = param_.compatibility();
            view_.bitRateItem = bitRateItem(param_.bitRate());
        }
    }
    const QString name = modelName(param_.modelCode());
    view_.typeText = QStringLiteral("Тип блока: ") + (name.isEmpty() ? none : name);
}

void ModuleSetup::setTempFolder(const QString &folder)
{
    if (folder.isEmpty())
        return;
    view_.tempFolder = withTrailingSlash(folder);
    (void)settings_->writeString(kSection, kTempFolder, view_.tempFolder);
    emit changed();
}

void ModuleSetup::setAddress(uint8_t address)
{
    if (!hasData_)
        return;
    param_.setAddress(address);
    writeParam();
}

void ModuleSetup::setModel(uint32_t code)
{
    if (!hasData_ || !param_.setModel(code))
        return;
    writeParam();
}

void ModuleSetup::writeParam()
{
    param_.applyFamilySettings(view_.compatibilityChecked, bitRateOfItem(view_.bitRateItem));
    param_.seal();
    if (!writeParamFile(deviceFolder_, param_))
        showError(QStringLiteral("Ошибка при сохранении файла"));
    hasData_ = false;
    clearTexts(false);
    emit changed();
    getBlock();
}

void ModuleSetup::volumeRemoved()
{
    if (deviceFolderExists())
        return;
    hasData_ = false;
    clearTexts(true);
    view_.compatibilityChecked = false;
    view_.compatibilityEnabled = false;
    emit changed();
}

void ModuleSetup::volumeArrived()
{
    if (!deviceFolderExists())
        return;
    hasData_ = false;
    clearTexts(true);
    view_.compatibilityChecked = false;
    view_.compatibilityEnabled = false;
    emit changed();
    getBlock();
}

} // namespace tarmin
