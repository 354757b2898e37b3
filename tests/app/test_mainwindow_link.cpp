// The main window against the simulated control unit: connecting through the connection
// dialog, the front-panel poll and its drop, the reset, and requests that run while the window
// keeps working.
#include "app/core/devicesession.h"
#include "app/core/mainmodel.h"
#include "app/forms/datetimeeditor.h"
#include "app/forms/lamp.h"
#include "app/forms/tform1.h"
#include "editor/forms/ttruthtable.h"
#include "common/ui/dialogs.h"
#include "common/ui/radiogroup.h"
#include "link/forms/tform2.h"
#include "link/forms/tpassworddlg.h"
#include "link/requests.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace tarmin;
using namespace tarmin::sim;

namespace {

// Runs the main window against a simulated device reached through a pseudo-terminal. SetUp starts
// the server, adds its port to those the connection dialog lists and installs a hook, so that
// dialogs opened by the window land in answerDialog, which fills them in from the answer field and
// counts them. The tests then give commands or poll by themselves and look at the link's fields,
// the lamps, the failure count and the recorded messages. connectByCommand stops the poll timer,
// so a test that wants ticks has to start it again. Commands given during a transfer or a reset
// come from timers that fire while the window waits.
const QString kBridgeName = QStringLiteral("Silicon Labs CP210x USB to UART Bridge");

// Builds a 32-byte front-panel memory. The first four bytes drive Shape1 to Shape4 in that order,
// and a lamp lights for the value 1 only; the rest stay zero.
QByteArray panel(int a, int b, int c, int d)
{
    QByteArray p(32, '\0');
    p[0] = char(a);
    p[1] = char(b);
    p[2] = char(c);
    p[3] = char(d);
    return p;
}

// How the connection dialog is answered.
struct Answer {
    bool choosePort = true;
    bool rs485 = false;
    int modbusAddress = 1;
    int baudIndex = 0;
    std::optional<QString> password; // nullopt: cancel the password dialog
};

class MainWindowLink : public ::testing::Test {
protected:
    // The order matters: the port path is asked for once the server has started, and the
    // environment variable has to be set before a dialog lists the ports. The 300 ms waits keep
    // the tests with a silent device short.
    void SetUp() override
    {
        server_ = std::make_unique<PtyServer>(device);
        QString error;
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
        // The variable takes path=name; the dialog shows the same port as (path)name, which
        // portItem() rebuilds for the comparisons.
        qputenv("TARMIN_EXTRA_PORTS", (server_->portPath() + QLatin1Char('=') + kBridgeName).toUtf8());
        device.setMemory(Memory::FrontPanel, panel(1, 0, 1, 2));
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        LinkTiming &t = form->link().timing;
        t.writeWaitMs = 300;
        t.replyWaitMs = 300;
        t.resetWaitMs = 300;
        setDialogHook([this](QDialog &d) { return answerDialog(d); });
    }

    // The hook goes first because it captures the fixture. The form goes before the server, so the
    // link does not outlive the port it may be using.
    void TearDown() override
    {
        setDialogHook({});
        form.reset();
        server_->stop();
        qunsetenv("TARMIN_EXTRA_PORTS");
    }

