#pragma once
// A volume watcher that the drive tests move by hand: a block's drive arrives or goes when the
// test says so.
#include "common/volumewatcher.h"

#include <QString>

class FakeVolumeWatcher : public tarmin::VolumeWatcher {
public:
    void arrive() { emit volumeArrived(QStringLiteral("/media/block")); }
    void remove() { emit volumeRemoved(QStringLiteral("/media/block")); }
};
