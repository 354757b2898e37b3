// One request/reply exchange through the link stack over a pseudo-terminal, against a raw
// 39-byte write/read echo over the same kind of terminal, and a full configuration read.
// Prints the ratio exchange / raw echo at the end.
#include "link/requests.h"
#include "link/transport.h"
#include "sim/device.h"
#include "sim/ptyserver.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <string>
#include <string_view>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarmin;

namespace {

// A pseudo-terminal whose far end echoes every byte, served from a thread.
class EchoPty {
public:
    EchoPty()
    {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        grantpt(master_);
        unlockpt(master_);
        termios t;
        tcgetattr(master_, &t);
        cfmakeraw(&t);
        tcsetattr(master_, TCSANOW, &t);
        slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        if (pipe(stop_) != 0)
            std::abort();
        thread_ = std::thread([this] {
            char buf[256];
            for (;;) {
                pollfd p[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
                if (::poll(p, 2, -1) <= 0 || (p[1].revents & POLLIN))
                    return;
                const ssize_t n = ::read(master_, buf, sizeof buf);
                if (n > 0 && ::write(master_, buf, size_t(n)) != n)
                    return;
            }
        });
    }
    ~EchoPty()
    {
        [[maybe_unused]] ssize_t k = ::write(stop_[1], "x", 1);
        thread_.join();
        ::close(slave_);
        ::close(master_);
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    // One 39-byte round trip from the terminal's side.
    bool roundTrip(uint8_t *frame)
    {
        if (::write(slave_, frame, 39) != 39)
            return false;
        int got = 0;
        while (got < 39) {
            pollfd p{slave_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = ::read(slave_, frame + got, size_t(39 - got));
            if (n > 0)
                got += int(n);
        }
        return true;
    }

private:
    int master_ = -1, slave_ = -1;
    int stop_[2];
    std::thread thread_;
};

void BM_RawEcho(benchmark::State &state)
{
    EchoPty echo;
    uint8_t frame[39] = {0xFF, 0, 0, 10, 0xE0};
    for (auto _ : state)
        if (!echo.roundTrip(frame))
            state.SkipWithError("echo failed");
}
BENCHMARK(BM_RawEcho)->UseRealTime();

struct Unit {
    sim::Device device;
    sim::PtyServer server{device};
    TSprintM link;
    Unit()
    {
        server.start();
        link.portName = server.portName();
        link.connected = 1;
    }
};

// What one block of a transfer costs: seal, purge, send, receive and check, on an open port.
void BM_Exchange(benchmark::State &state)
{
    Unit u;
    if (OpenPort(u.link) != 1) {
        state.SkipWithError("cannot open the port");
        return;
    }
    for (auto _ : state) {
        u.link.frame[0] = 0xFF;
        u.link.frame[1] = 0;
        u.link.frame[2] = 0;
        u.link.frame[3] = 10;
        u.link.frame[4] = 0xE0;
        SealFrame(u.link);
        if (!u.link.portHandle->purge() || Transceive(u.link, *FindLinkBackend(kLinkUsb)) != 1 || u.link.frame[4] != 0)
            state.SkipWithError("exchange failed");
    }
    ClosePort(u.link);
}
BENCHMARK(BM_Exchange)->UseRealTime();

// A whole single-frame request: open and configure the port, exchange, close.
void BM_Request(benchmark::State &state)
{
    Unit u;
    uint8_t out[32];
    for (auto _ : state)
        if (ReadFrontPanel(u.link, out) != 1)
            state.SkipWithError("request failed");
}
BENCHMARK(BM_Request)->UseRealTime();

void BM_ConfigRead(benchmark::State &state)
{
    Unit u;
    std::vector<uint8_t> image(kConfigImageSize);
    u.link.transferBuffer = image.data();
    u.link.transferLength = image.size();
    for (auto _ : state)
        if (ReadConfigMemory(u.link) != 1)
            state.SkipWithError("read failed");
}
BENCHMARK(BM_ConfigRead)->UseRealTime()->Unit(benchmark::kMillisecond);

// Console output plus the figures we compare.
class Reporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (!r.error_occurred)
                times[r.benchmark_name()] = r.GetAdjustedRealTime() * (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times; // nanoseconds
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The median when repeated, else the one run. Google Benchmark appends "/real_time" or
    // "/process_time" to the name, and "_median" and the like to the aggregates.
    auto find = [&](const std::string &base) {
        double any = 0;
        for (const auto &[name, t] : reporter.times) {
            if (name.rfind(base, 0) != 0)
                continue;
            std::string rest = name.substr(base.size());
            for (const std::string_view suffix : {std::string_view("/real_time"), std::string_view("/process_time")})
                if (std::string_view(rest).substr(0, suffix.size()) == suffix)
                    rest.erase(0, suffix.size());
            if (rest == "_median")
                return t;
            if (rest.empty())
                any = t;
        }
        return any;
    };
    const double raw = find("BM_RawEcho"), exchange = find("BM_Exchange"), request = find("BM_Request"), config = find("BM_ConfigRead");
    if (raw > 0 && exchange > 0)
        std::printf("raw echo %.1f us, exchange %.1f us, ratio exchange/raw %.2f (goal <= 1.5)\n", raw / 1e3, exchange / 1e3, exchange / raw);
    if (request > 0)
        std::printf("single request with port open/close %.1f us\n", request / 1e3);
    if (config > 0)
        std::printf("full configuration read (1024 blocks) %.1f ms, %.1f us per block\n", config / 1e6, config / 1e3 / 1024);
    benchmark::Shutdown();
    return 0;
}