    // Takes the place of the modal loop. The type of the dialog picks the answer, the dialog's
    // real buttons are clicked so that its own handlers run, and its result is handed back to the
    // caller. A dialog of another type is rejected.
    int answerDialog(QDialog &d)
    {
        if (auto *f = qobject_cast<TForm2 *>(&d)) {
            ++connectionDialogs;
            f->show(); // lists the ports
            shownPorts.clear();
            for (int i = 0; i < f->ComboBox1->count(); ++i)
                shownPorts << f->ComboBox1->itemText(i);
            // The list shows the path inside a longer text, hence the search for a part of it.
            // findText gives -1 when nothing matches, which is also how the test says that no port
            // is chosen.
            const int mine = f->ComboBox1->findText(server_->portPath(), Qt::MatchContains);
            f->ComboBox1->setCurrentIndex(answer.choosePort ? mine : -1);
            if (answer.rs485) {
                f->RadioGroup1->click(1);
                f->UpDown1->setValue(answer.modbusAddress);
                f->ComboBox2->setCurrentIndex(answer.baudIndex);
            }
            f->Button1->click();
            return f->result();
        }
        if (auto *p = qobject_cast<TPasswordDlg *>(&d)) {
            ++passwordDialogs;
            if (!answer.password) {
                p->CancelBtn->click();
            } else {
                p->Password->setText(*answer.password);
                p->OKBtn->click();
            }
            return p->result();
        }
        if (qobject_cast<TTruthTable *>(&d)) {
            ++truthTables;
            return QDialog::Accepted;
        }
        if (auto *c = qobject_cast<TDateTimeEditor *>(&d)) {
            clockLinks.push_back(c->link);
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    std::vector<uint32_t> frontLamps() const
    {
        return {form->Shape1->color(), form->Shape2->color(), form->Shape3->color(), form->Shape4->color()};
    }

    // Goes through the window's connection command, so the answer field and the device must be
    // prepared before the call. A failing ASSERT leaves just this helper: the calling test goes
    // on, with the timer not stopped here.
    void connectByCommand()
    {
        form->ToolButton5Click();
        ASSERT_EQ(form->link().connected, 1);
        form->session().timer1().stop(); // the test polls by itself
    }

    Device device;
    std::unique_ptr<TForm1> form;
    test::RecordingMessages messages;
    Answer answer;
    int connectionDialogs = 0;
    int passwordDialogs = 0;
    QStringList shownPorts;
    std::vector<TSprintM *> clockLinks; // the link each clock dialog was given
    int truthTables = 0;

private:
    std::unique_ptr<PtyServer> server_;

public:
    QString portItem() const { return QLatin1Char('(') + server_->portPath() + QLatin1Char(')') + kBridgeName; }
};

const std::vector<uint32_t> kDark = {kLampOff, kLampOff, kLampOff, kLampOff};

} // namespace

TEST_F(MainWindowLink, ConnectionCommandConnectsAndDisconnects)
{
    // A count left over from before, to show that the command starts again from 0.
    // connectOnDemand() keeps such a count instead.
    form->model().failedPollCount = 2;
    form->ToolButton5Click();
    EXPECT_EQ(connectionDialogs, 1);
    EXPECT_TRUE(shownPorts.contains(portItem()));
    TSprintM &link = form->link();
    EXPECT_EQ(link.connected, 1);
    EXPECT_EQ(link.portName, portItem());
    EXPECT_EQ(link.linkType, kLinkUsb);
    EXPECT_EQ(link.passwordRequired, 0);
    EXPECT_EQ(passwordDialogs, 0);
    EXPECT_TRUE(form->ToolButton5->isChecked());
    EXPECT_EQ(form->Shape5->color(), kLampGreen);
    EXPECT_TRUE(form->session().polling());
    EXPECT_EQ(form->model().failedPollCount, 0); // the connection command starts the count again
    EXPECT_TRUE(messages.shown.isEmpty());

    form->session().pollFrontPanel();
    EXPECT_NE(frontLamps(), kDark);

    link.passwordKey = 55;
    form->ToolButton5Click();
    EXPECT_EQ(connectionDialogs, 1); // no dialog to disconnect
    EXPECT_EQ(link.connected, 0);
    EXPECT_EQ(link.passwordKey, 0u);
    EXPECT_FALSE(form->ToolButton5->isChecked());
    EXPECT_EQ(form->Shape5->color(), kLampOff);
    EXPECT_EQ(frontLamps(), kDark);
    EXPECT_FALSE(form->session().polling());
}

TEST_F(MainWindowLink, PasswordRightWrongAndCancelled)
{
    device.setPassword(1234);

    answer.password = QStringLiteral("1234");
    connectByCommand();
    EXPECT_EQ(passwordDialogs, 1);
    EXPECT_EQ(form->link().passwordRequired, 1);
    EXPECT_EQ(form->link().passwordKey, 1234u);
    form->session().pollFrontPanel();
    EXPECT_EQ(frontLamps(), (std::vector<uint32_t>{kLampRed, kLampOff, kLampGreen, kLampOff}));
    EXPECT_EQ(form->model().failedPollCount, 0);
    form->ToolButton5Click();

    // A wrong password is taken as it is; the next keyed request shows it.
    answer.password = QStringLiteral("4321");
    connectByCommand();
    EXPECT_EQ(form->link().passwordKey, 4321u);
    // The connection was made with the wrong key, but the poll fails with it. That counts as one
    // failure and darkens the lamps, just as an unanswered poll does, and the link stays up.
    form->session().pollFrontPanel();
    EXPECT_EQ(frontLamps(), kDark);
    EXPECT_EQ(form->model().failedPollCount, 1);
    form->ToolButton5Click();

    // Cancelled: not connected, no port, no message.
    answer.password.reset();
    form->ToolButton5Click();
    EXPECT_EQ(passwordDialogs, 3);
    EXPECT_EQ(form->link().connected, 0);
    EXPECT_TRUE(form->link().portName.isEmpty());
    EXPECT_FALSE(form->ToolButton5->isChecked());
    EXPECT_EQ(form->Shape5->color(), kLampOff);
    EXPECT_FALSE(form->session().polling());
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(MainWindowLink, NoAnswerFromTheDevice)
{
    device.addFault(*Fault::parse(QStringLiteral("silence@1+")));
    form->ToolButton5Click();
    EXPECT_EQ(form->link().connected, 0);
    EXPECT_TRUE(form->link().portName.isEmpty());
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Нет ответа от устройства"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));
    EXPECT_EQ(messages.shown[0].icon, MsgIcon::Error);
    EXPECT_EQ(form->Shape5->color(), kLampOff);
    EXPECT_FALSE(form->session().polling());
}

TEST_F(MainWindowLink, Rs485SettingsReachTheLink)
{
    // The device and the dialog are given the same address 5, which the poll at the end relies on.
    // Parity and stop bits are not part of the answer, so index 0 is expected for both.
    device.setMode(LinkMode::Rs485, 5);
    answer.rs485 = true;
    answer.modbusAddress = 5;
    answer.baudIndex = 3;
    connectByCommand();
    const TSprintM &link = form->link();
    EXPECT_EQ(link.linkType, kLinkRs485);
    EXPECT_EQ(link.modbusAddress, 5);
    EXPECT_EQ(link.baudIndex, 3);
    EXPECT_EQ(link.parityIndex, 0);
    EXPECT_EQ(link.stopBitsIndex, 0);
    form->session().pollFrontPanel();
    EXPECT_EQ(frontLamps(), (std::vector<uint32_t>{kLampRed, kLampOff, kLampGreen, kLampOff}));
}

TEST_F(MainWindowLink, ConnectionDialogStates)
{
    TSprintM &link = form->link();
    // Shown while connected: only the connected port is offered.
    link.connected = 1;
    link.portName = QStringLiteral("(ttyUSB3)Silicon Labs CP210x USB to UART Bridge");
    {
        TForm2 dlg(form.get());
        dlg.link = &link;
        dlg.show();
        ASSERT_EQ(dlg.ComboBox1->count(), 1);
        EXPECT_EQ(dlg.ComboBox1->currentText(), link.portName);
    }

    // Leaving with no port chosen keeps the connection's state, its password state included.
    link.passwordRequired = 1;
    link.passwordKey = 1234;
    {
        TForm2 dlg(form.get());
        dlg.link = &link;
        dlg.show();
        // Index -1 means no port; the button then rejects the dialog and leaves the link's fields
        // alone.
        dlg.ComboBox1->setCurrentIndex(-1);
        dlg.Button1->click();
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
    }
    EXPECT_EQ(link.connected, 1);
    EXPECT_EQ(link.passwordRequired, 1);
    EXPECT_EQ(link.passwordKey, 1234u);
    EXPECT_EQ(link.portName, QStringLiteral("(ttyUSB3)Silicon Labs CP210x USB to UART Bridge"));

    // The RS-485 settings open with the link's type but the form's defaults.
    link.connected = 0;
    link.linkType = kLinkRs485;
    link.modbusAddress = 9;
    link.baudIndex = 2;
    {
        TForm2 dlg(form.get());
        dlg.link = &link;
        EXPECT_FALSE(dlg.ComboBox2->isEnabled());
        dlg.show();
        EXPECT_EQ(dlg.RadioGroup1->itemIndex(), 1);
        EXPECT_TRUE(dlg.ComboBox2->isEnabled());
        EXPECT_EQ(dlg.UpDown1->value(), 1);
        EXPECT_EQ(dlg.ComboBox2->currentIndex(), 0);
        dlg.RadioGroup1->click(0);
        EXPECT_FALSE(dlg.ComboBox2->isEnabled());
    }

    // The command-line mode takes the bridge without showing the dialog.
    link.linkType = kLinkRs485;
    {
        TForm2 dlg(form.get());
        dlg.link = &link;
        dlg.autoPort = 1;
        // Called in place of show(). With autoPort set it lists the ports and selects the bridge
        // by itself; Button1Click then connects to the simulator and writes port and type into the
        // link, replacing the RS-485 type set above.
        dlg.ListComPorts();
        EXPECT_EQ(dlg.ComboBox1->currentText(), portItem());
        dlg.Button1Click();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
    }
    EXPECT_EQ(link.connected, 1);
    EXPECT_EQ(link.linkType, kLinkUsb);
    EXPECT_EQ(link.portName, portItem());
}

TEST_F(MainWindowLink, ConnectionDialogDrivenForReal)
{
    setDialogHook({});
    // The user picks the simulator's port in the real modal dialog and presses OK.
    bool seen = false;
    QTimer driver;
    driver.setInterval(20);
    // ToolButton5Click does not return until the modal dialog is closed, so a timer has to reach
    // the dialog from inside its event loop. Ticks that come before the dialog is up find no
    // TForm2 and return, and the seen flag keeps a later tick from pressing the button twice.
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto *dlg = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
        if (!dlg || seen)
            return;
        seen = true;
        dlg->ComboBox1->setCurrentIndex(dlg->ComboBox1->findText(portItem()));
        dlg->Button1->click();
    });
    driver.start();
    form->ToolButton5Click();
    driver.stop();
    EXPECT_TRUE(seen);
    EXPECT_EQ(form->link().connected, 1);
    EXPECT_EQ(form->Shape5->color(), kLampGreen);
}

TEST_F(MainWindowLink, LampsFollowTheFrontPanel)
{
    connectByCommand();
    // The values 2 and 0xFF must leave a lamp as dark as 0 does: a test for non-zero would fail
    // the first and the last case.
    struct Case {
        int bytes[4];
        std::vector<uint32_t> lamps;
    } cases[] = {
        {{1, 0, 1, 2}, {kLampRed, kLampOff, kLampGreen, kLampOff}}, // only 1 lights a lamp
        {{0, 1, 0, 1}, {kLampOff, kLampRed, kLampOff, kLampGreen}},
        {{1, 1, 1, 1}, {kLampRed, kLampRed, kLampGreen, kLampGreen}},
        {{0xFF, 0, 0, 0}, kDark},
    };
    for (const Case &c : cases) {
        device.setMemory(Memory::FrontPanel, panel(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]));
        form->session().pollFrontPanel();
        EXPECT_EQ(frontLamps(), c.lamps) << c.bytes[0] << c.bytes[1] << c.bytes[2] << c.bytes[3];
    }
    // The timer polls by itself every 1500 ms.
    device.setMemory(Memory::FrontPanel, panel(0, 1, 0, 0));
    // connectByCommand stopped the timer, so it is started again. The last case left Shape2 dark,
    // so the wait ends only when a poll made by the timer has brought in the new panel.
    form->session().timer1().start();
    test::processEventsUntil([&] { return form->Shape2->color() == kLampRed; });
    EXPECT_EQ(frontLamps(), (std::vector<uint32_t>{kLampOff, kLampRed, kLampOff, kLampOff}));
}

