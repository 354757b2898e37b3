#include "report/base/guithread.h"

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

namespace tarmin::report {

namespace {

// How long a caller waits for a new GUI thread to be ready before it goes on without it.
constexpr int kReadyWaitMs = 100000;

// The library host's state: the loading thread, the GUI thread and the receiver of calls that
// lives there. Set on the loading thread before the engine starts any other; the receiver is
// published by the GUI thread, so it is read atomically.
struct LibraryHost {
    std::atomic<bool> inLibrary{false};
    std::thread::id loadingThread;
    GuiApplicationMaker maker;
    std::mutex starting;
    std::atomic<bool> started{false};
    std::thread guiThread;
    QSemaphore ready;
    std::atomic<QObject *> synchronizer{nullptr};
    std::atomic<bool> direct{false};

    // A host that ends without ending the library leaves the thread to the end of the process.
    ~LibraryHost()
    {
        if (guiThread.joinable())
            guiThread.detach();
    }
};

LibraryHost &host()
{
    static LibraryHost state;
    return state;
}

// Qt warns when an application is made on another thread than its first; on the GUI thread
// that is the point, and the host need not read about it. Every other message passes on.
QtMessageHandler g_previousHandler = nullptr;

void quietAboutTheApplicationsThread(QtMsgType Type, const QMessageLogContext &Context, const QString &Message)
{
    if (Type == QtWarningMsg && Message.contains(QLatin1String("was not created in the main() thread")))
        return;
    if (g_previousHandler)
        g_previousHandler(Type, Context, Message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(Type, Context, Message)));
}

std::unique_ptr<QCoreApplication> makeApplication(const GuiApplicationMaker &Maker)
{
    if (!Maker)
        return nullptr;
    g_previousHandler = qInstallMessageHandler(quietAboutTheApplicationsThread);
    std::unique_ptr<QCoreApplication> application = Maker();
    qInstallMessageHandler(g_previousHandler);
    return application;
}

// The GUI thread: the application is made here, so that this is the application's thread and
// its event loop runs here with the window system's own dispatcher (a thread started as a
// QThread would have a plain dispatcher of its own before the application could choose one).
// The receiver of calls is made after it; readiness is told even when no application could be
// made, so that no caller waits for nothing.
void runGuiThread(LibraryHost &Host)
{
    std::unique_ptr<QCoreApplication> application = makeApplication(Host.maker);
    if (!application) {
        Host.ready.release();
        return;
    }
    auto synchronizer = std::make_unique<QObject>();
    Host.synchronizer = synchronizer.get();
    Host.ready.release();
    QCoreApplication::exec();
    Host.synchronizer = nullptr;
    // Calls still queued for the receiver are let go with it, so their callers stop waiting.
    synchronizer.reset();
    application.reset();
}

} // namespace

void StartLibraryHost(GuiApplicationMaker Maker)
{
    LibraryHost &h = host();
    // The loading thread, the host's own, is Qt's first thread and stays its main thread: Qt
    // keeps that thread's data for the whole process, and a GUI thread taken for it would leave
    // its data behind when the library ends.
    QThread::currentThread();
    h.loadingThread = std::this_thread::get_id();
    h.maker = std::move(Maker);
    h.inLibrary = true;
}

void StopLibraryHost()
{
    LibraryHost &h = host();
    if (QObject *synchronizer = h.synchronizer.load())
        QMetaObject::invokeMethod(synchronizer, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    if (h.guiThread.joinable())
        h.guiThread.join();
    // A readiness told after its caller gave up waiting is not left for another start.
    while (h.ready.tryAcquire())
        ;
    h.started = false;
    h.inLibrary = false;
    h.maker = nullptr;
}

bool RunsInLibraryHost() { return host().inLibrary; }

bool GuiThreadRuns() { return host().synchronizer.load() != nullptr; }

void EnsureGuiThread()
{
    LibraryHost &h = host();
    if (!h.inLibrary || std::this_thread::get_id() == h.loadingThread || h.synchronizer.load())
        return;
    // One GUI thread, however many threads ask at once (a second application would be refused);
    // those that come while it starts wait for it as its starter does.
    std::lock_guard lock(h.starting);
    if (h.started || QCoreApplication::instance())
        return;
    h.started = true;
    h.guiThread = std::thread(runGuiThread, std::ref(h));
    h.ready.tryAcquire(1, kReadyWaitMs);
}

void RunOnGuiThread(const std::function<void()> &Method)
{
    LibraryHost &h = host();
    if (h.direct && Method) {
        Method();
        return;
    }
    EnsureGuiThread();
    if (!Method)
        return;
    if (QObject *synchronizer = h.synchronizer.load()) {
        if (QThread::currentThread() == synchronizer->thread())
            Method();
        else
            QMetaObject::invokeMethod(synchronizer, Method, Qt::BlockingQueuedConnection);
        return;
    }
    // No GUI thread of ours: the application's thread, or the caller's own while there is no
    // application (the loading thread of a library host runs its own calls).
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        Method();
        return;
    }
    QMetaObject::invokeMethod(app, Method, Qt::BlockingQueuedConnection);
}

void SetRunOnGuiThreadDirectly(bool Value) { host().direct = Value; }

bool SendOnGuiThread(QObject *Target, QEvent *Event)
{
    if (!Target || !Event)
        return false;
    bool handled = false;
    RunOnGuiThread([&] { handled = QCoreApplication::sendEvent(Target, Event); });
    return handled;
}

} // namespace tarmin::report
