/*
 * Keeps a set of mounted root paths and turns the differences between two listings into signals.
 * The constructor takes the first listing silently, then a timer drives poll. createVolumeWatcher
 * asks an installed factory first and otherwise builds this watcher.
 */
#include "common/volumewatcher.h"

#include <QStorageInfo>

namespace tarmin {
namespace {

QStringList mountedRoots()
{
    QStringList roots;
    const auto volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo &v : volumes)
        if (v.isValid() && v.isReady())
            roots << v.rootPath();
    return roots;
}

VolumeWatcherFactory &factory()
{
    static VolumeWatcherFactory f;
    return f;
}

} // namespace

MountedVolumeWatcher::MountedVolumeWatcher(int intervalMs, Lister lister, QObject *parent)
    : VolumeWatcher(parent), lister_(lister ? std::move(lister) : Lister(mountedRoots))
{
    const QStringList now = lister_();
    known_ = QSet<QString>(now.begin(), now.end());
    connect(&timer_, &QTimer::timeout, this, &MountedVolumeWatcher::poll);
    // With zero or less no timer runs, and poll has to be called by hand.
    if (intervalMs > 0)
        timer_.start(intervalMs);
}

void MountedVolumeWatcher::poll()
{
    const QStringList list = lister_();
    const QSet<QString> now(list.begin(), list.end());
    const QSet<QString> before = known_;
    // Stored before the signals go out, so a slot that calls poll again compares with the new
    // listing and does not repeat these notices.
    known_ = now;
    for (const QString &root : before)
        if (!now.contains(root))
            emit volumeRemoved(root);
    for (const QString &root : list)
        if (!before.contains(root))
            emit volumeArrived(root);
}

std::unique_ptr<VolumeWatcher> createVolumeWatcher()
{
    if (factory())
        return factory()();
    return std::make_unique<MountedVolumeWatcher>();
}

VolumeWatcherFactory setVolumeWatcherFactory(VolumeWatcherFactory f)
{
    VolumeWatcherFactory old = std::move(factory());
    factory() = std::move(f);
    return old;
}

} // namespace tarmin