TEST_F(MainWindowLink, SilentDeviceDropsTheConnectionAtTheFourthFailure)
{
    connectByCommand();
    form->session().pollFrontPanel();
    device.addFault(*Fault::parse(QStringLiteral("silence@1+")));
    for (int i = 1; i <= 3; ++i) {
        // Starting the timer again in each round puts its next tick 1500 ms off, clear of the poll
        // made by hand. It also leaves the timer running, so the check further down can tell that
        // the fourth failure stopped it.
        form->session().timer1().start();
        form->session().pollFrontPanel();
        EXPECT_EQ(form->link().connected, 1);
        EXPECT_EQ(frontLamps(), kDark);
        EXPECT_EQ(form->model().failedPollCount, i);
    }
    EXPECT_TRUE(messages.shown.isEmpty());
    form->link().passwordKey = 7;
    form->session().pollFrontPanel();
    EXPECT_EQ(form->link().connected, 0);
    EXPECT_EQ(form->link().passwordKey, 0u);
    EXPECT_EQ(form->model().failedPollCount, 0);
    EXPECT_FALSE(form->session().polling());
    EXPECT_FALSE(form->ToolButton5->isChecked());
    EXPECT_EQ(form->Shape5->color(), kLampOff);
    EXPECT_EQ(frontLamps(), kDark);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, QStringLiteral("Соединение разорвано из-за отсутствия ответа от устройства"));
    EXPECT_EQ(messages.shown[0].caption, QStringLiteral("Ошибка"));

    // Not connected: a tick asks nothing and only darkens the lamps.
    const int asked = device.requestCount();
    form->session().pollFrontPanel();
    EXPECT_EQ(device.requestCount(), asked);
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(MainWindowLink, SuccessfulPollsDoNotLowerTheCount)
{
    connectByCommand();
    auto fail = [&](int n) {
        device.addFault(*Fault::parse(QStringLiteral("silence@1+")));
        for (int i = 0; i < n; ++i)
            form->session().pollFrontPanel();
        device.clearFaults();
    };
    // Two failures, a good poll, then one failure and one more take the count through 2, 2, 3 and
    // 4. The good poll neither clears nor lowers it, so the drop comes at the fourth failure in
    // total, not the fourth in a row.
    fail(2);
    form->session().pollFrontPanel();
    EXPECT_EQ(form->model().failedPollCount, 2);
    EXPECT_NE(frontLamps(), kDark);
    fail(1);
    EXPECT_EQ(form->link().connected, 1);
    fail(1);
    EXPECT_EQ(form->link().connected, 0);
    EXPECT_EQ(messages.shown.size(), 1);
}

