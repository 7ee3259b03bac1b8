// Datagrams received through a script DatagramSocket: socat sends a file
// as N datagrams of 100 bytes or 8 KiB to the socket's loopback port while
// the main thread runs the player's messages, and each "data" event is
// counted. Prints datagrams per second received (through the receive
// thread, the message queue and the event), how many of those sent
// arrived, and, as the anchor, socat's own send rate of the same file.

#include "tests/net/script/sockets/SocketScriptRun.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

extern char** environ;

namespace {

using namespace coreplayer::test;
using qorex::Atom;

double secondsSince(std::chrono::steady_clock::time_point begin)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

pid_t spawnSocat(const std::string& file, size_t size, uint16_t port)
{
    const std::string block = std::to_string(size);
    const std::string input = "OPEN:" + file;
    const std::string output = "UDP-SENDTO:127.0.0.1:" + std::to_string(port);
    const char* argv[] = {"socat", "-u", "-b", block.c_str(), input.c_str(), output.c_str(), nullptr};
    pid_t pid = -1;
    return posix_spawnp(&pid, "socat", nullptr, nullptr, const_cast<char**>(argv), environ) == 0 ? pid : -1;
}

void receiveDatagrams(benchmark::State& state)
{
    const size_t size = size_t(state.range(0));
    const size_t count = size_t(state.range(1));
    double received = 0, seconds = 0, socatSeconds = 0;
    for (auto _ : state) {
        SocketScriptRun run;
        if (!run.load()) {
            state.SkipWithError("the program did not load");
            return;
        }
        const std::string file = std::filesystem::path(run.fixture.sandbox.sandbox.path("")) / "datagrams";
        std::ofstream(file, std::ios::binary) << std::string(size * count, 'x');

        // The anchor: socat alone, to a port nothing reads.
        auto begin = std::chrono::steady_clock::now();
        pid_t pid = spawnSocat(file, size, 9);
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
            state.SkipWithError("socat did not run");
            return;
        }
        socatSeconds += secondsSince(begin);

        Atom d = qorex::kNullObjectAtom;
        uint16_t port = 0;
        run.bound.enter([&] {
            d = run.socket("makeDatagram");
            run.call(d, "receive");
            port = uint16_t(std::stoi(run.get(d, "localPort")));
        });
        begin = std::chrono::steady_clock::now();
        pid = spawnSocat(file, size, port);
        size_t events = 0;
        auto lastArrival = std::chrono::steady_clock::now();
        bool sending = true;
        // Until socat has ended and nothing more came for 200 ms.
        while (sending || secondsSince(lastArrival) < 0.2) {
            (void)run.player()->serviceAsyncMessages(1000);
            size_t now = 0;
            run.bound.enter([&] { now = run.events(); });
            if (now != events) {
                events = now;
                lastArrival = std::chrono::steady_clock::now();
            }
            if (sending && ::waitpid(pid, &status, WNOHANG) == pid)
                sending = false;
        }
        seconds += std::chrono::duration<double>(lastArrival - begin).count();
        received += double(events);
        run.bound.enter([&] { run.call(d, "close"); });
    }
    const double iterations = double(state.iterations());
    state.counters["received_per_s"] = received / seconds;
    state.counters["received_share"] = received / (double(count) * iterations);
    state.counters["socat_sent_per_s"] = double(count) * iterations / socatSeconds;
    std::printf("datagrams of %zu bytes: %.0f received/s (%.1f%% of %zu sent arrived); socat sends %.0f/s\n", size,
                received / seconds, 100.0 * received / (double(count) * iterations), count,
                double(count) * iterations / socatSeconds);
}

BENCHMARK(receiveDatagrams)->Args({100, 20000})->Args({8192, 5000})->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
