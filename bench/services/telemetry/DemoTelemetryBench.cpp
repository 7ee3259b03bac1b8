// The demo movie's frame time as qvxrun plays it (120 frames on the manual
// clock, render workers off; qvxrun's own summary figure) with telemetry
// off, configured for a tool that does not listen (the connection fails
// and reporting turns off), and attached to a tool on loopback that reads
// and drops every byte. Anchor: the run with telemetry off.

#include "scriptblocks/demo/DemoBlockIds.h"
#include "bench/tools/demo/DemoSummary.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A loopback listener; with 'reading', a thread that accepts one player and
// reads until it closes.
class Tool {
public:
    explicit Tool(bool reading)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        if (!reading)
            return;
        ::listen(m_listener, 1);
        m_reader = std::thread([this] {
            const int connection = ::accept(m_listener, nullptr, nullptr);
            char buffer[65536];
            while (connection >= 0 && ::read(connection, buffer, sizeof buffer) > 0)
                m_bytes += 1;
            if (connection >= 0)
                ::close(connection);
        });
    }
    ~Tool()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        if (m_reader.joinable())
            m_reader.join();
        ::close(m_listener);
    }
    uint16_t port() const { return m_port; }

private:
    int m_listener = -1;
    uint16_t m_port = 0;
    long m_bytes = 0;
    std::thread m_reader;
};

double runOnce(const std::string& config)
{
    coreplayer::MovieRunOptions options;
    options.renderWorkers = 0;
    options.telemetryConfig = config;
    return bench::demoMsPerFrame(options);
}

void DemoWithTelemetry(benchmark::State& state)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::demo::descriptor);
    const int mode = int(state.range(0));
    const std::string config = (std::filesystem::temp_directory_path() / ("demo-telemetry-" + std::to_string(::getpid()) + ".cfg")).string();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        Tool tool(mode == 2);
        if (mode > 0)
            std::ofstream(config) << "TelemetryAddress=127.0.0.1:" << tool.port() << "\n";
        const double ms = runOnce(mode > 0 ? config : std::string());
        if (ms < 0) {
            state.SkipWithError("the demo did not run");
            break;
        }
        total += ms;
        ++runs;
    }
    std::filesystem::remove(config);
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    static const char* const labels[] = {"telemetry off (anchor)", "configured, no tool listening", "attached to a reading tool"};
    state.SetLabel(labels[mode]);
}

BENCHMARK(DemoWithTelemetry)->Arg(0)->Arg(1)->Arg(2)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