TEST_F(MainWindowLink, ConnectOnDemandKeepsTheCount)
{
    form->model().failedPollCount = 2;
    EXPECT_TRUE(form->connectOnDemand());
    EXPECT_EQ(connectionDialogs, 1);
    EXPECT_EQ(form->model().failedPollCount, 2);
    EXPECT_TRUE(form->session().polling());
    EXPECT_TRUE(form->ToolButton5->isChecked());
    EXPECT_EQ(form->Shape5->color(), kLampGreen);
    // Already connected: goes on without a dialog.
    EXPECT_TRUE(form->connectOnDemand());
    EXPECT_EQ(connectionDialogs, 1);

    // Cancelled or failed: the command ends.
    form->ToolButton5Click();
    // Two ways to fail follow: first the dialog is left with no port, then a port is chosen but
    // the device stays silent. Faults are added only for the second, so the first cannot be
    // mistaken for it.
    answer.choosePort = false;
    EXPECT_FALSE(form->connectOnDemand());
    answer.choosePort = true;
    device.addFault(*Fault::parse(QStringLiteral("silence@1+")));
    EXPECT_FALSE(form->connectOnDemand());
    EXPECT_FALSE(form->session().polling());
    EXPECT_EQ(form->Shape5->color(), kLampOff);
}

