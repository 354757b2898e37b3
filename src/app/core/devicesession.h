#pragma once
// The main window's side of the link: what it shows of the connection (button, lamp), the
// front-panel poll with its four lamps and the drop after repeated failures, the reset, and
// the rule that a command needing the link waits, without blocking, until the link is free.
// Headless, so that tests and the command-line mode drive it without widgets.
#include "link/tsprintm.h"

#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>

namespace tarmin {

class MainModel;

// Platform colour values (0x00BBGGRR) the window's lamps take.
constexpr uint32_t kLampOff = 0xFFFFFF;
constexpr uint32_t kLampRed = 0x0000FF;
constexpr uint32_t kLampGreen = 0x008000;

class DeviceSession : public QObject {
    Q_OBJECT
public:
    static constexpr int kPollIntervalMs = 1500;
    static constexpr int kRetryDelayMs = 50; // a command re-posted while the link is held

    DeviceSession(TSprintM &link, MainModel &model, QObject *parent = nullptr);

    TSprintM &link() { return link_; }
    MainModel &model() { return model_; }

    // What the window shows.
    uint32_t frontLamp(int i) const { return lamps_[size_t(i)]; } // Shape1..Shape4, i = 0..3
    uint32_t connectionLamp() const { return connectionLamp_; }    // Shape5
    bool connectionButtonDown() const { return buttonDown_; }     // ToolButton5
    bool polling() const { return timer1_.isActive(); }            // Timer1
    QTimer &timer1() { return timer1_; }

    // The link is held by a running request, or the device is restarting after a reset.
    bool linkHeld() const;
    bool resetInProgress() const { return resetWait_.isActive(); }

    // Runs fn now when the link is free, else posts it again a little later (never waits in a
    // nested loop). `context` ends the retries when it is destroyed.
    void whenLinkFree(QObject *context, std::function<void()> fn);

    // The connection command when connected: drops the link and darkens every lamp.
    void disconnectLink();
    // A connection was made. By the connection command the failed-poll count starts again;
    // a connection made on demand by another command leaves it as it was.
    void connectionMade(bool byConnectionCommand);

    // One tick of Timer1.
    void pollFrontPanel();
    // "Сброс": resets the device when connected; the poll rests while the device restarts.
    void resetDevice();

signals:
    // Any of the shown states changed.
    void displayChanged();

private:
    void setFrontLamps(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3);
    void dropLink();
    void resetWaitOver();

    TSprintM &link_;
    MainModel &model_;
    QTimer timer1_;
    QTimer resetWait_;
    std::array<uint32_t, 4> lamps_{kLampOff, kLampOff, kLampOff, kLampOff};
    uint32_t connectionLamp_ = kLampOff;
    bool buttonDown_ = false;
};

} // namespace tarmin
