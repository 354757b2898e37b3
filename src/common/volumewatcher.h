#pragma once
// Notices of removable drives coming and going. The desktop platform announces them to the
// windows; here a watcher compares the list of mounted volumes with the one it saw last.
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

namespace tarmin {

class VolumeWatcher : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~VolumeWatcher() override = default;

signals:
    // The root path of the volume that was mounted or removed.
    void volumeArrived(const QString &rootPath);
    void volumeRemoved(const QString &rootPath);
};

// Polls the mounted, ready volumes on a timer. The list of volumes can be replaced (tests).
class MountedVolumeWatcher final : public VolumeWatcher {
    Q_OBJECT
public:
    using Lister = std::function<QStringList()>;
    explicit MountedVolumeWatcher(int intervalMs = 1000, Lister lister = {}, QObject *parent = nullptr);

    // Compares the volumes now with those seen last and signals the differences.
    void poll();

private:
    Lister lister_;
    QSet<QString> known_;
    QTimer timer_;
};

// The desktop's watcher, or whatever a test has installed.
using VolumeWatcherFactory = std::function<std::unique_ptr<VolumeWatcher>()>;
std::unique_ptr<VolumeWatcher> createVolumeWatcher();
// Returns the previous factory; an empty factory restores the desktop's.
VolumeWatcherFactory setVolumeWatcherFactory(VolumeWatcherFactory factory);

} // namespace tarmin