TEST_F(MainWindowLink, ResetRestsThePollWithoutFreezingTheWindow)
{
    // Not connected: nothing is sent.
    form->Button6->click();
    // Gives a reset that was merely put off the time to go out before the count is checked.
    test::processEventsFor(50);
    EXPECT_EQ(device.resetCount(), 0);

    connectByCommand();
    // A wait of one second leaves room to look at the window while the reset is still running. The
    // timer is started next, so that the checks can see polling stop and come back.
    form->link().timing.resetWaitMs = 1000;
    form->session().timer1().start();
    form->Button6->click();
    EXPECT_EQ(device.resetCount(), 1);
    EXPECT_FALSE(form->session().polling());
    EXPECT_TRUE(form->session().resetInProgress());
    // The window keeps handling events meanwhile, and a command that needs the link waits.
    bool ran = false;
    form->whenLinkFree([&] { ran = true; });
    bool tick = false;
    // The 10 ms shot falls well inside the reset wait. That it fires shows that events are
    // handled, and that ran is still false shows that the command is held back and not lost.
    QTimer::singleShot(10, [&] { tick = true; });
    test::processEventsUntil([&] { return tick; });
    EXPECT_TRUE(tick);
    EXPECT_FALSE(ran);
    test::processEventsUntil([&] { return !form->session().resetInProgress(); });
    // Two retry delays are allowed for, as the held command need not run at the very moment the
    // reset ends.
    test::processEventsFor(DeviceSession::kRetryDelayMs * 2);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(form->session().polling());
}

