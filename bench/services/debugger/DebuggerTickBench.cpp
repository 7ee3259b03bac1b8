// What the player's tick pays for the debugger, and what its socket
// thread costs while the debugger is idle. Anchor: a player tick with no
// debugger configured, which dispatches to a listener that does nothing
// (the player's own listener call); then the tick of a player debugger
// connected to a debugger on loopback that sends nothing (its events, the
// synchronisation check); and the socket thread's CPU time over one second
// of that idle connection, as microseconds per second.

#include "player/vm/debugger/PlayerDebuggerAgent.h"
#include "services/debugger/player/PlayerDebugger.h"
#include "tests/services/debugger/LoopbackSockets.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

using namespace services::debugger;

// The debugger's end: accepts one player and reads (and drops) what it sends.
class IdleDebugger {
public:
    IdleDebugger()
    {
        m_listen = testing::listenOnLoopback(m_port, 1);
        if (m_listen < 0)
            std::abort();
        m_reader = std::thread([this] {
            const int peer = ::accept(m_listen, nullptr, nullptr);
            char bytes[4096];
            while (peer >= 0 && ::read(peer, bytes, sizeof bytes) > 0) {
            }
            if (peer >= 0)
                ::close(peer);
        });
    }
    ~IdleDebugger()
    {
        ::shutdown(m_listen, SHUT_RDWR);
        m_reader.join();
        ::close(m_listen);
    }
    uint16_t port() const { return m_port; }

private:
    int m_listen = -1;
    uint16_t m_port = 0;
    std::thread m_reader;
};

struct Host final : PlayerDebuggerHost {
    coreplayer::DebuggerSettings settings;
    bool debuggingEnabled() override { return true; }
    coreplayer::DebuggerSettings readSettings() override { return settings; }
    void writeSettings(const coreplayer::DebuggerSettings& s) override { settings = s; }
    std::optional<std::string> promptHost() override { return std::nullopt; }
    int listenForDebugger(const std::string&, uint16_t) override { return -1; }
    int32_t contentVersion() override { return 13; }
    std::string rootUrl() override { return "app:/main.qvx"; }
};

// The anchor: the player's call of a tick hook that does nothing.
struct TickHook {
    virtual ~TickHook() = default;
    virtual void step() { }
};

struct Connected {
    IdleDebugger debugger;
    Host host;
    std::shared_ptr<coreplayer::PlayerDebuggerAgent> players = std::make_shared<coreplayer::PlayerDebuggerAgent>();
    PlayerDebugger player;

    Connected()
        : player(host, players, true, debugger.port(), "127.0.0.1")
    {
        host.settings.localhost = false;
        host.settings.machine = "127.0.0.1";
        player.allowHostConnect();
        player.setPassword("pw");
        if (!player.isConnected())
            std::abort();
    }
};

void TickNoDebuggerAnchor(benchmark::State& state)
{
    TickHook none;
    TickHook* hook = &none;
    for (auto _ : state) {
        // Hidden each time, so the call is made and not folded away.
        benchmark::DoNotOptimize(hook);
        hook->step();
    }
    state.counters["ns_per_tick"] = benchmark::Counter(double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("no debugger configured (anchor)");
}
BENCHMARK(TickNoDebuggerAnchor);

void TickConnectedIdle(benchmark::State& state)
{
    Connected c;
    for (auto _ : state)
        c.player.step();
    state.counters["ns_per_tick"] = benchmark::Counter(double(state.iterations()),
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("debugger connected, idle");
}
BENCHMARK(TickConnectedIdle);

void SocketThreadIdleCpu(benchmark::State& state)
{
    Connected c;
    for (auto _ : state) {
        const uint64_t before = c.players->connection().threadCpuNanos();
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const double cpuMicros = double(c.players->connection().threadCpuNanos() - before) / 1000.0;
        state.counters["cpu_us_per_s"] = cpuMicros / seconds;
        std::printf("socket thread, idle connection: %.0f us of CPU per second (%.2f%% of one core)\n",
                    cpuMicros / seconds, cpuMicros / seconds / 1e4);
    }
    state.SetLabel("socket thread, idle connection");
}
BENCHMARK(SocketThreadIdleCpu)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
