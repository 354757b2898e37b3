// tarmin-sim: a simulated control unit on a pseudo-terminal. Prints the terminal's path as the
// first line of standard output and serves until it is ended (SIGTERM, SIGINT).
#include "sim/device.h"
#include "sim/ptyserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <pthread.h>

using namespace tarmin::sim;

namespace {

// Prints the message to standard error and gives back 2, so that main can leave with "return
// fail(...)". Standard output stays free for the terminal's path, which a reader expects on its
// first line.
int fail(const QString &text)
{
    std::fprintf(stderr, "tarmin-sim: %s\n", qPrintable(text));
    return 2;
}

// Reads a decimal number from 0 to max. The comparison is made on the 64-bit value before it is
// narrowed: 4294967297 would otherwise be cut down to 1 and pass. On failure out keeps its old
// value.
bool parseUnsigned(const QString &text, uint32_t max, uint32_t &out)
{
    bool ok = false;
    const qulonglong v = text.toULongLong(&ok);
    if (!ok || v > max)
        return false;
    out = uint32_t(v);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Signals are taken by the main thread alone, with sigtimedwait; the serving thread
    // inherits the mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGHUP);
    // Blocked signals stay pending, so a SIGTERM that arrives while files are still loading is
    // picked up by the first sigtimedwait below and the dump is still written.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarmin-sim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated TARMIN control unit on a pseudo-terminal."));
    p.addHelpOption();
    p.addOption({QStringLiteral("usb"), QStringLiteral("Speak the USB variant (default).")});
    p.addOption({QStringLiteral("rs485"), QStringLiteral("Speak the RS-485 variant.")});
    p.addOption({QStringLiteral("addr"), QStringLiteral("RS-485 Modbus address (1-247)."), QStringLiteral("N"), QStringLiteral("1")});
    p.addOption({QStringLiteral("password"), QStringLiteral("Device password (0-9999)."), QStringLiteral("P")});
    // Gives each store a file option under its memoryName. The loading loop further down looks the
    // options up by the same names, so a store added to allMemories() needs no other change here.
    for (Memory m : allMemories())
        p.addOption({memoryName(m), QStringLiteral("Load the %1 store (%2 bytes) from a file.").arg(memoryName(m)).arg(memorySize(m)),
                     QStringLiteral("FILE")});
    p.addOption({QStringLiteral("nodes"), QStringLiteral("Load block objects: lines \"node index subindex hexdata\"."), QStringLiteral("FILE")});
    p.addOption({QStringLiteral("fault"),
                 QStringLiteral("Inject a fault: KIND[=MS]@N, KIND@N+ or KIND@=HEX, optionally *TIMES; KIND is silence, refuse, "
                                "bad-envelope-crc, bad-inner-crc, delay, short, long, garble or hangup."),
                 QStringLiteral("SPEC")});
    p.addOption({QStringLiteral("running-clock"),
                 QStringLiteral("Let the clock run from the time it holds (the computer's when it holds none).")});
    p.addOption({QStringLiteral("transcript"), QStringLiteral("Write every decoded request to FILE, a line each, as it comes."),
                 QStringLiteral("FILE")});
    p.addOption({QStringLiteral("dump"), QStringLiteral("Dump every store into DIR when ending."), QStringLiteral("DIR")});
    // Ends the program itself after --help or on an unknown option.
    p.process(app);

    Device device;
    if (p.isSet(QStringLiteral("usb")) && p.isSet(QStringLiteral("rs485")))
        return fail(QStringLiteral("--usb and --rs485 exclude each other"));
    uint32_t addr = 1;
    // The option's default "1" goes through the same check. parseUnsigned only knows an upper
    // limit, so 0 has to be caught separately.
    if (!parseUnsigned(p.value(QStringLiteral("addr")), 247, addr) || addr < 1)
        return fail(QStringLiteral("--addr must be 1 to 247"));
    device.setMode(p.isSet(QStringLiteral("rs485")) ? LinkMode::Rs485 : LinkMode::Usb, int(addr));
    if (p.isSet(QStringLiteral("password"))) {
        uint32_t pw;
        if (!parseUnsigned(p.value(QStringLiteral("password")), 9999, pw))
            return fail(QStringLiteral("--password must be a number from 0 to 9999"));
        device.setPassword(pw);
    }
    QString error;
    for (Memory m : allMemories())
        if (p.isSet(memoryName(m)) && !device.loadMemory(m, p.value(memoryName(m)), &error))
            return fail(error);
    if (p.isSet(QStringLiteral("nodes")) && !device.loadNodeObjects(p.value(QStringLiteral("nodes")), &error))
        return fail(error);
    // Comes after the stores are loaded, because the running clock starts from the time the clock
    // store holds.
    if (p.isSet(QStringLiteral("running-clock")))
        device.setClockRunning(true);
    // No request has been served yet, so a fault's N, which counts from when the fault is added,
    // counts from the very first request.
    for (const QString &faultText : p.values(QStringLiteral("fault"))) {
        const auto f = Fault::parse(faultText, &error);
        if (!f)
            return fail(error);
        device.addFault(*f);
    }

    // Declared before the server so that it is destroyed after it: the observer below holds a
    // reference to this file and runs on the serving thread.
    QFile transcript;
    if (p.isSet(QStringLiteral("transcript"))) {
        transcript.setFileName(p.value(QStringLiteral("transcript")));
        if (!transcript.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            return fail(QStringLiteral("cannot write %1: %2").arg(transcript.fileName(), transcript.errorString()));
        device.setObserver([&transcript](const Request &r) {
            transcript.write(r.describe().toUtf8() + '\n');
            // Flushed line by line so that the file can be followed while the simulator runs.
            transcript.flush();
        });
    }

    PtyServer server(device);
    if (!server.start(&error))
        return fail(error);
    // Printed only once the terminal is open, so whoever reads the path can open it at once. The
    // flush is needed because output to a pipe is buffered and the reader would wait in vain.
    std::printf("%s\n", qPrintable(server.portPath()));
    std::fflush(stdout);

    // Serve until a stop signal, or until a fault hangs the terminal up.
    const timespec tick{0, 100 * 1000 * 1000};
    // A fault that hangs up clears serving() without sending a signal, so the wait is cut into
    // ticks of 100 ms. A tick that runs out returns -1 and the loop tests serving() again.
    while (server.serving()) {
        const int sig = sigtimedwait(&stopSignals, nullptr, &tick);
        if (sig > 0)
            break;
    }
    // Also needed after a hang-up, when the thread has ended but has not been joined. Once it
    // returns no request can change the stores, so the dump shows one settled state.
    server.stop();

    device.setObserver(nullptr);
    int rc = 0;
    if (p.isSet(QStringLiteral("dump")) && !device.dump(p.value(QStringLiteral("dump")), &error))
        rc = fail(error);
    return rc;
}
