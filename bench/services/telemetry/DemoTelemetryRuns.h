#pragma once
// The demo benchmarks' runs with telemetry: a tool on loopback (a listener;
// with 'reading', a thread that accepts one player and reads until it
// closes) and the demo played once per iteration against a fresh one.

#include "bench/tools/demo/DemoSummary.h"
#include "scriptblocks/demo/DemoBlockIds.h"
#include "vm/core/compiledblocks/CompiledBlockRegistry.h"

#include <benchmark/benchmark.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace bench {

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

// The mean ms per frame of the demo over the iterations, as the counter
// "ms_per_frame": with telemetry off when 'configured' is false, else with
// a configuration naming the tool and then the lines 'settings'.
inline void measureDemo(benchmark::State& state, bool reading, bool configured, const std::string& settings, const char* label)
{
    qorex::ScopedCompiledBlock code(&qorex::scriptblocks::demo::descriptor);
    const std::string config =
        (std::filesystem::temp_directory_path() / ("demo-telemetry-" + std::to_string(::getpid()) + ".cfg")).string();
    double total = 0;
    int runs = 0;
    for (auto _ : state) {
        Tool tool(reading);
        if (configured)
            std::ofstream(config) << "TelemetryAddress=127.0.0.1:" << tool.port() << "\n" << settings;
        coreplayer::MovieRunOptions options;
        options.renderWorkers = 0;
        options.telemetryConfig = configured ? config : std::string();
        const double ms = demoMsPerFrame(options);
        if (ms < 0) {
            state.SkipWithError("the demo did not run");
            break;
        }
        total += ms;
        ++runs;
    }
    std::filesystem::remove(config);
    state.counters["ms_per_frame"] = runs ? total / runs : 0;
    state.SetLabel(label);
}

} // namespace bench
