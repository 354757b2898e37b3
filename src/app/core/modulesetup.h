#pragma once
// What the module set-up dialog does, without its widgets: finds a block's files on its drive,
// reads them through the temporary folder, shows what they say, rewrites the parameter file,
// and answers drives arriving and going.
#include "app/core/blockfiles.h"
#include "common/inifile.h"
#include "common/volumewatcher.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tarmin {

// The texts and controls of the "Данные блока" group and the folders, as the dialog shows them.
struct ModuleSetupView {
    QString typeText;
    QString addressText;
    QString hardwareText;
    QString softwareText;
    QString dateText;
    bool compatibilityChecked = false;
    bool compatibilityEnabled = false;
    int bitRateItem = 0;
    QString deviceFolderText; // "Путь к файлам устройства: " + the folder
    QString tempFolder;
};

class ModuleSetup : public QObject {
    Q_OBJECT
public:
    // Reads "DevFilesPath" from the settings file and makes the temporary folder
    // (documents + "/Kestrin/Temp"); throws std::runtime_error "Cannot create temp directory."
    // when it cannot. A null watcher takes the desktop's.
    ModuleSetup(const QString &settingsFile, const QString &documentsFolder,
                std::unique_ptr<VolumeWatcher> watcher = nullptr, QObject *parent = nullptr);
    ~ModuleSetup() override;

    const ModuleSetupView &view() const { return view_; }
    bool hasData() const { return hasData_; }
    DriveGeneration generation() const { return generation_; }
    const ParamFile &param() const { return param_; }
    const QByteArray &logic() const { return logic_; }
    const QString &deviceFolder() const { return deviceFolder_; }

    // Asked for a folder when the device folder holds no block files; empty = cancelled.
    void setFolderPicker(std::function<QString()> picker) { folderPicker_ = std::move(picker); }

    // "Получить": reads the block from the device folder, or asks for the folder that holds
    // its files (then the engineer reads again).
    void getBlock();
    // A folder the engineer picked for the temporary copies.
    void setTempFolder(const QString &folder);

    // The dialog's controls that the next write takes.
    void setCompatibility(bool checked) { view_.compatibilityChecked = checked; }
    void setBitRateItem(int item) { view_.bitRateItem = item; }

    // Change buttons; each does nothing without data. A model of another family is ignored.
    void setAddress(uint8_t address);
    void setModel(uint32_t code);

    // Drive notices (the watcher's signals are connected to these).
    void volumeArrived();
    void volumeRemoved();

signals:
    void changed();

private:
    bool deviceFolderExists() const;
    bool readBlock(DriveGeneration g);
    void showData();
    void clearTexts(bool withDate);
    void writeParam();
    QString tempPath(const QString &name) const;

    std::unique_ptr<IniFile> settings_;
    std::unique_ptr<VolumeWatcher> watcher_;
    std::function<QString()> folderPicker_;
    ModuleSetupView view_;
    QString deviceFolder_;
    DriveGeneration generation_ = DriveGeneration::L2;
    ParamFile param_;
    QByteArray logic_;
    QByteArray versions_;
    bool hasData_ = false;
};

} // namespace tarmin
