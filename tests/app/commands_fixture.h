/*
 * Starts a device and a window for each test. SetUp serves the device on a pseudo-terminal, names
 * that port in TARMIN_EXTRA_PORTS, builds the form and installs a hook that picks the port in
 * TForm2. A test then steers the hook with chooseSimulator and checks connectionDialogs, messages
 * and writes(). TearDown drops the hook and the window before it stops the server.
 */
#pragma once
// The main window against a simulated control unit listed under the USB bridge's name, with
// every message recorded and the connection dialog answered by choosing the simulator.
#include "app/forms/tform1.h"
#include "common/ui/dialogs.h"
#include "link/forms/tform2.h"
#include "link/tsprintm.h"
#include "sim/device.h"
#include "sim/ptyserver.h"
#include "support/fakes.h"
#include "support/events.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tarmin::test {

class CommandsOnDevice : public ::testing::Test {
protected:
    void SetUp() override
    {
        server_ = std::make_unique<sim::PtyServer>(device);
        QString error;
        ASSERT_TRUE(server_->start(&error)) << error.toStdString();
        qputenv("TARMIN_EXTRA_PORTS",
                (server_->portPath() + QStringLiteral("=Silicon Labs CP210x USB to UART Bridge")).toUtf8());
        form = std::make_unique<TForm1>();
        form->Timer2->stop();
        LinkTiming &t = form->link().timing;
        t.writeWaitMs = 300;
        t.replyWaitMs = 300;
        setDialogHook([this](QDialog &d) {
            if (auto *f = qobject_cast<TForm2 *>(&d)) {
                ++connectionDialogs;
                // Read each time the dialog opens, so a test can change the answer after SetUp; a
                // refused dialog is still counted.
                if (!chooseSimulator)
                    return int(QDialog::Rejected);
                f->show();
                f->ComboBox1->setCurrentIndex(f->ComboBox1->findText(server_->portPath(), Qt::MatchContains));
                f->Button1->click();
                return f->result();
            }
            // Any other dialog is declined and not counted.
            return int(QDialog::Rejected);
        });
    }

    void TearDown() override
    {
        setDialogHook({});
        // The window goes first, while the port it may have open is still served.
        form.reset();
        server_->stop();
        qunsetenv("TARMIN_EXTRA_PORTS");
    }

    // The kinds of the requests the device received, with the identification left out.
    QList<sim::Request> writes() const
    {
        // Front panel reads are left out too; the rest keep the order of the transcript.
        QList<sim::Request> out;
        for (const sim::Request &r : device.transcript())
            if (r.kind != sim::RequestKind::Identify && r.kind != sim::RequestKind::ReadFrontPanel)
                out << r;
        return out;
    }

    sim::Device device;
    std::unique_ptr<TForm1> form;
    RecordingMessages messages;
    bool chooseSimulator = true;
    int connectionDialogs = 0;

private:
    std::unique_ptr<sim::PtyServer> server_;
};

} // namespace tarmin::test
