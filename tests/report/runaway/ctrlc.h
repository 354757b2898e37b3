#pragma once
// Ctrl+C sent to a running tarmin-report once it has come where it is to be stopped.
#include <QFile>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

#include <csignal>

namespace tarmin::test {

// Waits until Reached says the tool is where the signal is to come, then sends Ctrl+C and
// expects it to stop as the user is told ("stopped", status 130) without writing Output.
// Bounded by rounds, not by a clock: a tool that never gets there fails here.
template <class Reached>
void interruptWhen(QProcess &tool, Reached reached, const QString &output)
{
    constexpr int kWaitRounds = 6000;
    int round = 0;
    while (!reached() && tool.state() == QProcess::Running && round++ < kWaitRounds)
        tool.waitForFinished(20);
    ASSERT_TRUE(reached() && tool.state() == QProcess::Running) << tool.readAllStandardError().toStdString();
    ::kill(pid_t(tool.processId()), SIGINT);
    const bool ended = tool.waitForFinished(120000);
    if (!ended)
        tool.kill();
    ASSERT_TRUE(ended);
    const QString err = QString::fromUtf8(tool.readAllStandardError());
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 130) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("stopped"))) << err.toStdString();
    EXPECT_FALSE(QFile::exists(output));
}

} // namespace tarmin::test
