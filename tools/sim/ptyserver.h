#pragma once
// Serves a Device on a pseudo-terminal from a thread of its own, so that a link in the same
// process (a test) or in another one (tarmin-link, the configurator) can talk to it.
#include "sim/device.h"

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

namespace tarmin::sim {

class PtyServer {
public:
    explicit PtyServer(Device &device);
    ~PtyServer();
    PtyServer(const PtyServer &) = delete;
    PtyServer &operator=(const PtyServer &) = delete;

    // Opens the pseudo-terminal and starts serving. False with an error text on failure.
    bool start(QString *error = nullptr);
    // Stops serving and closes the terminal.
    void stop();
    // The path the link opens (/dev/pts/N).
    QString portPath() const { return slavePath_; }
    // "(" + path + ")" + a device name: a link's portName.
    QString portName() const;
    // False once stopped, or after the terminal was hung up by a fault.
    bool serving() const { return serving_; }
    // Bytes without a complete request for this long are dropped (a new request begins).
    void setGapMs(int ms) { gapMs_ = ms; }
    // Closes the terminal at once, as if the device went away.
    void hangup();

private:
    void run();
    void closeAll();

    Device &device_;
    QString slavePath_;
    int master_ = -1;
    int slaveKeep_ = -1; // keeps the terminal alive between the link's requests
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::atomic<bool> serving_{false};
    std::atomic<bool> stopping_{false};
    std::atomic<int> gapMs_{100};
};

} // namespace tarmin::sim