TEST_F(MainWindowLink, CommandDuringARequestWaitsForIt)
{
    connectByCommand();
    device.addFault(*Fault::parse(QStringLiteral("delay=1@1+")));
    auto image = std::make_unique<std::array<uint8_t, kConfigImageSize>>();
    TSprintM &link = form->link();
    // The link gets a plain pointer into an array owned by the test, while the form lives on until
    // TearDown. The pointers are therefore set back to null at the end, before the array is freed.
    link.transferBuffer = image->data();
    link.transferLength = image->size();
    link.progress = &form->progress();

    // The connection command given while the transfer runs drops the link only after it.
    bool clicked = false;
    // The timers are set before the blocking call because ReadConfigMemory handles events while it
    // waits, so they fire in the middle of the transfer. The delay fault stretches the transfer to
    // make room for them.
    QTimer::singleShot(0, [&] {
        clicked = true;
        form->ToolButton5Click();
    });
    // A poll tick during the transfer asks nothing.
    QTimer::singleShot(5, [&] { form->session().pollFrontPanel(); });
    // The result 1, together with the clicked flag, shows that the disconnect command arrived
    // during the transfer and did not break it off.
    EXPECT_EQ(ReadConfigMemory(link), 1);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(form->ProgressBar1->maximum(), 1023); // the transfer drove the window's bar
    EXPECT_EQ(link.connected, 1);
    // The poll timer is stopped, so a front-panel request found here would have come from the tick
    // set above.
    EXPECT_EQ(device.transcript(RequestKind::ReadFrontPanel).size(), 0);
    test::processEventsUntil([&] { return link.connected == 0; });
    EXPECT_EQ(link.connected, 0);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    link.transferBuffer = nullptr;
    link.progress = nullptr;
}

TEST_F(MainWindowLink, ClosingDuringATransferWaitsForItsEnd)
{
    form->show();
    connectByCommand();
    device.addFault(*Fault::parse(QStringLiteral("delay=1@1+")));
    auto image = std::make_unique<std::array<uint8_t, kConfigImageSize>>();
    TSprintM &link = form->link();
    link.transferBuffer = image->data();
    link.transferLength = image->size();

    bool stillOpen = false;
    // close() is called in the middle of the transfer and has to return with the window still
    // visible. The window goes away later, once the event loop runs after the transfer.
    QTimer::singleShot(0, [&] {
        form->close();
        stillOpen = form->isVisible();
    });
    EXPECT_EQ(ReadConfigMemory(link), 1);
    EXPECT_TRUE(stillOpen);
    EXPECT_TRUE(form->isVisible());
    test::processEventsUntil([&] { return !form->isVisible(); });
    EXPECT_FALSE(form->isVisible());
    // Comparing the whole image shows that the transfer ran to its end and was not cut short by
    // the close.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(image->data()), kConfigImageSize), device.memory(Memory::Config));
    link.transferBuffer = nullptr;
}

TEST_F(MainWindowLink, ClockDialogOnlyWhileConnected)
{
    form->Button5->click();
    EXPECT_TRUE(clockLinks.empty());
    EXPECT_EQ(connectionDialogs, 0); // the clock does not connect on demand
    connectByCommand();
    form->actClock->trigger(); // the menu item does what the button does
    ASSERT_EQ(clockLinks.size(), 1u);
    EXPECT_EQ(clockLinks[0], &form->link());
}

TEST_F(MainWindowLink, TruthTableIsThereButHidden)
{
    EXPECT_FALSE(form->actTruthTable->isEnabled());
    form->actTruthTable->trigger(); // a disabled command does nothing
    EXPECT_EQ(truthTables, 0);
    // The handler is called directly, past the disabled action. The dialog then reaches the hook,
    // which counts it, so the count goes from 0 to 1.
    form->ToolButton21Click();
    EXPECT_EQ(truthTables, 1);
}
