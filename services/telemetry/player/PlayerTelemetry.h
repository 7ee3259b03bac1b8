#pragma once
// The player-level metrics on a player's telemetry connection: what the
// player and platform are (once, at start), which detail categories the
// configuration makes available, the memory figures and the CPU load at
// each tick, the movie's request for detailed metrics, and the tool's
// ".player.gc" command.
//
// The sampler category is not available in this system: it is announced as
// unavailable whatever the configuration says.

#include "services/telemetry/commands/TelemetryCommands.h"
#include "services/telemetry/connection/TelemetryTransport.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

namespace KKgc { class GC; }

namespace services::telemetry {

class Telemetry;
class TelemetryConfig;
class TelemetrySampler;

// What the player tells about itself at start.
struct PlayerDescription {
    bool debugger = false;
    // The process's start, milliseconds since 1970.
    double processStartMs = 0;
    // The root player's instance number, for a player that is not the root.
    std::optional<uint32_t> rootInstance;
    // With a root movie: its version and the platform's capabilities text.
    std::optional<int32_t> movieVersion;
    std::string capabilities;
    uint32_t processors = 1;
};

// The process-wide figures behind the memory metrics, in bytes or pages.
struct MemoryReading {
    uint64_t collectorHeldBytes = 0;
    uint64_t collectorUsedBytes = 0;
    uint64_t byteArrayBytes = 0;
    uint64_t bitmapBytes = 0;
    uint64_t heapCommittedPages = 0;
    uint64_t heapUsedPages = 0;
    // User plus system CPU seconds of the process over the processors.
    double cpuSecondsPerProcessor = 0;
};

class PlayerTelemetry final : public TelemetryCommandHandler, public TelemetryStopHook {
public:
    // Indexes of the last values sent; 20 to 38 are the 3D context's.
    enum Metric : uint32_t {
        kMemTotal = 0, kMemUsed, kMemManaged, kMemManagedUsed, kMemByteArray, kMemBitmap, kMemNetwork,
        kMemNetworkShared, kMemScript, kMemBitmapCache, kMemBitmapFilter, kMemBitmapImage, kMemBitmapData,
        kMemBitmapSource, kMemBitmapDisplay, kMemOtherInstances = 16, kMemTelemetryOverhead = 18, kMetricCount = 39
    };
    static constexpr uint64_t kCpuSampleMicroseconds = 100001;
    static constexpr const char* kPlayerVersion = "21,0,0,157";
    static constexpr const char* kQriVersion = "21.0.0.150";
    static constexpr const char* kPlayerType = "Qri";

    // 'collector' (may be null) hears ".player.gc"; 'reading' gives the
    // figures at each tick.
    using MemorySource = MemoryReading (*)(KKgc::GC* collector);
    PlayerTelemetry(Telemetry& telemetry, const TelemetryConfig& config, const PlayerDescription& description,
        KKgc::GC* collector, MemorySource memory);
    ~PlayerTelemetry() override;

    uint32_t instance() const { return m_instance; }
    void tick();
    void writeChangedMetric(uint32_t index, const char* label, uint64_t value);
    // The movie's EnableTelemetry: its 32-byte password digest, or null.
    void enableDetailedMetrics(const uint8_t* digest);

    bool stage3DStarted() const { return m_stage3DStarted; }
    bool displayObjectsStarted() const { return m_displayObjectsStarted; }
    bool customMetricsStarted() const { return m_customMetricsStarted; }

    // The VM core is ready, with its allocation traces when the
    // configuration makes a category available (null otherwise; it must
    // outlive this object or be replaced first). Detailed metrics start the
    // traces only once the core is ready.
    void setVmReady(TelemetrySampler* sampler)
    {
        m_vmReady = true;
        m_sampler = sampler;
    }
    bool allocationTracesAvailable() const { return m_allocTracesAvailable || m_allAllocTracesAvailable; }

    bool handleCommand(const TelemetryCommand& command) override;
    // The link went down: the allocation traces stop.
    void stopSampling() override;

    // The process's reading: the collector's and the page heap's figures
    // and getrusage.
    static MemoryReading processReading(KKgc::GC* collector);
    // The next instance number of the process (0 first).
    static uint32_t takeInstanceNumber();

private:
    void announce(const PlayerDescription& description);
    void writeMemoryFigures(const MemoryReading& reading);

    Telemetry& m_telemetry;
    KKgc::GC* m_collector;
    MemorySource m_memory;
    uint32_t m_instance;
    bool m_stage3DAvailable, m_stage3DStarted = false;
    bool m_displayObjectsAvailable, m_displayObjectsStarted = false;
    bool m_samplerAvailable = false, m_samplerStarted = false;
    bool m_customMetricsStarted = false;
    bool m_cpuCapture;
    bool m_allocTracesAvailable, m_allocTracesStarted = false;
    bool m_allAllocTracesAvailable, m_allAllocTracesStarted = false;
    int32_t m_allocTracesThreshold;
    bool m_vmReady = false;
    TelemetrySampler* m_sampler = nullptr;
    uint32_t m_processors;
    std::array<uint8_t, 32> m_passwordDigest {};
    std::array<uint64_t, kMetricCount> m_lastMetricValues {};
    uint64_t m_lastCpuTime = 0;
    double m_lastCpuSeconds = 0;
    double m_lastCpu = 0;
};

} // namespace services::telemetry
