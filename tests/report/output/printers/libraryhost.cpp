// The engine in a library whose host has no application of its own: this program is such a
// host, so it has a main of its own that makes none. Its main thread loads the engine, its
// worker threads ask for window work; the engine makes a GUI thread with the application there,
// and window work (the printer list among it) runs on that thread whichever thread asks.
#include "report/base/environment.h"
#include "report/base/guithread.h"
#include "report/output/printers/printers.h"

#include <QEvent>
#include <QGuiApplication>
#include <QThread>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tarmin::report;

namespace {

std::unique_ptr<QCoreApplication> makeGuiApplication()
{
    static int argc = 1;
    static char name[] = "libraryhost";
    static char *argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
}

// Notes the thread that reads the list of queues, which the printer list does as it is made.
class ThreadNotingBackend : public TqnvPrinterBackend {
public:
    QStringList PrinterNames() const override
    {
        listedOn = std::this_thread::get_id();
        return {};
    }
    QString DefaultPrinterName() const override { return QString(); }
    std::unique_ptr<TqnvPrinterDevice> CreateDevice(const QString &) override { return nullptr; }
    mutable std::thread::id listedOn;
};

// An object of the GUI thread that notes where an event reached it.
class Receiver : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        handledOn = std::this_thread::get_id();
        return true;
    }
    std::thread::id handledOn;
};

std::thread::id threadOfCall()
{
    std::thread::id ranOn;
    RunOnGuiThread([&] { ranOn = std::this_thread::get_id(); });
    return ranOn;
}

std::thread::id threadOfCallFromWorker()
{
    std::thread::id ranOn;
    std::thread([&] { ranOn = threadOfCall(); }).join();
    return ranOn;
}

TEST(LibraryHost, WindowWorkRunsOnTheEnginesOwnGuiThread)
{
    const std::thread::id loading = std::this_thread::get_id();
    StartLibraryHost(&makeGuiApplication);
    ASSERT_TRUE(RunsInLibraryHost());

    // The loading thread runs its own calls and starts no thread.
    EXPECT_EQ(threadOfCall(), loading);
    EXPECT_FALSE(GuiThreadRuns());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);

    // A worker's first call starts the GUI thread, which makes the application there and runs
    // the call while the worker waits.
    std::thread::id gui, worker, appThread;
    bool guiApplication = false;
    std::thread([&] {
        worker = std::this_thread::get_id();
        RunOnGuiThread([&] {
            gui = std::this_thread::get_id();
            guiApplication = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
            appThread = QCoreApplication::instance()->thread() == QThread::currentThread() ? gui : std::thread::id();
        });
    }).join();
    ASSERT_TRUE(GuiThreadRuns());
    EXPECT_NE(gui, worker);
    EXPECT_NE(gui, loading);
    EXPECT_TRUE(guiApplication);
    EXPECT_EQ(appThread, gui);

    // Later calls, from other workers and from the loading thread, run there too; so does
    // an empty call, which does nothing.
    EXPECT_EQ(threadOfCallFromWorker(), gui);
    EXPECT_EQ(threadOfCall(), gui);
    RunOnGuiThread({});

    // Calls made directly run where they are made.
    SetRunOnGuiThreadDirectly(true);
    EXPECT_EQ(threadOfCall(), loading);
    SetRunOnGuiThreadDirectly(false);

    // The engine's own window work: a worker's first use of the printer list makes it there.
    {
        ReportEnvironment environment;
        ThreadNotingBackend backend;
        SetPrinterBackend(&backend);
        std::thread([] { GlobalPrinters(); }).join();
        EXPECT_EQ(backend.listedOn, gui);
        EXPECT_EQ(GlobalPrinters().Count(), 1);
        FreeGlobalPrinters();
        SetPrinterBackend(nullptr);
    }

    // An event for an object of the GUI thread is handled there, and its answer comes back.
    Receiver *receiver = nullptr;
    RunOnGuiThread([&] { receiver = new Receiver; });
    QEvent user(QEvent::User);
    EXPECT_TRUE(SendOnGuiThread(receiver, &user));
    EXPECT_EQ(receiver->handledOn, gui);
    QEvent other(QEvent::Show);
    EXPECT_FALSE(SendOnGuiThread(receiver, &other));
    RunOnGuiThread([&] { delete receiver; });

    // The library's end takes the thread and its application away.
    StopLibraryHost();
    EXPECT_FALSE(GuiThreadRuns());
    EXPECT_FALSE(RunsInLibraryHost());
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// Many workers asking at once get one GUI thread between them.
TEST(LibraryHost, WorkersAskingAtOnceShareOneGuiThread)
{
    StartLibraryHost(&makeGuiApplication);
    constexpr int kWorkers = 8;
    std::vector<std::thread::id> ranOn(kWorkers);
    std::atomic<int> go{0};
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            ++go;
            while (go < kWorkers)
                std::this_thread::yield();
            ranOn[size_t(i)] = threadOfCall();
        });
    for (std::thread &w : workers)
        w.join();
    for (const std::thread::id &id : ranOn)
        EXPECT_EQ(id, ranOn.front());
    EXPECT_NE(ranOn.front(), std::this_thread::get_id());
    StopLibraryHost();
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// A host whose application cannot be made: callers are told at once and run their calls
// themselves rather than wait for a thread that will never be ready.
TEST(LibraryHost, WithoutAnApplicationCallsRunWhereTheyAreMade)
{
    StartLibraryHost([] { return std::unique_ptr<QCoreApplication>(); });
    std::thread::id worker;
    std::thread::id ranOn;
    std::thread([&] {
        worker = std::this_thread::get_id();
        ranOn = threadOfCall();
    }).join();
    EXPECT_EQ(ranOn, worker);
    EXPECT_FALSE(GuiThreadRuns());
    StopLibraryHost();
}

} // namespace

int main(int argc, char **argv)
{
    // No application here: the host has none.
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
