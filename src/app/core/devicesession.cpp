/*
 * Keeps the front-panel lamps, the poll timer and the reset wait in step with the link. A
 * connection starts the poll, and its ticks read the panel into the lamps or count a failure until
 * the link is dropped. A reset stops the poll and starts a one-shot wait, which counts as a held
 * link, so callers of whenLinkFree are put off until it ends.
 */
#include "app/core/devicesession.h"

#include "app/core/mainmodel.h"
#include "common/messages.h"
#include "link/requests.h"

#include <QPointer>

namespace tarmin {

DeviceSession::DeviceSession(TSprintM &link, MainModel &model, QObject *parent)
    : QObject(parent), link_(link), model_(model)
{
    timer1_.setInterval(kPollIntervalMs);
    connect(&timer1_, &QTimer::timeout, this, &DeviceSession::pollFrontPanel);
    resetWait_.setSingleShot(true);
    connect(&resetWait_, &QTimer::timeout, this, &DeviceSession::resetWaitOver);
}

bool DeviceSession::linkHeld() const { return link_.busy != 0 || resetWait_.isActive(); }

void DeviceSession::whenLinkFree(QObject *context, std::function<void()> fn)
{
    if (!linkHeld()) {
        fn();
        return;
    }
    // The retry is tied to context, which may outlive this session, so a guarded pointer turns it
    // into a no-op once the session is gone.
    QPointer<DeviceSession> self(this);
    QTimer::singleShot(kRetryDelayMs, context, [self, context, fn = std::move(fn)]() mutable {
        if (self)
            self->whenLinkFree(context, std::move(fn));
    });
}

void DeviceSession::setFrontLamps(uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3)
{
    lamps_ = {c0, c1, c2, c3};
    emit displayChanged();
}

void DeviceSession::disconnectLink()
{
    link_.connected = 0;
    link_.passwordKey = 0;
    timer1_.stop();
    buttonDown_ = false;
    connectionLamp_ = kLampOff;
    setFrontLamps(kLampOff, kLampOff, kLampOff, kLampOff);
}

void DeviceSession::connectionMade(bool byConnectionCommand)
{
    if (!link_.connected)
        return;
    timer1_.start();
    buttonDown_ = true;
    connectionLamp_ = kLampGreen;
    if (byConnectionCommand)
        model_.failedPollCount = 0;
    emit displayChanged();
}

void DeviceSession::pollFrontPanel()
{
    // connectionMade can start the timer during a reset wait, so the wait is tested here as well.
    if (!link_.connected || link_.busy || resetWait_.isActive()) {
        setFrontLamps(kLampOff, kLampOff, kLampOff, kLampOff);
        return;
    }
    uint8_t panel[kFrameDataSize] = {};
    if (ReadFrontPanel(link_, panel) == 1) {
        // Only the value 1 lights a lamp.
        setFrontLamps(panel[0] == 1 ? kLampRed : kLampOff, panel[1] == 1 ? kLampRed : kLampOff,
                      panel[2] == 1 ? kLampGreen : kLampOff, panel[3] == 1 ? kLampGreen : kLampOff);
        return;
    }
    const uint8_t earlier = model_.failedPollCount;
    model_.failedPollCount = uint8_t(earlier + 1);
    // Counting from 0, failures that find 0, 1 or 2 here just darken the lamps; the fourth finds 3
    // and drops the link.
    if (earlier >= 3) {
        dropLink();
        return;
    }
    setFrontLamps(kLampOff, kLampOff, kLampOff, kLampOff);
}

void DeviceSession::dropLink()
{
    // Cleared here because a later connection made on demand keeps the count and would otherwise
    // be dropped at its first failed poll.
    model_.failedPollCount = 0;
    disconnectLink();
    showError(QStringLiteral("Соединение разорвано из-за отсутствия ответа от устройства"));
}

void DeviceSession::resetDevice()
{
    if (!link_.connected)
        return;
    whenLinkFree(this, [this] {
        // Tested again because the link may have been disconnected while this call was waiting its
        // turn.
        if (!link_.connected)
            return;
        ResetDevice(link_); // the device restarts whether or not the reply arrives
        timer1_.stop();
        // The device needs this long to come back; the window stays responsive meanwhile, and
        // commands that need the link wait for it as they wait for a running request.
        resetWait_.start(link_.timing.resetWaitMs);
        emit displayChanged();
    });
}

void DeviceSession::resetWaitOver()
{
    // After a disconnect during the wait the poll stays stopped.
    if (link_.connected)
        timer1_.start();
    emit displayChanged();
}

} // namespace tarmin
